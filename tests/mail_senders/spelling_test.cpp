// Words that reach customers and the support team on paper and by mail, read back from
// the finished PDF or the mail as sent: each spelled right, the old slip nowhere.
#include <gtest/gtest.h>

#include <QRegularExpression>

#include "mail_senders/sender_fixture.h"
#include "pdf_api/pdf_api.h"
#include "platform/documents/kva_history_fixture.h"

namespace korvanto::test {
namespace {

// The document's or mail's text with every run of blanks and line breaks one blank.
std::string flatWords(const std::string& text) {
  return QString::fromStdString(text)
      .replace(QRegularExpression(QStringLiteral("\\s+")), QStringLiteral(" "))
      .toStdString();
}

using SpellingTest = SenderTest;

TEST_F(SpellingTest, DocumentsAndMailsSpellTheirWords) {
  struct Case {
    const char* where;
    std::function<std::string()> text;
    std::vector<std::string> right, wrong;
  };
  JobDocumentFixture paper;
  const Case cases[] = {
      {"cost estimate",
       [&] {
         Kva kva;
         kva.kvaPrice = 89;
         return layoutText(test::readFile(
             PDFApi::generateKvaPdf(kva, paper.job, paper.customer, paper.store, false, {})));
       },
       {"Gerät umweltgerecht entsorgen (kostenlos)"},
       {"Umweltgerecht", "Kostenlos"}},
      {"invoice",
       [&] {
         Invoice invoice;
         invoice.invoiceNumber = "R-2024-017";
         invoice.date = DateTime::local(2024, 3, 5, 9, 15);
         invoice.customer = paper.customer;
         invoice.taxID = "DE123456789";
         return layoutText(
             test::readFile(PDFApi::generateInvoicePdf({invoice}, paper.store, false, {})));
       },
       {"Steuer-ID: DE123456789"},
       {"SteuerID"}},
      {"labels with pickup slip",
       [&] {
         return layoutText(
             PDFApi::buildJobLabelPdf(paper.job, paper.customer, std::nullopt, paper.store, true));
       },
       {"Reparatur-Abholschein"},
       {"Reparatur Abholschein"}},
      {"support request mail",
       [&] {
         ScopedEnv address("KORVANTO_ERROR_SENDER_ADDRESS", "support@korvanto.example");
         ScopedEnv port("KORVANTO_ERROR_SMTP_PORT", std::to_string(server.port()));
         ScopedEnv password("KORVANTO_ERROR_PASSWORD", "support-geheim");
         sendSupportEmail(SupportCategory::other, "Frage", "kunde@example.de", "Text");
         const auto got = server.messages(1);
         if (got.empty()) return std::string();
         return "Betreff: " + got.back()["subject"].get<std::string>() + "\n" + text(got.back());
       },
       {"Betreff: Supportanfrage ", "über den Bereich „Support“ in Korvanto eingeschickt"},
       {"Support Anfrage", "Support Tab", "Support-Tab"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    const std::string raw = c.text();
    const std::string flat = flatWords(raw);
    for (const std::string& word : c.right)
      EXPECT_TRUE(contains(flat, word)) << word << "\n" << raw;
    for (const std::string& word : c.wrong) EXPECT_FALSE(contains(flat, word)) << word;
  }
}

}  // namespace
}  // namespace korvanto::test
