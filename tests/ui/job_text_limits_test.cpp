// The job editor's length limits hold for what is typed in it: a text stored past its
// limit (a kiosk job, an older program) holds up no other change, and a check's message
// goes once its field is filled in.
#include <gtest/gtest.h>

#include "core/utils/job_text_limits.h"
#include "core/utils/store_limits.h"
#include "ui/add_job_screen_fixture.h"

namespace korvanto::test {
namespace {

class JobTextLimitsTest : public AddJobPage {
 protected:
  Error display;

  void SetUp() override {
    AddJobPage::SetUp();
    Error e;
    e.name = "Display gebrochen";
    display = repos.error->createError(e);
  }
};

TEST_F(JobTextLimitsTest, TextsStoredAtOrPastTheirLimitsLetOtherChangesBeSaved) {
  struct Limited {
    const char* field;
    const char* key;
    int limit;
    QString message;
  };
  const std::vector<Limited> limited{
      {"job.fehlerErgaenzung", "errorNotes", job_text_limit::errorNotes,
       QStringLiteral("Fehlerergänzung darf höchstens 500 Zeichen lang sein")},
      {"job.referenz", "reference", job_text_limit::reference,
       QStringLiteral("Referenz darf höchstens 255 Zeichen lang sein")},
      {"job.notizen", "notes", job_text_limit::notes,
       QStringLiteral("Notizen darf höchstens 1000 Zeichen lang sein")},
      {"job.zustandErgaenzung", "conditionNotes", job_text_limit::conditionNotes,
       QStringLiteral("Zustandsergänzung darf höchstens 500 Zeichen lang sein")},
  };
  // At the limit with an emoji (one letter to the counter, two to a QString), as the
  // kiosk hands it in; 100 past it, as an older kiosk or program stored it.
  for (const int past : {0, 100}) {
    SCOPED_TRACE(past);
    const Job job = storedJob(accepted, [&](Job& j) { j.error = {display}; });
    Json texts;
    for (const auto& l : limited) {
      // The store itself keeps no longer reference.
      const int over = std::string_view(l.key) == "reference" ? 0 : past;
      texts[l.key] = std::string(static_cast<std::size_t>(l.limit + over - 1), 'a') + "🙂";
    }
    server->updateDocument(shopDb, ids::jobs, job.id, texts, std::nullopt);
    openExistingPage(storedJobById(job.id));
    for (const auto& l : limited)
      ASSERT_EQ(text(l.field).toStdString(), texts[l.key].get<std::string>()) << l.field;

    type("job.imei", "9");
    click("job.save");
    ASSERT_TRUE(waitSeen(AddJobStatus::saved));
    settle();
    Job stored = storedJobById(job.id);
    EXPECT_EQ(stored.imei, "3512345678901239");
    EXPECT_EQ(stored.errorNotes, texts["errorNotes"].get<std::string>());
    EXPECT_EQ(stored.notes, texts["notes"].get<std::string>());
    if (past == 0) continue;

    // A text past its limit once the user edited it is refused with the field's message,
    // and kept as typed.
    for (const auto& l : limited) {
      SCOPED_TRACE(l.field);
      forgetSeen();
      type(l.field, "b");
      click("job.save");
      settle();
      EXPECT_EQ(field(l.field)->error(), l.message);
      EXPECT_FALSE(wasSeen(AddJobStatus::saved));
      EXPECT_TRUE(text(l.field).endsWith(QStringLiteral("🙂b")));
      field(l.field)->setText(QString::fromStdString(texts[l.key].get<std::string>()));
    }
  }
}

// The editor's stored one-line texts stop where the store stops, every one at once, with
// the typing kept and nothing written; a reference of letters with accents is counted as
// the store counts it.
TEST_F(JobTextLimitsTest, StoredTextsPastTheStoreAreRefusedTogetherAtTheirFields) {
  const Job job = storedJob(accepted, [&](Job& j) { j.error = {display}; });
  openExistingPage(storedJobById(job.id));
  const QString over(store_limit::shortText + 1, QLatin1Char('x'));
  const QString accented = QStringLiteral("e\u0301").repeated(store_limit::shortText);
  struct Case {
    const char* field;
    QString typed;
    QString message;
  } cases[] = {
      {"job.farbe", over, QStringLiteral("Farbe: höchstens 255 Zeichen")},
      {"job.imei", over, QStringLiteral("IMEI / Seriennummer: höchstens 255 Zeichen")},
      {"job.referenz", accented,
       QStringLiteral("Referenz: höchstens 255 Zeichen (Emoji und Akzente zählen mehrfach)")},
      {"job.zubehoer", QString(store_limit::text + 1, QLatin1Char('z')),
       QStringLiteral("Zubehör: höchstens 65535 Zeichen")},
  };
  for (const auto& c : cases) field(c.field)->setText(c.typed);
  click("job.save");
  settle();
  EXPECT_FALSE(wasSeen(AddJobStatus::saved));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field);
    EXPECT_EQ(field(c.field)->error(), c.message);
    EXPECT_EQ(text(c.field), c.typed);
  }
  const Job stored = storedJobById(job.id);
  EXPECT_EQ(stored.imei, job.imei);
  EXPECT_EQ(stored.color, job.color);
  EXPECT_EQ(stored.reference, job.reference);

  // Zubehör keeps what the store keeps, far past a one-line text.
  for (const auto& c : cases) field(c.field)->setText(QString());
  field("job.imei")->setText(QStringLiteral("3512345678901239"));
  field("job.zubehoer")->setText(QString(store_limit::text, QLatin1Char('z')));
  click("job.save");
  ASSERT_TRUE(waitSeen(AddJobStatus::saved));
  EXPECT_EQ(storedJobById(job.id).additions.size(), std::size_t{store_limit::text});
}

TEST_F(JobTextLimitsTest, TheCustomerMessageGoesOnceACustomerIsChosen) {
  openPage({}, false);
  click("job.save");
  settle();
  EXPECT_EQ(field("job.kunde")->error(), QStringLiteral("Es muss ein Kunde ausgewählt werden"));
  // Made on the customer page and handed back, as "Kunde erstellen" does.
  bloc->add(ChangeData{.createdCustomer = customer});
  settle();
  EXPECT_EQ(field("job.kunde")->error(), QString());
  EXPECT_EQ(field("job.geraet")->error(), QStringLiteral("Es muss ein Gerät ausgewählt werden"));
}

}  // namespace
}  // namespace korvanto::test
