// The support page sending through the real support sender to a loopback SMTP server.
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QLineEdit>
#include <QTest>
#include <QTextEdit>

#include "components/custom_list_tile.h"
#include "components/loading_overlay.h"
#include "components/message_bar.h"
#include "components/text_field.h"
#include "components/theme.h"
#include "core/logger.h"
#include "features/administration/support/support_screen.h"
#include "platform/documents/smtp_test_server.h"
#include "support/test_env.h"
#include "ui/ui_fixture.h"
#include "ui/look_at.h"

namespace korvanto::test {
namespace {

// The members set up the environment before SetUp builds the bloc and the page, and they are
// undone in reverse order. The port variable needs the running server, so the server must be
// declared before it.
class SupportPage : public ::testing::Test {
 protected:
  // Names the test server's certificate authority file, so that the sender can accept the TLS
  // connection to localhost.
  ScopedEnv ca{"KORVANTO_MAIL_CA_FILE", SmtpTestServer::caFile()};
  SmtpTestServer server{SmtpTestServer::Mode::ImplicitTls};
  ScopedEnv host{"KORVANTO_ERROR_SMTP_HOST", "localhost"};
  ScopedEnv port{"KORVANTO_ERROR_SMTP_PORT", std::to_string(server.port())};
  ScopedEnv address{"KORVANTO_ERROR_SENDER_ADDRESS", "support@korvanto.example"};
  // Optional, so that a test can take the password away in the middle of its run.
  std::optional<ScopedEnv> password;
  std::shared_ptr<SupportBloc> bloc;
  std::unique_ptr<SupportScreen> page;

  void SetUp() override {
    applyTheme(*qApp, Theme::make(ThemeMode::light));
    password.emplace("KORVANTO_ERROR_PASSWORD", "support-geheim");
    bloc = std::make_shared<SupportBloc>("inhaber@werkstatt.de");
    page = std::make_unique<SupportScreen>(bloc, [] {});
    page->resize(900, 900);
    page->show();
    // Until the page has loaded, the tests could type into a form that is still being filled.
    ASSERT_TRUE(settled(SupportStatus::loaded));
  }
  // The page goes first, then pending deletions and events are handled while the bloc, the server
  // and the environment still exist.
  void TearDown() override {
    page.reset();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
  }
  // Waits until the bloc and the page agree: the bloc is idle with the wanted status, its events
  // have reached the page, and the loading overlay is gone. Checking the status alone could let a
  // test click on a covered page. Needs an existing page.
  bool settled(SupportStatus status) {
    return waitFor([&] {
      bloc->waitUntilIdle();
      QApplication::processEvents();
      return bloc->state().status == status &&
             !find<LoadingOverlay>(page.get(), "support.loading")->active();
    });
  }
  // Takes the name without its "support." prefix.
  QLineEdit* line(const char* name) { return find<QLineEdit>(page.get(), QString("support.") + name); }
  QTextEdit* description() { return find<QTextEdit>(page.get(), "support.description"); }
  void send() { QTest::mouseClick(find<QPushButton>(page.get(), "support.send"), Qt::LeftButton); }
  // Joins the texts of all labels in the message bar, one per line, so tests can search it without
  // knowing its layout. Without a bar the result is empty, and a search simply fails.
  QString barText() {
    auto* bar = MessageBar::shownIn(page.get());
    if (!bar) return {};
    QString all;
    for (auto* l : bar->findChildren<QLabel*>()) all += l->text() + "\n";
    return all;
  }
};

TEST_F(SupportPage, TheRequestReachesTheSupportMailboxWithTheTypedAddressAndKind) {
  EXPECT_EQ(line("email")->text(), "inhaber@werkstatt.de");
  EXPECT_EQ(find<CustomListTileList>(page.get(), "support.kind")->selected(), 0);

  // The kind is changed through the bloc and not by a click, so this also shows that the page
  // follows the bloc's state: the selection moves from 0 to 2.
  bloc->add(ChangeSupportCategory{SupportCategory::featureRequest});
  ASSERT_TRUE(waitFor([&] {
    QApplication::processEvents();
    return find<CustomListTileList>(page.get(), "support.kind")->selected() == 2;
  }));
  QTest::keyClicks(line("title"), "Dunkles Design");
  // The field already holds the address given to the bloc; without the selection the typed text
  // would be added to it.
  line("email")->selectAll();
  QTest::keyClicks(line("email"), "chef@werkstatt.de");
  description()->setPlainText("Bitte mit mehr Kontrast.");
  send();
  ASSERT_TRUE(settled(SupportStatus::send));
  EXPECT_TRUE(waitFor([&] { return barText().contains("Wir melden uns schnellstmöglich bei Ihnen"); }));

  const auto got = server.messages(1);
  ASSERT_EQ(got.size(), 1u);
  // A missing body becomes an empty string, so the checks below fail with a message instead of an
  // exception.
  const std::string body = got[0].value("body", std::string());
  EXPECT_NE(body.find("Art der Anfrage: Funktionswunsch"), std::string::npos) << body;
  EXPECT_NE(body.find("E-Mail-Adresse: chef@werkstatt.de"), std::string::npos) << body;
  // Without SUPPORT_ADDRESS the support sender's own mailbox receives it, and the page
  // names that address.
  EXPECT_EQ(got[0]["rcpt_tos"], Json::array({"support@korvanto.example"}));
  EXPECT_EQ(text(page.get(), "support.address"),
            QStringLiteral("E-Mail-Adresse des Supports: support@korvanto.example"));
  // The page keeps everything for another request.
  EXPECT_EQ(line("title")->text(), "Dunkles Design");
  EXPECT_EQ(find<CustomListTileList>(page.get(), "support.kind")->selected(), 2);
}

TEST_F(SupportPage, IncompleteFormsAreRefusedAndAFailedSendKeepsTheTexts) {
  QTest::keyClicks(line("title"), "Absturz");
  // Title and address are filled in, so the empty description is the only thing to complain about.
  send();
  QApplication::processEvents();
  EXPECT_EQ(find<CustomTextField>(page.get(), "support.descriptionField")->error(),
            "Beschreibung kann nicht leer sein");
  // The description is now valid, which leaves the address as the only error in the second
  // attempt.
  description()->setPlainText("Beim Drucken");
  line("email")->selectAll();
  QTest::keyClicks(line("email"), "keine-adresse");
  send();
  QApplication::processEvents();
  EXPECT_EQ(find<CustomTextField>(page.get(), "support.emailField")->error(),
            "Bitte gültige E-Mail-Adresse eingeben");
  // Both attempts were stopped by the form, so the bloc never left the loaded state.
  EXPECT_EQ(bloc->state().status, SupportStatus::loaded);

  line("email")->selectAll();
  QTest::keyClicks(line("email"), "chef@werkstatt.de");
  // The page was built with a password and therefore still offers sending; only the attempt itself
  // fails. The fixture's variable is given up before the new one is set, because releasing it
  // later would put the old value back over it.
  password.reset();
  ScopedEnv noPassword("KORVANTO_ERROR_PASSWORD", std::nullopt);
  send();
  ASSERT_TRUE(settled(SupportStatus::error));
  EXPECT_TRUE(waitFor([&] {
    return barText().contains("Beim Senden der Anfrage ist ein Fehler aufgetreten (");
  })) << barText().toStdString();
  EXPECT_EQ(description()->toPlainText(), "Beim Drucken");
  // None of the three attempts reached the mail server.
  EXPECT_TRUE(server.messages().empty());
  // After a failed send the request can still be kept as a file.
  EXPECT_EVENTUALLY_EQ(find<QPushButton>(page.get(), "support.save")->isVisibleTo(page.get()), true);
}

// A computer without the support sender offers the request as a file in the Downloads
// folder, with the newest part of the log.
TEST_F(SupportPage, WithoutASenderTheRequestIsSavedWithTheLog) {
  TempDir downloads;
  ScopedEnv downloadsDir("KORVANTO_DOWNLOADS_DIR", downloads.path());
  // The fixture built its bloc and page while a password was set. Both are made again below, now
  // without one, and the old page goes before its bloc is replaced.
  page.reset();
  password.reset();
  ScopedEnv noPassword("KORVANTO_ERROR_PASSWORD", std::nullopt);
  // Logged before the request is saved, so that the file has a known line to look for.
  logger().i("Protokollzeile vor der Anfrage");
  bloc = std::make_shared<SupportBloc>("inhaber@werkstatt.de");
  page = std::make_unique<SupportScreen>(bloc, [] {});
  page->resize(900, 900);
  page->show();
  ASSERT_TRUE(settled(SupportStatus::loaded));
  EXPECT_FALSE(find<QPushButton>(page.get(), "support.send")->isVisibleTo(page.get()));
  EXPECT_TRUE(find<QLabel>(page.get(), "support.noSender")->isVisibleTo(page.get()));
  auto* save = find<QPushButton>(page.get(), "support.save");
  ASSERT_TRUE(save->isVisibleTo(page.get()));
  lookAt(page.get(), "support-no-sender");

  QTest::keyClicks(line("title"), "Drucker druckt nicht");
  description()->setPlainText("Seit dem Update bleibt der Etikettendrucker stumm.");
  QTest::mouseClick(save, Qt::LeftButton);
  ASSERT_TRUE(settled(SupportStatus::saved));
  // Without a saved file the path is empty, and the check below fails with a readable message.
  const QString path = QString::fromStdString(bloc->state().savedFile.value_or(""));
  EXPECT_TRUE(path.startsWith(QString::fromStdString(downloads.path()) + "/Supportanfrage_"))
      << path.toStdString();
  EXPECT_TRUE(waitFor([&] { return barText().contains("im Downloads-Ordner gespeichert"); }))
      << barText().toStdString();
  // No support address is set here, so the hint falls back to the sender's address.
  EXPECT_TRUE(barText().contains("Senden Sie diese Datei per E-Mail an support@korvanto.example."))
      << barText().toStdString();
  lookAt(page.get(), "support-saved");
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QString saved = QString::fromUtf8(file.readAll());
  EXPECT_TRUE(saved.contains("Kurzfassung: Drucker druckt nicht")) << saved.toStdString();
  // The address was not typed in this test; it comes from the one given to the bloc.
  EXPECT_TRUE(saved.contains("E-Mail-Adresse: inhaber@werkstatt.de"));
  EXPECT_TRUE(saved.contains("Etikettendrucker stumm"));
  EXPECT_TRUE(saved.contains("Protokollzeile vor der Anfrage"));
  EXPECT_TRUE(server.messages().empty());
}

// The address requests go to is a setting (SUPPORT_ADDRESS); where none is known at all,
// the page says plainly what to do with a saved request instead of naming nobody.
TEST_F(SupportPage, TheSupportAddressIsNamedWhereItIsKnown) {
  struct Case {
    std::optional<std::string> support, sender;
    const char* named;  // nullptr: none
  };
  // A set support address wins over the sender's, and the sender's is used where none is set. Text
  // that is no address counts as none, so the third case ends like the fourth.
  const Case cases[] = {
      {"hilfe@korvanto.example", "support@korvanto.example", "hilfe@korvanto.example"},
      {std::nullopt, "support@korvanto.example", "support@korvanto.example"},
      {"keine adresse", std::nullopt, nullptr},
      {std::nullopt, std::nullopt, nullptr},
  };
  // Without a password there is no sender, so the page shows the instructions for a saved request,
  // whose wording is checked for each case.
  page.reset();
  password.reset();
  ScopedEnv noPassword("KORVANTO_ERROR_PASSWORD", std::nullopt);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.support.value_or("-") + " / " + c.sender.value_or("-"));
    // Both variables last for one round. An empty value unsets the variable, which also hides the
    // sender address the fixture has set.
    ScopedEnv support("KORVANTO_SUPPORT_ADDRESS", c.support);
    ScopedEnv sender("KORVANTO_ERROR_SENDER_ADDRESS", c.sender);
    // Drops the page of the round before while its bloc still exists; the new pair then reads this
    // round's variables.
    page.reset();
    bloc = std::make_shared<SupportBloc>("inhaber@werkstatt.de");
    page = std::make_unique<SupportScreen>(bloc, [] {});
    page->resize(900, 900);
    page->show();
    ASSERT_TRUE(settled(SupportStatus::loaded));
    const QString steps = text(page.get(), "support.noSender");
    auto* address = find<QLabel>(page.get(), "support.address");
    if (c.named) {
      EXPECT_TRUE(steps.endsWith(QStringLiteral("per E-Mail an ") + c.named + "."))
          << steps.toStdString();
      EXPECT_TRUE(address->isVisibleTo(page.get()));
      EXPECT_TRUE(address->text().endsWith(QString::fromUtf8(c.named)));
    } else {
      // "keine adresse" contains no @ itself, so this alone would not notice it in the text; the
      // next check asks for the wording used when no address is known.
      EXPECT_FALSE(steps.contains(QStringLiteral("@"))) << steps.toStdString();
      EXPECT_TRUE(steps.contains(QStringLiteral("geben Sie diese Datei an die Person oder Firma "
                                                "weiter, die Korvanto bei Ihnen eingerichtet hat")))
          << steps.toStdString();
      // The label with the address is hidden, not shown empty.
      EXPECT_FALSE(address->isVisibleTo(page.get()));
    }
  }
}

// With SUPPORT_ADDRESS set, the request is mailed there.
TEST_F(SupportPage, ARequestGoesToTheSetSupportAddress) {
  // Set only after SetUp has built the bloc and the page, so the recipient has to be determined no
  // earlier than that. The sender's address is still set and must not be used.
  ScopedEnv support("KORVANTO_SUPPORT_ADDRESS", std::string("hilfe@korvanto.example"));
  QTest::keyClicks(line("title"), "Frage");
  description()->setPlainText("Wie drucke ich Etiketten?");
  send();
  ASSERT_TRUE(settled(SupportStatus::send));
  const auto got = server.messages(1);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0]["rcpt_tos"], Json::array({"hilfe@korvanto.example"}));
}

}  // namespace
}  // namespace korvanto::test
