#include "features/conditions/screens/conditions_screen.h"

#include <QPointer>
#include <QVBoxLayout>

#include "components/data_table.h"
#include "components/csv_export.h"
#include "components/message_bar.h"
#include "components/page_host.h"
#include "core/logger.h"
#include "features/conditions/blocs/add_condition_bloc.h"
#include "features/conditions/screens/add_condition_screen.h"

namespace korvanto {
namespace {

DataRow cells(const Condition& c) {
  return {{.text = QString::number(c.index)},
          {.text = QString::fromStdString(c.name)},
          {.icon = Icon::edit, .tooltip = QStringLiteral("Zustand bearbeiten")}};
}

}  // namespace

ConditionsScreen::ConditionsScreen(std::shared_ptr<ConditionBloc> bloc,
                                   ConditionsScreenOptions options, QWidget* parent)
    : QWidget(parent), bloc_(std::move(bloc)), options_(std::move(options)) {
  setObjectName(QStringLiteral("conditionsScreen"));
  if (!options_.saveCsv) options_.saveCsv = saveCsvFile;

  DataTableOptions table;
  table.name = QStringLiteral("conditions");
  table.singular = QStringLiteral("Zustand");
  table.plural = QStringLiteral("Zustände");
  table.columns = {{.label = QStringLiteral("Index"), .size = DataColumn::Size::small},
                   {.label = QStringLiteral("Bezeichnung"), .size = DataColumn::Size::large},
                   {.size = DataColumn::Size::fixed, .width = 50}};
  table.onBack = options_.onBack;
  table.showCsv = options_.showCsv;
  table.addElement = [this] { openEditor(std::nullopt); };
  table.openRow = [this](int row) {
    if (row >= 0 && row < static_cast<int>(rows_.size())) openEditor(rows_[row]);
  };
  // A search always starts at the first page.
  table.queryData = [this](const QString& text, bool reset) {
    logger().t(reset ? "true" : "false");
    bloc_->add(LoadCondition{.query = text.toStdString()});
  };
  table.changePage = [this](long long offset, const std::optional<std::string>& query) {
    bloc_->add(LoadCondition{.offset = offset, .query = query.value_or("")});
  };
  table.csvExport = [this] { bloc_->add(ExportCsvCondition{}); };

  frame_ = new CustomDataTable(std::move(table), this);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->addWidget(frame_);

  bloc_->bind(this, [this](const ConditionState& state) { render(state); });
}

void ConditionsScreen::render(const ConditionState& state) {
  if (state.data) rows_ = *state.data;
  DataTableView view;
  view.loading = state.status == ConditionStatus::loading;
  if (state.data) {
    view.rows.emplace();
    for (const auto& c : *state.data) view.rows->push_back(cells(c));
  } else if (state.status != ConditionStatus::loading) {
    rows_.clear();
  }
  view.offset = state.offset;
  view.total = state.totalDocumentCount;
  view.query = state.query;
  frame_->setView(view);

  // The first state counts as a change from the container's initial one: a load that
  // failed before the page was built is still reported.
  react(shown_.value_or(ConditionState{}), state);
  shown_ = state;
}

void ConditionsScreen::react(const ConditionState& previous, const ConditionState& next) {
  if (previous.status == next.status) return;
  if (next.status == ConditionStatus::error) {
    MessageBar::show(this, QStringLiteral("Fehler"),
                     next.message ? QString::fromStdString(*next.message)
                                  : QStringLiteral("Es ist ein unbekannter Fehler aufgetreten"),
                     MessageKind::error);
  } else if (next.status == ConditionStatus::csvSuccess) {
    exportCsv(this, "Zustände", next.csvData.value_or(std::vector<CsvRow>{}), options_.saveCsv);
  }
}

void ConditionsScreen::openEditor(std::optional<Condition> condition) {
  PageHost& pages = options_.pages ? *options_.pages : pageHostFor(this);
  auto editor = std::make_shared<AddConditionBloc>(std::move(condition), bloc_->repository());
  auto* page = new AddConditionScreen(std::move(editor), pages);
  QPointer<ConditionsScreen> self(this);
  // Back on the list: the first page of the current search.
  pages.openPage(page, [self] {
    if (self) self->bloc_->add(LoadCondition{});
  });
}

}  // namespace korvanto
