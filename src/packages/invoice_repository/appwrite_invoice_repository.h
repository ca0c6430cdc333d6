#pragma once
#include <memory>
#include <mutex>
#include <optional>

#include "packages/invoice_repository/invoice_repo.h"
#include "packages/part_repository/appwrite_part_repository.h"
#include "packages/partner_repository/appwrite_partner_repository.h"
#include "packages/statistics_repository/appwrite_statistics_repository.h"
#include "platform/backend/backend.h"

namespace korvanto {

// Invoices, payments, closing and cancellation records in the shop's database. The
// state of an invoice is derived from those records each time it is loaded; the
// statistics of open invoices, open sum and sales follow every change.
class AppwriteInvoiceRepository : public InvoiceRepository {
 public:
  // connection: the shop's accounting-service connection, when there is one; new
  // invoices are then numbered there. openUrl opens the service's web pages.
  explicit AppwriteInvoiceRepository(const std::shared_ptr<backend::BackendClient>& client,
                                     std::optional<PartnerConnection> connection = std::nullopt,
                                     UrlOpener openUrl = {});

  Invoice createInvoice(const Invoice& invoice, bool draft, bool vatFree,
                        const InvoiceCreateProgress& resume = {}) override;
  long long getNextInvoiceNumber() override;
  void updateInvoiceNumber(long long number) override;

  PagedResult<Invoice> queryInvoices(const std::string& searchText, long long offset,
                                     long long count = frame::kPageSize) override;
  std::vector<Invoice> listAllOpenInvoices() override;
  std::vector<Invoice> listInvoicesInDateRange(const DateTime& from, const DateTime& to,
                                               bool includeCancelled) override;
  std::vector<Invoice> listAllJobInvoices(const std::string& jobId) override;
  std::vector<InvoiceOverview> listAllInvoiceOverviews() override;
  Invoice getInvoiceById(const std::string& id) override;

  std::vector<Invoice> loadInvoiceStatusDetails(const std::vector<Invoice>& invoices,
                                                bool onlyCheckStorno = false) override;
  bool getInvoiceOpen(const std::string& invoiceId) override;
  std::optional<DateTime> getInvoiceStorno(const std::string& invoiceId) override;
  std::vector<InvoicePayment> getInvoicePayments(const std::string& invoiceId) override;

  InvoicePayment addInvoicePayment(const InvoicePayment& payment, bool close) override;
  void closeInvoice(const std::string& invoiceId) override;
  DateTime stornoInvoice(const Invoice& invoice) override;
  std::vector<double> calculateSalesPerMonth() override;

  frame::StreamSubscription invoice(std::function<void(std::optional<Invoice>)> listener) override;

  std::optional<std::string> getLexofficeInvoicePdf(const std::string& lexInvoiceId) override;
  void openInvoiceInLexoffice(const std::string& lexInvoiceId) override;
  std::vector<Invoice> listLexofficeInvoiceDetails(
      const std::vector<std::string>& lexInvoiceIds) override;
  std::vector<InvoiceOverview> listLexofficeInvoiceOverviews() override;

  // The connection as last renewed (none without one).
  std::optional<PartnerConnection> connection() const;

 private:
  // An invoice's state as the records say right now.
  struct OpenState {
    std::optional<DateTime> storno;
    bool closed = false;  // a closing record exists
    double rest = 0;      // what is still owed while neither closed nor cancelled
  };
  OpenState readOpenState(const Invoice& invoice);
  // Kept by the shop only, not in the accounting service.
  static bool isShopInvoice(const Invoice& invoice);
  Invoice readStoredInvoice(const std::string& id);
  Invoice withStatus(Invoice invoice, bool onlyCheckStorno);
  // Writes the closing record and counts the invoice out of the open ones.
  void writeClosed(const std::string& invoiceId, const std::optional<DateTime>& storno);
  // Every piece named by the lines and the free stock of non-serial lines, checked
  // before the invoice is numbered; the resolved unit ids per line.
  std::vector<std::vector<std::string>> checkPieces(const Invoice& invoice);
  // Books what progress says is still missing per line, counting what was booked;
  // what is still missing afterwards (taken meanwhile), per product.
  std::vector<std::string> bookStock(const Invoice& lines, InvoiceCreateProgress& progress);
  // Takes the next number from the store's counter in one atomic step.
  long long takeInvoiceNumber();
  // Renews the token and keeps the renewed connection; throws without a connection.
  PartnerConnection renewedConnection();

  mutable std::mutex mutex_;  // connection_
  std::optional<PartnerConnection> connection_;
  backend::Databases databases_;
  backend::Realtime realtime_;
  AppwritePartRepository parts_;
  AppwritePartnerRepository partners_;
  AppwriteStatisticsRepository statistics_;
  UrlOpener openUrl_;
};

}  // namespace korvanto
