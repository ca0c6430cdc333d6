/*
 * Handles the events of the job list one by one, each turning into new states copied from the
 * current one. A load merges its filters into the state, asks the repository for a page and emits
 * it; subscription callbacks only queue reload events. Tickets drawn from lastTicket_ when events
 * are added let an outdated load or change stop early. The selection feeds back into loading,
 * because its first job's customer narrows the query, and it is also the input for the invoice
 * positions. Failures caught in the handlers end in an error state that keeps the rest, except for
 * quiet branch reloads, which are only logged.
 */
#include "features/jobs/blocs/job_bloc/job_bloc.h"

#include <stdexcept>
#include <utility>

#include "components/list_paging.h"
#include "core/logger.h"

namespace korvanto {

// Nothing is loaded or subscribed here; the events queued in startJobBloc do that. devices_ and
// errors_ are not read by any handler, they are only handed on through the accessors.
JobBloc::JobBloc(std::shared_ptr<BranchRepository> branches,
                 std::shared_ptr<CustomerRepository> customers,
                 std::shared_ptr<DeviceRepository> devices, std::shared_ptr<ErrorRepository> errors,
                 std::shared_ptr<JobRepository> jobs, std::shared_ptr<KvaRepository> kvas,
                 BlocOptions options)
    : Bloc(JobState{}, options),
      branches_(std::move(branches)),
      customers_(std::move(customers)),
      devices_(std::move(devices)),
      errors_(std::move(errors)),
      jobs_(std::move(jobs)),
      kvas_(std::move(kvas)) {}

// Closes while the members still exist. By the time the base destructor runs, the repositories,
// flags and mutex that the handlers and stream callbacks use are already destroyed.
JobBloc::~JobBloc() {
  close();
}

// Stamps tickets before queueing, so a running load can see that a newer one is waiting. With
// lastTicket_ at 4, a new load gets 5 and raises the counter, while a change gets 5 and leaves it
// at 4. An event that bypassed this method would keep ticket 0, which counts as never superseded.
void JobBloc::add(JobEvent event) {
  if (auto* load = std::get_if<LoadJob>(&event)) load->ticket = ++lastTicket_;
  // A change never supersedes a load: it would lose the load's page.
  if (auto* changed = std::get_if<JobsChanged>(&event)) changed->ticket = lastTicket_.load() + 1;
  Bloc::add(std::move(event));
}

// Looks at the job stream only, not at the branch stream. The lock is needed because subscribe()
// may be replacing the pointer on another thread.
bool JobBloc::subscribed() const {
  std::lock_guard lock(subscriptionMutex_);
  return jobSubscription_ && jobSubscription_->active();
}

// Strictly lower, since the newest load holds exactly lastTicket_: with the counter at 6, ticket 5
// is outdated and 6 still runs. Ticket 0 marks a load called directly from the JobsChanged
// handler, which is not cut short.
bool JobBloc::superseded(std::uint64_t ticket) const {
  return ticket != 0 && ticket < lastTicket_.load();
}

// Equal counts as outdated here, because a change carries the number the next load will get. A
// change stamped 5 while the counter is 4 runs; once a load has taken 5, it is dropped.
bool JobBloc::changeSuperseded(std::uint64_t ticket) const {
  return ticket != 0 && ticket <= lastTicket_.load();
}

// std::visit needs a handler for each alternative of JobEvent, so a new event type without one
// here does not compile.
void JobBloc::onEvent(const JobEvent& event) {
  std::visit(
      overloaded{[this](const JobSubscribe&) { subscribe(); },
                 [this](const LoadBranchesJob& e) { loadBranches(e); },
                 [this](const LoadJob& e) { load(e); },
                 [this](const LoadCustomerDialog& e) { loadCustomerDialog(e.customerId); },
                 [this](const OpenJob& e) {
                   JobState next = state();
                   next.status = JobStatus::openJob;
                   next.jobId = e.jobId;
                   emit(std::move(next));
                 },
                 [this](const SelectJob& e) { select(e.job); },
                 [this](const RouteToInvoice& e) { routeToInvoice(e); },
                 [this](const ExportCsvJob&) { exportCsv(); },
                 [this](const ReceivedStatus&) {
                   // Leaves one-time statuses such as openJob or csvSuccess, so that the next
                   // request of the same kind is a status change again.
                   JobState next = state();
                   next.status = JobStatus::loaded;
                   emit(std::move(next));
                 },
                 [this](const JobBranchesChanged&) { reloadBranches(); },
                 [this](const JobsChanged& e) {
                   // Cleared before the reload, not after it: a change that arrives while the
                   // query runs then queues another reload instead of being lost.
                   changeQueued_ = false;
                   // A newer load reads the state itself; this one would only repeat it.
                   if (changeSuperseded(e.ticket)) return;
                   // The offset is passed on explicitly, since a LoadJob without one goes to the
                   // first page.
                   const JobState s = state();
                   load(LoadJob{
                       .offset = s.offset, .query = s.query, .showArchived = s.showArchived});
                 }},
      event);
}

void JobBloc::subscribe() {
  // Runs on the dispatcher thread: only queues. A burst of changes becomes one reload
  // that reads offset, search and archive flag when it is handled, so it never undoes
  // a filter change queued meanwhile.
  auto subscription =
      std::make_shared<frame::StreamSubscription>(jobs_->job([this](const std::optional<Job>&) {
        // exchange returns the old value, so only the callback that flips the flag from false to
        // true queues an event; the others in the burst find it already true.
        if (!changeQueued_.exchange(true)) add(JobsChanged{});
      }));
  {
    std::lock_guard lock(subscriptionMutex_);
    // Subscribing again replaces the earlier stream, otherwise each change would be reported
    // twice.
    if (jobSubscription_) jobSubscription_->cancel();
    jobSubscription_ = subscription;
  }
  // The lambda holds its own reference to the subscription, so it can cancel it even after the
  // member points to a newer one.
  addSubscription([subscription] { subscription->cancel(); });

  // The branches the list names follow the records too: a branch made elsewhere has its
  // name in the list at once.
  auto branches = std::make_shared<frame::StreamSubscription>(
      branches_->branch([this](const std::optional<Branch>&) {
        if (!branchesQueued_.exchange(true)) add(JobBranchesChanged{});
      }));
  {
    std::lock_guard lock(subscriptionMutex_);
    if (branchSubscription_) branchSubscription_->cancel();
    branchSubscription_ = branches;
  }
  addSubscription([branches] { branches->cancel(); });
}

// Leaves the status as the caller set it and lets exceptions through, since the two callers treat
// them differently. The state is copied only after the read, so it is not older than the answer.
void JobBloc::emitBranches() {
  auto page = branches_->listBranchs(0);
  JobState next = state();
  next.branches = std::move(page.items);
  emit(std::move(next));
}

// A quiet reload: the page, the filters and the status stay.
void JobBloc::reloadBranches() {
  // Reset before the read, so a branch change during it queues a further reload. If the read
  // fails, the branches already in the state stay.
  branchesQueued_ = false;
  try {
    emitBranches();
  } catch (const std::exception& e) {
    logger().e("Filialen konnten nicht neu geladen werden ", e);
  }
}

// The first page depends on the branches: if they fail, the error state stays and no load is
// queued.
void JobBloc::loadBranches(const LoadBranchesJob& event) {
  JobState loading = state();
  loading.status = JobStatus::loading;
  emit(loading);
  try {
    emitBranches();
  } catch (const std::exception& e) {
    logger().e(e.what());
    fail("Filialen konnten nicht geladen werden");
    return;
  }
  // Goes through add() rather than calling load() directly, so it gets a ticket and gives way to a
  // newer load. An absent branchId keeps the one in the state.
  add(LoadJob{.showAllBranches = false, .branchId = event.branchId});
}

void JobBloc::load(const LoadJob& event) {
  const JobState current = state();
  // The selection must be emptied before the state is copied again below, because the customer
  // filter is taken from that copy.
  if (event.reset) {
    JobState reset = current;
    reset.status = JobStatus::loading;
    reset.selectedJobs.clear();
    emit(std::move(reset));
  }
  JobState loading = state();
  loading.status = JobStatus::loading;
  loading.showArchived = event.showArchived.value_or(current.showArchived);
  // Always ends up set, which the dereferences of loading.query in the queries rely on. An empty
  // string in the event clears the search, an absent one keeps it.
  loading.query = event.query ? *event.query : current.query.value_or("");
  loading.showAllBranches = event.showAllBranches.value_or(current.showAllBranches);
  // An absent branch or worker keeps the old value, so an event cannot clear either of them.
  if (event.branchId) loading.branchId = event.branchId;
  loading.showOnlyMyJobs = event.showOnlyMyJobs.value_or(current.showOnlyMyJobs);
  if (event.worker) loading.worker = event.worker;
  emit(loading);

  // A newer load is queued: its page is the one shown, and it starts from the search
  // and filters just taken into the state.
  if (superseded(event.ticket)) return;

  // The total of the previous answer decides whether the page is pulled back.
  bool pulledBack = false;
  long long offset = clampPageOffset(event.offset, current.totalDocumentCount, &pulledBack);
  if (pulledBack) logger().t("clamp");

  JobQueryOptions options;
  options.branchId = loading.branchId;
  options.showAllBranches = loading.showAllBranches;
  options.showOnlyMyJobs = loading.showOnlyMyJobs;
  options.workerId = loading.worker;
  // While jobs are selected, only jobs of the first one's customer are asked for, so that a
  // selection can become one invoice.
  if (!loading.selectedJobs.empty()) options.customerId = loading.selectedJobs.front().customerId;
  try {
    options.offset = offset;
    PagedResult<Job> page = jobs_->queryJobs(*loading.query, loading.showArchived, options);
    if (page.items.empty() && page.total > 0 && offset > 0) {
      // Jobs went away since the last total: the last page that still has some.
      offset = ((page.total - 1) / kListPageSize) * kListPageSize;
      options.offset = offset;
      page = jobs_->queryJobs(*loading.query, loading.showArchived, options);
    }
    // A keystroke came while this ran: its load shows the page, this one would only be
    // drawn and replaced at once.
    if (superseded(event.ticket)) return;
    // Only the page, total, offset and status are replaced; the filters were already put into the
    // state above.
    JobState loaded = state();
    loaded.status = JobStatus::loaded;
    loaded.data = std::move(page.items);
    loaded.totalDocumentCount = page.total;
    loaded.offset = offset;
    emit(std::move(loaded));
  } catch (const std::exception& e) {
    logger().e(e.what());
    fail(e.what());
  }
}

void JobBloc::loadCustomerDialog(const std::string& customerId) {
  // Through none, so the same customer opens the quick view again.
  JobState loading = state();
  loading.status = JobStatus::loading;
  loading.customerDialogData.reset();
  emit(loading);
  try {
    // If the lookup throws, customerDialogData stays empty, as it was reset before.
    Customer customer = customers_->getCustomerById(customerId);
    JobState next = state();
    next.status = JobStatus::openCustomerDialog;
    next.customerDialogData = std::move(customer);
    emit(std::move(next));
  } catch (const std::exception& e) {
    logger().e("Fehler beim Laden eines Kunden in der Job Übersicht ", e);
    fail(e.what());
  }
}

// Toggles the job by its id: erasing nothing means it was not selected, so it is appended. Without
// a job the selection stays as it is, and a reload is queued only if it is empty.
void JobBloc::select(const std::optional<Job>& job) {
  const JobState current = state();
  const bool wasEmpty = current.selectedJobs.empty();
  std::vector<Job> selection = current.selectedJobs;
  if (job) {
    const auto before = selection.size();
    std::erase_if(selection, [&](const Job& j) { return j.id == job->id; });
    if (selection.size() == before) selection.push_back(*job);
    JobState next = state();
    next.status = JobStatus::loaded;
    next.selectedJobs = selection;
    emit(std::move(next));
  }
  // Only the first selection and the last deselection change the customer filter.
  if (wasEmpty || selection.empty()) add(LoadJob{});
}

void JobBloc::routeToInvoice(const RouteToInvoice& event) {
  JobState loading = state();
  loading.status = JobStatus::loading;
  emit(loading);
  try {
    // Refers to the local copy, which is why loading is emitted without being moved from.
    const std::vector<Job>& jobs = loading.selectedJobs;
    if (jobs.empty()) throw std::runtime_error("Kein Auftrag ausgewählt");
    std::vector<InvoicePosition> positions;
    if (event.fromJobs) {
      positions = jobs_->generateInvoicePositionsJob(jobs, event.showIMEI);
    } else {
      std::vector<std::pair<Job, Kva>> estimates;
      // Jobs without an estimate are left out of the positions without an error.
      for (const Job& job : jobs)
        if (auto kva = kvas_->getMostRecentKva(job.id)) estimates.emplace_back(job, *kva);
      positions = jobs_->generateInvoicePositionsKvas(estimates, event.showIMEI);
    }
    // The first job's customer stands for the whole selection. A missing one is thrown, so that it
    // reaches the screen through the same catch as a repository error.
    const auto& customerId = jobs.front().customerId;
    if (!customerId || customerId->empty())
      throw std::runtime_error("Der Auftrag " + jobs.front().number + " hat keinen Kunden");
    Customer customer = customers_->getCustomerById(*customerId);
    JobState next = state();
    next.status = JobStatus::openInvoice;
    next.positions = std::move(positions);
    next.invoiceCustomer = std::move(customer);
    emit(std::move(next));
  } catch (const std::exception& e) {
    logger().e("Fehler beim Generieren einer multiplen Rechnung ", e);
    fail(std::string("Fehler beim Generieren der Rechnungspositionen (") + e.what() + ")", true);
  }
}

void JobBloc::exportCsv() {
  JobState loading = state();
  loading.status = JobStatus::loading;
  emit(loading);
  try {
    // Takes neither search nor filters, so the export does not depend on the page shown.
    auto rows = jobs_->generateCsvRows();
    JobState next = state();
    next.status = JobStatus::csvSuccess;
    next.csvData = std::move(rows);
    emit(std::move(next));
  } catch (const std::exception& e) {
    logger().e("Fehler beim Exportieren der Aufträge ", e);
    fail(std::string("CSV-Datei konnte nicht erstellt werden (") + e.what() + ")");
  }
}

// Rows, filters and selection survive an error. The override flag is written each time, so one set
// by the invoice route does not stick to a later message.
void JobBloc::fail(const std::string& message, bool override) {
  JobState failed = state();
  failed.status = JobStatus::error;
  failed.message = message;
  failed.messageOverride = override;
  emit(std::move(failed));
}

std::shared_ptr<JobBloc> startJobBloc(std::shared_ptr<BranchRepository> branches,
                                      std::shared_ptr<CustomerRepository> customers,
                                      std::shared_ptr<DeviceRepository> devices,
                                      std::shared_ptr<ErrorRepository> errors,
                                      std::shared_ptr<JobRepository> jobs,
                                      std::shared_ptr<KvaRepository> kvas,
                                      std::optional<std::string> branchId) {
  auto bloc =
      std::make_shared<JobBloc>(std::move(branches), std::move(customers), std::move(devices),
                                std::move(errors), std::move(jobs), std::move(kvas));
  // Branches come first because their handler queues the first page. The subscription is an event
  // of its own, so it is still made when the branches cannot be loaded.
  bloc->add(LoadBranchesJob{std::move(branchId)});
  bloc->add(JobSubscribe{});
  return bloc;
}

}  // namespace korvanto
