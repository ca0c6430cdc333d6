/*
 * Builds the support form and keeps it in step with the bloc's state. The buttons and the category
 * list only add events to the bloc; the answers come back through render, which sets the controls
 * and then lets react show a message when the status has changed. Since sending and saving share
 * the same loading and error states, the screen remembers in saving_ which of the two is running,
 * and it has to be set before the event is added. Saving to a file appears when this computer
 * cannot send or once a send has failed.
 */
#include "features/administration/support/support_screen.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

#include "components/app_bar.h"
#include "components/buttons.h"
#include "components/custom_list_tile.h"
#include "components/icons.h"
#include "components/loading_overlay.h"
#include "components/message_bar.h"
#include "components/text_field.h"
#include "components/theme.h"
#include "features/administration/common/admin_page.h"

namespace korvanto {
namespace {

// What to do with a saved request: mail it to the support's address, or, where this
// computer knows none, hand it to whoever looks after the program.
QString supportFileStep(const SupportState& state) {
  // Both texts begin in lower case because render appends them to a half sentence ending in "und";
  // react capitalises the first letter to start a sentence of its own.
  if (state.supportAddress)
    return QStringLiteral("senden Sie diese Datei per E-Mail an ") +
           QString::fromStdString(*state.supportAddress) + QStringLiteral(".");
  return QStringLiteral("geben Sie diese Datei an die Person oder Firma weiter, die Korvanto bei "
                        "Ihnen eingerichtet hat und betreut: Sie enthält alles, was für die "
                        "Anfrage gebraucht wird.");
}

}  // namespace

// The bloc must not be null: it is bound at the end of the constructor and closed in the
// destructor. onBack may be empty, in which case the back button does nothing.
SupportScreen::SupportScreen(std::shared_ptr<SupportBloc> bloc, std::function<void()> onBack,
                             QWidget* parent)
    : QWidget(parent), bloc_(std::move(bloc)), onBack_(std::move(onBack)) {
  AdminPage frame = buildAdminPage(
      this, QStringLiteral("support"),
      [this] {
        if (onBack_) onBack_();
      },
      760);
  frame.bar->setTitle(QStringLiteral("Support"));
  loading_ = frame.loading;
  QWidget* content = frame.content;
  QVBoxLayout* column = frame.column;
  column->setSpacing(12);

  auto* picture = new QLabel(content);
  picture->setPixmap(makeIcon(Icon::help, currentTheme().accent).pixmap(72, 72));
  column->addWidget(picture, 0, Qt::AlignHCenter);
  auto* heading = new QLabel(QStringLiteral("Benötigen Sie Support?"), content);
  setKind(heading, "heading");
  column->addWidget(heading, 0, Qt::AlignHCenter);
  for (const QString& line :
       {QStringLiteral("Wir stehen Ihnen gerne zur Seite."),
        QStringLiteral("Wählen Sie zunächst den Typ Ihrer Anfrage aus, damit wir uns schneller um "
                       "Ihr Anliegen kümmern können,\nund geben Sie dann unten die geforderten Daten "
                       "ein.")}) {
    auto* text = adminText(line, "muted", content);
    text->setAlignment(Qt::AlignHCenter);
    column->addWidget(text);
  }

  auto* card = new QFrame(content);
  setKind(card, "card");
  auto* form = new QVBoxLayout(card);
  form->setContentsMargins(24, 20, 24, 24);
  form->setSpacing(14);
  // The selected value is cast straight to SupportCategory, and render casts the category back to
  // select a row. The options must therefore stand in the order of the enum's values; a new
  // category inserted in only one of the two places would send requests under the wrong kind.
  kinds_ = new CustomListTileList(
      QStringLiteral("support.kind"),
      {.options = {QString::fromStdString(supportCategoryText(SupportCategory::generalRequest)),
                   QString::fromStdString(supportCategoryText(SupportCategory::errorRequest)),
                   QString::fromStdString(supportCategoryText(SupportCategory::featureRequest)),
                   QString::fromStdString(supportCategoryText(SupportCategory::other))},
       .onSelect =
           [this](int value) {
             bloc_->add(ChangeSupportCategory{static_cast<SupportCategory>(value)});
           }},
      card);
  form->addWidget(kinds_);
  title_ = new CustomTextField(
      QStringLiteral("support.title"),
      {.label = QStringLiteral("Titel"),
       .required = true,
       .description = QStringLiteral("Beschreiben Sie Ihr Problem / Wunsch kurz in einer Zeile, "
                                     "damit wir Ihnen schneller helfen können.")},
      card);
  email_ = new CustomTextField(
      QStringLiteral("support.email"),
      {.label = QStringLiteral("E-Mail-Adresse"),
       .kind = FieldKind::email,
       .required = true,
       .description = QStringLiteral(
           "Geben Sie eine E-Mail-Adresse an, unter der wir Sie erreichen können, wenn wir "
           "Rückfragen haben oder uns mit Ihrem Problem / Wunsch auseinandergesetzt haben.")},
      card);
  description_ = new CustomTextField(
      QStringLiteral("support.description"),
      {.label = QStringLiteral("Beschreibung"),
       .kind = FieldKind::multiline,
       .required = true,
       .minHeight = 140,
       .description = QStringLiteral(
           "Beschreiben Sie Ihr Problem / Wunsch möglichst genau und beschreiben Sie, sollte es "
           "sich um ein Problem handeln, möglichst genau, wie es zu diesem Problem kam, und was "
           "Sie im unmittelbar vorausgegangenen Zeitraum getan haben.")},
      card);
  form->addWidget(title_);
  form->addWidget(email_);
  form->addWidget(description_);
  form->addSpacing(4);
  // The hint, the save button and the address line start hidden, since whether they are needed is
  // known only after the bloc has answered SupportInitialized.
  noSender_ = adminText(QString(), "muted", card);
  noSender_->setObjectName(QStringLiteral("support.noSender"));
  noSender_->hide();
  form->addWidget(noSender_);
  send_ = makeActionButton(QStringLiteral("support.send"),
                           {.text = QStringLiteral("Anfrage absenden"), .icon = Icon::send},
                           [this] { send(); }, card);
  form->addWidget(send_);
  save_ = makeActionButton(QStringLiteral("support.save"),
                           {.text = QStringLiteral("Anfrage als Datei speichern"),
                            .icon = Icon::save},
                           [this] { saveToFile(); }, card);
  save_->hide();
  form->addWidget(save_);
  address_ = adminText(QString(), "muted", card);
  address_->setObjectName(QStringLiteral("support.address"));
  // Lets the user mark and copy the address into a mail program.
  address_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  address_->hide();
  form->addWidget(address_);
  column->addWidget(card);

  // Bound last because render uses the controls created above.
  bloc_->bind(this, [this](const SupportState& state) { render(state); });
}

// The bloc is shared but ends with this screen: another holder of the pointer finds it closed.
SupportScreen::~SupportScreen() {
  bloc_->close();
}

// Sets the controls from the state alone, apart from the save button, which also depends on what
// was tried before.
void SupportScreen::render(const SupportState& state) {
  if (state.status == SupportStatus::initial) {
    // Only the initial state carries the address, as copyWith clears it, so later states cannot
    // overwrite what the user typed. The event added next moves the bloc on to loaded.
    email_->setTextUnlessEditing(QString::fromStdString(state.initialEmail));
    bloc_->add(SupportInitialized{});
  }
  kinds_->setSelected(static_cast<int>(state.category));
  loading_->setActive(state.status == SupportStatus::loading);
  // In the initial state canSend is just its default of true and the address is unset, so nothing
  // is shown from them yet.
  if (state.status != SupportStatus::initial) {
    send_->setVisible(state.canSend);
    noSender_->setText(
        QStringLiteral("Von diesem Computer aus kann die Anfrage nicht direkt an den Support "
                       "gesendet werden. Speichern Sie die Anfrage zusammen mit dem Protokoll als "
                       "Datei im Downloads-Ordner und ") +
        supportFileStep(state));
    noSender_->setVisible(!state.canSend);
    address_->setText(state.supportAddress
                          ? QStringLiteral("E-Mail-Adresse des Supports: ") +
                                QString::fromStdString(*state.supportAddress)
                          : QString());
    // Shown whenever the address is known, even if sending works.
    address_->setVisible(state.supportAddress.has_value());
    // The last condition covers the first render after a failed send, when react has not yet set
    // sendFailed_. From then on the flag keeps the button visible through the loading state of the
    // next attempt. A failed save does not by itself bring the button up.
    save_->setVisible(!state.canSend || sendFailed_ ||
                      (state.status == SupportStatus::error && !saving_));
  }
  // On the first call there is no shown state, so a default one with status initial stands in.
  // shown_ is replaced only after react has compared the two.
  react(shown_.value_or(SupportState{}), state);
  shown_ = state;
}

// Shows a message once per change of status, so a new category in the loaded state stays silent. A
// second failure in a row is still reported, because the bloc emits loading in between: error,
// loading, error.
void SupportScreen::react(const SupportState& previous, const SupportState& next) {
  if (previous.status == next.status) return;
  if (next.status == SupportStatus::error) {
    // The error status does not tell which request failed; saving_ does.
    QString text = saving_ ? QStringLiteral("Die Anfrage konnte nicht gespeichert werden ")
                           : QStringLiteral("beim Senden der Anfrage ist ein Fehler aufgetreten ");
    if (next.message) text += QStringLiteral("(") + QString::fromStdString(*next.message) + ")";
    if (!saving_) {
      // Never reset, so the file remains on offer for as long as the screen lives, even after a
      // later send succeeds.
      sendFailed_ = true;
      save_->show();
      text += QStringLiteral("\nSie können die Anfrage stattdessen als Datei speichern.");
    }
    MessageBar::show(this, QStringLiteral("Fehler"), text, MessageKind::error);
  } else if (next.status == SupportStatus::saved) {
    // Only the file name is shown: a path ending in Downloads/anfrage.txt gives anfrage.txt.
    // Without a path the name is empty.
    const QString name =
        QFileInfo(QString::fromStdString(next.savedFile.value_or(std::string()))).fileName();
    QString step = supportFileStep(next);
    // Indexing is valid because supportFileStep returns a non-empty text in both cases.
    step[0] = step[0].toUpper();
    MessageBar::show(this, QStringLiteral("Gespeichert"),
                     QStringLiteral("Die Anfrage wurde mit dem Protokoll im Downloads-Ordner "
                                    "gespeichert (%1). ")
                             .arg(name) +
                         step);
  } else if (next.status == SupportStatus::send) {
    MessageBar::show(this, QStringLiteral("Versendet"),
                     QStringLiteral("Wir melden uns schnellstmöglich bei Ihnen"));
  }
}

// Refuses while a request is loading, which also keeps saving_ from changing under the running
// one. The fields are checked only after that.
bool SupportScreen::validForm() {
  if (bloc_->state().status == SupportStatus::loading) return false;
  return validateFields({title_, email_, description_});
}

void SupportScreen::send() {
  if (!validForm()) return;
  // Set after the check, so a refused click leaves the flag alone, and before the event, so render
  // and react read the right value when the outcome arrives.
  saving_ = false;
  bloc_->add(SendSupportRequest{.title = title_->text().toStdString(),
                                .email = email_->text().trimmed().toStdString(),
                                .description = description_->text().toStdString()});
}

// Takes the same checks and values as send, with the address trimmed and the other texts as typed;
// only the flag and the event differ.
void SupportScreen::saveToFile() {
  if (!validForm()) return;
  saving_ = true;
  bloc_->add(SaveSupportRequest{.title = title_->text().toStdString(),
                                .email = email_->text().trimmed().toStdString(),
                                .description = description_->text().toStdString()});
}

// Escape goes back and is consumed here. Without onBack_, it goes to QWidget like other keys,
// which normally lets the parent handle it.
void SupportScreen::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && onBack_) {
    onBack_();
    return;
  }
  QWidget::keyPressEvent(event);
}

}  // namespace korvanto
