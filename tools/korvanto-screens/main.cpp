// korvanto-screens <outdir>: renders every built screen and dialog of a demo shop to PNG
// files, light and dark, wide and narrow, so the program can be looked at without
// clicking through it. A tool, not a test: nothing is compared.
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <cstdlib>
#include <functional>
#include <iostream>

#include "administration_screens.h"
#include "onboarding_screens.h"
#include "components/contrast_audit.h"
#include "components/delete_dialog.h"
#include "components/layout_mode.h"
#include "components/page_host.h"
#include "components/theme.h"
#include "catalogue_screens.h"
#include "components_gallery.h"
#include "contrast_report.h"
#include "core/config.h"
#include "customer_screens.h"
#include "dash_gallery.h"
#include "dialog_fit.h"
#include "general_settings_screens.h"
#include "first_sync_screens.h"
#include "front_end_partner_screens.h"
#include "demo_shop.h"
#include "features/catalogue/screens/add_condition_screen.h"
#include "features/catalogue/screens/conditions_screen.h"
#include "home_screens.h"
#include "invoice_screens.h"
#include "index_page.h"
#include "job_dialog_screens.h"
#include "job_editor_screens.h"
#include "job_screens.h"
#include "job_search_screens.h"
#include "job_tiles_screens.h"
#include "kiosk_screens.h"
#include "kva_dialog_screens.h"
#include "packages/condition_repository/appwrite_condition_repository.h"
#include "part_price_screens.h"
#include "resource_screens.h"
#include "parts_screens.h"
#include "settle.h"
#include "shell_screens.h"

using namespace korvanto;

namespace {

struct Size {
  const char* name;
  int width, height;
};
constexpr Size kSizes[] = {{"wide", 1280, 800}, {"narrow", 480, 800}};

void settle(const std::function<bool()>& done = {}, int settleMs = 150) {
  screens::settleScreens(done, settleMs);
}

class Renderer {
 public:
  Renderer(QString outDir, screens::DemoShop& shop) : out_(std::move(outDir)), shop_(shop) {}

  void all(ThemeMode mode) {
    applyTheme(*qApp, Theme::make(mode));
    mode_ = mode == ThemeMode::dark ? "dark" : "light";
    for (const Size& size : kSizes) {
      size_ = size;
      // Every screen is built in the layout the program takes at this width.
      const bool narrow = size.width < kMobileWidth;
      setMobileMode(narrow);
      conditionsList();
      conditionsSecondPage();
      conditionsSearch();
      conditionsFailure();
      editorNew();
      editorInvalid();
      editorSaved();
      deleteDialog();
      // The shared components on pages of their own; narrow is the mobile layout.
      setMobileMode(size.width < kMobileWidth);
      screens::renderComponentGallery(QSize(size.width, size.height), size.width < kMobileWidth,
                                      [this](QWidget* w, const QString& name) { save(w, name); });
      screens::renderDashGallery(shop_, QSize(size.width, size.height), size.width < kMobileWidth,
                                 [this](QWidget* w, const QString& name) { save(w, name); });
      screens::renderShellScreens(QSize(size.width, size.height),
                                  [this](QWidget* w, const QString& name) { save(w, name); });
      screens::renderHomeScreens(QSize(size.width, size.height), size.width < kMobileWidth,
                                 [this](QWidget* w, const QString& name) { save(w, name); });
      setMobileMode(narrow);
      screens::renderJobScreens(shop_, QSize(size.width, size.height), size.width < kMobileWidth,
                                [this](QWidget* w, const QString& name) { save(w, name); });
      screens::renderKvaDialogScreens(shop_, QSize(size.width, size.height),
                                      [this](QWidget* w, const QString& name) { save(w, name); });
      screens::renderJobSearchScreens(shop_, QSize(size.width, size.height),
                                      size.width < kMobileWidth,
                                      [this](QWidget* w, const QString& name) { save(w, name); });
      screens::renderJobEditorScreens(shop_, QSize(size.width, size.height),
                                      size.width < kMobileWidth,
                                      [this](QWidget* w, const QString& name) { save(w, name); });
      screens::renderJobTileScreens(QSize(size.width, size.height), size.width < kMobileWidth,
                                    [this](QWidget* w, const QString& name) { save(w, name); });
      screens::renderJobDialogScreens(shop_, QSize(size.width, size.height),
                                      size.width < kMobileWidth,
                                      [this](QWidget* w, const QString& name) { save(w, name); });
      screens::renderPartPriceScreens(shop_, QSize(size.width, size.height),
                                      size.width < kMobileWidth,
                                      [this](QWidget* w, const QString& name) { save(w, name); });
      screens::renderAdministrationScreens(shop_, QSize(size.width, size.height),
                                      [this](QWidget* w, const QString& name) { save(w, name); });
      screens::renderFirstSyncScreens(QSize(size.width, size.height),
                                      [this](QWidget* w, const QString& name) { save(w, name); });
      screens::renderOnboardingScreens(QSize(size.width, size.height),
                                       [this](QWidget* w, const QString& name) { save(w, name); });
      screens::renderResourceScreens(shop_, QSize(size.width, size.height),
                                     size.width < kMobileWidth,
                                     [this](QWidget* w, const QString& name) { save(w, name); });
      screens::renderInvoiceScreens(shop_, QSize(size.width, size.height),
                                    size.width < kMobileWidth,
                                    [this](QWidget* w, const QString& name) { save(w, name); });
      screens::renderPartsScreens(shop_, QSize(size.width, size.height), size.width < kMobileWidth,
                                  [this](QWidget* w, const QString& name) { save(w, name); });
      screens::renderCustomerScreens(shop_, QSize(size.width, size.height),
                                     size.width < kMobileWidth,
                                     [this](QWidget* w, const QString& name) { save(w, name); });
      screens::renderCatalogueScreens(shop_, QSize(size.width, size.height),
                                      size.width < kMobileWidth,
                                      [this](QWidget* w, const QString& name) { save(w, name); });
      screens::renderGeneralSettingsScreens(shop_, QSize(size.width, size.height),
                                            size.width < kMobileWidth,
                                            [this](QWidget* w, const QString& name) { save(w, name); });
      screens::renderKioskScreens(shop_, QSize(size.width, size.height), size.width < kMobileWidth,
                                  [this](QWidget* w, const QString& name) { save(w, name); });
      screens::renderFrontEndPartnerScreens(shop_, QSize(size.width, size.height),
                                            [this](QWidget* w, const QString& name) { save(w, name); });
      setMobileMode(false);
    }
  }

  int written() const { return written_; }
  // Dialogs that do not fit their window, one line each.
  const QString& dialogFit() const { return fit_; }
  int contrastFailures() const { return audit_.failures; }
  bool writeContrastReport() const { return audit_.write(out_ + "/contrast-report.txt"); }

 private:
  std::shared_ptr<ConditionRepository> repository(bool signedIn = true) {
    auto client = signedIn ? shop_.owner : shop_.guest;
    return std::make_shared<AppwriteConditionRepository>(client);
  }

  void save(QWidget* w, const QString& name) {
    const QString file = out_ + "/" + name + "-" + mode_ + "-" + size_.name + ".png";
    const QPixmap shot = w->grab();
    if (!shot.save(file)) {
      std::cerr << "Kann nicht schreiben: " << file.toStdString() << "\n";
      return;
    }
    ++written_;
    audit_.add(QFileInfo(file).fileName(), auditContrast(w, shot.toImage()));
    if (qobject_cast<QDialog*>(w)) {
      const QString problems =
          screens::dialogFitProblems(w, QSize(size_.width, size_.height));
      if (!problems.isEmpty()) fit_ += QFileInfo(file).fileName() + QStringLiteral(": ") + problems;
    }
  }


  // The list in a page host as the shell would show it.
  struct ListPage {
    std::unique_ptr<StackedPageHost> host;
    std::shared_ptr<ConditionBloc> bloc;
    ConditionsScreen* screen;
  };
  ListPage list(std::shared_ptr<ConditionRepository> repo) {
    ListPage p{std::make_unique<StackedPageHost>(), startConditionBloc(std::move(repo)), nullptr};
    p.screen = new ConditionsScreen(p.bloc, {.onBack = [] {}});
    p.host->addWidget(p.screen);
    p.host->resize(size_.width, size_.height);
    p.host->show();
    auto bloc = p.bloc;
    settle([bloc] { return bloc->state().status != ConditionStatus::loading; });
    // Once laid out, a narrow frame needs less room than before.
    p.host->resize(size_.width, size_.height);
    settle();
    return p;
  }
  void close(ListPage& p) {
    p.host.reset();
    p.bloc->close();
    settle();
  }

  void conditionsList() {
    auto p = list(repository());
    save(p.host.get(), "conditions");
    close(p);
  }

  void conditionsSecondPage() {
    auto p = list(repository());
    QTest::mouseClick(p.screen->findChild<QToolButton*>("conditions.nextPage"), Qt::LeftButton);
    auto bloc = p.bloc;
    settle([bloc] {
      auto s = bloc->state();
      return s.status == ConditionStatus::loaded && s.offset == 25;
    });
    save(p.host.get(), "conditions-page2");
    close(p);
  }

  void conditionsSearch() {
    auto p = list(repository());
    auto* search = p.screen->findChild<QLineEdit*>("conditions.search");
    search->setFocus();
    QTest::keyClicks(search, "kratzer");
    auto bloc = p.bloc;
    settle([bloc] {
      auto s = bloc->state();
      return s.status == ConditionStatus::loaded && s.query == "kratzer";
    });
    save(p.host.get(), "conditions-search");
    close(p);
  }

  void conditionsFailure() {
    auto p = list(repository(false));
    settle({}, 700);  // the message bar slides in
    save(p.host.get(), "conditions-failure");
    close(p);
  }

  struct EditorPage {
    std::unique_ptr<StackedPageHost> host;
    AddConditionScreen* screen;
  };
  EditorPage editor(std::optional<Condition> record) {
    EditorPage p{std::make_unique<StackedPageHost>(), nullptr};
    auto bloc = std::make_shared<AddConditionBloc>(std::move(record), repository());
    p.screen = new AddConditionScreen(bloc, *p.host);
    p.host->addWidget(p.screen);
    p.host->resize(size_.width, size_.height);
    p.host->show();
    settle();
    return p;
  }
  Condition someCondition() { return repository()->listConditions(0).items.at(4); }

  void editorNew() {
    auto p = editor(std::nullopt);
    save(p.host.get(), "condition-new");
    p.host.reset();
    settle();
  }

  void editorInvalid() {
    auto p = editor(std::nullopt);
    p.screen->findChild<QLineEdit*>("addCondition.name")->setText("Displaybruch");
    p.screen->findChild<QLineEdit*>("addCondition.index")->setText("99999999999999999999");
    QTest::mouseClick(p.screen->findChild<QPushButton*>("addCondition.save"), Qt::LeftButton);
    settle();
    save(p.host.get(), "condition-invalid");
    p.screen->findChild<QLineEdit*>("addCondition.index")->clear();
    p.screen->findChild<QLineEdit*>("addCondition.name")->clear();
    QTest::mouseClick(p.screen->findChild<QPushButton*>("addCondition.save"), Qt::LeftButton);
    settle();
    save(p.host.get(), "condition-empty");
    p.host.reset();
    settle();
  }

  void editorSaved() {
    auto p = editor(someCondition());
    save(p.host.get(), "condition-edit");
    QTest::mouseClick(p.screen->findChild<QPushButton*>("addCondition.save"), Qt::LeftButton);
    settle({}, 900);
    save(p.host.get(), "condition-saved");
    p.host.reset();
    settle();
  }

  void deleteDialog() {
    auto p = editor(someCondition());
    auto* dialog = showDeleteDialog(p.screen, "Zustand", "der", [](bool) {});
    settle();
    save(dialog, "delete-dialog");
    dialog->reject();
    p.host.reset();
    settle();
  }

  QString out_;
  screens::DemoShop& shop_;
  QString mode_;
  Size size_ = kSizes[0];
  int written_ = 0;
  screens::ContrastReport audit_;
  QString fit_;
};

}  // namespace

int main(int argc, char** argv) {
  // An option is no folder: "--help" once wrote its pictures into a folder of that name.
  if (argc != 2 || argv[1][0] == '-') {
    std::cerr << "Aufruf: korvanto-screens AUSGABEORDNER\n";
    return 2;
  }
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // Everything the program writes stays in a folder of its own.
  QTemporaryDir home(QDir::tempPath() + "/korvanto-screens-XXXXXX");
  if (!home.isValid()) {
    std::cerr << "Kein temporärer Ordner\n";
    return 1;
  }
  for (const char* name : {"data", "documents", "downloads"}) QDir(home.path()).mkpath(name);
  setenv("KORVANTO_DATA_DIR", (home.path() + "/data").toUtf8().constData(), 1);
  setenv("KORVANTO_DOCUMENTS_DIR", (home.path() + "/documents").toUtf8().constData(), 1);
  setenv("KORVANTO_DOWNLOADS_DIR", (home.path() + "/downloads").toUtf8().constData(), 1);
  setenv("KORVANTO_CONFIG", (home.path() + "/korvanto.ini").toUtf8().constData(), 1);
  config::reload();

  QApplication app(argc, argv);
  const QString out = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
  if (!QDir().mkpath(out)) {
    std::cerr << "Ausgabeordner kann nicht angelegt werden: " << out.toStdString() << "\n";
    return 1;
  }
  try {
    auto shop = screens::makeDemoShop((home.path() + "/data").toStdString());
    Renderer renderer(out, shop);
    renderer.all(ThemeMode::light);
    renderer.all(ThemeMode::dark);
    std::cout << renderer.written() << " Bilder in " << out.toStdString() << "\n";
    if (!renderer.writeContrastReport())
      std::cerr << "contrast-report.txt kann nicht geschrieben werden\n";
    std::cout << renderer.contrastFailures() << " Texte unter dem nötigen Kontrast (contrast-report.txt)\n";
    QFile fit(out + "/dialog-fit.txt");
    if (fit.open(QIODevice::WriteOnly | QIODevice::Truncate)) fit.write(renderer.dialogFit().toUtf8());
    std::cout << renderer.dialogFit().count(QLatin1Char('\n'))
              << " Dialogprobleme (dialog-fit.txt)\n";
    if (!screens::writeIndexPage(out)) std::cerr << "index.html kann nicht geschrieben werden\n";
  } catch (const std::exception& e) {
    std::cerr << "Fehler: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
