#include "features/parts/screens/parts_screen.h"

#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

#include "components/buttons.h"
#include "components/csv_export.h"
#include "components/data_table.h"
#include "components/message_bar.h"
#include "components/page_host.h"
#include "components/price_box.h"
#include "components/theme.h"
#include "features/parts/blocs/add_part_bloc.h"
#include "features/parts/blocs/part_details_bloc.h"
#include "features/parts/parts_format.h"
#include "features/parts/screens/add_part_screen.h"
#include "features/parts/screens/part_details_screen.h"

namespace korvanto {
namespace {

DataCell partsStockCell(PartAvailabilityStatus status) {
  switch (status) {
    case PartAvailabilityStatus::available:
      return {.icon = Icon::check,
              .iconColor = parts_format::availableColor(),
              .tooltip = QStringLiteral("Genügend Teile\nauf Lager")};
    case PartAvailabilityStatus::warning:
      return {.icon = Icon::warning,
              .iconColor = parts_format::warningColor(),
              .tooltip = QStringLiteral("Nicht genügend Teile\nauf Lager")};
    case PartAvailabilityStatus::notAvailable:
      break;
  }
  return {.icon = Icon::cancel,
          .iconColor = parts_format::notAvailableColor(),
          .tooltip = QStringLiteral("Keine Teile\nauf Lager")};
}

DataCell partsPriceCell(double price) {
  // As the price box draws it: green while it counts, a quiet grey at 0.
  return {.text = priceText(price),
          .badge = price != 0 ? parts_format::availableColor() : QColor(0x9E, 0x9E, 0x9E)};
}

}  // namespace

PartsScreen::PartsScreen(std::shared_ptr<PartBloc> bloc, PartsContext context, PageHost* pages,
                         QWidget* parent)
    : QWidget(parent), bloc_(std::move(bloc)), context_(std::move(context)), pages_(pages) {
  setObjectName(QStringLiteral("partsScreen"));
  if (!context_.saveCsv) context_.saveCsv = saveCsvFile;

  DataTableOptions table;
  table.name = QStringLiteral("parts");
  table.onMenu = context_.openMenu;
  table.singular = QStringLiteral("Produkt");
  table.plural = QStringLiteral("Produkte");
  table.title = QStringLiteral("Warenwirtschaft");
  table.addNoun = QStringLiteral("Lieferung");
  table.mobile = context_.mobile;
  using Size = DataColumn::Size;
  using Card = DataColumn::Card;
  // Name, stock and the sale price carry a product; the storage place, the part number
  // and the trade price step out, in this order, where the width does not hold them whole.
  table.columns = {
      {.size = Size::fixed, .width = 44, .card = Card::pill},
      {.label = QStringLiteral("Nummer"),
       .size = Size::small,
       .whole = true,
       .stepOut = 2,
       .card = Card::title},
      {.label = QStringLiteral("Bezeichnung"), .size = Size::large, .card = Card::title},
      {.label = QStringLiteral("B2B (Netto)"), .size = Size::fixed, .width = 120, .stepOut = 3},
      {.label = QStringLiteral("B2C (Brutto)"), .size = Size::fixed, .width = 120},
      {.label = QStringLiteral("Verfügbar"), .size = Size::fixed, .width = 105},
      {.label = QStringLiteral("Lager"), .size = Size::small, .stepOut = 1},
      {.size = Size::fixed, .width = 44}};
  table.showCsv = context_.showCsv;
  table.addElement = [this] { openIntake(true); };
  table.openRow = [this](int row) {
    if (row >= 0 && row < static_cast<int>(rows_.size())) openProduct(rows_[row]);
  };
  // A search starts on the first page.
  table.queryData = [this](const QString& text, bool) {
    bloc_->add(LoadPart{.query = text.toStdString()});
  };
  table.changePage = [this](long long offset, const std::optional<std::string>& query) {
    bloc_->add(LoadPart{.offset = offset, .query = query.value_or("")});
  };
  table.csvExport = [this] { bloc_->add(ExportCsvPart{}); };
  if (context_.csvImport) table.csvImport = [this] { context_.csvImport(this); };
  frame_ = new CustomDataTable(std::move(table), this);

  onlyAvailable_ = makeIconButton(
      QStringLiteral("parts.onlyAvailable"), Icon::archive,
      QStringLiteral("Nicht verfügbare\nProdukte anzeigen"),
      [this] { bloc_->add(LoadPart{.onlyAvailable = !bloc_->state().showOnlyAvailable}); }, "tool",
      frame_);
  frame_->filterRow()->addWidget(onlyAvailable_);
  frame_->addHeaderButton(makeIconButton(
      QStringLiteral("parts.addProducts"), Icon::addMany, QStringLiteral("Neue Produkte\nanlegen"),
      [this] { openIntake(false); }, "tool", frame_));

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->addWidget(frame_);

  bloc_->bind(this, [this](const PartState& state) { render(state); });
}

PageHost& PartsScreen::pages() {
  return pages_ ? *pages_ : pageHostFor(this);
}

void PartsScreen::render(const PartState& state) {
  DataTableView view;
  view.loading = state.status == PartStatus::loading;
  if (state.data && state.status != PartStatus::loading) {
    rows_ = *state.data;
    view.rows.emplace();
    for (const Part& p : rows_) {
      const QPointer<PartsScreen> self(this);
      const Part product = p;
      DataCell available = p.service ? DataCell{.icon = Icon::tool,
                                                .tooltip = QStringLiteral("Dienstleistung")}
                                     : DataCell{.text = QString::number(p.availableCount)};
      view.rows->push_back(
          {partsStockCell(p.partStatus), {.text = QString::fromStdString(p.partNumber)},
           {.text = QString::fromStdString(p.name)}, partsPriceCell(p.priceNettoB2B),
           partsPriceCell(p.priceBruttoB2C), available, {.text = QString::fromStdString(p.storage)},
           {.icon = Icon::edit, .tooltip = QStringLiteral("Produkt öffnen"), .onTap = [self, product] {
              if (self) self->openProduct(product);
            }}});
    }
  } else if (state.status == PartStatus::loading && shown_ && shown_->data) {
    // The rows shown stay while the next page loads.
    view.rows = frame_->view().rows;
  }
  view.offset = state.offset;
  view.total = state.totalDocumentCount;
  view.query = state.query;
  view.failure = listFailure(state.status == PartStatus::error, state.data.has_value(), state.message);
  frame_->setView(view);

  // Primary while out-of-stock products are shown, grey while they are hidden.
  onlyAvailable_->setIcon(makeIcon(Icon::archive, state.showOnlyAvailable ? currentTheme().muted
                                                                           : currentTheme().accent));
  react(shown_.value_or(PartState{}), state);
  shown_ = state;
}

void PartsScreen::react(const PartState& previous, const PartState& next) {
  if (next.deliveryNoteRequests != previous.deliveryNoteRequests &&
      next.status == PartStatus::openDeliveryNote) {
    DeliveryNoteRequest request{.deliveryNoteNumber = next.deliveryNoteNumber,
                                .individualPartId = next.individualPartId,
                                .devices = bloc_->deviceRepository(),
                                .parts = bloc_->partRepository()};
    if (context_.routeToDeliveryNote)
      context_.routeToDeliveryNote(this, request, {});
    else
      openDeliveryNotePage(this, context_, request, {});
  }
  if (previous.status == next.status) return;
  if (next.status == PartStatus::error) {
    MessageBar::show(this, QStringLiteral("Fehler"),
                     next.message ? QString::fromStdString(*next.message)
                                  : QStringLiteral("Es ist ein unbekannter Fehler aufgetreten"),
                     MessageKind::error);
  } else if (next.status == PartStatus::csvSuccess) {
    writeCsv(next);
  }
}

void PartsScreen::writeCsv(const PartState& state) {
  if (!state.csvData) return;
  // Products and their single pieces are one export: both files, one bar.
  exportCsvFiles(
      this, {{"Produkte", state.csvData->first}, {"Produkte_Einzelteile", state.csvData->second}},
      context_.saveCsv);
}

void PartsScreen::openTarget(std::optional<std::string> deliveryNoteNumber,
                             std::optional<std::string> individualPartId) {
  bloc_->add(OpenDeliveryNote{std::move(deliveryNoteNumber), std::move(individualPartId)});
}

void PartsScreen::openIntake(bool delivery) {
  auto intake = std::make_shared<AddPartBloc>(delivery, bloc_->deviceRepository(),
                                              bloc_->partRepository(), bloc_->state().taxes);
  PageHost& host = pages();
  auto* page = new AddPartScreen(std::move(intake), context_, host);
  QPointer<PartsScreen> self(this);
  host.openPage(page, [self] {
    if (self) self->bloc_->add(LoadPart{});
  });
}

void PartsScreen::openProduct(const Part& part) {
  auto details = std::make_shared<PartDetailsBloc>(
      bloc_->deviceRepository(), bloc_->partRepository(),
      PartDetailsArgs{.taxes = bloc_->state().taxes, .part = part});
  details->loadUnits();
  PageHost& host = pages();
  auto* page = new PartDetailsScreen(std::move(details), context_, host);
  QPointer<PartsScreen> self(this);
  host.openPage(page, [self] {
    if (self) self->bloc_->add(LoadPart{});
  });
}

}  // namespace korvanto
