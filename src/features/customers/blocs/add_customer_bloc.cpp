#include "features/customers/blocs/add_customer_bloc.h"

#include <chrono>

#include "components/list_paging.h"
#include "core/logger.h"

namespace korvanto {

bool customerLinked(const Customer& customer) {
  return customer.lexContactId && !customer.lexContactId->empty();
}

namespace {

AddCustomerState addCustomerInitial(const AddCustomerArgs& args) {
  AddCustomerState s;
  s.customer = args.customer;
  s.category = args.customer && !args.customer->category.empty() ? args.customer->category
                                                                   : std::string("Kunde");
  s.kiosk = args.kiosk;
  s.language = args.language;
  return s;
}

}  // namespace

AddCustomerBloc::AddCustomerBloc(std::shared_ptr<CustomerRepository> customers,
                                 std::shared_ptr<JobRepository> jobs, AddCustomerArgs args,
                                 BlocOptions options)
    : Bloc(addCustomerInitial(args), options),
      customers_(std::move(customers)),
      jobs_(std::move(jobs)) {}

AddCustomerBloc::~AddCustomerBloc() {
  close();
}

void AddCustomerBloc::fail(const char* logText, const std::exception& e, std::string message,
                           bool override) {
  logger().e(logText, e);
  AddCustomerState next = state();
  next.status = AddCustomerStatus::error;
  next.message = std::move(message);
  next.messageOverride = override;
  emit(std::move(next));
}

void AddCustomerBloc::save(const Customer& customer, bool createJob, bool edit,
                           const std::optional<Customer>& base) {
  AddCustomerState loading = state();
  const std::optional<Customer> shown = loading.customer;
  loading.status = AddCustomerStatus::loading;
  loading.messageOverride = false;
  loading.conflict.reset();
  emit(loading);
  const AddCustomerStatus done = createJob ? AddCustomerStatus::savedCreate : AddCustomerStatus::saved;
  if (!edit) {
    try {
      AddCustomerState next = state();
      next.customer = customers_->createCustomer(customer);
      next.status = done;
      emit(std::move(next));
    } catch (const std::exception& e) {
      fail("Fehler beim Erstellen eines Kunden ", e, e.what(), false);
    }
    return;
  }
  try {
    const Customer stored = customers_->updateCustomer(customer, base ? base : shown);
    // The page refills its fields from the stored record, then hears of the save.
    AddCustomerState next = state();
    next.status = AddCustomerStatus::initial;
    next.customer = stored;
    next.lexofficeCustomer.reset();
    emit(std::move(next));
    addAfter(std::chrono::milliseconds(100), FinishCustomerEdit{createJob});
  } catch (const CustomerCopiesIncomplete& e) {
    // Stored all the same: the page goes on with the stored record, and says that some
    // jobs still show the old data.
    AddCustomerState next = state();
    next.status = AddCustomerStatus::initial;
    next.customer = e.stored();
    next.lexofficeCustomer.reset();
    emit(std::move(next));
    fail("Fehler beim Bearbeiten eines Kunden ", e,
         std::string("Der Kunde wurde gespeichert, aber nicht in allen seinen Aufträgen "
                     "aktualisiert (") +
             e.what() + ")",
         true);
  } catch (const frame::ChangedElsewhere& e) {
    logger().i("Kunde nicht gespeichert: an anderer Stelle geändert");
    AddCustomerState next = state();
    next.status = AddCustomerStatus::error;
    next.message = "Der Kunde wurde an anderer Stelle geändert und deshalb nicht gespeichert.";
    next.messageOverride = true;
    next.conflict = frame::SaveConflict<Customer>{
        base ? *base : shown.value_or(customer), customer,
        Customer::fromEntity(CustomerEntity::fromJson(e.stored())), e.attributes()};
    next.conflictCreatesJob = createJob;
    emit(std::move(next));
  } catch (const std::exception& e) {
    fail("Fehler beim Bearbeiten eines Kunden ", e, e.what(), false);
  }
}

void AddCustomerBloc::loadHistory(long long requested) {
  AddCustomerState loading = state();
  loading.status = AddCustomerStatus::loading;
  emit(loading);
  const long long offset = clampPageOffset(requested, loading.documentCount);
  try {
    const std::string id = loading.customer ? loading.customer->id : std::string();
    auto page = jobs_->listJobsByCustomerId(id, offset);
    AddCustomerState next = state();
    next.status = AddCustomerStatus::loaded;
    next.customerJobHistorie = page.items;
    next.offset = offset;
    next.documentCount = page.total;
    emit(std::move(next));
  } catch (const std::exception& e) {
    fail("Fehler beim Laden der Kundenhistorie ", e,
         std::string("Fehler beim Laden der Historie (") + e.what() + ")", true);
  }
}

void AddCustomerBloc::onEvent(const AddCustomerEvent& event) {
  std::visit(
      overloaded{
          [](const InitializeCustomer&) {},
          [this](const ChangeCategory& e) {
            AddCustomerState next = state();
            next.status = AddCustomerStatus::loaded;
            next.category = e.category;
            next.messageOverride = false;
            emit(std::move(next));
          },
          [this](const AddCustomer& e) { save(e.customer, e.createJob, false); },
          [this](const EditCustomer& e) { save(e.customer, e.createJob, true); },
          [this](const ResolveCustomerConflict& e) {
            const auto conflict = state().conflict;
            if (!conflict) return;
            save(conflict->resolved(e.keepMine), state().conflictCreatesJob, true,
                 conflict->theirs);
          },
          [this](const FinishCustomerEdit& e) {
            AddCustomerState next = state();
            next.status = e.createJob ? AddCustomerStatus::savedCreate : AddCustomerStatus::saved;
            emit(std::move(next));
          },
          [this](const DeleteCustomer& e) {
            AddCustomerState loading = state();
            loading.status = AddCustomerStatus::loading;
            emit(loading);
            try {
              customers_->deleteCustomer(e.customer);
            } catch (const std::exception& ex) {
              fail("Fehler beim Löschen eines Kunden ", ex, ex.what(), false);
            }
          },
          [this](const GetLexofficeCustomer& e) {
            AddCustomerState loading = state();
            loading.status = AddCustomerStatus::loading;
            loading.messageOverride = false;
            emit(loading);
            try {
              AddCustomerState next = state();
              next.lexofficeCustomer = customers_->getLexofficeCustomer(e.contactId);
              next.status = AddCustomerStatus::loaded;
              emit(std::move(next));
            } catch (const std::exception& ex) {
              fail("Fehler beim Laden des Lexoffice-Kunden ", ex,
                   std::string("Fehler beim Laden des Lexware Office Kontakts (") + ex.what() +
                       ")",
                   true);
            }
          },
          [this](const OpenCustomerInLexoffice&) {
            const AddCustomerState current = state();
            if (current.customer && current.customer->lexContactId)
              customers_->openCustomerInLexoffice(*current.customer->lexContactId);
            AddCustomerState next = current;
            next.status = AddCustomerStatus::loaded;
            next.messageOverride = false;
            emit(std::move(next));
          },
          [this](const ToggleCustomerJobHistorie&) {
            AddCustomerState next = state();
            next.status = AddCustomerStatus::loaded;
            next.showHistory = !next.showHistory;
            next.messageOverride = false;
            const bool load = next.showHistory && !next.customerJobHistorie;
            emit(std::move(next));
            if (load) add(LoadCustomerJobHistorie{0});
          },
          [this](const LoadCustomerJobHistorie& e) { loadHistory(e.offset); },
      },
      event);
}

}  // namespace korvanto
