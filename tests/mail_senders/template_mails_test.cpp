#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "core/config.h"
#include "core/logger.h"
#include "mail_senders/sender_fixture.h"
#include "packages/repository_frame/repository_frame.h"
#include "packages/store_repository/appwrite_store_repository.h"
#include "pdf_api/pdf_api.h"
#include "platform/backend/embedded/embedded_backend.h"
#include "platform/documents/pdf_tools.h"

namespace korvanto::test {
namespace {

std::string downloads(const std::string& name) {
  return config::downloadsDir() + "/" + name;
}

const std::string kLink = std::string(kStatusBase) + "/4711/23017/100042/80331";
const std::string kTemplateSignature =
    "Mit freundlichen Grüßen\nIhr Handy-Klinik Süd Team\n\nHandy-Klinik Süd\nAdresse: "
    "Bahnhofstraße 3 80331 "
    "München\nTelefon: 089 123456\nEmail: info@handy-klinik.de";

using SenderTemplateTest = SenderTest;

TEST_F(SenderTemplateTest, JobConfirmationCarriesFilledTemplateStatusParagraphSignatureAndReceipt) {
  const Store store = shop();
  QFile::remove(QString::fromStdString(downloads("Auftrag_23017.pdf")));
  sendJobEmail(store.jobEmail, auftrag(), kunde(), Device{}, store, shopSmtp());

  const auto got = server.messages(1);
  ASSERT_EQ(got.size(), 1u);
  const Json& m = got[0];
  EXPECT_EQ(m["subject"], "Auftragsbestätigung zu 23017");
  EXPECT_EQ(m["mail_from"], kShopLogin);
  EXPECT_EQ(m["from"], std::string("Handy-Klinik Süd <") + kShopLogin + ">");
  EXPECT_EQ(m["to"], "kunde@example.de");
  // The blind copy only in the envelope.
  EXPECT_EQ(m["rcpt_tos"], (Json{"kunde@example.de", "kopie@handy-klinik.de"}));
  for (const auto& h : m["headers"]) EXPECT_NE(h, "Bcc");
  EXPECT_FALSE(contains(server.rawMessage(1), "kopie@handy-klinik.de"));
  EXPECT_EQ(text(m),
            "Sehr verehrte/r Frau Größmann, \n\nWir freuen uns über die Erteilung des Auftrags "
            "23017 und bedanken "
            "uns für Ihr Vertrauen in uns. \n\nAnbei senden wir ihnen eine Kopie Ihres "
            "Auftrags.\n\nSie können den "
            "Status Ihrer Reparatur auch jederzeit online auf der Seite " +
                kLink +
                " verfolgen.\nGeben Sie hierfür auf der Website einfach Ihre Auftragsnummer, Ihren "
                "Nachnamen, Ihre "
                "Postleitzahl und den Werkstattcode: \"4711\" an. \n\n" +
                kTemplateSignature);
  ASSERT_EQ(m["attachments"].size(), 1u);
  EXPECT_EQ(m["attachments"][0]["filename"], "Auftrag_23017.pdf");
  const std::string pdf = fromBase64(m["attachments"][0]["data"]);
  EXPECT_EQ(pdf, readFile(downloads("Auftrag_23017.pdf")));
  EXPECT_TRUE(contains(pdfText(pdf), "23017"));
}

TEST_F(SenderTemplateTest, ReceiptIsDrawnOnTheShopsLetterPaper) {
  TempDir backendDir;
  auto backend = backend::EmbeddedBackend::open(backendDir.path(), {false})->elevated();
  backend->createBucket(ids::letterPapers, "Briefpapier", {});
  // Any one-page PDF serves as letter paper: here a receipt made without one.
  const std::string plain =
      readFile(PDFApi::generateJobPdf(auftrag(), kunde(), Device{}, false, std::nullopt, shop()));
  backend->createFile(ids::letterPapers, "briefpapier1", "brief.pdf", plain, std::nullopt);

  const Store store = shop({{"pdfLetter", "briefpapier1"}});
  sendJobEmail(store.jobEmail, auftrag(), kunde(), Device{}, store, shopSmtp(),
               {.storeRepository = std::make_shared<AppwriteStoreRepository>(backend)});
  const auto got = server.messages(1);
  ASSERT_EQ(got.size(), 1u);
  ASSERT_EQ(got[0]["attachments"].size(), 1u);
  const std::string pdf = fromBase64(got[0]["attachments"][0]["data"]);
  EXPECT_EQ(pdfImageCount(pdf), pdfImageCount(plain) + 1);
}

TEST_F(SenderTemplateTest, TestMailsOfTheTemplatesUseSampleValuesAndTheBuiltInSender) {
  Store store = shop();
  const std::string twice =
      "{vorname} {vorname} {nachname} {imei} {auftragsnummer} {rechnungsnummer} {anrede}.";
  const TemplateMailOptions toShop{.targetOverride = store.email};
  sendJobEmail(store.jobEmail, std::nullopt, std::nullopt, std::nullopt, store, std::nullopt,
               toShop);
  sendKVAEmail(twice, std::nullopt, std::nullopt, std::nullopt, store, std::nullopt, toShop);
  sendInvoiceEmail(twice, std::nullopt, std::nullopt, store, std::nullopt, std::nullopt, toShop);
  sendInvoiceEmail("Ohne Platzhalter", std::nullopt, std::nullopt, store, std::nullopt,
                   std::nullopt, toShop);

  const auto got = server.messages(4);
  ASSERT_EQ(got.size(), 4u);
  const std::string sampleLink = std::string(kStatusBase) + "/4711/120001//";
  struct Expected {
    std::string subject, bodyStart;
  };
  const Expected expected[] = {
      {"Auftragsbestätigung zu 120001",
       "Sehr verehrte/r  Mustermann, \n\nWir freuen uns über die Erteilung des Auftrags 120001 und "
       "bedanken uns "
       "für Ihr Vertrauen in uns. \n\nAnbei senden wir ihnen eine Kopie Ihres Auftrags.\n\nSie "
       "können den Status "
       "Ihrer Reparatur auch jederzeit online auf der Seite " +
           sampleLink + " verfolgen."},
      {"Kostenvoranschlag zu 120001",
       "Max Max Mustermann 33874628382736421348 120001 {rechnungsnummer} .\n\nSie können den "
       "Status Ihrer "
       "Reparatur auch jederzeit online auf der Seite  " +
           sampleLink +
           " verfolgen.\nGeben Sie hierfür auf der Website einfach Ihre Auftragsnummer, das Datum "
           "der "
           "Auftragserstellung und den Werkstattcode: \"4711\" an. \n\n" +
           kTemplateSignature},
      {"Rechnung 1200001",
       "Max Max Mustermann {imei} {auftragsnummer} 1200001 .\n\n" + kTemplateSignature},
      {"Rechnung 1200001", "Ohne Platzhalter\n\n" + kTemplateSignature},
  };
  for (std::size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(got[i]["subject"], expected[i].subject);
    EXPECT_EQ(text(got[i]).rfind(expected[i].bodyStart, 0), 0u) << text(got[i]);
    EXPECT_EQ(got[i]["mail_from"], kBuiltInAddress);
    EXPECT_EQ(got[i]["from"], std::string("Handy-Klinik Süd <") + kBuiltInAddress + ">");
    EXPECT_EQ(got[i]["rcpt_tos"], (Json{"info@handy-klinik.de", "kopie@handy-klinik.de"}));
    EXPECT_TRUE(got[i]["attachments"].empty());
  }
}

TEST_F(SenderTemplateTest, CustomerWithoutAddressGetsNothingButTheReceiptIsStillWritten) {
  const Store store = shop({{"bccEmail", ""}});
  Maintenance maintenance;
  maintenance.device = Device{};
  for (const std::optional<std::string>& address :
       {std::optional<std::string>(), std::optional<std::string>("")}) {
    Customer c = kunde();
    c.email = address;
    QFile::remove(QString::fromStdString(downloads("Auftrag_23017.pdf")));
    sendJobEmail(store.jobEmail, auftrag(), c, Device{}, store, std::nullopt);
    EXPECT_TRUE(QFile::exists(QString::fromStdString(downloads("Auftrag_23017.pdf"))));
    sendKVAEmail(store.kvaEmail, Kva{}, auftrag(), c, store, std::nullopt);
    sendInvoiceEmail(store.invoiceEmail, Invoice{}, c, store, std::nullopt, std::nullopt);
    sendStatusNotificationEmail(auftrag(), c, Status{}, store, std::nullopt);
    // Asked for by hand, a reminder without address is reported, not passed as sent.
    try {
      sendMaintenanceEmail(maintenance, c, store, std::nullopt);
      ADD_FAILURE() << "a reminder without address passed as sent";
    } catch (const mail::MailError& e) {
      EXPECT_STREQ(e.what(), "Der Kunde hat keine E-Mail-Adresse hinterlegt.");
    }
  }
  sendKVAEmail(store.kvaEmail, std::nullopt, std::nullopt, std::nullopt, store, std::nullopt);

  // The override sends anyway, and only to itself; an empty blind copy adds none.
  Customer c = kunde();
  sendInvoiceEmail(store.invoiceEmail, Invoice{}, c, store, shopSmtp(), std::nullopt,
                   {.targetOverride = "test@handy-klinik.de"});
  const auto got = messagesAfterMarker();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0]["rcpt_tos"], Json::array({"test@handy-klinik.de"}));
}

TEST_F(SenderTemplateTest, CostEstimateCarriesItsDocument) {
  const Store store = shop();
  Kva kva;
  kva.kvaPrice = 89.9;
  kva.kvaDescription = "Display tauschen";
  sendKVAEmail(store.kvaEmail, kva, auftrag(), kunde(), store, std::nullopt);
  const auto got = server.messages(1);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(text(got[0]),
            "Sehr verehrte/r Frau Größmann,\n\nWir haben im Zuge der Reparatur 23017 einen "
            "Kostenvoranschlag erstellt "
            "und benötigen nun Ihre Rückmeldung.\n\nSie können den Status Ihrer Reparatur auch "
            "jederzeit online auf "
            "der Seite  " +
                kLink +
                " verfolgen.\nGeben Sie hierfür auf der Website einfach Ihre Auftragsnummer, das "
                "Datum der "
                "Auftragserstellung und den Werkstattcode: \"4711\" an. \n\n" +
                kTemplateSignature);
  ASSERT_EQ(got[0]["attachments"].size(), 1u);
  EXPECT_EQ(got[0]["attachments"][0]["filename"], "Kostenvoranschlag_23017.pdf");
  const std::string pdf = fromBase64(got[0]["attachments"][0]["data"]);
  EXPECT_EQ(pdf, readFile(downloads("Kostenvoranschlag_23017.pdf")));
  EXPECT_TRUE(contains(pdfText(pdf), "Display tauschen"));
}

TEST_F(SenderTemplateTest, CostEstimateArrivesWithoutAttachmentWhenItsDocumentFails) {
  const Store store = shop({{"kvaEmail", "KVA {auftragsnummer}"}});
  sendKVAEmail(store.kvaEmail, std::nullopt, auftrag(), kunde(), store, std::nullopt);
  const auto got = server.messages(1);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0]["subject"], "Kostenvoranschlag zu 23017");
  EXPECT_TRUE(text(got[0]).rfind("KVA 23017\n\n", 0) == 0);
  EXPECT_TRUE(got[0]["attachments"].empty());
  logger().flush();
  EXPECT_TRUE(contains(readFile(logger().filePath()),
                       "KVA PDF konnte nicht generiert werden Kein Kostenvoranschlag angegeben."));
}

TEST_F(SenderTemplateTest, InvoiceAttachesTheGivenFile) {
  TempDir dir;
  const std::string file = dir.file("Rechnung_RE-2024-17.pdf");
  const std::string bytes = "%PDF-1.4\nÄÖÜ\x01\x02";
  writeFile(file, bytes);
  Invoice invoice;
  invoice.invoiceNumber = "RE-2024-17";
  const Store store = shop(
      {{"invoiceEmail", "Guten Tag {anrede} {vorname} {nachname}, Rechnung {rechnungsnummer}."}});
  sendInvoiceEmail(store.invoiceEmail, invoice, kunde(), store, shopSmtp(), file);
  const auto got = server.messages(1);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0]["subject"], "Rechnung RE-2024-17");
  EXPECT_EQ(text(got[0]),
            "Guten Tag Frau Jürgen Größmann, Rechnung RE-2024-17.\n\n" + kTemplateSignature);
  ASSERT_EQ(got[0]["attachments"].size(), 1u);
  EXPECT_EQ(got[0]["attachments"][0]["filename"], "Rechnung_RE-2024-17.pdf");
  EXPECT_EQ(fromBase64(got[0]["attachments"][0]["data"]), bytes);
}

TEST_F(SenderTemplateTest, SignatureAndLinkFollowTheShopAndStayInert) {
  // An empty signature stays empty; link segments are percent-encoded; a value
  // holding a placeholder is not filled again.
  const Store store = shop({{"email_signature", ""}, {"kvaEmail", "{nachname}|{imei}"}});
  Customer c = kunde();
  c.number = "10/42?x";
  c.plz = "D 80331";
  c.lastName = "{imei}";
  Job job = auftrag();
  job.number = "23#17";
  sendKVAEmail(store.kvaEmail, std::nullopt, job, c, store, std::nullopt);
  const auto got = server.messages(1);
  ASSERT_EQ(got.size(), 1u);
  const std::string body = text(got[0]);
  EXPECT_EQ(body.rfind("{imei}|351234567890123\n\n", 0), 0u) << body;
  EXPECT_TRUE(
      contains(body, std::string(kStatusBase) + "/4711/23%2317/10%2F42%3Fx/D%2080331 verfolgen."))
      << body;
  EXPECT_TRUE(body.ends_with("\"4711\" an. \n\n")) << body;
}

TEST_F(SenderTemplateTest, FailuresReachTheCallerAndNothingIsSent) {
  const Store store = shop();
  struct Case {
    const char* what;
    std::function<void()> call;
    std::string error;
  };
  ScopedEnv noPassword("KORVANTO_UPDATE_PASSWORD", std::nullopt);
  const Case cases[] = {
      {"built-in sender without password",
       [&] {
         sendInvoiceEmail(store.invoiceEmail, Invoice{}, kunde(), store, std::nullopt,
                          std::nullopt);
       },
       "E-Mail konnte nicht gesendet werden: Der eingebaute E-Mail-Versand ist nicht eingerichtet "
       "(es fehlen die "
       "Einstellungen UPDATE_PASSWORD)."},
      {"shop's server under a name its certificate lacks",
       [&] {
         CustomSMTP smtp = shopSmtp();
         smtp.host = "127.0.0.1";  // the certificate names localhost only
         sendInvoiceEmail(store.invoiceEmail, Invoice{}, kunde(), store, smtp, std::nullopt);
       },
       "E-Mail konnte nicht gesendet werden: Das Zertifikat des Mail-Servers ist nicht "
       "vertrauenswürdig"},
      {"line break in the subject",
       [&] {
         Job job = auftrag();
         job.number = "1\r\nBcc: fremd@example.de";
         sendStatusNotificationEmail(job, kunde(), Status{}, store, shopSmtp());
       },
       "E-Mail konnte nicht gesendet werden: Der Betreff darf keinen Zeilenumbruch enthalten."},
      {"missing attachment",
       [&] {
         sendInvoiceEmail("x", Invoice{}, kunde(), store, shopSmtp(), std::string("/nicht/da.pdf"));
       },
       "E-Mail konnte nicht gesendet werden: Anhang \"/nicht/da.pdf\" konnte nicht gelesen "
       "werden."},
      {"letter paper that cannot be read",
       [&] {
         const Store withLetter = shop({{"pdfLetter", "fehlt"}});
         TempDir backendDir;
         auto backend = backend::EmbeddedBackend::open(backendDir.path(), {false})->elevated();
         backend->createBucket(ids::letterPapers, "Briefpapier", {});
         sendJobEmail(withLetter.jobEmail, auftrag(), kunde(), Device{}, withLetter, shopSmtp(),
                      {.storeRepository = std::make_shared<AppwriteStoreRepository>(backend)});
       },
       "404"},
  };
  for (const Case& c : cases) {
    const std::string error = errorOf(c.call);
    EXPECT_TRUE(contains(error, c.error)) << c.what << ": " << error;
  }
  EXPECT_TRUE(messagesAfterMarker().empty());
  {
    // Without the status page the mail still goes, without the link.
    ScopedEnv noLink("KORVANTO_STATUS_PAGE_URL", std::nullopt);
    EXPECT_EQ(
        errorOf([&] { sendKVAEmail("x", std::nullopt, auftrag(), kunde(), store, shopSmtp()); }),
        "");
    const auto sent = messagesAfterMarker();
    ASSERT_FALSE(sent.empty());
    for (const auto& m : sent) EXPECT_FALSE(contains(text(m), "online auf der Seite")) << text(m);
  }
  logger().flush();
  EXPECT_FALSE(contains(readFile(logger().filePath()), "eingebaut-geheim"));
  EXPECT_FALSE(contains(readFile(logger().filePath()), "shop-geheim"));
}

}  // namespace
}  // namespace korvanto::test
