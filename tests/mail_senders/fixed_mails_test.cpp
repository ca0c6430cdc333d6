#include <gtest/gtest.h>

#include <QFile>

#include "core/logger.h"
#include "mail_senders/job_mail_senders.h"
#include "mail_senders/sender_fixture.h"

namespace korvanto::test {
namespace {

const std::string kPlainSignature = "Gruß\nIhr Team";

using FixedMailTest = SenderTest;

TEST_F(FixedMailTest, StatusUpdateNamesStatusTrackingServiceAndOwnText) {
  const Store store = shop({{"email_signature", kPlainSignature}});
  Status status;
  status.name = "Fertig zur Abholung";
  const std::string tail =
      "\nSie können den Status Ihrer Reparatur auch jederzeit online auf der Seite  " +
      std::string(kStatusBase) +
      "/4711/23017/100042/80331 verfolgen.\nGeben Sie hierfür auf der Website einfach Ihre "
      "Auftragsnummer, das Datum der Auftragserstellung und den Werkstattcode: \"4711\" an.\n  \n" +
      kPlainSignature;
  const std::string head =
      "Sehr geehrte Frau Größmann,\nwir freuen uns, Sie informieren zu können, dass sich der "
      "Status Ihrer "
      "Reparatur verändert hat:\n  \nNeuer Status: Fertig zur Abholung ";
  struct Case {
    std::optional<std::string> service, tracking;
    std::string emailText, middle;
  };
  const Case cases[] = {
      {std::nullopt, std::nullopt, "", " \n"},
      {"", "", "", " \n"},
      {"DHL", "JJD0001", "", "\nTrackingnummer: JJD0001 \nDienstleister: DHL\n"},
      {"Hermes", std::nullopt, "Bitte Ausweis mitbringen.",
       " \nDienstleister: Hermes\n\n\nBitte Ausweis mitbringen.\n"},
  };
  // The job save reaches the same sender through its wiring.
  const auto viaJobSave = programJobMailSenders(nullptr).sendStatusNotificationEmail;
  for (const Case& c : cases) {
    status.emailText = c.emailText;
    if (c.service == "DHL")
      viaJobSave(auftrag(), kunde(), status, store, shopSmtp(), c.service, c.tracking);
    else
      sendStatusNotificationEmail(auftrag(), kunde(), status, store, shopSmtp(), c.service,
                                  c.tracking);
  }
  const auto got = server.messages(std::size(cases));
  ASSERT_EQ(got.size(), std::size(cases));
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i]["subject"], "Statusupdate zur Reparatur 23017");
    EXPECT_EQ(text(got[i]), head + cases[i].middle + tail) << i;
    EXPECT_TRUE(got[i]["attachments"].empty());
  }

  // A customer that is not there is an error, not a silent skip.
  const std::string error = errorOf(
      [&] { sendStatusNotificationEmail(auftrag(), std::nullopt, status, store, shopSmtp()); });
  EXPECT_EQ(error,
            "Die Statusbenachrichtigung zu Auftrag 23017 konnte nicht gesendet werden: Dem Auftrag "
            "ist kein Kunde "
            "zugeordnet.");
}

TEST_F(FixedMailTest, MaintenanceReminderNamesDeviceAndDueDate) {
  Maintenance maintenance;
  Device device;
  device.manufacturer = "Kärcher";
  device.modell = "K 5";
  maintenance.device = device;
  maintenance.imei = "SN-778";
  maintenance.nextMaintenance = DateTime::local(2025, 4, 3);
  struct Case {
    std::optional<std::string> anrede;
    bool showIMEI;
    std::string greeting, serial;
  };
  const Case cases[] = {
      {"Herr", true, "Sehr geehrter Herr Größmann,", "IMEI / Seriennummer: SN-778"},
      {std::nullopt, false, "Guten Tag Jürgen Größmann,", "Seriennummer: SN-778"},
      {"", true, "Guten Tag Jürgen Größmann,", "IMEI / Seriennummer: SN-778"},
  };
  for (const Case& c : cases) {
    Customer customer = kunde();
    customer.anrede = c.anrede;
    sendMaintenanceEmail(maintenance, customer,
                         shop({{"showIMEI", c.showIMEI}, {"email_signature", kPlainSignature}}),
                         std::nullopt);
  }
  const auto got = server.messages(std::size(cases));
  ASSERT_EQ(got.size(), std::size(cases));
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i]["subject"], "Wartungserinnerung");
    EXPECT_EQ(got[i]["mail_from"], kBuiltInAddress);
    EXPECT_EQ(
        text(got[i]),
        cases[i].greeting +
            "\ndiese E-Mail stellt eine freundliche Erinnerung an die bald anstehende Wartung "
            "Ihres Gerätes (Kärcher K 5 - " +
            cases[i].serial + ") dar.\n\nDie Wartung wäre fällig am: 03.04.2025\n\n" +
            kPlainSignature + "\n      ")
        << i;
  }

  maintenance.device.reset();
  EXPECT_EQ(errorOf([&] { sendMaintenanceEmail(maintenance, kunde(), shop(), std::nullopt); }),
            "Die Wartungserinnerung konnte nicht gesendet werden: Das Gerät der Wartung ist nicht "
            "geladen.");
  EXPECT_TRUE(messagesAfterMarker().size() == std::size(cases));
}

TEST_F(FixedMailTest, PartnerAnswerAcceptsAtThePriceOrDeclines) {
  const Store store = shop({{"email_signature", kPlainSignature}});
  Job job = auftrag();
  DeliveryNote note;
  note.target.firm = "Reparatur-Werk Köln";
  job.deliveryNote = note;
  ExternalKVA kva;
  kva.price = 49.5;
  kva.email = "partner@example.de";
  const std::string head =
      "Sehr geehrtes Reparatur-Werk Köln Team,\nwir möchten Sie hiermit über unsere Entscheidung "
      "bezüglich Ihres "
      "Kostenvoranschlags zu dem Auftrag mit der Nummer 23017 informieren.\n\nWir haben "
      "beschlossen, dass ";
  kva.accepted = true;
  sendThirdPartyKVAEmail(kva, job, kva.email, store, shopSmtp());
  kva.accepted = false;
  sendThirdPartyKVAEmail(kva, job, kva.email, store, shopSmtp());
  const auto got = server.messages(2);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0]["subject"], "Rückmeldung Kostenvoranschlag zu Auftrag 23017");
  EXPECT_EQ(got[0]["rcpt_tos"], (Json{"partner@example.de", "kopie@handy-klinik.de"}));
  EXPECT_EQ(text(got[0]),
            head + "wir die Reparatur zu einem Preis von 49,50 € durchführen lassen wollen. \n\n" +
                kPlainSignature);
  EXPECT_EQ(text(got[1]),
            head +
                "wir die Reparatur nicht durchführen lassen wollen.\n\nSenden Sie das Gerät daher "
                "bitte wieder zurück. \n\n" +
                kPlainSignature);

  kva.accepted.reset();
  EXPECT_EQ(errorOf([&] { sendThirdPartyKVAEmail(kva, job, kva.email, store, shopSmtp()); }),
            "Die Rückmeldung zum Kostenvoranschlag konnte nicht gesendet werden: Der "
            "Kostenvoranschlag ist noch nicht "
            "beantwortet.");
  kva.accepted = true;
  job.deliveryNote.reset();
  EXPECT_EQ(errorOf([&] { sendThirdPartyKVAEmail(kva, job, kva.email, store, shopSmtp()); }),
            "Die Rückmeldung zum Kostenvoranschlag konnte nicht gesendet werden: Auftrag 23017 "
            "wurde keiner "
            "Partnerwerkstatt übergeben.");
  EXPECT_EQ(messagesAfterMarker().size(), 2u);
}

TEST_F(FixedMailTest, SupportRequestGoesToTheSupportMailboxWithTheLogFile) {
  ScopedEnv address("KORVANTO_ERROR_SENDER_ADDRESS", "support@korvanto.example");
  ScopedEnv port("KORVANTO_ERROR_SMTP_PORT", std::to_string(server.port()));
  {
    ScopedEnv noPassword("KORVANTO_ERROR_PASSWORD", std::nullopt);
    EXPECT_EQ(errorOf([] { sendSupportEmail(SupportCategory::other, "a", "b@example.de", "c"); }),
              "E-Mail konnte nicht gesendet werden: Der Versand an den Support ist nicht "
              "eingerichtet (es fehlen die "
              "Einstellungen ERROR_PASSWORD).");
  }
  ScopedEnv password("KORVANTO_ERROR_PASSWORD", "support-geheim");
  logger().i("Protokollzeile für die Supportanfrage");
  sendSupportEmail(SupportCategory::featureRequest, "Dunkles Design", "kunde@example.de",
                   "Bitte mit Kontrast.\nDanke");

  const auto got = server.messages(1);
  ASSERT_EQ(got.size(), 1u);
  const Json& m = got[0];
  EXPECT_EQ(m["subject"], "Supportanfrage");
  EXPECT_EQ(m["from"], "Korvanto Support <support@korvanto.example>");
  EXPECT_EQ(m["rcpt_tos"], Json::array({"support@korvanto.example"}));
  const std::string body = text(m);
  const std::string head =
      "Es wurde eine Supportanfrage über den Bereich „Support“ in Korvanto eingeschickt:\n\nArt der "
      "Anfrage: Funktionswunsch\n"
      "Kurzfassung: Dunkles Design\nE-Mail-Adresse: kunde@example.de\n\nBeschreibung der "
      "Anfrage:\nBitte mit "
      "Kontrast.\nDanke\n\nDateTime: ";
  EXPECT_EQ(body.rfind(head, 0), 0u) << body;
  const std::string stamp = body.substr(head.size(), body.find('\n', head.size()) - head.size());
  EXPECT_TRUE(DateTime::tryParse(stamp).has_value()) << stamp;
  EXPECT_FALSE(stamp.ends_with("Z")) << stamp;
  EXPECT_TRUE(body.ends_with("\nVersion: 2.0.10\nBuild: 202411030")) << body;
  ASSERT_EQ(m["attachments"].size(), 1u);
  EXPECT_EQ(m["attachments"][0]["filename"], "korvanto_logs.log");
  const std::string log = fromBase64(m["attachments"][0]["data"]);
  EXPECT_TRUE(contains(log, "Protokollzeile für die Supportanfrage"));
  EXPECT_FALSE(contains(log, "support-geheim"));

  const std::pair<SupportCategory, const char*> texts[] = {
      {SupportCategory::generalRequest, "Allgemeine Anfrage"},
      {SupportCategory::errorRequest, "Fehler in der Software"},
      {SupportCategory::featureRequest, "Funktionswunsch"},
      {SupportCategory::other, "Sonstiges"},
      {static_cast<SupportCategory>(17), "Allgemeine Anfrage"},
  };
  for (const auto& [category, text] : texts) EXPECT_EQ(supportCategoryText(category), text);
}

TEST_F(FixedMailTest, ALargeLogTravelsAsItsNewestWholeLines) {
  ScopedEnv address("KORVANTO_ERROR_SENDER_ADDRESS", "support@korvanto.example");
  ScopedEnv port("KORVANTO_ERROR_SMTP_PORT", std::to_string(server.port()));
  ScopedEnv password("KORVANTO_ERROR_PASSWORD", "support-geheim");
  logger().flush();
  {
    // Three megabytes of older lines in front of the newest one.
    QFile file(QString::fromStdString(logger().filePath()));
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write("ÄLTESTE ZEILE\n");
    const QByteArray line(99, 'x');
    for (int i = 0; i < 30 * 1024; ++i) file.write(line + '\n');
  }
  logger().i("Neueste Zeile vor der Anfrage");
  sendSupportEmail(SupportCategory::errorRequest, "Absturz", "kunde@example.de", "beim Start");

  const auto got = server.messages(1);
  ASSERT_EQ(got.size(), 1u);
  const std::string log = fromBase64(got[0]["attachments"][0]["data"]);
  EXPECT_LE(log.size(), static_cast<std::size_t>(kSupportLogBytes));
  EXPECT_GT(log.size(), static_cast<std::size_t>(kSupportLogBytes) - 200);
  EXPECT_TRUE(contains(log, "Neueste Zeile vor der Anfrage"));
  EXPECT_FALSE(contains(log, "ÄLTESTE ZEILE"));
  EXPECT_EQ(log.find(std::string(99, 'x') + "\n"), 0u) << "starts with a whole line";
}

TEST_F(FixedMailTest, ServerTestUsesExactlyTheTypedSettings) {
  SmtpTestServer startTls(SmtpTestServer::Mode::StartTls, "neu@werkstatt.de:neues-passwort");
  const CustomSMTP typed{"neu@werkstatt.de", "neues-passwort", "localhost", startTls.port(), false};
  sendTestEmail("Handy-Klinik Süd", "info@handy-klinik.de", typed);
  const auto got = startTls.messages(1);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_TRUE(got[0]["tls"].get<bool>());
  EXPECT_EQ(got[0]["login"], "neu@werkstatt.de");
  EXPECT_EQ(got[0]["from"], "Handy-Klinik Süd <neu@werkstatt.de>");
  EXPECT_EQ(got[0]["rcpt_tos"], Json::array({"info@handy-klinik.de"}));
  EXPECT_EQ(got[0]["subject"], "SMTP-Server-Test");
  EXPECT_EQ(text(got[0]),
            "Wenn Sie diese E-Mail erhalten haben, sind die Daten, die Sie in Korvanto eingegeben "
            "haben korrekt.\n\n"
            "Die Daten, die Sie eingegeben haben sind wie folgt:\nBenutzername: "
            "neu@werkstatt.de\nHost: localhost\n"
            "Port: " +
                std::to_string(startTls.port()));

  CustomSMTP wrong = typed;
  wrong.password = "falsch-geheim";
  EXPECT_EQ(errorOf([&] { sendTestEmail("Handy-Klinik Süd", "info@handy-klinik.de", wrong); }),
            "E-Mail konnte nicht gesendet werden: Anmeldung am Mail-Server fehlgeschlagen "
            "(Benutzername oder "
            "Passwort falsch)");
  EXPECT_TRUE(contains(errorOf([&] { sendTestEmail("Handy-Klinik Süd", "", typed); }),
                       "Ungültige E-Mail-Adresse"));
  EXPECT_EQ(startTls.messages().size(), 1u);
}

}  // namespace
}  // namespace korvanto::test
