#pragma once
// The release notes above the home content: one version at a time, opening on the
// program's own version and paging to older and newer ones. Five taps on the title
// line, each less than a second after the one before, open the hidden game.
#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <functional>

class QLabel;
class QToolButton;
class QVBoxLayout;

namespace korvanto {

struct ReleaseNotesOptions {
  bool reducedColor = false;
  // The close button: the home frame sends HomeRemoveOverlay. The overlay deletes
  // itself afterwards.
  std::function<void()> onClose;
  // The game; absent: the snake page through the page host above the overlay.
  std::function<void(QWidget* overlay)> openGame;
};

// Covers its parent (and follows its size), dims it and shows the panel centred.
// objectNames "releaseNotes", "releaseNotes.close", "releaseNotes.title",
// "releaseNotes.subtitle", "releaseNotes.older", "releaseNotes.newer",
// "releaseNotes.warning", "releaseNotes.entry".
class VersionOverlay : public QWidget {
 public:
  VersionOverlay(ReleaseNotesOptions options, QWidget* parent);

  QString shownVersion() const;
  void showOlder();
  void showNewer();
  // A tap on the title line (what a click on it does).
  void tapTitle();
  int tapCount() const { return taps_; }
  QWidget* panel() const { return panel_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  // Escape closes the notes as the close button does.
  void keyPressEvent(QKeyEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void rebuild();
  void place();
  void dismiss();

  ReleaseNotesOptions options_;
  int shown_;  // position in versionInfos()
  int taps_ = 0;
  std::int64_t lastTap_;
  QWidget* panel_;
  QLabel* title_;
  QLabel* subtitle_;
  QToolButton* older_;
  QToolButton* newer_;
  QWidget* body_;
  QVBoxLayout* bodyLayout_;
};

// Shows a new overlay over parent (the home content) and returns it.
VersionOverlay* openReleaseNotes(QWidget* parent, ReleaseNotesOptions options);

}  // namespace korvanto
