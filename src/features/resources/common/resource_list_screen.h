#pragma once
// The list page of a workshop resource: the list frame over a ResourceListBloc. The
// list hands in its columns, its cells and how its editor opens; the page renders every
// state, shows failures and exports, reloads the first page when the editor closes, and
// offers the branch pin where the list filters by branch.
#include <QColor>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "components/branch_badge.h"
#include "components/buttons.h"
#include "components/csv_export.h"
#include "components/data_table.h"
#include "components/message_bar.h"
#include "components/theme.h"
#include "features/resources/common/resource_list_bloc.h"

namespace korvanto {

// What the branch filter of a list shows, in words: every branch, the own one or (for a
// user of no branch) the records of none.
inline QString resourceBranchFilterText(bool all, const std::optional<std::string>& own,
                                        const std::vector<Branch>& branches) {
  if (all) return QStringLiteral("Alle Filialen");
  if (!own) return QStringLiteral("Ohne Filiale");
  for (const Branch& b : branches)
    if (b.id == *own)
      return QStringLiteral("Filiale %1 – %2").arg(b.number).arg(QString::fromStdString(b.name));
  return QStringLiteral("Eigene Filiale");
}

// The filter button's tooltip: what a press shows instead.
inline QString resourceBranchFilterTooltip(bool all, const std::optional<std::string>& own) {
  if (!all) return QStringLiteral("Alle Filialen\nanzeigen");
  return own ? QStringLiteral("Nur die eigene Filiale\nanzeigen")
             : QStringLiteral("Nur Lagerfächer ohne\nFiliale anzeigen");
}

template <class Record>
struct ResourceListConfig {
  DataTableOptions table;  // name, labels, columns, onBack, showCsv
  std::function<DataRow(const Record&, const ResourceListState<Record>&, QWidget* screen)> cells;
  std::function<QColor(const Record&)> rowColor;  // none: no row is marked
  // Opens the editor (none: a new record); `closed` runs once it is gone.
  std::function<void(QWidget* from, std::optional<Record>, std::function<void()> closed)>
      openEditor;
  QString csvName;                               // the export's file name
  std::function<void(QWidget* from)> csvImport;  // "Importieren" when given
  bool branchPin = false;                        // the filter button "Alle Filialen anzeigen"
  std::optional<std::string> ownBranchId;
  bool addDisabledOnError = false;
  bool wholeList = false;  // one page holds all: the page buttons reload the same list
  std::function<std::string(const std::string&, const std::vector<CsvRow>&)> saveCsv;
};

template <class Record>
class ResourceListScreen : public QWidget {
 public:
  using State = ResourceListState<Record>;

  ResourceListScreen(std::shared_ptr<ResourceListBloc<Record>> bloc,
                     ResourceListConfig<Record> config, QWidget* parent = nullptr)
      : QWidget(parent), bloc_(std::move(bloc)), config_(std::move(config)) {
    setObjectName(config_.table.name + QStringLiteral("Screen"));
    if (!config_.saveCsv) config_.saveCsv = saveCsvFile;
    DataTableOptions table = config_.table;
    table.addElement = [this] { openEditor(std::nullopt); };
    table.openRow = [this](int row) {
      if (row >= 0 && row < static_cast<int>(rows_.size())) openEditor(rows_[row]);
    };
    if (!config_.wholeList) {
      // A search always starts at the first page.
      table.queryData = [this](const QString& text, bool) {
        bloc_->add(LoadResources{.query = text.toStdString()});
      };
      table.changePage = [this](long long offset, const std::optional<std::string>& query) {
        bloc_->add(LoadResources{.offset = offset, .query = query.value_or("")});
      };
    } else {
      table.changePage = [this](long long, const std::optional<std::string>&) {
        bloc_->add(LoadResources{});
      };
    }
    if (bloc_->exports()) table.csvExport = [this] { bloc_->add(ExportResourcesCsv{}); };
    if (config_.csvImport) table.csvImport = [this] { config_.csvImport(this); };

    frame_ = new CustomDataTable(std::move(table), this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(frame_);
    add_ = findChild<QPushButton*>(config_.table.name + QStringLiteral(".add"));
    if (config_.branchPin) {
      pin_ = makeIconButton(
          config_.table.name + QStringLiteral(".allBranches"), Icon::pin,
          QStringLiteral("Alle Filialen\nanzeigen"), [this] {
            bloc_->add(LoadResources{.showAllBranches = !bloc_->state().showAllBranches,
                                     .branchId = config_.ownBranchId});
          });
      frame_->filterRow()->addWidget(pin_);
      filterText_ = new QLabel(this);
      filterText_->setObjectName(config_.table.name + QStringLiteral(".branchFilter"));
      filterText_->setTextFormat(Qt::PlainText);
      setKind(filterText_, "muted");
      frame_->filterRow()->addWidget(filterText_);
    }
    bloc_->bind(this, [this](const State& state) { render(state); });
  }

  CustomDataTable* frame() const { return frame_; }
  QToolButton* pin() const { return pin_; }
  QLabel* branchFilter() const { return filterText_; }

  void render(const State& state) {
    if (state.data) rows_ = *state.data;
    DataTableView view;
    view.loading = state.status == ResourceListStatus::loading;
    if (state.data) {
      view.rows.emplace();
      for (const auto& r : *state.data) {
        view.rows->push_back(config_.cells(r, state, this));
        if (config_.rowColor) view.rowColors.push_back(config_.rowColor(r));
      }
    } else if (state.status != ResourceListStatus::loading) {
      rows_.clear();
    }
    view.offset = state.offset;
    view.total = state.totalDocumentCount;
    view.query = state.query;
    view.failure = listFailure(state.status == ResourceListStatus::error, state.data.has_value(),
                               state.message);
    frame_->setView(view);
    if (add_ && config_.addDisabledOnError)
      add_->setEnabled(state.status != ResourceListStatus::error);
    if (pin_) {
      pin_->setProperty("active", state.showAllBranches);
      pin_->setIcon(makeIcon(
          Icon::pin, state.showAllBranches ? currentTheme().accent : currentTheme().muted));
      pin_->setToolTip(resourceBranchFilterTooltip(state.showAllBranches, config_.ownBranchId));
      filterText_->setText(
          resourceBranchFilterText(state.showAllBranches, config_.ownBranchId, state.branches));
    }
    react(shown_.value_or(State{}), state);
    shown_ = state;
  }

 private:
  void react(const State& previous, const State& next) {
    if (previous.status == next.status) return;
    if (next.status == ResourceListStatus::error) {
      MessageBar::show(this, QStringLiteral("Fehler"),
                       next.message ? QString::fromStdString(*next.message)
                                    : QStringLiteral("Es ist ein unbekannter Fehler aufgetreten"),
                       MessageKind::error);
    } else if (next.status == ResourceListStatus::csvSuccess) {
      exportCsv(this, config_.csvName.toStdString(), next.csvData.value_or(std::vector<CsvRow>{}),
                config_.saveCsv);
    }
  }

  void openEditor(std::optional<Record> record) {
    if (!config_.openEditor) return;
    QPointer<ResourceListScreen> self(this);
    // Back on the list: the first page, search and branch filter kept.
    config_.openEditor(this, std::move(record), [self] {
      if (self) self->bloc_->add(LoadResources{.query = self->bloc_->state().query});
    });
  }

  std::shared_ptr<ResourceListBloc<Record>> bloc_;
  ResourceListConfig<Record> config_;
  CustomDataTable* frame_ = nullptr;
  QPushButton* add_ = nullptr;
  QToolButton* pin_ = nullptr;
  QLabel* filterText_ = nullptr;
  std::optional<State> shown_;
  std::vector<Record> rows_;
};

}  // namespace korvanto
