/*
 * Draws the partner page from pushed views and passes taps on to the functions in options_. The
 * constructor builds the frame and an empty masonry grid; setView then fills it through card and
 * remembers the view in shown_. The next view is compared with that, so cards are replaced when
 * the services or their connections differ, not when just the loading flag or a failure changes. A
 * tap doesn't alter a card by itself: the page changes with the next setView.
 */
#include "features/administration/partners/partner_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

#include "components/app_bar.h"
#include "components/buttons.h"
#include "components/loading_overlay.h"
#include "components/masonry_layout.h"
#include "components/message_bar.h"
#include "components/theme.h"
#include "features/administration/common/admin_page.h"

namespace korvanto {

// The service's mark: its name on a tinted plate (the program carries no logo files).
QPixmap partnerLogo(const QString& name) {
  const QSize size(240, 120);
  // The pixmap holds 480 × 240 pixels at a ratio of 2, so it counts as 240 × 120 and stays sharp
  // on dense displays. The painter works in the smaller measure: the plate spans 10 to 230 across
  // and 20 to 100 down.
  QPixmap out(size * 2);
  out.setDevicePixelRatio(2);
  out.fill(Qt::transparent);
  QPainter p(&out);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(currentTheme().container);
  p.drawRoundedRect(QRectF(10, 20, 220, 80), 14, 14);
  QFont f;
  f.setBold(true);
  f.setPixelSize(24);
  p.setFont(f);
  p.setPen(currentTheme().accent);
  p.drawText(QRectF(10, 20, 220, 80), Qt::AlignCenter | Qt::TextWordWrap, name);
  return out;
}

PartnerScreen::PartnerScreen(PartnerScreenOptions options, QWidget* parent)
    : QWidget(parent), options_(std::move(options)) {
  AdminPage frame = buildAdminPage(this, QStringLiteral("partners"), options_.onBack, 1400);
  frame.bar->setTitle(QStringLiteral("Partneranbindungen (Beta)"));
  loading_ = frame.loading;
  grid_ = new QWidget(frame.content);
  grid_->setObjectName(QStringLiteral("partners.grid"));
  masonry_ = new MasonryLayout(grid_);
  masonry_->setSpacings(16, 16);
  // The width handed in is ignored and the whole window counts: 1400 / 300 gives 4 columns. Below
  // 300 the division gives 0, which is raised to 1 so that there is a column to place cards in.
  masonry_->setColumns([this](int) { return std::max(1, window()->width() / 300); });
  frame.column->addWidget(grid_);
  frame.column->addStretch(1);
}

int PartnerScreen::columns() const {
  return masonry_->columnsFor(grid_->width());
}

// Builds one card for the state it is given. Colours, button texts and the width limit are settled
// here, so a new connection state needs a new card, which setView makes.
QWidget* PartnerScreen::card(int index, const PartnerConfiguration& configuration,
                             bool connected) {
  const QString name = QStringLiteral("partners.card") + QString::number(index);
  auto* card = new QFrame(grid_);
  card->setObjectName(name);
  setKind(card, "card");
  card->setFixedHeight(450);
  // In a window of 500 or less the card may take the full column width; above that it stops at
  // 300. The width is read once, when the card is built.
  if (window()->width() > 500) card->setMaximumWidth(300);
  auto* column = new QVBoxLayout(card);
  column->setContentsMargins(16, 16, 16, 16);
  column->setSpacing(10);
  auto* logo = new QLabel(card);
  logo->setPixmap(partnerLogo(QString::fromStdString(configuration.name)));
  logo->setAlignment(Qt::AlignCenter);
  column->addWidget(logo);
  auto* description = adminText(QString::fromStdString(configuration.description), "body", card);
  description->setAlignment(Qt::AlignHCenter);
  column->addWidget(description, 1);
  auto* status = new QLabel(card);
  status->setObjectName(name + QStringLiteral(".status"));
  status->setTextFormat(Qt::RichText);
  const QColor colour = connected ? currentTheme().success : currentTheme().error;
  status->setText(QStringLiteral("Status: <b style=\"color:%1\">%2</b>")
                      .arg(colour.name(), connected ? QStringLiteral("Verbunden")
                                                    : QStringLiteral("Nicht verbunden")));
  status->setAlignment(Qt::AlignHCenter);
  column->addWidget(status);
  column->addWidget(makeActionButton(
      name + QStringLiteral(".website"),
      {.text = QStringLiteral("Zur Website"), .saveIcon = false, .icon = Icon::link},
      [this, url = QUrl(QString::fromStdString(configuration.website))] {
        if (options_.openUrl) options_.openUrl(url);
      },
      card));
  auto* row = new QHBoxLayout;
  row->setSpacing(8);
  row->addWidget(makeActionButton(
                     name + QStringLiteral(".toggle"),
                     {.text = connected ? QStringLiteral("Trennen") : QStringLiteral("Verbinden"),
                      .saveIcon = false,
                      .icon = connected ? Icon::logout : Icon::lock,
                      .kind = connected ? "danger" : "primary"},
                     [this, configuration] {
                       // The lambda holds its own copy of the configuration, because the reference
                       // passed to card belongs to a view that may be gone by the time of the tap.
                       if (options_.toggle) options_.toggle(configuration);
                     },
                     card),
                 1);
  // A service that isn't connected gets no synchronise button, and the toggle fills the row.
  if (connected) {
    row->addWidget(makeIconButton(
        name + QStringLiteral(".sync"), Icon::reload, QStringLiteral("Synchronisieren"),
        [this, configuration] {
          // The accounting service goes to its own first synchronisation, with this page as the
          // starting widget. It never falls through to reload, even when openFirstSync is unset.
          if (configuration == PartnerConfiguration::lexoffice()) {
            if (options_.openFirstSync) options_.openFirstSync(this);
          } else if (options_.reload) {
            options_.reload(configuration);
          }
        },
        "tool", card));
  }
  column->addLayout(row);
  return card;
}

void PartnerScreen::setView(const PartnerView& view) {
  loading_->setActive(view.loading);
  // The first view builds the cards because shown_ is still empty. Even with no configurations
  // this puts the closing label into the grid.
  const bool cardsChange = !shown_ || shown_->configurations != view.configurations ||
                           shown_->connected != view.connected;
  if (cardsChange) {
    while (QLayoutItem* item = masonry_->takeAt(0)) {
      // takeAt hands over the layout item but leaves the widget a child of the grid, so it is
      // hidden and detached here. Deletion waits for the event loop, since the view may have been
      // pushed from a click on one of these very cards.
      if (QWidget* w = item->widget()) {
        w->hide();
        w->setParent(nullptr);
        w->deleteLater();
      }
      delete item;
    }
    // A connected list shorter than the configurations is allowed: with two services and one flag,
    // the second counts as not connected.
    for (std::size_t i = 0; i < view.configurations.size(); ++i)
      masonry_->addWidget(card(static_cast<int>(i), view.configurations[i],
                               i < view.connected.size() && view.connected[i]));
    auto* more = new QLabel(QStringLiteral("mehr Partneranbindungen\nfolgen..."), grid_);
    more->setObjectName(QStringLiteral("partners.more"));
    setKind(more, "empty");
    more->setAlignment(Qt::AlignCenter);
    more->setFixedHeight(400);
    masonry_->addWidget(more);
  }
  shown_ = view;
  // Not compared with the view before, so each view that carries a failure shows a bar. An empty
  // text is still a failure and gets the general wording.
  if (view.failure)
    MessageBar::show(this, QStringLiteral("Fehler"),
                     view.failure->empty() ? QStringLiteral("Ein unbekannter Fehler ist aufgetreten")
                                           : QString::fromStdString(*view.failure),
                     MessageKind::error);
  // Runs last, when the cards already show the new connection. The flag must be set in one view
  // only, because each view carrying it opens the synchronisation again.
  if (view.accountingArrived && options_.openFirstSync) options_.openFirstSync(this);
}

}  // namespace korvanto
