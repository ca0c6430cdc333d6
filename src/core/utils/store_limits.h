#pragma once
// How much the store keeps of a text, in one place: the schema sizes its attributes from
// these and every input bound to a stored text stops at them, so a text the form takes is
// never one the store refuses. The store counts code points, not the letters a reader sees.
#include <QString>
#include <optional>

namespace korvanto {

namespace store_limit {
// One-line texts: names, numbers written as text, ids, addresses.
inline constexpr int shortText = 255;
// Free texts a user types: notes, e-mail texts, descriptions.
inline constexpr int text = 65'535;
// Addresses of the web (a shop's own page, pictures).
inline constexpr int url = 2048;
// Tokens of the accounting service.
inline constexpr int token = 8192;
// Records kept as JSON text inside a document (a job's customer, a delivery note).
inline constexpr int jsonText = 10'000'000;
// Dates as the texts the program writes.
inline constexpr int date = 64;
// A worker's password, in bytes of UTF-8 as the account store counts it.
inline constexpr int password = 256;
}  // namespace store_limit

// Code points, as the store counts.
int storeLength(const QString& text);
int storeLength(const std::string& utf8);

// Why text does not fit a stored attribute of limit code points, said at the field
// ("Firma: höchstens 255 Zeichen"); nothing when it fits.
std::optional<QString> storeLimitProblem(const QString& label, const QString& text, int limit);

}  // namespace korvanto
