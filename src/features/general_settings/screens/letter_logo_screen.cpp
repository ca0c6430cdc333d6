#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

#include "components/buttons.h"
#include "components/file_picker.h"
#include "components/theme.h"
#include "components/unsaved_changes.h"
#include "core/utils/messages.h"
#include "features/general_settings/blocs/letter_logo_bloc.h"
#include "features/general_settings/screens/general_settings_pages.h"
#include "features/general_settings/screens/settings_page.h"

namespace korvanto {
namespace {

// A preview box: white with the picture when one is stored or picked, else grey with
// a camera; a red delete button beside its top right corner, off the picture. A click on
// the picture runs onPick.
class FilePreviewBox : public QWidget {
 public:
  FilePreviewBox(const QString& objectName, QSize size, std::function<void()> onPick,
                 std::function<void()> onDelete, QWidget* parent)
      : QWidget(parent), onPick_(std::move(onPick)) {
    setObjectName(objectName);
    remove_ = makeIconButton(objectName + QStringLiteral(".delete"), Icon::remove,
                             QStringLiteral("Entfernen"), std::move(onDelete), "dangerIcon", this);
    area_ = QRect(QPoint(0, 0), size);
    setFixedSize(size.width() + 8 + remove_->sizeHint().width(), size.height());
    remove_->move(area_.right() + 1 + 8, 0);
    remove_->setCursor(Qt::PointingHandCursor);
    setMouseTracking(true);  // the hand only over the picture
  }
  void show(bool stored, bool filled, const QImage& picture) {
    stored_ = stored;
    filled_ = filled;
    picture_ = picture;
    update();
  }
  bool hasPicture() const { return !picture_.isNull(); }
  bool showsCamera() const { return !filled_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(area_), 8, 8);
    p.fillPath(shape, stored_ ? QColor(Qt::white) : QColor(128, 128, 128, 128));
    if (!filled_) {
      const QRect icon(area_.center().x() - 20, area_.center().y() - 20, 40, 40);
      makeIcon(Icon::camera, Qt::white).paint(&p, icon);
      return;
    }
    if (picture_.isNull()) return;  // still rendering, or the file gives no picture
    p.setClipPath(shape);
    const QSizeF scaled = picture_.size().scaled(area_.size(), Qt::KeepAspectRatioByExpanding);
    const QRectF target((area_.width() - scaled.width()) / 2,
                        (area_.height() - scaled.height()) / 2, scaled.width(), scaled.height());
    p.drawImage(target, picture_);
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    setCursor(area_.contains(e->position().toPoint()) ? Qt::PointingHandCursor : Qt::ArrowCursor);
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (area_.contains(e->position().toPoint()) && onPick_) onPick_();
  }

 private:
  std::function<void()> onPick_;
  QRect area_;  // the picture; the delete button stands right of it
  QToolButton* remove_;
  bool stored_ = false;
  bool filled_ = false;
  QImage picture_;
};

class LetterLogoPage : public GeneralSettingsPage {
 public:
  LetterLogoPage(std::shared_ptr<LetterLogoBloc> bloc, PageHost& pages, ContentsPicker pick)
      : GeneralSettingsPage("letterLogo", QStringLiteral("Briefpapier / Logo"), pages),
        bloc_(std::move(bloc)),
        pick_(std::move(pick)) {
    addHeading(QStringLiteral("Logo:"),
               QStringLiteral("Laden Sie hier Ihr Logo im JPG- oder PNG-Format hoch,\num es auf "
                              "dem Dashboard und im Online-Kiosk anzeigen zu lassen.\n(Unter "
                              "Umständen kann es sein, dass Sie Korvanto neu starten müssen, um "
                              "Ihr Logo zu sehen)"));
    logo_ = new FilePreviewBox(
        name() + ".logo", QSize(kLogoPreviewWidth, kLogoPreviewHeight),
        [this] { choose({"jpeg", "png", "jpg"}, false); },
        [this] { bloc_->add(DeleteLogo{}); }, this);
    column()->addWidget(logo_);
    column()->addSpacing(12);
    addHeading(QStringLiteral("Briefpapier:"),
               QStringLiteral("Laden Sie hier Ihr Briefpapier im PDF-Format hoch,\num es auf "
                              "Aufträgen, Kostenvoranschlägen und Rechnungen nutzen zu können."));
    letter_ = new FilePreviewBox(
        name() + ".letter", QSize(kLetterPreviewWidth, kLetterPreviewHeight),
        [this] { choose({"pdf"}, true); }, [this] { bloc_->add(DeletePdf{}); }, this);
    column()->addWidget(letter_);
    addSaveButton(
        [this] {
          saveSent();
          bloc_->add(SaveLetterLogo{});
        },
        [this] {
          // The files picked or removed, as the save writes them.
          const LetterLogoState s = bloc_->state();
          const auto file = [](const std::optional<std::string>& bytes) {
            return bytes ? Json(std::to_string(bytes->size()) + ":" +
                                std::to_string(std::hash<std::string>{}(*bytes)))
                         : Json(nullptr);
          };
          return storedText({{"letter", file(s.bytes)},
                             {"logo", file(s.logoBytes)},
                             {"removeLetter", s.removeOldPdf},
                             {"removeLogo", s.removeOldLogo}});
        });
    bloc_->bind(this, [this](const LetterLogoState& s) { render(s); });
  }
  ~LetterLogoPage() override { bloc_->close(); }

 private:
  void choose(const QStringList& extensions, bool letter) {
    QPointer<LetterLogoPage> self(this);
    pick_(this, extensions, [self, letter](std::optional<PickedFile> file) {
      if (!self) return;
      std::optional<PickedDocument> picked;
      if (file) picked = PickedDocument{file->name.toStdString(), file->bytes};
      if (letter)
        self->bloc_->add(ChangedPdf{picked});
      else
        self->bloc_->add(ChangedLogo{picked});
    });
  }

  void render(const LetterLogoState& s) {
    setLoading(s.status == LetterLogoStatus::loading);
    logo_->show(s.currentLogoBytes.has_value(), s.currentLogoBytes || s.logoBytes, s.logoPreview);
    letter_->show(s.currentPdfBytes.has_value(), s.currentPdfBytes || s.bytes, s.letterPreview);
    const bool changed = !shown_ || *shown_ != s.status;
    shown_ = s.status;
    if (!changed) return;
    if (s.status == LetterLogoStatus::saved)
      showSaved(QStringLiteral("das Logo / Briefpapier wurde erfolgreich gespeichert"));
    if (s.status == LetterLogoStatus::error)
      showFailure(QString::fromStdString(
          generateErrorMessage("Logos / Briefpapiers", s.message, s.messageOverride, "des")));
  }

  std::shared_ptr<LetterLogoBloc> bloc_;
  ContentsPicker pick_;
  FilePreviewBox* logo_;
  FilePreviewBox* letter_;
  std::optional<LetterLogoStatus> shown_;
};

}  // namespace

QWidget* makeLetterLogoPage(const GeneralSettingsContext& c, PageHost& pages) {
  auto bloc = std::make_shared<LetterLogoBloc>(c.store, c.currentStore());
  ContentsPicker pick = c.pickFile;
  if (!pick)
    pick = [](QWidget* from, const QStringList& extensions,
              std::function<void(std::optional<PickedFile>)> done) {
      pickFileContents(from, extensions, std::move(done));
    };
  // Read once the page listens: it shows the read's loading and its answer.
  auto* page = new LetterLogoPage(bloc, pages, std::move(pick));
  bloc->add(LoadLetterLogo{});
  return page;
}

}  // namespace korvanto
