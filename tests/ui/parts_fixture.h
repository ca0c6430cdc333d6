#pragma once
// The parts inventory on a shop in a private embedded backend: rates, devices, products
// of each kind and stock state with their units, the delivery-note bucket, and the
// files the screens open (labels, delivery notes) caught at the file-opener seam.
#include <QApplication>
#include <QProcess>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "components/custom_dialog.h"
#include "components/message_bar.h"
#include "packages/device_repository/appwrite_device_repository.h"
#include "packages/part_repository/appwrite_part_repository.h"
#include "platform/pdf/document_files.h"
#include "ui/ui_fixture.h"

namespace korvanto::test {

class PartsUiTest : public UiTest {
 protected:
  std::shared_ptr<AppwritePartRepository> parts;
  std::shared_ptr<AppwriteDeviceRepository> devices;
  std::vector<Tax> taxes;
  Device phone, tablet;
  std::mutex openedMutex;
  std::vector<std::string> opened;  // files handed to the system's program

  void SetUp() override {
    UiTest::SetUp();
    const std::string team = "team:" + teamId;
    server->createBucket(ids::deliveryNotes, "deliveryNotes",
                         {"read(\"" + team + "\")", "create(\"" + team + "\")"});
    parts = std::make_shared<AppwritePartRepository>(user);
    devices = std::make_shared<AppwriteDeviceRepository>(user);
    parts->updateTaxRates({}, {Tax{19.0, ""}, Tax{7.0, ""}}, {});
    taxes = parts->listTaxRates().items;
    phone = device("Smartphone", "Apple", "iPhone 14");
    tablet = device("Tablet", "Apple", "iPad Air");
    setOpenFileHandler([this](const std::string& path) {
      std::lock_guard lock(openedMutex);
      opened.push_back(path);
    });
  }
  void TearDown() override {
    for (auto* d : CustomDialog::openDialogs()) delete d;
    setOpenFileHandler({});
    UiTest::TearDown();
  }

  Device device(const std::string& group, const std::string& maker, const std::string& model) {
    Device d;
    d.group = group;
    d.manufacturer = maker;
    d.modell = model;
    d.id = server
               ->createDocument(shopDb, ids::devices, "unique()", d.toEntity().toJson(),
                                std::nullopt)
               .at("$id")
               .get<std::string>();
    return d;
  }
  static Part product(const std::string& number, long long warnAt = 1, bool service = false) {
    Part p;
    p.partNumber = number;
    p.name = "Teil " + number;
    p.storage = "Fach " + number;
    p.warnAt = warnAt;
    p.service = service;
    p.useSerial = !service;
    return p;
  }
  // Books count units of p (a new product when it has no id); p gets its id.
  std::vector<IndividualPart> deliver(Part& p, long long count, const std::string& note = "LS-1",
                                      const std::string& supplier = "Teilehandel Nord") {
    auto units = parts->createDelivery({p}, {count}, supplier, note, std::nullopt,
                                       DateTime::local(2025, 3, 1), DateTime::local(2025, 3, 3));
    p = stored(units.front().partInfoId);
    return units;
  }
  Part stored(const std::string& id) {
    return Part::fromEntity(
        PartEntity::fromJson(server->getDocument(shopDb, ids::parts, id, {}), taxes));
  }
  void markUsed(const IndividualPart& u, const std::string& target, const std::string& number,
                std::optional<bool> job) {
    server->updateDocument(shopDb, ids::individualParts, u.id,
                           Json{{"used", true},
                                {"targetId", target},
                                {"targetNumber", number},
                                {"jobTarget", job ? Json(*job) : Json(nullptr)}},
                           std::nullopt);
  }
  long long unitCount() { return server->listDocuments(shopDb, ids::individualParts, {}).total; }
  long long productCount() { return server->listDocuments(shopDb, ids::parts, {}).total; }
  std::vector<std::string> openedFiles() {
    std::lock_guard lock(openedMutex);
    return opened;
  }
  static QString barText(QWidget* host) {
    auto* bar = MessageBar::shownIn(host);
    return bar ? bar->text() : QString();
  }
  template <class T>
  static T* topDialog() {
    const auto open = CustomDialog::openDialogs();
    for (auto it = open.rbegin(); it != open.rend(); ++it)
      if (auto* t = dynamic_cast<T*>(*it)) return t;
    return nullptr;
  }
  static std::string partsTool(const char* tool, const std::string& file) {
    QProcess p;
    if (QString(tool) == "pdfinfo")
      p.start(tool, {QString::fromStdString(file)});
    else
      p.start(tool, {QStringLiteral("-enc"), QStringLiteral("UTF-8"), QString::fromStdString(file),
                     QStringLiteral("-")});
    p.waitForFinished(20000);
    return p.readAllStandardOutput().toStdString();
  }
};

}  // namespace korvanto::test
