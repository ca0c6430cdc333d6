#include "features/jobs/screens/job_editor/add_job_screen.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <utility>
#include <vector>

#include "components/buttons.h"
#include "components/clipboard.h"
#include "components/icons.h"
#include "components/masonry_layout.h"
#include "components/message_bar.h"
#include "components/text_field.h"
#include "components/theme.h"
#include "core/utils/job_text_limits.h"
#include "core/utils/store_limits.h"
#include "features/jobs/screens/job_editor/add_job_history_section.h"
#include "features/jobs/screens/job_editor/address_label.h"
#include "features/jobs/screens/job_editor/job_search_fields.h"

// The job editor's form: its inputs, the save row, the tracking address and the tiles.
namespace korvanto {
namespace {

// A heading of the quick-mode blocks with its grey line.
QWidget* addJobSectionHeading(const QString& title, const QString& line, QWidget* parent) {
  auto* box = new QWidget(parent);
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 6, 0, 0);
  column->setSpacing(2);
  auto* heading = new QLabel(title, box);
  QFont f = heading->font();
  f.setBold(true);
  f.setPointSizeF(f.pointSizeF() * 1.3);
  heading->setFont(f);
  column->addWidget(heading);
  auto* sub = new QLabel(line, box);
  setKind(sub, "muted");
  sub->setWordWrap(true);
  column->addWidget(sub);
  return box;
}

QWidget* addJobPair(QWidget* left, QWidget* right, QWidget* parent) {
  auto* row = new QWidget(parent);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(16);
  left->setParent(row);
  right->setParent(row);
  layout->addWidget(left, 1, Qt::AlignTop);
  layout->addWidget(right, 1, Qt::AlignTop);
  return row;
}

}  // namespace

CustomTextField* AddJobScreen::addField(const QString& name, const QString& label, int kind,
                                        QWidget* parent, bool required, int maxLength,
                                        std::optional<int> storeLimit) {
  TextFieldOptions options{
      .label = label, .kind = static_cast<FieldKind>(kind), .required = required};
  if (maxLength > 0) options.maxLength = maxLength;
  options.storeLimit = storeLimit;
  if (options.kind == FieldKind::multiline) options.minHeight = 64;
  return new CustomTextField(name, std::move(options), parent);
}

void AddJobScreen::buildForm(QWidget* form) {
  const Theme& t = currentTheme();
  auto* column = new QVBoxLayout(form);
  column->setSpacing(14);
  const int text = static_cast<int>(FieldKind::text);
  const int multi = static_cast<int>(FieldKind::multiline);

  // Quick mode: the customer is typed in.
  auto quick = [&](QWidget* w) {
    quickOnly_.push_back(w);
    column->addWidget(w);
  };
  quick(addJobSectionHeading(
      QStringLiteral("Kundendaten"),
      QStringLiteral("Vermerken Sie schnell die wichtigsten Daten zu einem Kunden"), form));
  firstName_ = addField(QStringLiteral("job.vorname"), QStringLiteral("Vorname"), text, form);
  lastName_ =
      addField(QStringLiteral("job.nachname"), QStringLiteral("Nachname"), text, form, true);
  quick(addJobPair(firstName_, lastName_, form));
  street_ = addField(QStringLiteral("job.strasse"), QStringLiteral("Straße"), text, form);
  quick(street_);
  plz_ = addField(QStringLiteral("job.plz"), QStringLiteral("PLZ"), text, form);
  city_ = addField(QStringLiteral("job.ort"), QStringLiteral("Ort"), text, form);
  quick(addJobPair(plz_, city_, form));
  phone_ = addField(QStringLiteral("job.telefon"), QStringLiteral("Telefon"), text, form);
  email_ = addField(QStringLiteral("job.email"), QStringLiteral("E-Mail"), text, form);
  quick(addJobPair(phone_, email_, form));

  search_ = std::make_unique<JobSearchFields>(context_, form);
  search_->approvalLimit = [this] { return approval_ ? approval_->text() : QString(); };
  search_->onListHover = [this](bool over) { blockScroll(over); };
  auto notQuick = [&](QWidget* w) {
    column->addWidget(w);
    if (quickMode_) w->hide();
  };
  notQuick(search_->customer());
  notQuick(search_->status());
  column->addWidget(search_->storagePlace());
  if (quickMode_ || !context_.store.useStoragePlaces) search_->storagePlace()->hide();
  notes_ =
      addField(QStringLiteral("job.notizen"), QStringLiteral("Notizen"), multi, form, false,
               job_text_limit::notes);
  notQuick(notes_);
  reference_ =
      addField(QStringLiteral("job.referenz"), QStringLiteral("Referenz"), multi, form, false,
               job_text_limit::reference, store_limit::shortText);
  notQuick(reference_);

  quick(addJobSectionHeading(
      QStringLiteral("Gerätedaten"),
      QStringLiteral("Vermerken Sie schnell die wichtigsten Daten zu einem Gerät"), form));
  column->addWidget(search_->device());
  color_ = addField(QStringLiteral("job.farbe"), QStringLiteral("Farbe"), text, form);
  notQuick(color_);
  imei_ = addField(QStringLiteral("job.imei"),
                   context_.store.showIMEI ? QStringLiteral("IMEI / Seriennummer")
                                           : QStringLiteral("Seriennummer"),
                   text, form, !quickMode_);
  column->addWidget(imei_);
  // Kept as a free text, though typed on one line.
  additions_ = addField(QStringLiteral("job.zubehoer"), QStringLiteral("Zubehör"), text, form,
                        false, 0, store_limit::text);
  notQuick(additions_);
  notQuick(search_->condition());
  conditionNotes_ = addField(QStringLiteral("job.zustandErgaenzung"),
                             QStringLiteral("Zustandsergänzung"), multi, form, false,
                             job_text_limit::conditionNotes);
  notQuick(conditionNotes_);

  // The lock code with the pad request at its left and the eye inside.
  auto* codeRow = new QWidget(form);
  auto* codeLayout = new QHBoxLayout(codeRow);
  codeLayout->setContentsMargins(0, 0, 0, 0);
  codeLayout->setSpacing(8);
  auto* codeButtons = new QWidget;
  auto* codeButtonsRow = new QHBoxLayout(codeButtons);
  codeButtonsRow->setContentsMargins(0, 0, 0, 0);
  codeButtonsRow->setSpacing(2);
  auto* request = new QToolButton(codeButtons);
  request->setObjectName(QStringLiteral("job.sperrcodeRequest"));
  setKind(request, "flat");
  request->setIcon(makeIcon(Icon::lock, t.accent));
  request->setIconSize(QSize(20, 20));
  request->setToolTip(
      QStringLiteral("Lassen Sie den Kunden\nauf dem Unterschriftenpad\nsein Passwort eingeben"));
  request->setFocusPolicy(Qt::NoFocus);
  request->setCursor(Qt::PointingHandCursor);
  connect(request, &QToolButton::clicked, this, [this] {
    bloc_->add(RequestCode{.type = SignatureType::codeRequest,
                           .store = context_.store,
                           .userName = context_.user.lastName});
  });
  code_ = new CustomTextField(QStringLiteral("job.sperrcode"),
                              {.label = QStringLiteral("Sperrcode"), .obscureText = true}, codeRow);
  eye_ = new QToolButton(codeButtons);
  eye_->setObjectName(QStringLiteral("job.sperrcodeEye"));
  setKind(eye_, "flat");
  eye_->setIconSize(QSize(20, 20));
  eye_->setFocusPolicy(Qt::NoFocus);
  eye_->setCursor(Qt::PointingHandCursor);
  auto refreshEye = [this] {
    const Theme& th = currentTheme();
    eye_->setIcon(codeHidden_ ? makeIcon(Icon::eyeOff, th.muted) : makeIcon(Icon::eye, th.accent));
    eye_->setToolTip(codeHidden_ ? QStringLiteral("Sperrcode anzeigen")
                                 : QStringLiteral("Sperrcode verbergen"));
  };
  refreshEye();
  connect(eye_, &QToolButton::clicked, this, [this, refreshEye] {
    codeHidden_ = !codeHidden_;
    code_->setObscureText(codeHidden_);
    refreshEye();
  });
  // The pad request and the eye sit inside the box, so the label lines up with the others.
  codeButtonsRow->addWidget(request);
  codeButtonsRow->addWidget(eye_);
  code_->setSuffix(codeButtons);
  codeLayout->addWidget(code_, 1);
  column->addWidget(codeRow);

  column->addWidget(search_->errorsRow());
  errorNotes_ = addField(QStringLiteral("job.fehlerErgaenzung"), QStringLiteral("Fehlerergänzung"),
                         multi, form, false, job_text_limit::errorNotes);
  column->addWidget(errorNotes_);
  approval_ = addField(QStringLiteral("job.reparaturfreigabe"),
                       QStringLiteral("Reparaturfreigabe bis (in €)"),
                       static_cast<int>(FieldKind::decimal), form);
  approval_->setOnFinished([this] {
    // Leaving the field with Tab keeps what it holds; Enter and a click elsewhere
    // write it out.
    if (approvalLeftByTab_) {
      approvalLeftByTab_ = false;
      return;
    }
    rewriteApprovalLimit();
  });
  approval_->editor()->installEventFilter(this);
  column->addWidget(approval_);
  notQuick(search_->process());

  // The worker, for admins only.
  workerRow_ = new QWidget(form);
  auto* workerLayout = new QHBoxLayout(workerRow_);
  workerLayout->setContentsMargins(0, 4, 0, 4);
  workerLayout->setSpacing(12);
  auto* workerLabel = new QLabel(QStringLiteral("Mitarbeiter:"), workerRow_);
  setKind(workerLabel, "fieldLabel");
  worker_ = new QComboBox(workerRow_);
  worker_->setObjectName(QStringLiteral("job.mitarbeiter"));
  worker_->setPlaceholderText(QStringLiteral("Mitarbeiter zuteilen"));
  worker_->setIconSize(QSize(28, 28));
  worker_->setMinimumWidth(240);
  fillWorkers();
  connect(worker_, &QComboBox::activated, this, [this](int index) {
    if (index <= 0) {
      bloc_->add(ChangeData{.worker = Patch<Worker>(clear)});
      return;
    }
    const std::size_t at = static_cast<std::size_t>(index - 1);
    if (at < context_.workers.size()) bloc_->add(ChangeData{.worker = context_.workers[at]});
  });
  workerLayout->addWidget(workerLabel);
  workerLayout->addWidget(worker_);
  workerLayout->addStretch(1);
  column->addWidget(workerRow_);
  if (!context_.user.admin) workerRow_->hide();

  // Save row.
  auto* saveRow = new QHBoxLayout;
  saveRow->setSpacing(10);
  save_ = makeActionButton(
      QStringLiteral("job.save"), {.text = QStringLiteral("Auftrag"), .saveSuffix = true},
      [this] { saveJob(); }, form);
  save_->setAutoDefault(false);
  returnCard_ = makeActionButton(
      QStringLiteral("job.returnCard"),
      {.saveIcon = false,
       .icon = Icon::save,
       .tooltip = QStringLiteral("Abholkarte"),
       .horizontalPadding = 14,
       .expanded = false},
      [this] { bloc_->add(RequestReturnCard{}); }, form);
  returnCard_->setIcon(makeIcon(Icon::creditCard, t.onPrimary));
  returnCard_->setAutoDefault(false);
  returnCard_->hide();
  saveRow->addWidget(save_, 1);
  saveRow->addWidget(returnCard_);
  column->addSpacing(6);
  column->addLayout(saveRow);

  // Where the customer follows the repair: the address the receipt prints.
  trackingRow_ = new QWidget(form);
  auto* trackingLine = new QHBoxLayout(trackingRow_);
  trackingLine->setContentsMargins(0, 0, 0, 0);
  trackingLine->setSpacing(space::s);
  auto* trackingTexts = new QVBoxLayout;
  trackingTexts->setSpacing(2);
  trackingCaption_ = new QLabel(trackingRow_);
  setKind(trackingCaption_, "muted");
  tracking_ = new AddressLabel(trackingRow_);
  tracking_->setObjectName(QStringLiteral("job.tracking"));
  trackingTexts->addWidget(trackingCaption_);
  trackingTexts->addWidget(tracking_);
  trackingLine->addLayout(trackingTexts, 1);
  auto* copyTracking = makeIconButton(
      QStringLiteral("job.trackingCopy"), Icon::copy, QStringLiteral("Adresse kopieren"),
      [this] {
        copyToClipboard(tracking_->address());
        MessageBar::show(this, QStringLiteral("Kopiert"),
                         QStringLiteral("Die Adresse der Statusseite wurde kopiert."));
      },
      "flat", trackingRow_);
  copyTracking->setFocusPolicy(Qt::NoFocus);
  trackingLine->addWidget(copyTracking, 0, Qt::AlignVCenter);
  trackingRow_->hide();
  column->addWidget(trackingRow_);

  // The secondary actions.
  tilesHost_ = new QWidget(form);
  tilesHost_->setObjectName(QStringLiteral("job.actions"));
  tiles_ = new MasonryLayout(tilesHost_);
  tiles_->setContentsMargins(0, 0, 0, 0);
  tiles_->setSpacings(10, 10);
  tiles_->setColumns([this](int) {
    return secondaryActionColumns(window()->width(), static_cast<int>(tiles_->count()));
  });
  column->addWidget(tilesHost_);

  history_ = new AddJobHistorySection(context_, form);
  column->addSpacing(6);
  column->addWidget(history_);

  for (QWidget* w : quickOnly_)
    if (!quickMode_) w->hide();

  // Tab goes from input to input in the order of the form; icons are skipped.
  std::vector<QWidget*> chain{firstName_->editor(),
                              lastName_->editor(),
                              street_->editor(),
                              plz_->editor(),
                              city_->editor(),
                              phone_->editor(),
                              email_->editor(),
                              search_->customer()->editor(),
                              search_->status()->editor(),
                              search_->storagePlace()->editor(),
                              notes_->editor(),
                              reference_->editor(),
                              search_->device()->editor(),
                              color_->editor(),
                              imei_->editor(),
                              additions_->editor(),
                              search_->condition()->editor(),
                              conditionNotes_->editor(),
                              code_->editor(),
                              search_->errors()->editor(),
                              errorNotes_->editor(),
                              approval_->editor(),
                              search_->process()->editor(),
                              worker_,
                              save_};
  for (std::size_t i = 1; i < chain.size(); ++i) setTabOrder(chain[i - 1], chain[i]);
  for (QTextEdit* multiline : {notes_->multilineInput(), reference_->multilineInput(),
                               conditionNotes_->multilineInput(), errorNotes_->multilineInput()})
    if (multiline) multiline->setTabChangesFocus(true);
}

}  // namespace korvanto
