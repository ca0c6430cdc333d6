#pragma once
// The invoice editor's container: composes a new invoice (customer, kind, dates, lines)
// and saves it once, or manages a stored one (print, mail, pay, cancel). The form's
// texts belong to the screen's fields; AddInvoice carries them.
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/patch.h"
#include "packages/customer_repository/customer_repo.h"
#include "packages/invoice_repository/invoice_repo.h"
#include "packages/job_repository/job_repo.h"
#include "packages/part_repository/part_repo.h"
#include "packages/store_repository/models/store.h"
#include "packages/store_repository/store_repo.h"
#include "packages/part_repository/models/tax.h"
#include "platform/bloc/bloc.h"

namespace korvanto {

enum class AddInvoiceStatus { initial, loading, loaded, saved, send, error };

struct AddInvoiceState {
  AddInvoiceStatus status = AddInvoiceStatus::initial;
  std::optional<Invoice> invoice;  // the stored invoice; absent while composing
  // What the form's fields start with (the stored invoice's, or the passed customer's
  // summary); the screen sets them once, when they change.
  std::string customerText;
  std::string taxIdText;
  std::string freeText;
  std::string headerText;
  std::optional<Customer> customer;
  bool b2b = false;
  DateTime date = DateTime::now();
  bool enableDeliveryDate = false;
  std::optional<DateTime> deliveryDate;
  std::vector<InvoicePosition> positions;  // ascending by number
  std::vector<Tax> taxes;
  std::optional<std::vector<Job>> job;
  std::optional<std::string> message;
  bool messageOverride = false;
  // Said once when the save's mail was left unsent for want of a mail server.
  std::optional<std::string> notice;
  // The file the last print wrote; cleared while the next one is made.
  std::optional<std::string> savedDocument;
  // A stored invoice whose save did not finish: the failed step. AddInvoice resumes it.
  std::optional<std::string> unfinished;
  // The answer to CheckInvoiceSave: the sum of the lines held once every change sent
  // before the check was taken. `round` tells one press of the save from the next.
  struct SaveCheck {
    int round = 0;
    double sum = 0;
    bool operator==(const SaveCheck&) const = default;
  };
  std::optional<SaveCheck> saveCheck;

  // A fresh state from a stored invoice (or none) with the shop's rates.
  static AddInvoiceState inital(const std::optional<Invoice>& invoice, std::vector<Tax> taxes,
                                bool b2b = false,
                                std::optional<std::vector<Job>> job = std::nullopt);
  // The delivery date the editor shows beside the switch: the picked day, else the
  // invoice's day; none while the switch is off. It is what is stored and printed.
  std::optional<DateTime> shownDeliveryDate() const;
  bool operator==(const AddInvoiceState&) const = default;
};

struct LoadInvoiceById {
  std::optional<Invoice> invoice;
  std::optional<std::string> invoiceId;
  std::optional<std::vector<Job>> job;
  std::optional<Customer> customer;
  std::optional<std::vector<InvoicePosition>> positions;
};
struct InvoiceChangeData {
  Patch<Customer> customer;  // keep, set, or clear
  std::optional<bool> b2b;
  std::optional<DateTime> date;
  std::optional<bool> enableDeliveryDate;
  Patch<DateTime> deliveryDate;
};
struct LoadPayments {};
struct InvoiceReloadCustomer {
  std::string customerId;
};
struct EditPosition {
  InvoicePosition position;
  std::optional<std::size_t> index;  // absent: appended
};
struct RemovePosition {
  std::size_t index;
};
struct GenerateInvoicePdf {
  bool withLetterPaper = false;
  bool accounting = false;  // an accounting-service connection exists
};
struct OpenInvoiceInLexoffice {};
struct AddInvoice {
  std::optional<bool> draft;
  bool vatFree = false;
  // The form's texts.
  std::string taxId;
  std::string freeText;
  std::string header;
};
struct SendInvoiceEmail {
  Store store;
  // Sent by the save itself, not asked for: without a mail server it is not tried.
  bool automatic = false;
};
struct AddInvoicePayment {
  InvoicePayment payment;
  bool close = false;
};
struct StornoInvoice {};
// Asked by the save before it asks the user anything: answered in saveCheck.
struct CheckInvoiceSave {};

using InvoiceEvent =
    std::variant<LoadTaxes, LoadInvoiceById, InvoiceChangeData, LoadPayments, InvoiceReloadCustomer,
                 EditPosition, RemovePosition, GenerateInvoicePdf, OpenInvoiceInLexoffice,
                 AddInvoice, SendInvoiceEmail, AddInvoicePayment, StornoInvoice, CheckInvoiceSave>;

struct AddInvoiceRepositories {
  std::shared_ptr<InvoiceRepository> invoice;
  std::shared_ptr<CustomerRepository> customer;
  std::shared_ptr<JobRepository> job;
  std::shared_ptr<PartRepository> part;
  std::shared_ptr<StoreRepository> store;
};

// The invoice a save of e writes from state, unchecked (no customer yet: none in it).
Invoice invoiceDraft(const AddInvoiceState& state, const AddInvoice& e);

class AddInvoiceBloc : public Bloc<InvoiceEvent, AddInvoiceState> {
 public:
  AddInvoiceBloc(bool b2b, AddInvoiceRepositories repositories, Store store,
                 BlocOptions options = {});
  ~AddInvoiceBloc() override;

  // The customer editor opened from the page uses these.
  const std::shared_ptr<CustomerRepository>& customerRepository() const {
    return repositories_.customer;
  }
  const std::shared_ptr<JobRepository>& jobRepository() const { return repositories_.job; }
  const Store& store() const { return store_; }

 protected:
  void onEvent(const InvoiceEvent& event) override;

 private:
  std::vector<Tax> readTaxes();
  void loadTaxes();
  void loadInvoice(const LoadInvoiceById& e);
  void changeData(const InvoiceChangeData& e);
  void loadPayments();
  void reloadCustomer(const InvoiceReloadCustomer& e);
  void editPosition(const EditPosition& e);
  void removePosition(const RemovePosition& e);
  void generatePdf(const GenerateInvoicePdf& e);
  void openInLexoffice();
  void addInvoice(const AddInvoice& e);
  void sendEmail(const SendInvoiceEmail& e);
  void addPayment(const AddInvoicePayment& e);
  void storno();
  void checkSave();
  void fail(const char* logText, const std::exception& error, std::string message,
            bool override);

  AddInvoiceRepositories repositories_;
  Store store_;
  // What a save got done before a later step failed; the next AddInvoice resumes it.
  std::optional<InvoiceCreateProgress> pending_;
};

// Positions of a new invoice: sorted by number, a line without rate at the shop's first,
// quoted lines given their other price at their rate (withQuotedPrices).
// Throws when a line lacks a rate and the shop has none.
std::vector<InvoicePosition> withShopRates(std::vector<InvoicePosition> positions,
                                           const std::vector<Tax>& taxes);
// The number of a new line: ten above the highest, 10 for the first.
long long nextPositionNumber(const std::vector<InvoicePosition>& positions);

}  // namespace korvanto
