/*
 * Shows the setup wizard by turning each bloc state into one step widget. render() compares the
 * new state with the last shown one and rebuilds the step only if something visible in it changed;
 * stepFor() picks the builder for the status. The buttons change nothing themselves, they add
 * events to the bloc and the answer arrives as a new state. The shop texts are the exception: they
 * sit in fields_ until typedShop() collects them, so handlers that leave or rebuild the store step
 * send them first.
 */
#include "features/administration/onboarding/onboarding_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "components/app_bar.h"
#include "components/buttons.h"
#include "components/color_picker.h"
#include "components/flow_layout.h"
#include "components/loading_overlay.h"
#include "components/message_bar.h"
#include "components/text_field.h"
#include "components/theme.h"
#include "components/url_image.h"
#include "core/utils/store_limits.h"
#include "features/administration/common/admin_page.h"

namespace korvanto {
namespace {

// kOnboardingNone is dealt with in infoStep() and does not reach onboardingPicture(), which draws
// the settings picture for every value other than logo and layout.
enum OnboardingPicture { kOnboardingLogo, kOnboardingLayout, kOnboardingSettings, kOnboardingNone };

// The wizard's pictures, drawn in the theme's colours: the mark, the one layout of
// every list, and the settings home with its tiles.
QPixmap onboardingPicture(int which) {
  const Theme& t = currentTheme();
  const QSize size = which == kOnboardingLogo ? QSize(150, 150) : QSize(420, 260);
  // The pixmap has twice the size in each direction and a pixel ratio of 2, so it stays sharp on
  // dense displays: 420 by 260 becomes 840 by 520 pixels. The ratio is set before the painter
  // starts, which lets all coordinates below be given in the smaller logical size.
  QPixmap out(size * 2);
  out.setDevicePixelRatio(2);
  // A new pixmap has undefined content, so the area around the rounded shapes must be cleared
  // first.
  out.fill(Qt::transparent);
  QPainter p(&out);
  p.setRenderHint(QPainter::Antialiasing);
  if (which == kOnboardingLogo) {
    p.setBrush(t.primary);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRectF(5, 5, 140, 140));
    QFont f;
    f.setBold(true);
    f.setPixelSize(80);
    p.setFont(f);
    p.setPen(t.onPrimary);
    p.drawText(QRectF(5, 5, 140, 140), Qt::AlignCenter, QStringLiteral("K"));
    return out;
  }
  // The frame is inset by 2 because the outline, 1.5 wide, reaches half its width beyond the path
  // and would be cut off at the pixmap's edge.
  const QRectF window(2, 2, size.width() - 4, size.height() - 4);
  QPainterPath frame;
  frame.addRoundedRect(window, 12, 12);
  p.fillPath(frame, t.surface);
  p.setPen(QPen(t.outline, 1.5));
  p.drawPath(frame);
  p.setPen(Qt::NoPen);
  QPainterPath side;
  // The side bar ends at x = 90; everything to its right starts at 104. Its six entries begin at y
  // = 26 and step by 28, so the last one ends at 176.
  side.addRoundedRect(QRectF(10, 10, 80, size.height() - 20), 8, 8);
  p.fillPath(side, t.primary);
  p.setBrush(t.onPrimary);
  for (int i = 0; i < 6; ++i) p.drawRoundedRect(QRectF(20, 26 + i * 28, 60, 10), 4, 4);
  p.setBrush(t.muted);
  p.drawRoundedRect(QRectF(104, 18, 160, 14), 5, 5);
  if (which == kOnboardingLayout) {
    // Six rows of height 26 follow at a step of 32, the last from y = 206 to 232 and so still
    // inside the frame. The dot starts 7 below the row's top, which centres its 12 in the 26.
    for (int i = 0; i < 6; ++i) {
      p.setBrush(i % 2 ? t.container : t.hover);
      p.drawRoundedRect(QRectF(104, 46 + i * 32, size.width() - 120, 26), 6, 6);
      p.setBrush(t.accent);
      p.drawEllipse(QRectF(112, 53 + i * 32, 12, 12));
    }
  } else {
    // The 132 are the 104 left of the tiles, two gaps of 8 and 12 at the right edge. For a width
    // of 420 each tile is 96 wide, the columns start at 104, 208 and 312, and the last one ends at
    // 408.
    const qreal w = (size.width() - 132) / 3.0;
    for (int i = 0; i < 9; ++i) {
      // The remainder of i gives the column and the quotient the row. Tile 5 is in column 2 and
      // row 1, so its top is 46 + 66 = 112.
      const QRectF tile(104 + (i % 3) * (w + 8), 46 + (i / 3) * 66, w, 58);
      p.setBrush(t.hover);
      p.drawRoundedRect(tile, 8, 8);
      p.setBrush(t.accent);
      p.drawEllipse(QRectF(tile.left() + 10, tile.top() + 10, 16, 16));
      p.setBrush(t.muted);
      p.drawRoundedRect(QRectF(tile.left() + 10, tile.top() + 34, w - 24, 8), 3, 3);
    }
  }
  return out;
}

QLabel* onboardingText(const QString& text, const char* kind, QWidget* parent,
                       Qt::Alignment align = Qt::AlignHCenter) {
  QLabel* label = adminText(text, kind, parent);
  label->setAlignment(align);
  return label;
}

// A template card: picture, name, count line and description; a chosen one is framed in
// the primary colour.
QFrame* onboardingCard(const QString& name, int index, const QString& title, const QString& count,
                       const std::optional<std::string>& description,
                       const std::optional<std::string>& imageUrl, bool devices, bool chosen,
                       UrlImageLoader* images, std::function<void()> onTap, QWidget* parent) {
  auto* card = new QFrame(parent);
  card->setObjectName(name + QStringLiteral(".card") + QString::number(index));
  card->setAttribute(Qt::WA_StyledBackground);
  card->setProperty("chosen", chosen);
  // The rule names this one card because QLabel is a QFrame too, and a rule for QFrame alone would
  // frame every label inside. The dots in the object name are escaped, since a style sheet would
  // read them as the start of a class selector. The chosen state is fixed at creation; a tap leads
  // to a new card through a new state.
  card->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: %3px solid %4; "
                                     "border-radius: 12px; }")
                          .arg(card->objectName().replace('.', QStringLiteral("\\.")),
                               currentTheme().surface.name(), chosen ? "3" : "1",
                               (chosen ? currentTheme().primary : currentTheme().outline).name()));
  card->setFixedWidth(300);
  card->setMinimumHeight(220);
  card->setCursor(Qt::PointingHandCursor);
  auto* column = new QVBoxLayout(card);
  column->setContentsMargins(16, 16, 16, 16);
  column->setSpacing(6);
  // This stretch and the one at the end share the spare height, so short content stands in the
  // middle of a card that is at least 220 high.
  column->addStretch(1);
  // A missing and an empty image address are treated alike: both get a drawn icon, which differs
  // for device and fault templates.
  if (imageUrl && !imageUrl->empty()) {
    auto* picture = new UrlImageView(card->objectName() + QStringLiteral(".image"), 100, card,
                                     images);
    picture->setUrl(QString::fromStdString(*imageUrl));
    column->addWidget(picture, 0, Qt::AlignHCenter);
  } else {
    auto* icon = new QLabel(card);
    icon->setPixmap(makeIcon(devices ? Icon::devices : Icon::tool, currentTheme().accent)
                        .pixmap(56, 56));
    column->addWidget(icon, 0, Qt::AlignHCenter);
  }
  column->addWidget(onboardingText(title, "subtitle", card));
  column->addWidget(onboardingText(count, "muted", card));
  if (description && !description->empty())
    column->addWidget(onboardingText(QString::fromStdString(*description), "muted", card));
  column->addStretch(1);
  card->setAccessibleName(title);
  onAdminClick(card, std::move(onTap));
  return card;
}

const char* onboardingStatusName(OnboardingStatus s) {
  // There is no default branch, so the compiler can warn when a new status is not named here. The
  // name becomes part of the step's object name in render().
  switch (s) {
    case OnboardingStatus::welcome: return "welcome";
    case OnboardingStatus::generalLayout: return "generalLayout";
    case OnboardingStatus::store: return "store";
    case OnboardingStatus::moreSettings: return "moreSettings";
    case OnboardingStatus::selectDevicesToLoad: return "selectDevicesToLoad";
    case OnboardingStatus::selectErrorsToLoad: return "selectErrorsToLoad";
    case OnboardingStatus::uploading: return "uploading";
    case OnboardingStatus::finished: return "finished";
    case OnboardingStatus::close: return "close";
  }
  return "";
}

}  // namespace

OnboardingStatus onboardingPrevious(OnboardingStatus status) {
  // This relies on the enumerators being numbered without gaps in the order of the steps. store is
  // 2 and leads back to generalLayout, which is 1; welcome is 0 and stays where it is. From
  // finished it gives uploading, and entering that step starts the import again for what is not
  // imported yet.
  const int i = static_cast<int>(status);
  return i == 0 ? status : static_cast<OnboardingStatus>(i - 1);
}

OnboardingScreen::OnboardingScreen(std::shared_ptr<OnboardingBloc> bloc,
                                   OnboardingScreenOptions options, QWidget* parent)
    : QWidget(parent), bloc_(std::move(bloc)), options_(std::move(options)) {
  AdminPage frame = buildAdminPage(
      this, QStringLiteral("onboarding"),
      [this] {
        // Without a rendered state there is no step to go back from. On the store step the texts
        // are sent before the move and without validation, so half-filled fields survive as well.
        if (!shown_) return;
        // What was typed on the shop step stays when going back from it.
        if (shown_->status == OnboardingStatus::store)
          bloc_->add(ChangeOnboardingShopData{typedShop()});
        bloc_->add(MoveToScreen{onboardingPrevious(shown_->status)});
      },
      960);
  bar_ = frame.bar;
  bar_->setTitle(QStringLiteral("Ersteinrichtung"));
  column_ = frame.column;
  content_ = frame.content;
  loading_ = frame.loading;
  // Bound last because render() needs the column, the content widget and the loading overlay taken
  // from the page above.
  bloc_->bind(this, [this](const OnboardingState& state) { render(state); });
}

OnboardingScreen::~OnboardingScreen() {
  bloc_->close();
}

OnboardingShopData OnboardingScreen::typedShop() const {
  // The result starts from the shop in the last shown state, so it is useful on steps without text
  // fields too.
  OnboardingShopData d = shown_ ? shown_->shop : OnboardingShopData{};
  std::string* parts[] = {&d.storeName,       &d.street, &d.plz, &d.city,
                          &d.telephoneNumber, &d.email,  &d.url, &d.taxNumber};
  // fields_ is filled only while the store step is shown; on other steps it is empty and the
  // state's texts are returned. The pointers above must stand in the same order as the rows in
  // storeStep(). A row added only there makes the sizes differ, and the typed texts would no
  // longer be read.
  if (fields_.size() != std::size(parts)) return d;
  for (std::size_t i = 0; i < std::size(parts); ++i)
    *parts[i] = fields_[i]->text().trimmed().toStdString();
  return d;
}

QWidget* OnboardingScreen::infoStep(const QString& title, const QString& text, int picture,
                                    const QString& button, std::function<void()> onPressed) {
  auto* step = new QWidget(content_);
  auto* column = new QVBoxLayout(step);
  column->setSpacing(18);
  column->setContentsMargins(0, 0, 0, 0);
  if (picture != kOnboardingNone) {
    auto* image = new QLabel(step);
    image->setObjectName(QStringLiteral("onboarding.picture"));
    image->setPixmap(onboardingPicture(picture));
    column->addWidget(image, 0, Qt::AlignHCenter);
  }
  column->addWidget(onboardingText(title, "display", step));
  column->addWidget(onboardingText(text, "body", step));
  // The spacing and the button must remain the last two items of the column, because stepFor()
  // inserts the price notice in front of them by counting from the end.
  column->addSpacing(8);
  column->addWidget(makeActionButton(QStringLiteral("onboarding.next"),
                                     {.text = button, .saveIcon = false, .expanded = false},
                                     std::move(onPressed), step),
                    0, Qt::AlignHCenter);
  return step;
}

QWidget* OnboardingScreen::storeStep(const OnboardingState& state) {
  auto* step = new QWidget(content_);
  auto* column = new QVBoxLayout(step);
  column->setSpacing(12);
  column->setContentsMargins(0, 0, 0, 0);
  column->addWidget(
      onboardingText(QStringLiteral("Personalisieren Sie Korvanto"), "display", step));
  column->addWidget(onboardingText(
      QStringLiteral("Passen Sie Korvanto ganz an Ihr Unternehmen und Ihre Vorstellungen an."),
      "body", step));
  auto* card = new QFrame(step);
  setKind(card, "card");
  auto* form = new QVBoxLayout(card);
  form->setContentsMargins(20, 16, 20, 20);
  form->setSpacing(10);
  // value refers to a string inside the state passed in, so a row is valid only during this call;
  // the field gets its own text from it below.
  struct FieldRow {
    const char* name;
    const char* label;
    FieldKind kind;
    bool required;
    const std::string& value;
    const char* description = "";
    std::optional<int> storeLimit = std::nullopt;
  };
  // The order of these rows is the order in which typedShop() reads the fields back. The url is
  // the one row with a store limit.
  const FieldRow rows[] = {
      {"storeName", "Shop-Name", FieldKind::text, true, state.shop.storeName},
      {"street", "Straße und Hausnummer", FieldKind::text, true, state.shop.street},
      {"plz", "Postleitzahl", FieldKind::integer, true, state.shop.plz},
      {"city", "Ort", FieldKind::text, true, state.shop.city},
      {"telephoneNumber", "Telefonnummer", FieldKind::text, true, state.shop.telephoneNumber},
      {"email", "E-Mail", FieldKind::email, true, state.shop.email},
      {"url", "Website", FieldKind::text, false, state.shop.url, "", store_limit::url},
      {"taxNumber", "Steuernummer / USt-IdNr.", FieldKind::text, false, state.shop.taxNumber,
       "steht im Kopf Ihrer Rechnungen, wenn kein Briefpapier hinterlegt ist"},
  };
  // The vector holds plain pointers to fields owned by the card, so clearing it deletes nothing.
  // It is emptied first because typedShop() expects exactly one entry per row.
  fields_.clear();
  for (const FieldRow& r : rows) {
    auto* field = new CustomTextField(QStringLiteral("onboarding.") + QLatin1String(r.name),
                                      {.label = QString::fromUtf8(r.label),
                                       .kind = r.kind,
                                       .required = r.required,
                                       .description = QString::fromUtf8(r.description),
                                       .storeLimit = r.storeLimit},
                                      card);
    // The text comes from the state and not from an earlier field, which is why anything that
    // causes a rebuild has to send the typed texts beforehand.
    field->setText(QString::fromStdString(r.value));
    form->addWidget(field);
    fields_.push_back(field);
  }
  // The two colours: a circle each and the picker.
  auto colourRow = [&](const QString& name, const QString& label, const QString& tooltip,
                       std::uint32_t argb, bool primary) {
    // The row is made without a parent and gets one when it is added to the form; its widgets
    // belong to the card from the start.
    auto* row = new QHBoxLayout;
    auto* text = new QLabel(label, card);
    setKind(text, "fieldLabel");
    row->addWidget(text);
    auto* circle = new QLabel(card);
    circle->setObjectName(name + QStringLiteral(".colour"));
    QPixmap dot(QSize(40, 40) * 2);
    dot.setDevicePixelRatio(2);
    dot.fill(Qt::transparent);
    {
      // The inner block ends the painter before the pixmap is handed to the label. The circle
      // leaves a margin of 1 so that its outline is not clipped.
      QPainter p(&dot);
      p.setRenderHint(QPainter::Antialiasing);
      p.setPen(QPen(currentTheme().outline, 1));
      p.setBrush(QColor::fromRgba(argb));
      p.drawEllipse(QRectF(1, 1, 38, 38));
    }
    circle->setPixmap(dot);
    row->addWidget(circle);
    row->addWidget(makeIconButton(
        name, Icon::palette, tooltip,
        [this, label, argb, primary] {
          // The typed texts go with the colour, so the rebuilt step shows them again.
          bloc_->add(ChangeOnboardingShopData{typedShop()});
          // The dialog may answer when the screen no longer exists. The guarded pointer is null
          // then, whereas a captured this would dangle.
          QPointer<OnboardingScreen> self(this);
          showColorPickerDialog(this, label, QColor::fromRgba(argb),
                                [self, primary](std::optional<QColor> colour) {
                                  // An answer without a colour leaves the state as it is.
                                  if (!self || !colour) return;
                                  // Only the member for this row is set, so the bloc keeps the
                                  // other colour. The new state rebuilds the step, and the next
                                  // dialog opens with the colour just chosen.
                                  ChangeColor change;
                                  (primary ? change.primaryColor : change.secondaryColor) =
                                      colour->rgba();
                                  self->bloc_->add(change);
                                });
        },
        "flat", card));
    row->addStretch(1);
    form->addLayout(row);
  };
  colourRow(QStringLiteral("onboarding.primaryColor"), QStringLiteral("Appfarbe:"),
            QStringLiteral("Hauptfarbe auswählen"), state.primaryColor, true);
  colourRow(QStringLiteral("onboarding.secondaryColor"), QStringLiteral("Sekundärfarbe:"),
            QStringLiteral("Sekundärfarbe auswählen"), state.secondaryColor, false);
  column->addWidget(card);
  column->addWidget(makeActionButton(QStringLiteral("onboarding.next"),
                                     {.text = QStringLiteral("Mehr Einstellungen"),
                                      .saveIcon = false,
                                      .expanded = false},
                                     [this] {
                                       // Going forward needs valid fields, unlike going back. The
                                       // texts are sent before the move, so the state already
                                       // holds them when the store step and its fields are
                                       // replaced.
                                       if (!validateFields(fields_)) return;
                                       bloc_->add(ChangeOnboardingShopData{typedShop()});
                                       bloc_->add(MoveToScreen{OnboardingStatus::moreSettings});
                                     },
                                     step),
                    0, Qt::AlignHCenter);
  return step;
}

QWidget* OnboardingScreen::templateStep(const OnboardingState& state, bool devices) {
  auto* step = new QWidget(content_);
  auto* column = new QVBoxLayout(step);
  column->setSpacing(14);
  column->setContentsMargins(0, 0, 0, 0);
  column->addWidget(onboardingText(devices ? QStringLiteral("Wählen Sie Geräte aus")
                                           : QStringLiteral("Wählen Sie Fehlerbilder aus"),
                                   "display", step));
  column->addWidget(onboardingText(
      devices ? QStringLiteral("Wählen Sie die Kategorien von Geräten aus, die Sie reparieren "
                               "(Sie können jederzeit eigene Geräte anlegen)")
              : QStringLiteral("Wählen Sie die Fehlerbilder aus, die Sie häufig beheben (Sie "
                               "können jederzeit eigene Fehler anlegen)"),
      "body", step));
  auto* cards = new QWidget(step);
  cards->setObjectName(QStringLiteral("onboarding.cards"));
  auto* flow = new FlowLayout(cards);
  flow->setSpacings(20, 20);
  flow->setCentred(true);
  // One card per template, chosen ones framed; a tap toggles it.
  auto addCards = [&](const auto& categories, const auto& selected, const QString& unit,
                      auto count, auto select) {
    // The lambda is generic because device and fault templates are different types that share the
    // name, description and image members. What differs comes in as arguments: count reads the
    // number and select makes the event. The index only numbers the cards' object names, from
    // onboarding.card0 upwards.
    int i = 0;
    for (const auto& c : categories) {
      const bool chosen = std::find(selected.begin(), selected.end(), c) != selected.end();
      // The tap handler captures the category by value, because the state it was read from need
      // not exist any more when the card is tapped.
      flow->addWidget(onboardingCard(QStringLiteral("onboarding"), i++,
                                     QString::fromStdString(c.categoryName),
                                     QString::number(count(c)) + unit, c.description, c.imageUrl,
                                     devices, chosen, options_.images,
                                     [this, c, select] { bloc_->add(select(c)); }, cards));
    }
  };
  // A list without a value, as after a failed fetch, gives no cards. The texts and the button are
  // there all the same, so the wizard can go on without templates.
  if (devices && state.deviceCategories)
    addCards(*state.deviceCategories, state.selectedDeviceCategories, QStringLiteral(" Geräte"),
             [](const DeviceCategory& c) { return c.deviceCount; },
             [](const DeviceCategory& c) { return OnboardingEvent{SelectDeviceCategory{c}}; });
  else if (!devices && state.errorCategories)
    addCards(*state.errorCategories, state.selectedErrorCategories,
             QStringLiteral(" Fehlerbilder"), [](const ErrorCategory& c) { return c.errorCount; },
             [](const ErrorCategory& c) { return OnboardingEvent{SelectErrorCategory{c}}; });
  column->addWidget(cards);
  column->addWidget(
      makeActionButton(
          QStringLiteral("onboarding.next"),
          {.text = devices ? QStringLiteral("Fehler auswählen") : QStringLiteral("Importieren"),
           .saveIcon = false,
           .expanded = false},
          [this, devices] {
            // The device step leads to the fault step, and the fault step to uploading, where the
            // bloc starts the import by itself. Nothing has to be selected for either move.
            bloc_->add(MoveToScreen{devices ? OnboardingStatus::selectErrorsToLoad
                                            : OnboardingStatus::uploading});
          },
          step),
      0, Qt::AlignHCenter);
  return step;
}

QWidget* OnboardingScreen::uploadingStep(const OnboardingState& state) {
  auto* step = new QWidget(content_);
  auto* column = new QVBoxLayout(step);
  column->setSpacing(18);
  column->setContentsMargins(0, 0, 0, 0);
  column->addWidget(
      onboardingText(QStringLiteral("Datenbanken werden angepasst"), "display", step));
  column->addWidget(onboardingText(
      QStringLiteral("Die von Ihnen ausgewählten Datenbanken werden importiert. Dies kann einige "
                     "Minuten benötigen.\nSchließen Sie Korvanto daher nicht."),
      "body", step));
  // A failure replaces the progress display completely: this branch returns before the bar is
  // made.
  if (state.uploadFailure) {
    auto* failure = onboardingText(QString::fromStdString(*state.uploadFailure), "subheading", step);
    failure->setObjectName(QStringLiteral("onboarding.failure"));
    column->addWidget(failure);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    // Skipping moves to finished without importing the rest. Templates imported before the failure
    // stay recorded as successful.
    row->addWidget(makeActionButton(QStringLiteral("onboarding.skip"),
                                    {.text = QStringLiteral("Überspringen"),
                                     .saveIcon = false,
                                     .color = currentTheme().container,
                                     .textColor = currentTheme().onSurface,
                                     .expanded = false},
                                    [this] { bloc_->add(MoveToScreen{OnboardingStatus::finished}); },
                                    step));
    // Retry adds the import event directly, as the wizard is already on this step. upload() clears
    // the failure and leaves out what has been imported.
    row->addWidget(makeActionButton(QStringLiteral("onboarding.retry"),
                                    {.text = QStringLiteral("Erneut versuchen"),
                                     .saveIcon = false,
                                     .icon = Icon::reload,
                                     .expanded = false},
                                    [this] { bloc_->add(UploadSelectedDatabases{}); }, step));
    row->addStretch(1);
    column->addLayout(row);
    return step;
  }
  auto* progress = new QProgressBar(step);
  progress->setObjectName(QStringLiteral("onboarding.progress"));
  // The upper end is at least 1 because Qt shows a range from 0 to 0 as a busy bar. That effect is
  // wanted only while the total is 0, and the line further down asks for it then.
  progress->setRange(0, std::max(state.uploadTotal, 1));
  progress->setValue(state.uploadTotal ? state.uploadDone : 0);
  if (!state.uploadTotal) progress->setRange(0, 0);  // busy until the count is known
  progress->setTextVisible(false);
  progress->setMaximumWidth(420);
  column->addWidget(progress, 0, Qt::AlignHCenter);
  QString line = QString::fromStdString(state.loadingMessage);
  // The count appears only with a known total, for example "1 von 4" on a line of its own below
  // the name of the template being loaded.
  if (state.uploadTotal)
    line += QStringLiteral("\n%1 von %2").arg(state.uploadDone).arg(state.uploadTotal);
  auto* message = onboardingText(line, "muted", step);
  message->setObjectName(QStringLiteral("onboarding.loadingMessage"));
  column->addWidget(message);
  return step;
}

QWidget* OnboardingScreen::stepFor(const OnboardingState& state) {
  // Makes a button handler for a target step. The target is captured by value since the handler
  // runs long after stepFor() has returned.
  auto move = [this](OnboardingStatus target) {
    return [this, target] { bloc_->add(MoveToScreen{target}); };
  };
  switch (state.status) {
    case OnboardingStatus::welcome:
      return infoStep(
          QStringLiteral("Willkommen bei Korvanto"),
          QStringLiteral(
              "Wir haben uns zum Ziel gesetzt, eine möglichst einfache, intuitive und doch mächtige "
              "Software zu entwickeln.\nDamit Sie aber noch besser mit Korvanto starten können, "
              "würden wir Ihnen empfehlen, diese Schnellstart-Anleitung durchzugehen."),
          kOnboardingLogo, QStringLiteral("Jetzt starten"), move(OnboardingStatus::generalLayout));
    case OnboardingStatus::generalLayout:
      return infoStep(
          QStringLiteral("Ein Layout für die ganze App"),
          QStringLiteral("Um die Nutzung der Software möglichst intuitiv zu gestalten, haben wir "
                         "uns entschlossen, nur ein Layout zu verwenden.\nWissen Sie, wie das "
                         "Auftragslayout aufgebaut ist, kommen Sie auch mit dem Kundenlayout klar."),
          kOnboardingLayout, QStringLiteral("Ihr Unternehmen konfigurieren"),
          move(OnboardingStatus::store));
    case OnboardingStatus::store:
      return storeStep(state);
    case OnboardingStatus::moreSettings:
      return infoStep(
          QStringLiteral("Funktionen und Einstellungen"),
          QStringLiteral("Unter Einstellungen können weitere Funktionen und Einstellungen für "
                         "Korvanto gefunden werden.\nKonfigurieren Sie alles und passen Sie "
                         "Korvanto an Ihr Unternehmen an."),
          kOnboardingSettings, QStringLiteral("Geräte auswählen"),
          move(OnboardingStatus::selectDevicesToLoad));
    case OnboardingStatus::selectDevicesToLoad:
      return templateStep(state, true);
    case OnboardingStatus::selectErrorsToLoad:
      return templateStep(state, false);
    case OnboardingStatus::uploading:
      return uploadingStep(state);
    // close shares the page of finished, so the last page stays visible while onClose takes over.
    case OnboardingStatus::finished:
    case OnboardingStatus::close: {
      QWidget* step = infoStep(
          QStringLiteral("Das war's"),
          QStringLiteral(
              "Sie wissen jetzt über die wichtigsten Funktionen und das Layout von Korvanto "
              "Bescheid.\nLegen Sie los und passen Sie Korvanto an Ihre Vorstellungen an. "
              "Beschäftigen Sie sich etwas mit der Software und Sie werden schnell die Vorteile "
              "einer modernen Reparaturverwaltung kennenlernen.\nScheuen Sie sich nicht davor, "
              "uns bei Fragen, Problemen oder Wünschen über den Bereich „Support“ in den "
              "Einstellungen zu kontaktieren. Wir helfen Ihnen dann schnellstmöglich.\n\nUm "
              "Ihnen den Start in Korvanto aber noch einfacher zu machen, haben wir zu einigen "
              "Funktionen bereits Videos auf YouTube veröffentlicht (weitere sind in Arbeit)."),
          kOnboardingNone, QStringLiteral("Einrichtung abschließen"), [this] { bloc_->add(FinishedOnboarding{}); });
      // The templates bring models and faults, no prices: until the shop enters its own,
      // every job starts at 0,00 €.
      auto* prices = onboardingText(
          QStringLiteral("Wichtig: Die Gerätevorlagen enthalten keine Reparaturpreise. Bis Sie "
                         "Ihre Preise eintragen, stehen neue Aufträge, die Preisanzeige im Kiosk "
                         "und Rechnungen bei 0,00 €. Ihre Preise tragen Sie unter "
                         "Gerätedatenbank → Gerät → Reparaturpreise ein."),
          "subheading", step);
      prices->setObjectName(QStringLiteral("onboarding.prices"));
      // The cast rests on infoStep() always giving its step a QVBoxLayout. This page has no
      // picture, so its items are title, text, spacing and button; 4 - 2 = 2 puts the notice right
      // below the text.
      auto* column = static_cast<QVBoxLayout*>(step->layout());
      column->insertWidget(column->count() - 2, prices);  // above the spacing and the button
      return step;
    }
  }
  // A value outside the enum still yields an empty widget, because render() uses the result
  // without a null test.
  return new QWidget(content_);
}

void OnboardingScreen::render(const OnboardingState& state) {
  loading_->setActive(state.loading);
  // The button is looked up by object name and may be absent. It is hidden on the first step,
  // which has none before it, and on the uploading step, so that nobody leaves with it during an
  // import.
  auto* back = findChild<QWidget*>(QStringLiteral("onboarding.back"));
  if (back)
    back->setVisible(state.status != OnboardingStatus::welcome &&
                     state.status != OnboardingStatus::uploading);
  // The step is made again when what it shows changed; the loading flag alone changes
  // nothing in it.
  OnboardingState shownPart = state;
  // error and message are left out of the comparison as well, since they appear in the message bar
  // and not in the step. A rebuild for their sake would replace the store step's fields and lose
  // text that was not sent yet.
  shownPart.loading = false;
  shownPart.error = false;
  shownPart.message.reset();
  std::optional<OnboardingState> previousPart = shown_;
  if (previousPart) {
    previousPart->loading = false;
    previousPart->error = false;
    previousPart->message.reset();
  }
  // The first render has neither a step nor a previous state, so it always builds one. Otherwise
  // any other difference counts, such as a toggled card or a further imported template.
  if (!step_ || previousPart != shownPart) {
    if (step_) {
      // Out of the tree at once: its controls must not be found while it waits.
      step_->hide();
      step_->setParent(nullptr);
      // Deletion waits for the event loop because the new state can stem from a button inside this
      // very step, whose handler may still be running.
      step_->deleteLater();
      // The field pointers go with their step. This must happen before stepFor(), which fills the
      // vector again for the store step.
      fields_.clear();
    }
    step_ = stepFor(state);
    step_->setObjectName(QStringLiteral("onboarding.step.") +
                         QLatin1String(onboardingStatusName(state.status)));
    column_->addWidget(step_);
    // A new step starts at its top, not where the last one was scrolled to.
    if (!shown_ || shown_->status != state.status)
      for (QWidget* w = content_; w; w = w->parentWidget())
        if (auto* scroll = qobject_cast<QScrollArea*>(w)) {
          // The nearest scroll area is searched from the content widget upwards. A rebuild within
          // the same status skips this, so tapping a card far down does not throw the list back to
          // its top.
          scroll->verticalScrollBar()->setValue(0);
          break;
        }
  }
  // Stored only now, because the comparisons above need the previous state, and before onClose, so
  // the callback finds the screen up to date.
  shown_ = state;
  if (state.error)
    MessageBar::show(this, QStringLiteral("Fehler"), QString::fromStdString(state.message.value_or("")),
                     MessageKind::error);
  if (state.status == OnboardingStatus::close && !closed_) {
    // The flag is set before the callback, so onClose runs once even if more states with the
    // status close arrive, also during the call itself. No member is used after the callback.
    closed_ = true;
    if (options_.onClose) options_.onClose();
  }
}

}  // namespace korvanto
