#include "features/resources/branches/screens/add_branch_screen.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QToolButton>

#include "components/app_bar.h"
#include "components/buttons.h"
#include "components/file_picker.h"
#include "components/message_bar.h"
#include "components/page_host.h"
#include "components/sent_texts.h"
#include "components/text_field.h"
#include "components/theme.h"
#include "components/unsaved_changes.h"
#include "core/date_time.h"
#include "core/utils/messages.h"
#include "packages/repository_frame/record_merge.h"
#include "features/resources/common/pdf_preview.h"

namespace korvanto {
namespace {

// "2 Mitarbeiter", "1 Lagerfach", "14 Aufträge" and what becomes of them.
DeleteUses branchDeleteUses(const BranchUse& use) {
  DeleteUses uses;
  const auto count = [&](long long n, const char* one, const char* many) {
    if (n > 0)
      uses.lines << QString::number(n) + QLatin1Char(' ') + QString::fromUtf8(n == 1 ? one : many);
  };
  count(use.workers, "Mitarbeiter", "Mitarbeiter");
  count(use.storagePlaces, "Lagerfach", "Lagerfächer");
  count(use.jobs, "Auftrag", "Aufträge");
  if (!uses.lines.isEmpty())
    uses.consequence = QStringLiteral(
        "Mitarbeiter und Lagerfächer sind danach in keiner Filiale; die Aufträge behalten ihre "
        "Daten und zeigen keine Filiale mehr an.");
  return uses;
}

}  // namespace


using namespace branch_editor;
namespace {

constexpr int kLetterPreviewWidth = 210;
constexpr int kLetterPreviewHeight = 297;

QPixmap roundedLetterPixmap(const QImage& image, const QColor& fill, qreal dpr) {
  QPixmap out(QSize(kLetterPreviewWidth, kLetterPreviewHeight) * dpr);
  out.setDevicePixelRatio(dpr);
  out.fill(Qt::transparent);
  QPainter p(&out);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath clip;
  clip.addRoundedRect(QRectF(0, 0, kLetterPreviewWidth, kLetterPreviewHeight), 8, 8);
  p.setClipPath(clip);
  p.fillRect(QRectF(0, 0, kLetterPreviewWidth, kLetterPreviewHeight), fill);
  if (!image.isNull()) {
    p.drawImage(QRectF(0, 0, kLetterPreviewWidth, kLetterPreviewHeight), image);
  } else {
    const QIcon camera = makeIcon(Icon::camera, Qt::white);
    camera.paint(&p, QRect(kLetterPreviewWidth / 2 - 20, kLetterPreviewHeight / 2 - 20, 40, 40));
  }
  // The page's edge: a white sheet on a white card still shows where it ends.
  p.setClipping(false);
  p.setPen(QPen(currentTheme().outline, 1));
  p.setBrush(Qt::NoBrush);
  p.drawRoundedRect(QRectF(0.5, 0.5, kLetterPreviewWidth - 1, kLetterPreviewHeight - 1), 8, 8);
  return out;
}

}  // namespace

AddBranchScreen::AddBranchScreen(std::shared_ptr<AddBranchBloc> bloc, PageHost& pages,
                                 QWidget* parent)
    : ResourceEditorPage(QStringLiteral("addBranch"), QStringLiteral("Filiale löschen"), pages,
                         parent),
      bloc_(std::move(bloc)) {
  new LeaveGuard(this, {.what = QStringLiteral("dieser Filiale"),
                        .save = [this] { save(); },
                        .stored = [this] { return storedRecord(draft()); }});
  // Counted first: the question names what still belongs to the branch.
  setOnDelete([this] {
    if (auto branch = bloc_->state().branch) bloc_->add(CountBranchUse{*branch});
  });
  auto field = [this](const char* name, const QString& label, FieldKind kind) {
    return new CustomTextField(QStringLiteral("addBranch.") + QLatin1String(name),
                               {.label = label, .kind = kind, .required = true}, card());
  };
  number_ = field("number", QStringLiteral("Filialnummer"), FieldKind::integer);
  name_ = field("name", QStringLiteral("Name"), FieldKind::text);
  street_ = field("street", QStringLiteral("Straße"), FieldKind::text);
  plz_ = field("plz", QStringLiteral("PLZ"), FieldKind::text);
  city_ = field("city", QStringLiteral("Ort"), FieldKind::text);
  email_ = field("email", QStringLiteral("E-Mail-Adresse"), FieldKind::email);
  phone_ = field("phone", QStringLiteral("Telefonnummer"), FieldKind::phone);
  for (auto* f : {number_, name_, street_, plz_, city_, email_, phone_}) form()->addWidget(f);

  auto* letterLabel = new QLabel(QStringLiteral("Briefpapier:"), card());
  letterLabel->setObjectName(QStringLiteral("addBranch.letterLabel"));
  setKind(letterLabel, "subheading");
  letterLabel->installEventFilter(this);
  letterLabel->setCursor(Qt::PointingHandCursor);
  form()->addWidget(letterLabel);
  preview_ = new QLabel(card());
  preview_->setObjectName(QStringLiteral("addBranch.letterPaper"));
  preview_->setFixedSize(kLetterPreviewWidth, kLetterPreviewHeight);
  preview_->setCursor(Qt::PointingHandCursor);
  preview_->setToolTip(QStringLiteral("Briefpapier (PDF) wählen"));
  preview_->installEventFilter(this);
  removePdf_ = makeIconButton(
      QStringLiteral("addBranch.removeLetterPaper"), Icon::remove,
      QStringLiteral("Briefpapier entfernen"), [this] { bloc_->add(DeletePdf{}); }, "danger",
      preview_);
  // A round red button on the page's corner.
  styleRoundDeleteButton(removePdf_);
  removePdf_->move(kLetterPreviewWidth - 38, 8);
  form()->addWidget(preview_);

  save_ = makeActionButton(
      QStringLiteral("addBranch.save"), {.text = QStringLiteral("Filiale"), .saveSuffix = true},
      [this] { save(); }, card());
  form()->addSpacing(6);
  form()->addWidget(save_);
  showPreview(std::nullopt, false);

  bloc_->bind(this, [this](const AddBranchState& state) { render(state); });
}

AddBranchScreen::~AddBranchScreen() {
  bloc_->close();
}

bool AddBranchScreen::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonRelease) {
    pick();
    return true;
  }
  return ResourceEditorPage::eventFilter(watched, event);
}

void AddBranchScreen::fill(const Branch& b) {
  number_->setTextUnlessEditing(QString::number(b.number));
  name_->setTextUnlessEditing(QString::fromStdString(b.name));
  street_->setTextUnlessEditing(QString::fromStdString(b.street));
  plz_->setTextUnlessEditing(QString::fromStdString(b.plz));
  city_->setTextUnlessEditing(QString::fromStdString(b.city));
  email_->setTextUnlessEditing(QString::fromStdString(b.email));
  phone_->setTextUnlessEditing(QString::fromStdString(b.telephoneNumber));
}

void AddBranchScreen::render(const AddBranchState& state) {
  if (!shown_ && state.branch) fill(*state.branch);
  // After a save: the branch as stored, with what was typed since the save was sent.
  if (auto sent = sent_.answeredBy(state.saves)) {
    if (state.status == AddBranchStatus::saved && state.branch)
      if (auto shown = frame::shownAfterSave(*sent, draft(), *state.branch)) fill(*shown);
    noteSentTexts(this, false);
  }
  setTitle(QStringLiteral("Filiale ") +
           (state.branch ? QStringLiteral("bearbeiten") : QStringLiteral("anlegen")));
  deleteButton()->setVisible(state.branch.has_value());
  setLoading(state.status == AddBranchStatus::loading);
  // The pick first, else the stored letter paper.
  showPreview(state.bytes ? state.bytes : state.currentPdfBytes, state.currentPdfBytes.has_value());
  react(shown_.value_or(AddBranchState{}), state);
  shown_ = state;
}

void AddBranchScreen::showPreview(const std::optional<std::string>& bytes, bool stored) {
  const QColor fill = stored || bytes ? QColor(Qt::white) : QColor(128, 128, 128, 128);
  if (bytes == previewBytes_ && (bytes || !preview_->pixmap().isNull())) return;
  previewBytes_ = bytes;
  previewShown_ = false;
  const qreal dpr = devicePixelRatioF();
  if (!bytes) {
    preview_->setPixmap(roundedLetterPixmap({}, fill, dpr));
    return;
  }
  preview_->setPixmap(roundedLetterPixmap(QImage(1, 1, QImage::Format_RGB32), Qt::white, dpr));
  const int serial = ++previewSerial_;
  QPointer<AddBranchScreen> self(this);
  renderPdfPreview(this, *bytes, QSize(kLetterPreviewWidth, kLetterPreviewHeight) * dpr,
                   [self, serial, dpr](QImage image) {
                     if (!self || serial != self->previewSerial_) return;
                     self->preview_->setPixmap(roundedLetterPixmap(image, Qt::white, dpr));
                     self->previewShown_ = !image.isNull();
                   });
}

void AddBranchScreen::react(const AddBranchState& previous, const AddBranchState& next) {
  if (next.deleteAsked != previous.deleteAsked && next.deleteUse && shownPage())
    askDelete(
        QStringLiteral("Filiale"), QStringLiteral("die"),
        [this] {
          if (auto branch = bloc_->state().branch) bloc_->add(DeleteBranch{*branch});
        },
        branchDeleteUses(*next.deleteUse));
  if (previous.status == next.status || !shownPage()) return;
  if (next.status == AddBranchStatus::error) {
    LeaveGuard::failedIn(this);
    MessageBar::show(this, QStringLiteral("Fehler"),
                     QString::fromStdString(generateErrorMessage("Filiale", next.message,
                                                                 next.messageOverride, "der")),
                     MessageKind::error);
  } else if (next.status == AddBranchStatus::saved) {
    LeaveGuard::savedIn(this);
    MessageBar::show(this, QStringLiteral("Gespeichert"),
                     QStringLiteral("die Filiale wurde erfolgreich gespeichert"));
  }
  else if (next.status == AddBranchStatus::deleted)
    deleted();
}

void AddBranchScreen::pick() {
  QPointer<AddBranchScreen> self(this);
  pickFile(this, {QStringLiteral("pdf")}, [self](std::optional<QString> path) {
    if (!self || !self->shownPage()) return;
    self->bloc_->add(
        ChangedPdf{path ? std::optional<std::string>(path->toStdString()) : std::nullopt});
  });
}

void AddBranchScreen::save() {
  if (sent_.pending()) return;  // one save at a time: a second one could write older values
  bool ok = true;
  for (auto* f : {number_, name_, street_, plz_, city_, email_, phone_}) ok = f->validate() && ok;
  if (!ok) return;
  Branch b = draft();
  b.updatedAt = b.createdAt = DateTime::now();
  LeaveGuard::sentIn(this);
  sent_.send(draft(), shown_ ? shown_->saves : bloc_->state().saves);
  noteSentTexts(this, true);
  if (bloc_->state().branch)
    bloc_->add(EditBranch{b});
  else
    bloc_->add(AddBranch{b});
}

Branch AddBranchScreen::draft() const {
  const AddBranchState current = bloc_->state();
  Branch b;
  b.number = number_->integerValue().value_or(0);
  b.name = name_->text().toStdString();
  b.street = street_->text().toStdString();
  b.plz = plz_->text().toStdString();
  b.city = city_->text().toStdString();
  b.email = email_->text().toStdString();
  b.telephoneNumber = phone_->text().toStdString();
  if (current.branch) {
    b.connectedWorkers = current.branch->connectedWorkers;
    b.branchLetter = current.branch->branchLetter;
    b.id = current.branch->id;
  }
  return b;
}

void openBranchEditor(QWidget* from, const ResourcesContext& context, std::optional<Branch> branch,
                      ClosedFn closed, std::function<void(std::optional<Branch>)> saved) {
  PageHost& pages = resourcesPages(context, from);
  auto bloc = std::make_shared<AddBranchBloc>(std::move(branch), context.repositories.branches);
  bloc->add(LoadPdf{});
  auto* screen = new AddBranchScreen(bloc, pages);
  pages.openPage(screen, [bloc, closed = std::move(closed), saved = std::move(saved)] {
    if (closed) closed();
    if (!saved) return;
    // The state holds the stored record once a save went through; a deleted one is gone.
    const AddBranchState last = bloc->state();
    const bool stored = last.branch && !last.branch->id.empty() &&
                        last.status != AddBranchStatus::deleted;
    saved(stored ? last.branch : std::nullopt);
  });
}

}  // namespace korvanto
