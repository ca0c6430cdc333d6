#include "features/invoices/screens/add_invoice_screen.h"

#include <QAbstractItemDelegate>
#include <QBoxLayout>
#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleOptionViewItem>
#include <QTableWidget>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <utility>

#include "components/app_bar.h"
#include "components/buttons.h"
#include "components/layout_mode.h"
#include "components/center_badge.h"
#include "components/form_check.h"
#include "components/loading_overlay.h"
#include "components/message_bar.h"
#include "components/page_host.h"
#include "components/price_box.h"
#include "components/text_field.h"
#include "components/theme.h"
#include "components/unsaved_changes.h"
#include "components/widget_text.h"
#include "core/logger.h"
#include "core/number_text.h"
#include "core/utils/messages.h"
#include "core/utils/pz.h"
#include "features/invoices/dialogs/invoice_dialogs.h"
#include "packages/invoice_repository/utils/calculate_invoice_sum_and_taxes.h"

namespace korvanto {
namespace {

constexpr int kInvoiceFormMargin = 24;

QString invoiceScreenNumber(double value) {
  return QString::fromStdString(num::decimalComma(value));
}

QString invoiceMoneyText(double value) {
  return invoiceScreenNumber(value) + QStringLiteral(" €");
}

QLabel* invoiceScreenCaption(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  QFont bold = label->font();
  bold.setBold(true);
  label->setFont(bold);
  return label;
}

QTableWidgetItem* invoiceCell(const QString& text) {
  auto* item = new QTableWidgetItem(text);
  item->setFlags(Qt::ItemIsEnabled);
  return item;
}

// What the table keeps free on the sides of a cell: a widget in the cell gets the
// column's width less this (the style's padding of an item). Asked of the delegate that
// places the cell widgets.
int invoiceCellInset(const QTableWidget* table) {
  if (table->rowCount() == 0) return 0;
  QStyleOptionViewItem option;
  option.initFrom(table->viewport());
  option.widget = table;
  option.rect = QRect(0, 0, 1000, 40);
  QWidget probe;
  table->itemDelegate()->updateEditorGeometry(&probe, option, table->model()->index(0, 0));
  return std::max(0, option.rect.width() - probe.width());
}

// A position's row: as high as its product text needs at the column's width.
int invoiceProductRowHeight(QLabel* product, int columnWidth, int inset) {
  const int width = columnWidth - inset;
  const int height = width > 40 ? product->heightForWidth(width) : product->sizeHint().height();
  return std::max(44, height + 10);
}

enum InvoiceColumn { colPos, colNumber, colProduct, colCount, colRate, colUnit, colTotal, colEdit,
                     colDelete, colCount_ };

// The positions' titles: on one line where the column has the room, else on two.
struct InvoiceTitle {
  const char* oneLine;
  const char* twoLines;
};
constexpr InvoiceTitle kInvoiceTitles[colCount_] = {
    {"Pos", "Pos"},
    {"Nummer", "Nummer"},
    {"Produkt", "Produkt"},
    {"Anzahl", "Anzahl"},
    {"Steuersatz (%)", "Steuersatz\n(%)"},
    {"Einzelpreis (€)", "Einzelpreis\n(€)"},
    {"Gesamtpreis (€)", "Gesamtpreis\n(€)"},
    {"", ""},
    {"", ""}};
// The product three times as wide as each figure; the two icons keep their floor.
constexpr int kInvoiceColumnWeights[colCount_] = {1, 1, 3, 1, 1, 1, 1, 0, 0};
constexpr int kInvoiceIconColumn = 40;
constexpr int kInvoiceProductFloor = 160;
constexpr int kInvoiceNumberFloor = 90;  // a longer part number ends in an ellipsis

// Shares `width` among the columns by weight, none below its floor; the rest of the
// division goes to the heaviest column, so the widths add up to `width` exactly.
// Empty when even the floors do not fit.
std::vector<int> invoiceColumnShares(int width, const std::vector<int>& floors,
                                     const std::vector<int>& weights) {
  const std::size_t n = floors.size();
  int least = 0;
  for (int f : floors) least += f;
  if (width < least || n == 0) return {};
  std::vector<bool> pinned(n);
  for (std::size_t c = 0; c < n; ++c) pinned[c] = weights[c] <= 0;
  std::vector<int> widths(floors);
  for (bool again = true; again;) {
    again = false;
    int room = width, weight = 0;
    for (std::size_t c = 0; c < n; ++c) {
      if (pinned[c])
        room -= floors[c];
      else
        weight += weights[c];
    }
    if (weight == 0) break;
    for (std::size_t c = 0; c < n; ++c) {
      if (pinned[c]) continue;
      widths[c] = room * weights[c] / weight;
      if (widths[c] < floors[c]) {
        widths[c] = floors[c];
        pinned[c] = true;
        again = true;  // the others share what this one keeps
      }
    }
  }
  int used = 0;
  for (int w : widths) used += w;
  const auto heaviest = std::max_element(weights.begin(), weights.end()) - weights.begin();
  widths[static_cast<std::size_t>(heaviest)] += width - used;
  return widths;
}

}  // namespace

AddInvoiceScreen::AddInvoiceScreen(std::shared_ptr<AddInvoiceBloc> bloc,
                                   std::shared_ptr<PartRepository> parts,
                                   AddInvoiceScreenOptions options, PageHost& pages,
                                   QWidget* parent)
    : QWidget(parent),
      bloc_(std::move(bloc)),
      parts_(std::move(parts)),
      options_(std::move(options)),
      mobile_(options_.mobile),
      pages_(pages) {
  setObjectName(QStringLiteral("addInvoiceScreen"));
  setKind(this, "page");
  cardsShown_ = mobile_;
  setAttribute(Qt::WA_StyledBackground);

  bar_ = new CustomAppBar(QStringLiteral("invoice"), [this] { pages_.closePage(this); }, this);
  // A stored invoice is not saved again: what it shows is what was stored.
  new LeaveGuard(this, {.what = QStringLiteral("dieser Rechnung"),
                        .save = [this] { save(); },
                        .stored =
                            [this] {
                              const Invoice draft = invoiceDraft(bloc_->state(), typed());
                              return storedText({{"invoice", draft.toEntity().toJson()},
                                                 {"customer", customer_->text().toStdString()}});
                            },
                        .nothingToSave = [this] { return bloc_->state().invoice.has_value(); }});
  mail_ = bar_->addAction(QStringLiteral("invoice.mail"), Icon::send,
                          QStringLiteral("Rechnung per\nMail versenden"),
                          [this] {
                            QPointer<AddInvoiceScreen> self(this);
                            beforeInvoiceWithoutLetterPaper(this, currentStore(), [self] {
                              if (self) self->bloc_->add(SendInvoiceEmail{self->currentStore()});
                            });
                          });
  print_ = bar_->addAction(QStringLiteral("invoice.print"), Icon::print,
                           QStringLiteral("Rechnung drucken"), [this] { print(false); });
  printLetter_ = bar_->addAction(QStringLiteral("invoice.printLetter"), Icon::document,
                                 QStringLiteral("Rechnung auf\nBriefpapier drucken"),
                                 [this] { print(true); });

  auto* scroll = new QScrollArea(this);
  scroll_ = scroll;
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  body_ = new QWidget(scroll);
  body_->setObjectName(QStringLiteral("invoice.body"));
  auto* card = new QFrame(body_);
  card_ = card;
  setKind(card, "card");
  auto* outer = new QVBoxLayout(card);
  outer->setContentsMargins(kInvoiceFormMargin, kInvoiceFormMargin, kInvoiceFormMargin,
                            kInvoiceFormMargin);
  outer->setSpacing(14);
  // The cancelled stamp has a band of its own above the fields: over them it would hide
  // a date or a caption in a narrow window.
  stampRoom_ = new QWidget(card);
  stampRoom_->setObjectName(QStringLiteral("invoice.stampRoom"));
  stampRoom_->hide();
  outer->addWidget(stampRoom_);
  fields_ = new QWidget(card);
  fields_->setObjectName(QStringLiteral("invoice.fields"));
  auto* form = new QVBoxLayout(fields_);
  form->setContentsMargins(0, 0, 0, 0);
  form->setSpacing(14);
  outer->addWidget(fields_);

  jobLines_ = new QVBoxLayout;
  form->addLayout(jobLines_);

  TextFieldOptions customer{.label = QStringLiteral("Kunde"), .required = true, .allowNone = true};
  std::shared_ptr<CustomerRepository> customers = bloc_->customerRepository();
  customer.suggestions = [customers](const QString& text) {
    SuggestionResult result;
    try {
      const auto found = customers->queryCustomers(text.toStdString());
      result.total = found.total;
      for (const auto& c : found.items)
        result.entries.push_back({QString::fromStdString(c.toString()), c});
    } catch (const std::exception& e) {
      logger().e("Fehler bei der Kundensuche ", e);
    }
    return result;
  };
  customer.onChanged = [this] { bloc_->add(InvoiceChangeData{.customer = clear}); };
  customer.onSelect = [this](const std::optional<SuggestionEntry>& entry) {
    chooseCustomer(entry ? std::optional<Customer>(std::any_cast<Customer>(entry->value))
                         : std::nullopt);
  };
  customer.onCreate = [this] {
    if (!options_.routeToCustomer) {
      MessageBar::show(this, QStringLiteral("Fehler"),
                       QStringLiteral("Der Kundeneditor ist noch nicht verfügbar."),
                       MessageKind::error);
      return;
    }
    QPointer<AddInvoiceScreen> self(this);
    options_.routeToCustomer(this, std::nullopt, [self](std::optional<Customer> made) {
      if (!self || !made) return;
      self->chooseCustomer(made);
      if (self->customer_->editor()) self->customer_->editor()->setFocus();
    });
  };
  customer_ = new CustomTextField(QStringLiteral("invoice.customer"), std::move(customer), card);
  customerEdit_ = makeActionButton(
      QStringLiteral("invoice.customerEdit"),
      {.text = QStringLiteral("Bearbeiten"), .saveIcon = false,
       .tooltip = QStringLiteral("Bearbeiten Sie den\nausgewählten Kunde")},
      [this] {
        const auto chosen = bloc_->state().customer;
        if (!chosen || !options_.routeToCustomer) return;
        QPointer<AddInvoiceScreen> self(this);
        options_.routeToCustomer(this, chosen, [self, id = chosen->id](std::optional<Customer>) {
          if (self) self->bloc_->add(InvoiceReloadCustomer{id});
        });
      },
      card);
  // Beside the box itself: level with it, not with the message line under it.
  customer_->addBesideBox(customerEdit_, CustomTextField::Side::trailing);
  form->addWidget(customer_);

  b2c_ = new QRadioButton(QStringLiteral("B2C-Kunde"), card);
  b2c_->setObjectName(QStringLiteral("invoice.b2c"));
  b2b_ = new QRadioButton(QStringLiteral("B2B-Kunde"), card);
  b2b_->setObjectName(QStringLiteral("invoice.b2b"));
  connect(b2c_, &QRadioButton::clicked, this, [this] { bloc_->add(InvoiceChangeData{.b2b = false}); });
  connect(b2b_, &QRadioButton::clicked, this, [this] { bloc_->add(InvoiceChangeData{.b2b = true}); });
  form->addWidget(b2c_);
  form->addWidget(b2b_);

  taxId_ = new CustomTextField(QStringLiteral("invoice.taxId"),
                               {.label = QStringLiteral("Steuer-ID")}, card);
  form->addWidget(taxId_);

  auto* dateRow = new QHBoxLayout;
  dateButton_ = makeIconButton(QStringLiteral("invoice.dateButton"), Icon::clock,
                               QStringLiteral("Rechnungsdatum wählen"),
                               [this] { pickDate(false); }, "tool", card);
  date_ = new QLabel(card);
  date_->setObjectName(QStringLiteral("invoice.date"));
  dateRow->addWidget(dateButton_);
  dateRow->addWidget(invoiceScreenCaption(QStringLiteral("Rechnungsdatum"), card));
  dateRow->addWidget(date_);
  dateRow->addStretch(1);
  form->addLayout(dateRow);

  auto* deliveryRow = new QHBoxLayout;
  deliveryButton_ = makeIconButton(QStringLiteral("invoice.deliveryDateButton"), Icon::clock,
                                   QStringLiteral("Lieferdatum wählen"),
                                   [this] { pickDate(true); }, "tool", card);
  deliveryDate_ = new QLabel(card);
  deliveryDate_->setObjectName(QStringLiteral("invoice.deliveryDate"));
  deliverySwitch_ = new QCheckBox(card);
  deliverySwitch_->setObjectName(QStringLiteral("invoice.deliverySwitch"));
  deliverySwitch_->setToolTip(QStringLiteral("Lieferdatum angeben"));
  connect(deliverySwitch_, &QCheckBox::clicked, this,
          [this](bool on) { bloc_->add(InvoiceChangeData{.enableDeliveryDate = on}); });
  deliveryRow->addWidget(deliveryButton_);
  deliveryRow->addWidget(invoiceScreenCaption(QStringLiteral("Lieferdatum"), card));
  deliveryRow->addWidget(deliveryDate_);
  deliveryRow->addWidget(deliverySwitch_);
  deliveryRow->addStretch(1);
  form->addLayout(deliveryRow);

  header_ = new CustomTextField(QStringLiteral("invoice.header"),
                                {.label = QStringLiteral("Einleitung"),
                                 .kind = FieldKind::multiline,
                                 .hint = QStringLiteral("wird über den Positionen angezeigt")},
                                card);
  freeText_ = new CustomTextField(
      QStringLiteral("invoice.freeText"),
      {.label = QStringLiteral("Freitext"), .kind = FieldKind::multiline}, card);
  form->addWidget(header_);
  form->addWidget(freeText_);

  positions_ = new QTableWidget(0, colCount_, card);
  positions_->setObjectName(QStringLiteral("invoice.positions"));
  QStringList titles;
  for (const auto& t : kInvoiceTitles) titles << QString::fromUtf8(t.oneLine);
  positions_->setHorizontalHeaderLabels(titles);
  positions_->verticalHeader()->hide();
  positions_->setSelectionMode(QAbstractItemView::NoSelection);
  positions_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  positions_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The columns always share the table's width exactly; where their floors do not fit,
  // the positions show as cards instead.
  positions_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // A figure or a part number too long for its column ends in an ellipsis (the whole
  // text in its tooltip); the product cell wraps on its own.
  positions_->setWordWrap(false);
  positions_->setTextElideMode(Qt::ElideRight);
  auto* head = positions_->horizontalHeader();
  // Titles stand where their values start.
  head->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  head->setSectionResizeMode(QHeaderView::Fixed);
  head->setStretchLastSection(false);
  head->setMinimumSectionSize(24);
  // The viewport, not the table: its new width is known only once the table laid it out.
  positions_->viewport()->installEventFilter(this);
  // The product column follows the window: its wrapped lines take their rows' height.
  connect(head, &QHeaderView::sectionResized, this, [this](int column, int, int width) {
    if (column != colProduct) return;
    for (int i = 0; i < positions_->rowCount(); ++i) {
      if (auto* label = qobject_cast<QLabel*>(positions_->cellWidget(i, colProduct)))
        positions_->setRowHeight(i, invoiceProductRowHeight(label, width,
                                                            invoiceCellInset(positions_)));
    }
    fitPositionsHeight();
  });
  connect(positions_, &QTableWidget::cellClicked, this, [this](int row, int column) {
    const auto s = bloc_->state();
    if (s.invoice || row < 0 || row >= static_cast<int>(s.positions.size())) return;
    if (column == colProduct || column == colEdit)
      showInvoicePositionDialog(this, bloc_, parts_, s.positions[row],
                                static_cast<std::size_t>(row));
    else if (column == colDelete)
      bloc_->add(RemovePosition{static_cast<std::size_t>(row)});
  });
  outer->addWidget(positions_);
  positionCards_ = new QWidget(card);
  positionCards_->setObjectName(QStringLiteral("invoice.positionCards"));
  positionCardsColumn_ = new QVBoxLayout(positionCards_);
  positionCardsColumn_->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(positionCards_);
  positions_->setVisible(!cardsShown_);
  positionCards_->setVisible(cardsShown_);

  // Side by side on a desktop, one below the other on a phone and in a narrow window.
  auto* sumsRow = new QHBoxLayout;
  sumsRow_ = sumsRow;
  addPosition_ = makeActionButton(
      QStringLiteral("invoice.addPosition"),
      {.text = QStringLiteral("Position"), .saveIcon = false, .icon = Icon::add,
       .tooltip = QStringLiteral("Position hinzufügen")},
      [this] { showInvoicePositionDialog(this, bloc_, parts_, std::nullopt, std::nullopt); }, card);
  auto* sums = new QFrame(card);
  sums->setObjectName(QStringLiteral("invoice.sums"));
  sums->setMinimumWidth(250);
  sums->setStyleSheet(QStringLiteral(
      "#invoice\\.sums { background: #2E7D32; border-radius: 8px; } #invoice\\.sums QLabel { "
      "color: white; }"));
  // Captions on the left, the amounts right-aligned in one column; the tax rows between
  // follow the rates (render).
  sumsGrid_ = new QGridLayout(sums);
  sumsGrid_->setHorizontalSpacing(24);
  sumsGrid_->setColumnStretch(0, 1);
  netSum_ = new QLabel(sums);
  netSum_->setObjectName(QStringLiteral("invoice.netSum"));
  sum_ = invoiceScreenCaption(QString(), sums);
  sum_->setObjectName(QStringLiteral("invoice.sum"));
  for (QLabel* amount : {netSum_, sum_}) amount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  sumsGrid_->addWidget(new QLabel(QStringLiteral("Nettobetrag"), sums), 0, 0);
  sumsGrid_->addWidget(netSum_, 0, 1);
  sumsRow->addWidget(addPosition_, 0, Qt::AlignTop | Qt::AlignLeft);
  // Wide in a row, nothing in a column.
  sumsRow->addSpacerItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Fixed));
  sumsRow->addWidget(sums);
  outer->addLayout(sumsRow);

  save_ = makeActionButton(QStringLiteral("invoice.save"),
                           {.text = QStringLiteral("Rechnung"), .saveSuffix = true},
                           [this] { save(); }, card);
  outer->addWidget(save_);
  resume_ = makeActionButton(
      QStringLiteral("invoice.resume"),
      {.text = QStringLiteral("Speichern fortsetzen"), .icon = Icon::reload},
      [this] {
        waitingForSave_ = true;
        bloc_->add(AddInvoice{.vatFree = currentStore().vatFree});
      },
      card);
  outer->addWidget(resume_);
  lexoffice_ = makeActionButton(QStringLiteral("invoice.lexoffice"),
                                {.text = QStringLiteral("mit Lexware Office öffnen"),
                                 .saveIcon = false, .icon = Icon::link},
                                [this] { bloc_->add(OpenInvoiceInLexoffice{}); }, card);
  outer->addWidget(lexoffice_);

  payRow_ = new QWidget(card);
  auto* payLayout = new QBoxLayout(QBoxLayout::LeftToRight, payRow_);
  payLayout_ = payLayout;
  payLayout->setContentsMargins(0, 0, 0, 0);
  payLayout->addWidget(makeActionButton(
      QStringLiteral("invoice.pay"),
      {.text = QStringLiteral("Rechnung bezahlen"), .saveIcon = false, .icon = Icon::creditCard,
       .color = QColor(0x2E, 0x7D, 0x32), .textColor = QColor(Qt::white)},
      [this] { showInvoicePaymentDialog(this, bloc_); }, payRow_));
  payLayout->addWidget(makeActionButton(
      QStringLiteral("invoice.storno"),
      {.text = QStringLiteral("Rechnung stornieren"), .saveIcon = false, .icon = Icon::cancel,
       .kind = "danger"},
      [this] { showStornoDialog(this, bloc_); }, payRow_));
  outer->addWidget(payRow_);

  payments_ = new QWidget(card);
  auto* paymentsColumn = new QVBoxLayout(payments_);
  paymentsColumn->setContentsMargins(0, 0, 0, 0);
  auto* paymentsHead = new QHBoxLayout;
  paymentsHead->addWidget(invoiceScreenCaption(QStringLiteral("Zahlungen: "), payments_));
  paymentsSum_ = new PriceBox(QStringLiteral("invoice.paymentsSum"), 0, {}, payments_);
  paymentsHead->addWidget(paymentsSum_);
  paymentsHead->addStretch(1);
  paymentsColumn->addLayout(paymentsHead);
  paymentRows_ = new QTableWidget(0, 3, payments_);
  paymentRows_->setObjectName(QStringLiteral("invoice.payments"));
  paymentRows_->setHorizontalHeaderLabels(
      {QStringLiteral("Datum"), QStringLiteral("Zahlungsmittel"), QStringLiteral("Betrag")});
  paymentRows_->verticalHeader()->hide();
  paymentRows_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
  paymentRows_->setSelectionMode(QAbstractItemView::NoSelection);
  paymentRows_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  paymentsColumn->addWidget(paymentRows_);
  outer->addWidget(payments_);

  auto* centred = new QHBoxLayout;
  centred->addStretch(1);
  centred->addWidget(card, 100);
  centred->addStretch(1);
  auto* bodyColumn = new QVBoxLayout(body_);
  bodyColumn->setContentsMargins(16, 16, 16, 16);
  bodyColumn->addLayout(centred);
  bodyColumn->addStretch(1);
  card->setMaximumWidth(1100);
  scroll->setWidget(body_);
  loading_ = new LoadingOverlay(QStringLiteral("invoice.loading"), scroll);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(bar_);
  column->addWidget(scroll, 1);

  arrangeRows();
  // Opened narrow and then widened (or the other way), the editor takes the other form.
  followMobileMode(this, [this](bool mobile) {
    if (mobile == mobile_) return;
    mobile_ = mobile;
    arrangeRows();
    if (shown_) {
      const AddInvoiceState state = *shown_;  // nothing changed: no message comes again
      render(state);
    }
  });
  bloc_->bind(this, [this](const AddInvoiceState& state) { render(state); });
}

void AddInvoiceScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  arrangeRows();
}

bool AddInvoiceScreen::eventFilter(QObject* watched, QEvent* event) {
  if (watched == positions_->viewport() && event->type() == QEvent::Resize) fitPositionColumns();
  return QWidget::eventFilter(watched, event);
}

void AddInvoiceScreen::arrangeRows() {
  // Below this the sums box beside the add button, or the two payment buttons side by
  // side, would make the form wider than the window.
  const bool narrow = mobile_ || width() < 620;
  const auto direction = narrow ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight;
  if (sumsRow_->direction() != direction) sumsRow_->setDirection(direction);
  if (payLayout_->direction() != direction) payLayout_->setDirection(direction);
  choosePositionForm();
}

int AddInvoiceScreen::positionsRoom() const {
  // Read from the page's width as if the vertical scroll bar were shown: the cards make
  // the form taller than the table, and the bar they bring must not flip the choice back.
  const int bar = scroll_->verticalScrollBar()->sizeHint().width();
  const QMargins body = body_->layout()->contentsMargins();
  const int cardWidth =
      std::min(scroll_->width() - bar - body.left() - body.right(), card_->maximumWidth());
  return cardWidth - 2 * card_->frameWidth() - 2 * kInvoiceFormMargin -
         2 * positions_->frameWidth();
}

void AddInvoiceScreen::choosePositionForm() {
  int need = 0;
  for (int f : positionFloors_) need += f;
  const bool cards = mobile_ || positionsRoom() < need;
  if (cards == cardsShown_) return;
  cardsShown_ = cards;
  positions_->setVisible(!cards);
  positionCards_->setVisible(cards);
  if (cards && shown_) renderPositionCards(*shown_, !shown_->invoice);
  // Rendered while hidden, the columns follow the rows now (a width that did not
  // change brings no resize).
  if (!cards) fitPositionColumns();
}

bool AddInvoiceScreen::connected() const {
  return options_.connected && options_.connected();
}

Store AddInvoiceScreen::currentStore() const {
  return options_.currentStore ? options_.currentStore() : bloc_->store();
}

void AddInvoiceScreen::render(const AddInvoiceState& state) {
  const AddInvoiceState previous = shown_.value_or(AddInvoiceState{});
  const bool composing = !state.invoice;
  const bool online = connected();
  const Store shop = bloc_->store();
  const bool lex = state.invoice && state.invoice->lexInvoiceId;

  // The phone form's bar has room for the number, not for the verb as well.
  if (!state.invoice)
    bar_->setTitle(QStringLiteral("Rechnung anlegen"));
  else
    bar_->setTitle(QStringLiteral("Rechnung ") +
                   QString::fromStdString(state.invoice->invoiceNumber) +
                   (mobile_ ? QString() : QStringLiteral(" verwalten")));
  const bool hasMail = state.invoice && state.invoice->customer.email &&
                       !state.invoice->customer.email->empty();
  mail_->setVisible(state.invoice && hasMail && (!online || !lex));
  print_->setVisible(state.invoice && (!mobile_ || !shop.pdfLetter));
  print_->setIcon(makeIcon(Icon::print, state.invoice && state.invoice->status == "draft"
                                            ? currentTheme().muted
                                            : currentTheme().onPrimary));
  printLetter_->setVisible(state.invoice && shop.pdfLetter && (!online || !lex));

  // The job lines of a new invoice made from repair jobs.
  while (auto* item = jobLines_->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  if (composing && state.job)
    for (const auto& job : *state.job) {
      auto* line = new QLabel(
          QStringLiteral("Die Rechnung bezieht sich auf den Auftrag mit der Nummer ") +
              QString::fromStdString(job.number),
          body_);
      line->setObjectName(QStringLiteral("invoice.job"));
      line->setWordWrap(true);  // a narrow window wraps it instead of scrolling sideways
      jobLines_->addWidget(line);
    }

  // The fields take the state's texts once, when these change (opening, a prefill).
  if (!shown_ || previous.customerText != state.customerText)
    customer_->setTextUnlessEditing(QString::fromStdString(state.customerText));
  // The chosen customer heads the list the field offers before anything is typed.
  if (!shown_ || previous.customer != state.customer)
    customer_->setSelected(state.customer ? std::optional<SuggestionEntry>(SuggestionEntry{
                                                QString::fromStdString(state.customer->toString()),
                                                *state.customer})
                                          : std::nullopt);
  if (!shown_ || previous.taxIdText != state.taxIdText)
    taxId_->setTextUnlessEditing(QString::fromStdString(state.taxIdText));
  if (!shown_ || previous.freeText != state.freeText)
    freeText_->setTextUnlessEditing(QString::fromStdString(state.freeText));
  if (!shown_ || previous.headerText != state.headerText)
    header_->setTextUnlessEditing(QString::fromStdString(state.headerText));
  customer_->setFieldEnabled(composing);
  customerEdit_->setVisible(state.customer.has_value());
  customerEdit_->setEnabled(composing);
  customer_->setToolTip(state.customer && !state.customer->notice.value_or("").empty()
                            ? plainToolTip(QString::fromStdString(*state.customer->notice))
                            : QString());

  b2c_->setChecked(!state.b2b);
  b2b_->setChecked(state.b2b);
  b2c_->setEnabled(composing);
  b2b_->setEnabled(composing);
  taxId_->setFieldEnabled(composing);
  dateButton_->setEnabled(composing);
  date_->setText(QString::fromStdString(dateText(state.date.toLocal())));
  deliveryButton_->setEnabled(composing && state.enableDeliveryDate);
  deliveryDate_->setText(QString::fromStdString(dateText(
      state.shownDeliveryDate().value_or(state.deliveryDate.value_or(state.date)).toLocal())));
  deliverySwitch_->setChecked(state.enableDeliveryDate);
  deliverySwitch_->setEnabled(composing);
  header_->setVisible((state.invoice && state.invoice->header) || online);
  header_->setFieldEnabled(composing);
  freeText_->setFieldEnabled(composing);
  // The accounting service fills an empty free text only where one is connected.
  freeText_->multilineInput()->setPlaceholderText(
      online ? QStringLiteral("bei einem leeren Feld wird die Einstellung aus Lexware Office "
                              "übernommen")
             : QStringLiteral("wird unter der Summe angezeigt"));

  renderPositions(state, composing);

  save_->setVisible(composing);
  save_->setEnabled(composing && state.status != AddInvoiceStatus::loading);
  resume_->setVisible(state.invoice && state.unfinished);
  lexoffice_->setVisible(lex);
  payRow_->setVisible(state.invoice && !lex && !state.unfinished &&
                      state.invoice->open.value_or(true));
  payments_->setVisible(state.invoice && !lex);
  if (state.invoice && !lex) {
    const auto payments = state.invoice->payments.value_or(std::vector<InvoicePayment>{});
    double paid = 0;
    paymentRows_->setRowCount(static_cast<int>(payments.size()));
    for (int i = 0; i < static_cast<int>(payments.size()); ++i) {
      const auto& p = payments[static_cast<std::size_t>(i)];
      paid += p.sum;
      paymentRows_->setItem(i, 0, invoiceCell(QString::fromStdString(dateText(p.date.toLocal()))));
      paymentRows_->setItem(
          i, 1, invoiceCell(QString::fromStdString(p.paymentType.value_or("-"))));
      paymentRows_->setItem(i, 2, invoiceCell(QString::fromStdString(num::money(p.sum))));
    }
    paymentRows_->setFixedHeight(paymentRows_->horizontalHeader()->height() +
                                 30 * static_cast<int>(payments.size()) + 4);
    paymentsSum_->setPrice(paid);
  }

  const bool cancelled = state.invoice && state.invoice->storno;
  if (cancelled && !badge_) {
    badge_ = CenterBadge::forInvoice(*state.invoice, stampRoom_);
    badge_->setObjectName(QStringLiteral("invoice.badge"));
    stampRoom_->setFixedHeight(badge_->stampHeight());
    badge_->show();
  }
  if (!cancelled && badge_) {
    delete badge_;
    badge_ = nullptr;
  }
  stampRoom_->setVisible(cancelled);
  loading_->setActive(state.status == AddInvoiceStatus::loading);

  react(previous, state);
  shown_ = state;
}

void AddInvoiceScreen::renderPositionCards(const AddInvoiceState& state, bool composing) {
  while (auto* item = positionCardsColumn_->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  positionCardsColumn_->addWidget(invoiceScreenCaption(QStringLiteral("Positionen:"), positionCards_));
  for (std::size_t i = 0; i < state.positions.size(); ++i) {
    const auto& p = state.positions[i];
    const double unit = (state.b2b ? p.b2b : p.b2c).value_or(0);
    auto* cardFrame = new QFrame(positionCards_);
    cardFrame->setObjectName(QStringLiteral("invoice.positionCard"));
    setKind(cardFrame, "card");
    auto* row = new QHBoxLayout(cardFrame);
    // Titled by its product; a line shows only what the position has.
    auto* text = new QVBoxLayout;
    text->setSpacing(2);
    const QString name = QString::fromStdString(p.name.value_or(""));
    auto* title = new QLabel(
        name.isEmpty() ? QStringLiteral("Position %1").arg(p.number) : name, cardFrame);
    title->setObjectName(QStringLiteral("invoice.positionTitle"));
    setKind(title, "subheading");
    title->setTextFormat(Qt::PlainText);
    title->setWordWrap(true);
    text->addWidget(title);
    auto addLine = [&](const QString& line, const char* name, const char* kind) {
      auto* label = new QLabel(line, cardFrame);
      label->setObjectName(QString::fromUtf8(name));
      label->setTextFormat(Qt::PlainText);
      label->setWordWrap(true);
      if (kind) setKind(label, kind);
      text->addWidget(label);
    };
    if (p.description && !p.description->empty())
      addLine(QString::fromStdString(*p.description), "invoice.positionDescription", "muted");
    if (p.partNumber && !p.partNumber->empty())
      addLine(QStringLiteral("Nummer: ") + QString::fromStdString(*p.partNumber),
              "invoice.positionNumber", "muted");
    for (const auto& id : p.partId)
      addLine(QStringLiteral("- ") + QString::fromStdString(id), "invoice.positionUnit", "muted");
    addLine(QString::fromStdString(num::quantity(p.count) + " × " + num::moneyAllDecimals(unit)) +
                QStringLiteral(" = ") + invoiceMoneyText(invoiceLineAmount(state.b2b, p)) +
                QStringLiteral(" · ") + QString::fromStdString(num::allDecimals(p.rate(), 0)) + QStringLiteral(" %"),
            "invoice.positionSum", nullptr);
    text->addStretch(1);  // the lines together at the top, however tall the icons
    row->addLayout(text, 1);
    positionCardsColumn_->addWidget(cardFrame);
    // A stored invoice (open, paid, closed or cancelled) is final: its lines offer no
    // actions at all.
    if (!composing) continue;
    const auto index = i;
    auto* icons = new QVBoxLayout;
    auto* edit = makeIconButton(
        QStringLiteral("invoice.positionEdit"), Icon::edit, QStringLiteral("Position bearbeiten"),
        [this, index] {
          const auto s = bloc_->state();
          if (!s.invoice && index < s.positions.size())
            showInvoicePositionDialog(this, bloc_, parts_, s.positions[index], index);
        },
        "flat", cardFrame);
    auto* remove = makeIconButton(
        QStringLiteral("invoice.positionDelete"), Icon::remove, QStringLiteral("Position löschen"),
        [this, index] {
          if (!bloc_->state().invoice) bloc_->add(RemovePosition{index});
        },
        "flat", cardFrame);
    icons->addWidget(edit);
    icons->addWidget(remove);
    icons->addStretch(1);
    row->addLayout(icons);
  }
}

void AddInvoiceScreen::renderPositions(const AddInvoiceState& state, bool composing) {
  const auto& lines = state.positions;
  positions_->setRowCount(static_cast<int>(lines.size()));
  // A stored invoice is final: no edit or delete column, not even a grey one.
  positions_->setColumnHidden(colEdit, !composing);
  positions_->setColumnHidden(colDelete, !composing);
  for (int i = 0; i < static_cast<int>(lines.size()); ++i) {
    const auto& p = lines[static_cast<std::size_t>(i)];
    const double unit = (state.b2b ? p.b2b : p.b2c).value_or(0);
    positions_->setItem(i, colPos, invoiceCell(QString::number(p.number)));
    auto* number = invoiceCell(QString::fromStdString(p.partNumber.value_or("")));
    number->setToolTip(number->text());  // shown whole where the column elides it
    positions_->setItem(i, colNumber, number);
    QString product = QStringLiteral("<b>") +
                      QString::fromStdString(p.name.value_or("")).toHtmlEscaped() +
                      QStringLiteral("</b>");
    if (p.description && !p.description->empty())
      product += QStringLiteral("<br>") + QString::fromStdString(*p.description).toHtmlEscaped();
    for (const auto& id : p.partId)
      product += QStringLiteral("<br>- ") + QString::fromStdString(id).toHtmlEscaped();
    auto* productLabel = new QLabel(product);
    productLabel->setTextFormat(Qt::RichText);  // the record texts in it are escaped
    productLabel->setObjectName(QStringLiteral("invoice.positionProduct"));
    productLabel->setContentsMargins(8, 6, 8, 6);
    // A long line ("IMEI / Seriennummer: …") wraps between words inside the cell.
    productLabel->setWordWrap(true);
    positions_->setItem(i, colProduct, invoiceCell(QString()));
    positions_->setCellWidget(i, colProduct, productLabel);
    productLabel->ensurePolished();  // its row is as high as the style's font needs
    // Quantity and unit price as the document prints them: every decimal they have.
    positions_->setItem(i, colCount, invoiceCell(QString::fromStdString(num::quantity(p.count))));
    // The rate the sums, the document and the stored line use.
    positions_->setItem(i, colRate, invoiceCell(invoiceScreenNumber(p.rate())));
    // A price that counts stands out in green, as the price boxes do.
    for (const auto& [column, value] :
         {std::pair{colUnit, unit}, {colTotal, invoiceLineAmount(state.b2b, p)}}) {
      positions_->setItem(i, column, invoiceCell(QString()));
      auto* box = new PriceBox(QStringLiteral("invoice.price"), value,
                               {.euro = false,
                                .allDecimals = column == colUnit,
                                .horizontalPadding = 8,
                                .minWidth = 0});
      auto* holder = new QWidget;
      auto* centred = new QHBoxLayout(holder);
      centred->setContentsMargins(6, 4, 6, 4);
      centred->addWidget(box, 0, Qt::AlignVCenter | Qt::AlignLeft);
      positions_->setCellWidget(i, column, holder);
    }
    positions_->setRowHeight(i, invoiceProductRowHeight(productLabel,
                                                        positions_->columnWidth(colProduct),
                                                        invoiceCellInset(positions_)));
    if (!composing) {
      positions_->setItem(i, colEdit, invoiceCell(QString()));
      positions_->setItem(i, colDelete, invoiceCell(QString()));
      continue;
    }
    auto* edit = new QTableWidgetItem(makeIcon(Icon::edit, currentTheme().accent), QString());
    edit->setFlags(Qt::ItemIsEnabled);
    edit->setToolTip(QStringLiteral("Position bearbeiten"));
    positions_->setItem(i, colEdit, edit);
    auto* remove = new QTableWidgetItem(makeIcon(Icon::remove, currentTheme().error), QString());
    remove->setFlags(Qt::ItemIsEnabled);
    remove->setToolTip(QStringLiteral("Position löschen"));
    positions_->setItem(i, colDelete, remove);
  }
  measurePositionFloors();
  choosePositionForm();
  if (cardsShown_) renderPositionCards(state, composing);
  fitPositionColumns();
  addPosition_->setVisible(composing);

  // The figures the document prints: a stored invoice's from its stored total.
  const InvoiceTotals totals = state.invoice ? storedInvoiceTotals(*state.invoice)
                                             : invoiceTotals(state.b2b, state.positions);
  netSum_->setText(invoiceMoneyText(totals.net));
  sum_->setText(invoiceMoneyText(totals.gross));
  renderTaxRows(totals);
}

void AddInvoiceScreen::renderTaxRows(const InvoiceTotals& totals) {
  // Caption and amount of each rate; the base only where two rates share the invoice.
  QStringList texts;
  for (const InvoiceTaxLine& line : totals.taxes)
    texts << QString::fromStdString(invoiceTaxCaption(line, totals.taxes.size() >= 2))
          << invoiceMoneyText(line.tax);
  QStringList shown;
  for (QLabel* label : taxRows_) shown << label->text();
  if (sumCaption_ && shown == texts) return;  // laid out as they are
  for (QLabel* label : taxRows_) delete label;
  taxRows_.clear();
  sumsGrid_->removeWidget(sum_);
  delete sumCaption_;
  QWidget* sums = netSum_->parentWidget();
  int row = 1;
  for (int i = 0; i + 1 < texts.size(); i += 2, ++row) {
    auto* name = new QLabel(texts[i], sums);
    auto* amount = new QLabel(texts[i + 1], sums);
    amount->setObjectName(QStringLiteral("invoice.taxAmount"));
    amount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    sumsGrid_->addWidget(name, row, 0);
    sumsGrid_->addWidget(amount, row, 1);
    taxRows_ << name << amount;
  }
  sumCaption_ = invoiceScreenCaption(QStringLiteral("Summe"), sums);
  sumsGrid_->addWidget(sumCaption_, row, 0);
  sumsGrid_->addWidget(sum_, row, 1);
}

void AddInvoiceScreen::react(const AddInvoiceState& previous, const AddInvoiceState& next) {
  MessageBar::showNewDocument(this, previous.savedDocument, next.savedDocument);
  if (next.notice && next.notice != previous.notice)
    MessageBar::show(this, QStringLiteral("E-Mail nicht versendet"),
                     QString::fromStdString(*next.notice));
  if (next.saveCheck != previous.saveCheck) saveChecked(next);
  if (previous.status == next.status) return;
  if (next.status == AddInvoiceStatus::saved || next.status == AddInvoiceStatus::error)
    waitingForSave_ = false;
  if (next.status == AddInvoiceStatus::error) {
    LeaveGuard::failedIn(this);
    MessageBar::show(this, QStringLiteral("Fehler"),
                     QString::fromStdString(generateErrorMessage(
                         "Rechnung", next.message, next.messageOverride, "der")),
                     MessageKind::error);
  } else if (next.status == AddInvoiceStatus::saved) {
    LeaveGuard::savedIn(this);
    // A cancellation is told as such: "gespeichert" would leave the user unsure.
    const bool cancelled =
        next.invoice && next.invoice->storno && !(previous.invoice && previous.invoice->storno);
    if (cancelled)
      MessageBar::show(this, QStringLiteral("Storniert"),
                       QStringLiteral("Die Rechnung wurde storniert."));
    else
      MessageBar::show(this, QStringLiteral("Gespeichert"),
                       QStringLiteral("die Rechnung wurde erfolgreich gespeichert"));
  } else if (next.status == AddInvoiceStatus::send) {
    MessageBar::show(this, QStringLiteral("Versendet"),
                     QStringLiteral("die Rechnung wurde erfolgreich versendet"));
  }
}

void AddInvoiceScreen::chooseCustomer(std::optional<Customer> customer) {
  customer_->setText(customer ? QString::fromStdString(customer->toString()) : QString());
  bloc_->add(InvoiceChangeData{.customer = customer ? Patch<Customer>(*customer) : Patch<Customer>(clear)});
}

void AddInvoiceScreen::save() {
  // One save at a time; the container refuses a repeat as well.
  if (waitingForSave_ || bloc_->state().invoice) return;
  // The typed texts are checked before anything is asked or written; each one too long
  // is marked.
  if (!checkForm({taxId_, header_, freeText_})) {
    LeaveGuard::failedIn(this);
    return;
  }
  waitingForSave_ = true;
  LeaveGuard::sentIn(this);
  // Decided on what the container holds once it has taken every change sent before
  // (a line the position dialog just sent): the answer comes as saveCheck.
  bloc_->add(CheckInvoiceSave{});
}

AddInvoice AddInvoiceScreen::typed() const {
  return {.taxId = taxId_->text().toStdString(),
          .freeText = freeText_->text().toStdString(),
          .header = header_->text().toStdString()};
}

void AddInvoiceScreen::saveChecked(const AddInvoiceState& s) {
  if (!waitingForSave_ || s.invoice || !s.saveCheck) return;
  if (!s.customer) {
    waitingForSave_ = false;
    LeaveGuard::failedIn(this);
    customer_->validate();
    MessageBar::show(this, QStringLiteral("Fehler"),
                     QStringLiteral("Es muss ein Kunde ausgewählt werden"), MessageKind::error);
    return;
  }
  const Store shop = currentStore();
  AddInvoice event = typed();
  event.vatFree = shop.vatFree;
  QPointer<AddInvoiceScreen> self(this);
  // The steps before the save, in order; a question closed without an answer stops it.
  auto submit = [self, event] {
    if (!self) return;
    if (!self->connected()) {
      self->bloc_->add(event);
      return;
    }
    showDraftDialog(self, [self, event](std::optional<bool> draft) mutable {
      if (!self) return;
      // Closing the question cancels the save: no final invoice by accident.
      if (!draft) {
        self->waitingForSave_ = false;
        LeaveGuard::failedIn(self);
        return;
      }
      event.draft = draft;
      self->bloc_->add(event);
    });
  };
  // The save mails the invoice to a customer with an address (the accounting service
  // keeps its own invoices).
  const bool mailed = !connected() && s.customer->email && !s.customer->email->empty();
  auto notice = [self, shop, mailed, submit] {
    if (!self) return;
    if (mailed)
      beforeInvoiceWithoutLetterPaper(self, shop, submit);
    else
      submit();
  };
  if (std::abs(s.saveCheck->sum) >= 0.005) {
    notice();
    return;
  }
  showZeroInvoiceDialog(this, [self, notice](bool confirmed) {
    if (!self) return;
    if (!confirmed) {
      self->waitingForSave_ = false;
      LeaveGuard::failedIn(self);
      return;
    }
    notice();
  });
}

void AddInvoiceScreen::print(bool letterPaper) {
  const auto s = bloc_->state();
  if (!letterPaper && s.invoice && s.invoice->status == "draft") {
    MessageBar::show(this, QStringLiteral("Fehler"),
                     QStringLiteral("finalisieren Sie die Rechnung zuerst in Lexware Office"),
                     MessageKind::error);
    return;
  }
  const bool accounting = connected();
  QPointer<AddInvoiceScreen> self(this);
  auto print = [self, letterPaper, accounting] {
    if (self) self->bloc_->add(GenerateInvoicePdf{letterPaper, accounting});
  };
  // The accounting service's own PDF is not ours to head.
  if (accounting && s.invoice && s.invoice->lexInvoiceId)
    print();
  else
    beforeInvoiceWithoutLetterPaper(this, currentStore(), print);
}

void AddInvoiceScreen::pickDate(bool delivery) {
  const auto s = bloc_->state();
  const DateTime current = (delivery ? s.deliveryDate.value_or(s.date) : s.date).toLocal();
  QPointer<AddInvoiceScreen> self(this);
  showInvoiceDateDialog(this, QDate(current.year(), current.month(), current.day()),
                        [self, delivery](std::optional<QDate> day) {
                          // A cancelled picker keeps the date there was.
                          if (!self || !day) return;
                          const DateTime picked =
                              DateTime::local(day->year(), day->month(), day->day());
                          if (delivery)
                            self->bloc_->add(InvoiceChangeData{.deliveryDate = picked});
                          else
                            self->bloc_->add(InvoiceChangeData{.date = picked});
                        });
}

void AddInvoiceScreen::fitPositionsHeight() {
  auto* head = positions_->horizontalHeader();
  int height = std::max(head->minimumHeight(), head->sizeHint().height()) +
               2 * positions_->frameWidth();
  for (int i = 0; i < positions_->rowCount(); ++i) height += positions_->rowHeight(i);
  if (positions_->height() != height) positions_->setFixedHeight(height);
}

void AddInvoiceScreen::measurePositionFloors() {
  auto* head = positions_->horizontalHeader();
  const QFontMetrics cells = positions_->fontMetrics();
  // The cell's insets, and a pixel of air for the rounding of the text's width.
  const int padding = invoiceCellInset(positions_) + 2;
  std::vector<int> floors(colCount_, 0);
  for (int c = 0; c < colCount_; ++c) {
    if (positions_->isColumnHidden(c)) continue;
    if (kInvoiceColumnWeights[c] == 0) {
      floors[c] = kInvoiceIconColumn;
      continue;
    }
    // The title at its narrowest: on two lines where it has two.
    auto* title = positions_->horizontalHeaderItem(c);
    const QString shown = title->text();
    title->setText(QString::fromUtf8(kInvoiceTitles[c].twoLines));
    int floor = head->sectionSizeHint(c);
    title->setText(shown);
    if (c == colProduct) floor = std::max(floor, kInvoiceProductFloor);
    for (int i = 0; i < positions_->rowCount(); ++i) {
      if (QWidget* holder = positions_->cellWidget(i, c); holder && c != colProduct) {
        holder->ensurePolished();  // measured in the style's font, not the default one
        floor = std::max(floor, holder->sizeHint().width() + padding);
      } else if (QTableWidgetItem* item = positions_->item(i, c); item && c != colNumber) {
        floor = std::max(floor, cells.horizontalAdvance(item->text()) + padding);
      }
    }
    if (c == colNumber) floor = std::max(floor, kInvoiceNumberFloor);
    floors[c] = floor;
  }
  positionFloors_ = std::move(floors);
}

void AddInvoiceScreen::fitPositionColumns() {
  if (positionFloors_.empty() || !positions_->isVisible()) return;
  std::vector<int> weights(kInvoiceColumnWeights, kInvoiceColumnWeights + colCount_);
  for (int c = 0; c < colCount_; ++c)
    if (positions_->isColumnHidden(c)) weights[static_cast<std::size_t>(c)] = 0;
  std::vector<int> widths =
      invoiceColumnShares(positions_->viewport()->width(), positionFloors_, weights);
  if (widths.empty()) widths = positionFloors_;  // a moment before the cards take over
  auto* head = positions_->horizontalHeader();
  for (int c = 0; c < colCount_; ++c) {
    if (positions_->isColumnHidden(c)) continue;
    const int width = widths[static_cast<std::size_t>(c)];
    // One line where it fits, else the title's two lines.
    auto* title = positions_->horizontalHeaderItem(c);
    const QString one = QString::fromUtf8(kInvoiceTitles[c].oneLine);
    if (title->text() != one) title->setText(one);
    if (head->sectionSizeHint(c) > width) title->setText(QString::fromUtf8(kInvoiceTitles[c].twoLines));
    if (head->sectionSize(c) != width) head->resizeSection(c, width);
  }
  fitPositionsHeight();
}

}  // namespace korvanto
