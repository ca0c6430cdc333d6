/*
 * Turns the five selection statuses into pages of tiles and maps a status to its step widget. One
 * class serves all five: render() builds the tiles from the list that belongs to its status, and
 * tapped() uses the tile's row to find the entry in the same list and sends it to the bloc as an
 * event. A tap changes nothing here directly; the selection appears when the bloc's next state
 * comes back through render(). makeKioskStep() is the entry point for the host and hands the
 * remaining statuses to their own factories.
 */
#include <QListView>
#include <QPointer>

#include "features/front_ends/kiosk/screens/kiosk_step_frame.h"
#include "features/front_ends/kiosk/screens/kiosk_steps.h"

namespace korvanto {

namespace {

QString kioskQ(const std::string& text) { return QString::fromStdString(text); }

// One selection step: the tiles come from the state, a tap sends one event.
class KioskSelectionStep : public QWidget {
 public:
  KioskSelectionStep(KioskStatus status, KioskStepContext context, QWidget* parent)
      : QWidget(parent), status_(status), context_(std::move(context)) {
    const KioskState initial = context_.bloc->state();
    // Remembers how many tags were already chosen when the step opened; canGoNext() measures
    // against it.
    tagLevel_ = static_cast<int>(initial.tags.size());
    // Set before the frame is built, so canGoNext() has a real state to read if the frame asks at
    // once.
    state_ = initial;
    KioskStepSpec spec;
    spec.tiles = true;
    // Choosing a group, brand, subgroup and model all count as step 1, the device; only the faults
    // are step 2.
    spec.stepNumber = status == KioskStatus::selectErrors ? 2 : 1;
    spec.title = status == KioskStatus::selectErrors ? QStringLiteral("Fehler auswählen")
                                                     : QStringLiteral("Gerät auswählen");
    // The phrases carry their article in the accusative because they are put into the sentence
    // below, as in "Wählen Sie die Marke des Geräts aus".
    const QString what = status == KioskStatus::selectGroup          ? QStringLiteral("die Gruppe")
                         : status == KioskStatus::selectManufacturer ? QStringLiteral("die Marke")
                         : status == KioskStatus::selectTag    ? QStringLiteral("die Untergruppe")
                         : status == KioskStatus::selectModell ? QStringLiteral("das Modell")
                                                               : QStringLiteral("den Fehler");
    spec.subtitle = QStringLiteral("Wählen Sie %1 des Geräts aus, das Sie zur Reparatur abgeben möchten").arg(what);
    spec.useGrid = status == KioskStatus::selectManufacturer;
    spec.tileWidth = 250;
    spec.canGoNext = [this] { return canGoNext(); };
    // The group is the first step, so going back from it leaves the host page. The other steps
    // leave onBack unset.
    if (status == KioskStatus::selectGroup) spec.onBack = context_.closeHost;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    frame_ = new KioskStepFrame(context_.bloc, spec, this);
    column->addWidget(frame_);
    // Only the row is passed on, which works because render() adds one tile per list entry in list
    // order. Filtering or sorting the tiles alone would make a tap choose the wrong entry.
    QObject::connect(frame_->tileView(), &QListView::clicked, this,
                     [this](const QModelIndex& index) { tapped(index.row()); });
    context_.bloc->bind(this, [this](const KioskState& s) { render(s); });
  }

 private:
  // An unset or empty group or manufacturer counts as not chosen. For tags the step needs one more
  // than it started with: opened with one tag, it lets the customer go on from two.
  bool canGoNext() const {
    switch (status_) {
      case KioskStatus::selectGroup: return state_.group && !state_.group->empty();
      case KioskStatus::selectManufacturer:
        return state_.manufacturer && !state_.manufacturer->empty();
      case KioskStatus::selectTag: return static_cast<int>(state_.tags.size()) >= tagLevel_ + 1;
      case KioskStatus::selectModell: return state_.device.has_value();
      case KioskStatus::selectErrors: return !state_.selectedErrors.empty();
      default: return false;
    }
  }

  void render(const KioskState& s) {
    // Stored first, so that tapped() and canGoNext() work on the same state the tiles are built
    // from.
    state_ = s;
    std::vector<KioskTile> tiles;
    switch (status_) {
      case KioskStatus::selectGroup:
        // Comparing an unset optional with a string is false, so without a choice no tile is
        // marked.
        for (const auto& g : s.groups) tiles.push_back({.text = kioskQ(g), .selected = s.group == g});
        break;
      case KioskStatus::selectManufacturer:
        for (const auto& m : s.validManufacturers)
          tiles.push_back({.text = kioskQ(m.manufacturer),
                           .selected = s.manufacturer == m.manufacturer,
                           .logoTile = true,
                           .imageUrl = kioskQ(m.imageUrl.value_or(""))});
        break;
      case KioskStatus::selectTag:
        // Only the label is replaced: "*" reads "Sonstige", while tapped() still sends the "*"
        // from the state.
        for (const auto& t : s.validTags)
          tiles.push_back({.text = t == "*" ? QStringLiteral("Sonstige") : kioskQ(t),
                           .selected = std::find(s.tags.begin(), s.tags.end(), t) != s.tags.end()});
        break;
      case KioskStatus::selectModell:
        // Devices are compared by id, so two models with the same text aren't both marked.
        for (const auto& d : s.validDevices)
          tiles.push_back({.text = kioskQ(d.modell), .selected = s.device && s.device->id == d.id});
        break;
      case KioskStatus::selectErrors: {
        // Without a loaded store no prices are shown.
        const bool showPrices = s.shop.store && s.shop.store->showPrices;
        for (const auto& e : s.validErrors) {
          // Several faults can be selected at once, so each is looked up in the list of chosen
          // ones.
          KioskTile tile{.text = kioskQ(e.name),
                         .selected = std::find(s.selectedErrors.begin(), s.selectedErrors.end(),
                                               e) != s.selectedErrors.end()};
          const auto price = kioskFaultPrice(s.device, e);
          // A price is set only if the shop shows prices and it is above zero; a fault with no
          // price or a price of 0 gets a tile without one.
          if (showPrices && price && *price > 0) tile.price = *price;
          tiles.push_back(std::move(tile));
        }
        break;
      }
      default: break;
    }
    // The tiles are replaced before the frame is refreshed, so the refresh works with the new
    // ones.
    frame_->tileView()->tileModel()->setTiles(std::move(tiles));
    frame_->refresh(s);
  }

  void tapped(int row) {
    // An invalid index has row -1, which would become a huge number in the cast below. Taps during
    // loading are dropped, as the lists may be about to change.
    if (row < 0 || state_.loading) return;
    const auto index = static_cast<std::size_t>(row);
    auto& bloc = *context_.bloc;
    switch (status_) {
      case KioskStatus::selectGroup:
        // The row is checked against the latest list, here and in the other branches, so a tap on
        // a row that no longer exists sends nothing.
        if (index < state_.groups.size()) bloc.add(KioskChangeGroup{state_.groups[index]});
        break;
      case KioskStatus::selectManufacturer:
        if (index < state_.validManufacturers.size())
          bloc.add(KioskChangeManufacturer{state_.validManufacturers[index].manufacturer});
        break;
      case KioskStatus::selectTag:
        if (index < state_.validTags.size()) bloc.add(KioskChangeTag{state_.validTags[index]});
        break;
      case KioskStatus::selectModell:
        if (index < state_.validDevices.size()) bloc.add(KioskChangeDevice{state_.validDevices[index]});
        break;
      case KioskStatus::selectErrors:
        if (index < state_.validErrors.size()) bloc.add(KioskSelectError{state_.validErrors[index]});
        break;
      default: break;
    }
  }

  KioskStatus status_;
  KioskStepContext context_;
  KioskStepFrame* frame_;
  KioskState state_;
  int tagLevel_ = 0;
};

}  // namespace

QWidget* makeKioskSelectionStep(KioskStatus status, const KioskStepContext& context,
                                QWidget* parent) {
  return new KioskSelectionStep(status, context, parent);
}

// The parent owns the step returned. Null means there is no step widget for the status, and the
// caller must show something itself, as KioskHost does. The switch has no default, so a compiler
// can warn when a new status isn't handled; the last return covers values outside the enum.
QWidget* makeKioskStep(KioskStatus status, const KioskStepContext& context, QWidget* parent) {
  switch (status) {
    case KioskStatus::selectGroup:
    case KioskStatus::selectManufacturer:
    case KioskStatus::selectTag:
    case KioskStatus::selectModell:
    case KioskStatus::selectErrors: return makeKioskSelectionStep(status, context, parent);
    case KioskStatus::enterDetails: return makeKioskEnterDetails(context, parent);
    case KioskStatus::enterCustomerData: return makeKioskEnterCustomerDetails(context, parent);
    case KioskStatus::summary: return makeKioskSummary(context, parent);
    case KioskStatus::submitted: return makeKioskSubmitted(context, parent);
    case KioskStatus::error: return nullptr;
  }
  return nullptr;
}

}  // namespace korvanto
