/*
 * Drives the indicator on a loading overlay during a long run and words the progress lines. show
 * can be called again with new figures: the box with bar and button is built by the first
 * cancellable call, reused while cancelling stays possible, and taken off the overlay afterwards.
 * The text functions touch no widgets, so a bloc can use them for its messages.
 */
#include "features/administration/common/admin_progress.h"

#include <QLocale>
#include <QProgressBar>
#include <QVBoxLayout>

#include "components/buttons.h"
#include "components/icons.h"
#include "components/loading_overlay.h"

namespace korvanto {

AdminProgress::AdminProgress(LoadingOverlay* overlay, QString name, std::function<void()> cancel)
    : overlay_(overlay), name_(std::move(name)), cancel_(std::move(cancel)) {}

void AdminProgress::show(bool cancellable, long long done, long long total) {
  if (cancellable && !box_) {
    box_ = new QWidget;
    auto* column = new QVBoxLayout(box_);
    column->setContentsMargins(0, 0, 0, 0);
    bar_ = new QProgressBar(box_);
    bar_->setObjectName(name_ + QStringLiteral(".progress"));
    bar_->setTextVisible(false);
    bar_->setFixedWidth(260);
    column->addWidget(bar_, 0, Qt::AlignHCenter);
    column->addWidget(makeActionButton(
                          name_ + QStringLiteral(".cancel"),
                          {.text = QStringLiteral("Abbrechen"),
                           .saveIcon = false,
                           .icon = Icon::close,
                           .kind = "secondary",
                           .expanded = false},
                          [fn = cancel_] {
                            if (fn) fn();
                          },
                          box_),
                      0, Qt::AlignHCenter);
    overlay_->setIndicator(box_);
  } else if (!cancellable && box_) {
    // The overlay lets go of the box first, then both pointers are cleared: the bar is not touched
    // below, and a later cancellable call builds a new box.
    overlay_->setIndicator(nullptr);
    box_ = nullptr;
    bar_ = nullptr;
  }
  if (bar_) {
    // A range of 0 to 0 makes QProgressBar show a busy bar. Otherwise the bar counts in
    // thousandths, so totals larger than an int still fit: 40000 of 100000 gives 400.
    bar_->setRange(0, total > 0 ? 1000 : 0);
    if (total > 0) bar_->setValue(static_cast<int>(done * 1000 / total));
  }
}

std::string kvxProgressText(const KvxProgress& p) {
  const QLocale german(QLocale::German);
  return p.category + ": " + german.toString(static_cast<qlonglong>(p.done)).toStdString() +
         " von " + german.toString(static_cast<qlonglong>(p.total)).toStdString();
}

std::string importRunningText(const std::string& title, const KvxProgress& p) {
  // Below a minute only seconds appear: 59 gives "59 s", 60 gives "1 min 0 s" and 125 gives "2 min
  // 5 s".
  const long long s = p.elapsedSeconds;
  const std::string span = s < 60 ? std::to_string(s) + " s"
                                  : std::to_string(s / 60) + " min " + std::to_string(s % 60) + " s";
  return title + "\nDie Daten werden geschrieben (seit " + span +
         ")\nVerlassen Sie dieses Fenster nicht";
}

}  // namespace korvanto
