/*
 * Shows the release notes as a dimming layer over the parent widget with a centred panel, one
 * version at a time. shown_ is an index into versionInfos(), oldest first; showOlder() and
 * showNewer() move it and call rebuild(), which updates the header and makes the body's rows anew.
 * place() sets the panel's geometry, and a resize that changes its width leads to rebuild() too,
 * since the texts have fixed widths. Quick presses on the title open a game.
 */
#include "features/home/dialogs/release_notes_dialog.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "components/buttons.h"
#include "components/contrast_audit.h"
#include "components/icons.h"
#include "components/theme.h"
#include "core/clock.h"
#include "core/version.h"
#include "features/home/dialogs/version_history.h"
#include "features/home/snake/snake.h"

namespace korvanto {
namespace {

constexpr int kNotesIcon = 30;

QColor notesGreyHalf() {
  QColor c(Qt::gray);
  c.setAlphaF(0.5f);
  return c;
}

// The panel's rounded surface.
class NotesPanel : public QFrame {
 public:
  explicit NotesPanel(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("releaseNotes.panel"));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 20, 20);
    p.fillPath(path, currentTheme().surface);
  }
};

// A symbol colour moved toward the text colour until it reads on the panel (3 : 1, as
// large text): a light amber or cyan keeps its hue but is not lost on white.
QColor notesReadable(const QColor& colour) {
  // Each step lays more text colour over the original, not over the previous result, so the shares
  // do not compound. A colour that already reaches 3 comes back unchanged; if no step reaches it,
  // the last blend is returned.
  const Theme& t = currentTheme();
  QColor out = colour;
  for (float towardText = 0.1f; contrastRatio(out, t.surface) < 3.0 && towardText <= 1.0f;
       towardText += 0.1f) {
    QColor text = t.onSurface;
    text.setAlphaF(towardText);
    out = compositeOver(text, colour);
  }
  return out;
}

// An entry's symbol, with the amber star badge when the entry is highlighted.
class NotesIcon : public QWidget {
 public:
  NotesIcon(NoteIcon icon, bool badge, QWidget* parent)
      : QWidget(parent), icon_(std::move(icon)), badge_(badge) {
    setObjectName(QStringLiteral("releaseNotes.icon"));
    // 30 for the symbol and 6 for the badge, which sticks out at the top and right.
    setFixedSize(kNotesIcon + 6, kNotesIcon + 6);
    // Read from icon_, since the parameter has been moved from.
    setProperty("colour", icon_.colour.name());
    setProperty("badge", badge);
  }
  const NoteIcon& icon() const { return icon_; }
  bool badge() const { return badge_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    paintNoteSymbol(p, QRectF(0, 6, kNotesIcon, kNotesIcon), icon_.symbol, icon_.colour,
                    icon_.glyph);
    if (!badge_) return;
    p.setRenderHint(QPainter::Antialiasing);
    // The badge covers 19 to 36 across and 0 to 17 down, over the symbol's upper right corner, so
    // it is drawn second. Its star is 13 wide and leaves 2 of amber on each side.
    const QRectF badge(width() - 17, 0, 17, 17);
    p.setPen(Qt::NoPen);
    p.setBrush(noteColour::amber());
    p.drawEllipse(badge);
    paintNoteSymbol(p, QRectF(badge.center().x() - 6.5, badge.center().y() - 6.5, 13, 13),
                    NoteSymbol::star, Qt::white);
  }

 private:
  NoteIcon icon_;
  bool badge_;
};

}  // namespace

// A negative index for the running version falls back to entry 0. lastTap_ starts at the present
// time, so tapTitle() has something to compare its first press with.
VersionOverlay::VersionOverlay(ReleaseNotesOptions options, QWidget* parent)
    : QWidget(parent),
      options_(std::move(options)),
      shown_(std::max(0, versionIndex(kAppVersion))),
      lastTap_(nowMicros()) {
  setObjectName(QStringLiteral("releaseNotes"));
  setAttribute(Qt::WA_NoMousePropagation);
  // Takes the keyboard while shown, so Escape reaches it.
  setFocusPolicy(Qt::StrongFocus);
  markContrastVeil(this, QStringLiteral("unter den Versionshinweisen"));
  if (parent) {
    // No layout manages the overlay, so it follows the parent's size through eventFilter(). It is
    // still hidden here, and Qt holds its resize event back until it is shown; resizeEvent() needs
    // panel_, which is made only below.
    parent->installEventFilter(this);
    setGeometry(parent->rect());
  }

  panel_ = new NotesPanel(this);
  // The content keeps 30 from every edge, also while it scrolls; the scroll bar
  // sits near the right edge.
  auto* outer = new QVBoxLayout(panel_);
  outer->setContentsMargins(30, 30, 8, 30);
  auto* scroll = new QScrollArea(panel_);
  scroll->setObjectName(QStringLiteral("releaseNotes.scroll"));
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setStyleSheet(
      QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget "
                     "{ background: transparent; }"));
  outer->addWidget(scroll);
  auto* content = new QWidget;
  scroll->setWidget(content);
  auto* column = new QVBoxLayout(content);
  // These 22 and the 8 of the outer layout make up the 30 at the right.
  column->setContentsMargins(0, 0, 22, 0);
  column->setSpacing(0);

  auto* header = new QHBoxLayout;
  header->setSpacing(10);
  older_ = makeIconButton(
      QStringLiteral("releaseNotes.older"), Icon::back, QStringLiteral("Ältere Version"),
      [this] { showOlder(); }, "flat", content);
  newer_ = makeIconButton(
      QStringLiteral("releaseNotes.newer"), Icon::next, QStringLiteral("Neuere Version"),
      [this] { showNewer(); }, "flat", content);
  auto* titles = new QVBoxLayout;
  titles->setSpacing(2);
  title_ = new QLabel(content);
  title_->setObjectName(QStringLiteral("releaseNotes.title"));
  QFont f = title_->font();
  f.setBold(true);
  f.setPixelSize(28);
  title_->setFont(f);
  // A label has no click signal, so eventFilter() watches for the presses.
  title_->installEventFilter(this);
  subtitle_ = new QLabel(content);
  subtitle_->setObjectName(QStringLiteral("releaseNotes.subtitle"));
  QFont sf = subtitle_->font();
  sf.setPixelSize(21);
  subtitle_->setFont(sf);
  titles->addWidget(title_);
  titles->addWidget(subtitle_);
  header->addWidget(older_, 0, Qt::AlignVCenter);
  header->addLayout(titles, 1);
  header->addWidget(newer_, 0, Qt::AlignVCenter);
  header->addSpacing(24);  // keeps the newer button clear of the close button
  column->addLayout(header);

  body_ = new QWidget(content);
  bodyLayout_ = new QVBoxLayout(body_);
  bodyLayout_->setContentsMargins(0, 0, 0, 0);
  bodyLayout_->setSpacing(0);
  column->addWidget(body_);
  column->addStretch(1);

  // A child of the panel and not of the scrolled content, so it stays in its corner while the
  // notes scroll. place() finds it by its object name, so the two must change together.
  auto* close = makeIconButton(
      QStringLiteral("releaseNotes.close"), Icon::close, QStringLiteral("Schließen"),
      [this] { dismiss(); }, "flat", panel_);
  close->setIcon(makeIcon(Icon::close, currentTheme().onSurface));
  close->setObjectName(QStringLiteral("releaseNotes.close"));
  close->raise();

  rebuild();
  place();
}

QString VersionOverlay::shownVersion() const {
  return QString::fromStdString(versionInfos()[static_cast<std::size_t>(shown_)].version);
}

// rebuild() marks the arrows at the ends of the list but does not disable them, so this test and
// the one in showNewer() keep shown_ in range.
void VersionOverlay::showOlder() {
  if (shown_ == 0) return;
  --shown_;
  rebuild();
}

void VersionOverlay::showNewer() {
  if (shown_ + 1 >= static_cast<int>(versionInfos().size())) return;
  ++shown_;
  rebuild();
}

void VersionOverlay::tapTitle() {
  const std::int64_t now = nowMicros();
  // Whole seconds: a gap of 999,999 microseconds counts as 0 and continues the series, one of
  // 1,000,000 starts again at 1. The game needs five in a series.
  const std::int64_t seconds = (now - lastTap_) / 1'000'000;
  lastTap_ = now;
  if (seconds >= 1) {
    taps_ = 1;
    return;
  }
  ++taps_;
  if (taps_ < 5) return;
  if (options_.openGame)
    options_.openGame(this);
  else
    openSnake(this);
}

// Runs inside the handler of the close button or of a key press, so the overlay is only scheduled
// for deletion and goes once control is back in the event loop. onClose still finds it alive, but
// hidden.
void VersionOverlay::dismiss() {
  hide();
  if (options_.onClose) options_.onClose();
  deleteLater();
}

void VersionOverlay::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    dismiss();
    return;
  }
  QWidget::keyPressEvent(event);
}

void VersionOverlay::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Done on show, since a hidden widget cannot hold the focus.
  setFocus(Qt::OtherFocusReason);
}

bool VersionOverlay::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize) {
    // The event is not swallowed, so the parent still handles its own resize.
    setGeometry(parentWidget()->rect());
  } else if (watched == title_ && event->type() == QEvent::MouseButtonPress) {
    if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) tapTitle();
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

void VersionOverlay::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), QColor(0, 0, 0, 77));
}

void VersionOverlay::resizeEvent(QResizeEvent*) {
  const int before = panel_->width();
  place();
  // The rows depend on the width alone, so a change of height leaves them as they are.
  if (panel_->width() != before) rebuild();
}

void VersionOverlay::place() {
  const QWidget* win = window();
  const int windowWidth = win ? win->width() : width();
  const int windowHeight = win ? win->height() : height();
  // A window 1000 wide gives 500, one 540 wide gives 490, and neither side grows beyond the
  // overlay. The height is at most 80 % of the window's, 720 for 900.
  const int w = std::min(windowWidth > 550 ? 500 : windowWidth - 50, std::max(0, width()));
  const int h = std::min(windowHeight * 8 / 10, std::max(0, height()));
  panel_->setGeometry((width() - w) / 2, (height() - h) / 2, w, h);
  // The button is in no layout, so its size and position are set by hand, 10 from the top and
  // right.
  if (auto* close = panel_->findChild<QToolButton*>(QStringLiteral("releaseNotes.close"))) {
    close->adjustSize();
    close->move(w - 10 - close->width(), 10);
  }
}

void VersionOverlay::rebuild() {
  const auto& table = versionInfos();
  const Version& version = table[static_cast<std::size_t>(shown_)];
  const bool newest = shown_ + 1 == static_cast<int>(table.size());
  const bool oldest = shown_ == 0;
  const Theme& theme = currentTheme();

  title_->setText(QStringLiteral("Version: ") + QString::fromStdString(version.version));
  subtitle_->setText(QStringLiteral("Was ") +
                     (newest ? QStringLiteral("ist") : QStringLiteral("war")) +
                     QStringLiteral(" neu?"));
  older_->setIcon(makeIcon(Icon::back, oldest ? notesGreyHalf() : theme.onSurface));
  newer_->setIcon(makeIcon(Icon::next, newest ? notesGreyHalf() : theme.onSurface));
  older_->setProperty("inert", oldest);
  older_->setProperty("active", !oldest);
  newer_->setProperty("inert", newest);
  newer_->setProperty("active", !newest);

  // Nothing pressed lies in the body, so its rows can go at once.
  while (QLayoutItem* item = bodyLayout_->takeAt(0)) {
    // takeAt() hands over the item but deleting that leaves its widget, so both are deleted. A
    // spacing has no widget, and deleting null does nothing.
    delete item->widget();
    delete item;
  }
  const QWidget* win = window();
  const int windowWidth = win ? win->width() : width();
  // Uses the same limit of 550 as place(); the two must change together. The warning's text comes
  // out just as wide: 500 - 110 is 390, and in a window 500 wide both ways give 340.
  const int textWidth = windowWidth > 550 ? 390 : windowWidth - 160;
  const int panelWidth = windowWidth > 550 ? 500 : windowWidth - 50;

  if (version.warning) {
    bodyLayout_->addSpacing(20);
    auto* row = new QWidget(body_);
    row->setObjectName(QStringLiteral("releaseNotes.warning"));
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(20);
    h->addWidget(new NotesIcon({NoteSymbol::warning, noteColour::amber(), {}}, false, row), 0,
                 Qt::AlignTop);
    auto* text = new QLabel(QString::fromStdString(*version.warning), row);
    text->setObjectName(QStringLiteral("releaseNotes.warningText"));
    text->setWordWrap(true);
    // The floor of 40 keeps the width positive in a very narrow window.
    text->setFixedWidth(std::max(40, panelWidth - 110));
    setKind(text, "muted");
    h->addWidget(text);
    h->addStretch(1);
    bodyLayout_->addWidget(row);
  }
  bodyLayout_->addSpacing(40);
  for (const VersionInfo& info : version.entries) {
    auto* row = new QWidget(body_);
    row->setObjectName(QStringLiteral("releaseNotes.entry"));
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(20);
    NoteIcon icon = info.icon;
    // Changes a copy, as the table is shared. The muted colour replaces the hue first, so the
    // contrast step works on the colour that is really shown.
    if (options_.reducedColor) icon.colour = currentTheme().muted;
    icon.colour = notesReadable(icon.colour);
    h->addWidget(new NotesIcon(icon, info.highlighted, row), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* title = new QLabel(QString::fromStdString(info.title), row);
    title->setObjectName(QStringLiteral("releaseNotes.entryTitle"));
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    title->setWordWrap(true);
    title->setFixedWidth(std::max(40, textWidth));
    auto* text = new QLabel(QString::fromStdString(info.text), row);
    text->setObjectName(QStringLiteral("releaseNotes.entryText"));
    text->setWordWrap(true);
    text->setFixedWidth(std::max(40, textWidth));
    texts->addWidget(title);
    texts->addWidget(text);
    h->addLayout(texts);
    h->addStretch(1);
    bodyLayout_->addWidget(row);
    bodyLayout_->addSpacing(30);
  }
}

// A given parent owns the overlay, but dismiss() has it deleted earlier, so the pointer must not
// be kept past onClose. raise() puts it above the parent's other children.
VersionOverlay* openReleaseNotes(QWidget* parent, ReleaseNotesOptions options) {
  auto* overlay = new VersionOverlay(std::move(options), parent);
  overlay->show();
  overlay->raise();
  return overlay;
}

}  // namespace korvanto
