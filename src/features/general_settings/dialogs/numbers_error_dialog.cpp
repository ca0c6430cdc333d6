#include "features/general_settings/dialogs/numbers_error_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "components/buttons.h"
#include "components/flow_layout.h"
#include "components/theme.h"

namespace korvanto {

NumbersErrorDialog::NumbersErrorDialog(std::shared_ptr<NumbersBloc> bloc,
                                       const std::vector<NumberError>& errors, QWidget* parent)
    : CustomDialog(QStringLiteral("numbersError"), parent) {
  setHeading(QStringLiteral("Problem mit Nummernkreisen"));
  auto* intro = new QLabel(
      QStringLiteral("Beim Überprüfen der Nummernkreise ist aufgefallen, dass die Nummern in "
                     "einem\noder mehreren Nummernkreisen kleiner werden als die größte in "
                     "diesem Bereich gefundene Nummer.\nDurch das Fortfahren kann es sein, dass "
                     "Nummern mehrfach vorkommen"),
      this);
  intro->setWordWrap(true);
  setKind(intro, "muted");
  content()->addWidget(intro);
  int i = 0;
  for (const auto& e : errors) {
    auto* card = new QFrame(this);
    card->setObjectName(QStringLiteral("numbersError.card") + QString::number(i++));
    setKind(card, "container");
    card->setAttribute(Qt::WA_StyledBackground);
    auto* lines = new QVBoxLayout(card);
    auto* title =
        new QLabel(QStringLiteral("Nummernkreis: ") + QString::fromStdString(e.label), card);
    setKind(title, "subheading");
    lines->addWidget(title);
    lines->addWidget(new QLabel(
        QStringLiteral("Nächste Nummer (erwartet): ") + QString::number(e.expectedNumber), card));
    lines->addWidget(
        new QLabel(QStringLiteral("Nächste Nummer: ") + QString::number(e.enteredNumber), card));
    content()->addWidget(card);
  }
  EditNumbers adjusted;
  for (const auto& e : errors) {
    if (e.label == "Kundennummer") adjusted.customerNumber = e.expectedNumber;
    if (e.label == "Lieferantennummer") adjusted.vendorNumber = e.expectedNumber;
    if (e.label == "Auftragsnummer") adjusted.jobNumber = e.expectedNumber;
    if (e.label == "Rechnungsnummer") adjusted.invoiceNumber = e.expectedNumber;
  }
  // The two answers wrap below each other where the window is narrow.
  auto* actions = new QWidget(this);
  auto* buttons = new FlowLayout(actions);
  buttons->setContentsMargins(0, 0, 0, 0);
  buttons->addWidget(makeActionButton(
      QStringLiteral("numbersError.adjust"),
      {.text = QStringLiteral("Anpassen && speichern"),
       .icon = Icon::check,
       .tooltip = QStringLiteral("Die Nummernkreise werden\nangepasst und gespeichert"),
       .color = QColor(0x2e, 0x9e, 0x4f)},
      [this, bloc, adjusted] {
        bloc->add(adjusted);
        accept();
      },
      this));
  buttons->addWidget(makeActionButton(
      QStringLiteral("numbersError.force"),
      {.text = QStringLiteral("Trotzdem speichern"),
       .icon = Icon::warning,
       .kind = "danger",
       .tooltip = QStringLiteral("Die Nummernkreise werden nicht\nangepasst und gespeichert")},
      [this, bloc] {
        bloc->add(EditNumbers{.force = true});
        accept();
      },
      this));
  content()->addSpacing(10);
  content()->addWidget(actions);
}

NumbersErrorDialog* showNumbersErrorDialog(QWidget* parent, std::shared_ptr<NumbersBloc> bloc,
                                           const std::vector<NumberError>& errors) {
  auto* dialog = new NumbersErrorDialog(std::move(bloc), errors, parent);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->open();
  return dialog;
}

}  // namespace korvanto
