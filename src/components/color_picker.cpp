#include "components/color_picker.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

#include "components/buttons.h"
#include "components/theme.h"

namespace korvanto {
namespace {

constexpr int kPickerWidth = 300;

// Saturation left to right, value top to bottom, for the current hue.
class ColorPickerArea : public QWidget {
 public:
  ColorPickerArea(std::function<void(double s, double v)> changed, QWidget* parent)
      : QWidget(parent), changed_(std::move(changed)) {
    setFixedSize(kPickerWidth, static_cast<int>(kPickerWidth * 0.8));
    setCursor(Qt::CrossCursor);
  }
  void set(double hue, double s, double v) {
    hue_ = hue;
    s_ = s;
    v_ = v;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    QLinearGradient across(0, 0, width(), 0);
    across.setColorAt(0, Qt::white);
    across.setColorAt(1, QColor::fromHsvF(hue_, 1, 1));
    p.fillRect(rect(), across);
    QLinearGradient down(0, 0, 0, height());
    down.setColorAt(0, QColor(0, 0, 0, 0));
    down.setColorAt(1, Qt::black);
    p.fillRect(rect(), down);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF at(s_ * (width() - 1), (1 - v_) * (height() - 1));
    p.setPen(QPen(Qt::white, 2));
    p.drawEllipse(at, 7, 7);
    p.setPen(QPen(QColor(0, 0, 0, 120), 1));
    p.drawEllipse(at, 8.5, 8.5);
  }
  void mousePressEvent(QMouseEvent* e) override { report(e->position()); }
  void mouseMoveEvent(QMouseEvent* e) override {
    if (e->buttons() & Qt::LeftButton) report(e->position());
  }

 private:
  void report(QPointF pos) {
    const double s = std::clamp(pos.x() / (width() - 1), 0.0, 1.0);
    const double v = std::clamp(1 - pos.y() / (height() - 1), 0.0, 1.0);
    changed_(s, v);
  }

  std::function<void(double, double)> changed_;
  double hue_ = 0, s_ = 0, v_ = 0;
};

class ColorPickerHue : public QWidget {
 public:
  ColorPickerHue(std::function<void(double)> changed, QWidget* parent)
      : QWidget(parent), changed_(std::move(changed)) {
    setFixedSize(kPickerWidth, 18);
    setCursor(Qt::PointingHandCursor);
  }
  void set(double hue) {
    hue_ = hue;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient rainbow(0, 0, width(), 0);
    for (int i = 0; i <= 6; ++i)
      rainbow.setColorAt(i / 6.0, QColor::fromHsvF(i / 6.0 * 0.9999, 1, 1));
    p.fillRect(QRect(0, 3, width(), height() - 6), rainbow);
    const double x = hue_ * (width() - 1);
    p.setPen(QPen(Qt::white, 2));
    p.setBrush(QColor::fromHsvF(hue_, 1, 1));
    p.drawEllipse(QPointF(x, height() / 2.0), 7, 7);
  }
  void mousePressEvent(QMouseEvent* e) override { report(e->position().x()); }
  void mouseMoveEvent(QMouseEvent* e) override {
    if (e->buttons() & Qt::LeftButton) report(e->position().x());
  }

 private:
  void report(double x) { changed_(std::clamp(x / (width() - 1), 0.0, 0.9999)); }

  std::function<void(double)> changed_;
  double hue_ = 0;
};

}  // namespace

QString colorHexText(const QColor& color) {
  return color.alpha() == 255 ? color.name(QColor::HexRgb).toUpper()
                              : color.name(QColor::HexArgb).toUpper();
}

std::optional<QColor> parseColorHex(const QString& text) {
  static const QRegularExpression hex(QStringLiteral("^#?([0-9A-Fa-f]{6}|[0-9A-Fa-f]{8})$"));
  const auto match = hex.match(text.trimmed());
  if (!match.hasMatch()) return std::nullopt;
  const QString digits = match.captured(1);
  bool ok = false;
  const uint value = digits.toUInt(&ok, 16);
  if (!ok) return std::nullopt;
  return digits.size() == 6 ? QColor::fromRgba(0xFF000000u | value) : QColor::fromRgba(value);
}

ColorPickerDialog::ColorPickerDialog(const QString& title, std::optional<QColor> color,
                                     QWidget* parent)
    : CustomDialog(QStringLiteral("colorPicker"), parent),
      original_(color),
      current_(color.value_or(QColor(0, 0, 0, 0))) {
  setHeading(title);
  auto* area = new ColorPickerArea(
      [this](double s, double v) {
        const double h = std::max<double>(0.0, current_.hsvHueF());
        QColor c = QColor::fromHsvF(h, s, v);
        c.setAlpha(current_.alpha() == 0 ? 255 : current_.alpha());
        pick(c);
      },
      this);
  area->setObjectName(QStringLiteral("colorPicker.area"));
  area_ = area;
  auto* hue = new ColorPickerHue(
      [this](double h) {
        QColor c = QColor::fromHsvF(h, std::max<double>(0.0, current_.hsvSaturationF()),
                                    std::max<double>(0.0, current_.valueF()));
        // Starting from no colour, a hue alone should show: full saturation and value.
        if (current_.alpha() == 0) c = QColor::fromHsvF(h, 1, 1);
        c.setAlpha(current_.alpha() == 0 ? 255 : current_.alpha());
        pick(c);
      },
      this);
  hue->setObjectName(QStringLiteral("colorPicker.hue"));
  hue_ = hue;
  hex_ = new QLineEdit(this);
  hex_->setObjectName(QStringLiteral("colorPicker.hex"));
  hex_->setMaxLength(9);
  hex_->setInputMethodHints(Qt::ImhNoAutoUppercase | Qt::ImhPreferLatin);
  hex_->setAccessibleName(QStringLiteral("Farbcode"));
  connect(hex_, &QLineEdit::textEdited, this, [this](const QString& text) {
    if (auto c = parseColorHex(text)) {
      picked_ = *c;
      showColor(*c, true);
    }
  });
  auto* swatch = new QLabel(this);
  swatch->setObjectName(QStringLiteral("colorPicker.swatch"));
  swatch->setFixedSize(36, 36);
  auto* hexRow = new QHBoxLayout;
  hexRow->setSpacing(12);
  hexRow->addWidget(swatch);
  hexRow->addWidget(hex_, 1);

  auto* cancel = makeActionButton(
      QStringLiteral("colorPicker.cancel"),
      {.text = QStringLiteral("Abbrechen"), .saveIcon = false, .kind = "secondary"},
      [this] { reject(); }, this);
  auto* save = makeActionButton(
      QStringLiteral("colorPicker.save"), {.text = QStringLiteral("Speichern"), .saveIcon = false},
      [this] { accept(); }, this);
  save->setDefault(true);
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(12);
  buttons->addStretch(1);
  buttons->addWidget(cancel);
  buttons->addWidget(save);

  content()->addWidget(area_, 0, Qt::AlignLeft);
  content()->addWidget(hue_, 0, Qt::AlignLeft);
  content()->addLayout(hexRow);
  content()->addSpacing(10);
  content()->addLayout(buttons);
  showColor(current_, false);
}

void ColorPickerDialog::pick(const QColor& color) {
  picked_ = color;
  showColor(color, false);
}

std::optional<QColor> ColorPickerDialog::answer() const {
  if (result() == QDialog::Accepted) return picked_ ? picked_ : original_;
  return original_;
}

void ColorPickerDialog::showColor(const QColor& color, bool fromHex) {
  // Grey keeps the hue the pointer gave it, so the area does not jump to red.
  const double hue =
      color.hsvHueF() >= 0 ? color.hsvHueF() : std::max<double>(0.0, current_.hsvHueF());
  current_ = color.hsvHueF() >= 0
                 ? color
                 : QColor::fromHsvF(hue, color.hsvSaturationF(), color.valueF(), color.alphaF());
  static_cast<ColorPickerArea*>(area_)->set(hue, std::max<double>(0.0, color.hsvSaturationF()),
                                            std::max<double>(0.0, color.valueF()));
  static_cast<ColorPickerHue*>(hue_)->set(hue);
  if (!fromHex) hex_->setText(colorHexText(color));
  if (auto* swatch = findChild<QLabel*>(QStringLiteral("colorPicker.swatch")))
    swatch->setStyleSheet(
        QStringLiteral("background: %1; border: 1px solid %2; border-radius: 8px;")
            .arg(color.name(QColor::HexArgb), currentTheme().outline.name()));
}

ColorPickerDialog* showColorPickerDialog(QWidget* parent, const QString& title,
                                         std::optional<QColor> color,
                                         std::function<void(std::optional<QColor>)> done) {
  auto* dialog = new ColorPickerDialog(title, color, parent);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  QObject::connect(dialog, &QDialog::finished, dialog, [dialog, fn = std::move(done)](int) {
    if (fn) fn(dialog->answer());
  });
  dialog->open();
  return dialog;
}

}  // namespace korvanto
