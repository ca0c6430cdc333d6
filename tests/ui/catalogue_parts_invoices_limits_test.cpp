// What the store keeps, said at the field: in the catalogue editors, the parts forms and
// the invoice editor a text one letter past its stored attribute's size is refused under
// its field in German when saving, every such field at once, the typing stays and
// nothing is written.
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTextEdit>
#include <functional>

#include "components/page_host.h"
#include "components/text_field.h"
#include "core/utils/store_limits.h"
#include "features/catalogue/blocs/add_condition_bloc.h"
#include "features/catalogue/blocs/device_bloc.h"
#include "features/catalogue/blocs/device_image_bloc.h"
#include "features/catalogue/blocs/error_bloc.h"
#include "features/catalogue/blocs/process_bloc.h"
#include "features/catalogue/blocs/status_bloc.h"
#include "features/catalogue/screens/add_condition_screen.h"
#include "features/catalogue/screens/add_device_screen.h"
#include "features/catalogue/screens/add_error_screen.h"
#include "features/catalogue/screens/add_process_screen.h"
#include "features/catalogue/screens/add_status_screen.h"
#include "features/catalogue/screens/device_images_screen.h"
#include "features/parts/blocs/part_details_bloc.h"
#include "features/parts/dialogs/edit_part_dialog.h"
#include "features/parts/dialogs/part_form.h"
#include "features/parts/dialogs/part_info_dialog.h"
#include "features/parts/screens/add_part_screen.h"
#include "packages/device_repository/appwrite_device_repository.h"
#include "packages/error_repository/appwrite_error_repository.h"
#include "packages/process_repository/appwrite_process_repository.h"
#include "packages/status_repository/appwrite_status_repository.h"
#include "ui/add_invoice_screen_fixture.h"
#include "ui/parts_fixture.h"
#include "ui/ui_fixture.h"

namespace korvanto::test {
namespace {

// The field holds limit letters and the user types one more at its end.
void limitsTypePast(CustomTextField* field, int limit) {
  ASSERT_NE(field, nullptr);
  field->setText(QString(limit, QLatin1Char('a')));
  field->editor()->setFocus();
  if (field->input())
    field->input()->end(false);
  else
    field->multilineInput()->moveCursor(QTextCursor::End);
  QTest::keyClick(field->editor(), 'b');
}

QString limitsTyped(int limit) {
  return QString(limit, QLatin1Char('a')) + QLatin1Char('b');
}

// A field to type past its limit: its objectName, the limit and the message under it.
struct LimitsOver {
  const char* field;
  int limit;
  QString message;
};

QString limitsMessage(const char* label, int limit) {
  return QStringLiteral("%1: höchstens %2 Zeichen").arg(QString::fromUtf8(label)).arg(limit);
}

// Types past every field's limit, presses save and checks each message and typing.
void limitsExpectRefused(QWidget* root, const std::vector<LimitsOver>& over,
                         const std::function<void()>& save) {
  for (const auto& o : over)
    limitsTypePast(root->findChild<CustomTextField*>(QString::fromLatin1(o.field) + "Field"),
                   o.limit);
  save();
  for (const auto& o : over) {
    SCOPED_TRACE(o.field);
    auto* field = root->findChild<CustomTextField*>(QString::fromLatin1(o.field) + "Field");
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->error(), o.message);
    EXPECT_EQ(field->text(), limitsTyped(o.limit));
    EXPECT_TRUE(field->isVisibleTo(root));
  }
}

class CatalogueStoreLimits : public UiTest {
 protected:
  std::unique_ptr<StackedPageHost> host;
  std::shared_ptr<AppwriteDeviceRepository> devices;
  std::shared_ptr<AppwriteErrorRepository> errors;

  void SetUp() override {
    UiTest::SetUp();
    devices = std::make_shared<AppwriteDeviceRepository>(user);
    errors = std::make_shared<AppwriteErrorRepository>(user);
  }
  void TearDown() override {
    host.reset();
    UiTest::TearDown();
  }
  // A new host for the next page, which is made on it.
  StackedPageHost& newHost() {
    host = std::make_unique<StackedPageHost>();
    return *host;
  }
  void showPage(QWidget* page) {
    host->addWidget(page);
    host->resize(1000, 900);
    host->show();
    QApplication::setActiveWindow(host.get());
  }
  long long documents(const char* collection) {
    return server->listDocuments(shopDb, collection, {}).total;
  }
};

// Every stored text of the catalogue editors, one editor opened per row; the fields
// named are typed past their limits together and the valid ones filled in before.
TEST_F(CatalogueStoreLimits, EveryEditorRefusesTextsPastTheStoreAtTheirFields) {
  const auto shortText = store_limit::shortText;
  // The page, and whether its container has handled all that was sent to it.
  struct Opened {
    QWidget* page;
    std::function<bool()> handled;
  };
  struct Row {
    const char* editor;
    std::function<Opened()> open;
    std::vector<std::pair<const char*, QString>> valid;
    std::vector<LimitsOver> over;
    std::vector<const char*> untouched;  // collections that must stay empty
  };
  auto plain = [this](auto bloc, auto* page) {
    showPage(page);
    return Opened{page, [bloc] { return waitUntilHandled(bloc); }};
  };
  auto device = [this] {
    auto bloc = std::make_shared<AddDeviceBloc>(std::nullopt, devices, errors);
    bloc->add(LoadErrors{});
    auto* page = new AddDeviceScreen(bloc, newHost());
    showPage(page);
    // Without the faults the form is not checked at all.
    EXPECT_TRUE(waitFor([bloc] { return bloc->state().extra.loaded; }));
    return Opened{page, [bloc] { return waitUntilHandled(bloc); }};
  };
  const std::vector<Row> rows{
      {"Fehler",
       [&] {
         auto bloc = std::make_shared<AddErrorBloc>(std::nullopt, errors);
         return plain(bloc, new AddErrorScreen(bloc, newHost()));
       },
       {{"addError.index", "1"}},
       {{"addError.name", shortText, limitsMessage("Bezeichnung", shortText)}},
       {ids::faults}},
      {"Zustand",
       [&] {
         auto bloc = std::make_shared<AddConditionBloc>(std::nullopt, conditionRepository());
         return plain(bloc, new AddConditionScreen(bloc, newHost()));
       },
       {{"addCondition.index", "1"}},
       {{"addCondition.name", shortText, limitsMessage("Bezeichnung", shortText)}},
       {ids::conditions}},
      {"Abwicklung",
       [&] {
         auto bloc = std::make_shared<AddProcessBloc>(
             std::nullopt, std::make_shared<AppwriteProcessRepository>(user));
         return plain(bloc, new AddProcessScreen(bloc, newHost()));
       },
       {{"addProcess.index", "1"}},
       {{"addProcess.name", shortText, limitsMessage("Bezeichnung", shortText)}},
       {ids::processes}},
      // Two at once: both marked.
      {"Status",
       [&] {
         auto bloc = std::make_shared<AddStatusBloc>(
             std::nullopt, std::make_shared<AppwriteStatusRepository>(user));
         return plain(bloc, new AddStatusScreen(bloc, newHost()));
       },
       {{"addStatus.index", "1"}, {"addStatus.repeatTime", "3"}},
       {{"addStatus.name", shortText, limitsMessage("Bezeichnung", shortText)},
        {"addStatus.emailText", store_limit::text, limitsMessage("E-Mail-Text", store_limit::text)}},
       {ids::statuses}},
      // A device refused writes no manufacturer either.
      {"Gerät: Gruppe",
       device,
       {{"addDevice.manufacturer", "Acme"}, {"addDevice.modell", "X1"}},
       {{"addDevice.group", shortText, limitsMessage("Gruppe", shortText)}},
       {ids::devices, ids::manufacturers}},
      {"Gerät: Marke und Modell",
       device,
       {{"addDevice.group", "Smartphone"}},
       {{"addDevice.manufacturer", shortText, limitsMessage("Marke", shortText)},
        {"addDevice.modell", shortText, limitsMessage("Modell", shortText)}},
       {ids::devices, ids::manufacturers}},
      // Each sub-group is stored on its own and has the limit to itself.
      {"Gerät: Untergruppe",
       device,
       {{"addDevice.group", "Smartphone"},
        {"addDevice.manufacturer", "Acme"},
        {"addDevice.modell", "X1"}},
       {{"addDevice.tags", shortText, limitsMessage("Untergruppe", shortText)}},
       {ids::devices, ids::manufacturers}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.editor);
    const Opened opened = row.open();
    for (const auto& [name, text] : row.valid)
      find<CustomTextField>(opened.page, QString::fromLatin1(name) + "Field")->setText(text);
    limitsExpectRefused(opened.page, row.over, [&] {
      QTest::mouseClick(find<QPushButton>(opened.page, QString::fromLatin1(row.over.front().field)
                                                               .section('.', 0, 0) +
                                                           ".save"),
                        Qt::LeftButton);
    });
    ASSERT_TRUE(opened.handled());
    for (const char* collection : row.untouched) EXPECT_EQ(documents(collection), 0) << collection;
    host.reset();
  }
}

// Sub-groups are counted one by one: many short ones together pass, where the line as
// a whole is longer than one stored text.
TEST_F(CatalogueStoreLimits, ManyShortSubGroupsAreSaved) {
  QStringList tags;
  for (int i = 0; i < 40; ++i) tags << QStringLiteral("Serie %1").arg(i, 3, 10, QLatin1Char('0'));
  const QString line = tags.join(QStringLiteral(", "));
  ASSERT_GT(line.size(), store_limit::shortText);
  auto bloc = std::make_shared<AddDeviceBloc>(std::nullopt, devices, errors);
  bloc->add(LoadErrors{});
  auto* page = new AddDeviceScreen(bloc, newHost());
  showPage(page);
  ASSERT_TRUE(waitFor([&] { return bloc->state().extra.loaded; }));
  for (const auto& [name, text] : std::vector<std::pair<const char*, QString>>{
           {"addDevice.group", "Smartphone"},
           {"addDevice.manufacturer", "Acme"},
           {"addDevice.modell", "X1"},
           {"addDevice.tags", line}})
    find<CustomTextField>(page, QString::fromLatin1(name) + "Field")->setText(text);
  QTest::mouseClick(find<QPushButton>(page, "addDevice.save"), Qt::LeftButton);
  ASSERT_EVENTUALLY_EQ(bloc->state().status, CatalogueEditorStatus::saved);
  const Json stored = server->listDocuments(shopDb, ids::devices, {}).documents.at(0);
  EXPECT_EQ(stored["tags"].size(), 40u);
}

// A logo's link keeps what the store keeps of a web address; a link stored as it is
// stays acceptable.
TEST_F(CatalogueStoreLimits, ALogoLinkStopsAtAWebAddressesLimit) {
  Device d;
  d.group = "Smartphone";
  d.manufacturer = "Acme";
  d.modell = "X1";
  devices->createDevice(d);
  std::string id;
  for (const auto& m : devices->listAllManufacturers()) id = m.id;
  auto bloc = std::make_shared<DeviceImageBloc>(devices);
  bloc->add(LoadManufacturers{});
  auto* screen = new DeviceImagesScreen(bloc, newHost());
  showPage(screen);
  ASSERT_TRUE(waitFor([&] { return screen->linkField(id) != nullptr; }));
  const std::string link = "deviceImages.link." + id;
  limitsExpectRefused(
      screen, {{link.c_str(), store_limit::url, limitsMessage("Acme", store_limit::url)}},
      [&] { QTest::mouseClick(find<QPushButton>(screen, "deviceImages.save"), Qt::LeftButton); });
  ASSERT_TRUE(waitUntilHandled(bloc));
  EXPECT_FALSE(devices->listAllManufacturers().at(0).imageUrl.has_value());
  host.reset();
  bloc->close();
}

class PartsStoreLimits : public PartsUiTest {
 protected:
  std::unique_ptr<QWidget> window;
  std::unique_ptr<StackedPageHost> host;

  void SetUp() override {
    PartsUiTest::SetUp();
    window = std::make_unique<QWidget>();
    window->resize(1000, 900);
    window->show();
  }
  void TearDown() override {
    host.reset();
    window.reset();
    PartsUiTest::TearDown();
  }
};

// The product editor: each text the product stores, its description at its counter; a
// service's hidden storage comes back with its message. Nothing is written.
TEST_F(PartsStoreLimits, TheProductEditorRefusesTextsPastTheStoreAndWritesNothing) {
  const int shortText = store_limit::shortText;
  Part p = product("E-1");
  p.useSerial = false;
  deliver(p, 1);
  const Json before = server->getDocument(shopDb, ids::parts, p.id, {});
  struct Row {
    std::vector<LimitsOver> over;
    bool service = false;
  };
  const std::vector<Row> rows{
      {{{"editPart.name", shortText, limitsMessage("Produktbezeichnung", shortText)}}},
      {{{"editPart.number", shortText, limitsMessage("Produktnummer", shortText)}}},
      {{{"editPart.description", 1000,
         QStringLiteral("Produktbeschreibung darf höchstens 1000 Zeichen lang sein")}}},
      {{{"editPart.quality", shortText, limitsMessage("Qualität", shortText)},
        {"editPart.storage", shortText, limitsMessage("Lager", shortText)}}},
      {{{"editPart.storage", shortText, limitsMessage("Lager", shortText)}}, true},
  };
  auto bloc = std::make_shared<PartDetailsBloc>(devices, parts,
                                                PartDetailsArgs{.taxes = taxes, .part = stored(p.id)});
  for (const auto& row : rows) {
    SCOPED_TRACE(row.over.front().field);
    auto* dialog = showEditPartDialog(window.get(), bloc, {}, {});
    ASSERT_TRUE(waitFor([&] { return dialog->isVisible(); }));
    // Typed first, then the product made a service, which hides the storage.
    limitsExpectRefused(dialog, row.over, [&] {
      if (row.service) dialog->form()->serviceSwitch()->click();
      QTest::mouseClick(find<QPushButton>(dialog, "editPart.save"), Qt::LeftButton);
    });
    ASSERT_TRUE(waitUntilHandled(bloc));
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(server->getDocument(shopDb, ids::parts, p.id, {}), before);
    delete dialog;  // closing it would ask whether to drop the typing
  }
  bloc->close();
}

// The delivery intake: a new product's line is not taken past its limits; supplier and
// delivery note number, which every unit carries, are both marked and nothing is booked.
TEST_F(PartsStoreLimits, TheIntakeRefusesTextsPastTheStoreAndBooksNothing) {
  const int shortText = store_limit::shortText;
  auto bloc = std::make_shared<AddPartBloc>(true, devices, parts, taxes);
  host = std::make_unique<StackedPageHost>();
  host->addWidget(new QWidget);
  host->resize(1100, 800);
  host->show();
  auto* screen = new AddPartScreen(bloc, {}, *host);
  host->openPage(screen);

  auto* form = showPartInfoDialog(screen, bloc, {}, std::nullopt);
  ASSERT_TRUE(waitFor([&] { return form->isVisible(); }));
  find<CustomTextField>(form, "partForm.numberField")->setText("N-1");
  find<CustomTextField>(form, "partForm.countField")->setText("1");
  limitsExpectRefused(form, {{"partForm.name", shortText, limitsMessage("Produktbezeichnung", shortText)}},
                      [&] { QTest::mouseClick(find<QPushButton>(form, "partForm.add"), Qt::LeftButton); });
  ASSERT_TRUE(waitUntilHandled(bloc));
  EXPECT_EQ(bloc->state().lineCount(), 0u);
  form->findChild<CustomTextField*>("partForm.nameField")->setText("Akku");
  QTest::mouseClick(find<QPushButton>(form, "partForm.add"), Qt::LeftButton);
  ASSERT_TRUE(waitFor([&] { return bloc->state().lineCount() == 1; }));

  const long long units = unitCount();
  limitsExpectRefused(screen,
                      {{"addPart.supplier", shortText, limitsMessage("Lieferant", shortText)},
                       {"addPart.deliveryNoteNumber", shortText,
                        limitsMessage("Lieferscheinnummer", shortText)}},
                      [&] { QTest::mouseClick(find<QPushButton>(screen, "addPart.save"), Qt::LeftButton); });
  ASSERT_TRUE(waitUntilHandled(bloc));
  EXPECT_EQ(unitCount(), units);
  EXPECT_EQ(productCount(), 0);
  EXPECT_TRUE(bloc->state().bookable());
  bloc->close();
}

class InvoiceStoreLimits : public AddInvoiceScreenFixture {};

// The invoice's own texts: the tax id, and introduction and free text together.
TEST_F(InvoiceStoreLimits, TheInvoiceTextsStopAtTheStoreAndNothingIsSaved) {
  const std::vector<std::vector<LimitsOver>> rows{
      {{"invoice.taxId", store_limit::shortText, limitsMessage("Steuer-ID", store_limit::shortText)}},
      {{"invoice.header", store_limit::text, limitsMessage("Einleitung", store_limit::text)},
       {"invoice.freeText", store_limit::text, limitsMessage("Freitext", store_limit::text)}},
  };
  // Online, so that the introduction is shown.
  online = true;
  const long long counted = counter();
  for (const auto& row : rows) {
    SCOPED_TRACE(row.front().field);
    show(LoadInvoiceById{.job = std::vector<Job>{Job{}}, .customer = unmailed,
                         .positions = std::vector<InvoicePosition>{lineOf(10, std::nullopt, {}, 1, 50)}});
    limitsExpectRefused(screen, row, [&] { click(screen, "invoice.save"); });
    ASSERT_TRUE(waitUntilHandled(bloc));
    // Not even the draft question came.
    EXPECT_TRUE(CustomDialog::openDialogs().isEmpty());
    EXPECT_EQ(invoiceCount(), 0);
    EXPECT_EQ(counter(), counted);
    host.reset();
    bloc->close();
  }
}

// One line is stored as one text: its name stops at a one-line text, its description at
// what the rest of the line leaves. Exactly that much is saved and stored.
TEST_F(InvoiceStoreLimits, ALineHoldsWhatItsStoredTextLeavesForTheDescription) {
  show(LoadInvoiceById{.job = std::vector<Job>{Job{}}, .customer = unmailed});
  click(screen, "invoice.addPosition");
  auto* d = dialog("invoicePosition");
  ASSERT_NE(d, nullptr);
  find<CustomTextField>(d, "invoicePosition.b2cField")->setText("10");
  limitsExpectRefused(
      d, {{"invoicePosition.name", store_limit::shortText,
           limitsMessage("Bezeichnung", store_limit::shortText)}},
      [&] { click(d, "invoicePosition.save"); });
  find<CustomTextField>(d, "invoicePosition.nameField")->setText("Arbeitszeit");

  auto* description = find<CustomTextField>(d, "invoicePosition.descriptionField");
  limitsTypePast(description, store_limit::text);
  click(d, "invoicePosition.save");
  const auto said = QRegularExpression(QStringLiteral("^Beschreibung: höchstens (\\d+) Zeichen$"))
                        .match(description->error());
  ASSERT_TRUE(said.hasMatch()) << description->error().toStdString();
  const int room = said.captured(1).toInt();
  EXPECT_LT(room, store_limit::text);
  EXPECT_EQ(description->text(), limitsTyped(store_limit::text));
  // One letter more than said is still refused; what was said is taken.
  limitsTypePast(description, room);
  click(d, "invoicePosition.save");
  EXPECT_EQ(description->error(), limitsMessage("Beschreibung", room));
  ASSERT_TRUE(waitUntilHandled(bloc));
  EXPECT_TRUE(bloc->state().positions.empty());
  description->setText(QString(room, QLatin1Char('a')));
  click(d, "invoicePosition.save");
  ASSERT_TRUE(waitFor([&] { return bloc->state().positions.size() == 1; }));

  // The dialog gone, the focus came back to the customer field and left it empty-handed.
  bloc->add(InvoiceChangeData{.customer = unmailed});
  ASSERT_TRUE(waitUntilHandled(bloc));
  click(screen, "invoice.save");
  ASSERT_TRUE(waitFor([&] { return invoiceCount() == 1; })) << bloc->state().message.value_or("-");
  const Json stored = server->listDocuments(shopDb, ids::invoices, {}).documents.at(0);
  const std::string line = stored["positions"].at(0).get<std::string>();
  EXPECT_EQ(storeLength(line), store_limit::text);
  EXPECT_EQ(Json::parse(line)["description"], std::string(room, 'a'));
}

}  // namespace
}  // namespace korvanto::test
