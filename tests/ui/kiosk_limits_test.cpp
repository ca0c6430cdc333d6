// What the kiosk takes is what the shop can keep: its limited texts refuse to go on past
// the job editor's limits, names arrive as typed, and the confirmation names no file of
// the shop's computer.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QTest>
#include <QTextEdit>

#include "components/text_field.h"
#include "core/utils/job_text_limits.h"
#include "ui/kiosk_fixture.h"

namespace korvanto::test {
namespace {

class KioskLimitsTest : public KioskUiTest {
 protected:
  std::unique_ptr<KioskEntry> entry;

  // The online kiosk (its confirmation has the most to say) on the details step.
  void openOnDetails(KioskOptions options) {
    KioskShop current = shop();
    current.store->forcePin = false;
    options.storeId = storeId;
    options.loadShop = [current](const std::string&) { return current; };
    auto bloc = makeBloc(user, true, std::move(options));
    entry = std::make_unique<KioskEntry>(bloc, KioskEntryOptions{});
    entry->resize(1200, 900);
    entry->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(entry.get()));
    ASSERT_TRUE(waitFor([&] { return bloc->state().catalogueShop == storeId; }));
    entry->openHost();
    bloc->add(KioskChangeGroup{"Smartphone"});
    bloc->add(KioskChangeManufacturer{"Zeta"});
    bloc->add(KioskChangeDevice{deviceNamed(bloc->state(), "Z1")});
    ASSERT_TRUE(waitFor([&] { return bloc->state().validErrors.size() == 4; }));
    bloc->add(KioskSelectError{faultNamed(bloc->state(), "Display")});
    bloc->add(KioskNextStep{});
    ASSERT_TRUE(waitFor([&] { return shown(entry.get(), "kioskStep.notes") != nullptr; }));
  }
  CustomTextField* field(const char* name) {
    return entry->findChild<CustomTextField*>(QString::fromLatin1(name) + QStringLiteral("Field"));
  }
  KioskStatus status() { return entry->bloc()->state().status; }
  void pressNext() {
    auto* next = shown(entry.get(), "kioskStep.next");
    ASSERT_NE(next, nullptr);
    QTest::mouseClick(next, Qt::LeftButton);
  }
};

TEST_F(KioskLimitsTest, LimitedTextsStopTheStepUntilShortAndArriveWhole) {
  std::string savedTo;
  openOnDetails({.saveReceipt = [&](const Job& job, const Customer&, const Device&, const Store&,
                                    const std::string&) {
    savedTo = "/home/werkstatt/Downloads/Auftrag_" + job.number + ".pdf";
    return savedTo;
  }});
  struct Limited {
    const char* name;
    KioskText* text;
    int limit;
    QString message;
  };
  const auto& t = entry->bloc()->state().texts;
  const std::vector<Limited> limited{
      {"kioskStep.errorNotes", t.errorNotes.get(), job_text_limit::errorNotes,
       QStringLiteral("Fehlerergänzung darf höchstens 500 Zeichen lang sein")},
      {"kioskStep.reference", t.reference.get(), job_text_limit::reference,
       QStringLiteral("Referenz darf höchstens 255 Zeichen lang sein")},
      {"kioskStep.notes", t.notes.get(), job_text_limit::notes,
       QStringLiteral("Sonstige Bemerkungen darf höchstens 1000 Zeichen lang sein")},
  };
  for (const auto& l : limited) {
    SCOPED_TRACE(l.name);
    // One letter typed after the rest, as the customer's last key press.
    const QString over = QString(l.limit + 99, QLatin1Char('a'));
    l.text->setText(over);
    ASSERT_TRUE(waitFor([&] { return field(l.name)->text() == over; }));
    QTest::keyClick(field(l.name)->editor(), Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(field(l.name)->editor(), Qt::Key_End);
    QTest::keyClicks(field(l.name)->editor(), QStringLiteral("x"));
    pressNext();
    EXPECT_EQ(field(l.name)->error(), l.message);
    EXPECT_TRUE(field(l.name)->editor()->hasFocus());
    // The step stays, the text is kept for the customer to shorten.
    entry->bloc()->add(KioskNextStep{});
    ASSERT_TRUE(waitUntilHandled(entry->bloc()));
    EXPECT_EQ(status(), KioskStatus::enterDetails);
    EXPECT_EQ(l.text->qtext(), over + QStringLiteral("x"));
    // Shortened to the limit, with a letter the counter counts as one.
    const QString fits = QString(l.limit - 1, QLatin1Char('a')) + QStringLiteral("🙂");
    l.text->setText(fits);
    ASSERT_TRUE(waitFor([&] { return field(l.name)->text() == fits; }));
  }
  pressNext();
  EXPECT_EVENTUALLY_EQ(status(), KioskStatus::enterCustomerData);

  // Names keep what was typed, an emoji too.
  ASSERT_TRUE(waitFor([&] { return shown(entry.get(), "kioskStep.firstName") != nullptr; }));
  const QString kiki = QStringLiteral("Kiki 🙂");
  auto* first = field("kioskStep.firstName");
  first->input()->setFocus();
  QTest::keyClicks(first->input(), QStringLiteral("Kiki "));
  // What a keyboard or an emoji picker hands over: the whole character at once, as a
  // key or as an input method's text.
  QKeyEvent key(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QStringLiteral("🙂"));
  QApplication::sendEvent(first->input(), &key);
  EXPECT_EQ(first->text(), kiki);
  first->input()->backspace();
  QInputMethodEvent compose;
  compose.setCommitString(QStringLiteral("🙂"));
  QApplication::sendEvent(first->input(), &compose);
  EXPECT_EQ(first->text(), kiki);
  t.lastName->setText(std::string("Muster"));
  t.street->setText(std::string("Weg 1"));
  t.plz->setText(std::string("20095"));
  t.city->setText(std::string("Hamburg"));
  ASSERT_TRUE(waitFor([&] { return field("kioskStep.city")->text() == QStringLiteral("Hamburg"); }));
  pressNext();
  EXPECT_EVENTUALLY_EQ(status(), KioskStatus::summary);
  QImage signature(60, 20, QImage::Format_ARGB32);
  signature.fill(Qt::black);
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  signature.save(&buffer, "PNG");
  entry->bloc()->add(KioskCreateJob{png.toStdString()});
  ASSERT_TRUE(waitFor([&] { return status() == KioskStatus::submitted; }))
      << entry->bloc()->state().message.value_or("-");

  const Json job = server->listDocuments(shopDb, ids::jobs, {}).documents.at(0);
  EXPECT_EQ(job.value("errorNotes", ""), t.errorNotes->text());
  EXPECT_EQ(job.value("reference", ""), t.reference->text());
  EXPECT_EQ(job.value("notes", ""), t.notes->text());
  const Json customer = server->listDocuments(shopDb, ids::customers, {}).documents.at(0);
  EXPECT_EQ(customer.value("firstName", ""), kiki.toStdString());

  // The confirmation tells the customer what to do, not where the shop keeps its files.
  ASSERT_FALSE(savedTo.empty());
  ASSERT_TRUE(waitFor([&] { return shown(entry.get(), "kioskStep.step3") != nullptr; }));
  for (auto* label : entry->findChildren<QLabel*>()) {
    if (!label->isVisibleTo(entry.get())) continue;
    EXPECT_FALSE(label->text().contains(QStringLiteral("/home/werkstatt")) ||
                 label->text().contains(QStringLiteral("Gespeichert unter")))
        << label->text().toStdString();
  }
}

}  // namespace
}  // namespace korvanto::test
