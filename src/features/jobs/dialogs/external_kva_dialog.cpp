/*
 * Shows a partner workshop's estimate and turns the user's choice into an event for the editor's
 * bloc. showExternalKVADialog takes the estimate out of the bloc's state and the dialog keeps its
 * own copy, so a later state does not change what is on screen. Accepting and declining both run
 * through answer, which sends the event and then closes, while deciding later only closes. The
 * callback gets false on all of these ways, because the answer travels through the bloc.
 */
#include "features/jobs/dialogs/external_kva_dialog.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "components/buttons.h"
#include "components/clipboard.h"
#include "components/icons.h"
#include "components/message_bar.h"
#include "components/price_box.h"
#include "components/theme.h"
#include "features/jobs/dialogs/editor_dialog_icons.h"

namespace korvanto {
namespace {

// A contact line whose value opens like a link.
QPushButton* externalKvaLink(const QString& objectName, const QString& text, QWidget* parent) {
  auto* link = new QPushButton(text, parent);
  link->setObjectName(objectName);
  link->setFlat(true);
  link->setCursor(Qt::PointingHandCursor);
  link->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; padding: 0; "
                                     "text-align: left; background: transparent; }"
                                     "QPushButton:hover { text-decoration: underline; }")
                          .arg(currentTheme().accent.name()));
  return link;
}

}  // namespace

// Builds the rows from top to bottom. The parameter kva is read only while building; the click
// handlers run later, when that reference may be gone, and therefore read the member kva_.
ExternalKVADialog::ExternalKVADialog(const JobEditorContext& context, const ExternalKVA& kva,
                                     QWidget* parent)
    : EditorDialogFrame(QStringLiteral("externalKvaDialog"), parent, 520),
      bloc_(context.bloc),
      store_(context.store),
      kva_(kva),
      openUrl_(context.openUrl) {
  // The context may leave the opener unset. Filling it in here lets openContact call openUrl_
  // without a test, since calling an empty std::function throws.
  if (!openUrl_) openUrl_ = [](const QUrl& url) { QDesktopServices::openUrl(url); };
  setHeading(QStringLiteral("Kostenvoranschlag der Partnerwerkstatt"));
  auto* column = content();
  column->addWidget(
      editorDialogNote(QStringLiteral("Die Werkstatt, der Sie das Gerät gesendet haben, hat einen "
                                      "Kostenvoranschlag erstellt und bittet um eine Rückmeldung."),
                       this));
  column->addSpacing(10);

  column->addWidget(editorDialogCaption(QStringLiteral("Reparaturpreis:"), this));
  auto* priceRow = new QHBoxLayout;
  priceRow->setSpacing(12);
  priceRow->addWidget(new PriceBox(QStringLiteral("externalKvaDialog.price"), kva.price,
                                   {.horizontalPadding = 12}, this));
  // The text is joined from three pieces: with netto set it reads "(Der Preis ist als Nettopreis
  // zu verstehen)", otherwise "Bruttopreis".
  auto* priceKind =
      new QLabel(QStringLiteral("(Der Preis ist als ") +
                     (kva.netto ? QStringLiteral("Netto") : QStringLiteral("Brutto")) +
                     QStringLiteral("preis zu verstehen)"),
                 this);
  priceKind->setObjectName(QStringLiteral("externalKvaDialog.priceKind"));
  priceRow->addWidget(priceKind);
  priceRow->addStretch(1);
  column->addLayout(priceRow);
  column->addSpacing(10);

  auto* descriptionRow = new QHBoxLayout;
  descriptionRow->setSpacing(6);
  descriptionRow->addWidget(editorDialogCaption(QStringLiteral("Beschreibung:"), this));
  auto* copy = makeIconButton(
      QStringLiteral("externalKvaDialog.copy"), Icon::copy, QStringLiteral("Beschreibung kopieren"),
      [this] { copyDescription(); }, "flat", this);
  // Replaces the icon set by makeIconButton with one in the accent colour, to match the links
  // below.
  copy->setIcon(makeIcon(Icon::copy, currentTheme().accent));
  copy->setIconSize(QSize(18, 18));
  descriptionRow->addWidget(copy);
  descriptionRow->addStretch(1);
  column->addLayout(descriptionRow);
  auto* description = new QLabel(QString::fromStdString(kva.description), this);
  description->setObjectName(QStringLiteral("externalKvaDialog.description"));
  description->setWordWrap(true);
  // Lets the user mark and copy a part of the text; the button above copies the whole description.
  description->setTextInteractionFlags(Qt::TextSelectableByMouse);
  column->addWidget(description);
  column->addSpacing(10);

  column->addWidget(editorDialogCaption(QStringLiteral("Kontakt:"), this));
  // Captures by reference, which holds because it is called only inside this constructor. Adding
  // the row to the column hands the layout over to it.
  auto contactLine = [&](const QString& caption, QPushButton* link) {
    auto* row = new QHBoxLayout;
    row->setSpacing(4);
    row->addWidget(new QLabel(caption, this));
    row->addWidget(link);
    row->addStretch(1);
    column->addLayout(row);
  };
  auto* email = externalKvaLink(QStringLiteral("externalKvaDialog.email"),
                                QString::fromStdString(kva.email), this);
  connect(email, &QPushButton::clicked, this,
          [this] { openContact(QStringLiteral("mailto"), kva_.email); });
  contactLine(QStringLiteral("E-Mail: "), email);
  // A number that is missing and one that is stored as an empty string are treated alike: the line
  // is left out, so there is no tel: link without a number.
  if (kva.phonenNumber && !kva.phonenNumber->empty()) {
    auto* phone = externalKvaLink(QStringLiteral("externalKvaDialog.phone"),
                                  QString::fromStdString(*kva.phonenNumber), this);
    connect(phone, &QPushButton::clicked, this,
            [this] { openContact(QStringLiteral("tel"), kva_.phonenNumber.value_or("")); });
    contactLine(QStringLiteral("Telefon: "), phone);
  }
  column->addSpacing(20);

  const Theme& theme = currentTheme();
  auto* acceptButton = makeActionButton(
      QStringLiteral("externalKvaDialog.accept"),
      {.text = QStringLiteral("KVA akzeptieren"),
       .saveIcon = false,
       .color = QColor(0x2E, 0x7D, 0x32),
       .textColor = QColor(Qt::white)},
      [this] { answer(true); }, this);
  acceptButton->setIcon(makeIcon(Icon::tool, Qt::white));
  auto* declineButton = makeActionButton(
      QStringLiteral("externalKvaDialog.decline"),
      // Own colours like its neighbours, so that the three are of one height.
      {.text = QStringLiteral("KVA ablehnen"),
       .saveIcon = false,
       .kind = "danger",
       .color = theme.danger,
       .textColor = theme.onPrimary},
      [this] { answer(false); }, this);
  declineButton->setIcon(makeIcon(Icon::cancel, theme.onPrimary));
  // Goes straight to reject() instead of answer, so no event is sent.
  auto* laterButton = makeActionButton(
      QStringLiteral("externalKvaDialog.later"),
      {.text = QStringLiteral("Später entscheiden"),
       .saveIcon = false,
       .tooltip = QStringLiteral(
           "Der Kostenvoranschlag wird beim nächsten\nÖffnen des Auftrags wieder angezeigt"),
       .color = theme.container,
       .textColor = theme.onSurface},
      [this] { reject(); }, this);
  laterButton->setIcon(makeIcon(Icon::clock, theme.onSurface));
  // The casts give the three buttons one pointer type, which the braced list needs.
  for (QPushButton* b :
       {static_cast<QPushButton*>(acceptButton), static_cast<QPushButton*>(declineButton),
        static_cast<QPushButton*>(laterButton)})
    column->addWidget(b);
}

// Sends the decision at most once: accept() hides the dialog, so a second click that still arrives
// finds it invisible and is dropped.
void ExternalKVADialog::answer(bool accepted) {
  if (!isVisible()) return;
  // Sent before accept(), because closing emits finished and with it runs the caller's callback;
  // by then the event has been handed to the bloc.
  bloc_->add(RespondToThirdPartyKva{.accepted = accepted, .store = store_});
  accept();
}

void ExternalKVADialog::copyDescription() {
  copyToClipboard(QString::fromStdString(kva_.description));
  // The bar is shown on the parent where there is one, and on the dialog itself otherwise.
  MessageBar::show(parentWidget() ? parentWidget() : this, QStringLiteral("Kopiert"),
                   QStringLiteral("Die Beschreibung wurde in die Zwischenablage kopiert"));
}

// Sets scheme and path separately instead of parsing one string: "tel" and "12345" become
// tel:12345, and a "?" or "#" in the value stays part of the path rather than starting a query or
// fragment.
void ExternalKVADialog::openContact(const QString& scheme, const std::string& address) {
  QUrl url;
  url.setScheme(scheme);
  url.setPath(QString::fromStdString(address));
  openUrl_(url);
}

void showExternalKVADialog(QWidget* parent, const JobEditorContext& context, DialogDone done) {
  // A copy, not a reference, so it stays valid whatever happens to the bloc's state afterwards.
  const std::optional<ExternalKVA> kva = context.bloc->state().externalKva;
  if (!kva) {
    // Nothing to answer (the editor asks only while one is held).
    if (done) done(false);
    return;
  }
  auto* dialog = new ExternalKVADialog(context, *kva, parent);
  // open() returns at once and nobody keeps the pointer, so the dialog has to delete itself when
  // it closes.
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  // The editor ignores the result: the answer reaches it as a state.
  QObject::connect(dialog, &QDialog::finished, dialog, [done = std::move(done)](int) {
    if (done) done(false);
  });
  dialog->open();
}

}  // namespace korvanto
