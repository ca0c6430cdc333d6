/*
 * Keeps the two parts of a person's name beside the single account name. Reading prefers the parts
 * stored in the preferences and checks them against the account name; when they do not fit, the
 * name is split at its blanks.
 */
#include "packages/user_repository/entities/account_name.h"

#include <QString>
#include <QStringList>

namespace korvanto {

namespace {

constexpr const char* kFirstNameKey = "firstName";
constexpr const char* kLastNameKey = "lastName";

// The pointer leads into prefs and is valid only as long as that object lives; null when the entry
// is missing or not a string.
const std::string* prefText(const Json& prefs, const char* key) {
  if (!prefs.is_object()) return nullptr;
  auto it = prefs.find(key);
  return it != prefs.end() && it->is_string() ? it->get_ptr<const std::string*>() : nullptr;
}

AccountName splitAccountName(const std::string& name) {
  const QStringList words =
      QString::fromStdString(name).split(QLatin1Char(' '), Qt::SkipEmptyParts);
  if (words.size() < 2) return {words.isEmpty() ? std::string() : words.front().toStdString(), ""};
  qsizetype surname = words.size() - 1;
  // Starts at the second word, so the first name is never empty. "Anna von der Heide" stops at
  // "von" and gives "Anna" and "von der Heide"; "Anna Maria Heide" finds no lower case and keeps
  // the last word.
  for (qsizetype i = 1; i < words.size(); ++i)
    if (words[i].front().isLower()) {
      surname = i;
      break;
    }
  return {words.mid(0, surname).join(QLatin1Char(' ')).toStdString(),
          words.mid(surname).join(QLatin1Char(' ')).toStdString()};
}

}  // namespace

std::string AccountName::full() const {
  return last.empty() ? first : first + " " + last;
}

AccountName AccountName::of(const std::string& name, const Json& prefs) {
  const std::string* first = prefText(prefs, kFirstNameKey);
  const std::string* last = prefText(prefs, kLastNameKey);
  // Parts that no longer make up the name are stale: the name was changed elsewhere.
  if (first && last && !first->empty() && AccountName{*first, *last}.full() == name)
    return {*first, *last};
  return splitAccountName(name);
}

Json AccountName::into(Json prefs) const {
  // Setting a key on a JSON text, number or list would throw, so anything but an object is
  // replaced by an empty one.
  if (!prefs.is_object()) prefs = Json::object();
  prefs[kFirstNameKey] = first;
  prefs[kLastNameKey] = last;
  return prefs;
}

}  // namespace korvanto
