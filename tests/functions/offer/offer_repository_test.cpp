#include <gtest/gtest.h>

#include <filesystem>

#include "functions/job/job_fixture.h"
#include "packages/offer_repository/appwrite_offer_repository.h"

namespace korvanto::test {
namespace {

// A client whose file deletions fail, as a lost connection would.
class NoDeleteClient : public EdgeClient {
 public:
  using EdgeClient::EdgeClient;
  void deleteFile(const std::string&, const std::string&) override {
    throw backend::BackendException(503, "general_unavailable", "Server nicht erreichbar");
  }
};

class OfferRepositoryTest : public ShopTest {
 protected:
  static Offer card(const std::string& name, bool available = true) {
    Offer o;
    o.offerName = name;
    o.line1 = "Displaytausch";
    o.line2 = "ab 79 €";
    o.line3 = "nur diese Woche";
    o.color1 = 0xff4042e2;
    o.color2 = 0x80e73a60;
    o.textColor = 0xffffffff;
    o.available = available;
    return o;
  }
  std::size_t pictureFiles() {
    const auto folder = std::filesystem::path(dir.path()) / "files" / ids::offerImages;
    if (!std::filesystem::exists(folder)) return 0;
    std::size_t n = 0;
    for (const auto& f : std::filesystem::directory_iterator(folder))
      if (f.path().filename().string()[0] != '.') ++n;
    return n;
  }
  bool pictureExists(const std::string& id) {
    try {
      storage().getFileDownload(ids::offerImages, id);
      return true;
    } catch (const backend::BackendException&) {
      return false;
    }
  }
};

TEST_F(OfferRepositoryTest, PicturesComeAndGoWithTheirOffers) {
  AppwriteOfferRepository repo(user);
  auto plain = repo.createOffer(card("Ohne Bild"), std::nullopt);
  EXPECT_EQ(plain.offerImageID, "n");
  EXPECT_EQ(pictureFiles(), 0u);
  EXPECT_EQ(plain.color2, 0x80e73a60u);

  auto pictured = repo.createOffer(card("Mit Bild"), "BILD1");
  ASSERT_TRUE(pictured.hasImage());
  EXPECT_EQ(storage().getFileDownload(ids::offerImages, pictured.offerImageID), "BILD1");

  // neither flag nor bytes: the picture stays
  auto same = repo.updateOffer(pictured, false, std::nullopt);
  EXPECT_EQ(same.offerImageID, pictured.offerImageID);

  // new bytes replace the picture
  auto replaced = repo.updateOffer(pictured, false, "BILD2");
  ASSERT_TRUE(replaced.hasImage());
  EXPECT_NE(replaced.offerImageID, pictured.offerImageID);
  EXPECT_FALSE(pictureExists(pictured.offerImageID));
  EXPECT_EQ(storage().getFileDownload(ids::offerImages, replaced.offerImageID), "BILD2");

  // the flag alone removes it
  auto removed = repo.updateOffer(replaced, true, std::nullopt);
  EXPECT_EQ(removed.offerImageID, "n");
  EXPECT_EQ(pictureFiles(), 0u);

  // deleting an offer whose picture is already gone still deletes the offer
  auto gone = repo.createOffer(card("Weg"), "BILD3");
  storage().deleteFile(ids::offerImages, gone.offerImageID);
  repo.deleteOffer(gone);
  repo.deleteOffer(plain);
  EXPECT_EQ(repo.listOffers().total, 1);
}

TEST_F(OfferRepositoryTest, AFailedWriteLeavesNeitherAPictureNorABrokenOffer) {
  AppwriteOfferRepository repo(user);
  auto offer = repo.createOffer(card("Karte"), "ALT");

  Offer missing = offer;
  missing.id = "00000000000000000000";
  EXPECT_THROW(repo.updateOffer(missing, false, "NEU"), backend::BackendException);
  EXPECT_EQ(pictureFiles(), 1u);  // the new picture was taken away again
  EXPECT_EQ(storage().getFileDownload(ids::offerImages, offer.offerImageID), "ALT");

  // the old picture cannot be deleted: the new one is still stored, the old one stays
  AppwriteOfferRepository offline(std::make_shared<NoDeleteClient>(user));
  auto replaced = offline.updateOffer(offer, false, "NEU");
  EXPECT_EQ(storage().getFileDownload(ids::offerImages, replaced.offerImageID), "NEU");
  EXPECT_TRUE(pictureExists(offer.offerImageID));
  // removing only: the offer keeps the picture it cannot lose
  auto kept = offline.updateOffer(replaced, true, std::nullopt);
  EXPECT_EQ(kept.offerImageID, replaced.offerImageID);
  offline.deleteOffer(kept);
  EXPECT_EQ(repo.listOffers().total, 0);
}

TEST_F(OfferRepositoryTest, ListsAndPictures) {
  AppwriteOfferRepository repo(user);
  std::vector<Offer> shown;
  for (int i = 0; i < 27; ++i) {
    auto o = repo.createOffer(
        card("Karte " + std::to_string(i), i % 2 == 0),
        i < 3 ? std::optional<std::string>("BILD" + std::to_string(i)) : std::nullopt);
    if (i < 3) shown.push_back(o);
  }
  auto page = repo.listOffers();
  EXPECT_EQ(page.total, 27);
  EXPECT_EQ(page.items.size(), 25u);
  EXPECT_EQ(repo.listOffers(25).items.size(), 2u);
  auto active = repo.listOffers(0, true);
  EXPECT_EQ(active.total, 14);
  for (const auto& o : active.items) EXPECT_TRUE(o.available);

  // a picture already at hand is not fetched again, one that is gone is left out
  storage().deleteFile(ids::offerImages, shown[2].offerImageID);
  auto images = repo.loadOfferImages(
      shown, std::map<std::string, std::string>{{shown[0].offerImageID, "SCHON DA"}});
  EXPECT_EQ(images, (std::map<std::string, std::string>{{shown[0].offerImageID, "SCHON DA"},
                                                        {shown[1].offerImageID, "BILD1"}}));
  EXPECT_TRUE(repo.loadOfferImages({card("ohne")}).empty());
}

TEST_F(OfferRepositoryTest, TheStreamSignalsChangesUntilCancelled) {
  AppwriteOfferRepository repo(user);
  std::mutex mutex;
  std::vector<std::optional<Offer>> seen;
  auto stream = repo.offer([&](std::optional<Offer> o) {
    std::lock_guard lock(mutex);
    seen.push_back(std::move(o));
  });
  auto created = repo.createOffer(card("Neu"), std::nullopt);
  ASSERT_TRUE(eventually([&] {
    std::lock_guard lock(mutex);
    return seen.size() == 1;
  }));
  EXPECT_EQ(seen[0], created);
  stream.cancel();
  EXPECT_FALSE(stream.active());
  stream.cancel();  // nothing left to close
}

}  // namespace
}  // namespace korvanto::test
