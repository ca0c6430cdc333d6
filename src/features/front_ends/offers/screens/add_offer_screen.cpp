/*
 * Builds the page for creating or editing an offer, with a live preview card beside or above the
 * form. Input travels one way: the line fields, colour buttons, checkbox and picture buttons send
 * events to the bloc, and the states it emits come back through render(), which updates the
 * preview and controls. The offer name is the exception, as it lives only in its text field until
 * offerFromPage() reads it. Saving, deleting and closing also follow the state: whether it holds a
 * stored offer selects create or edit, and a deleted status closes the page.
 */
#include "features/front_ends/offers/screens/add_offer_screen.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QToolButton>
#include <cmath>

#include "components/app_bar.h"
#include "components/buttons.h"
#include "components/color_picker.h"
#include "components/delete_dialog.h"
#include "components/file_picker.h"
#include "components/loading_overlay.h"
#include "components/message_bar.h"
#include "components/page_host.h"
#include "components/text_field.h"
#include "components/theme.h"
#include "core/utils/messages.h"
#include "features/front_ends/offers/screens/front_end_labels.h"
#include "features/front_ends/widgets/offer_card.h"

namespace korvanto {
namespace {

constexpr int kOfferEditorWide = 1200;

// The preview card in 16:9 at whatever width it is given.
class OfferPreviewBox : public QWidget {
 public:
  explicit OfferPreviewBox(QWidget* parent) : QWidget(parent) {
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Layouts ask heightForWidth() only when the size policy says so, hence the flag besides the
    // override.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
  }
  bool hasHeightForWidth() const override { return true; }
  // Rounded to the nearest pixel: a width of 480 gives 270, and 500 gives 281 from 281.25.
  int heightForWidth(int w) const override { return static_cast<int>(std::lround(w * 9.0 / 16.0)); }
  QSize sizeHint() const override { return {480, 270}; }

 protected:
  void resizeEvent(QResizeEvent*) override {
    // The box has no layout, so the card is stretched by hand. Only direct children are resized;
    // the card's inner widgets must keep their own places.
    for (auto* child : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
      child->setGeometry(rect());
  }
};

// A filled circle in the colour chosen.
class OfferSwatch : public QWidget {
 public:
  OfferSwatch(const QString& name, QWidget* parent) : QWidget(parent) {
    setObjectName(name);
    setFixedSize(30, 30);
  }
  void setColour(std::uint32_t argb) {
    // fromRgba keeps the alpha byte, which the QColor constructor taking a QRgb would ignore.
    colour_ = QColor::fromRgba(argb);
    update();
  }
  QColor colour() const { return colour_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(currentTheme().outline, 1));
    p.setBrush(colour_);
    // Drawn one pixel inside the 30 by 30 widget, so the antialiased outline is not cut off at the
    // edge.
    p.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
  }

 private:
  QColor colour_;
};

QWidget* offerSwatch(const QString& name, QWidget* parent) { return new OfferSwatch(name, parent); }

// The cast is unchecked, so swatch must come from offerSwatch().
void paintSwatch(QWidget* swatch, std::uint32_t argb) {
  static_cast<OfferSwatch*>(swatch)->setColour(argb);
}

}  // namespace

AddOfferScreen::AddOfferScreen(std::shared_ptr<AddOfferBloc> bloc, QWidget* parent)
    : QWidget(parent), bloc_(std::move(bloc)) {
  setObjectName(QStringLiteral("offer"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  bar_ = new CustomAppBar(QStringLiteral("offer.bar"), [this] { close(); }, this);
  outer->addWidget(bar_);

  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* body = new QWidget(scroll);
  split_ = new QBoxLayout(QBoxLayout::TopToBottom, body);
  split_->setContentsMargins(30, 30, 30, 30);
  split_->setSpacing(30);

  previewBox_ = new OfferPreviewBox(body);
  const auto initial = bloc_->state();
  preview_ = new OfferCard(Offer{}, {}, 1, previewBox_);
  preview_->setObjectName(QStringLiteral("offer.preview"));
  split_->addWidget(previewBox_, 2, Qt::AlignTop);

  auto* form = new QWidget(body);
  auto* fields = new QVBoxLayout(form);
  fields->setContentsMargins(0, 0, 0, 0);
  fields->setSpacing(12);
  name_ = new CustomTextField(
      QStringLiteral("offer.name"),
      {.label = QStringLiteral("Angebotsname"),
       .required = true,
       .description = QStringLiteral(
           "Dieser Name ist nur als Übersicht für Sie gedacht und wird nicht angezeigt."),
       .onChanged = [this] { render(bloc_->state()); }},
      form);
  fields->addWidget(name_);
  for (int i = 0; i < 3; ++i) {
    lines_[i] = new CustomTextField(QStringLiteral("offer.line%1").arg(i + 1),
                                    {.label = QStringLiteral("Zeile %1").arg(i + 1)}, form);
    // Only the field that was typed in is set in the change. With i = 1 just line2 goes out, and
    // the bloc keeps line1 and line3 as they are.
    lines_[i]->setOnChanged([this, i] {
      const std::string text = lines_[i]->text().toStdString();
      OfferChangeData change;
      if (i == 0) change.line1 = text;
      if (i == 1) change.line2 = text;
      if (i == 2) change.line3 = text;
      bloc_->add(change);
    });
    fields->addWidget(lines_[i]);
  }

  struct ColourRow {
    const char* name;
    QString tooltip;
    QString title;
  };
  const ColourRow rows[3] = {
      {"offer.color1", QStringLiteral("Linke Farbe auswählen"), QStringLiteral("Linke Farbe:")},
      {"offer.color2", QStringLiteral("Rechte Farbe auswählen"), QStringLiteral("Rechte Farbe:")},
      {"offer.textColor", QStringLiteral("Textfarbe auswählen"), QStringLiteral("Textfarbe:")}};
  for (int i = 0; i < 3; ++i) {
    if (i == 0)
      fields->addWidget(frontEndLabel(QStringLiteral("offer.backgroundLabel"),
                                      QStringLiteral("Hintergrund:"), "subheading", form));
    if (i == 2)
      fields->addWidget(frontEndLabel(QStringLiteral("offer.textLabel"), QStringLiteral("Text:"),
                                      "subheading", form));
    auto* row = new QHBoxLayout;
    swatches_[i] = offerSwatch(QString::fromLatin1(rows[i].name) + ".sample", form);
    row->addWidget(swatches_[i]);
    // Copied for the click handler, which runs long after the local rows array is gone.
    const QString title = rows[i].title;
    row->addWidget(makeIconButton(QString::fromLatin1(rows[i].name), Icon::palette,
                                  rows[i].tooltip,
                                  [this, i, title] {
                                    // Read at the click, not while building, so the dialog opens
                                    // with the latest colour.
                                    const auto s = bloc_->state();
                                    const std::uint32_t current =
                                        i == 0 ? s.firstColor : i == 1 ? s.secondColor : s.textColor;
                                    pickColour(title, current, i);
                                  },
                                  "tool", form));
    row->addStretch();
    fields->addLayout(row);
  }

  available_ = new QCheckBox(QStringLiteral("aktiviert"), form);
  available_->setObjectName(QStringLiteral("offer.available"));
  // Connected to clicked, not toggled: render() calls setChecked, which emits toggled on a change
  // but not clicked, so a redraw sends no event back to the bloc.
  connect(available_, &QCheckBox::clicked, this,
          [this](bool on) { bloc_->add(OfferChangeData{.available = on}); });
  fields->addWidget(available_);
  fields->addWidget(frontEndLabel(
      QStringLiteral("offer.availableText"),
      QStringLiteral("Ist ein Angebot aktiviert, wird es auf dem Unterschriftenpad und im "
                     "TV-Modus angezeigt."),
      "muted", form));

  auto* pictureRow = new QHBoxLayout;
  pictureRow->addWidget(makeActionButton(
      QStringLiteral("offer.upload"),
      {.text = QStringLiteral("Bild hochladen"), .saveIcon = false, .icon = Icon::image,
       .expanded = false},
      [this] {
        // The file may be picked after the page is destroyed; the QPointer is then null and the
        // result is dropped.
        QPointer<AddOfferScreen> self(this);
        pickFile(this, {"png", "jpg", "jpeg", "webp", "bmp", "gif"},
                 [self](std::optional<QString> path) {
                   // A picker closed without a file becomes an empty path, which the bloc answers
                   // with an error state saying that no file was chosen.
                   if (self) self->bloc_->add(UploadImage{path.value_or(QString()).toStdString()});
                 });
      },
      form));
  removePicture_ = makeActionButton(
      QStringLiteral("offer.removeImage"),
      {.text = QStringLiteral("Bild löschen"), .saveIcon = false, .icon = Icon::remove,
       .kind = "danger", .expanded = false},
      [this] {
        if (bloc_->state().image) bloc_->add(RemoveImage{});
      },
      form);
  pictureRow->addWidget(removePicture_);
  pictureRow->addStretch();
  fields->addLayout(pictureRow);
  fields->addWidget(makeActionButton(QStringLiteral("offer.save"),
                                     {.text = QStringLiteral("Angebot"), .saveSuffix = true},
                                     [this] { save(); }, form));
  fields->addStretch();
  split_->addWidget(form, 3);
  scroll->setWidget(body);
  outer->addWidget(scroll, 1);

  overlay_ = new LoadingOverlay(QStringLiteral("offer.loading"), this);

  // The texts are filled in only now because the name field's change handler calls render(), which
  // needs the widgets created above. InitializedOffers moves a stored offer from initial to
  // loaded; a new one stays initial until its first event.
  if (initial.offer) {
    name_->setText(QString::fromStdString(initial.offer->offerName));
    lines_[0]->setText(QString::fromStdString(initial.offer->line1));
    lines_[1]->setText(QString::fromStdString(initial.offer->line2));
    lines_[2]->setText(QString::fromStdString(initial.offer->line3));
    bloc_->add(InitializedOffers{});
  }
  // Bound last, since render() uses the bar, preview, swatches, buttons and overlay without null
  // checks.
  bloc_->bind(this, [this](const AddOfferState& s) { render(s); });
}

// Texts come from the fields, colours and the switch from the bloc's state. The stored id and
// offerImageID are carried over for an existing offer: the bloc's EditOffer handler asks
// hasImage() on this object to decide whether there is a stored picture to remove. A new offer
// gets an empty id and kNoOfferImage.
Offer AddOfferScreen::offerFromPage() const {
  const auto s = bloc_->state();
  Offer offer;
  offer.offerName = name_->text().toStdString();
  offer.offerImageID = s.offer ? s.offer->offerImageID : kNoOfferImage;
  offer.line1 = lines_[0]->text().toStdString();
  offer.line2 = lines_[1]->text().toStdString();
  offer.line3 = lines_[2]->text().toStdString();
  offer.color1 = s.firstColor;
  offer.color2 = s.secondColor;
  offer.textColor = s.textColor;
  offer.available = s.available;
  offer.id = s.offer ? s.offer->id : "";
  return offer;
}

void AddOfferScreen::save() {
  // The three lines are stored as they are typed: every field is checked before saving.
  if (!validateFields({name_, lines_[0], lines_[1], lines_[2]})) return;
  // Decided by the state, not by how the page was opened: after a new offer is saved, the state
  // holds it, so the next save edits that offer and does not create a second one.
  if (bloc_->state().offer)
    bloc_->add(EditOffer{offerFromPage()});
  else
    bloc_->add(AddOffer{offerFromPage()});
}

// The value of which follows the order of the swatches: 0 is the left colour, 1 the right one and
// 2 the text colour.
void AddOfferScreen::pickColour(const QString& title, std::uint32_t current, int which) {
  QPointer<AddOfferScreen> self(this);
  showColorPickerDialog(this, title, QColor::fromRgba(current),
                        [self, which](std::optional<QColor> colour) {
                          // No colour means the dialog gave no choice, so the present one stays.
                          if (!self || !colour) return;
                          OfferChangeData change;
                          const std::uint32_t argb = colour->rgba();
                          if (which == 0) change.firstColor = argb;
                          if (which == 1) change.secondColor = argb;
                          if (which == 2) change.textColor = argb;
                          self->bloc_->add(change);
                        });
}

void AddOfferScreen::close() {
  // Reached from the app bar and from render() on a deleted status; the flag lets only the first
  // call close the page.
  if (closing_) return;
  closing_ = true;
  pageHostFor(this).closePage(this);
}

void AddOfferScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // A width of exactly 1200 still stacks preview and form; from 1201 they stand side by side.
  split_->setDirection(width() > kOfferEditorWide ? QBoxLayout::LeftToRight
                                                  : QBoxLayout::TopToBottom);
  // The last argument of setOffer depends on the width too, so the preview is updated even though
  // the state is the same.
  render(bloc_->state());
}

void AddOfferScreen::render(const AddOfferState& s) {
  const bool stored = s.offer.has_value();
  bar_->setTitle(stored ? QStringLiteral("Angebot bearbeiten") : QStringLiteral("Angebot anlegen"));
  // Created once, as soon as the state holds a stored offer. For a new offer that is after its
  // first save, without reopening the page.
  if (stored && !deleteAction_) {
    deleteAction_ = bar_->addAction(
        QStringLiteral("offer.delete"), Icon::remove, QStringLiteral("Angebot löschen"),
        [this] {
          QPointer<AddOfferScreen> self(this);
          showDeleteDialog(this, QStringLiteral("Angebot"), QStringLiteral("das"),
                           [self](bool confirmed) {
                             // The page and its offer are checked again, because the answer comes
                             // later than the click.
                             if (confirmed && self && self->bloc_->state().offer)
                               self->bloc_->add(DeleteOffer{*self->bloc_->state().offer});
                           });
        },
        "dangerIcon");
  }
  // The preview follows the form as it is now.
  Offer card;
  card.offerName = name_->text().toStdString();
  card.line1 = s.line1;
  card.line2 = s.line2;
  card.line3 = s.line3;
  card.color1 = s.firstColor;
  card.color2 = s.secondColor;
  card.textColor = s.textColor;
  card.available = s.available;
  OfferImages images;
  if (s.image) {
    // The id serves as the key under which the card's bytes are put into images, so both must
    // match. A picture chosen before anything is stored has no id yet and uses "local", which
    // stays within this preview.
    card.offerImageID = s.offer && s.offer->hasImage() ? s.offer->offerImageID : "local";
    images[card.offerImageID] = *s.image;
  }
  preview_->setOffer(card, images, width() > kOfferEditorWide ? 2 : 1);
  paintSwatch(swatches_[0], s.firstColor);
  paintSwatch(swatches_[1], s.secondColor);
  paintSwatch(swatches_[2], s.textColor);
  available_->setChecked(s.available);
  removePicture_->setActive(s.image.has_value());
  removePicture_->setEnabled(s.image.has_value());  // nothing to delete without a picture
  overlay_->setActive(s.status == AddOfferStatus::loading);

  // render() also runs on resizing and on typing the name, with an unchanged state. Comparing the
  // status keeps those calls from repeating a message: after saved, a resize shows nothing, while
  // a further save passes through loading and is reported again. The first call counts as a
  // change.
  const bool changed = !shown_ || shown_->status != s.status;
  shown_ = s;
  if (!changed) return;
  if (s.status == AddOfferStatus::error) {
    MessageBar::show(this, QStringLiteral("Fehler"),
                     QString::fromStdString(generateErrorMessage("Angebot", s.message,
                                                                 s.messageOverride)),
                     MessageKind::error);
  } else if (s.status == AddOfferStatus::saved) {
    MessageBar::show(this, QStringLiteral("Gespeichert"),
                     QStringLiteral("das Angebot wurde erfolgreich gespeichert"));
  } else if (s.status == AddOfferStatus::deleted) {
    close();
  }
}

}  // namespace korvanto
