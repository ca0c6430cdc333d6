/*
 * Shows one card per statistics category with its current value and a button that has it
 * recalculated. The page adds a RecalculateCategory event to the StatisticsBloc, and render()
 * rewrites every card from each state that comes back. statisticsValueText() turns a category into
 * text without touching a widget, and an empty result tells the page to hide the value line.
 * Cards, value labels and buttons sit in three parallel lists whose index is the numeric value of
 * the category.
 */
#include <QLabel>
#include <QVBoxLayout>

#include "components/buttons.h"
#include "components/theme.h"
#include "core/number_text.h"
#include "features/general_settings/blocs/statistics_bloc.h"
#include "features/general_settings/screens/general_settings_pages.h"
#include "features/general_settings/screens/settings_page.h"

namespace korvanto {

// The value line(s) of a category as the statistics page shows them ("" for none).
QString statisticsValueText(StatisticsCategory category, const StatisticsState& s,
                            const std::vector<Worker>& workers) {
  // Without a loaded document every category is empty, including the two whose value comes from
  // the state and not from the document.
  if (!s.statisticDocument) return {};
  const StatisticDocument& d = *s.statisticDocument;
  auto decimals = [](const std::vector<double>& values) {
    QStringList parts;
    for (double v : values) parts << QString::fromStdString(num::decimalComma(v));
    return parts.join(QStringLiteral("   "));
  };
  // Joins several figures into one line with three blanks between them, so 3 and 5 become "3   5";
  // an empty list gives an empty text after "Wert:  ".
  auto integers = [](const std::vector<long long>& values) {
    QStringList parts;
    for (long long v : values) parts << QString::number(v);
    return parts.join(QStringLiteral("   "));
  };
  switch (category) {
    case StatisticsCategory::openInvoices:
      return QStringLiteral("Wert:  ") + QString::number(d.openInvoices);
    case StatisticsCategory::openSum:
      return QStringLiteral("Wert:  ") + QString::fromStdString(num::decimalComma(d.openSum));
    case StatisticsCategory::sales:
      return QStringLiteral("Wert:  ") + decimals(d.sales);
    case StatisticsCategory::projectedSales:
      return QStringLiteral("Wert:  ") +
             QString::fromStdString(num::decimalComma(d.projectedSales));
    case StatisticsCategory::newCustomers:
      return QStringLiteral("Wert:  ") + integers(d.newCustomers);
    case StatisticsCategory::newJobs:
      return QStringLiteral("Wert:  ") + integers(d.newJobs);
    case StatisticsCategory::warningParts:
      return QStringLiteral("Wert:  ") + QString::number(d.warningParts);
    case StatisticsCategory::mostCommonPlz:
      return QStringLiteral("Wert:  ") + QString::fromStdString(d.mostCommonPlz);
    // The name comes from the separate record in the state. If that is missing, the text is empty
    // and the line disappears, rather than a label without a value.
    case StatisticsCategory::mostCommonError:
      return s.mostUsedError ? QStringLiteral("Wert: ") + QString::fromStdString(s.mostUsedError->name)
                             : QString();
    case StatisticsCategory::mostCommonManufacturer:
      return s.mostUsedManufacturer
                 ? QStringLiteral("Wert: ") +
                       QString::fromStdString(s.mostUsedManufacturer->manufacturer)
                 : QString();
    // These two have no value to show here, so their cards consist of the title and the
    // recalculate button.
    case StatisticsCategory::customerCount:
    case StatisticsCategory::supplierCount:
      return {};
    // Builds one line per worker, in the order of the document's entries. The entry holds just an
    // id, so the name is looked up in the team: the figures 4 and 2 give "<first name> <last
    // name>: 4, 2" followed by a line break. If no entry matches a team member, the text is empty.
    case StatisticsCategory::workerStatistics: {
      QString out;
      for (const auto& [id, values] : d.workerStatistics) {
        auto w = std::find_if(workers.begin(), workers.end(),
                              [&](const Worker& x) { return x.id == id; });
        if (w == workers.end()) continue;  // no longer in the team
        QStringList parts;
        for (auto v : values) parts << QString::number(v);
        out += QString::fromStdString(w->firstName) + " " + QString::fromStdString(w->lastName) +
               ": " + parts.join(QStringLiteral(", ")) + " \n";
      }
      return out;
    }
  }
  // Reached by a value that none of the cases names. The switch has no default, which lets a
  // compiler warn when a new category is not handled above.
  return {};
}

namespace {

// Holds the bloc and a function that returns the team, which render() needs to put names to worker
// ids.
class StatisticsPage : public GeneralSettingsPage {
 public:
  StatisticsPage(std::shared_ptr<StatisticsBloc> bloc, PageHost& pages,
                 std::function<std::vector<Worker>()> workers)
      : GeneralSettingsPage("statistics", QStringLiteral("Statistiken"), pages),
        bloc_(std::move(bloc)),
        workers_(std::move(workers)) {
    addText(QStringLiteral("Hier können Sie, wenn die Statistiken nicht korrekt scheinen, eine "
                           "Neuberechnung erzwingen."));
    // The loop casts 0 to kStatisticsCategoryCount - 1 to categories, so the enumerators must run
    // from 0 without gaps. A new category also needs an entry in attributeToGerman, because at()
    // throws for a missing key.
    for (int i = 0; i < kStatisticsCategoryCount; ++i) {
      const auto category = static_cast<StatisticsCategory>(i);
      auto* card = new QFrame(this);
      card->setObjectName(name() + ".card" + QString::fromStdString(categoryName(category)));
      setKind(card, "container");
      card->setAttribute(Qt::WA_StyledBackground);
      auto* lines = new QVBoxLayout(card);
      auto* label = new QLabel(QString::fromStdString(attributeToGerman.at(category)), card);
      setKind(label, "subheading");
      auto* value = new QLabel(card);
      value->setObjectName(name() + ".value" + QString::fromStdString(categoryName(category)));
      value->setWordWrap(true);
      // Lets the user mark and copy a value.
      value->setTextInteractionFlags(Qt::TextSelectableByMouse);
      // The button remembers its category by value, since the loop variable is gone by the time it
      // is pressed. Its visible result comes later, through render().
      auto* button = makeActionButton(
          name() + ".recalculate" + QString::fromStdString(categoryName(category)),
          {.text = QStringLiteral("Neu berechnen"), .icon = Icon::reload, .expanded = false},
          [this, category] { bloc_->add(RecalculateCategory{category}); }, card);
      lines->addWidget(label);
      lines->addWidget(value);
      lines->addWidget(button, 0, Qt::AlignLeft);
      column()->addWidget(card);
      // All three lists get one entry per pass. Skipping a category in just one of them would
      // shift its index and put values on the wrong card.
      cards_.push_back(card);
      values_.push_back(value);
      buttons_.push_back(button);
    }
    // Comes after the loop because render() indexes the three lists up to the full count, and they
    // must be complete by then.
    bloc_->bind(this, [this](const StatisticsState& s) { render(s); });
  }
  ~StatisticsPage() override { bloc_->close(); }

 private:
  // Refreshes every card from the state, then shows a message bar if the status has changed.
  void render(const StatisticsState& s) {
    setLoading(s.status == StatisticsStatus::loading);
    // Read once per state, so the names are up to date without asking again for each card. Without
    // a function the team counts as empty, and the worker card shows no lines.
    const auto workers = workers_ ? workers_() : std::vector<Worker>{};
    for (int i = 0; i < kStatisticsCategoryCount; ++i) {
      // Cards stay hidden until a document is there, so a first read that fails leaves no empty
      // cards with buttons.
      cards_[i]->setVisible(s.statisticDocument.has_value());
      const QString text = statisticsValueText(static_cast<StatisticsCategory>(i), s, workers);
      values_[i]->setText(text);
      // Hides the label for an empty text, as for customerCount, so it takes no space between
      // title and button.
      values_[i]->setVisible(!text.isEmpty());
      // While a read or recalculation is running, the buttons of all categories are inactive, not
      // just the one pressed.
      buttons_[i]->setActive(s.status != StatisticsStatus::loading);
    }
    // The bar appears when the status changes. Two recalculations in a row both report success if
    // another status, such as loading, was rendered between them; two saved states directly after
    // each other give one bar.
    const bool changed = !shown_ || *shown_ != s.status;
    shown_ = s.status;
    if (!changed) return;
    if (s.status == StatisticsStatus::saved)
      showInfo(QStringLiteral("Angepasst"), QStringLiteral("Die Statistiken wurden angepasst"));
    // A message in the state takes precedence; the fixed sentence stands in when there is none.
    if (s.status == StatisticsStatus::error)
      showFailure(s.message ? QString::fromStdString(*s.message)
                            : QStringLiteral(
                                  "Bei der Neuberechnung der Statistiken trat ein Fehler auf"));
  }

  std::shared_ptr<StatisticsBloc> bloc_;
  std::function<std::vector<Worker>()> workers_;
  // The widgets in these lists belong to the page or to their card through Qt's parent relation;
  // the lists merely point to them.
  std::vector<QFrame*> cards_;
  std::vector<QLabel*> values_;
  std::vector<ContainerIconButton*> buttons_;
  std::optional<StatisticsStatus> shown_;
};

}  // namespace

QWidget* makeStatisticsPage(const GeneralSettingsContext& c, PageHost& pages) {
  // The pointer is copied into the page and not moved, because the load event still has to be
  // added through it afterwards.
  auto bloc = std::make_shared<StatisticsBloc>(c.devices, c.errors, c.statistics);
  // Read once the page listens: it shows the read's loading and its answer.
  auto* page = new StatisticsPage(bloc, pages, c.workers);
  bloc->add(LoadStatistics{});
  return page;
}

}  // namespace korvanto
