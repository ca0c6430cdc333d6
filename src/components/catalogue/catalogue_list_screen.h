#pragma once
// The list page of every catalogue: the list frame (CustomDataTable) over the
// instance's list container. Rows and the add button open the instance's editor as a
// page of the page host; back on the list, the first page of the current search loads.
//
// An instance derives from CatalogueListScreen<Row>, gives its columns, its cells per
// record and how its editor opens, and calls start() at the end of its constructor.
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "components/catalogue/catalogue_list_bloc.h"
#include "components/catalogue/catalogue_texts.h"
#include "components/csv_export.h"
#include "components/data_table.h"

namespace korvanto {

class PageHost;

struct CatalogueListOptions {
  // Where the editor opens; none: the StackedPageHost the list is in, else a window.
  PageHost* pages = nullptr;
  // The back arrow; the shell returns to its settings page. None: no arrow.
  std::function<void()> onBack;
  // The menu icon in the mobile layout when there is no back arrow (a page of the menu).
  std::function<void()> onMenu;
  // The CSV buttons: for administrators outside mobile mode.
  bool showCsv = true;
  // Writes an export and returns the file's path; default: the Downloads folder.
  CsvSaver saveCsv;
  // The import page of the catalogue (Administration); none: no import button.
  std::function<void(QWidget* from, const CatalogueTexts& what)> importCsv;
  // The mobile layout; default the shell's.
  std::optional<bool> mobile;
};

// What every list page does whatever its record: the frame, the reactions to errors
// and exports, opening an editor page.
class CatalogueListFrame : public QWidget {
 public:
  CustomDataTable* frame() const { return frame_; }
  const CatalogueListOptions& options() const { return options_; }

 protected:
  CatalogueListFrame(const CatalogueTexts& texts, std::vector<DataColumn> columns,
                     CatalogueListOptions options, QWidget* parent);
  // The frame's callbacks turned into events.
  virtual void sendLoad(std::optional<long long> offset, std::optional<std::string> query) = 0;
  virtual void sendExport() = 0;
  virtual void openRow(int row) = 0;
  virtual void openNew() = 0;
  // "Zurücksetzen" of the search; an instance with a filter switch may clear it too.
  virtual void sendReset() { sendLoad(std::nullopt, std::string()); }
  void reactTo(CatalogueListStatus previous, CatalogueListStatus next,
               const std::optional<std::string>& message,
               const std::optional<std::vector<CsvRow>>& csv);
  // Opens page (an editor) above the list; back on the list the first page of the
  // current search loads.
  void openEditorPage(QWidget* page);
  PageHost& pages();

  const CatalogueTexts& texts_;
  CatalogueListOptions options_;
  CustomDataTable* frame_;
};

template <class Row>
class CatalogueListScreen : public CatalogueListFrame {
 public:
  using Record = typename Row::Record;
  using Bloc = CatalogueListBloc<Row>;
  using State = typename Bloc::State;

  CatalogueListScreen(std::shared_ptr<Bloc> bloc, std::vector<DataColumn> columns,
                      CatalogueListOptions options = {}, QWidget* parent = nullptr)
      : CatalogueListFrame(Row::texts(), std::move(columns), std::move(options), parent),
        bloc_(std::move(bloc)) {}

  const std::shared_ptr<Bloc>& bloc() const { return bloc_; }
  // The records of the rows shown.
  const std::vector<Record>& rows() const { return rows_; }

  void render(const State& state) {
    DataTableView view;
    view.loading = state.status == CatalogueListStatus::loading;
    if (state.data) {
      rows_ = *state.data;
      view.rows.emplace();
      for (const auto& r : *state.data) view.rows->push_back(cells(r));
      view.rowColors = rowColors(*state.data);
    } else if (state.status != CatalogueListStatus::loading) {
      rows_.clear();
    }
    view.offset = state.offset;
    view.total = state.totalDocumentCount;
    view.query = state.query;
    view.failure = listFailure(state.status == CatalogueListStatus::error, state.data.has_value(),
                               state.message);
    frame_->setView(view);
    rendered(state);
    // The first state counts as a change from the container's initial one: a load that
    // failed before the page was built is still reported.
    const State previous = shown_.value_or(State{});
    shown_ = state;
    reactTo(previous.status, state.status, state.message, state.csvData);
  }

 protected:
  // Call at the end of the instance's constructor.
  void start() {
    bloc_->bind(this, [this](const State& state) { render(state); });
  }
  virtual DataRow cells(const Record& record) const = 0;
  virtual std::vector<QColor> rowColors(const std::vector<Record>&) const { return {}; }
  // What an instance shows of the state beside the table (a filter switch).
  virtual void rendered(const State&) {}
  // Opens the editor for the record, or for a new one, with openEditorPage.
  virtual void openEditor(std::optional<Record> record) = 0;

 private:
  void sendLoad(std::optional<long long> offset, std::optional<std::string> query) override {
    bloc_->add(CatalogueLoad{.offset = offset, .query = std::move(query)});
  }
  void sendExport() override { bloc_->add(CatalogueExportCsv{}); }
  void openRow(int row) override {
    if (row >= 0 && row < static_cast<int>(rows_.size())) openEditor(rows_[row]);
  }
  void openNew() override { openEditor(std::nullopt); }

  std::shared_ptr<Bloc> bloc_;
  std::optional<State> shown_;
  std::vector<Record> rows_;
};

}  // namespace korvanto
