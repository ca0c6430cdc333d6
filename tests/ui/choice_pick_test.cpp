// The job form's choice fields pick what the user meant: typed words lead to the record
// whose own name they begin, a click into a field brings its list back, Escape on a list
// leaves the back arrow alone, and the message for text that names no record fits a
// phone-wide form. Over the real page, container and shop, with a shop's long records.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <map>

#include "components/custom_dialog.h"
#include "components/layout_mode.h"
#include "core/cache.h"
#include "ui/add_job_screen_fixture.h"

namespace korvanto::test {
namespace {

class ChoicePickTest : public AddJobPage {
 protected:
  Error display;
  std::map<std::string, Customer> people;  // by last name

  void SetUp() override {
    AddJobPage::SetUp();
    Error e;
    e.name = "Display gebrochen";
    display = repos.error->createError(e);
    const std::pair<const char*, const char*> models[] = {
        {"Apple", "iPhone 13"},        {"Apple", "iPhone 13 mini"},
        {"Apple", "iPhone 13 Pro"},    {"Apple", "iPhone 13 Pro Max"},
        {"Samsung", "Galaxy S21 Ultra 5G"}, {"Samsung", "Galaxy A52s 5G"}};
    for (const auto& [maker, model] : models) device("Smartphone", maker, model);
    device("Tablet", "Apple", "iPad Pro 12,9\" (5. Generation, 2021)");
    // By number the newer customer comes first; by name "berg" means the other one.
    customerNamed("Bernd", "Bergmann", "");
    customerNamed("Anna-Lena", "Rosenberg", "anna-lena.rosenberg@steuerberatung-example.de");
    customerNamed("Jonas", "Yıldız-Łukasik", "jonas.yildiz-lukasik@mobilfunk-grosshandel.example");
    cache().remove("createdCustomer");  // a new job would take the customer made last
  }
  void TearDown() override {
    setMobileMode(false);
    CustomTextField::waitForSuggestions();
    AddJobPage::TearDown();
  }

  void device(const std::string& group, const std::string& maker, const std::string& model) {
    Device d;
    d.group = group;
    d.manufacturer = maker;
    d.modell = model;
    repos.device->createDevice(d);
    cache().remove("createdDevice");
  }
  void customerNamed(const std::string& first, const std::string& last, const std::string& mail) {
    Customer c = Customer::empty();
    c.firstName = first;
    c.lastName = last;
    c.firm = "Großhandel für Mobilfunkzubehör Rhein-Neckar GmbH & Co. KG";
    if (!mail.empty()) c.email = mail;
    c.street = "Wilhelm-Leuschner-Straße 117";
    c.category = "Kunde";
    people[last] = repos.customer->createCustomer(c);
  }
  QString textOf(const std::string& last) {
    return QString::fromStdString(people.at(last).toString());
  }

  // The answer for the text in the field is in.
  void waitForAnswer(CustomTextField* f) {
    ASSERT_TRUE(waitFor([&] { return !f->suggestionsPending() && f->shownResult(); }));
  }
  QWidget* row(CustomTextField* f, int i) {
    return screen->window()->findChild<QWidget*>(f->input()->objectName() + ".suggestion" +
                                                 QString::number(i));
  }
  QString rowText(CustomTextField* f, int i) {
    QWidget* r = row(f, i);
    auto* label = r ? r->findChild<QLabel*>() : nullptr;
    return label ? label->property("fullText").toString() : QString();
  }
  // Types over the whole text of a field that has the focus.
  void typeOver(CustomTextField* f, const QString& text) {
    f->editor()->setFocus(Qt::TabFocusReason);
    f->input()->selectAll();
    for (const QChar ch : text) {
      if (ch.unicode() < 0x100)
        QTest::keyClick(f->editor(), ch.toLatin1());
      else  // no key of its own on a German keyboard: its text, as an input method gives it
        QTest::sendKeyEvent(QTest::Click, f->editor(), Qt::Key_unknown, QString(ch), {});
    }
    waitForAnswer(f);
  }
  // A new job that would save but for the given fields left empty.
  void openJobWithout(const QStringList& empty) {
    openPage({}, false);
    if (!empty.contains("job.kunde")) bloc->add(ChangeData{.createdCustomer = customer});
    if (!empty.contains("job.geraet")) bloc->add(ChangeData{.createdDevice = phone});
    bloc->add(AddErrorToList{display});
    settle();
    field("job.imei")->setText(QStringLiteral("351234567890123"));
  }
};

// Enter takes the highlighted row: the record whose own name (a device's model, not its
// maker or group) begins with every typed word; a maker typed whole counts too. Words
// found only inside other words highlight nothing, and Enter then takes nothing.
TEST_F(ChoicePickTest, TypedWordsHighlightTheRecordWhoseOwnNameTheyBegin) {
  struct Case {
    const char* field;
    QString typed;
    QStringList leading;  // the first rows, the first of them highlighted; none: no highlight
  };
  const QString iPhone = QStringLiteral("Smartphone   Apple iPhone 13");
  const Case cases[] = {
      {"job.geraet", "iphone 13 p", {iPhone + " Pro", iPhone + " Pro Max"}},
      {"job.geraet", "13 PRO MAX", {iPhone + " Pro Max"}},
      {"job.geraet", "apple 13 mini", {iPhone + " mini"}},
      {"job.geraet", "galaxy ultra", {"Smartphone   Samsung Galaxy S21 Ultra 5G"}},
      {"job.geraet", "ipad 12,9", {"Tablet   Apple iPad Pro 12,9\" (5. Generation, 2021)"}},
      {"job.geraet", "iphone 13 s", {}},  // "s" only begins "Smartphone", the group
      {"job.geraet", "phone", {}},
      {"job.kunde", "berg", {textOf("Bergmann")}},
      {"job.kunde", "Łukasik", {textOf("Yıldız-Łukasik")}},
      {"job.kunde", "enberg", {}},
  };
  openJobWithout({"job.kunde", "job.geraet"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed.toStdString());
    CustomTextField* f = field(c.field);
    typeOver(f, c.typed);
    ASSERT_TRUE(f->suggestionsShown());
    for (int i = 0; i < c.leading.size(); ++i) EXPECT_EQ(rowText(f, i), c.leading[i]) << i;
    EXPECT_EQ(f->highlightedRow(), c.leading.isEmpty() ? -1 : 0);
    for (int i = 0; i < f->rowCount(); ++i)
      EXPECT_EQ(row(f, i)->property("highlighted").toBool(), i == 0 && !c.leading.isEmpty());
    QTest::keyClick(f->editor(), Qt::Key_Return);
    settle();
    const bool isDevice = QString(c.field) == "job.geraet";
    const std::optional<QString> chosen =
        isDevice ? (bloc->state().device ? std::optional(QString::fromStdString(
                                               bloc->state().device->toString()))
                                         : std::nullopt)
                 : (bloc->state().customer ? std::optional(QString::fromStdString(
                                                 bloc->state().customer->toString()))
                                           : std::nullopt);
    if (c.leading.isEmpty()) {
      EXPECT_FALSE(chosen.has_value());
    } else {
      ASSERT_TRUE(chosen.has_value());
      EXPECT_EQ(*chosen, c.leading[0]);
    }
  }
}

// A save refused for an empty customer or device closes the lists so its messages can be
// read; a click into such a field brings its list back, whether the save left the focus
// there or in another field.
TEST_F(ChoicePickTest, AClickIntoAnEmptyFieldAfterARefusedSaveOpensItsList) {
  struct Case {
    QStringList empty;
    const char* clicked;
  };
  const Case cases[] = {
      {{"job.kunde"}, "job.kunde"},
      {{"job.geraet"}, "job.geraet"},
      {{"job.kunde", "job.geraet"}, "job.kunde"},
      {{"job.kunde", "job.geraet"}, "job.geraet"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.clicked + (" of " + c.empty.join(", ")).toStdString());
    openJobWithout(c.empty);
    click("job.save");
    settle();
    for (const QString& name : c.empty) {
      EXPECT_FALSE(field(name)->error().isEmpty()) << name.toStdString();
      EXPECT_FALSE(field(name)->suggestionsShown()) << name.toStdString();
    }
    CustomTextField* f = field(c.clicked);
    EXPECT_EQ(clickOnTop(c.clicked), f->input());
    ASSERT_TRUE(waitFor([&] { return f->suggestionsShown() && !f->suggestionsPending(); }));
    EXPECT_GE(f->shownResult()->entries.size(), 2u);
    EXPECT_EQ(f->highlightedRow(), -1);  // opened by a click, it chooses nothing yet
    // Escape closes it; the next click opens it again.
    QTest::keyClick(f->editor(), Qt::Key_Escape);
    EXPECT_FALSE(f->suggestionsShown());
    clickOnTop(c.clicked);
    EXPECT_TRUE(waitFor([&] { return f->suggestionsShown(); }));
  }
}

// Escape closes the open list; the first click on the back arrow then goes back (the
// typed job asks first), in every choice field.
TEST_F(ChoicePickTest, AfterEscapeClosesAListTheFirstClickOnBackIsTaken) {
  for (const char* name : {"job.kunde", "job.geraet", "job.zustand", "job.status"}) {
    SCOPED_TRACE(name);
    openJobWithout({});
    CustomTextField* f = field(name);
    typeOver(f, "a");
    ASSERT_TRUE(f->suggestionsShown());
    QTest::keyClick(f->editor(), Qt::Key_Escape);
    ASSERT_FALSE(f->suggestionsShown());
    ASSERT_TRUE(screen->isVisible());  // that Escape was the list's
    clickOnTop("job.back");
    ASSERT_TRUE(waitFor([&] { return !CustomDialog::openDialogs().empty(); }));
    for (auto* d : CustomDialog::openDialogs()) d->reject();
  }
}

// Text that names no record says where such records are made, by the settings tile a
// user clicks, and in a phone-wide form in at most two lines, however long the text.
TEST_F(ChoicePickTest, UnmatchedMessageNamesTheSettingsPageInTwoLinesAtPhoneWidth) {
  struct Case {
    const char* field;
    QString typed;
    QString tile;  // the settings tile, in its own words
  };
  const Case cases[] = {
      {"job.zustand", "Displayglas gesprungen, Rahmen leicht verkratzt", "Zustandsdatenbank"},
      {"job.status", "Wartet auf Ersatzteil vom Hersteller (Garantiefall)", "Statusverwaltung"},
      {"job.lagerfach", "Regal hinten links, oberstes Fach neben der Kasse", "Lagerfachverwaltung"},
      {"job.auftragsabwicklung", "Vor-Ort-Service beim Kunden mit Abholung und Versand",
       "Auftragsabwicklung"},
      {"job.auftragsabwicklung", "Vor-Ort-Service-Einsatzpauschale-Wochenende",
       "Auftragsabwicklung"},
  };
  mobile = true;
  setMobileMode(true);
  openPage({}, false, 480);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    CustomTextField* f = field(c.field);
    ASSERT_TRUE(f);
    typeOver(f, c.typed);
    QTest::keyClick(f->editor(), Qt::Key_Tab);
    settle();
    EXPECT_TRUE(f->error().endsWith(" Anlegen unter Einstellungen → " + c.tile + "."))
        << f->error().toStdString();
    auto* label = find<QLabel>(QString(c.field) + "Error");
    ASSERT_TRUE(label && label->isVisible());
    ASSERT_TRUE(waitFor([&] { return label->height() >= label->heightForWidth(label->width()); }));
    const int lines = (label->heightForWidth(label->width()) + label->fontMetrics().leading()) /
                      label->fontMetrics().lineSpacing();
    EXPECT_LE(lines, 2) << label->width() << " px";
    EXPECT_GT(label->width(), 300);  // the form's width, not a squeezed column
  }
}

}  // namespace
}  // namespace korvanto::test
