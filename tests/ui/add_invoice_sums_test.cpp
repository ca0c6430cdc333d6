// The invoice editor's figures from the lines a user types to the printed invoice and the
// accounting service's body: mixed rates that add up to the cent, the delivery date shown
// beside its switch, typed prices that survive a switch of the customer kind, and the
// lines proposed for a job that bill what its customer was quoted.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTableWidget>

#include "components/custom_dialog.h"
#include "components/message_bar.h"
#include "components/page_host.h"
#include "components/price_box.h"
#include "components/text_field.h"
#include "core/number_text.h"
#include "core/utils/pz.h"
#include "features/invoices/screens/add_invoice_screen.h"
#include "functions/partner/lexoffice_fake.h"
#include "packages/device_repository/entities/device_entity.h"
#include "packages/invoice_repository/mixed_rate_invoices.h"
#include "packages/invoice_repository/utils/calculate_invoice_sum_and_taxes.h"
#include "packages/kva_repository/models/kva.h"
#include "platform/documents/pdf_tools.h"
#include "support/test_env.h"
#include "ui/add_invoice_screen_fixture.h"
#include "ui/ui_fixture.h"

namespace korvanto::test {
namespace {

class AddInvoiceSumsTest : public AddInvoiceScreenFixture {
 protected:
  void SetUp() override {
    AddInvoiceScreenFixture::SetUp();
    parts->updateTaxRates({}, {Tax{0, ""}}, {});
  }
  void closeEditor() {
    for (auto* d : CustomDialog::openDialogs()) d->reject();
    host.reset();
    if (bloc) bloc->close();
  }
  void show(const Customer& customer) {
    AddInvoiceScreenFixture::show(
        LoadInvoiceById{.customer = customer, .positions = std::vector<InvoicePosition>{}});
    ASSERT_TRUE(waitFor([&] { return bloc->state().customer.has_value(); }));
  }
  static QString amountText(double value) {
    return QString::fromStdString(num::decimalComma(value));
  }

  // A free line through the position dialog: name, one price, rate and count.
  void addFreeLine(const QString& name, const char* priceField, double price, double rate,
                   double count = 1) {
    addFreeLine(name, priceField, amountText(price), rate, amountText(count));
  }
  void addFreeLine(const QString& name, const char* priceField, const QString& price,
                   double rate, const QString& count) {
    const auto before = bloc->state().positions.size();
    click(screen, "invoice.addPosition");
    auto* d = dialog("invoicePosition");
    ASSERT_NE(d, nullptr);
    typeInto(find<CustomTextField>(d, "invoicePosition.nameField"), name);
    typeInto(find<CustomTextField>(d, priceField), price);
    auto* tax = find<QComboBox>(d, "invoicePosition.tax");
    tax->setCurrentIndex(tax->findData(rate));
    ASSERT_GE(tax->currentIndex(), 0) << rate;
    typeInto(find<CustomTextField>(d, "invoicePosition.countField"), count);
    click(d, "invoicePosition.save");
    ASSERT_TRUE(waitFor([&] { return bloc->state().positions.size() == before + 1; }));
  }
  // A click on the radio button's caption.
  void chooseKind(bool b2b) {
    auto* radio = find<QRadioButton>(screen, b2b ? "invoice.b2b" : "invoice.b2c");
    ASSERT_NE(radio, nullptr);
    QTest::mouseClick(radio, Qt::LeftButton, {}, QPoint(8, radio->height() / 2));
  }
  // Saves the new invoice (final, when connected) and waits until it is stored.
  Invoice save() {
    click(screen, "invoice.save");
    if (online) {
      auto* question = dialog("invoiceDraft");
      if (question) click(question, "invoiceDraft.final");
    }
    waitFor([&] { return bloc->state().invoice.has_value(); });
    bloc->waitUntilIdle();
    return bloc->state().invoice.value_or(Invoice{});
  }
  // Prints the shown invoice on plain paper; its text as pdftotext -layout reads it, runs
  // of blanks made one.
  std::string print() {
    std::size_t before = 0;
    {
      std::lock_guard lock(openedMutex);
      before = opened.size();
    }
    click(screen, "invoice.print");
    std::string file;
    waitFor([&] {
      std::lock_guard lock(openedMutex);
      if (opened.size() > before) file = opened.back();
      return !file.empty();
    });
    if (file.empty()) return {};
    QString all = QString::fromStdString(
        run("pdftotext", {"-layout", "-enc", "UTF-8", pdfFile(readFile(file)), "-"}));
    return all.replace(QRegularExpression("[ \\t]+"), " ").toStdString();
  }
  // The editor's sums as shown: net, "caption|amount" per rate, total.
  std::vector<std::string> shownSums() {
    std::vector<std::string> out{text(screen, "invoice.netSum").toStdString()};
    for (auto* amount : screen->findChildren<QLabel*>("invoice.taxAmount")) {
      auto* grid = amount->parentWidget();
      QString caption;
      for (auto* label : grid->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
        if (label->text().startsWith(QStringLiteral("Umsatzsteuer")) &&
            label->geometry().center().y() == amount->geometry().center().y())
          caption = label->text();
      out.push_back((caption + QStringLiteral("|") + amount->text()).toStdString());
    }
    out.push_back(text(screen, "invoice.sum").toStdString());
    return out;
  }
  static std::vector<std::string> expectedSums(const MixedRateInvoice& c) {
    std::vector<std::string> out{c.net + " €"};
    for (const auto& t : c.taxes)
      out.push_back("Umsatzsteuer (" + t[0] + " % aus " + t[1] + " €)|" + t[2] + " €");
    out.push_back(c.total + " €");
    return out;
  }
};

long long centsOf(const std::string& amount) {
  const auto value = num::parseDecimal(amount);
  return value ? std::llround(*value * 100) : -1;
}

// Net, tax lines and total as the paper prints them, read back as cents.
struct PrintedSums {
  long long net = -1, total = -1;
  std::vector<long long> taxes;
};
PrintedSums printedSums(const std::string& text) {
  PrintedSums s;
  static const QRegularExpression amount(
      QStringLiteral("(Nettobetrag|Umsatzsteuer \\([^)]*\\)|Summe): (-?\\d+,\\d\\d) €"));
  auto it = amount.globalMatch(QString::fromStdString(text));
  while (it.hasNext()) {
    const auto m = it.next();
    const long long cents = centsOf(m.captured(2).toStdString());
    if (m.captured(1) == QStringLiteral("Nettobetrag"))
      s.net = cents;
    else if (m.captured(1) == QStringLiteral("Summe"))
      s.total = cents;
    else
      s.taxes.push_back(cents);
  }
  return s;
}

TEST_F(AddInvoiceSumsTest, MixedRatesAddUpFromTheEditorToThePaperAndTheAccountingService) {
  LexofficeFake lex;
  Customer linked = unmailed;
  linked.lexContactId =
      lex.addContact(Json{{"roles", {{"customer", {{"number", 10001}}}}},
                          {"person", {{"firstName", "Ute"}, {"lastName", "Ohnemail"}}}});
  const auto offline = repos.invoice;
  const auto connected = std::make_shared<AppwriteInvoiceRepository>(client, lex.connection(),
                                                                     [](const std::string&) {});
  for (const auto& c : mixedRateInvoices()) {
    SCOPED_TRACE(c.what);
    // Typed as a user does, line by line.
    repos.invoice = offline;
    online = false;
    show(unmailed);
    chooseKind(c.b2b);
    ASSERT_TRUE(waitFor([&] { return bloc->state().b2b == c.b2b; }));
    const auto lines = c.positions();
    for (const auto& l : lines)
      addFreeLine(QString::fromStdString(*l.name),
                  c.b2b ? "invoicePosition.b2bField" : "invoicePosition.b2cField",
                  *(c.b2b ? l.b2b : l.b2c), *l.tax, l.count);
    ASSERT_TRUE(waitUntilHandled(bloc));
    EXPECT_EQ(shownSums(), expectedSums(c));

    const Invoice made = save();
    ASSERT_FALSE(made.id.empty()) << bloc->state().message.value_or("");
    EXPECT_EQ(num::decimalComma(made.sumNetto), c.net);
    EXPECT_EQ(num::decimalComma(made.sumBrutto), c.total);
    EXPECT_DOUBLE_EQ(made.sumBrutto * 100, std::round(made.sumBrutto * 100));
    EXPECT_EQ(invoiceOpenAmount(repos.invoice->getInvoiceById(made.id)), made.sumBrutto);
    ASSERT_TRUE(waitUntilHandled(bloc));
    EXPECT_EQ(shownSums(), expectedSums(c));  // the stored invoice shows the same

    const std::string paper = print();
    EXPECT_TRUE(has(paper, "Nettobetrag: " + c.net + " €")) << paper;
    for (const auto& t : c.taxes) {
      const std::string line = "Umsatzsteuer (" + t[0] + " % aus " + t[1] + " €): " + t[2] + " €";
      EXPECT_TRUE(has(paper, line)) << line << "\n" << paper;
    }
    EXPECT_TRUE(has(paper, "Summe: " + c.total + " €")) << paper;
    const PrintedSums sums = printedSums(paper);
    long long added = sums.net;
    for (long long t : sums.taxes) added += t;
    EXPECT_EQ(sums.taxes.size(), c.taxes.size());
    EXPECT_EQ(added, sums.total);
    closeEditor();

    // The same lines saved with the accounting service connected: its body carries them.
    repos.invoice = connected;
    online = true;
    show(linked);
    chooseKind(c.b2b);
    for (const auto& l : lines) bloc->add(EditPosition{l});
    ASSERT_TRUE(waitFor([&] { return bloc->state().positions.size() == lines.size(); }));
    const auto posted = lex.requests("POST", "/v1/invoices").size();
    ASSERT_TRUE(save().lexInvoiceId) << bloc->state().message.value_or("");
    const auto requests = lex.requests("POST", "/v1/invoices");
    ASSERT_EQ(requests.size(), posted + 1);
    const Json body = Json::parse(requests.back().body);
    const Json& totals = body["totalPrice"];
    EXPECT_EQ(num::decimalComma(totals["totalNetAmount"].get<double>()), c.net);
    EXPECT_EQ(num::decimalComma(totals["totalGrossAmount"].get<double>()), c.total);
    ASSERT_EQ(body["taxAmounts"].size(), c.taxes.size());
    long long taxes = 0;
    for (std::size_t i = 0; i < c.taxes.size(); ++i) {
      EXPECT_EQ(num::decimalComma(body["taxAmounts"][i]["taxAmount"].get<double>()), c.taxes[i][2]);
      taxes += std::llround(body["taxAmounts"][i]["taxAmount"].get<double>() * 100);
    }
    EXPECT_EQ(std::llround(totals["totalTaxAmount"].get<double>() * 100), taxes);
    closeEditor();
  }
}

// Switched on, the date beside the switch is the delivery date: stored, printed and sent,
// also when it is the invoice's own day; switched off there is none.
TEST_F(AddInvoiceSumsTest, TheDeliveryDateIsTheOneTheEditorShows) {
  for (const bool on : {true, false}) {
    SCOPED_TRACE(on);
    show(unmailed);
    bloc->add(InvoiceChangeData{.date = DateTime::local(2026, 12, 17, 9, 30)});
    bloc->add(EditPosition{lineOf(10, std::nullopt, {}, 1, 49.9, 19.0)});
    ASSERT_TRUE(waitUntilHandled(bloc));
    auto* onOff = find<QCheckBox>(screen, "invoice.deliverySwitch");
    ASSERT_NE(onOff, nullptr);
    if (on) QTest::mouseClick(onOff, Qt::LeftButton);
    ASSERT_TRUE(waitUntilHandled(bloc));
    EXPECT_EQ(bloc->state().enableDeliveryDate, on);
    EXPECT_EQ(text(screen, "invoice.deliveryDate"), QStringLiteral("17.12.2026"));

    const Invoice made = save();
    ASSERT_FALSE(made.id.empty()) << bloc->state().message.value_or("");
    const Invoice stored = repos.invoice->getInvoiceById(made.id);
    const std::string paper = print();
    const Json shipping = stored.toEntity().toLexofficeJson(false)["shippingConditions"];
    if (on) {
      ASSERT_TRUE(stored.deliveryDate);
      EXPECT_EQ(dateText(stored.deliveryDate->toLocal()), "17.12.2026");
      EXPECT_TRUE(has(paper, "Lieferdatum: 17.12.2026")) << paper;
      EXPECT_EQ(shipping.value("shippingType", ""), "delivery");
      EXPECT_EQ(shipping.value("shippingDate", "").substr(0, 23), "2026-12-17T00:00:00.000");
    } else {
      EXPECT_FALSE(stored.deliveryDate);
      EXPECT_FALSE(has(paper, "Lieferdatum")) << paper;
      EXPECT_EQ(shipping.dump(), R"({"shippingType":"none"})");
    }
    EXPECT_TRUE(has(paper, "Datum: 17.12.2026")) << paper;
    closeEditor();
  }
}

// A typed price is never lost to a switch between consumer and business: the price a
// free line lacks comes from the one it has; a product's line keeps its own prices.
TEST_F(AddInvoiceSumsTest, TypedPricesSurviveTheSwitchBetweenConsumerAndBusiness) {
  show(unmailed);
  addFreeLine(QStringLiteral("Akkutausch „Yıldız-Łukasik“"), "invoicePosition.b2cField", 59.90, 19);
  addFreeLine(QStringLiteral("Netzteil"), "invoicePosition.b2bField", 10, 7);
  // A line with both prices typed, and a product's line whose product has no net price.
  InvoicePosition both = lineOf(30, std::nullopt, {}, 2, 25, 19.0);
  both.b2b = 20;
  InvoicePosition product = lineOf(40, glue, {}, 1, 5);
  product.b2b = 0;
  product.tax = 19.0;
  bloc->add(EditPosition{both});
  bloc->add(EditPosition{product});
  ASSERT_TRUE(waitFor([&] { return bloc->state().positions.size() == 4; }));

  struct Expected {
    std::vector<std::optional<double>> net, gross;
  } const expected{{50.34, 10, 20, 0}, {59.90, 10.70, 25, 5}};
  auto prices = [&] {
    Expected got;
    for (const auto& p : bloc->state().positions) {
      got.net.push_back(p.b2b);
      got.gross.push_back(p.b2c);
    }
    return got;
  };
  ASSERT_TRUE(waitUntilHandled(bloc));
  EXPECT_EQ(prices().net, expected.net);
  EXPECT_EQ(prices().gross, expected.gross);
  EXPECT_EQ(text(screen, "invoice.sum"), QStringLiteral("125,60 €"));  // 59,90 + 10,70 + 2 × 25 + 5

  chooseKind(true);
  ASSERT_TRUE(waitFor([&] { return bloc->state().b2b; }));
  ASSERT_TRUE(waitUntilHandled(bloc));
  EXPECT_EQ(prices().net, expected.net);
  EXPECT_EQ(prices().gross, expected.gross);
  // 50,34 + 10 + 40 + 0 net; 19 % of 90,34 and 7 % of 10
  EXPECT_EQ(text(screen, "invoice.netSum"), QStringLiteral("100,34 €"));
  EXPECT_EQ(text(screen, "invoice.sum"), QStringLiteral("118,20 €"));
  // The gross-only line shows the net price worked out for it.
  auto* table = find<QTableWidget>(screen, "invoice.positions");
  ASSERT_NE(table, nullptr);
  QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                    table->visualItemRect(table->item(0, 7)).center());
  auto* d = dialog("invoicePosition");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(find<CustomTextField>(d, "invoicePosition.b2bField")->text(), QStringLiteral("50,34"));
  EXPECT_EQ(find<CustomTextField>(d, "invoicePosition.b2cField")->text(), QStringLiteral("59,90"));
  d->reject();

  chooseKind(false);
  ASSERT_TRUE(waitFor([&] { return !bloc->state().b2b; }));
  ASSERT_TRUE(waitUntilHandled(bloc));
  EXPECT_EQ(prices().net, expected.net);
  EXPECT_EQ(prices().gross, expected.gross);
  EXPECT_EQ(text(screen, "invoice.sum"), QStringLiteral("125,60 €"));
}

// A line typed with more decimals than a cent keeps them: the list, the dialog opened
// again and the paper show them, so quantity times unit price is the line's amount.
TEST_F(AddInvoiceSumsTest, LinesShowEveryDecimalTheyWereTypedWith) {
  show(unmailed);
  addFreeLine(QStringLiteral("Kabel"), "invoicePosition.b2cField", QStringLiteral("50"), 19,
              QStringLiteral("0,333"));
  addFreeLine(QStringLiteral("Schrauben"), "invoicePosition.b2cField", QStringLiteral("0,333"),
              19, QStringLiteral("3"));
  auto* table = find<QTableWidget>(screen, "invoice.positions");
  ASSERT_NE(table, nullptr);
  // Empty until the row and its price boxes are there (the list is filled as lines arrive).
  const auto shown = [&](int row) {
    QTableWidgetItem* count = row < table->rowCount() ? table->item(row, 3) : nullptr;
    if (!count) return QStringList{};
    QStringList out{count->text()};
    for (int column : {5, 6}) {
      QWidget* cell = table->cellWidget(row, column);
      auto* box = cell ? cell->findChild<PriceBox*>() : nullptr;
      if (!box) return QStringList{};
      out << box->text();
    }
    return out;
  };
  EXPECT_EVENTUALLY_EQ(shown(0), (QStringList{"0,333", "50,00", "16,65"}));
  EXPECT_EVENTUALLY_EQ(shown(1), (QStringList{"3", "0,333", "1,00"}));

  // Opened again, the dialog holds what the line holds; saved unchanged, the line stays.
  const std::vector<InvoicePosition> lines = bloc->state().positions;
  for (int row : {0, 1}) {
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                      table->visualItemRect(table->item(row, 7)).center());
    auto* d = dialog("invoicePosition");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(find<CustomTextField>(d, "invoicePosition.countField")->text(),
              row == 0 ? QStringLiteral("0,333") : QStringLiteral("3,00"));
    EXPECT_EQ(find<CustomTextField>(d, "invoicePosition.b2cField")->text(),
              row == 0 ? QStringLiteral("50,00") : QStringLiteral("0,333"));
    click(d, "invoicePosition.save");
    ASSERT_TRUE(waitFor([&] { return !dialog("invoicePosition"); }));
  }
  ASSERT_TRUE(waitUntilHandled(bloc));
  EXPECT_EQ(bloc->state().positions, lines);

  save();
  const std::string paper = print();
  EXPECT_TRUE(has(paper, "Kabel 0,333 50,00 € 16,65 €")) << paper;
  EXPECT_TRUE(has(paper, "Schrauben 3 0,333 € 1,00 €")) << paper;
  EXPECT_TRUE(has(paper, "Summe: 17,65 €")) << paper;
}

// An invoice started from a job or its estimate bills what the customer was quoted, to the
// cent, consumer or business: shown, after the kind is switched back and forth, stored (as
// the invoice list shows it) and printed. The lines are the job repository's proposals at
// the shop's first rate; each quote is one that rounding the other price line by line misses.
TEST_F(AddInvoiceSumsTest, AnInvoiceFromAJobOrItsEstimateTotalsTheQuote) {
  DeviceEntity d;
  d.group = "Smartphone";
  d.manufacturer = "Acme";
  d.modell = "X1";
  d.errorPrices = std::vector<ErrorPrice>{
      {"display", 13, true}, {"battery", 24.9, true}, {"port", 19.95, true}, {"key", 6.5, true}};
  const std::string device =
      server->createDocument(shopDb, ids::devices, "unique()", d.toJson(), std::nullopt)
          .at("$id")
          .get<std::string>();
  auto jobWith = [&](const std::vector<std::string>& faults) {
    Job j;
    j.number = "120001";
    j.imei = "351234567890123";
    j.deviceID = device;
    for (const auto& id : faults) {
      Error e;
      e.id = id;
      e.name = id;
      j.error.push_back(e);
    }
    return j;
  };
  auto estimate = [&](double price, bool net, OptionalPosition option) {
    Kva k;
    k.jobNumber = "120001";
    k.kvaPrice = price;
    k.kvaNetto = net;
    k.kvaDescription = "Displaytausch";
    k.optionalPositions = {{OptionalPosition{"Schutzglas", 19.9, std::nullopt, false}, option}};
    return repos.job->generateInvoicePositionsKvas({{jobWith({}), k}}, true);
  };
  auto faults = [&](const std::vector<std::string>& ids) {
    return repos.job->generateInvoicePositionsJob({jobWith(ids)}, true);
  };
  struct Case {
    const char* what;
    double rate;  // the shop's first: the proposed lines' rate
    std::function<std::vector<InvoicePosition>()> propose;
    std::string quote;
  };
  const std::vector<Case> cases = {
      {"estimate of 149,90 € and the chosen option of 39,99 €", 19,
       [&] { return estimate(149.9, false, {"Panzerglas", 39.99, std::nullopt, true}); },
       "189,89"},
      {"net estimate of 84,50 € and an option of 12,50 €: 97,00 € and 19 % of it", 19,
       [&] { return estimate(84.5, true, {"Express", 12.5, std::nullopt, true}); }, "115,43"},
      {"catalogue prices of 13,00 € and 24,90 € at 19 %", 19,
       [&] { return faults({"display", "battery"}); }, "37,90"},
      {"catalogue prices of 19,95 € and 6,50 € at 7 %", 7, [&] { return faults({"port", "key"}); },
       "26,45"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (parts->listTaxRates().items.front().tax != c.rate) {
      std::vector<Tax> before;
      for (const Tax& t : parts->listTaxRates().items)
        if (t.tax != c.rate) before.push_back(t);
      parts->updateTaxRates({}, {}, {before.front()});
    }
    ASSERT_EQ(parts->listTaxRates().items.front().tax, c.rate);
    const std::vector<InvoicePosition> lines = c.propose();
    const QString total = QString::fromStdString(c.quote + " €");
    for (const bool b2b : {false, true}) {
      SCOPED_TRACE(b2b ? "business" : "consumer");
      AddInvoiceScreenFixture::show(LoadInvoiceById{.customer = unmailed, .positions = lines});
      ASSERT_TRUE(waitFor([&] { return bloc->state().positions.size() == lines.size(); }));
      for (const auto& p : bloc->state().positions) EXPECT_EQ(p.rate(), c.rate);
      EXPECT_EQ(text(screen, "invoice.sum"), total);
      for (const bool kind : {true, false, b2b}) {
        chooseKind(kind);
        ASSERT_TRUE(waitFor([&] { return bloc->state().b2b == kind; }));
        ASSERT_TRUE(waitUntilHandled(bloc));
        EXPECT_EQ(text(screen, "invoice.sum"), total) << kind;
      }

      const Invoice made = save();
      ASSERT_FALSE(made.id.empty()) << bloc->state().message.value_or("");
      const Invoice stored = repos.invoice->getInvoiceById(made.id);
      EXPECT_EQ(stored.b2b, b2b);
      EXPECT_EQ(num::decimalComma(stored.sumBrutto), c.quote);
      EXPECT_EQ(num::decimalComma(storedInvoiceTotal(stored)), c.quote);
      ASSERT_TRUE(waitUntilHandled(bloc));
      EXPECT_EQ(text(screen, "invoice.sum"), total);

      const std::string paper = print();
      EXPECT_TRUE(has(paper, "Summe: " + c.quote + " €")) << paper;
      const PrintedSums sums = printedSums(paper);
      long long added = sums.net;
      for (long long t : sums.taxes) added += t;
      EXPECT_EQ(added, sums.total) << paper;
      closeEditor();
    }
  }
}

}  // namespace
}  // namespace korvanto::test
