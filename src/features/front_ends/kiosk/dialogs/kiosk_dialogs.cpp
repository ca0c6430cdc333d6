/*
 * Builds the kiosk's pop-up dialogs, in which a customer enters a device code, signs for the order
 * or asks to be matched as a known customer. The code chooser stays open beneath the entry dialog
 * it starts, and both share the code text in the bloc's state: the entry dialog fills it, and the
 * chooser sends it on once the entry is confirmed. Each dialog opens without blocking and deletes
 * itself on closing, so handlers check a QPointer and answers travel through callbacks tied to
 * finished. A handler must therefore store its result before it calls accept().
 */
#include "features/front_ends/kiosk/dialogs/kiosk_dialogs.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "components/buttons.h"
#include "components/custom_dialog.h"
#include "components/icons.h"
#include "components/text_field.h"
#include "components/theme.h"
#include "features/front_ends/kiosk/screens/kiosk_steps.h"
#include "features/front_ends/widgets/pattern_lock.h"
#include "features/front_ends/widgets/signature_capture.h"
#include "packages/store_repository/utils/process_notices.h"

namespace korvanto {

namespace {

// The dialog deletes itself when it closes, so a handler that may run later must test a QPointer
// before touching it or its children.
CustomDialog* kioskDialog(const char* name, const QString& heading, QWidget* from) {
  auto* dialog = new CustomDialog(QString::fromLatin1(name), from);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setHeading(heading);
  return dialog;
}

QLabel* kioskGreyText(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  setKind(label, "caption");
  return label;
}

// done(true) after accept, done(false) after any other close; once.
void kioskAnswerOnClose(CustomDialog* dialog, std::function<void(bool)> done) {
  // The callback lives in the connection and goes away with the dialog, so nothing else has to
  // keep it; an empty one is skipped.
  QObject::connect(dialog, &QDialog::finished, dialog, [done = std::move(done)](int result) {
    if (done) done(result == QDialog::Accepted);
  });
}

QPushButton* kioskTypeTile(const char* name, Icon icon, const QString& label, QWidget* parent) {
  auto* tile = new QPushButton(parent);
  tile->setObjectName(QString::fromLatin1(name));
  tile->setCursor(Qt::PointingHandCursor);
  // A push button works out its size from its own text and icon, not from a layout placed inside
  // it, so without a minimum height the tile would be too low for the 50 pixel icon and the label.
  tile->setMinimumHeight(110);
  tile->setStyleSheet(QStringLiteral("QPushButton { background: white; border: 1px solid #d8d8d8; "
                                     "border-radius: 12px; }"));
  auto* column = new QVBoxLayout(tile);
  auto* iconLabel = new QLabel(tile);
  // The tile stays white in both themes: the shop's colour reads on it as it is.
  iconLabel->setPixmap(makeIcon(icon, currentTheme().primary).pixmap(50, 50));
  iconLabel->setAlignment(Qt::AlignCenter);
  auto* text = new QLabel(label, tile);
  text->setAlignment(Qt::AlignCenter);
  text->setStyleSheet(QStringLiteral("color: black; background: transparent;"));
  column->addWidget(iconLabel);
  column->addWidget(text);
  return tile;
}

}  // namespace

void showPasswordTypeDialog(QWidget* from, std::shared_ptr<KioskBloc> bloc) {
  auto* dialog = kioskDialog("kioskPasswordType", QStringLiteral("Passwort angeben"), from);
  dialog->content()->addWidget(kioskGreyText(
      QStringLiteral("Wählen Sie zuerst den Passworttyp aus, den Sie auf Ihrem Gerät nutzen.\nIm "
                     "Zweifel wählen Sie „Text“ aus."),
      dialog));
  QPointer<CustomDialog> guard(dialog);
  // A confirmed code goes to the container; a cancelled one is emptied and the
  // customer may choose again.
  auto answered = [guard, bloc](bool ok) {
    if (!guard) return;
    // The entry dialogs report only true or false. The code itself is read from the shared text,
    // which the text field writes on each change and the pattern dialog writes on saving.
    KioskText& code = *bloc->state().texts.code;
    if (ok) {
      bloc->add(KioskEnteredCode{code.text()});
      guard->accept();
    } else {
      // Typed characters reach the shared text at once, so without this a half-typed code would
      // remain after a cancel and prefill the next entry.
      code.setText(std::string());
    }
  };
  struct Choice {
    const char* name;
    Icon icon;
    QString label;
    std::function<void()> open;
  };
  const std::vector<Choice> choices{
      {"kioskPasswordType.pin", Icon::pin, QStringLiteral("PIN"),
       [guard, bloc, answered] {
         if (guard) showTextPinPasswordDialog(guard, bloc, true, answered);
       }},
      {"kioskPasswordType.text", Icon::edit, QStringLiteral("Text"),
       [guard, bloc, answered] {
         if (guard) showTextPinPasswordDialog(guard, bloc, false, answered);
       }},
      {"kioskPasswordType.pattern", Icon::code, QStringLiteral("Muster"),
       [guard, bloc, answered] {
         if (guard) showGesturePasswordDialog(guard, bloc, answered);
       }},
  };
  for (const auto& choice : choices) {
    auto* tile = kioskTypeTile(choice.name, choice.icon, choice.label, dialog);
    // The connection keeps its own copy of the function, so it still works after the local list is
    // gone.
    QObject::connect(tile, &QPushButton::clicked, dialog, choice.open);
    dialog->content()->addWidget(tile);
  }
  dialog->open();
}

// The same dialog serves PIN and password, as isPin changes only the wording: true gives the
// heading „PIN angeben“, false „Passwort angeben“. The entry itself is not handed to done, since
// the bound field has already stored it in the code text.
void showTextPinPasswordDialog(QWidget* from, std::shared_ptr<KioskBloc> bloc, bool isPin,
                               std::function<void(bool)> done) {
  const QString word = isPin ? QStringLiteral("PIN") : QStringLiteral("Passwort");
  auto* dialog = kioskDialog("kioskCode", word + QStringLiteral(" angeben"), from);
  dialog->setMaximumWidth(dialogConstraints(from).width() - 100);
  dialog->content()->addWidget(
      kioskGreyText(QStringLiteral("Geben Sie hier ") +
                        (isPin ? QStringLiteral("Ihre PIN") : QStringLiteral("Ihr Passwort")) +
                        QStringLiteral(" ein"),
                    dialog));
  auto* field = new CustomTextField(QStringLiteral("kioskCode.field"), {.label = word}, dialog);
  bindKioskText(field, bloc->state().texts.code.get());
  dialog->content()->addWidget(field);
  QPointer<CustomDialog> guard(dialog);
  // A code longer than the job keeps stays in the field, which says why.
  dialog->content()->addWidget(makeActionButton(QStringLiteral("kioskCode.save"),
                                                {.text = QString(), .saveSuffix = true},
                                                [guard, field] {
                                                  // Nothing has to be copied here, since accept() only
                                                  // turns the answer into true. The field is a child
                                                  // of the dialog, so testing the guard covers it as
                                                  // well.
                                                  if (guard && field->validate()) guard->accept();
                                                },
                                                dialog));
  kioskAnswerOnClose(dialog, std::move(done));
  dialog->open();
  field->editor()->setFocus(Qt::OtherFocusReason);
}

void showGesturePasswordDialog(QWidget* from, std::shared_ptr<KioskBloc> bloc,
                               std::function<void(bool)> done) {
  auto* dialog = kioskDialog("kioskPattern", QStringLiteral("Muster angeben"), from);
  dialog->content()->addWidget(kioskGreyText(QStringLiteral("Geben Sie hier Ihr Muster an"), dialog));
  auto* grid = new PatternLock(dialog);
  grid->setObjectName(QStringLiteral("kioskPattern.grid"));
  grid->setFixedSize(300, 300);
  dialog->content()->addWidget(grid, 0, Qt::AlignHCenter);
  QPointer<CustomDialog> guard(dialog);
  QPointer<PatternLock> lock(grid);
  dialog->content()->addWidget(makeActionButton(
      QStringLiteral("kioskPattern.save"), {.text = QString(), .saveSuffix = true},
      [guard, lock, bloc] {
        if (!guard || !lock) return;
        // The digits must be stored before accept(): closing emits finished, which runs
        // done(true), and the chooser then reads the code text. In the other order it would send
        // the code from before.
        bloc->state().texts.code->setText(lock->digits());
        guard->accept();
      },
      dialog));
  kioskAnswerOnClose(dialog, std::move(done));
  dialog->open();
}

// Collects what is signed in the order it is read: name, hand-over, accessories, price limit, data
// processing and notices. Accessories and price limit appear only when given, and an empty string
// becomes a blank line once the caller joins the list with line breaks.
QStringList kioskConsentLines(const KioskState& s) {
  const auto& t = s.texts;
  QStringList lines;
  lines << QStringLiteral("Unterschrift") << QString();
  lines << QStringLiteral("Sie (") + t.firstName->qtext() + QStringLiteral(" ") + t.lastName->qtext() +
               QStringLiteral(") unterschreiben für:");
  // An order with isOnline set names no device hand-over. Otherwise the faults share one line: the
  // model X with the faults Display and Akku gives - Übergabe des Gerätes (X) zur Reparatur der
  // Fehler „Display, Akku“, while a single fault takes the wording „des Fehlers“.
  if (!s.isOnline) {
    QStringList names;
    for (const auto& e : s.selectedErrors) names << QString::fromStdString(e.name).trimmed();
    lines << QString();
    lines << QStringLiteral("- Übergabe des Gerätes (") +
                 QString::fromStdString(s.device ? s.device->modell : std::string()) +
                 QStringLiteral(") zur Reparatur ") +
                 (s.selectedErrors.size() >= 2 ? QStringLiteral("der Fehler")
                                               : QStringLiteral("des Fehlers")) +
                 QStringLiteral(" „") + names.join(QStringLiteral(", ")) + QStringLiteral("“");
  }
  if (!t.additions->empty())
    lines << QStringLiteral(
                 "- Für den Zeitraum der Reparatur in der Werkstatt verbleibendes "
                 "Zubehör: „") +
                 t.additions->qtext() + QStringLiteral("“");
  // As on the pad and the receipt: only an amount is a limit to sign.
  if (const auto approval = kioskApproval(t.repairCost->text()); approval && *approval > 0)
    lines << QStringLiteral("- Freigabe der Reparatur bis zu einem Preis von ") +
                 QString::fromStdString(kioskAmountText(*approval)) + QStringLiteral(" €");
  lines << QStringLiteral("- Verarbeitung Ihrer persönlichen Daten nach der DSGVO");
  lines << QString() << QStringLiteral("Hinweise:");
  // Without a store, or with a store that has no notice list, this is an empty list, and the
  // heading above then stands alone.
  const std::vector<StoreNotice> notices =
      s.shop.store ? s.shop.store->storeNotices.value_or(std::vector<StoreNotice>{})
                   : std::vector<StoreNotice>{};
  for (const auto& notice :
       processNotices(notices, s.device ? std::optional<std::string>(s.device->id) : std::nullopt,
                      s.selectedErrors))
    lines << QString::fromStdString(notice.message);
  return lines;
}

// Puts the signing pad and the text being signed into one frame. The picture leaves through a
// shared result: the confirm button fills it, the finished handler passes it on, and a close by
// any other way leaves it empty.
void showSignatureDialog(QWidget* from, std::shared_ptr<KioskBloc> bloc,
                         std::function<void(std::optional<QByteArray>)> done) {
  auto* dialog = kioskDialog("kioskSignature", QString(), from);
  auto* body = new QFrame(dialog);
  body->setObjectName(QStringLiteral("kioskSignature.body"));
  // The dot in the object name is escaped, as a style sheet would otherwise read .body as a class
  // selector. Naming the frame keeps the black off the widgets inside it.
  body->setStyleSheet(QStringLiteral("#kioskSignature\\.body { background: black; border-radius: 12px; }"));
  // Two widths split the layout into three cases. Below 560 the buttons and the two parts are
  // stacked; from 560 to 730 the buttons stand in a row but the text stays under the pad; from
  // 731, where 731 - 30 = 701 exceeds 700, the text moves beside the pad.
  const int room = dialogConstraints(from).width();
  const bool wide = room - 30 > 700;
  // On a phone the three buttons do not fit side by side: they stand one under the other.
  const bool phone = room < 560;
  // The cast gives both branches of the conditional a common type, which QHBoxLayout and
  // QVBoxLayout lack between themselves.
  auto* layout = wide ? static_cast<QBoxLayout*>(new QHBoxLayout(body)) : new QVBoxLayout(body);
  layout->setContentsMargins(15, 15, 15, 15);
  layout->setSpacing(40);

  auto* padPart = new QWidget(body);
  auto* padColumn = new QVBoxLayout(padPart);
  padColumn->setContentsMargins(0, 0, 0, 0);
  auto* pad = new SignatureCapture(padPart);
  pad->setObjectName(QStringLiteral("kioskSignature.pad"));
  pad->setBackgroundColor(QColor(0xFF, 0xC4, 0x8C));
  pad->setFixedHeight(300);
  // A signature drawn is input like any typed text.
  dialog->guardValue([pad] { return pad->toPng(); });
  padColumn->addWidget(pad);
  padColumn->addSpacing(30);
  auto* buttons = phone ? static_cast<QBoxLayout*>(new QVBoxLayout) : new QHBoxLayout;
  if (phone) buttons->setSpacing(10);
  QPointer<CustomDialog> guard(dialog);
  QPointer<SignatureCapture> padGuard(pad);
  auto result = std::make_shared<std::optional<QByteArray>>();
  // No colour: the neutral button of a cancel.
  auto button = [&](const char* name, const QString& text, Icon icon, std::optional<QColor> colour,
                    std::function<void()> run) {
    auto* b =
        makeActionButton(QString::fromLatin1(name),
                         {.text = text,
                          .saveIcon = false,
                          .icon = icon,
                          .kind = colour ? "primary" : "secondary",
                          .color = colour,
                          .textColor = colour ? std::optional<QColor>(Qt::white) : std::nullopt,
                          .verticalPadding = 14},
                         std::move(run), padPart);
    b->setMinimumHeight(50);
    return b;
  };
  buttons->addWidget(button("kioskSignature.cancel", QStringLiteral("Abbrechen"), Icon::cancel,
                            std::nullopt, [guard] {
                              if (guard) guard->reject();
                            }));
  buttons->addWidget(button("kioskSignature.clear", QStringLiteral("Feld leeren"), Icon::remove,
                            QColor(0x8A, 0x5A, 0x00), [padGuard] {
                              if (padGuard) padGuard->clear();
                            }));
  buttons->addWidget(button("kioskSignature.confirm", QStringLiteral("Bestätigen"), Icon::check,
                            QColor(0x2E, 0x7D, 0x32),
                            [guard, padGuard, result] {
                              // The picture is taken before accept(), because closing runs the
                              // finished handler, which reads the result straight away.
                              if (!guard || !padGuard) return;
                              *result = padGuard->toPng();
                              guard->accept();
                            }),
                     1);
  padColumn->addLayout(buttons);
  padColumn->addStretch(1);

  auto* consent = new QLabel(body);
  consent->setObjectName(QStringLiteral("kioskSignature.consent"));
  consent->setTextFormat(Qt::PlainText);
  consent->setWordWrap(true);
  consent->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  consent->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
  // The text is put together once, as the dialog opens, so later changes of the state do not alter
  // what is on display.
  consent->setText(kioskConsentLines(bloc->state()).join(QStringLiteral("\n")));
  // As wide as the view beside the pad: the text wraps there instead of running under
  // the scroll bar.
  QSizePolicy consentPolicy = consent->sizePolicy();
  consentPolicy.setHorizontalPolicy(QSizePolicy::Ignored);
  consent->setSizePolicy(consentPolicy);
  auto* consentScroll = new QScrollArea(body);
  consentScroll->setWidget(consent);
  consentScroll->setWidgetResizable(true);
  consentScroll->setFrameShape(QFrame::NoFrame);
  // The consent text is white, so the area and its view must stay see-through for the black frame
  // to show behind it.
  consentScroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
  consentScroll->viewport()->setAutoFillBackground(false);
  // A bar that never disappears keeps the view's width steady, so the text does not wrap anew when
  // it starts to need scrolling.
  consentScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  consentScroll->setMinimumHeight(wide ? 300 : 200);
  layout->addWidget(padPart, 1);
  layout->addWidget(consentScroll, 1);
  dialog->content()->addWidget(body);
  QObject::connect(dialog, &QDialog::finished, dialog, [done = std::move(done), result](int) {
    if (done) done(*result);
  });
  dialog->open();
}

// true tells the caller that the matching request went out, not that a customer was found, since
// nothing here waits for the bloc's answer.
void showRegularCustomerDialog(QWidget* from, std::shared_ptr<KioskBloc> bloc,
                               std::function<void(bool)> done) {
  auto* dialog = kioskDialog("kioskRegular", QStringLiteral("Stammkunde"), from);
  dialog->guardInputs();
  dialog->content()->addWidget(kioskGreyText(
      QStringLiteral("Geben Sie die Daten von sich und Ihrem Gerät an,\ndamit das Anlegen eines "
                     "Auftrages schneller geht."),
      dialog));
  auto* name = new CustomTextField(
      QStringLiteral("kioskRegular.name"),
      {.label = QStringLiteral("Nachname / Kundennummer"), .required = true,
       .description = QStringLiteral("Geben Sie Ihren Nachname oder Ihre Kundennummer an, damit "
                                     "wir Sie zuordnen können")},
      dialog);
  auto* serial = new CustomTextField(
      QStringLiteral("kioskRegular.serial"),
      {.label = QStringLiteral("Seriennummer"), .required = true,
       .description = QStringLiteral("Geben Sie die Seriennummer des Gerätes an, das Sie erneut "
                                     "zur Reparatur abgeben möchten")},
      dialog);
  dialog->content()->addWidget(name);
  dialog->content()->addWidget(serial);
  dialog->content()->addSpacing(40);
  QPointer<CustomDialog> guard(dialog);
  dialog->content()->addWidget(makeActionButton(
      QStringLiteral("kioskRegular.start"),
      {.text = QStringLiteral("Starten"), .saveIcon = false,
       .tooltip = QStringLiteral("Mit dem Anlegen\ndes Auftrages starten")},
      [guard, bloc, name, serial] {
        if (!guard) return;
        bloc->add(KioskMatchRegularCustomer{name->text().toStdString(), serial->text().toStdString()});
        guard->accept();
      },
      dialog));
  kioskAnswerOnClose(dialog, std::move(done));
  dialog->open();
  name->editor()->setFocus(Qt::OtherFocusReason);
}

}  // namespace korvanto
