/*
 * Builds the quick view of one customer as a dialog that deletes itself on closing, opens it and
 * returns it to the caller. Number and name stand above up to three action buttons. The button
 * handlers outlive the call, so they hold copies of the customer data and the callbacks and reach
 * the dialog only through a guarded pointer. Whichever button is used, the dialog ends by
 * reject().
 */
#include "components/customer_dialog.h"

#include <QDesktopServices>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include "components/buttons.h"
#include "components/custom_dialog.h"
#include "components/message_bar.h"
#include "components/theme.h"

namespace korvanto {

CustomDialog* showCustomerDialog(QWidget* parent, const Customer& customer,
                                 CustomerDialogOptions options) {
  auto* dialog = new CustomDialog(QStringLiteral("customerDialog"), parent);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  auto* body = new QWidget(dialog);
  body->setMaximumWidth(200);
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);

  auto* number = new QLabel(QString::fromStdString(customer.number), body);
  number->setObjectName(QStringLiteral("customerDialog.number"));
  number->setTextFormat(Qt::PlainText);  // typed by people, some of them guests
  QFont big = number->font();
  big.setBold(true);
  big.setPointSizeF(big.pointSizeF() * 1.2);
  number->setFont(big);
  column->addWidget(number);

  auto* name =
      new QLabel(QString::fromStdString(customer.firstName + " " + customer.lastName), body);
  name->setObjectName(QStringLiteral("customerDialog.name"));
  name->setTextFormat(Qt::PlainText);
  name->setWordWrap(true);
  setKind(name, "muted");
  column->addWidget(name);
  column->addSpacing(8);

  QPointer<CustomDialog> guard(dialog);
  // No address and an empty one count alike: the mail button is left out.
  const std::string email = customer.email.value_or("");
  if (!email.empty()) {
    auto open =
        options.openUrl ? options.openUrl : [](const QUrl& url) { QDesktopServices::openUrl(url); };
    column->addWidget(makeActionButton(
        QStringLiteral("customerDialog.email"),
        {.text = QStringLiteral("E-Mail an Kunden"), .saveIcon = false},
        [guard, open, email] {
          // Scheme and path are set apart, so the address goes in as plain decoded text and QUrl
          // encodes what a link may not hold.
          QUrl url;
          url.setScheme(QStringLiteral("mailto"));
          url.setPath(QString::fromStdString(email));
          open(url);
          // The opener may run code that closes the dialog, so the guard is asked again after it.
          if (guard) guard->reject();
        },
        body));
  }
  column->addWidget(makeActionButton(
      QStringLiteral("customerDialog.show"),
      {.text = QStringLiteral("Anzeigen"), .saveIcon = false},
      [guard, customer, openCustomer = options.openCustomer] {
        if (!guard) return;
        if (!openCustomer) {
          MessageBar::show(guard->parentWidget(), QStringLiteral("Nicht verfügbar"),
                           QStringLiteral("„Kunde bearbeiten“ ist noch nicht verfügbar."));
          guard->reject();
          return;
        }
        // The quick view closes first: left open, its veil would lie over the editor page
        // and take its clicks.
        QWidget* from = guard->parentWidget();
        // From here on the dialog may be gone, so the parent was read before and the guard is not
        // used again.
        guard->reject();
        openCustomer(from, customer, [] {});
      },
      body));
  column->addWidget(makeActionButton(
      QStringLiteral("customerDialog.cancel"),
      {.text = QStringLiteral("Abbrechen"), .saveIcon = false, .kind = "secondary"},
      [guard] {
        if (guard) guard->reject();
      },
      body));
  dialog->content()->addWidget(body);
  dialog->open();
  return dialog;
}

}  // namespace korvanto
