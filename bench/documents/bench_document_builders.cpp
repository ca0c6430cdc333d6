// The finished builders, file writing included: an invoice of 50 positions and a
// sheet of 100 part labels.
#include <benchmark/benchmark.h>

#include <QTemporaryDir>
#include <cstdlib>

#include "core/config.h"
#include "pdf_api/pdf_api.h"

namespace {

using namespace korvanto;

// Documents go to a folder of their own, not the user's Downloads.
class DownloadsHere {
 public:
  DownloadsHere() {
    setenv("KORVANTO_DOWNLOADS_DIR", dir_.path().toUtf8().constData(), 1);
    config::reload();
  }

 private:
  QTemporaryDir dir_;
};

Invoice invoiceOf(int positions) {
  Invoice invoice;
  invoice.invoiceNumber = "R-2024-017";
  invoice.id = "66a0b1c2d3e4f5a6b7c8";
  invoice.date = DateTime::local(2024, 3, 5);
  invoice.customer = Customer::empty();
  invoice.customer.number = "100042";
  invoice.customer.anrede = "Frau";
  invoice.customer.firstName = "Ayşe";
  invoice.customer.lastName = "Kołodziej";
  invoice.customer.street = "Hauptstraße 12";
  invoice.customer.plz = "12345";
  invoice.customer.city = "Berlin";
  invoice.taxID = "DE123456789";
  invoice.freeText = "Zahlbar innerhalb von 14 Tagen.";
  for (int i = 1; i <= positions; ++i) {
    InvoicePosition p;
    p.number = i;
    p.partNumber = "DSP-" + std::to_string(i);
    p.name = "Displayeinheit Original mit Rahmen";
    p.description = "Einbau inklusive Funktionsprüfung";
    p.partId = {"SN-" + std::to_string(4700 + i)};
    p.count = i % 3 == 0 ? 1.5 : 1;
    p.b2c = 89.9;
    p.tax = i % 4 == 0 ? 7 : 19;
    invoice.positions.push_back(p);
  }
  invoice.sumNetto = 3800;
  invoice.sumBrutto = 4495;
  return invoice;
}

void BM_InvoicePdf50Positions(benchmark::State& state) {
  DownloadsHere downloads;
  const std::vector<Invoice> invoices{invoiceOf(50)};
  Store store;
  store.storeNumber = 1042;
  store.invoiceText = "Vielen Dank, {anrede} {nachname}.";
  for (auto _ : state)
    benchmark::DoNotOptimize(PDFApi::generateInvoicePdf(invoices, store, false, std::nullopt));
}
BENCHMARK(BM_InvoicePdf50Positions)->Unit(benchmark::kMillisecond);

void BM_PartLabels100(benchmark::State& state) {
  DownloadsHere downloads;
  std::vector<PartLabelWrapper> labels(100);
  for (int i = 0; i < 100; ++i) {
    PartLabelWrapper& w = labels[static_cast<std::size_t>(i)];
    w.individualPart.shortCode = "Ab3dE" + std::to_string(100 + i);
    w.individualPart.supplier = "Nordteile";
    w.individualPart.deliveryNoteNumber = "LS-778";
    w.individualPart.deliveredOn = DateTime::local(2024, 3, 5);
    w.part.partNumber = "DSP-15";
    w.part.name = "Displayeinheit Original mit Rahmen";
    w.part.storage = "R3";
    Device d;
    d.manufacturer = "Apfel";
    d.modell = "Telefon 15";
    w.devices = {d, d};
  }
  for (auto _ : state) benchmark::DoNotOptimize(PDFApi::generatePartLabelPdf(labels));
}
BENCHMARK(BM_PartLabels100)->Unit(benchmark::kMillisecond);

}  // namespace
