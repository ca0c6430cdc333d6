/*
 * Lists the estimates and the invoices of the job in the editor, and leads from there to the
 * estimate dialog or the invoice page. Both dialogs bind to the editor's bloc and rebuild their
 * rows when the list taken from its state differs from the one shown. An estimate opens on top of
 * its list, while an invoice page replaces the dialog. For a new invoice the positions are first
 * made on a pool thread, and the dialog closes only when they are back on the GUI thread.
 */
#include "features/jobs/dialogs/selection_dialogs.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QThreadPool>
#include <QToolButton>
#include <QVBoxLayout>

#include "components/buttons.h"
#include "components/data_cell.h"
#include "components/icons.h"
#include "components/price_box.h"
#include "components/theme.h"
#include "components/widget_text.h"
#include "core/logger.h"
#include "features/jobs/dialogs/dialog_unavailable.h"
#include "packages/invoice_repository/utils/calculate_invoice_sum_and_taxes.h"
#include "packages/kva_repository/utils/calculate_kva_sum.h"

namespace korvanto {

namespace {

// These three are fixed and do not follow the theme. The leading FF is the alpha byte, so they are
// opaque.
const QColor kSelectionGreen = QColor::fromRgba(0xFF4CAF50);
const QColor kSelectionAmber = QColor::fromRgba(0xFFFFA000);
const QColor kSelectionRed = QColor::fromRgba(0xFFE53935);

// Runs `work` off the GUI thread; `then` gets its answer on the GUI thread while
// `guard` is still there. A failure ends the action without a word (the lists show
// no messages of their own).
template <class T>
void selectionRunAsync(QPointer<QWidget> guard, std::function<T()> work,
                       std::function<void(T)> then) {
  // The worker only carries guard along and does not test it: widgets live and die on the GUI
  // thread, so an answer obtained here could be outdated at once. For the same reason work must
  // not touch widgets.
  QThreadPool::globalInstance()->start([guard, work = std::move(work), then = std::move(then)] {
    // The optional tells a failure from an empty answer: work that returns an empty vector still
    // reaches then, work that throws leaves the optional unset.
    std::optional<T> result;
    try {
      result = work();
    } catch (const std::exception& ex) {
      logger().e("Fehler beim Erstellen der Rechnungspositionen ", ex);
    }
    // The application object may already be gone when long work ends during shutdown. It also
    // serves as the receiver, because it lives on the GUI thread and the queued call therefore
    // runs there.
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || !result) return;
    QMetaObject::invokeMethod(
        app,
        [guard, then, value = std::move(*result)]() mutable {
          // Visibility counts as well as existence: a closed dialog can still be waiting for its
          // deletion, and its late answer must not open a page.
          if (guard && guard->isVisible()) then(std::move(value));
        },
        Qt::QueuedConnection);
  });
}

QLabel* selectionLabel(const QString& text, QWidget* parent, bool bold = false,
                       const char* kind = nullptr) {
  auto* label = new QLabel(text, parent);
  label->setWordWrap(true);
  if (bold) {
    QFont f = label->font();
    f.setBold(true);
    label->setFont(f);
  }
  if (kind) setKind(label, kind);
  return label;
}

void selectionHeader(CustomDialog* dialog, const QString& heading, const QString& text,
                     QToolButton* add) {
  dialog->setHeading(heading);
  auto* row = new QHBoxLayout;
  row->setSpacing(12);
  auto* hint = selectionLabel(text, dialog, false, "muted");
  // Room for the longer line where the window allows it, so the text breaks where it says.
  if (QWidget* parent = dialog->parentWidget()) {
    const QFontMetrics fm(hint->font());
    int widest = 0;
    for (const QString& line : text.split(QLatin1Char('\n')))
      widest = std::max(widest, fm.horizontalAdvance(line));
    // A widest line of 500 asks for 508. In a window 900 wide the limit is 720, so 508 stands; in
    // one 600 wide the hint gets 420 and the text wraps more often. Short texts ask for 440.
    // Without a parent no minimum is set.
    hint->setMinimumWidth(std::min(std::max(widest + 8, 440), parent->window()->width() - 180));
  }
  row->addWidget(hint, 1);
  row->addWidget(add, 0, Qt::AlignBottom);
  dialog->content()->addLayout(row);
  dialog->content()->addSpacing(4);
}

// deleteLater keeps the old rows alive until control returns to the event loop, while the new ones
// are built at once under the same names. The names are therefore blanked, children included, so
// that a lookup by name finds the new row, and the old rows are hidden so they do not show beside
// the new. The delay also lets a row finish its own tap handler.
void selectionClear(std::vector<QWidget*>& rows) {
  for (QWidget* w : rows) {
    for (QObject* child : w->findChildren<QObject*>()) child->setObjectName(QString());
    w->setObjectName(QString());
    w->hide();
    w->deleteLater();
  }
  rows.clear();
}

// A row of the list: its body in a cell that answers a tap, named as the row.
void selectionAddRow(QVBoxLayout* list, std::vector<QWidget*>& rows, QWidget* body,
                     const QString& name, std::function<void()> onTap, QWidget* owner) {
  auto* cell = new CustomDataCell(body, {.inset = 6, .onTap = std::move(onTap)}, owner);
  cell->setObjectName(name);
  cell->setCursor(Qt::PointingHandCursor);
  list->addWidget(cell);
  // The cell is what selectionClear later removes, so a row left out of rows would stay in the
  // list for good.
  rows.push_back(cell);
}

// An invoice page opens on the job editor: the dialog goes first, or the page would
// open beneath it; it changed nothing of the job. Returns the widget it was opened from.
QWidget* selectionLeave(QDialog* dialog) {
  // The parent is read before reject, so the result does not depend on what the handlers of
  // finished do. Leaving by reject makes the opener's done receive false.
  QWidget* from = dialog->parentWidget();
  dialog->reject();
  return from;
}

// An invoice's positions, made off the GUI thread from the editor's job (and its device).
using SelectionPositions = std::function<std::vector<InvoicePosition>(
    JobRepository& jobs, const Job& job, const std::optional<Device>& device, bool showImei)>;

// Opens the invoice page for the editor's job and customer with the positions made; says
// so when the program has no invoice page.
void selectionRouteInvoice(QDialog* dialog, const JobEditorContext& context, bool b2b,
                           SelectionPositions positions) {
  // The dialog stays open in this case, as selectionLeave is not reached.
  if (!context.routeToInvoice) {
    showDialogUnavailable(dialog, QStringLiteral("Rechnung"));
    return;
  }
  const AddJobState state = context.bloc->state();
  // Without a job or a customer the action ends silently and the dialog stays as it is.
  if (!state.job || !state.customer) return;
  // Job, customer, device and the IMEI setting are copied here on the GUI thread. The worker then
  // uses a fixed snapshot, even if the editor's state changes while the positions are being made.
  const Job job = *state.job;
  const Customer customer = *state.customer;
  const std::optional<Device> device = state.device;
  auto repository = context.bloc->repositories().job;
  const bool showImei = context.store.showIMEI;
  auto route = context.routeToInvoice;
  QPointer<QDialog> self(dialog);
  // The dialog is the guard, so closing it while the positions are being made also cancels the
  // invoice page.
  selectionRunAsync<std::vector<InvoicePosition>>(
      QPointer<QWidget>(dialog),
      [repository, job, device, showImei, positions = std::move(positions)] {
        return positions(*repository, job, device, showImei);
      },
      [self, route, job, customer, b2b](std::vector<InvoicePosition> made) {
        // selectionLeave is an argument of the call, so the dialog is closed before route starts.
        // self cannot be null here, since the guard on the same dialog has just been checked.
        // route is a copy and does not depend on the dialog's context.
        route(selectionLeave(self), InvoiceRequest{{job}, customer, std::move(made), b2b}, [] {});
      });
}

}  // namespace

// Only a declined estimate with return is amber; each status not named here, whether another kind
// of refusal or not an estimate status at all, comes out red.
QColor kvaStatusColor(StatusType type) {
  switch (type) {
    case StatusType::kvaAsked:
      return currentTheme().primary;
    case StatusType::kvaAccepted:
      return kSelectionGreen;
    case StatusType::kvaDeclinedReturn:
      return kSelectionAmber;
    default:
      return kSelectionRed;
  }
}

// ---- estimates ----

KVASelectionDialog::KVASelectionDialog(QWidget* parent, JobEditorContext context)
    : CustomDialog(QStringLiteral("kvaSelection"), parent), context_(std::move(context)) {
  // The button stays clickable and the handler asks its "active" property at the time of the
  // click. render keeps that property up to date, so the button has to exist before the bloc is
  // bound.
  new_ = makeIconButton(
      QStringLiteral("kvaSelection.new"), Icon::add, QString(),
      [this] {
        if (new_->property("active").toBool()) openEstimate(std::nullopt);
      },
      "tool", this);
  selectionHeader(this, QStringLiteral("Bestehende Kostenvoranschläge"),
                  QStringLiteral("Wählen Sie einen bestehenden Kostenvoranschlag aus\num Details "
                                 "zu sehen oder legen Sie einen neuen an."),
                  new_);
  list_ = new QVBoxLayout;
  list_->setSpacing(10);
  content()->addLayout(list_);
  // Bound last, because render writes to new_ and list_.
  context_.bloc->bind(this, [this](const AddJobState& state) { render(state); });
}

void KVASelectionDialog::render(const AddJobState& state) {
  std::vector<Kva> rows;
  // The estimate held directly in the state comes first, then those stored in the job in their own
  // order. With one held and two stored, row0 is the held one and row1 and row2 are the stored
  // ones.
  if (state.kvaData) rows.push_back(*state.kvaData);
  const std::vector<Kva> stored =
      state.job && state.job->kvaData ? *state.job->kvaData : std::vector<Kva>{};
  rows.insert(rows.end(), stored.begin(), stored.end());

  // A new estimate only once every earlier one is answered.
  const bool canAdd =
      !state.kvaData && (stored.empty() || stored.front().statusType != StatusType::kvaAsked);
  // Has to happen before the early return below. A single estimate gives the same rows whether it
  // sits in state.kvaData or is stored in the job, yet canAdd is false in the first case and can
  // be true in the second.
  new_->setProperty("active", canAdd);
  new_->setIcon(makeIcon(Icon::add, canAdd ? currentTheme().accent : currentTheme().muted));
  new_->setToolTip(canAdd ? QStringLiteral("Neuen Kostenvoranschlag erstellen")
                          : QStringLiteral("Nur verfügbar wenn alle\nbisherigen KVAs beantwortet "
                                           "sind"));
  // rows_ starts out empty, so without rendered_ a job with no estimates would count as already
  // shown and the line for the empty list would never appear.
  if (rendered_ && rows == rows_) return;
  rendered_ = true;
  rows_ = rows;
  selectionClear(rowWidgets_);

  const Theme& t = currentTheme();
  for (int i = 0; i < static_cast<int>(rows_.size()); ++i) {
    const Kva& kva = rows_[i];
    const QString name = QStringLiteral("kvaSelection.row") + QString::number(i);
    // Version, status and invoice action on top, the description, then the price line:
    // one column, so a row fits a narrow window as well.
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(6, 4, 6, 4);
    column->setSpacing(4);
    auto* head = new QHBoxLayout;
    head->setSpacing(10);
    auto* version =
        selectionLabel(QStringLiteral("Version ") + QString::number(kva.version + 1), body, true);
    version->setObjectName(name + QStringLiteral(".version"));
    head->addWidget(version, 1, Qt::AlignVCenter);

    auto* status = new QLabel(body);
    status->setObjectName(name + QStringLiteral(".status"));
    status->setAlignment(Qt::AlignCenter);
    // Whole status names up to a sensible width, longer ones cut at the end.
    const QString statusName = QString::fromStdString(kva.status);
    // The text is measured in a semi-bold font because the style sheet below draws it with weight
    // 600; measuring in the normal font would give too small a width.
    QFont bold = status->font();
    bold.setWeight(QFont::DemiBold);
    const QFontMetrics statusMetrics(bold);
    status->setText(statusMetrics.elidedText(statusName, Qt::ElideRight, 220));
    status->setAccessibleName(statusName);
    // The 24 covers the padding of 10 on either side and leaves 4 to spare. A text 60 wide would
    // give 84 and is raised to 100; one 150 wide gives 174. The accessible name keeps the status
    // uncut.
    status->setFixedWidth(std::max(100, statusMetrics.horizontalAdvance(status->text()) + 24));
    status->setStyleSheet(
        QStringLiteral("QLabel { background: %1; color: %2; border-radius: 8px; "
                       "padding: 4px 10px; font-weight: 600; }")
            .arg(kvaStatusColor(kva.statusType).name(),
                 textOn(kvaStatusColor(kva.statusType)).name()));
    status->setProperty("statusColor", kvaStatusColor(kva.statusType));
    // A missing and an empty reason lead to the same tooltip.
    status->setToolTip(kva.declineReason && !kva.declineReason->empty()
                           ? plainToolTip(QString::fromStdString(*kva.declineReason))
                           : QStringLiteral("Kein Grund angegeben"));
    head->addWidget(status, 0, Qt::AlignVCenter);
    // The handler holds its own copy of the estimate, because rows_ is replaced when the list
    // changes.
    auto* invoice = makeIconButton(
        name + QStringLiteral(".invoice"), Icon::add, QStringLiteral("Rechnung aus\nKVA erstellen"),
        [this, kva] { invoiceFrom(kva); }, "flat", body);
    invoice->setIcon(makeIcon(Icon::receiptLong, t.accent));
    head->addWidget(invoice, 0, Qt::AlignVCenter);
    column->addLayout(head);

    auto* description =
        selectionLabel(QString::fromStdString(kva.kvaDescription), body, false, "muted");
    description->setObjectName(name + QStringLiteral(".description"));
    // At most three lines, cut with an ellipsis.
    const QFontMetrics fm(description->font());
    // Of five lines the first three remain and the third gets the ellipsis; after that each line
    // is cut to 320 pixels by itself. Word wrap is switched off, as wrapping could turn the three
    // lines into more. The full text stays in the tooltip.
    QStringList lines = description->text().split(QLatin1Char('\n'));
    if (lines.size() > 3) {
      lines = lines.mid(0, 3);
      lines.back() += QStringLiteral("…");
    }
    for (QString& l : lines) l = fm.elidedText(l, Qt::ElideRight, 320);
    description->setText(lines.join(QLatin1Char('\n')));
    description->setWordWrap(false);
    description->setToolTip(plainToolTip(QString::fromStdString(kva.kvaDescription)));
    description->setVisible(!kva.kvaDescription.empty());
    column->addWidget(description);

    auto* prices = new QHBoxLayout;
    prices->setSpacing(6);
    // An unanswered estimate shows its price and, where the top sum differs, a range: 100 and 150
    // appear as two boxes with a dash, 100 and 100 as one box. Once it is answered, the calculated
    // sum stands alone.
    const bool asked = kva.statusType == StatusType::kvaAsked;
    auto* price = new PriceBox(name + QStringLiteral(".price"),
                               asked ? kva.kvaPrice : calculateKvaSum(kva), {}, body);
    price->setToolTip(asked ? QStringLiteral("KVA-Preis") : QStringLiteral("Gesamtpreis"));
    prices->addWidget(price, 0, Qt::AlignVCenter);
    if (asked && kva.topSum() != kva.kvaPrice) {
      auto* dash = selectionLabel(QStringLiteral("  -  "), body, true);
      dash->setWordWrap(false);
      dash->setAlignment(Qt::AlignCenter);
      prices->addWidget(dash, 0, Qt::AlignVCenter);
      auto* top = new PriceBox(name + QStringLiteral(".topSum"), kva.topSum(), {}, body);
      top->setToolTip(QStringLiteral("Maximaler Preis"));
      prices->addWidget(top, 0, Qt::AlignVCenter);
    }
    prices->addStretch(1);
    column->addLayout(prices);

    selectionAddRow(
        list_, rowWidgets_, body, name, [this, kva] { openEstimate(kva); }, this);
  }
  if (rows_.empty()) {
    auto* empty =
        selectionLabel(QStringLiteral("Noch kein Kostenvoranschlag"), this, false, "muted");
    empty->setObjectName(QStringLiteral("kvaSelection.empty"));
    list_->addWidget(empty);
    // Counted among the rows, so the next selectionClear takes the line away when an estimate
    // arrives.
    rowWidgets_.push_back(empty);
  }
}

// An empty kva starts a new estimate. Saving closes this list with accept as well; leaving the
// estimate unsaved returns to the list. self covers the case that the list is gone before the
// estimate dialog answers.
void KVASelectionDialog::openEstimate(std::optional<Kva> kva) {
  QPointer<KVASelectionDialog> self(this);
  showKVADialog(this, context_, std::move(kva), [self](bool saved) {
    if (saved && self) self->accept();
  });
}

// The estimate's own net flag becomes the b2b flag of the invoice. The lambda runs on the pool
// thread and so works on a copy of kva; it has no use for the device.
void KVASelectionDialog::invoiceFrom(const Kva& kva) {
  selectionRouteInvoice(
      this, context_, kva.kvaNetto,
      [kva](JobRepository& jobs, const Job& job, const std::optional<Device>&, bool showImei) {
        return jobs.generateInvoicePositionsKvas({{job, kva}}, showImei);
      });
}

// done gets true after an estimate was saved, and false when the list was closed or left for an
// invoice page.
void showKVASelectionDialog(QWidget* parent, const JobEditorContext& context, DialogDone done) {
  auto* dialog = new KVASelectionDialog(parent, context);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  QObject::connect(dialog, &QDialog::finished, dialog, [done = std::move(done)](int result) {
    if (done) done(result == QDialog::Accepted);
  });
  dialog->open();
}

// ---- invoices ----

InvoiceSelectionDialog::InvoiceSelectionDialog(QWidget* parent, JobEditorContext context)
    : CustomDialog(QStringLiteral("invoiceSelection"), parent), context_(std::move(context)) {
  auto* add = makeIconButton(
      QStringLiteral("invoiceSelection.new"), Icon::add, QStringLiteral("Neue Rechnung erstellen"),
      [this] { newInvoice(); }, "tool", this);
  add->setIcon(makeIcon(Icon::add, currentTheme().accent));
  selectionHeader(this, QStringLiteral("Bestehende Rechnungen"),
                  QStringLiteral("Wählen Sie eine bestehende Rechnung aus\num Details zu sehen "
                                 "oder legen Sie eine neue an."),
                  add);
  list_ = new QVBoxLayout;
  list_->setSpacing(10);
  content()->addLayout(list_);
  context_.bloc->bind(this, [this](const AddJobState& state) { render(state); });
}

void InvoiceSelectionDialog::render(const AddJobState& state) {
  // A list not yet loaded is treated like an empty one. shown_ is an optional that starts unset,
  // so the first state always gets past the comparison; later states that leave the invoices alone
  // keep the rows.
  const std::vector<Invoice> invoices = state.invoices.value_or(std::vector<Invoice>{});
  if (shown_ && *shown_ == invoices) return;
  shown_ = invoices;
  selectionClear(rowWidgets_);

  const Theme& t = currentTheme();
  for (int i = 0; i < static_cast<int>(invoices.size()); ++i) {
    const Invoice& invoice = invoices[i];
    const QString name = QStringLiteral("invoiceSelection.row") + QString::number(i);
    auto* body = new QWidget;
    auto* line = new QHBoxLayout(body);
    line->setContentsMargins(6, 4, 6, 4);
    line->setSpacing(12);

    auto* state = new QLabel(body);
    state->setObjectName(name + QStringLiteral(".state"));
    Icon icon = Icon::checkCircle;
    QColor colour = kSelectionGreen;
    QString tip = QStringLiteral("Bezahlt");
    // The order decides: a cancelled invoice shows as "Storniert" even if it is still marked open.
    // An invoice without an open flag counts as open, so "Bezahlt" needs an explicit false.
    if (invoice.storno) {
      icon = Icon::cancel;
      colour = kSelectionRed;
      tip = QStringLiteral("Storniert");
    } else if (invoice.open.value_or(true)) {
      icon = Icon::clock;
      colour = t.accent;
      tip = QStringLiteral("Offen");
    }
    state->setPixmap(makeIcon(icon, colour).pixmap(26, 26));
    state->setToolTip(tip);
    line->addWidget(state, 0, Qt::AlignVCenter);

    auto* text = new QVBoxLayout;
    text->setSpacing(2);
    auto* number = selectionLabel(
        QStringLiteral("Rechnung ") + QString::fromStdString(invoice.invoiceNumber), body, true);
    number->setObjectName(name + QStringLiteral(".number"));
    text->addWidget(number);
    QStringList names;
    // A name "Display" with "schwarz" on its second line becomes "-  Display" and, below it,
    // "schwarz" indented by four spaces. A position without a name is still listed, as "Anonyme
    // Position".
    for (const auto& p : invoice.positions)
      // Lines of a long name stay indented under its first.
      names << QStringLiteral("-  ") + (p.name ? QString::fromStdString(*p.name).replace(
                                                     QLatin1Char('\n'), QStringLiteral("\n    "))
                                               : QStringLiteral("Anonyme Position"));
    auto* positions = selectionLabel(names.join(QLatin1Char('\n')), body, false, "muted");
    positions->setObjectName(name + QStringLiteral(".positions"));
    positions->setVisible(!names.isEmpty());
    text->addWidget(positions);
    line->addLayout(text, 1);

    auto* brutto =
        new PriceBox(name + QStringLiteral(".brutto"), storedInvoiceTotal(invoice), {}, body);
    brutto->setToolTip(QStringLiteral("Brutto"));
    line->addWidget(brutto, 0, Qt::AlignVCenter);
    auto* open = new PriceBox(name + QStringLiteral(".open"), invoiceOpenAmount(invoice),
                              {.activeColor = kSelectionRed}, body);
    open->setToolTip(QStringLiteral("Offen"));
    line->addWidget(open, 0, Qt::AlignVCenter);

    selectionAddRow(
        list_, rowWidgets_, body, name,
        [this, invoice] {
          if (!context_.openInvoice) {
            showDialogUnavailable(this, QStringLiteral("Rechnung"));
            return;
          }
          // Copied to a local first, so the call does not reach into context_ of a dialog that
          // selectionLeave has just closed. If no page can be opened, the branch above leaves the
          // list open.
          const auto open = context_.openInvoice;
          open(selectionLeave(this), invoice, [] {});
        },
        this);
  }
}

// Unlike an invoice made from an estimate, this one always starts with b2b false.
void InvoiceSelectionDialog::newInvoice() {
  selectionRouteInvoice(
      this, context_, false,
      [](JobRepository& jobs, const Job& job, const std::optional<Device>& device, bool showImei) {
        // The editor's device, so the repository need not read it again.
        std::map<std::string, Device> devices;
        // Without a device the map is passed empty. It lives only as long as this function on the
        // pool thread, so the pointer is good for the call and no longer.
        if (device) devices.emplace(device->id, *device);
        return jobs.generateInvoicePositionsJob({job}, showImei, &devices);
      });
}

// Both ways to an invoice page leave by reject, so done then gets false; the opener cannot tell
// them from a plain close.
void showInvoiceSelectionDialog(QWidget* parent, const JobEditorContext& context, DialogDone done) {
  auto* dialog = new InvoiceSelectionDialog(parent, context);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  QObject::connect(dialog, &QDialog::finished, dialog, [done = std::move(done)](int result) {
    if (done) done(result == QDialog::Accepted);
  });
  dialog->open();
}

}  // namespace korvanto
