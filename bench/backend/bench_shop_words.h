/*
 * Holds fixed word tables and two helpers that draw from them with the caller's std::mt19937. Both
 * helpers advance that generator, so a seed yields the same records only while the order of the
 * calls and the length of the tables stay the same.
 */
#pragma once
// The words and dates the backend benchmarks fill their shop with, so the embedded and
// the remote figures are taken on the same kind of data.
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace korvanto::bench_shop {

inline const std::vector<std::string> kSearchAttributes = {
    "jobNumber_text", "customerName", "customerPhone", "imei",  "manufacturer",
    "model",          "status",       "errorText",     "notes", "customerEmail"};

inline const char* const firstNames[] = {
    "Anna",  "Ben",   "Clara", "David", "Emma", "Felix", "Greta", "Hans", "Ida",  "Jonas",
    "Karla", "Lukas", "Mia",   "Noah",  "Olga", "Paul",  "Rita",  "Sven", "Tina", "Uwe"};
inline const char* const lastNames[] = {
    "Müller", "Schmidt",  "Schneider", "Fischer", "Weber", "Meyer", "Wagner",   "Becker",
    "Schulz", "Hoffmann", "Koch",      "Richter", "Klein", "Wolf",  "Schröder", "Neumann"};
inline const char* const makers[] = {"Apple",   "Samsung", "Huawei",   "Xiaomi", "Google",
                                     "OnePlus", "Sony",    "Motorola", "Nokia",  "Oppo"};
inline const char* const models[] = {"iPhone 12", "iPhone 13 Pro", "Galaxy S21", "Galaxy A52",
                                     "P30 Lite",  "Redmi Note 10", "Pixel 6",    "Nord 2",
                                     "Xperia 5",  "Moto G9"};
inline const char* const statuses[] = {"Angenommen", "In Reparatur", "Warten auf Teile",
                                       "Fertig",     "Abgeholt",     "KVA angefordert"};
inline const char* const faults[] = {"Display gebrochen",   "Akku schwach",    "Ladebuchse defekt",
                                     "Wasserschaden",       "Kamera unscharf", "Lautsprecher leise",
                                     "Backcover gebrochen", "startet nicht"};
inline const char* const cities[] = {"Berlin",  "Hamburg", "München", "Köln",
                                     "Leipzig", "Dresden", "Bremen",  "Hannover"};

// N is deduced from the array, so the index stays in range whatever the table's length. With the
// 20 first names, a draw of 45 gives 45 % 20 = 5, "Felix".
template <std::size_t N>
std::string pick(std::mt19937& r, const char* const (&list)[N]) {
  return list[r() % N];
}

// A date between 2020 and 2024 in the records' text form.
inline std::string date(std::mt19937& r) {
  char buf[32];
  // Days stop at 28 so that each date exists in any month, February included; hours run from 8 to
  // 17.
  unsigned year = 20 + r() % 5, month = 1 + r() % 12, day = 1 + r() % 28, hour = 8 + r() % 10,
           minute = r() % 60;
  // Zero padding keeps all fields at a fixed width, so text order is time order. Year 23, month 7,
  // day 10, hour 9 and minute 5 give "2023-07-10T09:05:00.000".
  std::snprintf(buf, sizeof buf, "20%02u-%02u-%02uT%02u:%02u:00.000", year, month, day, hour,
                minute);
  return buf;
}

}  // namespace korvanto::bench_shop
