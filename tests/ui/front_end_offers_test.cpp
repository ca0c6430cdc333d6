// The offer list and editor on the shop's real offers and pictures: realtime updates,
// what a save does to the stored picture, pictures that cannot be used, deleting.
#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QImage>

#include "components/page_host.h"
#include "features/front_ends/offers/screens/add_offer_screen.h"
#include "features/front_ends/offers/screens/offers_screen.h"
#include "ui/front_end_fixture.h"

namespace korvanto::test {
namespace {

// Encodes a small one-coloured picture in memory, so no picture file has to lie beside the tests.
// Red is used for the picture an offer already has, blue for one chosen later.
std::string offerPng(QColor colour) {
  QImage image(32, 18, QImage::Format_ARGB32);
  image.fill(colour);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes.toStdString();
}

// Offers are created through the real repository and edited through the bloc, but stored() and
// fileExists() ask the server directly. A test thus sees what was really written and not what the
// editor believes.
class OffersTest : public FrontEndTest {
 protected:
  std::shared_ptr<AppwriteOfferRepository> repo;

  void SetUp() override {
    FrontEndTest::SetUp();
    repo = std::make_shared<AppwriteOfferRepository>(user);
  }

  Offer stored(const std::string& id) {
    return Offer::fromEntity(
        OfferEntity::fromJson(server->getDocument(shopDb, ids::offers, id, {})));
  }
  // The file is closed when f goes out of scope on return, so its content is complete before
  // anyone opens the returned path.
  QString writeFile(const std::string& name, const std::string& bytes) {
    const QString path = QString::fromStdString(dir.path() + "/" + name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes.data(), static_cast<qint64>(bytes.size()));
    return path;
  }
  // Hands back what the repository returned and not the local offer, because the tests need the id
  // and the offerImageID given on creation.
  Offer withPicture() {
    Offer o;
    o.offerName = "Akku";
    o.line1 = "Akku-Tausch";
    o.available = true;
    return repo->createOffer(o, offerPng(Qt::red));
  }
  std::shared_ptr<AddOfferBloc> editor(const std::optional<Offer>& offer,
                                       const std::optional<std::string>& image) {
    // In inline mode add() handles the event before it returns, so the tests read the state and
    // the server on the very next line without waiting.
    return std::make_shared<AddOfferBloc>(0xFF4042E2u, 0xFF00897Bu, repo, offer, image,
                                          BlocOptions{.inlineMode = true});
  }
};

TEST_F(OffersTest, TheListFollowsOffersWrittenElsewhere) {
  auto bloc = startOfferBloc(repo);
  StackedPageHost host;
  auto* list = new OffersScreen(bloc, {});
  host.addWidget(list);
  host.resize(1100, 700);
  host.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
  // The first load has to be over before the offer is written. Otherwise that load could bring the
  // offer along, and the test would say nothing about realtime updates.
  ASSERT_EVENTUALLY_EQ(bloc->state().status, OfferStatus::loaded);
  EXPECT_EQ(list->tileCount(), 0);

  Offer o;
  o.offerName = "Display";
  o.line2 = "Display 20 % günstiger";
  // Written through the second client, past the list's own bloc and repository. Nothing reloads
  // the list afterwards, so the tile can only come from the realtime event.
  AppwriteOfferRepository(counter).createOffer(o, std::nullopt);
  EXPECT_EVENTUALLY_EQ(list->tileCount(), 1);
  bloc->close();
}

TEST_F(OffersTest, ASaveChangesTheStoredPictureOnlyWhenThePictureWasChanged) {
  struct Case {
    const char* what;
    bool listHadBytes;  // the list could download the picture
    bool remove;
    bool choose;
    bool keepsFile;
    bool newFile;
  };
  // In the second case the offer has a stored picture but the editor got no bytes for it. Missing
  // bytes must not be taken for a removal, so the file stays.
  for (const Case& c : {Case{"unverändert", true, false, false, true, false},
                        Case{"Bild nicht geladen", false, false, false, true, false},
                        Case{"Bild löschen", true, true, false, false, false},
                        Case{"neues Bild", true, false, true, false, true},
                        Case{"löschen, dann neues Bild", true, true, true, false, true}}) {
    const Offer offer = withPicture();
    const std::string oldFile = offer.offerImageID;
    auto e = editor(offer, c.listHadBytes ? std::optional(offerPng(Qt::red)) : std::nullopt);
    e->add(InitializedOffers{});
    if (c.remove) e->add(RemoveImage{});
    if (c.choose) e->add(UploadImage{writeFile("neu.png", offerPng(Qt::blue)).toStdString()});
    // The edited offer still carries the old offerImageID in every case, so a changed id in the
    // stored document comes from the editor's handling of the picture and not from the offer
    // passed in.
    Offer edited = offer;
    edited.line1 = "Akku-Tausch 39 €";
    e->add(EditOffer{edited});
    ASSERT_EQ(e->state().status, AddOfferStatus::saved) << c.what;
    const Offer after = stored(offer.id);
    EXPECT_EQ(after.line1, "Akku-Tausch 39 €") << c.what;
    EXPECT_EQ(fileExists(ids::offerImages, oldFile), c.keepsFile) << c.what;
    if (c.keepsFile) {
      EXPECT_EQ(after.offerImageID, oldFile) << c.what;
    } else if (!c.newFile) {
      // An offer without a picture is stored with the id "n", not with an empty one.
      EXPECT_EQ(after.offerImageID, "n") << c.what;
    }
    if (c.newFile) {
      EXPECT_NE(after.offerImageID, oldFile) << c.what;
      EXPECT_TRUE(fileExists(ids::offerImages, after.offerImageID)) << c.what;
    }
    e->close();
  }
}

TEST_F(OffersTest, AFileThatIsNoPictureOrTooLargeIsRefusedAndThePictureStays) {
  const Offer offer = withPicture();
  const std::string picture = offerPng(Qt::red);
  auto e = editor(offer, picture);
  struct Case {
    QString path;
    std::string why;
  };
  // One byte over the limit is the smallest size that is refused. The content is no picture
  // either, so the message expected for it also shows that the size is judged before the content.
  const std::string big(static_cast<std::size_t>(kOfferPictureLimit) + 1, 'x');
  for (const Case& c :
       {Case{writeFile("notiz.png", "kein Bild"), "Die Datei ist kein lesbares Bild"},
        Case{writeFile("riesig.png", big), "Die Datei ist größer als 10 MB"},
        Case{QString(), "Es wurde keine Datei ausgewählt"}}) {
    // All three files go to the same editor, so each refusal also has to leave it usable for the
    // next choice and for the save at the end.
    e->add(UploadImage{c.path.toStdString()});
    EXPECT_EQ(e->state().status, AddOfferStatus::error) << c.why;
    EXPECT_EQ(e->state().message,
              "Ausgewähltes Bild kann nicht verwendet werden (" + c.why + ")");
    EXPECT_TRUE(e->state().messageOverride);
    EXPECT_EQ(e->state().image, picture);
  }
  // Saving afterwards leaves the stored picture alone.
  e->add(EditOffer{offer});
  EXPECT_EQ(stored(offer.id).offerImageID, offer.offerImageID);
  e->close();
}

TEST_F(OffersTest, TheEditorClosesAfterADeleteAndStaysWithItsFailure) {
  StackedPageHost host;
  host.addWidget(new QWidget);
  host.resize(1000, 700);
  host.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));

  Offer ghost = withPicture();
  server->deleteDocument(shopDb, ids::offers, ghost.id);  // gone meanwhile
  // This bloc runs without inline mode, as on the real page, so the outcome of each delete has to
  // be waited for.
  auto failing = std::make_shared<AddOfferBloc>(0u, 0u, repo, ghost, std::nullopt);
  // A QPointer turns null when its widget is destroyed, which is how the test tells a closed page
  // from one that stayed open.
  QPointer<AddOfferScreen> page(new AddOfferScreen(failing));
  host.openPage(page);
  failing->add(DeleteOffer{ghost});
  ASSERT_EVENTUALLY_EQ(failing->state().status, AddOfferStatus::error);
  // rfind() with start 0 can only match at the beginning, so a result of 0 means that the message
  // starts with this text.
  EXPECT_EQ(failing->state().message->rfind("Beim Löschen des Angebots ist ein Fehler aufgetreten (", 0),
            0u);
  EXPECT_FALSE(page.isNull());
  host.closePage(page);
  failing->close();

  const Offer offer = withPicture();
  auto deleting = std::make_shared<AddOfferBloc>(0u, 0u, repo, offer, std::nullopt);
  QPointer<AddOfferScreen> second(new AddOfferScreen(deleting));
  host.openPage(second);
  deleting->add(DeleteOffer{offer});
  ASSERT_TRUE(waitFor([&] { return second.isNull(); }));
  // Deleting the offer also removes its picture from the bucket, so no file without an offer is
  // left behind.
  EXPECT_FALSE(fileExists(ids::offerImages, offer.offerImageID));
  deleting->close();
}

}  // namespace
}  // namespace korvanto::test
