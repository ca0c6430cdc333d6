/*
 * Shows one page of offers as a grid of 16:9 tiles and turns clicks into bloc events or a new
 * editor page. Buttons and the pager add events to the bloc, the binding hands its states to
 * render, and render compares each with the last one in shown_ before deciding whether the tiles
 * must be rebuilt. A resize rebuilds from shown_ as well, once the column count changes. The
 * tiles' callbacks hold copies of their offer, so they do not depend on the bloc's list staying
 * the same.
 */
#include "features/front_ends/offers/screens/offers_screen.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

#include "components/buttons.h"
#include "components/delete_dialog.h"
#include "components/layout_clear.h"
#include "components/loading_overlay.h"
#include "components/masonry_layout.h"
#include "components/message_bar.h"
#include "components/page_host.h"
#include "components/pager.h"
#include "components/theme.h"
#include "features/front_ends/offers/screens/add_offer_screen.h"
#include "features/front_ends/offers/screens/front_end_labels.h"
#include "features/front_ends/widgets/offer_card.h"

namespace korvanto {
namespace {

// One offer in the grid: the card in 16:9, a delete button at its top right.
class OfferTile : public QWidget {
 public:
  OfferTile(const Offer& offer, const OfferImages& images, int columns,
            std::function<void()> open, std::function<void()> remove, QWidget* parent)
      : QWidget(parent), open_(std::move(open)) {
    setObjectName(QStringLiteral("offers.tile"));
    card_ = new OfferCard(offer, images, columns, this);
    card_->setCursor(Qt::PointingHandCursor);
    // The button lies over the card as a child of its own and handles its own clicks, so deleting
    // does not also open the editor.
    remove_ = makeIconButton(QStringLiteral("offers.delete"), Icon::remove,
                             QStringLiteral("Angebot löschen"), std::move(remove), "flat", this);
    remove_->setIcon(makeIcon(Icon::remove, Qt::white));
    remove_->setStyleSheet(QStringLiteral("QToolButton{background:%1;border-radius:6px;}")
                               .arg(currentTheme().danger.name()));
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Height depends on width here, so the policy flag and hasHeightForWidth both say so to the
    // layout.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
  }
  bool hasHeightForWidth() const override { return true; }
  // Rounded, not cut: a width of 480 gives 270, the same as sizeHint, and 500 gives 281 from
  // 281.25.
  int heightForWidth(int w) const override { return static_cast<int>(std::lround(w * 9.0 / 16.0)); }
  QSize sizeHint() const override { return {480, 270}; }

 protected:
  // The tile has no layout, so the children are placed by hand: the card fills it and the button
  // sits 8 pixels from the top and right edges. raise() keeps the button above the card.
  void resizeEvent(QResizeEvent*) override {
    card_->setGeometry(rect());
    remove_->move(width() - remove_->sizeHint().width() - 8, 8);
    remove_->raise();
  }
  // Qt sends the release to the widget that was pressed even when the pointer has left it. The
  // rect check lets the user cancel a click by dragging off the tile.
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && open_)
      open_();
  }

 private:
  OfferCard* card_;
  QToolButton* remove_;
  std::function<void()> open_;
};

}  // namespace

OffersScreen::OffersScreen(std::shared_ptr<OfferBloc> bloc, OffersScreenOptions options,
                           QWidget* parent)
    : QWidget(parent), bloc_(std::move(bloc)), options_(std::move(options)) {
  setObjectName(QStringLiteral("offers"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(20, 20, 20, 20);
  column->setSpacing(20);

  auto* header = new QHBoxLayout;
  header->setSpacing(10);
  header->addWidget(makeIconButton(QStringLiteral("offers.back"), Icon::back,
                                   QStringLiteral("Zurück"),
                                   [this] {
                                     if (options_.onBack) options_.onBack();
                                   },
                                   "flat", this));
  header->addWidget(frontEndLabel(QStringLiteral("offers.title"), QStringLiteral("Angebote"),
                                  "heading", this));
  auto* help = new QToolButton(this);
  help->setObjectName(QStringLiteral("offers.help"));
  help->setIcon(makeIcon(Icon::help, currentTheme().muted));
  help->setAutoRaise(true);
  help->setToolTip(
      QStringLiteral("Angebote werden auf dem Unterschriftenpad\nund im TV-Modus angezeigt."));
  header->addWidget(help);
  header->addStretch();
  auto* reload = makeIconButton(QStringLiteral("offers.reload"), Icon::reload,
                                QStringLiteral("Neu laden"),
                                [this] { bloc_->add(LoadOffers{}); }, "flat", this);
  reload->setIcon(makeIcon(Icon::reload, currentTheme().accent));
  header->addWidget(reload);
  header->addWidget(makeActionButton(QStringLiteral("offers.add"),
                                     {.text = QStringLiteral("Angebot anlegen"),
                                      .saveIcon = false,
                                      .icon = Icon::add,
                                      .expanded = false},
                                     [this] { openEditor(std::nullopt); }, this));
  column->addLayout(header);

  auto* paging = new QHBoxLayout;
  paging->addStretch();
  pager_ = new Pager(
      QStringLiteral("offers"), [this](long long offset) { bloc_->add(LoadOffers{offset}); }, this);
  paging->addWidget(pager_);
  column->addLayout(paging);

  error_ = frontEndLabel(QStringLiteral("offers.error"), QString(), nullptr, this);
  error_->setAlignment(Qt::AlignCenter);
  error_->setStyleSheet(QStringLiteral("color:%1;").arg(currentTheme().error.name()));
  error_->hide();
  column->addWidget(error_);

  // No offers yet, or none could be read: said in the middle of the page.
  empty_ = frontEndLabel(QStringLiteral("offers.empty"), QString(), "empty", this);
  empty_->setAlignment(Qt::AlignCenter);
  // Overrides the plain text set by frontEndLabel, because render writes line breaks and coloured
  // spans here. Only fixed texts and a theme colour name go in, no record or error text.
  empty_->setTextFormat(Qt::RichText);
  // Lines of its own: a wrapped label centred in a column is given one line's height.
  empty_->setWordWrap(false);
  empty_->hide();
  column->addWidget(empty_, 0, Qt::AlignHCenter);

  auto* scroll = new QScrollArea(this);
  scroll->setObjectName(QStringLiteral("offers.scroll"));
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  grid_ = new QWidget(scroll);
  grid_->setObjectName(QStringLiteral("offers.grid"));
  masonry_ = new MasonryLayout(grid_);
  masonry_->setSpacings(20, 20);
  // Integer division with a floor of one: a width of 400 gives 1 column instead of 0, and 1499
  // gives 2.
  masonry_->setColumns([](int width) { return std::max(1, width / 500); });
  scroll->setWidget(grid_);
  column->addWidget(scroll, 1);

  overlay_ = new LoadingOverlay(QStringLiteral("offers.loading"), this);
  // Bound last, since render uses the pager, overlay, both labels and the masonry layout; all of
  // them must exist before a state arrives.
  bloc_->bind(this, [this](const OfferState& s) { render(s); });
}

int OffersScreen::columns() const { return std::max(1, width() / 500); }

int OffersScreen::tileCount() const { return masonry_->count(); }

// Most size changes leave the tiles alone: going from 1100 to 1400 pixels stays at 2 columns, 1500
// makes 3 and rebuilds. Before the first state shown_ is empty and there is nothing to rebuild.
void OffersScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The cards' text follows the column count.
  if (shown_ && columns() != shownColumns_) rebuildTiles(*shown_);
}

void OffersScreen::render(const OfferState& s) {
  // Must be worked out before shown_ is overwritten below. The message bar appears only on
  // entering the error status, so further states in the same error do not stack up more bars.
  const bool failedNow =
      s.status == OfferStatus::error && (!shown_ || shown_->status != OfferStatus::error);
  pager_->setPage(s.offset, s.totalDocumentCount.value_or(0));
  overlay_->setActive(s.status == OfferStatus::loading);
  error_->setVisible(s.status == OfferStatus::error);
  error_->setText(QString::fromStdString(s.message.value_or("")));
  // Covers both a list that was never loaded and a loaded list without entries.
  const bool none = !s.data || s.data->empty();
  empty_->setVisible(s.status != OfferStatus::loading && none);
  const QString muted = currentTheme().muted.name();
  // The failure text needs an error and no list at all. An error after an empty list was loaded
  // still reads as no offers, with error_ giving the cause.
  empty_->setText(
      !s.data && s.status == OfferStatus::error
          ? QStringLiteral("Angebote konnten nicht geladen werden<br><span style=\"color:%1\">"
                           "„Neu laden“ versucht es noch einmal</span>")
                .arg(muted)
          : QStringLiteral("Keine Angebote<br><span style=\"color:%1\">Mit „Angebot anlegen“ legen "
                           "Sie das erste an.<br>Aktive Angebote erscheinen auf dem "
                           "Unterschriftenpad<br>und im TV-Modus.</span>")
                .arg(muted));
  // A state that differs only in status, such as loading, keeps the existing tiles. Pictures are
  // compared too, because a card receives them only when it is built.
  if (!shown_ || shown_->data != s.data || shown_->images != s.images) rebuildTiles(s);
  shown_ = s;
  if (failedNow)
    MessageBar::show(this, QStringLiteral("Fehler"), QString::fromStdString(s.message.value_or("")),
                     MessageKind::error);
}

void OffersScreen::rebuildTiles(const OfferState& s) {
  clearLayoutWidgets(masonry_);
  // Recorded even when there is no data, so that resizeEvent compares against the width of this
  // build.
  shownColumns_ = columns();
  if (!s.data) return;
  const OfferImages images = s.images.value_or(OfferImages{});
  for (const Offer& offer : *s.data) {
    auto* tile = new OfferTile(
        offer, images, shownColumns_, [this, offer] { openEditor(offer); },
        [this, offer] {
          // The answer comes through a callback that may run after this page is gone; the guarded
          // pointer is then null and the answer is dropped.
          QPointer<OffersScreen> self(this);
          showDeleteDialog(this, QStringLiteral("Angebot"), QStringLiteral("das"),
                           [self, offer](bool confirmed) {
                             // Only asks the bloc to delete. The tile stays until a state with a
                             // changed list reaches render.
                             if (confirmed && self) self->bloc_->add(DeleteOfferOverview{offer});
                           });
        },
        grid_);
    masonry_->addWidget(tile);
  }
}

void OffersScreen::openEditor(const std::optional<Offer>& offer) {
  // Stays empty for a new offer, for one without a picture, and when the picture is not in the
  // bloc's current state; the editor opens in each case.
  std::optional<std::string> image;
  if (offer && offer->hasImage()) {
    const auto images = bloc_->state().images;
    if (images) {
      auto it = images->find(offer->offerImageID);
      if (it != images->end()) image = it->second;
    }
  }
  const Theme& theme = currentTheme();
  auto editor = std::make_shared<AddOfferBloc>(theme.primary.rgba(), theme.secondary.rgba(),
                                               bloc_->repository(), offer, image);
  auto* page = new AddOfferScreen(editor);
  // The callback keeps its own reference to the editor bloc, so the bloc still exists when the
  // callback closes it.
  pageHostFor(this).openPage(page, [editor] { editor->close(); });
}

}  // namespace korvanto
