/*
 * Edits the shop's own mail server, sends a test mail through it and deletes it. Inputs hold user,
 * password, host and port, while the SSL choice lives in the SMTPBloc. Save, test and delete are
 * sent to the bloc as events, and render() turns each state it answers with into field contents,
 * overlay and message bars. Save and test share fromForm(), so both refuse the same invalid input.
 * The stored password is not put on screen; checkPassword() decides when an empty field may stand
 * for it.
 */
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "components/app_bar.h"
#include "components/buttons.h"
#include "components/text_field.h"
#include "components/theme.h"
#include "components/unsaved_changes.h"
#include "core/utils/messages.h"
#include "core/utils/store_limits.h"
#include "features/general_settings/blocs/smtp_bloc.h"
#include "features/general_settings/screens/general_settings_pages.h"
#include "features/general_settings/screens/settings_page.h"

namespace korvanto {
namespace {

// Keeps the bloc and a function that reads the current store. The store is asked for when a test
// is sent or its result is shown, so name and address are those of that moment.
class SmtpPage : public GeneralSettingsPage {
 public:
  SmtpPage(std::shared_ptr<SMTPBloc> bloc, PageHost& pages, std::function<Store()> currentStore)
      : GeneralSettingsPage("smtp", QStringLiteral("E-Mail-Server"), pages),
        bloc_(std::move(bloc)),
        currentStore_(std::move(currentStore)) {
    // An EditSMTP without a server is the request to delete. The answer arrives in render(), which
    // closes the page once the deletion is stored.
    delete_ = bar()->addAction(
        name() + ".delete", Icon::remove, QStringLiteral("E-Mail-Server löschen"),
        [this] { bloc_->add(EditSMTP{std::nullopt}); }, "dangerIcon");
    addText(QStringLiteral(
        "Wenn Sie den SMTP-Server einrichten, werden E-Mails (wie Benachrichtigungen) in Ihrem "
        "Namen versandt.\nSollten Sie keinen SMTP-Server eingerichtet haben, können Sie zwar "
        "Benachrichtigungen versenden, Antworten auf diese E-Mails erreichen Sie dann aber "
        "nicht. "));
    addText(QStringLiteral("Die Daten für Ihren E-Mail-Server erfahren Sie von Ihrem "
                           "E-Mail-Anbieter."),
            "muted");
    user_ = new CustomTextField(name() + ".user",
                                {.label = QStringLiteral("Benutzername"), .required = true}, this);
    // Never filled: an empty field keeps the stored password while server and user stay.
    password_ = new CustomTextField(
        name() + ".password",
        {.label = QStringLiteral("Passwort"),
         .kind = FieldKind::password,
         .hint = bloc_->state().smtp ? QStringLiteral("leer lassen, um das gespeicherte "
                                                      "Passwort zu behalten")
                                     : QString(),
         .obscureText = true,
         .extraValidator = [this] { return checkPassword(); }},
        this);
    host_ = new CustomTextField(name() + ".host",
                                {.label = QStringLiteral("Host"), .required = true}, this);
    port_ = new CustomTextField(name() + ".port",
                                {.label = QStringLiteral("Port"),
                                 .kind = FieldKind::integer,
                                 .required = true,
                                 .extraValidator = [this]() -> std::optional<QString> {
                                   // Text that is no number gives no value and is refused like one
                                   // out of range: 0 and 65536 fail, 1, 587 and 65535 pass.
                                   const auto port = port_->integerValue();
                                   if (!port || *port < 1 || *port > 65535)
                                     return QStringLiteral(
                                         "Bitte einen Port zwischen 1 und 65535 eingeben");
                                   return std::nullopt;
                                 }},
                                this);
    // The password's validator reads host_, which is created after the password field, so no check
    // may run before all four inputs exist. The list also sets their order on screen.
    for (auto* f : {user_, password_, host_, port_}) column()->addWidget(f);

    auto* sslRow = new QHBoxLayout;
    ssl_ = new QCheckBox(this);
    ssl_->setObjectName(name() + ".ssl");
    // The checkbox merely reports the wish; draft() takes the SSL value from the bloc's state, so
    // the state is what gets saved and tested.
    connect(ssl_, &QCheckBox::toggled, this, [this](bool on) { bloc_->add(ChangeSSL{on}); });
    sslRow->addWidget(ssl_, 0, Qt::AlignTop);
    auto* sslText = new QVBoxLayout;
    sslText->addWidget(makeSettingsCaption(QStringLiteral("SSL verwenden"), this));
    auto* sslHelp = new QLabel(
        QStringLiteral("SSL wird empfohlen. Sollte es zu Problemen mit dem SMTP-Server kommen, "
                       "kann es helfen, SSL zu deaktivieren"),
        this);
    sslHelp->setWordWrap(true);
    setKind(sslHelp, "muted");
    sslText->addWidget(sslHelp);
    sslRow->addLayout(sslText, 1);
    column()->addLayout(sslRow);
    column()->addWidget(makeActionButton(
        name() + ".test",
        {.text = QStringLiteral("E-Mail-Server testen"),
         .icon = Icon::send,
         .color = currentTheme().secondary},
        [this] { test(); }, this));
    // saveSent() comes before the event so that the answer, handled in render(), finds the wait of
    // the back arrow already begun. If the check fails, neither happens and the form stays as it
    // is.
    addSaveButton(
        [this] {
          if (auto record = fromForm()) {
            saveSent();
            bloc_->add(EditSMTP{*record});
          }
        },
        [this] {
          // The port is added as typed because draft() turns unreadable text into 0. An empty port
          // field and a typed "0" would otherwise compare as the same form, and the leave guard
          // would miss the difference.
          return storedText({{"smtp", draft().toJson()}, {"port", port_->text().toStdString()}});
        });
    // Comes last because render() uses the inputs, the checkbox and the delete action, which must
    // all exist by then.
    bloc_->bind(this, [this](const SMTPState& s) { render(s); });
  }
  ~SmtpPage() override { bloc_->close(); }

 private:
  // An empty password passes if the bloc says the stored one still applies to this host and user.
  // In other cases it falls through to the length rule: after a change of host, empty input has
  // length 0 and is refused like one of 7 characters.
  std::optional<QString> checkPassword() const {
    const QString typed = password_->text();
    if (typed.isEmpty() &&
        SMTPBloc::keepsStoredPassword(bloc_->state().smtp, host_->text().toStdString(),
                                      user_->text().toStdString()))
      return std::nullopt;
    if (typed.size() < 8) return QStringLiteral("Bitte ein gültiges Passwort mit mind. 8 Zeichen eingeben");
    // The server is stored as one JSON text: the password has the room user and host
    // leave of it.
    const int over = storeLength(json::encodeText(draft().toJson())) - store_limit::text;
    // The excess is taken off the password's own length to tell the user what would fit. With a
    // password of length 20 and a record 5 too long, the stated limit is 15; if the other fields
    // alone fill the space, it stops at 0 instead of going negative.
    if (over > 0)
      return storeLimitProblem(QStringLiteral("Passwort"), typed,
                               std::max(0, storeLength(typed) - over));
    return std::nullopt;
  }

  // The way to a record for both save and test: it returns one if all four inputs pass, and
  // nothing otherwise.
  std::optional<CustomSMTP> fromForm() {
    if (!validateFields({user_, password_, host_, port_})) return std::nullopt;
    return draft();
  }
  // The server as the form stands, unchecked.
  CustomSMTP draft() const {
    CustomSMTP smtp;
    smtp.userName = user_->text().toStdString();
    smtp.password = password_->text().toStdString();
    smtp.host = host_->text().toStdString();
    // An unreadable port becomes 0, which the port check refuses, so such a record can serve the
    // length check and the leave guard but does not get through fromForm().
    smtp.port = port_->integerValue().value_or(0);
    smtp.ssl = bloc_->state().ssl;
    return smtp;
  }

  // Tests the server as it stands in the form, so settings can be tried before they are saved.
  // Name and address come from the store as it is now.
  void test() {
    auto record = fromForm();
    if (!record) return;
    const Store now = currentStore_();
    bloc_->add(TestSMTP{now.storeName, now.email, *record});
  }

  void render(const SMTPState& s) {
    setLoading(s.status == SMTPStatus::loading);
    // The inputs are filled from the initial status alone; a later state, such as one after a
    // switch of SSL, must not overwrite what the user has typed since.
    if (s.status == SMTPStatus::initial && s.smtp) {
      user_->setText(QString::fromStdString(s.smtp->userName));
      host_->setText(QString::fromStdString(s.smtp->host));
      port_->setText(QString::number(s.smtp->port));
    }
    showSwitchValue(s.ssl);
    delete_->setVisible(s.smtp.has_value());
    // The steps below belong to a change of status, not to each state. A state that differs just
    // in its SSL value would otherwise repeat the last bar. An empty shown_ makes the first state
    // count as a change, and it is updated before the early return so the next comparison is
    // right.
    const bool changed = !shown_ || *shown_ != s.status;
    shown_ = s.status;
    if (!changed) return;
    // After a deletion there is nothing left to edit, so the page closes without a bar. Returning
    // here keeps the save branch below from running, since a deletion also has the status saved.
    if (s.status == SMTPStatus::saved && s.deleted) return leave();
    if (s.status == SMTPStatus::saved) {
      password_->setText({});  // the stored password is kept now; nothing stays on screen
      showSaved(QStringLiteral("der E-Mail-Server wurde erfolgreich gespeichert"));
    }
    if (s.status == SMTPStatus::success)
      showInfo(QStringLiteral("Versendet"),
               QStringLiteral("die Testmail wurde an die E-Mail-Adresse ") +
                   QString::fromStdString(currentStore_().email) + QStringLiteral(" versendet"));
    if (s.status == SMTPStatus::error)
      showFailure(QString::fromStdString(
          generateErrorMessage("SMTP-Clients", s.message, s.messageOverride, "des")));
  }
  void showSwitchValue(bool on) {
    if (ssl_->isChecked() == on) return;
    // setChecked() emits toggled, which would send the value just received back to the bloc as a
    // new ChangeSSL.
    const QSignalBlocker quiet(ssl_);
    ssl_->setChecked(on);
  }

  std::shared_ptr<SMTPBloc> bloc_;
  std::function<Store()> currentStore_;
  QToolButton* delete_;
  CustomTextField *user_, *password_, *host_, *port_;
  QCheckBox* ssl_;
  // The status of the last rendered state, empty until the first one arrives.
  std::optional<SMTPStatus> shown_;
};

}  // namespace

// The bloc starts with the server stored at opening time, while the page gets the function itself
// and can read the store afresh later.
QWidget* makeSmtpPage(const GeneralSettingsContext& c, PageHost& pages) {
  auto bloc = std::make_shared<SMTPBloc>(c.currentStore().customSMTP, c.store);
  return new SmtpPage(std::move(bloc), pages, c.currentStore);
}

}  // namespace korvanto
