// The finished builders, file writing included: an invoice of 50 positions, a sheet of
// 100 part labels, and a realistic job's receipt, cost estimate and repair history (with
// and without photos).
#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QImage>
#include <QTemporaryDir>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "core/config.h"
#include "pdf_api/pdf_api.h"

namespace {

using namespace korvanto;

// Documents go to a folder of their own, not the user's Downloads.
class DownloadsHere {
 public:
  // The variable has to be set before reload(), which reads the configuration again. Create this
  // object at the top of a benchmark, before the first document, and keep it until the written
  // files are no longer needed.
  DownloadsHere() {
    setenv("KORVANTO_DOWNLOADS_DIR", dir_.path().toUtf8().constData(), 1);
    config::reload();
  }

 private:
  // Initialised before the constructor body runs, so its path exists when setenv reads it. Its
  // destructor deletes the folder with the documents in it.
  QTemporaryDir dir_;
};

// Positions count from 1 and vary by their number: each third has the broken count 1.5, each
// fourth 7 percent tax. Of 50 positions 16 have the count 1.5, 12 the lower tax and 4 (12, 24, 36,
// 48) both.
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
  // Fixed figures, not added up from the positions: they stay the same whatever number is passed
  // in.
  invoice.sumNetto = 3800;
  invoice.sumBrutto = 4495;
  return invoice;
}

void BM_InvoicePdf50Positions(benchmark::State& state) {
  DownloadsHere downloads;
  // Built before the loop, so that the time does not include filling in the records.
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
    // Runs from Ab3dE100 to Ab3dE199: the codes differ but have eight characters each, so the
    // labels carry equally long text.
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

// Shared by the receipt, the cost estimate and the repair history, so a change here moves the
// figures of all three.
Job realisticJob() {
  Job job;
  job.number = "120001";
  job.id = "65f1a2b3c4d5e6f7a8b9";
  job.createdAt = DateTime::local(2024, 3, 5, 14, 30);
  job.manufacturer = "Apfel";
  job.modell = "Telefon 15 Pro";
  job.imei = "351234567890123";
  job.condition = "Gebraucht";
  job.conditionNotes = "Kratzer auf dem Display, Rahmen leicht verbogen";
  Error display, battery;
  display.id = "e1";
  display.name = "Display";
  battery.id = "e2";
  battery.name = "Akku";
  job.error = {display, battery};
  job.errorNotes = "flackert nach dem Einschalten, lädt nur mit dem Originalkabel";
  job.additions = "Ladekabel, Schutzhülle";
  job.repairCost = "150";
  job.reference = "RMA-7";
  job.storage = "B-12";
  job.jobSum = 249;
  return job;
}

Customer realisticCustomer() {
  Customer customer = Customer::empty();
  customer.number = "100042";
  customer.anrede = "Herr";
  customer.firstName = "Jan";
  customer.lastName = "Brandt";
  customer.street = "Hauptstraße 12";
  customer.plz = "12345";
  customer.city = "Berlin";
  customer.telephone = "030 1234567";
  customer.mobile = "0171 2345678";
  return customer;
}

Store realisticStore() {
  Store store;
  store.storeNumber = 1042;
  store.showIMEI = true;
  store.kvaCost = 29.95;
  store.kvaStyle = 1;
  store.kvaFooter = "Das Angebot gilt 14 Tage ab Ausstellung.";
  store.storeNotices =
      std::vector<StoreNotice>{{.groups = {},
                                .message = "Für Datenverlust wird keine Haftung übernommen.",
                                .errorBased = false},
                               {.groups = {},
                                .message = "Nicht abgeholte Geräte verwahren wir drei Monate.",
                                .errorBased = false}};
  return store;
}

void BM_JobReceiptPdf(benchmark::State& state) {
  DownloadsHere downloads;
  const Job job = realisticJob();
  const Customer customer = realisticCustomer();
  const Store store = realisticStore();
  for (auto _ : state)
    benchmark::DoNotOptimize(
        PDFApi::generateJobPdf(job, customer, Device{}, false, std::nullopt, store));
}
BENCHMARK(BM_JobReceiptPdf)->Unit(benchmark::kMillisecond);

void BM_CostEstimatePdf(benchmark::State& state) {
  DownloadsHere downloads;
  const Job job = realisticJob();
  const Customer customer = realisticCustomer();
  const Store store = realisticStore();
  Kva kva;
  kva.kvaPrice = 249;
  kva.kvaNetto = true;
  kva.kvaDescription =
      "Display tauschen (Originalteil), Akku tauschen, Funktionsprüfung und "
      "Reinigung. Teile sind vorrätig, die Reparatur dauert etwa zwei Stunden.";
  kva.optionalPositions = {
      {{.d = "Panzerglas für das Display", .p = 19, .r = 29}, {.d = "Lederetui", .p = 9}},
      {{.d = "Datensicherung", .p = 25}}};
  for (auto _ : state)
    benchmark::DoNotOptimize(
        PDFApi::generateKvaPdf(kva, job, customer, store, false, std::nullopt));
}
BENCHMARK(BM_CostEstimatePdf)->Unit(benchmark::kMillisecond);

// A camera-like picture: gradients under a fine grain, so it compresses as photos do.
QImage photo(int width, int height, unsigned seed) {
  QImage picture(width, height, QImage::Format_RGB888);
  for (int y = 0; y < height; ++y) {
    // Asked for row by row because QImage pads each row to a multiple of four bytes; one pointer
    // running on through the picture would go wrong at widths where 3 * width is not such a
    // multiple.
    uchar* line = picture.scanLine(y);
    for (int x = 0; x < width; ++x) {
      // A linear congruential step that wraps in unsigned arithmetic. The same seed gives the same
      // picture on each run, so file sizes stay comparable. The upper bits are used below because
      // the low bits of such a generator repeat after short periods.
      seed = seed * 1103515245u + 12345u;
      const int grain = static_cast<int>((seed >> 16) % 24);
      // The gradient ends at 199 and the grain at 23, so the highest value is 222 and nothing
      // wraps round in a byte. At width 1600, x = 800 gives 100 plus grain.
      line[3 * x] = static_cast<uchar>(x * 200 / width + grain);
      line[3 * x + 1] = static_cast<uchar>(y * 200 / height + grain);
      line[3 * x + 2] = static_cast<uchar>(120 + grain);
    }
  }
  return picture;
}

// A cut-out product photo: a smooth object with a fine grain on a clear background, its
// edge feathered. About 235 KB as PNG at 1200 x 900, the size shops send.
QImage transparentPhoto(int width, int height, unsigned seed) {
  QImage picture(width, height, QImage::Format_ARGB32);
  const double cx = width / 2.0, cy = height / 2.0, rx = width * 0.36, ry = height * 0.4;
  for (int y = 0; y < height; ++y) {
    auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
    for (int x = 0; x < width; ++x) {
      const double dx = (x - cx) / rx, dy = (y - cy) / ry;
      // Distance outside the ellipse in pixels, roughly; 12 pixels of feathering.
      const double outside = (std::sqrt(dx * dx + dy * dy) - 1) * std::min(rx, ry);
      // The object is opaque from 12 pixels inside the edge and clear at the edge. Halfway,
      // outside = -6 gives 6 * 255 / 12 = 127. The scale is the shorter half axis, 360 at 1200 x
      // 900, so along the longer one of 432 the feathering is 14.4 pixels wide.
      const int alpha = outside <= -12 ? 255
                        : outside >= 0 ? 0
                                       : static_cast<int>(-outside * 255 / 12);
      // A new QImage holds undefined pixels, so the clear ones need writing too. Zero gives them
      // one value without grain, which PNG packs tightly; the generator does not advance for them.
      if (alpha == 0) {
        line[x] = 0;
        continue;
      }
      seed = seed * 1103515245u + 12345u;
      // 0 or 1, against up to 23 in photo(): PNG is lossless, so a coarser grain would make the
      // file much larger.
      const int grain = static_cast<int>((seed >> 16) % 2);
      line[x] =
          qRgba(60 + x * 120 / width + grain, 80 + y * 100 / height + grain, 150 + grain, alpha);
    }
  }
  return picture;
}

std::string encoded(const QImage& picture, const char* format) {
  QByteArray out;
  QBuffer buffer(&out);
  buffer.open(QIODevice::WriteOnly);
  // The string_view compares the text, where two char pointers would compare addresses. -1 leaves
  // the setting to the writer's default.
  picture.save(&buffer, format, std::string_view(format) == "JPEG" ? 85 : -1);
  return out.toStdString();
}

// Six public entries and an internal one; with photos, three of them on two entries:
// 0 none, 1 JPEG (1600 x 1200), 2 PNG of 8 bits (1200 x 900), 3 PNG of 16 bits (1200 x 900);
// 4 one transparent PNG photo (1200 x 900, 8 bits with alpha). The counter "bytes" is the
// written file's size, "photo_bytes" what the photos weigh as files.
void BM_RepairHistoryPdf(benchmark::State& state) {
  DownloadsHere downloads;
  Job job = realisticJob();
  const Customer customer = realisticCustomer();
  const Store store = realisticStore();
  std::vector<JobHistorie> entries;
  for (int i = 0; i < 7; ++i) {
    JobHistorie h;
    h.datum = DateTime::local(2024, 3, 5 + i, 9 + i, 0);
    h.worker = "Lena Vogt";
    h.message = "Schritt " + std::to_string(i + 1) +
                ": Gerät geprüft, Display und Akku getauscht, Kunde informiert (249€).";
    // Index 3 is the internal entry; the photos below go to indexes 1 and 4, which are both
    // public.
    h.isPublic = i != 3;
    entries.push_back(h);
  }
  // Maps an id named in an entry's imageIDs to the encoded file, so both sides have to use the
  // same ids.
  std::map<std::string, std::string> images;
  const int kind = static_cast<int>(state.range(0));
  if (kind == 4) {
    images["a"] = encoded(transparentPhoto(1200, 900, 1), "PNG");
    entries[1].imageIDs = {"a"};
    state.SetLabel("PNG transparent");
  } else if (kind > 0) {
    unsigned seed = 1;
    for (const char* id : {"a", "b", "c"}) {
      // seed++ gives the three pictures the seeds 1, 2 and 3, so that they differ in their grain
      // and none is a copy of another.
      const QImage picture = kind == 1 ? photo(1600, 1200, seed++) : photo(1200, 900, seed++);
      // RGBX64 has 16 bits per channel, and the PNG writer keeps that depth. The values are still
      // the 8-bit ones, widened.
      images[id] = kind == 1   ? encoded(picture, "JPEG")
                   : kind == 2 ? encoded(picture, "PNG")
                               : encoded(picture.convertToFormat(QImage::Format_RGBX64), "PNG");
    }
    entries[1].imageIDs = {"a", "b"};
    entries[4].imageIDs = {"c"};
    state.SetLabel(kind == 1 ? "JPEG" : kind == 2 ? "PNG 8 bit" : "PNG 16 bit");
  }
  job.historie = entries;
  // Declared outside the loop because the size of the last written file is read after it, while
  // downloads still keeps the folder.
  std::string path;
  for (auto _ : state) {
    path = PDFApi::generateHistoriePdf(job, customer, false, std::nullopt, store, images);
    benchmark::DoNotOptimize(path);
  }
  double photoBytes = 0;
  for (const auto& [id, bytes] : images) photoBytes += static_cast<double>(bytes.size());
  state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(path));
  state.counters["photo_bytes"] = photoBytes;
}
BENCHMARK(BM_RepairHistoryPdf)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

}  // namespace
