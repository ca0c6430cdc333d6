#pragma once
// The shop's invoices with their payments, closings and cancellations, the invoice
// numbers, and the invoices kept in the accounting service.
#include <functional>
#include <stdexcept>
#include <optional>
#include <string>
#include <vector>

#include "core/date_time.h"
#include "packages/invoice_repository/models/invoice.h"
#include "packages/invoice_repository/models/invoice_overview.h"
#include "packages/invoice_repository/models/invoice_payment.h"
#include "packages/repository_frame/repository_frame.h"

namespace korvanto {

// What the status step remembers per invoice id in the process-wide cache. Only
// final states are kept: a cancellation, or a closing record (open false).
struct InvoiceStatusEntry {
  std::optional<DateTime> storno;
  bool open = true;
  bool operator==(const InvoiceStatusEntry&) const = default;
};

// How far a create got before one of its later steps failed. Handed back to
// createInvoice, it resumes after the last step done: the number (and the accounting
// service's invoice) is reused, the document is not written twice, stock and
// statistics are not booked twice.
struct InvoiceCreateProgress {
  std::optional<Invoice> numbered;  // numbered here or in the accounting service
  std::optional<Invoice> stored;    // the stored document
  std::vector<std::vector<std::string>> units;  // the unit ids each line's codes name
  std::vector<long long> booked;    // units booked per line so far
  bool counted = false;             // the open-invoice statistics raised
  bool operator==(const InvoiceCreateProgress&) const = default;
};

// A create that failed after the invoice was numbered; what() names the failed step.
class InvoiceCreateError : public std::runtime_error {
 public:
  InvoiceCreateError(const std::string& what, InvoiceCreateProgress progress)
      : std::runtime_error(what), progress_(std::move(progress)) {}
  const InvoiceCreateProgress& progress() const { return progress_; }

 private:
  InvoiceCreateProgress progress_;
};

class InvoiceRepository {
 public:
  virtual ~InvoiceRepository() = default;

  // Numbers the invoice (the shop's counter, or the accounting service when
  // connected), stores it, books its stock and counts it as open. Refuses, before
  // anything is written, pieces that are unknown, of another product, listed twice or
  // already sold, and lines asking more units than the product has free. A failure
  // after the numbering throws InvoiceCreateError; its progress given back as resume
  // finishes that invoice (the invoice argument is then not used). A document the store
  // refuses, numbered by the shop's counter in the same call, throws a plain error
  // instead: nothing is kept to resume, and its number goes back while no later one was
  // drawn.
  virtual Invoice createInvoice(const Invoice& invoice, bool draft, bool vatFree,
                                const InvoiceCreateProgress& resume = {}) = 0;
  // The number the next invoice will most likely get (others may take it first).
  virtual long long getNextInvoiceNumber() = 0;
  // Sets the counter: the next invoice gets number + 1.
  virtual void updateInvoiceNumber(long long number) = 0;

  // Newest first, each with its status details.
  virtual PagedResult<Invoice> queryInvoices(const std::string& searchText, long long offset,
                                             long long count = frame::kPageSize) = 0;
  virtual std::vector<Invoice> listAllOpenInvoices() = 0;
  // The shop's own invoices dated from..to, ordered by number (numerically).
  virtual std::vector<Invoice> listInvoicesInDateRange(const DateTime& from, const DateTime& to,
                                                       bool includeCancelled) = 0;
  virtual std::vector<Invoice> listAllJobInvoices(const std::string& jobId) = 0;
  virtual std::vector<InvoiceOverview> listAllInvoiceOverviews() = 0;
  virtual Invoice getInvoiceById(const std::string& id) = 0;

  // Fills storno, open, openSum and payments of each invoice, in the given order.
  virtual std::vector<Invoice> loadInvoiceStatusDetails(const std::vector<Invoice>& invoices,
                                                        bool onlyCheckStorno = false) = 0;
  virtual bool getInvoiceOpen(const std::string& invoiceId) = 0;
  virtual std::optional<DateTime> getInvoiceStorno(const std::string& invoiceId) = 0;
  virtual std::vector<InvoicePayment> getInvoicePayments(const std::string& invoiceId) = 0;

  // Stores the payment; with close the invoice is closed as well.
  virtual InvoicePayment addInvoicePayment(const InvoicePayment& payment, bool close) = 0;
  // Closes an open invoice; a closed or cancelled one stays as it is.
  virtual void closeInvoice(const std::string& invoiceId) = 0;
  // Cancels (and closes) the invoice; the time of the cancellation. Refuses an
  // invoice that is already cancelled.
  virtual DateTime stornoInvoice(const Invoice& invoice) = 0;
  // The payments received in each month of the current year, January first.
  virtual std::vector<double> calculateSalesPerMonth() = 0;

  // Each change of an invoice, payment or closing record; an empty element for
  // anything that is no invoice. The listener runs on the backend's dispatcher thread.
  [[nodiscard]] virtual frame::StreamSubscription invoice(
      std::function<void(std::optional<Invoice>)> listener) = 0;

  // The accounting service (these need a connection).
  virtual std::optional<std::string> getLexofficeInvoicePdf(const std::string& lexInvoiceId) = 0;
  // Opens the invoice's page of the service's web application; never fails.
  virtual void openInvoiceInLexoffice(const std::string& lexInvoiceId) = 0;
  virtual std::vector<Invoice> listLexofficeInvoiceDetails(
      const std::vector<std::string>& lexInvoiceIds) = 0;
  virtual std::vector<InvoiceOverview> listLexofficeInvoiceOverviews() = 0;
};

}  // namespace korvanto
