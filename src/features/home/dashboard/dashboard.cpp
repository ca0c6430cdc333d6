/*
 * Shows the start page: a greeting, three cards with the most common figures, a ranking of workers
 * for admins and two monthly graphs. Three blocs (store, user and dashboard) feed it, and a change
 * in any of them calls render(). That method condenses their states into one DashboardView and
 * compares it with the view shown last, so that only parts whose data changed are filled again.
 * Without a statistics document only the greeting and, on a phone, the menu button are visible.
 * The greeting is renewed on every render because it also depends on the time of day.
 */
#include "features/home/dashboard/dashboard.h"

#include <QDateTime>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "components/buttons.h"
#include "components/message_bar.h"
#include "components/page_header.h"
#include "components/statistics_card.h"
#include "components/theme.h"
#include "core/cache.h"
#include "core/clock.h"
#include "features/authentication/blocs/my_user/my_user_bloc.h"
#include "features/authentication/blocs/store/store_bloc.h"
#include "features/home/blocs/home_bloc.h"
#include "features/home/dashboard/dashboard_parts.h"
#include "features/home/dialogs/note_symbols.h"
#include "packages/store_repository/store_repo.h"

namespace korvanto {

// Uses the local hour: 5 to 11 is morning, 12 to 17 is day, and the rest, including 0 to 4, is
// evening. The name goes before the emoji, as in "Guten Tag, Anna 👋".
std::string getGreeting(std::int64_t micros, const std::string& firstName, bool reducedColor) {
  const int h = QDateTime::fromMSecsSinceEpoch(micros / 1000).time().hour();
  std::string text;
  std::string emoji;
  if (h >= 5 && h <= 11) {
    text = "Guten Morgen";
    emoji = " 🥐";
  } else if (h >= 12 && h <= 17) {
    text = "Guten Tag";
    emoji = " 👋";
  } else {
    text = "Guten Abend";
    emoji = " 🌙";
  }
  if (!firstName.empty()) text += ", " + firstName;
  if (!reducedColor) text += emoji;
  return text;
}

bool emojiFontInstalled() {
  // The font list is searched once per run, on the first call, since render() asks every time. A
  // font installed later is noticed only after a restart.
  static const bool installed = [] {
    const QStringList families = QFontDatabase::families();
    return std::any_of(families.begin(), families.end(), [](const QString& family) {
      return family.contains(QStringLiteral("emoji"), Qt::CaseInsensitive);
    });
  }();
  return installed;
}

// Leaves a tenth of headroom above the highest month and never goes below 10, so an empty series
// still has an axis. A max of 300 gives maxY 330 and step 60; a max of 0 gives 10 and 20.
MonthlyScale monthlyScale(long long max) {
  MonthlyScale s;
  s.maxY = std::max(static_cast<double>(max) * 1.1, 10.0);
  s.step = std::max(max / 5, 20LL);
  return s;
}

long long monthlyLabelStep(const MonthlyScale& scale) {
  // The grid step is used for labels only if it fits at least twice. With max 300, 120 is within
  // 330, so the labels step by 60.
  if (scale.step > 0 && static_cast<double>(scale.step) * 2 <= scale.maxY) return scale.step;
  // Tries 1, 2, 5, 10, 20, 50 and so on, and takes the first value whose fivefold reaches maxY.
  // For maxY 10 that is 2; for maxY 33 it is 10, as 25 is too small. The loop needs no end
  // condition because the candidates keep growing.
  for (long long power = 1;; power *= 10)
    for (long long factor : {1LL, 2LL, 5LL})
      if (static_cast<double>(factor * power) * 5 >= scale.maxY) return factor * power;
}

namespace {

// A dashboard figure as a statistics card, with the dashboard's own symbol.
class DashboardCard : public StatisticsCard {
 public:
  DashboardCard(const QString& name, const QString& caption, const QString& tooltip,
                const QColor& colour, NoteSymbol symbol, QWidget* parent)
      : StatisticsCard(name, {.title = caption, .color = colour, .tooltip = tooltip}, parent),
        colour_(colour),
        symbol_(symbol) {
    setProperty("colour", colour.name());
    // The box keeps the room between the cards; on a phone a card takes the line.
    setTrailingGap(0);
    // The text keeps clear of the symbol at the card's left ("Noch keine Daten" ran into it).
    layout()->setContentsMargins(kSymbolRight + 4, 8, 10, 8);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(cardRect(), 8, 8);
    p.fillPath(path, colour_);
    // The symbol starts 4 pixels left of the card, so it is clipped to the rounded shape.
    p.setClipPath(path);
    QColor faint = textOn(colour_);
    faint.setAlphaF(0.2f);
    // A square of 92 starting at -4 ends at kSymbolRight, 88. The text margin set in the
    // constructor starts 4 pixels further right, so the two must change together.
    paintNoteSymbol(p, QRectF(-4, 12, kSymbolRight + 4, kSymbolRight + 4), symbol_, faint);
  }

 private:
  static constexpr int kSymbolRight = 88;
  QColor colour_;
  NoteSymbol symbol_;
};

// What the screen shows, so that a state that changes nothing visible rebuilds nothing.
struct DashboardView {
  bool mobile = false;
  bool reducedColor = false;
  std::string firstName;
  bool hasStatistics = false;
  QString manufacturer, fault, plz;
  std::vector<WorkerRank> ranking;
  // Says whether this user may see the ranking at all; the list can still be empty when it is
  // true.
  bool showRanking = false;
  std::vector<long long> newCustomers, newJobs;
  bool dark = false;

  bool operator==(const DashboardView&) const = default;
};

class DashboardScreen : public QWidget {
 public:
  DashboardScreen(const DashboardDeps& deps, QWidget* parent) : QWidget(parent), deps_(deps) {
    setObjectName(QStringLiteral("dashboard"));
    // A bloc passed in stays the caller's. One started here is marked as owned, and the destructor
    // closes only that one.
    if (!deps_.bloc) {
      deps_.bloc = startDashboardBloc(deps_.devices, deps_.errors);
      ownsBloc_ = true;
    }
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("dashboard.scroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);
    auto* content = new QWidget(scroll);
    setKind(content, "page");
    scroll->setWidget(content);
    column_ = new QVBoxLayout(content);
    const QMargins page = pageMargins();
    column_->setContentsMargins(page.left(), 0, page.right(), page.bottom());
    column_->setSpacing(0);

    top_ = new QWidget(content);
    // Stands in for the top margin, which the column itself sets to 0, so that render() can switch
    // between the desktop and phone heights.
    top_->setFixedHeight(pageMargins().top());
    column_->addWidget(top_);
    auto* row = new QHBoxLayout;
    row->setSpacing(0);
    menu_ = makeIconButton(
        QStringLiteral("dashboard.menu"), Icon::menu, QStringLiteral("Menü"),
        [home = deps_.home] {
          if (home) home->add(HomeChangeMenu{.status = HomeStatus::settings});
        },
        "flat", content);
    // Hidden until render() knows whether the app is in mobile mode.
    menu_->setVisible(false);
    row->addWidget(menu_);
    menuGap_ = new QWidget(content);
    menuGap_->setFixedWidth(15);
    menuGap_->setVisible(false);
    row->addWidget(menuGap_);
    greeting_ = new QLabel(content);
    greeting_->setObjectName(QStringLiteral("dashboard.greeting"));
    QFont f = greeting_->font();
    f.setBold(true);
    f.setPixelSize(28);
    greeting_->setFont(f);
    // A long first name wraps instead of holding a phone-wide window open.
    greeting_->setWordWrap(true);
    row->addWidget(greeting_, 1);
    column_->addLayout(row);
    column_->addSpacing(40);
    statistics_ = new QWidget(content);
    statistics_->setObjectName(QStringLiteral("dashboard.statistics"));
    auto* stats = new QVBoxLayout(statistics_);
    stats->setContentsMargins(0, 0, 0, 0);
    stats->setSpacing(0);
    // Three side by side in a 1280 window; one a line, as wide as the page, on a phone.
    cards_ = new WrapBox(statistics_, 20);
    cards_->setObjectName(QStringLiteral("dashboard.cards"));
    stats->addWidget(cards_);
    rankingGap_ = new QWidget(statistics_);
    rankingGap_->setFixedHeight(60);
    stats->addWidget(rankingGap_);
    ranking_ = new WrapBox(statistics_, 20);
    ranking_->setObjectName(QStringLiteral("dashboard.ranking"));
    stats->addWidget(ranking_);
    stats->addSpacing(60);
    customers_ = new MonthlyGraph(QStringLiteral("dashboard.newCustomers"),
                                  QStringLiteral("Neue Kunden"), statistics_);
    stats->addWidget(customers_);
    stats->addSpacing(30);
    jobs_ = new MonthlyGraph(QStringLiteral("dashboard.newJobs"), QStringLiteral("Neue Aufträge"),
                             statistics_);
    stats->addWidget(jobs_);
    column_->addWidget(statistics_);
    column_->addStretch(1);

    // Bound after all widgets are made, because render() uses every one of them. Each handler
    // ignores which bloc spoke, and view() reads all three states afresh.
    deps_.store->bind(this, [this](const StoreState&) { render(); });
    deps_.myUser->bind(this, [this](const MyUserState&) { render(); });
    deps_.bloc->bind(this, [this](const DashboardState& s) {
      // Reports only the step into the error state, so further states with the same error don't
      // repeat the message. lastStatus_ starts as loaded, so an error in the very first state is
      // reported too.
      if (s.status == DashboardStatus::error && lastStatus_ != DashboardStatus::error)
        MessageBar::show(
            this, QStringLiteral("Fehler"),
            QString::fromStdString(s.message.value_or("Ein unbekannter Fehler ist aufgetreten")),
            MessageKind::error);
      lastStatus_ = s.status;
      render();
    });
  }

  ~DashboardScreen() override {
    if (ownsBloc_) deps_.bloc->close();
  }

 private:
  DashboardView view() const {
    const StoreState store = deps_.store->state();
    const MyUserState user = deps_.myUser->state();
    const DashboardState dash = deps_.bloc->state();
    DashboardView v;
    v.mobile = store.mobileMode;
    v.reducedColor = store.store && store.store->reducedColor;
    v.dark = currentTheme().dark();
    if (user.user) v.firstName = user.user->firstName;
    // Without the document the figures, ranking and series stay empty and hasStatistics stays
    // false, which makes render() hide the whole block.
    if (!store.statisticDocument) return v;
    const StatisticDocument& doc = *store.statisticDocument;
    v.hasStatistics = true;
    // A new shop has no figures yet: the cards say so instead of showing a lone dash.
    const QString none = QStringLiteral("Noch keine Daten");
    v.manufacturer = dash.mostCommonManufacturer
                         ? QString::fromStdString(dash.mostCommonManufacturer->manufacturer)
                         : none;
    v.fault = dash.mostCommonError ? QString::fromStdString(dash.mostCommonError->name) : none;
    v.plz = doc.mostCommonPlz.empty() ? none : QString::fromStdString(doc.mostCommonPlz);
    // For admins only, and a preference that was never stored counts as on.
    v.showRanking =
        user.user && user.user->admin && cache().get<bool>("showWorkerStatistics").value_or(true);
    if (v.showRanking) {
      // The current month in local time; rankWorkers gets it along with the whole document.
      const int month = QDateTime::fromMSecsSinceEpoch(nowMicros() / 1000).date().month();
      v.ranking = rankWorkers(doc, store.worker.value_or(std::vector<Worker>{}), month);
    }
    v.newCustomers = doc.newCustomers;
    v.newJobs = doc.newJobs;
    return v;
  }

  void render() {
    const DashboardView v = view();
    // Without an emoji font the greeting would end in an empty box: leave the emoji out.
    greeting_->setText(QString::fromStdString(
        getGreeting(nowMicros(), v.firstName, v.reducedColor || !emojiFontInstalled())));
    // Comes after the greeting on purpose: the hour is not part of the view, so returning earlier
    // would leave "Guten Morgen" standing in the afternoon.
    if (shown_ && *shown_ == v) return;
    const bool first = !shown_;
    top_->setFixedHeight(pageMargins(v.mobile).top());
    menu_->setVisible(v.mobile && deps_.home);
    menuGap_->setVisible(v.mobile && deps_.home);
    statistics_->setVisible(v.hasStatistics);
    cards_->setFillLines(v.mobile);
    ranking_->setFillLines(v.mobile);
    if (v.hasStatistics) {
      // The test for first must come first, as shown_ is empty then. A previous view without
      // statistics holds empty texts, which differ from "Noch keine Daten", so the cards are also
      // filled when the document arrives later.
      if (first || shown_->manufacturer != v.manufacturer || shown_->fault != v.fault ||
          shown_->plz != v.plz || shown_->reducedColor != v.reducedColor)
        fillCards(v);
      // No repairs this month: no empty row and no gap where the ranking would be.
      const bool ranking = v.showRanking && !v.ranking.empty();
      rankingGap_->setVisible(ranking);
      ranking_->setVisible(ranking);
      // A change between light and dark rebuilds the ranking cards even if the ranking is the
      // same.
      if (first || shown_->ranking != v.ranking || shown_->dark != v.dark) fillRanking(v);
      customers_->setSeries(v.newCustomers);
      jobs_->setSeries(v.newJobs);
    }
    // Stored last, because the comparisons above need the previous view.
    shown_ = v;
  }

  // Makes all three cards anew even if one figure changed. With reduced colours they share one
  // grey and differ by symbol and text only.
  void fillCards(const DashboardView& v) {
    cards_->clear();
    const QColor grey(0xFF9E9E9E);
    cards_->add(new DashboardCard(QStringLiteral("dashboard.manufacturer"), v.manufacturer,
                                  QStringLiteral("Die insgesamt meist\nreparierte Gerätemarke"),
                                  v.reducedColor ? grey : QColor(0xFFFF5722), NoteSymbol::factory,
                                  cards_));
    cards_->add(new DashboardCard(QStringLiteral("dashboard.error"), v.fault,
                                  QStringLiteral("Das insgesamt meist\nreparierte Fehlerbild"),
                                  v.reducedColor ? grey : QColor(0xFFFFC107), NoteSymbol::errorMark,
                                  cards_));
    cards_->add(
        new DashboardCard(QStringLiteral("dashboard.plz"), v.plz,
                          QStringLiteral("Die insgesamt am häufigsten\nvorkommende Postleitzahl"),
                          v.reducedColor ? grey : QColor(0xFF673AB7), NoteSymbol::city, cards_));
  }

  void fillRanking(const DashboardView& v) {
    ranking_->clear();
    // Read once for the whole ranking. A worker without an entry, or a cache without pictures,
    // gives an empty optional, and the card is still added.
    const auto pictures = cache().get<ProfilePictures>("profilePictures");
    for (const WorkerRank& r : v.ranking) {
      std::optional<std::string> picture;
      if (pictures) {
        auto it = pictures->find(r.worker.id);
        if (it != pictures->end()) picture = it->second;
      }
      ranking_->add(new WorkerStatsCard(r.worker, r.rank, r.count, picture, ranking_));
    }
  }

  // A copy, since the constructor may put its own bloc into it without changing the caller's.
  DashboardDeps deps_;
  bool ownsBloc_ = false;
  DashboardStatus lastStatus_ = DashboardStatus::loaded;
  // Empty until the first render, which therefore never takes the early return.
  std::optional<DashboardView> shown_;
  QVBoxLayout* column_;
  QWidget* top_;
  QToolButton* menu_;
  QWidget* menuGap_;
  QLabel* greeting_;
  QWidget* statistics_;
  WrapBox* cards_;
  QWidget* rankingGap_;
  WrapBox* ranking_;
  MonthlyGraph* customers_;
  MonthlyGraph* jobs_;
};

}  // namespace

QWidget* makeDashboard(const DashboardDeps& deps, QWidget* parent) {
  return new DashboardScreen(deps, parent);
}

}  // namespace korvanto
