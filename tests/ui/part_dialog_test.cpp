// The used-parts dialog and its product search over the editor's real container on a
// provisioned shop: pieces by short code or id, used pieces refused, services taken,
// the device question, and the ids handed back in the order the pieces were added.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "components/custom_dialog.h"
#include "components/message_bar.h"
#include "components/text_field.h"
#include "features/jobs/dialogs/part_dialog.h"
#include "features/jobs/dialogs/part_search_dialog.h"
#include "ui/add_job_bloc_fixture.h"
#include "ui/ui_fixture.h"

namespace korvanto::test {
namespace {

class PartDialogTest : public AddJobEditor {
 protected:
  std::unique_ptr<QWidget> window;
  Part display, cable, cleaning, foreign;
  std::vector<IndividualPart> displays, cables, cleanings, foreigns;
  std::optional<bool> result;

  void SetUp() override {
    AddJobEditor::SetUp();
    applyTheme(*qApp, Theme::make(ThemeMode::light));
    window = std::make_unique<QWidget>();
    window->resize(1000, 800);
    window->show();
    display = product("DSP-1", "Display One", true, false, {phone.id});
    cable = product("KBL-2", "Kabel Flex", false, false, {});
    cleaning = product("SRV-3", "Reinigung", false, true, {});
    foreign = product("FRM-4", "Display Fremd", true, false, {"anderes-geraet"});
    displays = deliver(display, 2);
    cables = deliver(cable, 2);
    cleanings = deliver(cleaning, 1);
    foreigns = deliver(foreign, 1);
  }
  void TearDown() override {
    // A dialog may own another (the search lies on the used-parts dialog).
    std::vector<QPointer<CustomDialog>> open;
    for (auto* d : CustomDialog::openDialogs()) open.emplace_back(d);
    for (auto& d : open) delete d.data();
    window.reset();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    AddJobEditor::TearDown();
  }

  Part product(const std::string& number, const std::string& name, bool serial, bool service,
               std::vector<std::string> devices) {
    Part p;
    p.partNumber = number;
    p.name = name;
    p.description = "Ersatzteil " + name;
    p.storage = "Fach " + number;
    p.useSerial = serial;
    p.service = service;
    p.devices = std::move(devices);
    p.warnAt = 1;
    return p;
  }
  std::vector<IndividualPart> deliver(Part& part, long long count) {
    auto units = repos.part->createDelivery({part}, {count}, "Teilehandel Nord", "LS-1",
                                            std::nullopt, std::nullopt, std::nullopt);
    part.id = units.front().partInfoId;
    for (auto& u : units)  // the short code is written after the unit
      u = IndividualPart::fromEntity(IndividualPartEntity::fromJson(
          server->getDocument(shopDb, ids::individualParts, u.id, {})));
    return units;
  }

  // The used-parts dialog of a stored job of the phone; stored lists the job names
  // besides what its save booked (ids of pieces gone since).
  // Where a tapped piece's delivery note was asked for.
  std::vector<std::string> notesOpened;

  PartDialog* openDialog(const std::vector<std::string>& stored = {}) {
    Job job = storedJob(accepted);
    if (!stored.empty()) {
      server->updateDocument(shopDb, ids::jobs, job.id, Json{{"usedParts", stored}}, std::nullopt);
      job = storedJobById(job.id);
    }
    openExisting(job);
    result.reset();
    JobEditorContext context{.bloc = bloc, .store = store, .user = me};
    context.routeToDeliveryNote = [this](QWidget*, const std::string& unitId, auto) {
      notesOpened.push_back(unitId);
    };
    showPartDialog(window.get(), context, [this](bool r) { result = r; });
    auto* dialog = findDialog<PartDialog>();
    if (dialog) idle(dialog);
    return dialog;
  }
  template <class T>
  T* findDialog() {
    for (auto* d : CustomDialog::openDialogs())
      if (auto* t = dynamic_cast<T*>(d)) return t;
    return nullptr;
  }
  // Everything sent handled, its states drawn and laid out.
  void idle(PartDialog* dialog) {
    ASSERT_TRUE(waitUntilHandled(dialog->bloc()));
    settleLayout(dialog);
  }
  void enter(PartDialog* dialog, const std::string& text) {
    auto* input = dialog->findChild<QLineEdit*>("partDialog.partId");
    input->setFocus();
    QTest::keyClicks(input, QString::fromStdString(text));
    QTest::keyClick(input, Qt::Key_Return);
    idle(dialog);
  }
  std::vector<QString> cardIds(PartDialog* dialog) {
    std::vector<QString> out;
    for (int i = 0;; ++i) {
      auto* label = dialog->findChild<QLabel*>(QStringLiteral("partDialog.card%1.id").arg(i));
      if (!label) return out;
      out.push_back(label->text());
    }
  }
  static QString idLine(const IndividualPart& p) {
    return QStringLiteral("ID: ") + QString::fromStdString(p.shortCode);
  }
  QString messageShown(QWidget* host) {
    auto* bar = MessageBar::shownIn(host);
    return bar ? bar->text() : QString();
  }
  CustomDialog* deviceQuestion() {
    for (auto* d : CustomDialog::openDialogs())
      if (d->objectName() == "deviceQuestion") return d;
    return nullptr;
  }
  void answerQuestion(const char* button) {
    ASSERT_TRUE(waitFor([&] { return deviceQuestion() != nullptr; }));
    deviceQuestion()->findChild<QPushButton*>(button)->click();
    QApplication::processEvents();
  }
};

TEST_F(PartDialogTest, ShortCodeOrIdFindsThePieceAndConfirmHandsTheIdsBackInOrder) {
  auto* dialog = openDialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->findChild<QLabel*>("partDialog.count")->text(), "Verwendete Teile (0):");

  enter(dialog, displays[1].shortCode);  // 8 characters: the short code
  enter(dialog, cables[0].id);           // any other length: the document id
  enter(dialog, displays[1].id);         // listed already: stays where it is
  EXPECT_EQ(cardIds(dialog), (std::vector<QString>{idLine(displays[1]), idLine(cables[0])}));
  EXPECT_EQ(dialog->findChild<QLabel*>("partDialog.count")->text(), "Verwendete Teile (2):");
  EXPECT_EQ(dialog->findChild<QLabel*>("partDialog.card1.number")->text(), "Produktnummer: KBL-2");
  EXPECT_TRUE(dialog->findChild<QLineEdit*>("partDialog.partId")->text().isEmpty());
  EXPECT_FALSE(result.has_value());  // Enter in the field adds; it does not confirm

  // Eight characters are never read as a document id, even when they begin one.
  const std::string idStart = displays[0].id.substr(0, 8);
  ASSERT_NE(idStart, displays[0].shortCode);
  enter(dialog, idStart);
  EXPECT_EVENTUALLY_EQ(messageShown(dialog),
                       QString::fromStdString("Beim Hinzufügen des Produktes ist ein Fehler "
                                              "aufgetreten (das Produkt mit der ID " +
                                              idStart + " konnte nicht gefunden werden)"));
  EXPECT_EQ(cardIds(dialog).size(), 2u);

  dialog->findChild<QPushButton*>("partDialog.confirm")->click();
  EXPECT_EVENTUALLY_EQ(result, std::optional<bool>(true));
  bloc->waitUntilIdle();
  EXPECT_EQ(bloc->state().individualParts,
            (std::vector<std::string>{displays[1].id, cables[0].id}));
}

TEST_F(PartDialogTest, ATapOnAPieceOpensTheDeliveryNoteItCameWith) {
  auto* dialog = openDialog();
  ASSERT_NE(dialog, nullptr);
  enter(dialog, displays[1].shortCode);
  auto* card = dialog->findChild<QWidget*>("partDialog.card0");
  ASSERT_NE(card, nullptr);
  QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(20, 10));
  EXPECT_EQ(notesOpened, std::vector<std::string>{displays[1].id});
}

TEST_F(PartDialogTest, AUsedStockPieceIsRefusedAndAUsedServiceTaken) {
  storedJob(accepted, [&](Job& j) { j.usedParts = {displays[0].id, cleanings[0].id}; });
  auto* dialog = openDialog();
  ASSERT_NE(dialog, nullptr);

  enter(dialog, displays[0].id);
  EXPECT_EVENTUALLY_EQ(messageShown(dialog),
                       QString::fromStdString("Beim Hinzufügen des Produktes ist ein Fehler "
                                              "aufgetreten (Produkt mit der ID " +
                                              displays[0].id + " nicht verfügbar)"));
  enter(dialog, cleanings[0].shortCode);
  EXPECT_EQ(cardIds(dialog), std::vector<QString>{idLine(cleanings[0])});
}

TEST_F(PartDialogTest, NeinTakesBackOnlyAPieceTheLastAdditionPutOnTheList) {
  auto* dialog = openDialog();
  ASSERT_NE(dialog, nullptr);

  enter(dialog, foreigns[0].shortCode);
  answerQuestion("deviceQuestion.no");
  idle(dialog);
  EXPECT_TRUE(cardIds(dialog).empty());

  enter(dialog, foreigns[0].shortCode);
  answerQuestion("deviceQuestion.yes");
  enter(dialog, displays[0].shortCode);  // fits the phone: no question
  EXPECT_EQ(deviceQuestion(), nullptr);
  // Entered again: the question comes again, but "Nein" leaves the piece listed before.
  enter(dialog, foreigns[0].shortCode);
  answerQuestion("deviceQuestion.no");
  idle(dialog);
  EXPECT_EQ(cardIds(dialog), (std::vector<QString>{idLine(foreigns[0]), idLine(displays[0])}));
}

TEST_F(PartDialogTest, StoredPiecesOpenEvenThoughUsedMissingOnesAreCountedAndCloseSavesNothing) {
  // Booked to another job: pieces stored in the job are listed whoever holds them.
  storedJob(accepted, [&](Job& j) { j.usedParts = {cables[1].id}; });
  auto* dialog = openDialog({cables[1].id, "gibt-es-nicht-mehr-01", "gibt-es-nicht-2"});
  ASSERT_NE(dialog, nullptr);
  EXPECT_EVENTUALLY_EQ(messageShown(dialog), "2 Produkte konnten nicht geladen werden");
  EXPECT_EQ(cardIds(dialog), std::vector<QString>{idLine(cables[1])});

  const auto before = bloc->state().individualParts;
  dialog->findChild<QToolButton*>("partDialog.close")->click();
  EXPECT_EVENTUALLY_EQ(result, std::optional<bool>(false));
  bloc->waitUntilIdle();
  EXPECT_EQ(bloc->state().individualParts, before);
}

TEST_F(PartDialogTest, SearchAddsTheFirstFreePieceOfProductsWithoutSerialNumbersOnly) {
  auto* dialog = openDialog();
  ASSERT_NE(dialog, nullptr);
  for (int round = 0; round < 2; ++round) {
    dialog->findChild<QToolButton*>("partDialog.search")->click();
    auto* search = findDialog<PartSearchDialog>();
    ASSERT_NE(search, nullptr);
    auto* input = search->findChild<QLineEdit*>("partSearchDialog.text");
    if (round == 0) {
      input->setFocus();
      QTest::keyClicks(input, "KBL");
      idle(dialog);
    }
    // The hits of the previous search are there again when it reopens.
    ASSERT_TRUE(waitFor([&] { return search->findChild<QWidget*>("partSearchDialog.hit0"); }));
    EXPECT_EQ(search->findChild<QLabel*>("partSearchDialog.hit0.storage")->text(),
              "Lagerfach: Fach KBL-2");
    EXPECT_EQ(search->findChild<QLabel*>("partSearchDialog.hit0.count")->text(), "2");
    // The add icon, or a click on the hit itself.
    if (round == 0) {
      search->findChild<QToolButton*>("partSearchDialog.hit0.add")->click();
    } else {
      auto* hit = search->findChild<QWidget*>("partSearchDialog.hit0");
      QTest::mouseClick(hit, Qt::LeftButton, {}, QPoint(8, 8));
    }
    idle(dialog);
    EXPECT_TRUE(waitFor([&] { return findDialog<PartSearchDialog>() == nullptr; }));
  }
  // The same first free piece both times: it is listed once.
  EXPECT_EQ(cardIds(dialog), std::vector<QString>{idLine(cables[0])});

  dialog->findChild<QToolButton*>("partDialog.search")->click();
  auto* search = findDialog<PartSearchDialog>();
  ASSERT_NE(search, nullptr);
  auto* input = search->findChild<QLineEdit*>("partSearchDialog.text");
  input->setFocus();
  input->selectAll();
  QTest::keyClicks(input, "DSP");
  idle(dialog);
  ASSERT_TRUE(waitFor([&] {
    auto* label = search->findChild<QLabel*>("partSearchDialog.hit0.number");
    return label && label->text() == "Produktnummer: DSP-1";
  }));
  // A product with serial numbers is added by its piece's own id, and the hit says so;
  // a click on it books nothing.
  EXPECT_EQ(search->findChild<QToolButton*>("partSearchDialog.hit0.add"), nullptr);
  auto* hint = search->findChild<QLabel*>("partSearchDialog.hit0.hint");
  ASSERT_NE(hint, nullptr);
  EXPECT_TRUE(hint->toolTip().contains("„Teile-ID“"));
  QTest::mouseClick(search->findChild<QWidget*>("partSearchDialog.hit0"), Qt::LeftButton, {},
                    QPoint(8, 8));
  idle(dialog);
  EXPECT_EQ(findDialog<PartSearchDialog>(), search);
  EXPECT_EQ(cardIds(dialog), std::vector<QString>{idLine(cables[0])});
}

TEST_F(PartDialogTest, PiecesThatCannotBeLoadedAreCountedInTheMessage) {
  struct Case {
    std::vector<std::string> ids;
    std::vector<std::string> found;
    const char* message;
  };
  const std::vector<Case> cases{
      {{cables[0].id, "weg-1-abcdefghijklmno"},
       {cables[0].id},
       "1 Produkt konnte nicht geladen werden"},
      {{"weg-1-abcdefghijklmno", "weg-2-abcdefghijklmno", "weg3abcd"},
       {},
       "3 Produkte konnten nicht geladen werden"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    AddPartJobBloc parts(phone.id, repos.part, BlocOptions{.inlineMode = true});
    parts.add(LoadInitialParts{c.ids});
    EXPECT_EQ(parts.state().status, AddPartJobStatus::error);
    EXPECT_EQ(parts.state().message, std::optional<std::string>(c.message));
    EXPECT_EQ(parts.state().pieceIds(), c.found);
  }
}

// The pieces confirmed in the dialog stay free until the save books them: one that
// another job took meanwhile fails the save with a German text and stays with that job.
TEST_F(PartDialogTest, ASaveBookingAPieceAnotherJobTookSinceItWasPickedIsRefused) {
  auto* dialog = openDialog();
  ASSERT_NE(dialog, nullptr);
  const std::string jobId = bloc->state().job->id;
  enter(dialog, displays[0].shortCode);
  dialog->findChild<QPushButton*>("partDialog.confirm")->click();
  EXPECT_EVENTUALLY_EQ(result, std::optional<bool>(true));
  bloc->waitUntilIdle();

  const Job other = storedJob(accepted, [&](Job& j) { j.usedParts = {displays[0].id}; });
  forgetSeen();
  bloc->add(form());
  ASSERT_TRUE(waitSeen(AddJobStatus::error));
  EXPECT_NE(bloc->state().message.value_or("").find(
                "ist bereits einem anderen Auftrag oder einer Rechnung zugeordnet"),
            std::string::npos)
      << bloc->state().message.value_or("");
  const Json piece = server->getDocument(shopDb, ids::individualParts, displays[0].id, {});
  EXPECT_EQ(piece.at("targetId"), other.id);
  EXPECT_TRUE(storedJobById(jobId).usedParts.empty());
}

// A save from an editor opened before another job took the loaner and the piece gives
// back neither: built on an older job, it writes only its changes onto the stored job
// (which already let both go), and freeing touches only what still points at this job.
TEST_F(PartDialogTest, FreeingLeavesTheLoanerAndPieceAnotherJobHoldsNow) {
  const Job first = storedJob(accepted, [&](Job& j) {
    j.loanerID = loaner.id;
    j.usedParts = {displays[0].id};
  });
  const Job stale = first;  // what an editor opened now keeps
  jobs->updateJob(first.copyWith({.loanerID = "", .usedParts = std::vector<std::string>{}}),
                  "Muster", first, customer, store, std::nullopt, {}, std::nullopt);
  const Job second = storedJob(accepted, [&](Job& j) {
    j.loanerID = loaner.id;
    j.usedParts = {displays[0].id};
  });

  const Job again =
      jobs->updateJob(stale.copyWith({.loanerID = "", .usedParts = std::vector<std::string>{}}),
                      "Muster", stale, customer, store, std::nullopt, {}, std::nullopt);
  EXPECT_TRUE(again.loanerID.empty());
  EXPECT_TRUE(again.usedParts.empty());
  repos.loaner->freeLoaner(loaner.id, stale, "Muster");
  const Json heldLoaner = server->getDocument(shopDb, ids::loaners, loaner.id, {});
  EXPECT_EQ(heldLoaner.at("jobID"), second.id);
  EXPECT_EQ(heldLoaner.at("issued"), true);
  const Json piece = server->getDocument(shopDb, ids::individualParts, displays[0].id, {});
  EXPECT_EQ(piece.at("targetId"), second.id);
  EXPECT_EQ(piece.at("used"), true);

  // From the job that holds it, it comes back.
  EXPECT_FALSE(repos.loaner->freeLoaner(loaner.id, second, "Muster").jobID.has_value());
}

}  // namespace
}  // namespace korvanto::test
