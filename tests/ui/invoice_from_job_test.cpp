// The lines the job editor proposes for a job's first invoice add up to what the
// customer agreed to, each price as it was quoted: gross, or net from an estimate so made.
#include <gtest/gtest.h>

#include "ui/add_job_bloc_fixture.h"

namespace korvanto::test {
namespace {

// Each case stores a job with faults, lets the job editor propose invoice lines for it and
// compares those lines with the price that should win. The two faults carry fixed ids because the
// phone's catalogue prices refer to a fault by id, while the proposed lines show its name.
class InvoiceFromJob : public AddJobEditor {
 protected:
  Error display, battery;

  void SetUp() override {
    AddJobEditor::SetUp();
    display.id = "f-display";
    display.name = "Display defekt";
    battery.id = "f-battery";
    battery.name = "Akku schwach";
  }

  // The phone with the catalogue's prices for display and battery (none: no entry).
  void priceThePhone(std::optional<double> displayPrice, std::optional<double> batteryPrice) {
    // The list replaces all prices on the phone, so a case without catalogue prices also clears
    // those of the case before it.
    std::vector<ErrorPrice> prices;
    if (displayPrice) prices.push_back({display.id, *displayPrice, true});
    if (batteryPrice) prices.push_back({battery.id, *batteryPrice, true});
    Device before = phone;
    phone.errorPrices = prices;
    // The stored device is kept, so the next case's update starts from the current record and not
    // from an outdated copy.
    phone = repos.device->updateDevice(phone, before);
  }

  std::vector<InvoicePosition> proposedLines(const Job& job) {
    openExisting(job);
    // States seen while the job was opened are dropped first, so the wait below is for the dialog
    // this request brings up.
    forgetSeen();
    bloc->add(LoadInvoices{.showIMEI = true});
    EXPECT_TRUE(waitSeen(AddJobStatus::showInvoiceDialog));
    // Missing positions become an empty list, which then fails the caller's size check instead of
    // reading an empty optional.
    return bloc->state().positions.value_or(std::vector<InvoicePosition>{});
  }

  // Stores an estimate for the job with one optional position of 20. With a price of 100 and the
  // option chosen, the customer agreed to 120.
  Kva estimateFor(const Job& job, StatusType type, double price, bool optionChosen,
                  bool net = false) {
    Kva k;
    k.jobId = job.id;
    k.customerId = customer.id;
    k.jobNumber = job.number;
    k.kvaPrice = price;
    k.kvaDescription = "Display und Akku";
    k.optionalPositions = {{OptionalPosition{"Schutzglas", 20, std::nullopt, optionChosen}}};
    k.status = "Beantwortet";
    k.statusType = type;
    k.kvaNetto = net;
    k.version = 0;
    k.date = DateTime::local(2026, 3, 1, 10);
    return repos.kva->createKva(k);
  }
};

// The cases fix the order of precedence: a typed price beats an accepted estimate, which beats the
// catalogue. Lines are split per fault only when catalogue prices apply and do not contradict a
// typed price: 49.9 + 29.9 = 79.8 gives two lines, while a typed 75 gives one line naming both
// faults.
TEST_F(InvoiceFromJob, LinesAddUpToTheAgreedPrice) {
  struct Case {
    const char* why;
    std::optional<double> displayPrice, batteryPrice;  // the catalogue's
    std::vector<Error> faults;
    // Empty means nothing was typed; 0.0 is a real price, that of a free repair.
    std::optional<double> typed;                       // the job's price box
    std::optional<StatusType> estimate;                // the newest estimate: 100 + option 20
    std::vector<double> lines;                         // the proposed prices, in order
    std::vector<std::string> faultLines;               // the fault part of each line's name
    bool netEstimate = false;                          // the estimate's prices are net
  };
  const std::vector<Case> cases = {
      {"price typed on the job, no catalogue price", std::nullopt, std::nullopt, {battery}, 79.0,
       std::nullopt, {79.0}, {"Akku schwach"}},
      {"catalogue prices only", 49.9, 29.9, {display, battery}, std::nullopt, std::nullopt,
       {49.9, 29.9}, {"Display defekt", "Akku schwach"}},
      {"typed and catalogue agree: the catalogue splits it", 49.9, 29.9, {display, battery}, 79.8,
       std::nullopt, {49.9, 29.9}, {"Display defekt", "Akku schwach"}},
      {"typed and catalogue differ: one line at the typed price", 49.9, 29.9, {display, battery},
       75.0, std::nullopt, {75.0}, {"Display defekt, Akku schwach"}},
      {"a typed price of nothing (free repair) still counts", 49.9, std::nullopt, {display}, 0.0,
       std::nullopt, {0.0}, {"Display defekt"}},
      {"an accepted estimate with its chosen option", 49.9, 29.9, {display, battery},
       std::nullopt, StatusType::kvaAccepted, {120.0}, {"Display defekt, Akku schwach"}},
      {"an estimate still asked binds nothing yet", 49.9, 29.9, {display, battery}, std::nullopt,
       StatusType::kvaAsked, {49.9, 29.9}, {"Display defekt", "Akku schwach"}},
      {"the typed price before an accepted estimate", 49.9, 29.9, {display, battery}, 99.0,
       StatusType::kvaAccepted, {99.0}, {"Display defekt, Akku schwach"}},
      {"an accepted net estimate: one net line, though the gross catalogue says 120 too", 100,
       20, {display, battery}, std::nullopt, StatusType::kvaAccepted, {120.0},
       {"Display defekt, Akku schwach"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    priceThePhone(c.displayPrice, c.batteryPrice);
    Job job = storedJob(accepted, [&](Job& j) {
      j.error = c.faults;
      j.jobSum = c.typed;
    });
    // The estimate hangs on this case's own job, so estimates from earlier cases do not apply to
    // it.
    if (c.estimate) estimateFor(job, *c.estimate, 100, true, c.netEstimate);
    const auto lines = proposedLines(job);
    // The loop below indexes the expected lists by the same position, so a differing count has to
    // end the test here.
    ASSERT_EQ(lines.size(), c.lines.size());
    double sum = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const bool net = c.netEstimate;
      // No expected price is negative, so a missing price shows up as -1 and fails.
      EXPECT_DOUBLE_EQ((net ? lines[i].b2b : lines[i].b2c).value_or(-1), c.lines[i]) << i;
      // The other price comes with the line's rate in the invoice editor; nothing is both.
      EXPECT_FALSE(net ? lines[i].b2c : lines[i].b2b) << i;
      EXPECT_EQ(lines[i].quote,
                net ? InvoicePosition::Quote::net : InvoicePosition::Quote::gross);
      EXPECT_EQ(lines[i].name, "Smartphone   Acme One\n" + c.faultLines[i]);
      EXPECT_EQ(lines[i].description,
                "Auftragsnummer: " + job.number + "\nIMEI / Seriennummer: 351234567890123");
      sum += (net ? lines[i].b2b : lines[i].b2c).value_or(0);
    }
    // This asks whether a price was typed, not whether it is above zero, so the free repair is
    // checked as well.
    if (c.typed) {
      // Split prices are added as doubles, so 49.9 + 29.9 may miss 79.8 by a rounding error.
      EXPECT_NEAR(sum, *c.typed, 0.001);
    }
  }
}

}  // namespace
}  // namespace korvanto::test
