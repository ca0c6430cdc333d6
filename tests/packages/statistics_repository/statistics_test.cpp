#include <gtest/gtest.h>

#include "core/clock.h"
#include "core/date_time.h"
#include "packages/statistics_repository/models/statistic_document.h"

namespace korvanto {
namespace {

std::int64_t localMicros(int y, int m, int d) {
  return DateTime::local(y, m, d, 12).microsecondsSinceEpoch();
}

TEST(StatisticDocumentRecord, NearlyEmptyDocumentReadsAsZeros) {
  const auto d = StatisticDocumentEntity::fromJson(Json::parse(R"({"year":2024,"$id":"s24"})"));
  EXPECT_EQ(d.openInvoices, 0);
  EXPECT_EQ(d.openSum, 0.0);
  EXPECT_EQ(d.sales, std::vector<double>(12, 0.0));
  EXPECT_EQ(d.newCustomers, std::vector<long long>(12, 0));
  EXPECT_EQ(d.newJobs, std::vector<long long>(12, 0));
  EXPECT_EQ(d.projectedSales, 0.0);
  EXPECT_EQ(d.warningParts, 0);
  EXPECT_EQ(d.mostCommonPlz, "");
  EXPECT_TRUE(d.workerStatistics.empty());
  EXPECT_TRUE(d.workers.empty());
  EXPECT_EQ(d.id, "s24");
  EXPECT_THROW(StatisticDocumentEntity::fromJson(Json::parse(R"({"year":2024})")), TypeError);
}

TEST(StatisticDocumentRecord, SeriesFilledToTwelveNeverCut) {
  const auto d = StatisticDocumentEntity::fromJson(Json::parse(
      R"({"sales":[12,0.5],"newCustomers":[1,2,3],"newJobs":[1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1],"$id":"s"})"));
  ASSERT_EQ(d.sales.size(), 12u);
  EXPECT_EQ(d.sales[0], 12.0);
  EXPECT_EQ(d.sales[1], 0.5);
  EXPECT_EQ(d.newCustomers, (std::vector<long long>{1, 2, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(d.newJobs.size(), 24u);
  // a whole-number series holding a fraction is unreadable
  EXPECT_THROW(StatisticDocumentEntity::fromJson(Json::parse(R"({"newJobs":[1.5],"$id":"s"})")),
               TypeError);
}

TEST(StatisticDocumentRecord, YearDefaultsToTheCurrentYear) {
  ManualClock clock(localMicros(2031, 5, 2));
  EXPECT_EQ(StatisticDocumentEntity::fromJson(Json::parse(R"({"$id":"s"})")).year, 2031);
}

TEST(StatisticDocumentRecord, WorkersOrderedByTheCurrentMonth) {
  const Json doc = Json::parse(R"({"workerStatistics":"{\"a\":[1],\"b\":[0,0,3]}","$id":"s"})");
  {
    ManualClock clock(localMicros(2024, 3, 10));
    EXPECT_EQ(StatisticDocumentEntity::fromJson(doc).workers, (std::vector<std::string>{"b", "a"}));
  }
  ManualClock clock(localMicros(2024, 1, 10));
  const auto d = StatisticDocumentEntity::fromJson(doc);
  EXPECT_EQ(d.workers, (std::vector<std::string>{"a", "b"}));
  ASSERT_EQ(d.workerStatistics.size(), 2u);
  EXPECT_EQ(d.workerStatistics[1].second.size(), 12u);
}

TEST(StatisticDocumentRecord, WrittenBackAsRead) {
  const std::string stored =
      R"({"year":2024,"openInvoices":3,"openSum":250.5,"sales":[1.0,2.5,0.0,0.0,0.0,0.0,0.0,0.0,0.0,0.0,0.0,0.0],"projectedSales":99.0,"newCustomers":[1,0,0,0,0,0,0,0,0,0,0,0],"newJobs":[0,0,0,0,0,0,0,0,0,0,0,4],"warningParts":2,"mostCommonPlz":"10115","workerStatistics":"{\"w2\":[0,0,0,0,0,0,0,0,0,0,0,0],\"w1\":[5,0,0,0,0,0,0,0,0,0,0,0]}"})";
  Json doc = Json::parse(stored);
  doc["$id"] = "s24";
  const auto e = StatisticDocumentEntity::fromJson(doc);
  EXPECT_EQ(e.toJson().dump(), stored);
  const auto screen = StatisticDocument::fromEntity(e);
  EXPECT_EQ(screen.toEntity(), e);
  // the stored form ignores the id, the screen form does not
  auto other = e;
  other.id = "x";
  EXPECT_EQ(other, e);
  EXPECT_NE(StatisticDocument::fromEntity(other), screen);
}

TEST(StatisticDocumentRecord, ValueOfEachCategory) {
  const auto d = StatisticDocument::fromEntity(StatisticDocumentEntity::fromJson(Json::parse(
      R"({"openInvoices":3,"mostCommonPlz":"10115","workerStatistics":"{\"w\":[2]}","$id":"s"})")));
  EXPECT_EQ(d.value(StatisticsCategory::openInvoices), 3);
  EXPECT_EQ(d.value(StatisticsCategory::mostCommonPlz), "10115");
  EXPECT_EQ(d.value(StatisticsCategory::sales).size(), 12u);
  EXPECT_TRUE(d.value(StatisticsCategory::workerStatistics).is_object());
  EXPECT_EQ(d.value(StatisticsCategory::workerStatistics)["w"][0], 2);
  for (auto c : {StatisticsCategory::mostCommonError, StatisticsCategory::mostCommonManufacturer,
                 StatisticsCategory::customerCount, StatisticsCategory::supplierCount})
    EXPECT_TRUE(d.value(c).is_null()) << categoryName(c);
}

TEST(StatisticsCategories, NamesLabelsAndStoreFlags) {
  EXPECT_EQ(attributeToGerman.size(), 13u);
  EXPECT_EQ(attributeToGerman.at(StatisticsCategory::warningParts), "Teilebestand grenzwertig");
  EXPECT_EQ(categoryName(StatisticsCategory::workerStatistics), "workerStatistics");
  int inStore = 0;
  for (int i = 0; i < kStatisticsCategoryCount; ++i)
    inStore += isStoredInStore(static_cast<StatisticsCategory>(i));
  EXPECT_EQ(inStore, 2);
  EXPECT_TRUE(isStoredInStore(StatisticsCategory::supplierCount));
  EXPECT_FALSE(isStoredInStore(StatisticsCategory::sales));
}

}  // namespace
}  // namespace korvanto
