// korvanto-screens <outdir>: renders every built screen and dialog of a demo shop to PNG
// files, light and dark, wide and narrow, so the program can be looked at without
// clicking through it. A tool, not a test: nothing is compared. Each group of pictures in
// each theme and size is rendered by a process of its own, several at once.
#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTextStream>
#include <QThread>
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
#include <unistd.h>
#include <functional>
#include <map>
#include <memory>
#include <vector>
#include <iostream>

#include "administration_screens.h"
#include "onboarding_screens.h"
#include "components/contrast_audit.h"
#include "components/delete_dialog.h"
#include "components/layout_mode.h"
#include "components/page_host.h"
#include "components/theme.h"
#include "core/preferences.h"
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
// Tasks name a size by its index in this array, also on the command line of a child process.
constexpr Size kSizes[] = {{"wide", 1280, 800}, {"narrow", 480, 800}};

void settle(const std::function<bool()>& done = {}, int settleMs = 150) {
  screens::settleScreens(done, settleMs);
}

// The wildcards are unanchored, so a plain word matches anywhere in the name: "job" finds "jobs"
// as well as "job-search". An empty pattern list matches nothing, so callers that take empty to
// mean everything must test for that first.
bool matchesAny(const QString& name, const QStringList& patterns) {
  for (const QString& p : patterns) {
    const QRegularExpression re(QRegularExpression::wildcardToRegularExpression(
        p, QRegularExpression::UnanchoredWildcardConversion));
    if (re.match(name).hasMatch()) return true;
  }
  return false;
}

// Named ahead because Group's callback takes a Renderer while Renderer::render takes a Group.
class Renderer;

// A group of pictures that seeds what it shows itself: each group is rendered in a fresh
// copy of the demo shop, so light and dark, wide and narrow show the same records.
struct Group {
  const char* name;
  std::function<void(Renderer&, const QSize&, bool narrow)> render;
};

// Carries the theme and size of the current run, which render sets before it calls the group and
// save turns into file names, and gathers the count, contrast findings and fit problems of the
// pictures saved. It keeps only a reference to the shop, which must outlive it.
class Renderer {
 public:
  Renderer(QString outDir, screens::DemoShop& shop) : out_(std::move(outDir)), shop_(shop) {}

  // One group of pictures in one theme and size, as a user of that window would see it.
  void render(const struct Group& group, ThemeMode mode, const Size& size);

  using Save = std::function<void(QWidget*, const QString&)>;
  // The callback is all a group needs to deliver a picture: filter, file name and checks stay in
  // save. It captures this, so it must not outlive the renderer.
  Save saver() {
    return [this](QWidget* w, const QString& name) { save(w, name); };
  }
  // Pictures whose name matches one of these are written; empty: every picture.
  void onlyPictures(QStringList patterns) { onlyPictures_ = std::move(patterns); }

  // The list pictures come before editorSaved, which presses save on a stored record, so they show
  // the shop as it was seeded.
  void conditions() {
    conditionsList();
    conditionsSecondPage();
    conditionsSearch();
    conditionsFailure();
    editorNew();
    editorInvalid();
    editorSaved();
    deleteDialog();
  }
  Size size() const { return size_; }
  screens::DemoShop& shop() { return shop_; }

  int written() const { return written_; }
  // Dialogs that do not fit their window and texts that do not fit their widgets, one
  // line each.
  const QString& dialogFit() const { return fit_; }
  int contrastFailures() const { return audit_.failures; }
  bool writeContrastReport() const { return audit_.write(out_ + "/contrast-report.txt"); }

 private:
  // The guest client is what conditionsFailure uses to bring the list into its error state.
  std::shared_ptr<ConditionRepository> repository(bool signedIn = true) {
    auto client = signedIn ? shop_.owner : shop_.guest;
    return std::make_shared<AppwriteConditionRepository>(client);
  }

  void save(QWidget* w, const QString& name) {
    // The filter sees the bare name, without theme and size, so one pattern picks a picture in all
    // its variants. A picture left out here is not checked for contrast or fit either.
    if (!onlyPictures_.isEmpty() && !matchesAny(name, onlyPictures_)) return;
    const QString file = out_ + "/" + name + "-" + mode_ + "-" + size_.name + ".png";
    const QPixmap shot = w->grab();
    // A picture that cannot be written is reported and left out of the count and the checks, but
    // the group goes on.
    if (!shot.save(file)) {
      std::cerr << "Kann nicht schreiben: " << file.toStdString() << "\n";
      return;
    }
    ++written_;
    audit_.add(QFileInfo(file).fileName(), auditContrast(w, shot.toImage()));
    QString problems = screens::textFitProblems(w);
    // A dialog is grabbed on its own, without a window around it, so its fit is measured against
    // the size of the window it would open in.
    if (qobject_cast<QDialog*>(w))
      problems += screens::dialogFitProblems(w, QSize(size_.width, size_.height));
    // One line for each problem, led by the picture's file name: runTasks joins these texts and
    // counts their line breaks.
    for (const QString& line : problems.split(u'\n', Qt::SkipEmptyParts))
      fit_ += QFileInfo(file).fileName() + QStringLiteral(": ") + line + u'\n';
  }


  // The list in a page host as the shell would show it.
  struct ListPage {
    // The host holds the screen after addWidget and the screen is not deleted separately, so the
    // pointer must not be used once host is reset.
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
    // Waits only for loading to end, not for success, so the guest's failed load ends the wait as
    // well.
    settle([bloc] { return bloc->state().status != ConditionStatus::loading; });
    // Once laid out, a narrow frame needs less room than before.
    p.host->resize(size_.width, size_.height);
    settle();
    return p;
  }
  // The host goes first and takes the screen with it, so the bloc is closed only when no page
  // shows it any more.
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
    // The status alone would not do: just after the click the state can still be the loaded first
    // page. Offset 25 is where the second page starts.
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
    // Each typed letter can start a search of its own, so a loaded state may still belong to
    // "kra". Only the one for the whole word ends the wait.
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
  // An empty record opens the editor for a new condition. The screen gets a reference to the host,
  // which stays valid when the page is returned, because the host lives on the heap and only its
  // pointer moves.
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
  // The fifth record of the first page, so the demo shop has to hold at least five conditions.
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
    // Twenty digits, more than a 64-bit integer can hold, so the index looks like a number but
    // cannot be read as one.
    p.screen->findChild<QLineEdit*>("addCondition.index")->setText("99999999999999999999");
    QTest::mouseClick(p.screen->findChild<QPushButton*>("addCondition.save"), Qt::LeftButton);
    settle();
    save(p.host.get(), "condition-invalid");
    // The same page is used again: with both fields emptied, a second press on save shows the
    // messages for missing input.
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
    // Longer than the usual wait, so that saving and what the host shows afterwards are done
    // before the picture.
    settle({}, 900);
    save(p.host.get(), "condition-saved");
    p.host.reset();
    settle();
  }

  void deleteDialog() {
    auto p = editor(someCondition());
    // The callback does nothing, so no answer to the question can delete the record. The dialog is
    // opened on the screen and is therefore rejected before the host goes.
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
  QStringList onlyPictures_;
  QString fit_;

 public:
  const screens::ContrastReport& audit() const { return audit_; }
};

using screens::DemoShop;
// Turns a call into a Group entry. A group uses only some of the three parameters, hence
// maybe_unused on each. The commas of CALL sit inside the call's own parentheses, so it remains a
// single macro argument.
#define KV_GROUP(NAME, CALL) \
  Group {                                                                              \
    NAME, []([[maybe_unused]] Renderer& r, [[maybe_unused]] const QSize& size,           \
             [[maybe_unused]] bool narrow) { CALL; }                                   \
  }

// The position in this list is the group number in a Task, and parent and child process both look
// it up here. The names serve --only and --list and become part of the names of the temporary
// result files, so two groups must not share one: their tasks would overwrite each other's
// results.
const std::vector<Group>& groups() {
  static const std::vector<Group> all = {
      KV_GROUP("conditions", r.conditions()),
      KV_GROUP("components", screens::renderComponentGallery(size, narrow, r.saver())),
      KV_GROUP("dashboard", screens::renderDashGallery(r.shop(), size, narrow, r.saver())),
      KV_GROUP("shell", screens::renderShellScreens(size, r.saver())),
      KV_GROUP("home", screens::renderHomeScreens(size, narrow, r.saver())),
      KV_GROUP("window", screens::renderWindowScreens(size, narrow, r.saver())),
      KV_GROUP("jobs", screens::renderJobScreens(r.shop(), size, narrow, r.saver())),
      KV_GROUP("kva", screens::renderKvaDialogScreens(r.shop(), size, r.saver())),
      KV_GROUP("job-search", screens::renderJobSearchScreens(r.shop(), size, narrow, r.saver())),
      KV_GROUP("job-editor", screens::renderJobEditorScreens(r.shop(), size, narrow, r.saver())),
      KV_GROUP("job-tiles", screens::renderJobTileScreens(size, narrow, r.saver())),
      KV_GROUP("job-dialogs", screens::renderJobDialogScreens(r.shop(), size, narrow, r.saver())),
      KV_GROUP("part-prices", screens::renderPartPriceScreens(r.shop(), size, narrow, r.saver())),
      KV_GROUP("administration", screens::renderAdministrationScreens(r.shop(), size, r.saver())),
      KV_GROUP("first-sync", screens::renderFirstSyncScreens(size, r.saver())),
      KV_GROUP("onboarding", screens::renderOnboardingScreens(size, r.saver())),
      KV_GROUP("resources", screens::renderResourceScreens(r.shop(), size, narrow, r.saver())),
      KV_GROUP("invoices", screens::renderInvoiceScreens(r.shop(), size, narrow, r.saver())),
      KV_GROUP("parts", screens::renderPartsScreens(r.shop(), size, narrow, r.saver())),
      KV_GROUP("customers", screens::renderCustomerScreens(r.shop(), size, narrow, r.saver())),
      KV_GROUP("catalogue", screens::renderCatalogueScreens(r.shop(), size, narrow, r.saver())),
      KV_GROUP("general-settings",
               screens::renderGeneralSettingsScreens(r.shop(), size, narrow, r.saver())),
      KV_GROUP("kiosk", screens::renderKioskScreens(r.shop(), size, narrow, r.saver())),
      KV_GROUP("front-ends", screens::renderFrontEndPartnerScreens(r.shop(), size, r.saver())),
  };
  return all;
}
#undef KV_GROUP

void Renderer::render(const Group& group, ThemeMode mode, const Size& size) {
  // Theme, setting, file name parts and layout mode are all set before the group runs, because the
  // screens are built inside its callback.
  applyTheme(*qApp, Theme::make(mode));
  // The program's own setting says the theme shown (the local settings page reads it).
  prefs::setBool("korvantoLight", mode != ThemeMode::dark);
  mode_ = mode == ThemeMode::dark ? "dark" : "light";
  size_ = size;
  // Every screen is built in the layout the program takes at this width.
  const bool narrow = size.width < kMobileWidth;
  setMobileMode(narrow);
  group.render(*this, QSize(size.width, size.height), narrow);
  // The layout mode is not tied to this renderer, so it is put back rather than left for whatever
  // is built next.
  setMobileMode(false);
}

// One picture task: a group in a theme and a size.
struct Task {
  // Group and size are indexes, which lets a task travel to another process as three numbers.
  int group;
  ThemeMode mode;
  int size;
  // Names the task in error messages and in its result files, for example "kva-dark-narrow". It
  // must differ from task to task, as several write to the same folder at once.
  QString key() const {
    return QStringLiteral("%1-%2-%3")
        .arg(QString::fromUtf8(groups()[group].name),
             mode == ThemeMode::dark ? QStringLiteral("dark") : QStringLiteral("light"),
             QString::fromUtf8(kSizes[size].name));
  }
};

// Each group that passes the filter gives four tasks, two themes times two sizes. An empty result
// means that no group name matched, which main uses to tell picture patterns from group patterns.
std::vector<Task> allTasks(const QStringList& onlyGroups) {
  std::vector<Task> tasks;
  for (int g = 0; g < int(groups().size()); ++g) {
    if (!onlyGroups.isEmpty() && !matchesAny(QString::fromUtf8(groups()[g].name), onlyGroups))
      continue;
    for (ThemeMode mode : {ThemeMode::light, ThemeMode::dark})
      for (int size = 0; size < int(std::size(kSizes)); ++size) tasks.push_back({g, mode, size});
  }
  return tasks;
}

// The contrast findings travel from a task's process to the report as lines of tab
// separated fields; tabs and line breaks inside a text are escaped.
QString escapeField(QString s) {
  // The backslash has to come first. Done last, it would also double the backslash just written
  // for a tab, and the field would read back as a backslash and a "t".
  return s.replace('\\', QStringLiteral("\\\\"))
      .replace('\t', QStringLiteral("\\t"))
      .replace('\n', QStringLiteral("\\n"));
}
// Goes from left to right and takes the character after a backslash along with it, so an escaped
// backslash followed by "t" stays those two characters and does not become a tab. A single
// backslash at the very end is kept.
QString unescapeField(const QString& s) {
  QString out;
  for (qsizetype i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 1 < s.size()) {
      const QChar c = s[++i];
      out += c == 't' ? QChar('\t') : c == 'n' ? QChar('\n') : c;
    } else {
      out += s[i];
    }
  }
  return out;
}

// Writes six fields a line, in the order readFindings expects; a change here needs the same change
// there. Seventeen significant digits bring a double back unchanged. A report without entries
// gives an empty file, which is a success.
bool writeFindings(const screens::ContrastReport& report, const QString& file) {
  QFile out(file);
  if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  QTextStream s(&out);
  for (const auto& e : report.entries)
    s << escapeField(e.picture) << '\t' << escapeField(e.finding.widget) << '\t'
      << escapeField(e.finding.text) << '\t' << QString::number(e.finding.ratio, 'g', 17) << '\t'
      << QString::number(e.finding.needed, 'g', 17) << '\t' << escapeField(e.finding.exempt)
      << '\n';
  return true;
}

void readFindings(const QString& file, screens::ContrastReport& report) {
  QFile in(file);
  // A task that failed may have left no file; it then adds nothing to the report.
  if (!in.open(QIODevice::ReadOnly)) return;
  // The report takes the findings of a picture in one call, so they are collected first. The map
  // sorts by name, which is why order remembers the sequence in which the pictures came.
  std::map<QString, std::vector<ContrastFinding>> byPicture;
  std::vector<QString> order;
  QTextStream s(&in);
  while (!s.atEnd()) {
    const QStringList f = s.readLine().split('\t');
    // Tabs inside a text are escaped, so a complete line splits into exactly six parts, empty ones
    // included. Anything else is skipped.
    if (f.size() != 6) continue;
    ContrastFinding finding{.widget = unescapeField(f[1]),
                            .text = unescapeField(f[2]),
                            .ratio = f[3].toDouble(),
                            .needed = f[4].toDouble(),
                            .exempt = unescapeField(f[5])};
    const QString picture = unescapeField(f[0]);
    if (!byPicture.count(picture)) order.push_back(picture);
    byPicture[picture].push_back(finding);
  }
  for (const QString& picture : order) report.add(picture, byPicture[picture]);
}

// Everything the program writes stays in a folder of its own.
bool useOwnFolders(const QTemporaryDir& home) {
  if (!home.isValid()) return false;
  for (const char* name : {"data", "documents", "downloads"}) QDir(home.path()).mkpath(name);
  setenv("KORVANTO_DATA_DIR", (home.path() + "/data").toUtf8().constData(), 1);
  setenv("KORVANTO_DOCUMENTS_DIR", (home.path() + "/documents").toUtf8().constData(), 1);
  setenv("KORVANTO_DOWNLOADS_DIR", (home.path() + "/downloads").toUtf8().constData(), 1);
  setenv("KORVANTO_CONFIG", (home.path() + "/korvanto.ini").toUtf8().constData(), 1);
  // Has to follow the setenv calls, so that the configuration is read again with the new folders
  // in place.
  config::reload();
  return true;
}

// A task's own process: a fresh demo shop, one group, its pictures and findings.
int runTask(const QString& out, const Task& task, const QStringList& onlyPictures) {
  // Declared outside the try block, so the shop and the renderer are gone before the folder is
  // removed. The random part of the name keeps processes running side by side apart.
  QTemporaryDir home(QDir::tempPath() + "/korvanto-screens-XXXXXX");
  if (!useOwnFolders(home)) {
    std::cerr << "Kein temporärer Ordner\n";
    return 1;
  }
  try {
    auto shop = screens::makeDemoShop((home.path() + "/data").toStdString());
    Renderer renderer(out, shop);
    renderer.onlyPictures(onlyPictures);
    renderer.render(groups()[task.group], task.mode, kSizes[task.size]);
    // The findings and fit texts go into hidden files named after the task, which runTasks reads,
    // merges and deletes.
    if (!writeFindings(renderer.audit(), out + "/.findings-" + task.key() + ".tsv")) return 1;
    QFile fit(out + "/.fit-" + task.key() + ".txt");
    if (!fit.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 1;
    fit.write(renderer.dialogFit().toUtf8());
    // This line is the message to the parent process: finish looks for "written " and takes the
    // number behind it. Its wording must match there.
    std::cout << "written " << renderer.written() << "\n";
  } catch (const std::exception& e) {
    // An exception ends only this task; the exit code tells the parent, which goes on with the
    // others.
    std::cerr << task.key().toStdString() << ": " << e.what() << "\n";
    return 1;
  }
  return 0;
}

// Runs every task in processes of its own, as many at once as asked.
int runTasks(const QString& program, const QString& out, const std::vector<Task>& tasks,
             const QStringList& onlyPictures, int jobs) {
  struct Running {
    std::unique_ptr<QProcess> process;
    Task task;
  };
  std::vector<Running> running;
  size_t next = 0;
  int written = 0, failed = 0;
  // A task counts as done only if it ended normally, with exit code 0, and named its count. The
  // last "written " is taken, as the group may have printed something before it. The word and its
  // space are 8 characters, so "written 12" yields 12.
  auto finish = [&](Running& r) {
    const QString said = QString::fromUtf8(r.process->readAllStandardOutput());
    const qsizetype at = said.lastIndexOf(QStringLiteral("written "));
    if (r.process->exitStatus() != QProcess::NormalExit || r.process->exitCode() != 0 || at < 0) {
      ++failed;
      std::cerr << "Fehlgeschlagen: " << r.task.key().toStdString() << "\n"
                << r.process->readAllStandardError().toStdString();
      return;
    }
    written += said.mid(at + 8).trimmed().toInt();
  };
  // Fills the free places up to jobs, then gives each running process up to 20 ms to finish. That
  // wait also keeps the loop from spinning while all places are taken.
  while (next < tasks.size() || !running.empty()) {
    while (next < tasks.size() && int(running.size()) < jobs) {
      const Task& t = tasks[next++];
      // The child gets the same output folder and its task as group:mode:size. The group "kva" at
      // index 7 in the narrow size becomes "7:m:1", with m the number of the theme.
      QStringList args{out, QStringLiteral("--task"),
                       QStringLiteral("%1:%2:%3").arg(t.group).arg(int(t.mode)).arg(t.size)};
      // Joined with commas, as main splits them again in the child.
      if (!onlyPictures.isEmpty()) args << QStringLiteral("--pictures") << onlyPictures.join(',');
      auto p = std::make_unique<QProcess>();
      p->setProcessChannelMode(QProcess::SeparateChannels);
      p->start(program, args);
      running.push_back({std::move(p), t});
    }
    for (auto it = running.begin(); it != running.end();) {
      if (it->process->waitForFinished(20)) {
        finish(*it);
        it = running.erase(it);
      } else {
        ++it;
      }
    }
  }
  screens::ContrastReport report;
  QByteArray fit;
  // Merged in the order of the task list, not in the order the processes ended, so the reports do
  // not depend on how many ran at once.
  for (const Task& t : tasks) {
    const QString file = out + "/.findings-" + t.key() + ".tsv";
    readFindings(file, report);
    QFile::remove(file);
    QFile fitPart(out + "/.fit-" + t.key() + ".txt");
    if (fitPart.open(QIODevice::ReadOnly)) fit += fitPart.readAll();
    fitPart.remove();
  }
  std::cout << written << " Bilder in " << out.toStdString() << "\n";
  if (!report.write(out + "/contrast-report.txt"))
    std::cerr << "contrast-report.txt kann nicht geschrieben werden\n";
  std::cout << report.failures << " Texte unter dem nötigen Kontrast (contrast-report.txt)\n";
  QFile fitFile(out + "/fit-report.txt");
  if (!fitFile.open(QIODevice::WriteOnly | QIODevice::Truncate) || fitFile.write(fit) != fit.size())
    std::cerr << "fit-report.txt kann nicht geschrieben werden\n";
  // Each problem ends with one line break, so counting those counts the problems.
  std::cout << fit.count('\n') << " Platzprobleme: Dialoge und Texte, die nicht passen (fit-report.txt)\n";
  // Comes last, when the pictures and both reports are in the folder.
  if (!screens::writeIndexPage(out)) std::cerr << "index.html kann nicht geschrieben werden\n";
  // Only failed tasks decide the exit code; a report or index page that could not be written is
  // just named on the error output.
  return failed ? 1 : 0;
}

void usage() {
  std::cerr << "Aufruf: korvanto-screens [--only MUSTER[,MUSTER…]] [--jobs N] [--list] "
               "AUSGABEORDNER\n"
               "  --only   nur Gruppen (siehe --list) oder Bilder, deren Name passt (* und ?)\n"
               "  --jobs   so viele Prozesse zugleich (Vorgabe: Anzahl der Kerne)\n"
               "  --list   die Gruppen nennen\n";
}

}  // namespace

// Plays two parts: without --task it plans the tasks and starts this same program once for each,
// with --task it is such a child and renders that one task.
int main(int argc, char** argv) {
  // The final 0 keeps a platform the caller has already chosen. It has to be set before
  // QApplication is built, which reads it; child processes inherit it.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // Qt asks for a runtime folder of the user's; a session without one gets its own.
  if (!getenv("XDG_RUNTIME_DIR")) {
    // The user id in the name gives each user of a shared temporary folder their own.
    const QString runtime = QDir::tempPath() + "/korvanto-screens-runtime-" +
                            QString::number(getuid());
    QDir().mkpath(runtime);
    // Qt expects a runtime folder that only its owner can open and warns about wider permissions.
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    setenv("XDG_RUNTIME_DIR", runtime.toUtf8().constData(), 1);
  }
  QApplication app(argc, argv);
  QStringList args = app.arguments().mid(1);
  QString outArg, taskArg;
  QStringList only, pictures;
  int jobs = std::max(1, QThread::idealThreadCount());
  for (qsizetype i = 0; i < args.size(); ++i) {
    const QString& a = args[i];
    // An option missing its value matches none of the branches that need one and ends in the usage
    // text, as it starts with a dash.
    const bool hasValue = i + 1 < args.size();
    if (a == QLatin1String("--list")) {
      for (const Group& g : groups()) std::cout << g.name << "\n";
      return 0;
    } else if (a == QLatin1String("--only") && hasValue) {
      // Empty parts are dropped, so "kva,,jobs" gives two patterns.
      only = args[++i].split(',', Qt::SkipEmptyParts);
    } else if (a == QLatin1String("--jobs") && hasValue) {
      // toInt gives 0 for text that is no number, so "abc", "0" and "-3" all become one process.
      jobs = std::max(1, args[++i].toInt());
    } else if (a == QLatin1String("--task") && hasValue) {
      // Like --pictures, passed by runTasks to its children and therefore not named in the usage
      // text.
      taskArg = args[++i];
    } else if (a == QLatin1String("--pictures") && hasValue) {
      pictures = args[++i].split(',', Qt::SkipEmptyParts);
    } else if (a.startsWith('-') || !outArg.isEmpty()) {
      // An option is no folder: "--help" once wrote its pictures into a folder of that name.
      usage();
      return 2;
    } else {
      outArg = a;
    }
  }
  if (outArg.isEmpty()) {
    usage();
    return 2;
  }
  const QString out = QDir(outArg).absolutePath();
  if (!QDir().mkpath(out)) {
    std::cerr << "Ausgabeordner kann nicht angelegt werden: " << out.toStdString() << "\n";
    return 1;
  }
  if (!taskArg.isEmpty()) {
    const QStringList t = taskArg.split(':');
    // value() gives an empty string for a missing part and toInt turns that into 0, so a short
    // argument gets as far as the check below. t[1] is read only after three parts are certain.
    const int group = t.value(0).toInt(), size = t.value(2).toInt();
    if (t.size() != 3 || group < 0 || group >= int(groups().size()) || size < 0 ||
        size >= int(std::size(kSizes))) {
      usage();
      return 2;
    }
    return runTask(out, {group, ThemeMode(t[1].toInt()), size}, pictures);
  }
  // A pattern that names groups renders those; one that names none picks pictures by name
  // from every group.
  std::vector<Task> tasks = allTasks(only);
  // "--only kva" names a group and renders it whole. "--only kva-edit" names none, so all groups
  // run and only matching pictures are written. One group match settles it for the whole list:
  // with "kva,condition-new" the second pattern picks nothing.
  if (tasks.empty() && !only.isEmpty()) {
    tasks = allTasks({});
    pictures = only;
  }
  // Starting the same program file guarantees that group and size numbers mean the same in parent
  // and child.
  return runTasks(QCoreApplication::applicationFilePath(), out, tasks, pictures, jobs);
}
