/*
 * Shows a cost estimate for editing, saving, deleting and printing. The constructor fills the
 * inputs from the given Kva, or leaves them blank for a new one, and binds render() to the
 * editor's state, which drives the delete button and the busy display. buildKva() checks the
 * inputs and turns them back into a Kva; save() hands that to the bloc, asks about the job status
 * where needed and then accepts. print() sends the estimate as opened, or goes through save()
 * first when inputs have changed. editable_ is settled once at construction and blocks inputs and
 * saving for an answered estimate.
 */
#include "features/jobs/dialogs/kva_dialog.h"

#include <QApplication>
#include <QButtonGroup>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QRadioButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "components/buttons.h"
#include "components/icons.h"
#include "components/text_field.h"
#include "components/theme.h"
#include "components/unsaved_changes.h"
#include "core/number_text.h"
#include "features/jobs/dialogs/kva_group_editor.h"
#include "features/jobs/dialogs/kva_status_dialog.h"

namespace korvanto {

namespace {

// An answer is the acceptance or either form of refusal. Together with an existing id it makes the
// dialog read-only.
bool kvaDialogAnswered(const Kva& kva) {
  return kva.statusType == StatusType::kvaAccepted ||
         kva.statusType == StatusType::kvaDeclinedReturn ||
         kva.statusType == StatusType::kvaDeclinedTrash;
}

// Versions count from 0 and are shown plus one. An opened estimate keeps its own; a new one takes
// the front entry's plus one, which relies on the newest estimate standing first. With a front
// version of 2 the new estimate gets 3 and the dialog shows "Version: 4". Without a job or earlier
// estimates it is 0.
long long kvaDialogVersion(const std::optional<Kva>& kva, const AddJobState& state) {
  if (kva) return kva->version;
  if (!state.job || !state.job->kvaData || state.job->kvaData->empty()) return 0;
  return state.job->kvaData->front().version + 1;
}

// One frame of the 24 x 24 busy indicator.
QIcon kvaDialogSpinnerFrame(int angle, const QColor& colour) {
  const qreal ratio = 2.0;
  // 48 x 48 real pixels with a ratio of 2 keep the drawing coordinates below at 24 x 24 and the
  // arc sharp on dense screens.
  QPixmap pixmap(QSize(24, 24) * ratio);
  pixmap.setDevicePixelRatio(ratio);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  QPen pen(colour, 2.5);
  pen.setCapStyle(Qt::RoundCap);
  p.setPen(pen);
  // Qt measures arcs in sixteenths of a degree, counter-clockwise. The minus sign therefore makes
  // a growing angle turn clockwise: 30 starts at -480, and the sweep of 4320 is three quarters of
  // a circle.
  p.drawArc(QRectF(3, 3, 18, 18), -angle * 16, 270 * 16);
  return QIcon(pixmap);
}

QLabel* kvaDialogLabel(const QString& text, const char* kind, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setWordWrap(true);
  if (kind) setKind(label, kind);
  return label;
}

QLabel* kvaDialogBold(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  QFont f = label->font();
  f.setBold(true);
  label->setFont(f);
  return label;
}

}  // namespace

// The initialisers of editable_ and version_ read the members, not the parameters, which are moved
// from by then. This needs context_ and kva_ to stay declared before them in the class. An
// estimate without an id remains editable whatever its status.
KVADialog::KVADialog(QWidget* parent, JobEditorContext context, std::optional<Kva> kva)
    : CustomDialog(QStringLiteral("kva"), parent),
      context_(std::move(context)),
      kva_(std::move(kva)),
      editable_(!kva_ || !kva_->id || !kvaDialogAnswered(*kva_)),
      version_(kvaDialogVersion(kva_, context_.bloc->state())) {
  const Theme& t = currentTheme();
  setHeading(QStringLiteral("Kostenvoranschlag"));
  auto* version =
      kvaDialogLabel(QStringLiteral("Version: ") + QString::number(version_ + 1), "muted", this);
  version->setObjectName(QStringLiteral("kva.version"));
  content()->addWidget(version);
  auto* intro = kvaDialogLabel(
      QStringLiteral("Erstellen Sie einen Kostenvoranschlag zu diesem Auftrag,\nund holen Sie "
                     "sich damit eine Rückmeldung Ihres Kunden ein."),
      "muted", this);
  intro->setObjectName(QStringLiteral("kva.intro"));
  content()->addWidget(intro);
  content()->addSpacing(6);

  price_ = new CustomTextField(
      QStringLiteral("kva.price"),
      {.label = QStringLiteral("Kostenvoranschlagspreis (in €)"), .kind = FieldKind::decimal},
      this);
  if (kva_) price_->setText(QString::fromStdString(num::decimalComma(kva_->kvaPrice)));
  // A price that reads is rewritten in the comma form when editing ends. One that does not read
  // stays as typed, so that buildKva() can refuse it and the user can correct it.
  price_->setOnFinished([this] {
    if (auto value = kvaReadPrice(price_->text()))
      price_->setText(QString::fromStdString(num::decimalComma(*value)));
  });
  content()->addWidget(price_);

  description_ = new CustomTextField(QStringLiteral("kva.description"),
                                     {.label = QStringLiteral("Kostenvoranschlag Beschreibung"),
                                      .kind = FieldKind::multiline,
                                      .minHeight = 90,
                                      .maxLength = 1500},
                                     this);
  if (kva_) description_->setText(QString::fromStdString(kva_->kvaDescription));
  content()->addWidget(description_);
  content()->addSpacing(6);

  content()->addWidget(kvaDialogBold(QStringLiteral("Preisdarstellung:"), this));
  content()->addWidget(kvaDialogLabel(QStringLiteral("Wählen Sie aus, ob der Preis als "
                                                     "Bruttopreis oder als Nettopreis "
                                                     "dargestellt werden soll"),
                                      "muted", this));
  auto* choice = new QHBoxLayout;
  choice->setSpacing(24);
  gross_ = new QRadioButton(QStringLiteral("Bruttopreis"), this);
  gross_->setObjectName(QStringLiteral("kva.gross"));
  net_ = new QRadioButton(QStringLiteral("Nettopreis"), this);
  net_->setObjectName(QStringLiteral("kva.net"));
  // The group keeps the two buttons exclusive, so buildKva() need only ask net_.
  auto* group = new QButtonGroup(this);
  group->addButton(gross_);
  group->addButton(net_);
  (kva_ && kva_->kvaNetto ? net_ : gross_)->setChecked(true);
  choice->addWidget(gross_);
  choice->addWidget(net_);
  choice->addStretch(1);
  content()->addLayout(choice);
  content()->addSpacing(6);

  content()->addWidget(kvaDialogBold(QStringLiteral("Zusätzliche Optionen:"), this));
  content()->addWidget(kvaDialogLabel(QStringLiteral("Fügen Sie zusätzliche Optionen hinzu, "
                                                     "die ein Kunde zum Kostenvoranschlag "
                                                     "hinzufügen kann"),
                                      "muted", this));
  groups_ = new KvaGroupEditor(QStringLiteral("kva.groups"),
                               kva_ ? kva_->optionalPositions : std::vector<OptionGroup>{},
                               editable_, this);
  content()->addWidget(groups_);
  auto* add = makeIconButton(
      QStringLiteral("kva.addOption"), Icon::add, QStringLiteral("Option hinzufügen"),
      [this] { groups_->addOption(); }, "tool", this);
  add->setEnabled(editable_);
  content()->addWidget(add, 0, Qt::AlignLeft);
  content()->addSpacing(10);

  // The actions, scrollable sideways in a narrow window.
  auto* actions = new QWidget(this);
  actions->setObjectName(QStringLiteral("kva.actions"));
  auto* row = new QHBoxLayout(actions);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(12);
  save_ = makeActionButton(
      QStringLiteral("kva.save"),
      {.text = QStringLiteral("Speichern"),
       .tooltip = QStringLiteral("Der Kostenvoranschlag\nwird erstellt"),
       .enabled = editable_,
       .expanded = false},
      [this] { save(); }, actions);
  delete_ = makeActionButton(
      QStringLiteral("kva.delete"),
      {.text = QStringLiteral("Löschen"),
       .saveIcon = false,
       .icon = Icon::remove,
       .kind = "danger",
       .tooltip = QStringLiteral("Der Kostenvoranschlag wird gelöscht"),
       .expanded = false},
      [this] { remove(); }, actions);
  // Enter in the one-line inputs saves, as in every dialog of the program.
  save_->setDefault(editable_);
  // Enter in a dialog can press an auto-default button when no button is the default, as is the
  // case with a read-only estimate. Deleting must not be reachable that way.
  delete_->setAutoDefault(false);
  row->addWidget(save_);
  row->addWidget(delete_);
  // A new estimate has nothing to print yet, so both print buttons and spinner_ stay null.
  // render() tests print_ on behalf of all three.
  if (kva_) {
    print_ = makeIconButton(
        QStringLiteral("kva.print"), Icon::add, QStringLiteral("KVA drucken"),
        [this] { print(false); }, "tool", actions);
    printLetterPaper_ = makeIconButton(
        QStringLiteral("kva.printLetterPaper"), Icon::add,
        QStringLiteral("KVA auf\nBriefpapier drucken"), [this] { print(true); }, "tool", actions);
    for (QToolButton* b : {print_, printLetterPaper_}) b->setIconSize(QSize(24, 24));
    // The idle icons. render() sets the same pair again when the spinner stops, so a change here
    // has to be made there too.
    print_->setIcon(makeIcon(Icon::print, t.accent));
    printLetterPaper_->setIcon(makeIcon(Icon::document, t.accent));
    row->addWidget(print_);
    row->addWidget(printLetterPaper_);
    spinner_ = new QTimer(this);
    spinner_->setInterval(60);
    connect(spinner_, &QTimer::timeout, this, [this] { turnSpinner(); });
  }
  row->addStretch(1);
  auto* scroller = new QScrollArea(this);
  scroller->setObjectName(QStringLiteral("kva.actionsScroll"));
  scroller->setFrameShape(QFrame::NoFrame);
  setKind(scroller, "plain");
  scroller->setWidgetResizable(true);
  scroller->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  scroller->viewport()->setAutoFillBackground(false);
  actions->setAutoFillBackground(false);
  scroller->setWidget(actions);
  scroller->setMinimumHeight(actions->sizeHint().height() + 4);
  content()->addWidget(scroller);
  // As wide as the actions and the intro's lines where the window has the room; only a
  // narrower window scrolls the actions.
  int least = actions->sizeHint().width();
  for (const QString& line : intro->text().split(QLatin1Char('\n')))
    least = std::max(least, QFontMetrics(intro->font()).horizontalAdvance(line));
  setLeastWidthInRoom(scroller, least + 8, 60);

  if (!editable_) {
    price_->setFieldEnabled(false);
    description_->setFieldEnabled(false);
    gross_->setEnabled(false);
    net_->setEnabled(false);
  }
  if (editable_) {
    guardInputs();
    // Splits, joins and moves of the option groups as well.
    guardValue([this] { return groups_->drafts(); });
  }
  // Bound last, because render() uses delete_ and the print buttons, which have to exist by the
  // first state it receives.
  context_.bloc->bind(this, [this](const AddJobState& state) { render(state); });
}

void KVADialog::render(const AddJobState& state) {
  // Follows the estimate in the editor's state, not kva_, because that is what remove() clears.
  delete_->setVisible(state.kvaData.has_value());
  const bool busy = state.status == AddJobStatus::loading;
  // Only a change of busy goes further. Otherwise every state that arrives during loading would
  // set the spinner back to its first angle.
  if (busy == busy_ || !print_) {
    busy_ = busy;
    return;
  }
  busy_ = busy;
  const Theme& t = currentTheme();
  print_->setProperty("busy", busy);
  printLetterPaper_->setProperty("busy", busy);
  if (busy) {
    spinnerAngle_ = 0;
    // Draws the first frame at once instead of after the timer's first 60 ms.
    turnSpinner();
    spinner_->start();
  } else {
    spinner_->stop();
    print_->setIcon(makeIcon(Icon::print, t.accent));
    printLetterPaper_->setIcon(makeIcon(Icon::document, t.accent));
  }
}

// Each tick adds 30 degrees, so twelve ticks of 60 ms make one turn in about 720 ms, and the
// remainder takes 360 back to 0. It needs both print buttons and is reached only where they exist.
void KVADialog::turnSpinner() {
  spinnerAngle_ = (spinnerAngle_ + 30) % 360;
  const QIcon frame = kvaDialogSpinnerFrame(spinnerAngle_, currentTheme().accent);
  print_->setIcon(frame);
  printLetterPaper_->setIcon(frame);
}

std::optional<Kva> KVADialog::buildKva() {
  // A price that does not read is refused rather than sent to the customer as 0.
  const bool priceOk = price_->validate();
  // Checked even when the price has failed, so that all wrong inputs show their message in one go.
  const bool optionsOk = groups_->validate();
  if (!priceOk || !optionsOk) {
    // Runs after the options were checked and so takes the focus from a failing option: the price
    // stands higher in the dialog.
    if (!priceOk) price_->editor()->setFocus(Qt::OtherFocusReason);
    return std::nullopt;
  }
  const AddJobState state = context_.bloc->state();
  Kva k;
  if (state.job) {
    k.jobId = state.job->id;
    k.jobNumber = state.job->number;
  }
  if (state.customer) k.customerId = state.customer->id;
  k.kvaPrice = kvaReadPrice(price_->text()).value_or(0.0);
  k.kvaDescription = description_->text().toStdString();
  k.optionalPositions = groups_->groups();
  k.kvaNetto = net_->isChecked();
  // Status and date are set anew on every build: a changed estimate goes out as asked, dated now,
  // whatever the opened one held. Only version and id are carried over. Without an estimate status
  // in the shop the name is empty.
  k.status = state.kvaStatus ? state.kvaStatus->name : std::string();
  k.statusType = StatusType::kvaAsked;
  k.version = version_;
  k.id = kva_ ? kva_->id : std::nullopt;
  k.date = DateTime::now();
  return k;
}

void KVADialog::save(std::function<void(const Kva&)> then) {
  if (!editable_ || saving_) return;
  std::optional<Kva> kva = buildKva();
  if (!kva) {
    // The input that says why may lie below the fold.
    QWidget* focused = QApplication::focusWidget();
    // buildKva() has left the focus on the topmost failing input, so the focused widget is the one
    // to scroll to.
    auto* scroll = findChild<QScrollArea*>(QStringLiteral("kva.scroll"));
    if (scroll && focused && isAncestorOf(focused)) scroll->ensureWidgetVisible(focused, 20, 60);
    return;
  }
  // Set only once the inputs have passed, so a refused save can be repeated, while a second click
  // during the status question sends nothing.
  saving_ = true;
  // Has to happen before accept(), since accepting is what leads to the job save that stores this
  // estimate.
  context_.bloc->add(ChangeData{.kvaData = *kva});
  const AddJobState state = context_.bloc->state();
  // Accepted, the dialog asks the editor to save the job; then follows that save.
  auto finish = [this, then = std::move(then), handed = *kva] {
    // Registered before accept() requests the save. The callback gets its own copy of the
    // estimate, as the dialog may be gone when it runs. Without the hook in the context, then is
    // not called.
    if (then && context_.afterRequestedSave)
      context_.afterRequestedSave([then, handed] { then(handed); });
    accept();
  };
  // Without an estimate status in the shop there is nothing to switch to.
  const bool ask = state.job && state.kvaStatus &&
                   (!state.statusElement || state.statusElement->type != StatusType::kvaAsked);
  // No question when there is no job, no estimate status, or the job already stands on kvaAsked.
  if (!ask) {
    finish();
    return;
  }
  // The status dialog answers later, and finish works on this dialog, so it may run only while the
  // dialog still exists.
  QPointer<KVADialog> self(this);
  showKVAStatusDialog(this, context_, [self, finish = std::move(finish)] {
    if (self) finish();
  });
}

void KVADialog::remove() {
  if (!context_.bloc->state().kvaData) return;
  context_.bloc->add(ChangeData{.kvaData = clear});
  // Ends like a save, so the done callback of showKVADialog() receives true for a deletion as
  // well.
  accept();
}

void KVADialog::print(bool withLetterPaper) {
  // busy_ follows the loading state, so a further click during loading starts no second PDF.
  if (!kva_ || busy_) return;
  if (!editable_ || !inputsChanged()) {
    // The print may wait for the job to be stored, so the callback holds the bloc and a copy of
    // the estimate and does not reach back into the dialog.
    onStoredJob(context_.whenStored, this, [bloc = context_.bloc, kva = *kva_, withLetterPaper] {
      bloc->add(GenerateKvaPdf{.kva = kva, .withLetterPaper = withLetterPaper});
    });
    return;
  }
  // The paper shows the stored estimate, not what the dialog shows: saved first (with the
  // job), then printed as stored; "Abbrechen" prints nothing and keeps the inputs.
  QPointer<KVADialog> self(this);
  showSaveFirstDialog(
      this, QStringLiteral("diesem Kostenvoranschlag"), [self, withLetterPaper](bool store) {
        if (!self || !store) return;
        // This callback runs after the dialog has been accepted and perhaps deleted. It therefore
        // captures the bloc instead of self and prints the estimate that save() passes in.
        self->save([bloc = self->context_.bloc, withLetterPaper](const Kva& kva) {
          bloc->add(
              GenerateKvaPdf{.kva = kva, .withLetterPaper = withLetterPaper, .asStored = true});
        });
      });
}

// done may be empty. It receives true after saving or deleting and false when the dialog is
// dismissed.
void showKVADialog(QWidget* parent, const JobEditorContext& context, std::optional<Kva> kva,
                   DialogDone done) {
  auto* dialog = new KVADialog(parent, context, std::move(kva));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  QObject::connect(dialog, &QDialog::finished, dialog, [done = std::move(done)](int result) {
    if (done) done(result == QDialog::Accepted);
  });
  dialog->open();
}

}  // namespace korvanto
