// A day's work on one open job editor, clicked through as a user does: a piece booked,
// saved, the customer told, the pickup card put away, an estimate that moves the status,
// a delivery note to a partner. Afterwards the stored job still names the piece and the
// stock still counts it as used.
#include <QAbstractButton>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "components/custom_dialog.h"
#include "features/jobs/dialogs/kva_dialog.h"
#include "features/jobs/dialogs/part_dialog.h"
#include "features/jobs/dialogs/third_party_dialog.h"
#include "mail_senders/job_mail_senders.h"
#include "packages/part_repository/entities/individual_part_entity.h"
#include "platform/documents/smtp_test_server.h"
#include "platform/pdf/document_files.h"
#include "ui/add_job_screen_fixture.h"

namespace korvanto::test {
namespace {

class AddJobSequence : public AddJobPage {
 protected:
  ScopedEnv ca_{"KORVANTO_MAIL_CA_FILE", SmtpTestServer::caFile()};
  SmtpTestServer smtp{SmtpTestServer::Mode::ImplicitTls};
  std::vector<std::string> documents;

  void SetUp() override {
    AddJobPage::SetUp();
    store.customSMTP =
        CustomSMTP{"werkstatt@handy-klinik.de", "geheim", "localhost", smtp.port(), true};
    jobs->mail = programJobMailSenders(repos.store);
    setOpenFileHandler([this](const std::string& path) { documents.push_back(path); });
  }
  void TearDown() override {
    setOpenFileHandler({});
    AddJobPage::TearDown();
  }

  // Nine displays for the phone; the one given back is the first.
  std::pair<Part, IndividualPart> displaysInStock() {
    Part p;
    p.partNumber = "DSP-1";
    p.name = "Display One";
    p.storage = "Fach 1";
    p.useSerial = true;
    p.devices = {phone.id};
    p.warnAt = 1;
    auto units = repos.part->createDelivery({p}, {9}, "Teilehandel Nord", "LS-1", std::nullopt,
                                            std::nullopt, std::nullopt);
    p.id = units.front().partInfoId;
    const IndividualPart unit = IndividualPart::fromEntity(IndividualPartEntity::fromJson(
        server->getDocument(shopDb, ids::individualParts, units.front().id, {})));
    return {p, unit};
  }
  long long available(const Part& p) {
    return server->getDocument(shopDb, ids::parts, p.id, {}).value("availableCount", -1LL);
  }

  template <class D = CustomDialog>
  D* topDialog() {
    auto open = CustomDialog::openDialogs();
    return open.isEmpty() ? nullptr : dynamic_cast<D*>(open.last());
  }
  void press(QWidget* root, const char* name) {
    auto* button = root ? root->findChild<QAbstractButton*>(QString::fromLatin1(name)) : nullptr;
    ASSERT_TRUE(button) << name;
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    QApplication::processEvents();
  }
  void typeInto(QWidget* root, const char* name, const QString& text) {
    auto* line = root ? root->findChild<QLineEdit*>(QString::fromLatin1(name)) : nullptr;
    ASSERT_TRUE(line) << name;
    line->setFocus();
    QTest::keyClicks(line, text);
  }
  // The save a dialog asks for runs after its pause.
  void afterRequestedSave() {
    settle();
    scheduler.advance(std::chrono::milliseconds(500));
    settle();
  }
};

TEST_F(AddJobSequence, APieceBookedAndSavedSurvivesNotifyEstimateAndDeliveryNote) {
  const auto [display, unit] = displaysInStock();
  Error broken;
  broken.name = "Display gebrochen";
  broken = repos.error->createError(broken);
  const Job job = storedJob(accepted, [&](Job& j) { j.error = {broken}; });
  openExistingPage(job);
  ASSERT_EQ(available(display), 9);

  // "Verwendete Teile": the id from the label, "Bestätigen".
  click(QStringLiteral("job.verwendeteTeile"));
  auto* parts = topDialog<PartDialog>();
  ASSERT_TRUE(parts);
  ASSERT_TRUE(waitUntilHandled(parts->bloc()));
  typeInto(parts, "partDialog.partId", QString::fromStdString(unit.shortCode));
  QTest::keyClick(parts->findChild<QLineEdit*>("partDialog.partId"), Qt::Key_Return);
  parts->bloc()->waitUntilIdle();
  QApplication::processEvents();
  press(parts, "partDialog.confirm");
  // The title bar's "Speichern" while the dialog's own save is still pending.
  click(QStringLiteral("job.saveTop"));
  afterRequestedSave();
  click(QStringLiteral("job.saveTop"));
  settle();
  ASSERT_EQ(storedJobById(job.id).usedParts, std::vector<std::string>{unit.id})
      << bloc->state().message.value_or("");
  EXPECT_EQ(available(display), 8);

  // "Benachrichtigen".
  click(QStringLiteral("job.status.notify"));
  settle();
  EXPECT_TRUE(wasSeen(AddJobStatus::emailSuccess));

  // The pickup card prompt, put away with Escape.
  click(QStringLiteral("job.returnCard"));
  settle();
  ASSERT_EQ(bloc->state().status, AddJobStatus::awaitingCard);
  QWidget* card = screen->findChild<QLineEdit*>(QStringLiteral("job.abholkarte"));
  ASSERT_TRUE(card);
  QTest::keyClick(card, Qt::Key_Escape);
  settle();

  // "Kostenvoranschlag" -> "Anpassen".
  click(QStringLiteral("job.tile.kva"));
  settle();
  auto* kva = topDialog<KVADialog>();
  ASSERT_TRUE(kva);
  typeInto(kva, "kva.price", QStringLiteral("89,00"));
  press(kva, "kva.save");
  auto* question = topDialog();
  ASSERT_TRUE(question);
  press(question, "kvaStatus.apply");
  afterRequestedSave();
  EXPECT_TRUE(waitFor([&] { return storedJobById(job.id).statusId == kvaAsked.id; }))
      << bloc->state().message.value_or("");

  // "Gerät einsenden" -> "Lieferschein erstellen".
  click(QStringLiteral("job.tile.thirdParty"));
  settle();
  auto* partner = topDialog<ThirdPartyDialog>();
  ASSERT_TRUE(partner);
  typeInto(partner, "thirdPartyDialog.firm", QStringLiteral("Reparatur Nord GmbH"));
  typeInto(partner, "thirdPartyDialog.street", QStringLiteral("Hafenweg 3"));
  typeInto(partner, "thirdPartyDialog.plzCity", QStringLiteral("20457 Hamburg"));
  press(partner, "thirdPartyDialog.create");
  afterRequestedSave();

  // "Restart": what is stored.
  closeEditor();
  const Job stored = storedJobById(job.id);
  EXPECT_EQ(stored.usedParts, std::vector<std::string>{unit.id});
  EXPECT_EQ(stored.statusId, kvaAsked.id);
  const Json piece = server->getDocument(shopDb, ids::individualParts, unit.id, {});
  EXPECT_EQ(piece.at("used"), true);
  EXPECT_EQ(piece.at("targetId"), job.id);
  EXPECT_EQ(available(display), 8);
}

}  // namespace
}  // namespace korvanto::test
