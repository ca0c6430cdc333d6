// The kiosk container on a real shop: narrowing, stepping back, the price sum, and the
// faults the kiosk must not have (double filing, leftovers, reloads, contact data).
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QVBoxLayout>

#include <thread>

#include "features/front_ends/kiosk/dialogs/kiosk_dialogs.h"
#include "features/front_ends/kiosk/screens/kiosk_steps.h"
#include "features/front_ends/widgets/front_end_links.h"
#include "functions/shop_templates.h"
#include "packages/file_handling_repository/appwrite_file_handling_repository.h"
#include "support/test_env.h"
#include "ui/kiosk_fixture.h"
#include "ui/markup_check.h"

namespace korvanto::test {
namespace {

// Group and maker are the same for each test device, so the tags alone decide what the narrowing
// keeps. The id repeats the model.
Device kioskTestDevice(const std::string& model, std::vector<std::string> tags) {
  Device d;
  d.group = "Smartphone";
  d.manufacturer = "M";
  d.modell = model;
  d.id = model;
  d.tags = std::move(tags);
  return d;
}

// The tags of a device form a path: position 0 is the first level, position 1 the next. With
// "S-Serie" chosen, A and E go on to "Plus" while B ends there, so "Plus" is offered with "*"
// behind it for devices that end at this level. The second function follows the same path and
// returns the devices still on it; choosing "*" narrows to those that end there, which after
// "S-Serie" is B alone.
TEST(KioskNarrowingTest, SubGroupsNarrowLevelByLevel) {
  const std::vector<Device> devices{kioskTestDevice("A", {"S-Serie", "Plus"}),
                                    kioskTestDevice("B", {"S-Serie"}), kioskTestDevice("C", {}),
                                    kioskTestDevice("D", {"a-klein", "x"}),
                                    kioskTestDevice("E", {"S-Serie", "Plus"})};
  struct Case {
    std::vector<std::string> chosen;
    std::vector<std::string> offered;
    std::vector<std::string> models;
  };
  for (const auto& c : std::vector<Case>{
           {{}, {"S-Serie", "a-klein", "*"}, {"A", "B", "C", "D", "E"}},  // upper case first
           {{"S-Serie"}, {"Plus", "*"}, {"A", "B", "E"}},
           {{"S-Serie", "Plus"}, {}, {"A", "E"}},  // all share "Plus": nothing left to tell apart
           {{"S-Serie", "*"}, {}, {"B"}},
           {{"*"}, {}, {"C"}},
           {{"a-klein"}, {"x"}, {"D"}},  // a single real sub-group is still offered
       }) {
    // Vectors compare element by element, so the order of the offer counts too: sub-groups sorted,
    // "*" last.
    EXPECT_EQ(validateTags(devices, "Smartphone", "M", c.chosen), c.offered);
    std::vector<std::string> models;
    // The devices are expected in catalogue order: {"S-Serie"} gives A, B, E, not the two "Plus"
    // devices first.
    for (const auto& d : validateDevicesByTags(devices, "Smartphone", "M", c.chosen))
      models.push_back(d.modell);
    EXPECT_EQ(models, c.models);
  }
  // A group without devices yields an empty list, not a lone "*".
  EXPECT_TRUE(validateTags(devices, "Tablet", "M", {}).empty());
}

// The online confirmation names the status website and the app only when they are set.
TEST(KioskStatusStepTest, OnlySetAddressesAreNamed) {
  const std::string site = "https://status.example.de", app = "https://example.de/app";
  struct Case {
    std::optional<std::string> statusPage, app;
    QString text;
  };
  // The four texts share this run of numbers; the lead-in before it and the ending after it depend
  // on which addresses are set.
  const QString numbers = QStringLiteral(
      "die Auftragsnummer 42, das Datum 05.03.2026, Ihre Kundennummer 101 und die Werkstattnummer "
      "7");
  for (const auto& c :
       {Case{site, app,
             QStringLiteral("Verfolgen Sie den Status Ihrer Reparatur online:\nBesuchen Sie hierzu "
                            "einfach die Website \"https://status.example.de\" oder laden Sie sich "
                            "die App unter \"https://example.de/app\" herunter und geben Sie ") +
                 numbers + QStringLiteral(" ein.")},
        Case{site, std::nullopt,
             QStringLiteral("Verfolgen Sie den Status Ihrer Reparatur online:\nBesuchen Sie hierzu "
                            "einfach die Website \"https://status.example.de\" und geben Sie ") +
                 numbers + QStringLiteral(" ein.")},
        Case{std::nullopt, app,
             QStringLiteral("Verfolgen Sie den Status Ihrer Reparatur online:\nLaden Sie sich "
                            "hierzu einfach die App unter \"https://example.de/app\" herunter und "
                            "geben Sie ") +
                 numbers + QStringLiteral(" ein.")},
        Case{std::nullopt, std::nullopt,
             QStringLiteral("Fragen Sie bei uns nach dem Status Ihrer Reparatur und nennen Sie ") +
                 numbers + QStringLiteral(".")}}) {
    // Whole texts are compared, so a wrong line break or a missing blank around the numbers fails
    // as well.
    EXPECT_EQ(kioskStatusStepText({.jobNumber = QStringLiteral("42"),
                                   .date = QStringLiteral("05.03.2026"),
                                   .customerNumber = QStringLiteral("101"),
                                   .storeNumber = QStringLiteral("7"),
                                   .statusPage = c.statusPage,
                                   .app = c.app}),
              c.text);
  }
  // A setting that is no web address is left out like a missing one.
  for (const auto& [value, kept] : {std::pair{"https://status.example.de", true},
                                    std::pair{"status.example.de", false},
                                    std::pair{"file:///etc/passwd", false}, std::pair{"", false}}) {
    // The setting object lives for one turn of the loop, and the link is read within that turn, so
    // it meets this turn's value.
    ScopedEnv setting("KORVANTO_STATUS_PAGE_URL", std::string(value));
    // A host name without a scheme and a file URL both count as no link. The second is a
    // well-formed URL, so the scheme has to be looked at as well.
    EXPECT_EQ(statusPageLink().has_value(), kept) << value;
  }
}

// The walk goes forward over a maker with sub-groups, back to the start, then over a maker without
// them. It relies on inline handling: an add() has finished its work when it returns, so the next
// line already reads the new state.
TEST_F(KioskUiTest, ChoicesStepForwardAndBackAsTheCatalogueAllows) {
  auto bloc = loadedBloc();
  const KioskState loaded = bloc->state();
  // Five devices share two groups; repeated names fold into one entry.
  EXPECT_EQ(loaded.groups, (std::vector<std::string>{"Smartphone", "Tablet"}));
  ASSERT_TRUE(loaded.statusElement);
  // The shop has a single status record, the one SetUp() files, and loading must have picked it up
  // along with the catalogue.
  EXPECT_EQ(loaded.statusElement->id, statusId);

  bloc->add(KioskChangeGroup{"Smartphone"});
  EXPECT_EQ(bloc->state().status, KioskStatus::selectManufacturer);
  ASSERT_EQ(bloc->state().validManufacturers.size(), 2u);
  bloc->add(KioskChangeManufacturer{"Acme"});
  // Of this maker's smartphones two sit under "S-Serie" and "Basic" has no sub-group, so there is
  // something to tell apart and the step is shown.
  EXPECT_EQ(bloc->state().status, KioskStatus::selectTag);
  EXPECT_EQ(bloc->state().validTags, (std::vector<std::string>{"S-Serie", "*"}));
  bloc->add(KioskChangeTag{"S-Serie"});
  // "Alpha Plus" goes one level deeper and "Alpha" ends here, hence "Plus" and "*".
  EXPECT_EQ(bloc->state().validTags, (std::vector<std::string>{"Plus", "*"}));
  bloc->add(KioskChangeTag{"S-Serie"});  // the same text again: the level stays
  // Appending the tag again would leave {"S-Serie", "S-Serie"}, a path that none of the devices
  // has.
  EXPECT_EQ(bloc->state().tags, (std::vector<std::string>{"S-Serie"}));
  bloc->add(KioskChangeTag{"Plus"});
  // After "Plus" one phone remains and no deeper level exists, so the sub-groups give way to the
  // models.
  EXPECT_EQ(bloc->state().status, KioskStatus::selectModell);

  // Back from the model step after two levels: the level-1 choice is offered again.
  struct Back {
    KioskStatus status;
    std::vector<std::string> tags;
  };
  // Each entry is the state after one step back: "Plus" is dropped, then "S-Serie", then the
  // makers appear, then the groups. The fifth entry repeats the fourth because nothing lies before
  // the first step.
  for (const auto& expected :
       std::vector<Back>{{KioskStatus::selectTag, {"S-Serie"}},
                         {KioskStatus::selectTag, {}},
                         {KioskStatus::selectManufacturer, {}},
                         {KioskStatus::selectGroup, {}},
                         {KioskStatus::selectGroup, {}}}) {
    bloc->add(KioskLastStep{});
    EXPECT_EQ(bloc->state().status, expected.status);
    EXPECT_EQ(bloc->state().tags, expected.tags);
  }
  EXPECT_EQ(bloc->state().group, "Smartphone");  // nothing is cleared going back

  // A manufacturer without sub-groups skips that step, both ways.
  bloc->add(KioskChangeGroup{"Smartphone"});
  bloc->add(KioskChangeManufacturer{"Zeta"});
  // "Z1" carries no tags, so there is no sub-group to offer and the models follow at once. Going
  // back must not stop at an empty tag step either.
  EXPECT_EQ(bloc->state().status, KioskStatus::selectModell);
  bloc->add(KioskLastStep{});
  EXPECT_EQ(bloc->state().status, KioskStatus::selectManufacturer);

  // Jumps go back only.
  bloc->add(KioskChangeDevice{deviceNamed(bloc->state(), "Alpha")});
  // The event carries the whole device, so a phone of another maker than the chosen one is
  // accepted and leads straight to the faults.
  EXPECT_EQ(bloc->state().status, KioskStatus::selectErrors);
  // The summary lies ahead of the fault step, so this jump is dropped; the one to the groups below
  // leads back and is taken.
  bloc->add(KioskJumpStep{KioskStatus::summary});
  EXPECT_EQ(bloc->state().status, KioskStatus::selectErrors);
  bloc->add(KioskJumpStep{KioskStatus::selectGroup});
  EXPECT_EQ(bloc->state().status, KioskStatus::selectGroup);
  bloc->close();
}

// The sum is written on the way from the faults to the details. For "Alpha" 49.5 and 80 add up to
// 129.5, written as "129,50" with a decimal comma and two digits, and it replaces a typed "50".
TEST_F(KioskUiTest, FaultsOfferedAndThePriceSumWritten) {
  struct Case {
    std::string model;
    std::vector<std::string> faults;
    std::string typed;  // in "Freigabe bis" before
    std::string written;
  };
  for (const auto& c : std::vector<Case>{
           {"Alpha", {"Display", "Akku"}, "", "129,50"},
           {"Alpha", {"Display", "Akku"}, "50", "129,50"},
           {"Alpha", {"Sonstiges"}, "", ""},  // no price: nothing to approve yet
           {"Alpha", {"Sonstiges"}, "75,5", "75,5"},  // a sum of 0 keeps what was typed
           {"Basic", {"Display"}, "", ""},
       }) {
    // A new container per row keeps the chosen faults and the typed text of one row out of the
    // next.
    auto bloc = loadedBloc();
    bloc->add(KioskChangeDevice{deviceNamed(bloc->state(), c.model)});
    std::vector<std::string> offered;
    for (const auto& e : bloc->state().validErrors) offered.push_back(e.name);
    if (c.model == "Alpha")  // disabled for the model: not offered; no price entry: offered
      EXPECT_EQ(offered, (std::vector<std::string>{"Display", "Akku", "Sonstiges"}));
    else
      EXPECT_EQ(offered.size(), 4u);
    // The faults are looked up after the device is chosen, because choosing it is what loads them.
    for (const auto& name : c.faults) bloc->add(KioskSelectError{faultNamed(bloc->state(), name)});
    // Typed before the step is taken, since the step decides what becomes of it: a sum above 0
    // overwrites the field, a sum of 0 leaves it untouched and unformatted, as "75,5" shows.
    bloc->state().texts.repairCost->setText(c.typed);
    bloc->add(KioskNextStep{});
    EXPECT_EQ(bloc->state().status, KioskStatus::enterDetails) << c.model;
    EXPECT_EQ(bloc->state().texts.repairCost->text(), c.written) << c.model << " " << c.typed;
    bloc->close();
  }
  // Choosing a fault twice takes it away again.
  auto bloc = loadedBloc();
  bloc->add(KioskChangeDevice{deviceNamed(bloc->state(), "Alpha")});
  // Taken before the first choice and sent twice: the second time it must be recognised as the
  // same fault, although the selection has changed in between.
  const Error shown = faultNamed(bloc->state(), "Display");
  bloc->add(KioskSelectError{shown});
  bloc->add(KioskSelectError{faultNamed(bloc->state(), "Akku")});
  bloc->add(KioskSelectError{shown});
  // Display in, Akku in, Display out leaves one entry. The assert stops the test before the [0]
  // below could read from an empty list.
  ASSERT_EQ(bloc->state().selectedErrors.size(), 1u);
  EXPECT_EQ(bloc->state().selectedErrors[0].name, "Akku");
  bloc->close();
}

// Fills the check-in up to the summary, for the given customer.
void kioskFillToSummary(KioskBloc& bloc, const KioskState& loaded, const std::string& email) {
  // The events follow the order of the steps, and the container must handle them inside add(): the
  // lines further down read the state that the earlier ones left behind.
  bloc.add(KioskChangeGroup{"Smartphone"});
  bloc.add(KioskChangeManufacturer{"Acme"});
  bloc.add(KioskChangeTag{"S-Serie"});
  // "*" keeps the phones that end at "S-Serie", so "Alpha" stays on offer and "Alpha Plus" does
  // not.
  bloc.add(KioskChangeTag{"*"});
  bloc.add(KioskChangeDevice{KioskUiTest::deviceNamed(loaded, "Alpha")});
  // The fault comes from the current state and not from the one passed in, as the fault list is
  // read when the device is chosen.
  bloc.add(KioskSelectError{KioskUiTest::faultNamed(bloc.state(), "Display")});
  bloc.add(KioskNextStep{});
  // The shop forces a lock code. Field and event both receive it here; the approval test below
  // gets past this step with the event alone.
  bloc.state().texts.code->setText(std::string("1234"));
  bloc.add(KioskEnteredCode{"1234"});
  bloc.add(KioskNextStep{});
  const auto& t = bloc.state().texts;
  // The state holds pointers to the text fields, so setText() changes them directly and without an
  // event. The next step then works with what it finds in them.
  t.firstName->setText(std::string("Erika"));
  t.lastName->setText(std::string("Muster"));
  t.street->setText(std::string("Hauptstr. 1"));
  t.plz->setText(std::string("12345"));
  t.city->setText(std::string("Musterstadt"));
  t.email->setText(email);
  // Leaving the customer data also searches the stored customers for what was typed, so a test
  // that filed a matching record beforehand has it linked from here on.
  bloc.add(KioskNextStep{});
}

// A signature as the pad sends it: a small black PNG.
std::string kioskSignaturePng() {
  QImage image(30, 10, QImage::Format_ARGB32);
  // A new QImage has uninitialised pixels; without the fill the picture could differ from run to
  // run.
  image.fill(Qt::black);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  // QImage::save() needs a device that is open for writing. The buffer writes into the byte array,
  // which therefore has to outlive it.
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  // The copy goes by length, so the zero bytes inside a PNG do not cut it short.
  return bytes.toStdString();
}

// "Freigabe bis" left empty is no approval: not on the summary, not signed, not on the job.
TEST_F(KioskUiTest, AnEmptyApprovalStaysEmptyUpToTheJob) {
  // A row follows one amount through the field, the summary, the consent and the stored job.
  // "79,5" becomes "79,50 €" for the guest and "79.50", with a decimal point, on the job. Blanks
  // alone count as empty. A typed "0" stays an amount on the summary and the job, yet gives no
  // approval line to sign.
  struct Case {
    bool online;
    const char* model;
    std::string typed;        // in "Freigabe bis" on the details step
    QString summary;          // the summary's line
    QString signedFor;        // the consent's approval line; "" none
    std::string stored;       // the job's repairCost
  };
  const std::vector<Case> cases = {
      {false, "Basic", "", QStringLiteral("Freigabe bis: "), QString(), ""},
      {true, "Basic", "", QStringLiteral("Freigabe bis: "), QString(), ""},
      {false, "Basic", "  ", QStringLiteral("Freigabe bis: "), QString(), ""},
      {false, "Basic", "79,5", QStringLiteral("Freigabe bis: 79,50 €"),
       QStringLiteral("- Freigabe der Reparatur bis zu einem Preis von 79,50 €"), "79.50"},
      {true, "Alpha", "", QStringLiteral("Freigabe bis: 49,50 €"),
       QStringLiteral("- Freigabe der Reparatur bis zu einem Preis von 49,50 €"), "49.50"},
      {false, "Basic", "0", QStringLiteral("Freigabe bis: 0,00 €"), QString(), "0.00"},
  };
  const std::string png = kioskSignaturePng();
  // The rows run against the same shop, so the filed jobs add up: one after the first row, six
  // after the last.
  long long jobsBefore = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.online ? "online " : "local ") + c.model + " \"" + c.typed + "\"");
    // Built here and not by loadedBloc(), because the row decides whether this is the online
    // kiosk. Inline handling is still needed, as the state is read right after the events.
    auto bloc = makeBloc(user, c.online, {}, BlocOptions{.inlineMode = true});
    bloc->add(KioskShopChanged{shop()});
    bloc->add(KioskChangeDevice{deviceNamed(bloc->state(), c.model)});
    bloc->add(KioskSelectError{faultNamed(bloc->state(), "Display")});
    bloc->add(KioskNextStep{});
    ASSERT_EQ(bloc->state().status, KioskStatus::enterDetails);
    // "Display" costs 49.5 on "Alpha"; "Basic" has no price list, so nothing can be suggested.
    EXPECT_EQ(bloc->state().texts.repairCost->text(),
              std::string(c.model) == "Alpha" ? "49,50" : "");  // only a price is suggested
    // Typed once the details step is reached and its suggestion is written. Typed before that, a
    // sum above 0 would replace it.
    if (!c.typed.empty()) bloc->state().texts.repairCost->setText(c.typed);
    bloc->add(KioskEnteredCode{"1234"});
    bloc->add(KioskNextStep{});
    const auto& t = bloc->state().texts;
    t.firstName->setText(std::string("Max"));
    t.lastName->setText(std::string("Muster"));
    t.street->setText(std::string("Weg 1"));
    t.plz->setText(std::string("12345"));
    t.city->setText(std::string("Musterstadt"));
    bloc->add(KioskNextStep{});
    ASSERT_EQ(bloc->state().status, KioskStatus::summary);
    // Index 3 is the approval line among the full job lines; a line added before it moves the
    // index.
    EXPECT_EQ(kioskJobLines(bloc->state(), true).at(3), c.summary);
    const QStringList consent = kioskConsentLines(bloc->state());
    // Filtering by the word and comparing the whole list also catches a second approval line, not
    // just a wrong one.
    const QStringList approvals = consent.filter(QStringLiteral("Freigabe"));
    EXPECT_EQ(approvals, c.signedFor.isEmpty() ? QStringList() : QStringList{c.signedFor});
    // Matters for the "0" row: its amount is on the summary but must appear nowhere in what the
    // guest signs.
    EXPECT_FALSE(consent.join('\n').contains(QStringLiteral("0,00")));
    bloc->add(KioskCreateJob{png});
    ASSERT_EQ(bloc->state().status, KioskStatus::submitted);
    // ASSERT_EQ evaluates its arguments once, so the increment inside the macro counts one job per
    // row.
    ASSERT_EQ(count(ids::jobs), ++jobsBefore);
    // Jobs of earlier rows are still in the collection, so this one is fetched by the number it
    // was just given.
    const Json job = server->listDocuments(shopDb, ids::jobs,
                                           {backend::Query::equal("number",
                                                                  bloc->state().job->number)})
                         .documents.at(0);
    EXPECT_EQ(job["repairCost"], c.stored);
    bloc->close();
  }
}

// A guest types his name and notes like markup: the summary shows them as typed.
TEST_F(KioskUiTest, TheSummaryShowsTypedTextAsTyped) {
  auto bloc = loadedBloc();
  kioskFillToSummary(*bloc, bloc->state(), "erika@example.de");
  ASSERT_EQ(bloc->state().status, KioskStatus::summary);
  // The markup goes in once the summary is reached, and the cards are built afterwards, so they
  // take it from the fields.
  bloc->state().texts.lastName->setText(kTypedBold);
  bloc->state().texts.notes->setText(kTypedLink);
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  // Full and short cards share one window, and the counts below run over the labels of both.
  for (bool full : {true, false}) layout->addWidget(makeKioskSummaryCards(bloc, full, &window));
  window.resize(900, 900);
  window.show();
  // Waiting for the notes gives the window time to show its labels; the name is then checked
  // without a second wait.
  ASSERT_TRUE(waitFor([&] { return labelsShowingAsTyped(&window, kTypedLink) >= 1; }));
  EXPECT_GE(labelsShowingAsTyped(&window, kTypedBold), 1);  // "Name: Erika Max <b>…"
  bloc->close();
}

// Two signatures that must file nothing come first, then a good one, then attempts to submit again
// or to leave the confirmation backwards. Through all of it the shop may end up with one job.
TEST_F(KioskUiTest, OneJobPerCheckInAndNoWayBackFromTheConfirmation) {
  auto bloc = loadedBloc();
  kioskFillToSummary(*bloc, bloc->state(), "erika@example.de");
  ASSERT_EQ(bloc->state().status, KioskStatus::summary);
  // An empty signature files nothing.
  bloc->add(KioskCreateJob{""});
  EXPECT_EQ(count(ids::jobs), 0);
  // Just the eight-byte PNG signature without image data: it is not empty, so it goes further than
  // the empty one and ends in an error message.
  const std::string png = "\x89PNG\r\n\x1a\n";  // refused by the service: not a picture
  bloc->add(KioskCreateJob{png});
  // The refusal leaves the guest on the summary with his entries, so he can sign again. The
  // message is compared by its fixed start, as the cause follows in brackets.
  EXPECT_EQ(bloc->state().status, KioskStatus::summary);
  EXPECT_TRUE(bloc->state().message->starts_with("Fehler beim Übermitteln des Auftrags ("));

  const std::string bytes = kioskSignaturePng();
  bloc->add(KioskCreateJob{bytes});
  ASSERT_EQ(bloc->state().status, KioskStatus::submitted);
  // The store's counters stand at 41 and 100, so the first job gets 42 and the first customer 101.
  // The refused picture has used up neither number.
  EXPECT_EQ(bloc->state().job->number, "42");
  EXPECT_EQ(bloc->state().customer->number, "101");
  // Neither a second submission nor a way back files another job.
  bloc->add(KioskCreateJob{bytes});
  bloc->add(KioskLastStep{});
  EXPECT_EQ(bloc->state().status, KioskStatus::submitted);
  // Both jumps lead backwards, which is allowed from the steps before; after submission they are
  // dropped too.
  bloc->add(KioskJumpStep{KioskStatus::summary});
  bloc->add(KioskJumpStep{KioskStatus::selectGroup});
  EXPECT_EQ(bloc->state().status, KioskStatus::submitted);
  bloc->add(KioskCreateJob{bytes});
  // By now the valid signature has been sent three times, and one job exists.
  EXPECT_EQ(count(ids::jobs), 1);

  // Starting over is the way out of the confirmation. Texts, password, customer, job, device and
  // group must be gone, so that the next guest finds nothing of the last one.
  bloc->add(KioskReset{});
  const KioskState next = bloc->state();
  EXPECT_EQ(next.status, KioskStatus::selectGroup);
  for (const auto* text : next.texts.all()) EXPECT_EQ(text->text(), "");
  EXPECT_EQ(next.password, "");
  EXPECT_FALSE(next.customer || next.job || next.device || next.group);
  EXPECT_EQ(next.groups.size(), 2u);  // the catalogue stays
  bloc->close();
}

TEST_F(KioskUiTest, TheMatchLinksTheStoredCustomerAndKeepsWhatWasTyped) {
  // Name and address equal what kioskFillToSummary() types, while e-mail and telephone differ. A
  // hit therefore rests on name and address, and copied contact data would show.
  const std::string erika = add(ids::customers, {{"number", "55"},
                                                 {"firstName", "Erika"},
                                                 {"lastName", "Muster"},
                                                 {"street", "Hauptstr. 1"},
                                                 {"plz", "12345"},
                                                 {"city", "Musterstadt"},
                                                 {"email", "alt@example.de"},
                                                 {"telephone", "030 999"},
                                                 {"category", "Kunde"}});
  auto bloc = loadedBloc();
  kioskFillToSummary(*bloc, bloc->state(), "neu@example.de");
  ASSERT_EQ(bloc->state().status, KioskStatus::summary);
  ASSERT_TRUE(bloc->state().customer);
  EXPECT_EQ(bloc->state().customer->id, erika);
  // The hit links the record by its id. Its contact data goes neither into the fields nor into the
  // customer that the state holds.
  EXPECT_EQ(bloc->state().texts.email->text(), "neu@example.de");
  EXPECT_EQ(bloc->state().texts.telephone->text(), "");
  EXPECT_EQ(bloc->state().customer->email.value_or(""), "");

  // A later run without a hit drops the link.
  bloc->add(KioskJumpStep{KioskStatus::enterCustomerData});
  // Another city is enough to miss the stored record, and going forward again must repeat the
  // search instead of keeping the earlier hit.
  bloc->state().texts.city->setText(std::string("Anderswo"));
  bloc->add(KioskNextStep{});
  EXPECT_FALSE(bloc->state().customer);
  bloc->close();
}

TEST_F(KioskUiTest, AChangedShopRecordKeepsTheCustomerWhereHeIs) {
  auto bloc = loadedBloc();
  bloc->add(KioskChangeGroup{"Smartphone"});
  bloc->add(KioskChangeManufacturer{"Zeta"});
  bloc->add(KioskChangeDevice{deviceNamed(bloc->state(), "Z1")});
  // A new device elsewhere: a reload would show it in the catalogue.
  device("Smartphone", "Zeta", "Z2", {}, std::nullopt);
  KioskShop changed = shop();
  changed.store->storeName = "Werkstatt (Statistik neu)";
  bloc->add(KioskShopChanged{changed});
  EXPECT_EQ(bloc->state().status, KioskStatus::selectErrors);
  // The fixture files five devices and "Z2" is the sixth: still five means that the new record was
  // taken over without reading the catalogue again.
  EXPECT_EQ(bloc->state().devices.size(), 5u);
  EXPECT_EQ(bloc->state().shop.store->storeName, "Werkstatt (Statistik neu)");
  // An asked-for reload (the retry) keeps the step too.
  bloc->add(KioskLoadDevices{});
  EXPECT_EQ(bloc->state().status, KioskStatus::selectErrors);
  // Now the catalogue has been read again, so "Z2" is in it, and the guest still stands at his
  // faults.
  EXPECT_EQ(bloc->state().devices.size(), 6u);
  bloc->close();
}

TEST_F(KioskUiTest, AFailedLoadIsTheErrorStepAndTheRetryLoadsAgain) {
  auto bloc = loadedBloc();
  bloc->add(KioskChangeGroup{"Smartphone"});
  bloc->add(KioskChangeManufacturer{"Zeta"});
  setStore({{"storeSpecificDatabase", ""}});  // the service now refuses the shop
  // Choosing a device reads the faults from the service, so this is where the refusal shows.
  bloc->add(KioskChangeDevice{deviceNamed(bloc->state(), "Z1")});
  EXPECT_EQ(bloc->state().status, KioskStatus::error);
  EXPECT_EQ(bloc->state().message, "Fehler beim Laden der Fehler");
  setStore({{"storeSpecificDatabase", shopDb}});
  // The retry repeats the load for the device already chosen: the guest lands on its faults and
  // not back at the start.
  bloc->add(KioskRetry{});
  EXPECT_EQ(bloc->state().status, KioskStatus::selectErrors);
  // "Z1" has no price list, so none of the four faults is switched off for it.
  EXPECT_EQ(bloc->state().validErrors.size(), 4u);
  bloc->close();
}

}  // namespace
}  // namespace korvanto::test

namespace korvanto::test {
namespace {

// "Stammkunde": the kiosk is told who the customer is and which device he brought last
// time, and fills in only what the guest typed; the address and contacts he types himself.
TEST_F(KioskUiTest, ARegularCustomerIsLinkedWithoutHisStoredDataShown) {
  const std::string erika = add(ids::customers, {{"number", "55"},
                                                 {"firstName", "Erika"},
                                                 {"lastName", "Muster"},
                                                 {"street", "Hauptstr. 1"},
                                                 {"plz", "12345"},
                                                 {"city", "Musterstadt"},
                                                 {"email", "alt@example.de"},
                                                 {"telephone", "030 999"},
                                                 {"category", "Kunde"}});
  // The earlier job ties the facts together: the serial "SN-77", the customer's id and the
  // device's id. Surname and serial lead to this job, and through it to both records.
  add(ids::jobs, {{"number", "7"},
                  {"numberValue", 7},
                  {"customer", "Erika Muster"},
                  {"customerID", erika},
                  {"imei", "SN-77"},
                  {"deviceID", alpha}});
  auto bloc = loadedBloc();
  bloc->add(KioskMatchRegularCustomer{"Muster", "SN-77"});
  const KioskState s = bloc->state();
  ASSERT_TRUE(s.customer) << s.message.value_or("");
  EXPECT_EQ(s.customer->id, erika);
  // The device is known from the job, so the guest skips group, maker, sub-group and model.
  EXPECT_EQ(s.status, KioskStatus::selectErrors);
  ASSERT_TRUE(s.device);
  EXPECT_EQ(s.device->id, alpha);
  EXPECT_EQ(s.texts.lastName->text(), "Muster");
  EXPECT_EQ(s.texts.imeiSn->text(), "SN-77");
  // Surname and serial are what he entered; the stored first name, address and contacts stay out
  // of the fields. The list holds addresses of the fields' pointers, hence the double dereference.
  for (const auto* typedByHim : {&s.texts.firstName, &s.texts.street, &s.texts.plz,
                                 &s.texts.city, &s.texts.email, &s.texts.telephone})
    EXPECT_EQ((*typedByHim)->text(), "");
  bloc->close();
}

// The first-run wizard's device packages bring devices and no records of their makers:
// the kiosk offers every maker of the group all the same, the shop's own records where
// it has them.
TEST_F(KioskUiTest, EveryMakerOfTheShippedTemplatesHasATile) {
  server->createDatabase(ids::templateDatabase, "templates", "");
  // Signed-in users get read access to the two template collections, because the upload below runs
  // as the shop's user and not as the server.
  for (const char* c : {ids::deviceCategories, ids::faultCategories})
    server->createCollection(ids::templateDatabase, c, c, {"read(\"users\")"});
  provisioning::makeStrict(*server);
  ASSERT_GT(provisioning::installTemplates(*server), 0);
  // The repository is handed its way of waiting. The lambda ignores the time asked for and sleeps
  // 5 ms, which keeps the test short.
  AppwriteFileHandlingRepository files(user, [](std::chrono::milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  });
  for (const char* kvx : {"template_devices_apple_iphone", "template_devices_samsung"})
    files.uploadKvx(false, std::nullopt, std::string(kvx));

  // Created after the uploads, since the catalogue is read when the shop arrives and later changes
  // do not show without a reload.
  auto bloc = loadedBloc();
  EXPECT_GT(bloc->state().devices.size(), 66u);
  bloc->add(KioskChangeGroup{"Smartphone"});
  std::vector<std::string> makers;
  for (const auto& m : bloc->state().validManufacturers) makers.push_back(m.manufacturer);
  // Makers with a record and makers known from their devices alone come out as one sorted list,
  // without duplicates.
  EXPECT_EQ(makers, (std::vector<std::string>{"Acme", "Apple", "Samsung", "Zeta"}));
  bloc->add(KioskChangeManufacturer{"Samsung"});
  EXPECT_EQ(bloc->state().validDevices.size(), 40u);
  bloc->close();
}

}  // namespace
}  // namespace korvanto::test
