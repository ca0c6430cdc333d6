#include "features/invoices/dialogs/print_multiple_invoices.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include "components/buttons.h"
#include "components/custom_dialog.h"
#include "components/theme.h"
#include "core/utils/pz.h"
#include "features/invoices/blocs/invoice_bloc.h"
#include "features/invoices/dialogs/invoice_dialogs.h"

namespace korvanto {

DateTime invoiceRangeDayEnd(const DateTime& day) {
  const DateTime local = day.toLocal();
  return DateTime::local(local.year(), local.month(), local.day(), 23, 59, 59, 999, 999);
}

CustomDialog* showPrintMultipleInvoicesDialog(QWidget* parent, std::shared_ptr<InvoiceBloc> bloc,
                                              std::function<DateTime()> now) {
  auto* dialog = new CustomDialog(QStringLiteral("invoiceRange"), parent);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setHeading(QStringLiteral("Rechnungszeitraum drucken"));
  auto* note = new QLabel(
      QStringLiteral("Wählen Sie einen Zeitraum aus und drucken Sie alle Rechnungen aus diesem "
                     "Zeitraum auf einmal aus.\nWichtig: Diese Funktion ist nicht mit Rechnungen "
                     "aus Lexware Office verwendbar"),
      dialog);
  note->setWordWrap(true);
  setKind(note, "muted");
  dialog->content()->addWidget(note);

  const DateTime today = (now ? now() : DateTime::now()).toLocal();
  struct Range {
    DateTime start;
    DateTime end;
  };
  auto range = std::make_shared<Range>(
      Range{DateTime::local(today.year(), today.month(), 1), invoiceRangeDayEnd(today)});
  dialog->guardInputs();
  dialog->guardValue([range] { return std::make_pair(range->start, range->end); });

  auto bound = [dialog, range](bool end) {
    auto* row = new QHBoxLayout;
    auto* value = new QLabel(dialog);
    const QString name = end ? QStringLiteral("invoiceRange.end") : QStringLiteral("invoiceRange.start");
    value->setObjectName(name);
    auto show = [value, range, end] {
      value->setText(QString::fromStdString(dateText(end ? range->end : range->start)));
    };
    show();
    row->addWidget(makeIconButton(
        name + QStringLiteral("Button"), Icon::clock, QStringLiteral("Datum wählen"),
        [dialog, range, end, show] {
          const DateTime current = (end ? range->end : range->start).toLocal();
          showInvoiceDateDialog(dialog, QDate(current.year(), current.month(), current.day()),
                                [range, end, show](std::optional<QDate> day) {
                                  if (!day) return;
                                  const DateTime picked =
                                      DateTime::local(day->year(), day->month(), day->day());
                                  if (end)
                                    range->end = invoiceRangeDayEnd(picked);
                                  else
                                    range->start = picked;
                                  show();
                                });
        },
        "tool", dialog));
    auto* caption = new QLabel(end ? QStringLiteral("Bereich Ende") : QStringLiteral("Bereich Start"),
                               dialog);
    QFont bold = caption->font();
    bold.setBold(true);
    caption->setFont(bold);
    row->addWidget(caption);
    row->addWidget(value, 1);
    return row;
  };
  dialog->content()->addLayout(bound(false));
  dialog->content()->addLayout(bound(true));

  auto* cancelled = new QCheckBox(QStringLiteral("Stornierte Rechnungen ausdrucken"), dialog);
  cancelled->setObjectName(QStringLiteral("invoiceRange.cancelled"));
  auto* letter = new QCheckBox(QStringLiteral("Briefpapier mit drucken"), dialog);
  letter->setObjectName(QStringLiteral("invoiceRange.letterPaper"));
  dialog->content()->addWidget(cancelled);
  dialog->content()->addWidget(letter);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(makeActionButton(
      QStringLiteral("invoiceRange.print"), {.text = QStringLiteral("Drucken"), .saveIcon = false},
      [parent, dialog, bloc, range, cancelled, letter] {
        const PrintInvoices print{range->start, range->end, cancelled->isChecked(),
                                  letter->isChecked()};
        dialog->accept();
        beforeInvoiceWithoutLetterPaper(parent, bloc->store(), [bloc, print] { bloc->add(print); });
      },
      dialog));
  buttons->addWidget(makeActionButton(
      QStringLiteral("invoiceRange.cancel"),
      {.text = QStringLiteral("Abbrechen"), .saveIcon = false, .kind = "secondary"},
      [dialog] { dialog->reject(); }, dialog));
  dialog->content()->addLayout(buttons);
  dialog->open();
  return dialog;
}

}  // namespace korvanto
