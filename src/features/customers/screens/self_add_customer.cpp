#include "features/customers/screens/self_add_customer.h"

#include <QBoxLayout>
#include <cmath>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>

#include "components/back_shortcut.h"
#include "components/buttons.h"
#include "components/message_bar.h"
#include "components/page_host.h"
#include "components/pin_card.h"
#include "components/text_field.h"
#include "components/theme.h"
#include "features/customers/screens/add_customer_screen.h"

namespace korvanto {
namespace {

// The flags are drawn, not shipped as pictures.
void paintKioskFlag(QPainter& p, const QRect& r, Language language) {
  auto bands = [&](std::initializer_list<std::pair<QColor, int>> parts) {
    int total = 0;
    for (const auto& part : parts) total += part.second;
    int y = r.top();
    int used = 0;
    for (const auto& [colour, weight] : parts) {
      used += weight;
      const int bottom = r.top() + r.height() * used / total;
      p.fillRect(QRect(r.left(), y, r.width(), bottom - y), colour);
      y = bottom;
    }
  };
  switch (language) {
    case Language::german:
      bands({{QColor(0, 0, 0), 1}, {QColor(0xDD, 0, 0), 1}, {QColor(0xFF, 0xCE, 0), 1}});
      break;
    case Language::spanish:
      bands({{QColor(0xAA, 0x15, 0x1B), 1}, {QColor(0xF1, 0xBF, 0), 2}, {QColor(0xAA, 0x15, 0x1B), 1}});
      break;
    case Language::english: {
      p.fillRect(r, QColor(0x01, 0x21, 0x69));
      const int w = std::max(2, r.height() / 5);
      p.setPen(QPen(Qt::white, w * 1.6));
      p.drawLine(r.topLeft(), r.bottomRight());
      p.drawLine(r.bottomLeft(), r.topRight());
      p.setPen(QPen(QColor(0xC8, 0x10, 0x2E), w * 0.6));
      p.drawLine(r.topLeft(), r.bottomRight());
      p.drawLine(r.bottomLeft(), r.topRight());
      p.fillRect(QRect(r.center().x() - w, r.top(), 2 * w, r.height()), Qt::white);
      p.fillRect(QRect(r.left(), r.center().y() - w, r.width(), 2 * w), Qt::white);
      p.fillRect(QRect(r.center().x() - w / 2, r.top(), w, r.height()), QColor(0xC8, 0x10, 0x2E));
      p.fillRect(QRect(r.left(), r.center().y() - w / 2, r.width(), w), QColor(0xC8, 0x10, 0x2E));
      break;
    }
    case Language::turkish: {
      p.fillRect(r, QColor(0xE3, 0x0A, 0x17));
      const double d = r.height() * 0.5;
      const QPointF c(r.left() + r.width() * 0.38, r.center().y());
      p.setPen(Qt::NoPen);
      p.setBrush(Qt::white);
      p.drawEllipse(c, d / 2, d / 2);
      p.setBrush(QColor(0xE3, 0x0A, 0x17));
      p.drawEllipse(QPointF(c.x() + d * 0.12, c.y()), d * 0.4, d * 0.4);
      p.setBrush(Qt::white);
      QPolygonF star;
      const QPointF sc(c.x() + d * 0.55, c.y());
      for (int i = 0; i < 10; ++i) {
        const double a = -M_PI / 2 + i * M_PI / 5;
        const double rad = (i % 2 ? 0.38 : 1.0) * d * 0.2;
        star << QPointF(sc.x() + rad * std::cos(a), sc.y() + rad * std::sin(a));
      }
      p.drawPolygon(star);
      break;
    }
  }
}

class KioskFlag : public QWidget {
 public:
  KioskFlag(Language language, QWidget* parent) : QWidget(parent), language_(language) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), 12, 12);
    p.setClipPath(clip);
    paintKioskFlag(p, rect(), language_);
  }

 private:
  Language language_;
};

struct KioskLanguage {
  Language language;
  const char* name;
};
constexpr KioskLanguage kKioskLanguages[] = {{Language::german, "Deutsch"},
                                             {Language::english, "English"},
                                             {Language::spanish, "Español"},
                                             {Language::turkish, "Türkçe"}};

}  // namespace

SelfAddCustomer::SelfAddCustomer(SelfAddCustomerOptions options, QWidget* parent)
    : QWidget(parent), options_(std::move(options)) {
  setObjectName(QStringLiteral("selfAddCustomer"));
  setKind(this, "page");
  setAttribute(Qt::WA_StyledBackground);
  pages_ = new StackedPageHost(this);
  tiles_ = new QWidget(pages_);
  tiles_->setObjectName(QStringLiteral("selfAddCustomer.tiles"));
  setKind(tiles_, "page");
  tiles_->setAttribute(Qt::WA_StyledBackground);
  auto* back = makeIconButton(QStringLiteral("selfAddCustomer.back"), Icon::back,
                              QStringLiteral("Zurück"), [this] { showPinPanel(); }, "flat", tiles_);
  // Quiet grey: staff know it, customers pass it by; it still reads on the page.
  back->setIcon(makeIcon(Icon::back, currentTheme().muted));
  auto* tilesColumn = new QVBoxLayout(tiles_);
  tilesColumn->setContentsMargins(16, 16, 16, 16);
  tilesColumn->addWidget(back, 0, Qt::AlignLeft);
  tilesColumn->addStretch(1);
  tileRow_ = new QBoxLayout(QBoxLayout::LeftToRight);
  tileRow_->setSpacing(32);
  tileRow_->addStretch(1);
  int i = 0;
  for (const auto& entry : kKioskLanguages) {
    auto* tile = new QPushButton(tiles_);
    tile->setObjectName(QStringLiteral("selfAddCustomer.language%1").arg(i++));
    tile->setFlat(true);
    tile->setCursor(Qt::PointingHandCursor);
    auto* tileColumn = new QVBoxLayout(tile);
    tileColumn->setContentsMargins(8, 8, 8, 8);
    auto* flag = new KioskFlag(entry.language, tile);
    flag->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* name = new QLabel(QString::fromUtf8(entry.name), tile);
    name->setAttribute(Qt::WA_TransparentForMouseEvents);
    name->setAlignment(Qt::AlignCenter);
    QFont big = name->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 2);
    name->setFont(big);
    tileColumn->addWidget(flag, 1, Qt::AlignHCenter);  // over the middle of its name
    tileColumn->addWidget(name);
    connect(tile, &QPushButton::clicked, this,
            [this, language = entry.language] { openLanguage(language); });
    tileButtons_.push_back(tile);
    tileRow_->addWidget(tile, 0, Qt::AlignCenter);
  }
  tileRow_->addStretch(1);
  tilesColumn->addLayout(tileRow_);
  tilesColumn->addStretch(1);
  pages_->addWidget(tiles_);

  // The PIN panel over everything, the screen dimmed behind it.
  pinCard_ = new PinCard({.name = QStringLiteral("selfAddCustomer.pinPanel"),
                          .fieldName = QStringLiteral("selfAddCustomer.pin"),
                          .cancelName = QStringLiteral("selfAddCustomer.cancel"),
                          .confirmName = QStringLiteral("selfAddCustomer.confirm"),
                          .pin = options_.pin,
                          .unlocked = [this] { leave(); }},
                         this);

  // Escape and Alt+Left are the system's back action here, wherever the focus is.
  addBackShortcuts(this, {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::ALT | Qt::Key_Left)},
                   Qt::WidgetWithChildrenShortcut, [this] { systemBack(); });
}

SelfAddCustomer::~SelfAddCustomer() {
  if (QWidget* w = parentWidget() ? parentWidget()->window() : nullptr) w->removeEventFilter(this);
}

SelfAddCustomer* SelfAddCustomer::open(QWidget* from, SelfAddCustomerOptions options) {
  QWidget* window = from->window();
  auto* screen = new SelfAddCustomer(std::move(options), window);
  window->installEventFilter(screen);
  screen->setGeometry(window->rect());
  screen->raise();
  screen->show();
  screen->setFocus(Qt::OtherFocusReason);
  return screen;
}

void SelfAddCustomer::openLanguage(Language language) {
  if (!options_.makeEditor) return;
  auto bloc = options_.makeEditor(language);
  bloc->add(InitializeCustomer{});
  auto* page = new AddCustomerScreen(bloc, *pages_, {});
  QPointer<SelfAddCustomer> self(this);
  pages_->openPage(page, [self, result = page->storedResult(), language] {
    if (!self || !*result) return;
    MessageBar::show(self, CustomerTranslator::getTranslation(QStringLiteral("Gespeichert"), language),
                     QStringLiteral("Der Kunde wurde erfolgreich gespeichert"));
  });
}

void SelfAddCustomer::showPinPanel() { pinCard_->showOver(pages_); }

bool SelfAddCustomer::pinPanelShown() const { return pinCard_->shown(); }

void SelfAddCustomer::systemBack() {
  if (pinCard_->matches()) {
    pinCard_->dismiss();
    leave();
  }
}

void SelfAddCustomer::leave() {
  if (leaving_) return;
  leaving_ = true;
  if (QWidget* w = window(); w && w != this) w->removeEventFilter(this);
  if (options_.left) options_.left();
  hide();
  deleteLater();
}

bool SelfAddCustomer::eventFilter(QObject* watched, QEvent* event) {
  if (watched == window() && watched != this) {
    if (event->type() == QEvent::Resize) {
      setGeometry(window()->rect());
    } else if (event->type() == QEvent::Close && !leaving_) {
      // Closing the window is a back action too.
      if (!pinCard_->matches()) {
        event->ignore();
        return true;
      }
    }
  }
  return QWidget::eventFilter(watched, event);
}

void SelfAddCustomer::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  pages_->setGeometry(rect());
  const int w = width();
  const bool row = w > 650;
  tileRow_->setDirection(row ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
  const int flagW = std::max(60, w / 6);
  const int flagH = std::max(40, w / 10);
  // A button does not size itself by its layout: the tile is given the flag's size and
  // the name's line.
  for (auto* tile : tileButtons_) {
    auto* flag = tile->findChild<KioskFlag*>();
    auto* name = tile->findChild<QLabel*>();
    if (!flag || !name) continue;
    flag->setFixedSize(flagW, flagH);
    tile->setFixedSize(std::max(flagW, name->sizeHint().width()) + 16,
                       flagH + name->sizeHint().height() + 28);
  }
}

}  // namespace korvanto
