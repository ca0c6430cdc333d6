/*
 * Builds the dialogs of the invoice editor. The functions return as soon as their window is open,
 * and the answer comes later through a callback or as an event to the bloc, so what the lambdas of
 * a dialog share lives in shared pointers. Repository lookups for serial ids run on a detached
 * thread and come back to the GUI thread. The largest dialog turns a chosen product or the free
 * fields into one invoice line, asks for an id per unit where the product needs it, and only then
 * sends the line.
 */
#include "features/invoices/dialogs/invoice_dialogs.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <thread>

#include "components/buttons.h"
#include "components/custom_dialog.h"
#include "components/form_check.h"
#include "components/payment_type_box.h"
#include "components/price_box.h"
#include "components/text_field.h"
#include "components/theme.h"
#include "core/logger.h"
#include "core/number_text.h"
#include "core/preferences.h"
#include "core/utils/pz.h"
#include "core/utils/store_limits.h"

namespace korvanto {
namespace {

// The dialog deletes itself once it is accepted, rejected or closed, so a returned pointer must
// not be kept beyond that. Callbacks that can run later hold it through a QPointer.
CustomDialog* openInvoiceDialog(const QString& name, const QString& heading, QWidget* parent) {
  auto* dialog = new CustomDialog(name, parent);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setHeading(heading);
  return dialog;
}

// Enter in these dialogs' fields is the field's own (a product chosen from the list, an
// id checked): it must not press the dialog's button as well, which would save the line
// before its count is given or check an id twice.
void openWithoutDefaultButton(CustomDialog* dialog) {
  // Reaches only the buttons that are already children of the dialog, so this has to be called
  // after the whole content is built.
  for (auto* button : dialog->findChildren<QPushButton*>()) button->setAutoDefault(false);
  dialog->open();
}

QLabel* invoiceDialogNote(const QString& text, QWidget* parent, const char* kind = "muted") {
  auto* label = new QLabel(text, parent);
  label->setWordWrap(true);
  setKind(label, kind);
  return label;
}

// Runs work off the GUI thread and hands its answer to then on the GUI thread, unless
// the dialog is gone by then.
template <class Result>
void invoiceDialogLookup(QPointer<QWidget> owner, std::function<Result()> work,
                         std::function<void(Result)> then) {
  // The thread is detached and owns copies of all it needs. work must not touch widgets, and it
  // has to catch its own exceptions: one that leaves the thread function ends the program.
  std::thread([owner, work = std::move(work), then = std::move(then)] {
    Result result = work();
    QCoreApplication* app = QCoreApplication::instance();
    // The program may be shutting down while the lookup runs; without an application object there
    // is no event loop to deliver to.
    if (!app) return;
    // Posted to the application and not to the owner, which may be deleted at this moment. The
    // owner is tested inside the posted call, on the GUI thread where widgets are deleted, so it
    // cannot vanish between the test and then.
    QMetaObject::invokeMethod(
        app,
        [owner, then, result = std::move(result)] {
          if (owner) then(result);
        },
        Qt::QueuedConnection);
  }).detach();
}

double centRounded(double value) {
  return num::round(value, 2);
}

}  // namespace

QString invoiceAmountText(double value) {
  return QString::fromStdString(num::decimalComma(value));
}

// None for text that is no number and for infinite or not-a-number values. The callers choose
// their own fallback, 0 for money and 1 for a count.
std::optional<double> readInvoiceAmount(const QString& text) {
  const auto value = num::parseDecimal(text.trimmed().toStdString());
  if (!value || !std::isfinite(*value)) return std::nullopt;
  return value;
}

CustomDialog* showInvoiceDateDialog(QWidget* parent, QDate current,
                                    std::function<void(std::optional<QDate>)> done) {
  auto* dialog = openInvoiceDialog(QStringLiteral("invoiceDate"), QStringLiteral("Datum wählen"),
                                   parent);
  auto* calendar = new QCalendarWidget(dialog);
  calendar->setObjectName(QStringLiteral("invoiceDate.calendar"));
  // Set before the selection, so a day outside the range comes out as its nearer end.
  calendar->setDateRange(QDate(2023, 1, 1), QDate(2100, 1, 1));
  calendar->setSelectedDate(current.isValid() ? current : QDate::currentDate());
  calendar->setGridVisible(false);
  dialog->content()->addWidget(calendar);
  // Shared by take and the finished handler. take sets it before accept, because accept fires
  // finished, which would otherwise report "no day" right after the chosen one.
  auto answered = std::make_shared<bool>(false);
  auto take = [dialog, calendar, answered, done] {
    *answered = true;
    if (done) done(calendar->selectedDate());
    dialog->accept();
  };
  dialog->content()->addWidget(makeActionButton(
      QStringLiteral("invoiceDate.take"), {.text = QStringLiteral("Übernehmen"), .saveIcon = false},
      take, dialog));
  // A double click or Enter on a day counts as taking it, without the button.
  QObject::connect(calendar, &QCalendarWidget::activated, dialog, take);
  QObject::connect(dialog, &QDialog::finished, dialog, [answered, done](int) {
    if (!*answered && done) done(std::nullopt);
  });
  dialog->open();
  return dialog;
}

// The answer has three values: true for a draft, false for a final invoice, none when the dialog
// was closed without a choice. A caller must not read none as false.
CustomDialog* showDraftDialog(QWidget* parent, std::function<void(std::optional<bool>)> done) {
  auto* dialog = openInvoiceDialog(QStringLiteral("invoiceDraft"),
                                   QStringLiteral("Rechnung als Entwurf anlegen?"), parent);
  dialog->content()->addWidget(invoiceDialogNote(
      QStringLiteral("Die Rechnung wird in Lexware Office als Entwurf angelegt.\nAls Entwurf kann die "
                     "Rechnung in Lexware Office noch bearbeitet werden."),
      dialog));
  // Stays empty until a button is pressed. The buttons only store their value, and finished, which
  // follows every way of closing, hands it over in one place.
  auto answer = std::make_shared<std::optional<bool>>();
  auto* row = new QHBoxLayout;
  for (const bool draft : {true, false}) {
    row->addWidget(makeActionButton(
        draft ? QStringLiteral("invoiceDraft.draft") : QStringLiteral("invoiceDraft.final"),
        {.text = draft ? QStringLiteral("Entwurf") : QStringLiteral("Final"), .saveIcon = false},
        [dialog, answer, draft] {
          *answer = draft;
          dialog->accept();
        },
        dialog));
  }
  dialog->content()->addLayout(row);
  // Closed without an answer (close icon, Escape, a click beside it): none, and the
  // editor does not save.
  QObject::connect(dialog, &QDialog::finished, dialog, [answer, done](int) {
    if (done) done(*answer);
  });
  dialog->open();
  return dialog;
}

// Only the confirm button leads to true. The cancel button, Escape and the close icon all arrive
// in finished with the flag still false, so a zero invoice is not confirmed by accident.
CustomDialog* showZeroInvoiceDialog(QWidget* parent, std::function<void(bool)> done) {
  auto* dialog = openInvoiceDialog(QStringLiteral("invoiceZero"),
                                   QStringLiteral("Rechnung über 0,00 € speichern?"), parent);
  dialog->content()->addWidget(invoiceDialogNote(
      QStringLiteral("Die Summe der Rechnung ist 0,00 €. Eine gespeicherte Rechnung kann nicht "
                     "mehr geändert, nur noch storniert werden."),
      dialog));
  auto confirmed = std::make_shared<bool>(false);
  auto* row = new QHBoxLayout;
  row->addWidget(makeActionButton(QStringLiteral("invoiceZero.confirm"),
                                  {.text = QStringLiteral("Trotzdem speichern"), .saveIcon = false},
                                  [dialog, confirmed] {
                                    *confirmed = true;
                                    dialog->accept();
                                  },
                                  dialog));
  row->addWidget(makeActionButton(
      QStringLiteral("invoiceZero.cancel"),
      {.text = QStringLiteral("Abbrechen"), .saveIcon = false, .kind = "secondary"},
      [dialog] { dialog->reject(); }, dialog));
  dialog->content()->addLayout(row);
  QObject::connect(dialog, &QDialog::finished, dialog, [confirmed, done](int) {
    if (done) done(*confirmed);
  });
  dialog->open();
  return dialog;
}

QString letterPaperNoticeText(const Store& shop) {
  const QString intro = QStringLiteral(
      "Für Ihre Werkstatt ist kein Briefpapier hinterlegt. Rechnungen tragen deshalb Name, "
      "Anschrift, Telefonnummer, E-Mail-Adresse und Steuernummer / USt-IdNr. aus den "
      "Shop-Daten (Einstellungen → Allgemeine Einstellungen → Shop-Daten).\n\n");
  // A number made of spaces counts as missing, so "  " leads to the longer text that asks for one.
  const bool hasTaxNumber =
      shop.taxNumber && !QString::fromStdString(*shop.taxNumber).trimmed().isEmpty();
  if (hasTaxNumber)
    return intro + QStringLiteral(
                       "Ihre Steuernummer / USt-IdNr. %1 steht damit auf jeder "
                       "Rechnung. Ein eigenes Briefpapier können Sie unter "
                       "Einstellungen → Allgemeine Einstellungen → Briefpapier / "
                       "Logo hinterlegen.")
                       .arg(QString::fromStdString(*shop.taxNumber).trimmed());
  return intro + QStringLiteral(
                     "Eine Rechnung in Deutschland muss die Steuernummer oder die "
                     "Umsatzsteuer-Identifikationsnummer Ihrer Werkstatt tragen. In den "
                     "Shop-Daten ist noch keine hinterlegt: Tragen Sie sie dort unter "
                     "„Steuernummer / USt-IdNr.“ ein, dann steht sie auf jeder Rechnung, oder "
                     "hinterlegen Sie ein Briefpapier mit diesen Angaben unter Einstellungen → "
                     "Allgemeine Einstellungen → Briefpapier / Logo.");
}

// go runs in every branch: at once when the shop has a letter paper or the notice was shown
// before, otherwise when the notice is closed. The notice delays the invoice but does not stop it.
void beforeInvoiceWithoutLetterPaper(QWidget* parent, const Store& shop,
                                     std::function<void()> go) {
  const char* const kShown = kInvoiceLetterPaperNoticeKey;
  // Starts as true, so a preference that cannot be read skips the notice and lets the invoice go
  // on. With a letter paper set, the preference is not read at all.
  bool shown = true;
  try {
    shown = (shop.pdfLetter && !shop.pdfLetter->empty()) || prefs::getBool(kShown).value_or(false);
  } catch (const std::exception& e) {
    logger().e("Einstellung zum Briefpapier-Hinweis nicht lesbar ", e);
  }
  if (shown) {
    if (go) go();
    return;
  }
  try {
    // Remembered before the notice opens, not when it is closed. If the write fails, it is logged
    // and the notice is still shown; it may then come up again for a later invoice.
    prefs::setBool(kShown, true);
  } catch (const std::exception& e) {
    logger().e("Briefpapier-Hinweis konnte nicht gemerkt werden ", e);
  }
  auto* dialog = openInvoiceDialog(QStringLiteral("invoiceLetterNotice"),
                                   QStringLiteral("Rechnung ohne Briefpapier"), parent);
  dialog->content()->addWidget(invoiceDialogNote(letterPaperNoticeText(shop), dialog));
  dialog->content()->addWidget(makeActionButton(QStringLiteral("invoiceLetterNotice.ok"),
                                                {.text = QStringLiteral("Verstanden"),
                                                 .saveIcon = false},
                                                [dialog] { dialog->accept(); }, dialog));
  // A notice, not a question: however it is closed, the invoice goes on.
  QObject::connect(dialog, &QDialog::finished, dialog, [go](int) {
    if (go) go();
  });
  dialog->open();
}

// Sends the cancellation as an event and closes at once, without waiting for its result, which
// shows in the bloc's state. The lambda's shared pointer keeps the bloc alive while the dialog is
// open.
CustomDialog* showStornoDialog(QWidget* parent, std::shared_ptr<AddInvoiceBloc> bloc) {
  auto* dialog = openInvoiceDialog(QStringLiteral("invoiceStorno"),
                                   QStringLiteral("Rechnung wirklich stornieren?"), parent);
  dialog->content()->addWidget(invoiceDialogNote(
      QStringLiteral("Diese Aktion kann nicht mehr rückgängig gemacht werden!"), dialog,
      "fieldError"));
  auto* row = new QHBoxLayout;
  row->addWidget(makeActionButton(
      QStringLiteral("invoiceStorno.confirm"),
      {.text = QStringLiteral("Stornieren"), .saveIcon = false, .kind = "danger"},
      [dialog, bloc] {
        bloc->add(StornoInvoice{});
        dialog->accept();
      },
      dialog));
  row->addWidget(makeActionButton(
      QStringLiteral("invoiceStorno.cancel"),
      {.text = QStringLiteral("Abbrechen"), .saveIcon = false, .kind = "secondary"},
      [dialog] { dialog->reject(); }, dialog));
  dialog->content()->addLayout(row);
  dialog->open();
  return dialog;
}

CustomDialog* showInvoicePaymentDialog(QWidget* parent, std::shared_ptr<AddInvoiceBloc> bloc) {
  auto* dialog = openInvoiceDialog(QStringLiteral("invoicePayment"),
                                   QStringLiteral("Zahlung hinzufügen"), parent);
  const auto invoice = bloc->state().invoice.value_or(Invoice{});
  // The open amount is worked out once, on opening, from the payments the state holds. The checks,
  // the cap and the end sum below all use this one value.
  double paid = 0;
  for (const auto& p : invoice.payments.value_or(std::vector<InvoicePayment>{})) paid += p.sum;
  const double openSum = invoiceRest(invoice, paid);

  // What no text field holds. It is shared because the type boxes, the date dialog, the checkbox
  // and the save button all read or write it after this function has returned.
  struct PaymentForm {
    bool close = true;
    QString type = QStringLiteral("Bar");
    DateTime date = DateTime::now();
  };
  auto form = std::make_shared<PaymentForm>();
  dialog->guardInputs();
  // Type and date live in the form struct and not in an input widget, so they are handed to the
  // guard separately.
  dialog->guardValue([form] { return std::make_pair(form->type, form->date); });

  dialog->content()->addWidget(invoiceDialogNote(
      QStringLiteral("Geben Sie hier den bezahlten Betrag und\nweitere Informationen zu der "
                     "Zahlung ein."),
      dialog));
  auto* boxes = new QHBoxLayout;
  boxes->addWidget(new PriceBox(QStringLiteral("invoicePayment.openSum"), openSum,
                                {.title = QStringLiteral("Offener Betrag")}, dialog));
  auto* endSum = new PriceBox(QStringLiteral("invoicePayment.endSum"), 0,
                              {.title = QStringLiteral("Endbetrag")}, dialog);
  boxes->addWidget(endSum);
  dialog->content()->addLayout(boxes);

  auto* amount = new CustomTextField(
      QStringLiteral("invoicePayment.amount"),
      {.label = QStringLiteral("Gezahlter Betrag (€)"), .kind = FieldKind::decimal, .required = true},
      dialog);
  amount->setText(invoiceAmountText(openSum));
  dialog->content()->addWidget(amount);

  auto* close = new QCheckBox(QStringLiteral("Rechnung schließen"), dialog);
  close->setObjectName(QStringLiteral("invoicePayment.close"));
  close->setChecked(true);

  auto refreshEnd = [form, endSum, amount, openSum] {
    // Closing the invoice gives up whatever is left, so the end sum is 0 however little is paid.
    // Otherwise, with 119 open and 100 entered, it shows 19. An amount that cannot be read counts
    // as 0 and leaves the full open sum.
    endSum->setPrice(form->close ? 0.0 : openSum - readInvoiceAmount(amount->text()).value_or(0));
  };
  // The flag follows the amount until it is set by hand; a later amount sets it again.
  amount->setOnChanged([form, close, amount, openSum, refreshEnd] {
    // While the text is no number, such as an emptied field, the flag keeps its last value.
    if (const auto value = readInvoiceAmount(amount->text())) {
      // With 119 open, 119 or more ticks the box and 50 clears it.
      form->close = *value >= openSum;
      // Without the blocker, setChecked would fire toggled and run that handler in the middle of
      // this one. The form already has the value, and refreshEnd follows below.
      QSignalBlocker quiet(close);
      close->setChecked(form->close);
    }
    refreshEnd();
  });
  QObject::connect(close, &QCheckBox::toggled, dialog, [form, refreshEnd](bool on) {
    form->close = on;
    refreshEnd();
  });
  // Limits the payment to what is open: 150 typed on 119 open becomes 119. Text that is no number
  // is left for the field's own check.
  auto capAmount = [amount, openSum] {
    const auto value = readInvoiceAmount(amount->text());
    if (value && *value >= openSum) amount->setText(invoiceAmountText(openSum));
  };
  if (amount->input()) QObject::connect(amount->input(), &QLineEdit::returnPressed, dialog, capAmount);

  auto* types = new QHBoxLayout;
  std::vector<PaymentTypeBox*> typeBoxes;
  const std::vector<std::pair<QString, Icon>> kinds = {{QStringLiteral("Bar"), Icon::euro},
                                                       {QStringLiteral("Karte"), Icon::creditCard},
                                                       {QStringLiteral("PayPal"), Icon::link},
                                                       {QStringLiteral("Gutschein"), Icon::receipt}};
  // Shared because the callbacks are made while the list is still being filled: the first box's
  // callback must later reach the boxes added after it.
  auto boxesShared = std::make_shared<std::vector<PaymentTypeBox*>>();
  for (const auto& [title, icon] : kinds) {
    auto* box = new PaymentTypeBox(
        QStringLiteral("invoicePayment.type.") + title, title, icon,
        [form, boxesShared](const QString& chosen) {
          form->type = chosen;
          // All boxes are told the chosen title, the former choice included, so that it can drop
          // its mark.
          for (auto* b : *boxesShared) b->setSelected(chosen);
        },
        dialog);
    boxesShared->push_back(box);
    types->addWidget(box);
  }
  for (auto* b : *boxesShared) b->setSelected(form->type);
  dialog->content()->addLayout(types);

  auto* dateRow = new QHBoxLayout;
  auto* dateLabel = new QLabel(dialog);
  dateLabel->setObjectName(QStringLiteral("invoicePayment.date"));
  dateLabel->setTextFormat(Qt::RichText);
  auto showDate = [dateLabel, form] {
    dateLabel->setText(QStringLiteral("<b>Bezahlt am:</b> ") +
                       QString::fromStdString(dateText(form->date.toLocal())));
  };
  showDate();
  dateRow->addWidget(makeIconButton(
      QStringLiteral("invoicePayment.dateButton"), Icon::clock, QStringLiteral("Datum wählen"),
      [dialog, form, showDate] {
        // The calendar works with local days. A time of 23:30 UTC on 31 May is already 1 June in
        // Germany, and taking the day without the conversion would preselect the wrong one.
        const DateTime local = form->date.toLocal();
        showInvoiceDateDialog(dialog, QDate(local.year(), local.month(), local.day()),
                              [form, showDate](std::optional<QDate> day) {
                                // Closing the calendar without a choice keeps the date as it was.
                                if (!day) return;
                                // Built from year, month and day alone, so the time of day that
                                // the default of now carried is gone once a day is picked.
                                form->date = DateTime::local(day->year(), day->month(), day->day());
                                showDate();
                              });
      },
      "tool", dialog));
  dateRow->addWidget(dateLabel, 1);
  dialog->content()->addLayout(dateRow);
  dialog->content()->addWidget(close);

  dialog->content()->addWidget(makeActionButton(
      QStringLiteral("invoicePayment.save"),
      {.text = QStringLiteral("Speichern"), .tooltip = QStringLiteral("Die Zahlung\nwird gespeichert")},
      [dialog, bloc, amount, form, openSum, capAmount, invoiceId = invoice.id] {
        if (!amount->validate()) return;
        // Capped again here, since the button can be pressed without Enter in the field. The sum
        // must be read after this step, or the larger amount would be sent.
        capAmount();
        const double sum = readInvoiceAmount(amount->text()).value_or(0);
        InvoicePayment payment{form->date, sum, invoiceId, form->type.toStdString()};
        // Covering the open sum closes the invoice even with the box cleared. With 119 open, 119
        // closes in any case, 100 closes only with the box ticked, and 100 without it leaves 19 to
        // pay.
        bloc->add(AddInvoicePayment{payment, sum >= openSum || form->close});
        dialog->accept();
      },
      dialog));
  refreshEnd();
  dialog->open();
  return dialog;
}

// Asks for the id of one unit; unit counts from 1 and appears in the text. A match hands done the
// typed code together with the resolved unit id, any other way of closing hands it none and an
// empty id. taken holds resolved unit ids, not typed codes.
CustomDialog* showInvoicePositionSerialDialog(
    QWidget* parent, std::shared_ptr<PartRepository> parts, const Part& product, int unit,
    const std::string& prefilled, std::vector<std::string> taken,
    std::function<void(std::optional<std::string>, std::string)> done) {
  auto* dialog = openInvoiceDialog(QStringLiteral("invoiceSerial"), QStringLiteral("ID"), parent);
  dialog->content()->addWidget(invoiceDialogNote(
      QStringLiteral("Geben Sie die Individuelle ID des %1. Produkts mit der Artikelnummer %2 "
                     "ein,\nwelches Sie verkaufen möchten.")
          .arg(unit)
          .arg(QString::fromStdString(product.partNumber)),
      dialog));
  auto* field = new CustomTextField(QStringLiteral("invoiceSerial.id"),
                                    {.label = QStringLiteral("Produkt-ID")}, dialog);
  dialog->guardInputs();
  field->setText(QString::fromStdString(prefilled));
  dialog->content()->addWidget(field);
  auto* notFound = invoiceDialogNote(QString(), dialog, "fieldError");
  notFound->setObjectName(QStringLiteral("invoiceSerial.notFound"));
  notFound->hide();
  dialog->content()->addWidget(notFound);

  auto answered = std::make_shared<bool>(false);
  // The answer lambda below uses plain widget pointers. It relies on the lookup testing this owner
  // first, as the dialog may be closed while the repository is still being asked.
  QPointer<QWidget> owner(dialog);
  auto check = [dialog, owner, field, notFound, parts, product, taken, answered, done] {
    // Read here on the GUI thread; the worker sees only this copy, so typing on during the lookup
    // does not change what is checked.
    const std::string code = field->text().trimmed().toStdString();
    struct Found {
      std::optional<std::string> unitId;
      bool onInvoice = false;
    };
    invoiceDialogLookup<Found>(
        owner,
        [parts, product, code, taken] {
          Found found;
          // An empty field does not ask the repository and ends as not found.
          if (code.empty()) return found;
          try {
            const auto unit = parts->findProductUnit(product.id, code);
            // A unit already used is refused like an unknown one, except for a service product,
            // whose unit may be used again.
            if (!unit || (unit->used && !product.service)) return found;
            // Compared by the resolved id, not by the typed text, so the unit is recognised
            // whatever was typed to find it.
            found.onInvoice = std::find(taken.begin(), taken.end(), unit->id) != taken.end();
            found.unitId = unit->id;
          } catch (const std::exception& e) {
            // A failed lookup leaves found empty: the user sees the not-found text, and the cause
            // stands in the log.
            logger().e("Fehler beim Prüfen einer Individuellen ID ", e);
          }
          return found;
        },
        [dialog, notFound, code, product, answered, done](Found found) {
          if (found.unitId && !found.onInvoice) {
            *answered = true;
            // Called before the dialog closes, so in a series the next unit's dialog is opened
            // while this one is still there.
            if (done) done(code, *found.unitId);
            dialog->accept();
            return;
          }
          // The dialog stays open for another try. The two texts tell apart a unit that exists but
          // is listed already from one that was not found or does not fit.
          notFound->setText(
              found.onInvoice
                  ? QStringLiteral("Dieses Teil ist bereits in der Rechnung aufgeführt")
                  : QStringLiteral("Die eingegebene Individuelle ID konnte nicht gefunden werden\n"
                                   "oder passt nicht zu dem Produkt mit der Artikelnummer ") +
                        QString::fromStdString(product.partNumber));
          notFound->show();
        });
  };
  if (field->input()) QObject::connect(field->input(), &QLineEdit::returnPressed, dialog, check);
  dialog->content()->addWidget(makeActionButton(
      QStringLiteral("invoiceSerial.add"),
      {.text = QStringLiteral("Hinzufügen"), .saveIcon = false,
       .tooltip = QStringLiteral("Die Individuelle ID\nwird hinzugefügt")},
      check, dialog));
  QObject::connect(dialog, &QDialog::finished, dialog, [answered, done](int) {
    if (!*answered && done) done(std::nullopt, "");
  });
  openWithoutDefaultButton(dialog);
  return dialog;
}

namespace {

// What the position dialog keeps while it is open.
struct PositionForm {
  // Decides who fills the line: with a product its data, without one the free fields.
  std::optional<Part> product;
  // Goes into the line's partId, and prefills the id dialogs when the line is opened again.
  std::vector<std::string> ids;      // as typed, one per unit
  std::vector<std::string> unitIds;  // resolved, same order
  // True from the start of an id series to its end; a second press of save does nothing meanwhile.
  bool collecting = false;
};

// The resolved unit ids of the other lines' products, so the series refuses a unit
// already on the invoice. Read off the GUI thread.
std::vector<std::string> unitsOnOtherLines(PartRepository& parts,
                                           const std::vector<InvoicePosition>& positions,
                                           std::optional<std::size_t> except) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < positions.size(); ++i) {
    // The line being edited is left out, so its own units can be confirmed again. A new line has
    // no index and is checked against all of them.
    if (except && *except == i) continue;
    const auto& p = positions[i];
    for (const auto& code : p.partId) {
      try {
        if (p.product && !p.product->id.empty()) {
          // Lines hold the codes as typed, while the series compares unit ids, so each code is
          // resolved through its product. A code that finds no unit adds nothing.
          if (auto unit = parts.findProductUnit(p.product->id, code)) out.push_back(unit->id);
        } else {
          // Without a product id there is nothing to look the code up by, so it is compared as it
          // stands.
          out.push_back(code);
        }
      } catch (const std::exception& e) {
        // Caught per code: one failed lookup does not lose the units of the remaining lines.
        logger().e("Fehler beim Lesen einer Individuellen ID ", e);
      }
    }
  }
  return out;
}

// Opens one id dialog and calls itself for the next unit from that dialog's callback. A loop would
// not do, since a dialog returns at once and would put all of them on screen together. With 3
// units the dialogs ask for 1, 2 and 3, and the call with unit 4 ends the series.
void collectSerials(QWidget* dialog, std::shared_ptr<PartRepository> parts, Part product,
                    std::shared_ptr<PositionForm> form, std::vector<std::string> prefill,
                    std::vector<std::string> taken, int unit, int units,
                    std::shared_ptr<std::vector<std::pair<std::string, std::string>>> got,
                    std::function<void()> finished) {
  if (unit > units) {
    finished();
    return;
  }
  // Unit 1 takes the first stored id, unit 2 the second. If the count was raised from 2 to 3, the
  // third dialog starts empty.
  const std::string prefilled =
      static_cast<std::size_t>(unit - 1) < prefill.size() ? prefill[unit - 1] : "";
  // Units chosen earlier in this series are refused as well. The list is built anew for each
  // dialog because got has grown since the last one.
  std::vector<std::string> takenNow = taken;
  for (const auto& g : *got) takenNow.push_back(g.second);
  QPointer<QWidget> owner(dialog);
  showInvoicePositionSerialDialog(
      dialog, parts, product, unit, prefilled, takenNow,
      [owner, parts, product, form, prefill, taken, unit, units, got, finished](
          std::optional<std::string> text, std::string unitId) {
        // The position dialog was closed in between: the series stops and finished is not called.
        if (!owner) return;
        // Only given ids are added, so got may end shorter than the number of units, which the
        // caller compares.
        if (text) got->emplace_back(*text, unitId);
        // A dialog closed without an id does not end the series.
        collectSerials(owner, parts, product, form, prefill, taken, unit + 1, units, got,
                       finished);
      });
}

// A line is stored as one JSON text, with the store's limit of a free text: what the
// description may hold is what the rest of the line (its name, unit ids, figures and
// the JSON around them) leaves. Nothing when the line fits.
std::optional<QString> invoiceLineTooLong(const InvoicePosition& line, const QString& label) {
  // Measured on the encoded JSON with both prices in it, since that text is what the limit applies
  // to, not the description alone.
  const int whole = storeLength(json::encodeText(line.withBothPrices().toJson()));
  if (whole <= store_limit::text) return std::nullopt;
  const QString text = QString::fromStdString(line.description.value_or(""));
  // The description as the line holds it, without its quotes: a line break or a quote
  // takes two places there.
  const int held = storeLength(Json(line.description.value_or("")).dump()) - 2;
  // What the limit leaves after everything but the description. If the limit were 1000, a line of
  // 1200 with 900 of them held by the description would need 300 for the rest and leave 700. It is
  // 0 when the rest fills the limit by itself.
  const int room = std::max(0, store_limit::text - (whole - held));
  if (auto problem = storeLimitProblem(label, text, room)) return problem;
  // Reached when the plain text fits the room and only its stored form does not: with room for
  // 700, 690 characters of which 20 are line breaks take 710 places.
  return QStringLiteral("%1: höchstens %2 Zeichen (Zeilenumbrüche und Anführungszeichen zählen "
                        "doppelt)")
      .arg(label)
      .arg(room);
}

}  // namespace

// Edits one line or makes a new one: position is the line to start from, and index, passed on with
// the event, tells the bloc which line to replace, or to append when absent. done receives true
// once the line was sent and false when the dialog closes without that. Save checks the fields,
// collects unit ids where the product needs them, then sends the line built by lineRef.
CustomDialog* showInvoicePositionDialog(QWidget* parent, std::shared_ptr<AddInvoiceBloc> bloc,
                                        std::shared_ptr<PartRepository> parts,
                                        std::optional<InvoicePosition> position,
                                        std::optional<std::size_t> index,
                                        std::function<void(bool)> done) {
  auto* dialog = openInvoiceDialog(QStringLiteral("invoicePosition"),
                                   QStringLiteral("Rechnungsposition"), parent);
  // A copy taken on opening; the rates and the other lines come from it. The number of a new line
  // is taken from the bloc's current state instead.
  const AddInvoiceState state = bloc->state();
  auto form = std::make_shared<PositionForm>();
  if (position) {
    form->product = position->product;
    form->ids = position->partId;
  }
  dialog->guardInputs();
  // The product and its ids sit in the form and not in input fields, so the guard receives them as
  // a value.
  dialog->guardValue([form] {
    return std::make_pair(form->product ? form->product->id : std::string(), form->ids);
  });
  dialog->content()->addWidget(
      invoiceDialogNote(QStringLiteral("Verwalten Sie die Rechnungsposition"), dialog));

  const std::vector<Tax> taxes = state.taxes;
  // The line as the dialog describes it now; set once its fields are made.
  auto lineRef = std::make_shared<std::function<InvoicePosition()>>();
  TextFieldOptions productOptions{.label = QStringLiteral("Produkt"), .allowNone = true};
  // A chosen product's description goes into the line as it is: one too long for a line
  // is said here, where the product is chosen.
  productOptions.extraValidator = [form, lineRef]() -> std::optional<QString> {
    // The check is built before the fields it measures exist. Until lineRef is filled further
    // down, it reports nothing.
    if (!form->product || !*lineRef) return std::nullopt;
    if (auto problem = invoiceLineTooLong((*lineRef)(), QStringLiteral("Produktbeschreibung")))
      return QStringLiteral("Die Beschreibung des Produkts ist zu lang für eine "
                            "Rechnungsposition (") +
             *problem + QLatin1Char(')');
    return std::nullopt;
  };
  // Filled in later for the same reason: the options go into the field's constructor, while the
  // function that handles a choice needs the finished field.
  auto chooseRef = std::make_shared<std::function<void(std::optional<Part>)>>();
  productOptions.onSelect = [chooseRef](const std::optional<SuggestionEntry>& entry) {
    if (*chooseRef)
      (*chooseRef)(entry ? std::optional<Part>(std::any_cast<Part>(entry->value)) : std::nullopt);
  };
  // Each entry carries the whole Part as its value, and onSelect casts it back to exactly that
  // type. The two must change together, as any_cast throws on another type.
  productOptions.suggestions = [parts, taxes](const QString& text) {
    const auto found = parts->queryParts(text.toStdString(), {.taxes = taxes});
    SuggestionResult result{.total = found.total};
    for (const auto& p : found.items)
      result.entries.push_back({QString::fromStdString(p.toString()), p});
    return result;
  };
  auto* product = new CustomTextField(QStringLiteral("invoicePosition.product"),
                                      std::move(productOptions), dialog);
  auto* productRow = new QHBoxLayout;
  productRow->addWidget(product, 1);
  dialog->content()->addLayout(productRow);

  auto* prices = new QWidget(dialog);
  auto* pricesRow = new QHBoxLayout(prices);
  pricesRow->setContentsMargins(0, 0, 0, 0);
  auto* available = new PriceBox(QStringLiteral("invoicePosition.available"), 0,
                                 {.euro = false, .title = QStringLiteral("Verfügbar")}, prices);
  auto* b2bPrice = new PriceBox(QStringLiteral("invoicePosition.b2bPrice"), 0,
                                {.title = QStringLiteral("B2B (Netto)")}, prices);
  auto* b2cPrice = new PriceBox(QStringLiteral("invoicePosition.b2cPrice"), 0,
                                {.title = QStringLiteral("B2C (Brutto)")}, prices);
  pricesRow->addWidget(available);
  pricesRow->addWidget(b2bPrice);
  pricesRow->addWidget(b2cPrice);
  dialog->content()->addWidget(prices);

  auto* free = new QWidget(dialog);
  auto* freeColumn = new QVBoxLayout(free);
  freeColumn->setContentsMargins(0, 0, 0, 0);
  auto* freeHeading = new QLabel(QStringLiteral("Alternativ: Ohne Produkt fortfahren"), free);
  setKind(freeHeading, "subheading");
  freeColumn->addWidget(freeHeading);
  auto* name = new CustomTextField(QStringLiteral("invoicePosition.name"),
                                   {.label = QStringLiteral("Bezeichnung")}, free);
  // Its limit is the line's (invoiceLineTooLong), not a free text's of its own.
  auto* description = new CustomTextField(
      QStringLiteral("invoicePosition.description"),
      {.label = QStringLiteral("Beschreibung"),
       .kind = FieldKind::multiline,
       .storeLimit = 0,
       .extraValidator = [form, lineRef]() -> std::optional<QString> {
         // With a product chosen this field is hidden, and the product field says the same problem
         // instead.
         if (form->product || !*lineRef) return std::nullopt;
         return invoiceLineTooLong((*lineRef)(), QStringLiteral("Beschreibung"));
       }},
      free);
  auto* b2b = new CustomTextField(QStringLiteral("invoicePosition.b2b"),
                                  {.label = QStringLiteral("B2B (als Netto)"),
                                   .kind = FieldKind::decimal},
                                  free);
  auto* b2c = new CustomTextField(QStringLiteral("invoicePosition.b2c"),
                                  {.label = QStringLiteral("B2C (als Brutto)"),
                                   .kind = FieldKind::decimal},
                                  free);
  auto* priceFields = new QHBoxLayout;
  priceFields->addWidget(b2b);
  priceFields->addWidget(b2c);
  auto* tax = new QComboBox(free);
  tax->setObjectName(QStringLiteral("invoicePosition.tax"));
  tax->setPlaceholderText(QStringLiteral("Steuersatz auswählen"));
  for (const auto& t : taxes)
    tax->addItem(QString::fromStdString(num::decimalComma(t.tax)) + QStringLiteral(" %"), t.tax);
  // No rate is preselected. The number itself is kept as the item's data, so reading it back does
  // not depend on the displayed text.
  tax->setCurrentIndex(-1);
  freeColumn->addWidget(name);
  freeColumn->addWidget(description);
  freeColumn->addLayout(priceFields);
  freeColumn->addWidget(new QLabel(QStringLiteral("Steuersatz: "), free));
  freeColumn->addWidget(tax);
  dialog->content()->addWidget(free);

  // Settled once for the line as opened, and used only for how its count is first shown. Products
  // chosen later have their count cut when saving.
  const bool wholeCount = form->product && !form->product->enableTime;
  auto countRef = std::make_shared<QPointer<CustomTextField>>();
  TextFieldOptions countOptions{
      .label = QStringLiteral("Anzahl"), .kind = FieldKind::decimal, .required = true};
  countOptions.extraValidator = [form, countRef]() -> std::optional<QString> {
    // Stock matters only for a chosen product that is not a service. With 3 available, 3 passes
    // and both 3.5 and 4 are refused.
    if (!form->product || form->product->service || !*countRef) return std::nullopt;
    const double wanted = readInvoiceAmount((*countRef)->text()).value_or(1);
    if (wanted > static_cast<double>(form->product->availableCount))
      return QStringLiteral("Die verfügbare Anzahl ist zu klein");
    return std::nullopt;
  };
  auto* count =
      new CustomTextField(QStringLiteral("invoicePosition.count"), std::move(countOptions), dialog);
  *countRef = count;
  const double startCount = position ? position->count : 1.0;
  // A line opened again shows what it holds, every decimal of it, so saving it unchanged
  // changes nothing.
  count->setText(wholeCount ? QString::number(static_cast<long long>(startCount))
                            : QString::fromStdString(num::allDecimals(startCount)));
  dialog->content()->addWidget(count);
  // As wide as a long product name reads whole (its suggestions as well), within the
  // window; a product chosen hides the free fields and the dialog sheds their room.
  int least = 640;
  if (position)
    least = std::max(least, count->fontMetrics().horizontalAdvance(
                                QString::fromStdString(position->name.value_or(""))) + 80);
  dialog->setLeastWidthInRoom(count, least, 60);
  dialog->shrinkWithContent();

  if (position) {
    name->setText(QString::fromStdString(position->name.value_or("")));
    description->setText(QString::fromStdString(position->description.value_or("")));
    // Not rounded to the cent: lineRef compares these values with the stored ones to keep a quote,
    // and 8.4034 shown as 8.40 would no longer be equal.
    b2b->setText(QString::fromStdString(num::allDecimals(position->b2b.value_or(0))));
    b2c->setText(QString::fromStdString(num::allDecimals(position->b2c.value_or(0))));
    if (position->tax)
      for (int i = 0; i < tax->count(); ++i)
        if (tax->itemData(i).toDouble() == *position->tax) {
          tax->setCurrentIndex(i);
          break;
        }
    if (position->product) product->setText(QString::fromStdString(position->product->toString()));
  }

  // A chosen product rules the line: its name, description, prices to the cent and rate.
  auto showProduct = [form, prices, free, available, b2bPrice, b2cPrice, name, description, b2b,
                      b2c] {
    // The price boxes and the free fields exclude each other: one block is shown, the other
    // hidden.
    prices->setVisible(form->product.has_value());
    free->setVisible(!form->product);
    // The hidden fields are not emptied: after a product is dropped, its name, description and
    // prices remain as the start of a free line.
    if (!form->product) return;
    const Part& p = *form->product;
    // A service has no stock to show.
    available->setVisible(!p.service);
    available->setPrice(static_cast<double>(p.availableCount));
    b2bPrice->setPrice(centRounded(p.priceNettoB2B));
    b2cPrice->setPrice(centRounded(p.priceBruttoB2C));
    // The free fields are filled even though they are hidden, because lineRef reads name,
    // description and prices from them whether or not a product is chosen.
    name->setText(QString::fromStdString(p.name));
    description->setText(QString::fromStdString(p.description));
    b2b->setText(invoiceAmountText(centRounded(p.priceNettoB2B)));
    b2c->setText(invoiceAmountText(centRounded(p.priceBruttoB2C)));
  };
  auto choose = [form, showProduct, product](std::optional<Part> chosen) {
    // Ids belong to units of one product. Choosing the same product again keeps them, and another
    // product or none drops them.
    if (chosen && (!form->product || form->product->id != chosen->id)) form->ids.clear();
    if (!chosen) form->ids.clear();
    form->product = std::move(chosen);
    product->setText(form->product ? QString::fromStdString(form->product->toString()) : QString());
    showProduct();
  };
  // Typing in the product field drops the chosen product and its ids, since the text no longer
  // stands for it. The free fields come back until a suggestion is picked.
  product->setOnChanged([form, showProduct] {
    form->product.reset();
    form->ids.clear();
    showProduct();
  });
  // The shared field reports a choice through onSelect; set after construction.
  productRow->addWidget(makeIconButton(
      QStringLiteral("invoicePosition.dropProduct"), Icon::cancel,
      QStringLiteral("Produkt abwählen"),
      [choose, name] {
        choose(std::nullopt);
        if (name->editor()) name->editor()->setFocus();
      },
      "flat", dialog));
  *chooseRef = choose;
  // Sets the first view. For an opened line with a product, this also replaces the texts and
  // prices filled in from the line by those of the product it holds.
  showProduct();

  *lineRef = [bloc, form, position, name, description, b2b, b2c, tax, count] {
    // Runs during the checks as well as on sending, so it only reads. The fallbacks, 1 for a count
    // and 0 for a price, let a half-filled form be measured.
    const double quantity = readInvoiceAmount(count->text()).value_or(1);
    InvoicePosition line;
    line.product = form->product;
    if (form->product) line.partNumber = form->product->partNumber;
    line.partId = form->ids;
    line.name = name->text().toStdString();
    line.description = description->text().toStdString();
    // The new line's number follows the highest one: removed lines leave gaps.
    line.number = position ? position->number : nextPositionNumber(bloc->state().positions);
    line.count = quantity;
    line.b2b = readInvoiceAmount(b2b->text()).value_or(0);
    line.b2c = readInvoiceAmount(b2c->text()).value_or(0);
    // A product's own rate goes first, and the rate box counts only for a line without one. If
    // neither gives a rate, none is set here.
    if (form->product && form->product->tax)
      line.tax = form->product->tax->tax;
    else if (!form->product && tax->currentIndex() >= 0)
      line.tax = tax->currentData().toDouble();
    // A quoted price stays quoted while its prices and rate stay as they were.
    if (position && !line.product && line.b2b == position->b2b && line.b2c == position->b2c &&
        line.rate() == position->rate())
      line.quote = position->quote;
    return line;
  };

  auto sent = std::make_shared<bool>(false);
  // Sending can come long after the button press, once the lookup and the id dialogs are through,
  // and this dialog may be closed by then.
  QPointer<CustomDialog> self(dialog);
  auto send = [self, bloc, form, index, productField = product, description, lineRef, sent,
               done] {
    if (!self) return;
    // The unit ids just collected are part of the line as well.
    if (!(form->product ? productField : description)->validate()) return;
    bloc->add(EditPosition{(*lineRef)(), index});
    *sent = true;
    // Reported before closing. The sent flag is already set, so the finished handler does not add
    // a false.
    if (done) done(true);
    self->accept();
  };
  // Copied for the worker thread that resolves the other lines' units, which so never reads the
  // bloc's state.
  const std::vector<InvoicePosition> lines = state.positions;
  auto save = [self, parts, form, productField = product, name, description, count, b2b, b2c,
               send, lines, index] {
    if (!self || form->collecting) return;
    // A price that is no number is said under its field, never taken as 0; the free
    // texts are checked only where they are shown (a product brings its own).
    std::vector<CustomTextField*> fields{productField};
    if (!form->product) fields.insert(fields.end(), {name, description});
    // The prices are checked with a product too, as the line takes them from these fields.
    fields.insert(fields.end(), {b2b, b2c, count});
    if (!checkForm(fields)) return;
    double quantity = readInvoiceAmount(count->text()).value_or(1);
    if (form->product && !form->product->enableTime) {
      // 2.7 becomes 2. It is written back into the field because lineRef reads the count from
      // there and would otherwise send 2.7.
      quantity = std::trunc(quantity);
      count->setText(QString::number(static_cast<long long>(quantity)));
    }
    // Units are tracked only for products with serial ids that are not services. For the rest, ids
    // left from before are dropped and the line goes out at once.
    if (!form->product || !form->product->useSerial || form->product->service) {
      form->ids.clear();
      send();
      return;
    }
    // One id per unit, one dialog at a time; too few ids keep this dialog open.
    form->collecting = true;
    // Product, earlier ids and unit count are fixed here for the whole series, which runs on
    // across a thread and several dialogs.
    const Part product = *form->product;
    const auto prefill = form->ids;
    // Whole units only: a count of 2.5 on a product sold by time asks for 2 ids.
    const int units = static_cast<int>(quantity);
    QPointer<QWidget> owner(self.data());
    // The units of the other lines are resolved first, and the first id dialog opens when that
    // answer is back.
    invoiceDialogLookup<std::vector<std::string>>(
        owner, [parts, lines, index] { return unitsOnOtherLines(*parts, lines, index); },
        [self, parts, form, product, prefill, units, send](std::vector<std::string> taken) {
          auto got = std::make_shared<std::vector<std::pair<std::string, std::string>>>();
          collectSerials(self, parts, product, form, prefill, taken, 1, units, got,
                         [self, form, got, units, send] {
                           if (!self) return;
                           // Released before the count is compared, so save works again after a
                           // series that was not completed.
                           form->collecting = false;
                           // With 1 id given for 2 units nothing is sent. The ids the line had
                           // before are still in the form, and the partial ones are dropped.
                           if (static_cast<int>(got->size()) < units) return;
                           form->ids.clear();
                           // The typed codes are stored, not the resolved ids, which is why
                           // unitsOnOtherLines has to look them up again.
                           for (const auto& g : *got) form->ids.push_back(g.first);
                           send();
                         });
        });
  };
  dialog->content()->addWidget(makeActionButton(
      QStringLiteral("invoicePosition.save"),
      {.text = QStringLiteral("Speichern"),
       .tooltip = QStringLiteral("Die Position wird ") +
                  (position ? QStringLiteral("bearbeitet") : QStringLiteral("hinzugefügt"))},
      save, dialog));
  // Covers every way of closing that did not send the line, so the caller hears of a cancelled
  // edit too.
  QObject::connect(dialog, &QDialog::finished, dialog, [sent, done](int) {
    if (!*sent && done) done(false);
  });
  openWithoutDefaultButton(dialog);
  return dialog;
}

}  // namespace korvanto
