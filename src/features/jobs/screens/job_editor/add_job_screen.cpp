#include "features/jobs/screens/job_editor/add_job_screen.h"

#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <map>
#include <utility>

#include "components/app_bar.h"
#include "components/buttons.h"
#include "components/changed_elsewhere_dialog.h"
#include "components/clipboard.h"
#include "components/delete_dialog.h"
#include "components/form_check.h"
#include "components/icons.h"
#include "components/image_viewer.h"
#include "components/layout_mode.h"
#include "components/loading_overlay.h"
#include "components/masonry_layout.h"
#include "components/message_bar.h"
#include "components/page_host.h"
#include "components/text_field.h"
#include "components/theme.h"
#include "components/unsaved_changes.h"
#include "core/cache.h"
#include "core/number_text.h"
#include "core/utils/job_text_limits.h"
#include "core/utils/messages.h"
#include "core/utils/tracking_address.h"
#include "packages/customer_repository/entities/customer_entity.h"
#include "features/jobs/dialogs/dialog_unavailable.h"
#include "features/jobs/screens/job_editor/add_job_history_section.h"
#include "features/jobs/screens/job_editor/add_job_prompt.h"
#include "features/jobs/screens/job_editor/address_label.h"
#include "features/jobs/screens/job_editor/job_action_tiles.h"
#include "features/jobs/screens/job_editor/job_search_fields.h"
#include "packages/store_repository/store_repo.h"

namespace korvanto {
namespace {

constexpr int kAddJobTileWidth = 430;
constexpr int kAddJobFormMaxWidth = 1040;

QString addJobText(const std::optional<std::string>& s) {
  return s ? QString::fromStdString(*s) : QString();
}

// The approval limit as the form shows it: two decimals and a decimal comma; empty when
// no limit is given; none when the text does not read as a number.
std::optional<QString> addJobApprovalText(QString text) {
  text = text.trimmed();
  if (text.isEmpty()) return QString();
  const auto parsed = num::parseDecimal(text.toStdString());
  if (!parsed) return std::nullopt;
  return QString::fromStdString(num::decimalComma(*parsed));
}

// A round picture of a worker: the profile picture, else the initials on the primary
// colour; the grey person for "Kein Mitarbeiter".
QIcon addJobAvatar(const Worker* worker) {
  const Theme& t = currentTheme();
  const int size = 56;  // drawn at twice the 28 shown
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath circle;
  circle.addEllipse(QRectF(0, 0, size, size));
  if (!worker) {
    p.fillPath(circle, QColor(0x9E, 0x9E, 0x9E));
    p.drawPixmap(12, 12, makeIcon(Icon::person, Qt::white).pixmap(32, 32));
  } else {
    QImage picture;
    if (auto pictures = cache().get<ProfilePictures>("profilePictures")) {
      if (auto it = pictures->find(worker->id); it != pictures->end())
        picture.loadFromData(reinterpret_cast<const uchar*>(it->second.data()),
                             static_cast<int>(it->second.size()));
    }
    if (!picture.isNull()) {
      p.setClipPath(circle);
      p.drawImage(
          QRectF(0, 0, size, size),
          picture.scaled(size, size, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation));
    } else {
      p.fillPath(circle, t.primary);
      QString initials = QString::fromStdString(worker->firstName).left(1) +
                         QString::fromStdString(worker->lastName).left(1);
      QFont f;
      f.setBold(true);
      f.setPixelSize(22);
      p.setFont(f);
      p.setPen(Qt::white);
      p.drawText(QRectF(0, 0, size, size), Qt::AlignCenter, initials);
    }
  }
  p.end();
  pixmap.setDevicePixelRatio(2);
  return QIcon(pixmap);
}

}  // namespace

int secondaryActionColumns(int windowWidth, int tiles) {
  return std::max(1, std::min(windowWidth / kAddJobTileWidth, tiles));
}

// Swallows the pointer over the form while a signature is awaited. The disabled page alone
// would hand the wheel on to the scroll area.
class AddJobScreen::PointerBlock : public QObject {
 public:
  PointerBlock(QWidget* form, QObject* parent) : QObject(parent), form_(form) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::Wheel:
      case QEvent::ContextMenu: {
        auto* w = qobject_cast<QWidget*>(watched);
        return w && (w == form_ || form_->isAncestorOf(w));
      }
      default:
        return false;
    }
  }

 private:
  QWidget* form_;
};

AddJobScreen::AddJobScreen(JobEditorContext context, bool existingJob, QWidget* parent)
    : QWidget(parent),
      context_(std::move(context)),
      bloc_(context_.bloc),
      existingJob_(existingJob),
      quickMode_(bloc_->state().quickMode) {
  // Before anything takes a copy of the context: the dialogs and the history print
  // through the page.
  QPointer<AddJobScreen> guarded(this);
  context_.whenStored = [guarded](QWidget* from, std::function<void()> action, SaveFirstFor made) {
    if (guarded) guarded->whenStored(from, std::move(action), made);
  };
  context_.afterRequestedSave = [guarded](std::function<void()> action) {
    if (guarded) guarded->afterRequestedSave_ = std::move(action);
  };
  setObjectName(QStringLiteral("job"));
  setKind(this, "page");
  setAttribute(Qt::WA_StyledBackground);
  const Theme& t = currentTheme();

  bar_ = new CustomAppBar(
      QStringLiteral("job"),
      [this] {
        // Waiting for a signature, back (and Escape) returns to the form.
        if (awaitingSignature())
          withdrawSignature();
        else
          leave([this] { close(); });
      },
      this);
  // Closing the window with a typed job asks as the back arrow does.
  new CloseGuard(this, [this](std::function<void()> proceed) {
    if (closing_ || (!saving_ && !hasUnsavedChanges())) return true;
    leave(std::move(proceed));
    return false;
  });
  auto* top = makeActionButton(
      QStringLiteral("job.saveTop"),
      {.text = QStringLiteral("Speichern"), .lightText = true, .expanded = false},
      [this] { saveJob(); }, bar_);
  top->setAutoDefault(false);
  top->setFocusPolicy(Qt::NoFocus);
  bar_->setButton(top);
  saveTop_ = top;
  auto action = [&](const char* name, Icon icon, const char* tooltip, std::function<void()> run) {
    QToolButton* b = bar_->addAction(QString::fromLatin1(name), Icon::exportFile,
                                     QString::fromUtf8(tooltip), std::move(run));
    b->setIcon(makeIcon(icon, t.onPrimary));
    b->setFocusPolicy(Qt::NoFocus);
    return b;
  };
  auto bloc = bloc_;
  auto stored = [this](std::function<void()> run) {
    return [this, run = std::move(run)] { whenStored(this, run); };
  };
  print_ = action("job.print", Icon::print, "Auftrag drucken",
                  stored([bloc] { bloc->add(GenerateJobPdf{.withLetterPaper = false}); }));
  printLetter_ = action("job.printLetter", Icon::document, "Auftrag auf\nBriefpapier drucken",
                        stored([bloc] { bloc->add(GenerateJobPdf{.withLetterPaper = true}); }));
  const std::optional<Branch> branch = context_.user.branch;
  label_ = action("job.label", Icon::label, "Etikett drucken", stored([bloc, branch] {
                    bloc->add(GenerateJobLables{.withPickupSlip = false, .branch = branch});
                  }));
  labelSlip_ = action("job.labelSlip", Icon::labels, "Etiketten + Abholschein\ndrucken",
                      stored([bloc, branch] {
                        bloc->add(GenerateJobLables{.withPickupSlip = true, .branch = branch});
                      }));
  delete_ = bar_->addAction(
      QStringLiteral("job.delete"), Icon::remove, QStringLiteral("Auftrag löschen"),
      [this] { askDelete(); }, "dangerIcon");
  delete_->setFocusPolicy(Qt::NoFocus);

  auto* body = new QWidget(this);
  scroll_ = new QScrollArea(body);
  scroll_->setObjectName(QStringLiteral("job.scroll"));
  setKind(scroll_, "plain");
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setWidgetResizable(true);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->viewport()->installEventFilter(this);
  auto* page = new QWidget(scroll_);
  form_ = new QFrame(page);
  form_->setObjectName(QStringLiteral("job.form"));
  setKind(form_, "card");
  form_->setMaximumWidth(kAddJobFormMaxWidth);
  buildForm(form_);
  auto* centred = new QHBoxLayout;
  centred->addStretch(1);
  centred->addWidget(form_, 100);
  centred->addStretch(1);
  auto* pageColumn = new QVBoxLayout(page);
  pageColumn_ = pageColumn;
  pageColumn->addLayout(centred);
  pageColumn->addStretch(1);
  scroll_->setWidget(page);
  auto* bodyColumn = new QVBoxLayout(body);
  bodyColumn->setContentsMargins(0, 0, 0, 0);
  bodyColumn->addWidget(scroll_);

  loading_ = new LoadingOverlay(QStringLiteral("job.loading"), body);
  promptOverlay_ = new LoadingOverlay(QStringLiteral("job.promptOverlay"), body);
  prompt_ = new AddJobPrompt(
      {.save = [this] { saveJob(); },
       .close = [bloc] { bloc->add(LoadedJob{}); },
       .skip =
           [this] {
             const QString card = prompt_->cardInput()->text();
             bloc_->add(SkipRequestSignature{
                 .customer = [&]() -> std::optional<Customer> {
                   if (auto typed = quickModeCustomer()) return buildQuickModeCustomer(*typed);
                   return std::nullopt;
                 }(),
                 .returnCard = card.isEmpty() ? std::nullopt : std::optional(card.toStdString()),
                 .store = context_.store,
                 .userName = context_.user.lastName,
                 .overrideLoaner = true});
           },
       .back = [this] { withdrawSignature(); }});
  promptOverlay_->setIndicator(prompt_);
  prompt_->cardInput()->editor()->installEventFilter(this);
  pointerBlock_ = new PointerBlock(scroll_, this);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(bar_);
  column->addWidget(body, 1);

  applyLayoutMode(context_.mobile);
  // Opened narrow and widened (or the other way), the page takes the form of its width.
  followMobileMode(this, [this](bool mobile) { applyLayoutMode(mobile); });
  bloc_->bind(this, [this](const AddJobState& state) { render(state); });
  // A worker made or changed while the page is open is offered at once.
  if (context_.followWorkers)
    context_.followWorkers(this, [this](const std::vector<Worker>& workers) {
      if (workers == context_.workers) return;
      context_.workers = workers;
      fillWorkers();
      showWorker(shown_);
      tilesLook_.reset();  // the copy action takes the workers of its context
      if (rendered_) renderTiles(shown_);
    });
}

void AddJobScreen::fillWorkers() {
  const QSignalBlocker quiet(worker_);
  worker_->clear();
  worker_->addItem(addJobAvatar(nullptr), QStringLiteral("Kein Mitarbeiter"), QString());
  for (const Worker& w : context_.workers)
    worker_->addItem(addJobAvatar(&w), QString::fromStdString(w.firstName + " " + w.lastName),
                     QString::fromStdString(w.id));
  worker_->setCurrentIndex(-1);
}

// The worker choice shows the state's worker; "Mitarbeiter zuteilen" without one.
void AddJobScreen::showWorker(const AddJobState& state) {
  int workerIndex = -1;
  if (state.worker)
    for (std::size_t i = 0; i < context_.workers.size(); ++i)
      if (context_.workers[i].id == state.worker->id) workerIndex = static_cast<int>(i) + 1;
  if (worker_->currentIndex() != workerIndex) {
    const QSignalBlocker quiet(worker_);
    worker_->setCurrentIndex(workerIndex);
  }
}

void AddJobScreen::applyLayoutMode(bool mobile) {
  context_.mobile = mobile;
  saveTop_->setVisible(!mobile);
  const int margin = mobile ? 8 : 20;
  pageColumn_->setContentsMargins(margin, margin, margin, margin);
  const int pad = mobile ? 14 : 28;
  form_->layout()->setContentsMargins(pad, pad, pad, pad);
  if (history_) history_->setMobile(mobile);
  if (!rendered_) return;
  renderBar(shown_);
  if (history_) history_->render(shown_);
}

void AddJobScreen::renderBar(const AddJobState& state) {
  const bool hasJob = state.job.has_value();
  // The phone bar has room for the number, not for the verb as well: the number is
  // what tells two open jobs apart.
  if (!hasJob)
    bar_->setTitle(QStringLiteral("Auftrag anlegen"));
  else
    bar_->setTitle(QStringLiteral("Auftrag ") + QString::fromStdString(state.job->number) +
                   (context_.mobile ? QString() : QStringLiteral(" bearbeiten")));
  const bool letter = context_.store.pdfLetter.has_value() && !context_.store.pdfLetter->empty();
  print_->setVisible(hasJob && (!context_.mobile || !letter));
  printLetter_->setVisible(hasJob && letter);
  label_->setVisible(hasJob && !context_.mobile);
  labelSlip_->setVisible(hasJob && !context_.mobile);
  delete_->setVisible(hasJob);
}

AddJobScreen::~AddJobScreen() {
  if (formBlocked_) qApp->removeEventFilter(pointerBlock_);
}

void AddJobScreen::render(const AddJobState& state) {
  const bool first = !rendered_;
  rendered_ = true;
  const bool hasJob = state.job.has_value();
  renderBar(state);
  returnCard_->setVisible(hasJob);
  trackingRow_->setVisible(hasJob);
  if (hasJob) {
    const TrackingAddress address =
        jobTrackingAddress(context_.store.id, state.job->number, state.job->createdAt);
    trackingCaption_->setText(address.web
                                  ? QStringLiteral("Statusseite für den Kunden:")
                                  : QStringLiteral("Statusseite (öffnet sich auf dem Computer "
                                                   "der Werkstatt):"));
    tracking_->setAddress(QString::fromStdString(address.text));
  }

  // The first state fills the form as loading would, whatever status it has reached
  // by the time the page is made.
  if (first || state.status == AddJobStatus::initial || state.status == AddJobStatus::copy) {
    fillInputs(state);
    // A copy is a new job nobody has stored yet: it counts as changed.
    if (state.status != AddJobStatus::copy) takeBaseline(state);
  } else if (state.storedVersion != baselineState_.storedVersion) {
    // Loaded or stored anew: the editor's state holds the stored job again. The inputs
    // keep their baseline; what was typed meanwhile still counts.
    baselineState_ = state;
  }
  if (!first && state.imei != shown_.imei)
    imei_->setTextUnlessEditing(QString::fromStdString(state.imei));
  search_->render(state);

  showWorker(state);

  const bool awaitingSignature = state.status == AddJobStatus::awaitingSignature;
  const bool awaitingCard = state.status == AddJobStatus::awaitingCard;
  loading_->setActive(state.status == AddJobStatus::loading);
  if (awaitingSignature || awaitingCard)
    prompt_->setMode(awaitingCard ? AddJobPromptMode::card : AddJobPromptMode::signature);
  promptOverlay_->setActive(awaitingSignature || awaitingCard);
  setFormBlocked(awaitingSignature);

  renderTiles(state);
  history_->render(state);

  const AddJobState previous = shown_;
  shown_ = state;
  MessageBar::showNewDocument(this, previous.savedDocument, state.savedDocument);
  if (state.mailFailure && state.mailFailure != previous.mailFailure)
    MessageBar::show(this, QStringLiteral("E-Mail nicht versendet"),
                     QString::fromStdString(*state.mailFailure), MessageKind::error);
  if (state.mailNotice && state.mailNotice != previous.mailNotice)
    MessageBar::show(this, QStringLiteral("E-Mail nicht versendet"),
                     QString::fromStdString(*state.mailNotice));
  if (state.documentNotice && state.documentNotice != previous.documentNotice)
    MessageBar::show(this, QStringLiteral("Hinweis"),
                     QString::fromStdString(*state.documentNotice));
  // The state the page starts with was emitted before it listened: only a failure or
  // a finished load of it is acted on.
  if (!first || state.status != AddJobStatus::initial)
    react(first ? AddJobState{} : previous, state);
}

void AddJobScreen::fillInputs(const AddJobState& state, const JobFormInput* sent) {
  const std::optional<Job>& j = state.job;
  using Input = std::string JobFormInput::*;
  auto set = [sent](CustomTextField* field, const QString& text, Input input) {
    if (!sent)
      field->setTextUnlessEditing(text);
    else if (field->text().toStdString() == sent->*input)
      field->setText(text);
  };
  if (state.status != AddJobStatus::copy) {
    set(imei_, j ? QString::fromStdString(j->imei) : QString::fromStdString(state.imei),
        &JobFormInput::imei);
    set(color_, j ? QString::fromStdString(j->color) : QString(), &JobFormInput::color);
  }
  set(notes_, j ? QString::fromStdString(j->notes) : QString(), &JobFormInput::notes);
  set(reference_, j ? addJobText(j->reference) : QString(), &JobFormInput::reference);
  set(additions_, j ? QString::fromStdString(j->additions) : QString(), &JobFormInput::additions);
  set(conditionNotes_, j ? QString::fromStdString(j->conditionNotes) : QString(),
      &JobFormInput::conditionNotes);
  set(code_, j ? QString::fromStdString(j->code) : QString(), &JobFormInput::code);
  set(errorNotes_, j ? QString::fromStdString(j->errorNotes) : QString(),
      &JobFormInput::errorNotes);
  set(prompt_->cardInput(), j ? addJobText(j->returnCard) : QString(), &JobFormInput::returnCard);
  QString limit;
  if (j && !j->repairCost.empty()) {
    // A stored text that does not read counts as 0.
    limit = addJobApprovalText(QString::fromStdString(j->repairCost))
                .value_or(QString::fromStdString(num::decimalComma(0)));
  }
  set(approval_, limit, &JobFormInput::repairCost);
}

void AddJobScreen::renderTiles(const AddJobState& state) {
  // Tiles that would look the same stay: a press reads the editor's state when it comes,
  // and every tile made again would lay the whole form out again.
  QStringList look = secondaryActionLook(context_, state);
  if (tilesLook_ == look) return;
  tilesLook_ = std::move(look);
  // Swapped while their host is hidden, the form is laid out once, not at each tile.
  tilesHost_->hide();
  for (const QPointer<QWidget>& tile : tileWidgets_) {
    if (!tile) continue;
    tiles_->removeWidget(tile);
    tile->hide();
    tile->deleteLater();
  }
  tileWidgets_.clear();
  QPointer<CustomTextField> imei = imei_;
  const std::vector<QWidget*> made = generateSecondaryActions(
      context_, state, [imei] { return imei ? imei->text() : QString(); }, tilesHost_);
  for (QWidget* tile : made) {
    tiles_->addWidget(tile);
    tile->show();
    tileWidgets_.emplace_back(tile);
  }
  tiles_->invalidate();
  tilesHost_->setVisible(!made.empty());
}

void AddJobScreen::react(const AddJobState& previous, const AddJobState& state) {
  const bool entered = previous.status != state.status;
  QPointer<AddJobScreen> self(this);
  // A save goes on through the signature pad, the return card and the tracking details.
  const bool stillSaving =
      state.status == AddJobStatus::loading || state.status == AddJobStatus::requestSave ||
      state.status == AddJobStatus::gotTrackingDetails ||
      state.status == AddJobStatus::awaitingTrackingDetails ||
      state.status == AddJobStatus::awaitingSignature || state.status == AddJobStatus::awaitingCard;
  // States of events sent before the save (a history text handed over as the save
  // button was pressed) are not its end.
  if (saving_ && !stillSaving && state.savesHandled > savesBefore_) {
    // The save ended one way or the other. Stored also when only the customer's mail
    // failed afterwards: the editor then holds the stored job again.
    saving_ = false;
    const bool stored = state.status == AddJobStatus::saved ||
                        (state.status == AddJobStatus::error &&
                         state.savesWrittenDespiteError > writtenBefore_);
    if (stored) {
      // The inputs show the job as stored, so the next save starts from it.
      fillInputs(state, &sentInput_);
      takeBaseline(state);
    }
    auto then = std::move(afterSave_);
    afterSave_ = nullptr;
    if (then && stored) {
      then();
      return;
    }
  }
  switch (state.status) {
    case AddJobStatus::error:
      if (state.saveConflict && state.saveConflict != previous.saveConflict) {
        askConflict(*state.saveConflict);
        return;
      }
      if (entered || previous.message != state.message ||
          previous.messageOverride != state.messageOverride)
        MessageBar::show(this, QStringLiteral("Fehler"),
                         QString::fromStdString(generateErrorMessage("Auftrags", state.message,
                                                                     state.messageOverride)),
                         MessageKind::error);
      return;
    case AddJobStatus::initial:
    case AddJobStatus::loading:
    case AddJobStatus::loaded:
    case AddJobStatus::copy: {
      const bool ask = state.externalKva && state.askForExternalKva;
      const bool asked = previous.externalKva && previous.askForExternalKva &&
                         previous.status != AddJobStatus::initial;
      if (ask && (!asked || entered) && !externalKvaOpen_) {
        externalKvaOpen_ = true;
        showExternalKVADialog(this, context_, [self](bool) {
          if (self) self->externalKvaOpen_ = false;
        });
      }
      return;
    }
    default:
      break;
  }
  if (!entered) return;  // one reaction when the status is reached
  switch (state.status) {
    case AddJobStatus::saved:
      MessageBar::show(this, QStringLiteral("Gespeichert"),
                       QStringLiteral("Der Auftrag wurde gespeichert."));
      break;
    case AddJobStatus::emailSuccess:
      // The notification stored the history and the status with it, not the inputs.
      baselineState_.jobHistorie = state.jobHistorie;
      baselineState_.imageTrash = state.imageTrash;
      baselineState_.statusElement = state.statusElement;
      baselineState_.trackingNumber = state.trackingNumber;
      baselineState_.deliveryService = state.deliveryService;
      MessageBar::show(this, QStringLiteral("Versendet"),
                       QStringLiteral("Die Statusbenachrichtigung wurde versendet."));
      break;
    case AddJobStatus::downloadedImages:
      MessageBar::show(this, QStringLiteral("Heruntergeladen"),
                       QStringLiteral("Die Bilder wurden heruntergeladen."));
      break;
    case AddJobStatus::loadedHistorieImages:
      openImages(state);
      break;
    case AddJobStatus::requestSave:
    case AddJobStatus::gotTrackingDetails: {
      // A dialog's document follows the save its answer asked for; a refused save drops it.
      auto then = std::exchange(afterRequestedSave_, nullptr);
      saveJob();
      if (then && saving_) afterSave_ = std::move(then);
      break;
    }
    case AddJobStatus::gotCode:
      // Asked for by the user: the code from the pad replaces what the field holds.
      code_->setText(addJobText(state.code));
      MessageBar::show(this, QStringLiteral("Code angegeben"),
                       QStringLiteral("Der vom Kunden eingegebene Code wurde vermerkt."));
      break;
    case AddJobStatus::awaitingSignature:
      prompt_->cardInput()->setText(QString());
      focusCardWhenShown();
      break;
    case AddJobStatus::awaitingCard:
      prompt_->cardInput()->setText(state.job ? addJobText(state.job->returnCard) : QString());
      focusCardWhenShown();
      break;
    case AddJobStatus::awaitingTrackingDetails:
      showTrackingDialog(this, context_, {});
      break;
    case AddJobStatus::showKvaDialog: {
      const bool hasJob = state.job.has_value();
      auto done = [self, hasJob](bool changed) {
        if (!self || !changed) return;
        // A new job is saved only for a document asked for with the estimate.
        if (hasJob || self->afterRequestedSave_) self->bloc_->add(RequestSave{});
      };
      if (!hasJob || !state.job->kvaData || state.job->kvaData->empty())
        showKVADialog(this, context_, bloc_->state().kvaData, done);
      else
        showKVASelectionDialog(this, context_, done);
      break;
    }
    case AddJobStatus::showInvoiceDialog:
      if (!state.invoices || state.invoices->empty()) {
        if (!context_.routeToInvoice) {
          showDialogUnavailable(this, QStringLiteral("Rechnung"));
          break;
        }
        InvoiceRequest request;
        if (state.job) request.jobs = {*state.job};
        request.customer = bloc_->state().customer.value_or(Customer::empty());
        request.positions = state.positions.value_or(std::vector<InvoicePosition>{});
        context_.routeToInvoice(this, request, [] {});
      } else {
        showInvoiceSelectionDialog(this, context_, {});
      }
      break;
    case AddJobStatus::loanerNotReturned:
      showLoanerNotReturnedDialog(this, context_, [self](bool returned) {
        if (self && returned) self->saveJob(true);
      });
      break;
    case AddJobStatus::deleted:
      close();
      break;
    default:
      break;
  }
}

std::optional<QuickModeCustomerInput> AddJobScreen::quickModeCustomer() const {
  if (!bloc_->state().quickMode) return std::nullopt;
  auto s = [](const CustomTextField* f) { return f->text().toStdString(); };
  return QuickModeCustomerInput{.firstName = s(firstName_),
                                .lastName = s(lastName_),
                                .street = s(street_),
                                .plz = s(plz_),
                                .city = s(city_),
                                .email = s(email_),
                                .telephone = s(phone_)};
}

void AddJobScreen::saveJob(bool overrideLoaner) {
  std::vector<CustomTextField*> fields;
  for (CustomTextField* f : {firstName_,
                             lastName_,
                             street_,
                             plz_,
                             city_,
                             phone_,
                             email_,
                             search_->customer(),
                             search_->status(),
                             search_->storagePlace(),
                             notes_,
                             reference_,
                             search_->device(),
                             color_,
                             imei_,
                             additions_,
                             search_->condition(),
                             conditionNotes_,
                             code_,
                             search_->errors(),
                             errorNotes_,
                             approval_,
                             search_->process()})
    if (f && f->isVisibleTo(this)) fields.push_back(f);
  if (!checkForm(fields)) return;
  // Messages still being typed into the history go with the save, ahead of it.
  history_->handOverTyped();
  saving_ = true;
  savesBefore_ = bloc_->state().savesHandled;
  writtenBefore_ = bloc_->state().savesWrittenDespiteError;
  sentInput_ = formInput();
  bloc_->add(SaveJobForm{.input = sentInput_,
                         .store = context_.store,
                         .userName = context_.user.lastName,
                         .overrideLoaner = overrideLoaner});
}

void AddJobScreen::rewriteApprovalLimit() {
  // A text that does not read stays as typed, so the check can name it.
  if (auto text = addJobApprovalText(approval_->text()); text && *text != approval_->text())
    approval_->setText(*text);
}

void AddJobScreen::askDelete() {
  QPointer<AddJobScreen> self(this);
  showDeleteDialog(this, QStringLiteral("Auftrag"), QStringLiteral("der"), [self](bool yes) {
    if (!yes || !self) return;
    // The page goes once the container reports the job gone; a failure keeps it open.
    if (auto job = self->bloc_->state().job) self->bloc_->add(DeleteJob{*job});
  });
}

JobFormInput AddJobScreen::formInput() const {
  auto s = [](const CustomTextField* f) { return f->text().toStdString(); };
  return JobFormInput{.notes = s(notes_),
                      .reference = s(reference_),
                      .color = s(color_),
                      .imei = s(imei_),
                      .additions = s(additions_),
                      .conditionNotes = s(conditionNotes_),
                      .code = s(code_),
                      .errorNotes = s(errorNotes_),
                      .repairCost = s(approval_),
                      .returnCard = s(prompt_->cardInput()),
                      .quickModeCustomer = quickModeCustomer()};
}

void AddJobScreen::takeBaseline(const AddJobState& state) {
  baselineState_ = state;
  baselineInput_ = formInput();
  // A text stored past its limit (typed elsewhere) holds up no save until it is edited.
  for (CustomTextField* f :
       {notes_, reference_, conditionNotes_, errorNotes_, color_, imei_, additions_, code_})
    if (f) f->keepStoredText();
}

bool AddJobScreen::hasUnsavedChanges() const {
  // A copy is a new job nobody has stored yet.
  if (shown_.status == AddJobStatus::copy || (!shown_.job && baselineState_.job)) return true;
  // What a save would store now against what it would have stored when the job was
  // loaded or saved. The stored job's own fields (its estimates, a partner's answer)
  // are no change of the editor's: both sides take them from the job as it is now.
  AddJobState now = shown_;
  now.jobHistorie = history_->typedHistory(shown_.jobHistorie);
  AddJobState before = baselineState_;
  before.job = now.job;
  return pendingSave(now, formInput(), context_.store) !=
         pendingSave(before, baselineInput_, context_.store);
}

bool AddJobScreen::awaitingSignature() const {
  return shown_.status == AddJobStatus::awaitingSignature;
}

void AddJobScreen::withdrawSignature() {
  // Nothing is saved: a leave that waited for this save waits no more.
  afterSave_ = nullptr;
  bloc_->add(WithdrawSignature{});
}

void AddJobScreen::leave(std::function<void()> then) {
  if (closing_ || asking_) return;
  // A save that only waits for the pad is not under way yet: the question decides.
  if (saving_ && !awaitingSignature()) {
    afterSave_ = std::move(then);
    return;
  }
  if (!hasUnsavedChanges() && !awaitingSignature()) {
    then();
    return;
  }
  asking_ = true;
  QPointer<AddJobScreen> self(this);
  showUnsavedDialog(this, QStringLiteral("diesem Auftrag"),
                    [self, then = std::move(then)](UnsavedChoice choice) {
                      if (!self) return;
                      self->asking_ = false;
                      if (choice == UnsavedChoice::discard) {
                        if (self->awaitingSignature()) self->withdrawSignature();
                        then();
                      } else if (choice == UnsavedChoice::save) {
                        // Waiting for the signature, the save is under way: it goes on.
                        if (!self->awaitingSignature()) self->saveJob();
                        // A form that does not validate stays open with its marks.
                        if (self->saving_) self->afterSave_ = then;
                      }
                    });
}

void AddJobScreen::whenStored(QWidget* from, std::function<void()> action, SaveFirstFor made) {
  if (closing_ || asking_ || awaitingSignature()) return;
  // A save under way: the document follows once it is stored.
  if (saving_) {
    afterSave_ = std::move(action);
    return;
  }
  if (!hasUnsavedChanges()) {
    action();
    return;
  }
  asking_ = true;
  QPointer<AddJobScreen> self(this);
  showSaveFirstDialog(
      from ? from : this, QStringLiteral("diesem Auftrag"),
      [self, action = std::move(action)](bool save) {
        if (!self) return;
        self->asking_ = false;
        if (!save) return;
        self->saveJob();
        // A form that does not validate keeps its marks and prints nothing.
        if (self->saving_) self->afterSave_ = action;
      },
      made);
}

void AddJobScreen::close() {
  if (closing_) return;
  closing_ = true;
  pageHostFor(this).closePage(this);
}

void AddJobScreen::blockScroll(bool overList) {
  scrollAllowed_ = !overList;
}

void AddJobScreen::setFormBlocked(bool blocked) {
  if (blocked == formBlocked_) return;
  formBlocked_ = blocked;
  // Disabled, the page takes no keys and leaves the tab chain; the focus it held is
  // cleared at once, before the prompt shows and takes it.
  QWidget* page = scroll_->widget();
  if (blocked) {
    QWidget* focus = QApplication::focusWidget();
    focusBeforeBlock_ = focus && page->isAncestorOf(focus) ? focus : nullptr;
    qApp->installEventFilter(pointerBlock_);
    page->setEnabled(false);
    return;
  }
  qApp->removeEventFilter(pointerBlock_);
  page->setEnabled(true);
  // Back where the user was, unless the prompt stays and keeps it (the card is next).
  const QPointer<QWidget> before = std::exchange(focusBeforeBlock_, nullptr);
  QWidget* now = QApplication::focusWidget();
  const bool promptKeepsIt = now && now->isVisible() && promptOverlay_->isAncestorOf(now);
  if (before && before->isVisible() && before->isEnabled() && !promptKeepsIt)
    before->setFocus(Qt::OtherFocusReason);
}

void AddJobScreen::focusCardWhenShown() {
  QWidget* input = prompt_->cardInput()->editor();
  if (input->isVisible())
    input->setFocus(Qt::OtherFocusReason);
  else
    focusCardPending_ = true;  // the overlay shows after a moment
}

void AddJobScreen::openImages(const AddJobState& state) {
  if (!state.jobHistorieToShow) return;
  const JobHistorie& entry = *state.jobHistorieToShow;
  const auto& map = state.jobHistorieImages.value_or(std::map<std::string, std::string>{});
  std::vector<ViewerImage> images;
  auto add = [&](const std::string& key) {
    if (auto it = map.find(key); it != map.end())
      images.push_back({key, QByteArray::fromStdString(it->second)});
  };
  for (const std::string& id : entry.imageIDs) add(id);
  const std::size_t unsaved = entry.imageAdder ? entry.imageAdder->size() : 0;
  for (std::size_t i = 0; i < unsaved; ++i) add("unsaved_" + std::to_string(i));
  // The row sends the entry with its typed text, which may not have reached the state.
  auto found = std::find(state.jobHistorie.begin(), state.jobHistorie.end(), entry);
  if (found == state.jobHistorie.end())
    found = std::find_if(state.jobHistorie.begin(), state.jobHistorie.end(),
                         [&](const JobHistorie& e) { return e.datum == entry.datum; });
  const int index =
      found == state.jobHistorie.end() ? 0 : static_cast<int>(found - state.jobHistorie.begin());
  auto bloc = bloc_;
  HistorieImageViewer::open(
      this, std::move(images),
      {.entry = entry,
       .index = index,
       .archived = state.job && state.job->archived,
       .addImagesToTrash = [bloc](int at, const std::vector<std::string>& ids,
                                  const std::vector<std::string>& unsavedKeys) {
         bloc->add(AddImagesToTrash{.index = at, .imageIds = ids, .unsavedImages = unsavedKeys});
       }});
}

void AddJobScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (firstShown_) return;
  firstShown_ = true;
  if (existingJob_) return;
  // A new job starts in "Kunde", or in "Gerät" when the customer is known.
  QPointer<AddJobScreen> self(this);
  QTimer::singleShot(0, this, [self] {
    if (!self) return;
    CustomTextField* target =
        self->bloc_->state().customer ? self->search_->device() : self->search_->customer();
    if (target->isVisible()) target->editor()->setFocus(Qt::OtherFocusReason);
  });
}

void AddJobScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  tiles_->invalidate();
}

bool AddJobScreen::eventFilter(QObject* watched, QEvent* event) {
  if (!prompt_) return QWidget::eventFilter(watched, event);  // still being built
  if (watched == scroll_->viewport() && event->type() == QEvent::Wheel && !scrollAllowed_)
    return true;  // the wheel belongs to the suggestion list under the pointer
  if (watched == approval_->editor() && event->type() == QEvent::FocusOut) {
    const auto reason = static_cast<QFocusEvent*>(event)->reason();
    approvalLeftByTab_ = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason;
  }
  if (watched == prompt_->cardInput()->editor() && event->type() == QEvent::Show &&
      focusCardPending_) {
    focusCardPending_ = false;
    QPointer<QWidget> input = prompt_->cardInput()->editor();
    QTimer::singleShot(0, this, [input] {
      if (input) input->setFocus(Qt::OtherFocusReason);
    });
  }
  return QWidget::eventFilter(watched, event);
}

void AddJobScreen::askConflict(const frame::SaveConflict<Job>& conflict) {
  static const std::map<std::string, QString> labels{
      {"status", QStringLiteral("Status")},
      {"statusID", QStringLiteral("Status")},
      {"notes", QStringLiteral("Notizen")},
      {"internalNotes", QStringLiteral("Interne Notizen")},
      {"errorNotes", QStringLiteral("Fehlerbeschreibung")},
      {"conditionNotes", QStringLiteral("Zustandsbeschreibung")},
      {"manufacturer", QStringLiteral("Hersteller")},
      {"modell", QStringLiteral("Modell")},
      {"group", QStringLiteral("Gerätegruppe")},
      {"color", QStringLiteral("Farbe")},
      {"imei", QStringLiteral("IMEI / Seriennummer")},
      {"additions", QStringLiteral("Zubehör")},
      {"condition", QStringLiteral("Zustand")},
      {"code", QStringLiteral("Code")},
      {"error", QStringLiteral("Fehler")},
      {"repairCost", QStringLiteral("Reparaturfreigabe")},
      {"historie", QStringLiteral("Verlauf")},
      {"checklist", QStringLiteral("Checkliste")},
      {"usedParts", QStringLiteral("Verwendete Teile")},
      {"storagePlaceID", QStringLiteral("Lagerplatz")},
      {"storage", QStringLiteral("Lagerplatz")},
      {"loanerID", QStringLiteral("Leihgerät")},
      {"worker", QStringLiteral("Mitarbeiter")},
      {"rabatt", QStringLiteral("Rabatt")},
      {"returnCard", QStringLiteral("Rückgabekarte")},
      {"trackingNumber", QStringLiteral("Trackingnummer")},
      {"deliveryService", QStringLiteral("Versanddienstleister")},
      {"process", QStringLiteral("Bearbeitungsart")},
      {"customer", QStringLiteral("Kunde")},
      {"customerID", QStringLiteral("Kunde")},
      {"deliveryNote", QStringLiteral("Lieferschein")},
      {"archived", QStringLiteral("Archiviert")}};
  QPointer<AddJobScreen> self(this);
  // The worker by name, the customer (kept as its stored document's text) by its short
  // form: the user chooses between what the page shows, not between ids.
  const auto worker = [workers = context_.workers](const Json& value) {
    if (value.is_string())
      for (const Worker& w : workers)
        if (w.id == value.get<std::string>())
          return QString::fromStdString(w.firstName + " " + w.lastName);
    return conflictValueText(value);
  };
  const auto customer = [](const Json& value) {
    if (value.is_string()) {
      try {
        const Json doc = Json::parse(value.get<std::string>());
        if (doc.is_object()) return QString::fromStdString(CustomerEntity::fromJson(doc).toShortString());
      } catch (const std::exception&) {
        // Not a stored customer: the text itself.
      }
    }
    return conflictValueText(value);
  };
  const ConflictTexts texts{.labels = labels,
                            .formats = {{"repairCost", conflictMoneyText},
                                        {"worker", worker},
                                        {"customer", customer}}};
  showChangedElsewhereDialog(this,
                             conflictFields(conflict.attributes, texts,
                                            conflict.mine.toEntity().toJson(),
                                            conflict.theirs.toEntity().toJson()),
                             [self](ConflictChoice choice) {
                               // Closed without a choice: nothing is saved, the form keeps
                               // what was typed.
                               if (!self || choice == ConflictChoice::undecided) return;
                               self->saving_ = true;
                               self->bloc_->add(ResolveJobConflict{
                                   .keepMine = choice == ConflictChoice::mine});
                             });
}

}  // namespace korvanto
