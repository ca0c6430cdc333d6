#pragma once
// Invoices of several rates whose unrounded sums print a total one cent off the net and
// tax lines above it, with the figures a tax document has to show for them.
#include <string>
#include <vector>

#include "packages/invoice_repository/models/invoice_position.h"

namespace korvanto::test {

struct MixedRateLine {
  double count;
  double price;  // net for a business invoice, gross for a consumer one
  double rate;
};

struct MixedRateInvoice {
  const char* what;
  bool b2b;
  std::vector<MixedRateLine> lines;
  // As printed: net, then "rate|base|tax" per rate in order of first use, then total.
  std::string net;
  std::vector<std::vector<std::string>> taxes;
  std::string total;

  std::vector<InvoicePosition> positions() const {
    std::vector<InvoicePosition> out;
    long long number = 10;
    for (const auto& l : lines) {
      InvoicePosition p;
      p.number = number;
      number += 10;
      p.name = "Leistung " + std::to_string(p.number);
      p.count = l.count;
      (b2b ? p.b2b : p.b2c) = l.price;
      p.tax = l.rate;
      out.push_back(p);
    }
    return out;
  }
};

inline const std::vector<MixedRateInvoice>& mixedRateInvoices() {
  static const std::vector<MixedRateInvoice> cases{
      {"consumer, two rates",
       false,
       {{1, 728.05, 19}, {1, 30.80, 7}},
       "640,60",
       {{"19,00", "728,05", "116,24"}, {"7,00", "30,80", "2,01"}},
       "758,85"},
      {"business, two rates, half cents",
       true,
       {{1, 12.50, 19}, {1, 2.50, 7}},
       "15,00",
       {{"19,00", "12,50", "2,38"}, {"7,00", "2,50", "0,18"}},
       "17,56"},
      {"consumer, three rates, several lines per rate, 0 %",
       false,
       {{3, 19.99, 19}, {2, 4.35, 7}, {1, 12.00, 0}, {1, 89.90, 19}, {4, 0.95, 7}},
       "149,62",
       {{"19,00", "149,87", "23,93"}, {"7,00", "12,50", "0,82"}, {"0,00", "12,00", "0,00"}},
       "174,37"},
      {"business, three rates, several lines per rate, 0 %",
       true,
       {{2, 33.33, 19}, {5, 1.99, 7}, {1, 100.00, 0}, {3, 0.15, 19}},
       "177,06",
       {{"19,00", "67,11", "12,75"}, {"7,00", "9,95", "0,70"}, {"0,00", "100,00", "0,00"}},
       "190,51"},
      {"consumer, hours at a half cent",
       false,
       {{1.5, 45.33, 19}, {2, 9.99, 7}},
       "75,81",
       {{"19,00", "68,00", "10,86"}, {"7,00", "19,98", "1,31"}},
       "87,98"},
  };
  return cases;
}

}  // namespace korvanto::test
