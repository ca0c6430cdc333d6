#include "components/data_table_widths.h"

#include <QFont>
#include <QFontMetrics>
#include <QString>
#include <algorithm>
#include <functional>
#include <optional>

#include "components/data_table.h"
#include "components/widget_text.h"

namespace korvanto {

namespace {

// What a column of a list without rows gets: a short one about what a number or a status
// takes, a key column of long texts about what a name or an e-mail address takes.
constexpr int kEmptyShortColumn = 120;
constexpr int kEmptyKeyText = 160;
// A key column whose values, with their padding, take at most this is one of short values
// (a first name, a phone number): it is held whole before the long ones get more.
constexpr int kShortKeyValue = 150;

}  // namespace

int dataTwoLineWidth(const QFontMetrics& fm, const QString& text) {
  int best = fm.horizontalAdvance(text);
  const bool address = text.contains(QLatin1Char('@')) && !text.contains(QLatin1Char(' '));
  const QChar breaks = address ? QLatin1Char('@') : QLatin1Char(' ');
  for (qsizetype i = text.indexOf(breaks); i > 0; i = text.indexOf(breaks, i + 1)) {
    const QString head = address ? text.left(i + 1) : text.left(i).trimmed();
    const QString tail = text.mid(i + 1).trimmed();
    if (tail.isEmpty()) continue;
    best = std::min(best, std::max(fm.horizontalAdvance(head), fm.horizontalAdvance(tail)));
    if (address) break;
  }
  return best;
}

std::vector<ColumnNeed> measureColumnNeeds(const std::vector<DataColumn>& columns,
                                           const std::vector<std::vector<DataCell>>& rows,
                                           const QFont& font, int padding) {
  const QFontMetrics fm(font);
  std::vector<ColumnNeed> needs(columns.size());
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const DataColumn& column = columns[i];
    ColumnNeed& need = needs[i];
    need.stepOut = column.stepOut;
    if (column.size == DataColumn::Size::fixed) {
      need.fixed = column.width;
      continue;
    }
    if (rows.empty()) {
      // Nothing to measure: the titles stand where a filled list puts them, the key columns
      // of long texts taking most of the rest and the minor ones stepping out first.
      const bool large = column.size == DataColumn::Size::large;
      need.one = need.two = large ? (column.stepOut == 0 ? kEmptyKeyText : 0) : kEmptyShortColumn;
      need.text = large;
      continue;
    }
    need.keep = column.size == DataColumn::Size::small || column.whole;
    int one = 0, two = 0;
    bool texts = false;
    for (const auto& row : rows) {
      if (i >= row.size()) continue;
      const DataCell& cell = row[i];
      if (cell.icon || cell.swatch || !cell.picture.isNull()) {
        one = std::max(one, 24);
        two = std::max(two, 24);
      }
      const QString text = oneLine(cell.text);
      if (text.isEmpty()) continue;
      texts = true;
      // A pill holds its text on one line.
      const int width = fm.horizontalAdvance(text) + (cell.badge ? 20 : 0);
      one = std::max(one, width);
      two = std::max(two, column.whole || cell.badge ? width : dataTwoLineWidth(fm, text));
    }
    need.one = one > 0 ? one + padding : 0;
    need.two = two > 0 ? two + padding : 0;
    // A cut text keeps a readable first line.
    need.cut = std::min(need.two, 120);
    need.text = texts && !need.keep;
  }
  return needs;
}

ColumnShares shareColumns(const std::vector<ColumnNeed>& needs, int available) {
  const std::size_t n = needs.size();
  ColumnShares out{std::vector<int>(n, 0), std::vector<bool>(n, false)};
  const auto shown = [&](std::size_t i) { return !needs[i].hidden && !out.steppedOut[i]; };
  // The widths a column may take, each at least the one before: the key columns whole (a
  // minor one cut at the end of its second line), every value whole, every value on one
  // line. A fixed column has its width at every step.
  const auto least = [&](std::size_t i) {
    const ColumnNeed& c = needs[i];
    return std::max(c.title, c.keep ? c.two : c.cut);
  };
  const auto whole = [&](std::size_t i) { return std::max(needs[i].title, needs[i].two); };
  const auto keysWhole = [&](std::size_t i) {
    return needs[i].stepOut == 0 ? whole(i) : least(i);
  };
  const auto full = [&](std::size_t i) {
    return std::max({needs[i].title, needs[i].two, needs[i].one});
  };
  const auto titled = [&](std::size_t i) { return needs[i].title; };
  using Level = std::function<int(std::size_t)>;
  const auto sum = [&](const Level& level) {
    long long total = 0;
    for (std::size_t i = 0; i < n; ++i)
      if (shown(i)) total += needs[i].fixed >= 0 ? needs[i].fixed : level(i);
    return total;
  };
  // Minor columns step out, in their order, before a key column is shown less than whole;
  // so a wider table never shows less of a key column.
  while (sum(keysWhole) > available) {
    std::optional<std::size_t> next;
    for (std::size_t i = 0; i < n; ++i)
      if (shown(i) && needs[i].stepOut > 0 && (!next || needs[i].stepOut < needs[*next].stepOut))
        next = i;
    if (!next) break;
    out.steppedOut[*next] = true;
  }
  // Where even the titles of the key columns do not fit, the last of them steps out too,
  // one after the other (never the first): the table does not scroll sideways.
  while (sum(titled) > available) {
    std::optional<std::size_t> first, last;
    for (std::size_t i = 0; i < n; ++i) {
      if (!shown(i) || needs[i].fixed >= 0) continue;
      if (!first) first = i;
      last = i;
    }
    if (!last || last == first) break;
    out.steppedOut[*last] = true;
  }
  std::optional<std::size_t> lastText, lastShared;
  for (std::size_t i = 0; i < n; ++i) {
    if (!shown(i) || needs[i].fixed >= 0) continue;
    lastShared = i;
    if (needs[i].text) lastText = i;
  }
  const std::optional<std::size_t> spareTo = lastText ? lastText : lastShared;
  long long used = 0;
  const auto set = [&](std::size_t i, double w) {
    out.widths[i] = static_cast<int>(w);
    used += out.widths[i];
  };
  const long long sumFull = sum(full);
  if (sumFull <= available) {
    // Room to spare: to the columns of long texts, by their length.
    long long sumText = 0;
    for (std::size_t i = 0; i < n; ++i)
      if (shown(i) && needs[i].fixed < 0 && needs[i].text) sumText += full(i);
    for (std::size_t i = 0; i < n; ++i) {
      if (!shown(i)) continue;
      if (needs[i].fixed >= 0) {
        set(i, needs[i].fixed);
        continue;
      }
      const bool takes = sumText > 0 && needs[i].text;
      set(i, full(i) + (takes ? double(available - sumFull) * full(i) / double(sumText) : 0.0));
    }
  } else if (sum(keysWhole) > available) {
    // The key columns do not all fit whole. The short values (a first name, a phone) take
    // what they need first, the long ones (an e-mail, a firm) then share the rest alike;
    // none is narrower than its title. Each step raises a level: the widest a column it
    // does not hold whole can be.
    const auto isShort = [&](std::size_t i) { return keysWhole(i) <= kShortKeyValue; };
    const auto shortStep = [&](std::size_t i) { return isShort(i) ? keysWhole(i) : needs[i].title; };
    const bool shortsFit = sum(shortStep) <= available;
    const Level lower = shortsFit ? Level(shortStep) : Level(titled);
    const Level upper = shortsFit ? Level(keysWhole) : Level(shortStep);
    const auto at = [&](std::size_t i, int level) {
      return std::max(lower(i), std::min(upper(i), level));
    };
    int low = 0, high = 1;
    for (std::size_t i = 0; i < n; ++i)
      if (shown(i)) high = std::max(high, keysWhole(i));
    while (low < high) {
      const int mid = low + (high - low + 1) / 2;
      if (sum([&](std::size_t i) { return at(i, mid); }) <= available)
        low = mid;
      else
        high = mid - 1;
    }
    for (std::size_t i = 0; i < n; ++i)
      if (shown(i)) set(i, needs[i].fixed >= 0 ? needs[i].fixed : at(i, low));
    // What the level leaves over goes to the columns it cuts, one pixel each from the left.
    for (std::size_t i = 0; i < n && used < available; ++i) {
      if (!shown(i) || needs[i].fixed >= 0 || out.widths[i] >= upper(i)) continue;
      ++out.widths[i];
      ++used;
    }
  } else {
    // Between two steps each column gets its lower width and a share of the rest by what
    // it lacks of the upper one: the room goes to the values that would be cut.
    const Level levels[] = {keysWhole, whole, full};
    std::size_t k = 0;
    while (k + 2 < std::size(levels) && sum(levels[k + 1]) <= available) ++k;
    const Level& low = levels[k];
    const Level& high = levels[k + 1];
    const long long sumLow = sum(low);
    const long long sumHigh = sum(high);
    for (std::size_t i = 0; i < n; ++i) {
      if (!shown(i)) continue;
      if (needs[i].fixed >= 0) {
        set(i, needs[i].fixed);
        continue;
      }
      const double lack = high(i) - low(i);
      set(i,
          low(i) + (sumHigh > sumLow ? double(available - sumLow) * lack / double(sumHigh - sumLow)
                                     : 0.0));
    }
  }
  // Rounding left over: the columns end at the table's edge.
  if (spareTo && used < available) out.widths[*spareTo] += static_cast<int>(available - used);
  return out;
}

}  // namespace korvanto
