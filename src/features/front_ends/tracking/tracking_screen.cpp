/*
 * Shows one job as centred, read-only text on a card. The constructor builds the labels, binds
 * render() to the bloc and then asks for the load. From there on render() switches between two
 * faces: the five job labels, or the single text label while loading or when there is no job to
 * show.
 */
#include "features/front_ends/tracking/tracking_screen.h"

#include <QDateTime>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "components/theme.h"
#include "core/utils/device_name.h"

namespace korvanto {
namespace {

// A null kind leaves the label without one.
QLabel* trackingLabel(const QString& name, const char* kind, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setObjectName(name);
  // Texts from the shop's records are shown, never interpreted.
  label->setTextFormat(Qt::PlainText);
  label->setAlignment(Qt::AlignCenter);
  label->setWordWrap(true);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  if (kind) setKind(label, kind);
  return label;
}

// Converts an ISO stamp to the computer's local time, so the day can shift: 2024-03-05T23:30:00Z
// reads 06.03.2024, 00:30 at UTC+1. A stamp that cannot be parsed gives an empty string.
QString trackingTime(const std::string& stamp, bool withTime) {
  const QDateTime t =
      QDateTime::fromString(QString::fromStdString(stamp), Qt::ISODateWithMs).toLocalTime();
  if (!t.isValid()) return QString();
  return t.toString(withTime ? QStringLiteral("dd.MM.yyyy, HH:mm") : QStringLiteral("dd.MM.yyyy"));
}

}  // namespace

TrackingScreen::TrackingScreen(std::shared_ptr<TrackingBloc> bloc, QWidget* parent)
    : QWidget(parent), bloc_(std::move(bloc)) {
  setObjectName(QStringLiteral("tracking"));
  setAttribute(Qt::WA_StyledBackground);
  setKind(this, "page");
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(space::l, space::l, space::l, space::l);
  column->addStretch(1);
  auto* card = new QFrame(this);
  setKind(card, "card");
  card->setMaximumWidth(520);
  auto* inner = new QVBoxLayout(card);
  inner->setContentsMargins(space::l, space::l, space::l, space::l);
  inner->setSpacing(space::m);
  shop_ = trackingLabel(QStringLiteral("tracking.shop"), "muted", card);
  number_ = trackingLabel(QStringLiteral("tracking.number"), "heading", card);
  status_ = trackingLabel(QStringLiteral("tracking.status"), "subheading", card);
  device_ = trackingLabel(QStringLiteral("tracking.device"), nullptr, card);
  dates_ = trackingLabel(QStringLiteral("tracking.dates"), "muted", card);
  text_ = trackingLabel(QStringLiteral("tracking.text"), nullptr, card);
  for (QLabel* l : {shop_, number_, status_, device_, dates_, text_}) inner->addWidget(l);
  // Centred by stretches, not by alignment: an aligned card keeps its preferred size and
  // cuts a sentence that wraps to a second line.
  auto* centred = new QHBoxLayout;
  // The card's factor of 100 lets it take nearly the whole width until its maximum of 520; the
  // rest is split between the stretches, about 240 each at 1000.
  centred->addStretch(1);
  centred->addWidget(card, 100);
  centred->addStretch(1);
  column->addLayout(centred);
  column->addStretch(1);
  // Bound before the load is requested, so that no state of the load is emitted before render()
  // listens.
  bloc_->bind(this, [this](const TrackingState& s) { render(s); });
  bloc_->add(LoadTracking{});
}

TrackingScreen::~TrackingScreen() {
  // Closes the bloc even if someone else still shares it.
  bloc_->close();
}

void TrackingScreen::render(const TrackingState& state) {
  // A loaded state without a job counts as not shown, which makes the access to *state.job below
  // valid.
  const bool shown = state.status == TrackingStatus::loaded && state.job;
  for (QLabel* l : {shop_, number_, status_, device_, dates_}) l->setVisible(shown);
  text_->setVisible(!shown);
  if (state.status == TrackingStatus::loading) {
    text_->setText(QStringLiteral("Der Auftrag wird geladen …"));
    return;
  }
  if (!shown) {
    // The reason in state.message is not displayed; the customer reads this fixed sentence
    // instead.
    text_->setText(QStringLiteral("Der Auftrag konnte nicht gefunden werden. Bitte prüfen Sie "
                                  "die Adresse, die Sie von der Werkstatt erhalten haben."));
    return;
  }
  const TrackedJob& job = *state.job;
  shop_->setText(QString::fromStdString(state.shopName));
  number_->setText(QStringLiteral("Auftrag ") + QString::fromStdString(job.number));
  status_->setText(job.archived ? QStringLiteral("Abgeschlossen")
                                : QStringLiteral("Status: ") + QString::fromStdString(job.status));
  device_->setText(QString::fromStdString(makerAndModel(job.manufacturer, job.modell)));
  // Must come after the loop above, which has just made the label visible.
  device_->setVisible(!device_->text().isEmpty());
  QString dates = QStringLiteral("Angenommen am ") + trackingTime(job.createdAt, false);
  const QString changed = trackingTime(job.updatedAt, true);
  if (!changed.isEmpty()) dates += QStringLiteral("\nZuletzt geändert: ") + changed;
  dates_->setText(dates);
}

}  // namespace korvanto
