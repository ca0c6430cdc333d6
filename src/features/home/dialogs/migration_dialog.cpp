/*
 * Runs the data migration as a chain of bloc events and shows its progress in a dialog. start()
 * opens a run, startCategory() launches one server execution, and poll() reschedules itself until
 * that execution has ended. check() then moves on to the next category or, after the last one, to
 * recalculate(), which refreshes the statistics and marks the shop. Errors caught along the way
 * end in fail(), which breaks the chain by clearing running. The dialog sends StartMigration and
 * redraws itself from each MigrationState it is handed.
 */
#include "features/home/dialogs/migration_dialog.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "components/buttons.h"
#include "components/custom_dialog.h"
#include "components/failure_text.h"
#include "components/theme.h"
#include "components/widget_text.h"
#include "core/json.h"
#include "core/logger.h"
#include "core/store_context.h"
#include "packages/repository_frame/repository_frame.h"
#include "packages/statistics_repository/appwrite_statistics_repository.h"
#include "packages/statistics_repository/models/statistics_category.h"
#include "platform/backend/backend.h"

namespace korvanto {
namespace {

const char* const kMigrationTarget = "2.0.x";

// The record categories, in the order the server migrates them (sent as they stand).
const std::vector<std::string>& migrationDialogCategories() {
  // Built once on the first call, so the returned reference stays valid. PollMigration carries a
  // position in this list, 0 to 8, as its category.
  static const std::vector<std::string> categories{
      "Aufträgen",          "Fußzeilen",    "Teilen",    "Geräten", "Rechnungen",
      "Partneranbindungen", "Lagerfächern", "Wartungen", "Kunden"};
  return categories;
}

std::string migrationCategoryAt(std::size_t index) {
  return migrationDialogCategories().at(index);
}

// Both divisions drop the remainder: 1,800,000 ms is 1800 s and gives "30 Minuten", 150 s gives "2
// Minuten", and anything below 120 s stays in seconds.
std::string migrationDurationText(std::chrono::milliseconds total) {
  const long long seconds = total.count() / 1000;
  if (seconds < 120) return std::to_string(seconds) + (seconds == 1 ? " Sekunde" : " Sekunden");
  return std::to_string(seconds / 60) + " Minuten";
}

}  // namespace

MigrationBloc::MigrationBloc(std::shared_ptr<backend::BackendClient> client,
                             std::shared_ptr<StatisticsRepository> statistics,
                             MigrationOptions migration, BlocOptions options)
    : Bloc(MigrationState{}, options),
      client_(std::move(client)),
      statistics_(std::move(statistics)),
      migration_(migration) {}

// Closes while client_ and statistics_ still exist; by the time the base destructor runs, the
// members of this class are destroyed.
MigrationBloc::~MigrationBloc() {
  close();
}

void MigrationBloc::onEvent(const MigrationEvent& event) {
  std::visit(overloaded{[this](const StartMigration&) { start(); },
                        [this](const PollMigration& e) { poll(e); }},
             event);
}

void MigrationBloc::start() {
  // One run at a time: a second press while one runs, or after success, does nothing.
  const MigrationState current = state();
  // failed is not tested, so a failed run can be started again; it then begins at the first
  // category.
  if (current.running || current.finished) return;
  // Polls carry the number of the run that scheduled them, so one left over from an earlier run no
  // longer matches and is dropped in poll().
  ++run_;
  emit(MigrationState{.running = true});
  startCategory(0);
}

// Puts the error into statusText, where the progress text was. It does not unwind the caller, so
// each caller returns right after it. With running cleared, poll() ignores what is still
// scheduled.
void MigrationBloc::fail(std::string text) {
  MigrationState next = state();
  next.running = false;
  next.failed = true;
  next.finished = false;
  next.statusText = std::move(text);
  emit(next);
}

void MigrationBloc::startCategory(std::size_t index) {
  const std::string category = migrationCategoryAt(index);
  MigrationState next = state();
  next.statusText = "Migrieren von " + category + "...";
  emit(next);
  const Json body{{"storeSpecificDatabase", StoreContext::databaseId()},
                  {"targetVersion", kMigrationTarget},
                  {"category", category}};
  std::string executionId;
  try {
    const Json execution =
        backend::Functions(client_).createExecution(kMigrationFunctionId, body.dump(), true);
    executionId = execution.value("$id", std::string());
    // Thrown inside the try, so a reply without an id ends like a failed request and nothing is
    // polled with an empty id.
    if (executionId.empty()) throw std::runtime_error("keine Ausführung erhalten");
  } catch (const std::exception& e) {
    logger().e("Error starting the migration of " + category + " ", e);
    fail("Migrieren von " + category + " fehlgeschlagen:\nDie Migration konnte nicht gestartet " +
         "werden (" + e.what() + ")");
    return;
  }
  logger().t("waiting for function to finish");
  // The wait is a scheduled event that carries all the next look needs. The count begins at 0, so
  // each category has the full limit.
  addAfter(migration_.pollInterval, PollMigration{run_, index, executionId, 0});
}

void MigrationBloc::poll(const PollMigration& event) {
  if (event.run != run_ || !state().running) return;
  const std::string category = migrationCategoryAt(event.category);
  std::string status;
  try {
    status = backend::Functions(client_)
                 .getExecution(kMigrationFunctionId, event.executionId)
                 .value("status", std::string());
  } catch (const std::exception& e) {
    logger().e("Error reading the migration of " + category + " ", e);
    fail("Migrieren von " + category + " fehlgeschlagen:\nDer Stand der Migration konnte nicht " +
         "gelesen werden (" + e.what() + ")");
    return;
  }
  logger().t(status);
  // A failed execution is checked too, since check() fetches its error text. Any other status,
  // also an empty one from a reply without the field, counts as unfinished.
  if (status == "completed" || status == "failed") {
    logger().t("breaking");
    check(event.category, event.executionId);
    return;
  }
  // The look just made is counted before the limit is tested: with 360 allowed, the one that
  // arrives with polls at 359 ends the run. The message shows 5000 ms times 360, "30 Minuten",
  // without the time spent in requests.
  const int polls = event.polls + 1;
  if (polls >= migration_.maxPolls) {
    logger().e("Migration of " + category + " in " + event.executionId + " timed out");
    fail("Migrieren von " + category + " fehlgeschlagen:\nDie Migration wurde nach " +
         migrationDurationText(migration_.pollInterval * migration_.maxPolls) + " nicht fertig.");
    return;
  }
  logger().t("waiting for function to finish");
  addAfter(migration_.pollInterval,
           PollMigration{event.run, event.category, event.executionId, polls});
}

void MigrationBloc::check(std::size_t index, const std::string& executionId) {
  const std::string category = migrationCategoryAt(index);
  std::string body;
  try {
    const Json request{{"checkForErrors", true}, {"executionId", executionId}};
    body = backend::Functions(client_)
               .createExecution(kMigrationFunctionId, request.dump(), false)
               .value("responseBody", std::string());
  } catch (const std::exception& e) {
    logger().e("Error checking the migration of " + category + " ", e);
    fail("Migrieren von " + category + " fehlgeschlagen:\nDas Ergebnis der Migration konnte " +
         "nicht geprüft werden (" + e.what() + ")");
    return;
  }
  // With exceptions off, broken JSON gives a discarded value that is no object, so the run fails
  // below instead of throwing here, outside the try.
  const Json answer = body.empty() ? Json() : Json::parse(body, nullptr, false);
  const bool readable = answer.is_object() && answer.contains("stderr");
  // Only an empty string under "stderr" is success; null or a missing key is not. readable comes
  // before the lookup, because operator[] on a const value needs the key to exist.
  if (!body.empty() && readable && answer["stderr"] == Json("")) {
    // With nine categories, index 7 starts the last one and index 8 leads on to the statistics.
    if (index + 1 < migrationDialogCategories().size())
      startCategory(index + 1);
    else
      recalculate();
    return;
  }
  std::string error = "Unbekannter Fehler";
  std::string logged = body.empty() ? "undefined" : "Unbekannter Fehler";
  if (readable) {
    const Json& entry = answer["stderr"];
    error = entry.is_string() ? entry.get<std::string>() : entry.dump();
    logged = error;
  }
  logger().e("Error migrating " + category + " in " + executionId + " (" + logged + ")");
  fail("Migrieren von " + category + " fehlgeschlagen:\n" + error);
}

// Runs through all statistics inside one event, so isClosed() has to be asked between them to
// notice a closed dialog. running stays set in the copied state, which keeps the progress section
// visible.
void MigrationBloc::recalculate() {
  MigrationState next = state();
  next.statusText = "Berechnung von Statistiken...";
  emit(next);
  for (int i = 0; i < kStatisticsCategoryCount; ++i) {
    // A closed dialog stops here; the shop keeps its banner and can run it again.
    if (isClosed()) return;
    const auto category = static_cast<StatisticsCategory>(i);
    try {
      statistics_->recalculateStatistics(category);
    } catch (const std::exception& e) {
      logger().e("Error recalculating statistics for " + categoryName(category) + " ", e);
      fail("Neuberechnung der Statistiken fehlgeschlagen (" + std::string(e.what()) + ")");
      return;
    }
  }
  // Asked once more, since the dialog may close during the last category; the shop is then left
  // unmarked.
  if (isClosed()) return;
  try {
    // The mark is written last, so an error in any earlier step leaves it unwritten.
    backend::Databases(client_).updateDocument(ids::globalDatabase, ids::stores,
                                               StoreContext::storeId(), Json{{"2Ready", true}});
  } catch (const std::exception& e) {
    logger().e("Error marking the shop as migrated ", e);
    fail("Die Migration konnte nicht abgeschlossen werden (" + std::string(e.what()) + ")");
    return;
  }
  emit(MigrationState{.finished = true, .statusText = state().statusText});
}

namespace {

// The dialog: closes by its close icon or Escape only, never by a click beside it.
class MigrationDialog : public CustomDialog {
 public:
  MigrationDialog(QWidget* parent, std::shared_ptr<MigrationBloc> bloc)
      : CustomDialog(QStringLiteral("migration"), parent), bloc_(std::move(bloc)) {
    setAttribute(Qt::WA_DeleteOnClose);
    setHeading(QStringLiteral("Migration"));
    heading()->setStyleSheet(QStringLiteral("font-size: 25px; font-weight: 700;"));
    // Drops whatever was connected to the close button before. The button must call closeNow(), as
    // a plain reject() is ignored below.
    QObject::disconnect(closeButton(), nullptr, nullptr, nullptr);
    QObject::connect(closeButton(), &QToolButton::clicked, this, [this] { closeNow(); });
    // Closing ends the run: no further category starts and no later poll runs.
    QObject::connect(this, &QDialog::finished, this, [bloc = bloc_] { bloc->close(); });

    const Theme& theme = currentTheme();
    auto* column = content();
    column->setContentsMargins(10, 0, 20, 10);
    auto* intro = new QLabel(QStringLiteral(
        "Die Version 2.0.0 ist ein großer Schritt für das Benutzererlebnis in Korvanto. Die "
        "Stabilität wurde erheblich verbessert und bisher verwirrende Texte / Funktionen wurden "
        "angepasst.\nDiese Änderungen erforderten jedoch eine grundlegende Überarbeitung vieler "
        "Funktionen.\nUm den Umstieg so einfach wie möglich zu gestalten, bieten wir diesen "
        "Assistenten zur Anpassung Ihrer Daten.\n\nEntscheiden Sie sich dafür diese "
        "durchzuführen, kann es in älteren Versionen von Korvanto zu Problemen kommen. Updaten "
        "Sie also am besten all Ihre Geräte auf die Version 2.0.0 und vermeiden Sie es die "
        "älteren Versionen zu nutzen. Sollte sich das nicht vermeiden lassen, kann es unter "
        "Umständen nötig sein die Migration erneut auszuführen (Einstellungen > Allgemeine "
        "Einstellungen > Migration)\n\nDie Migration kann einige Zeit dauern, bitte haben Sie "
        "Geduld."));
    intro->setObjectName(QStringLiteral("migration.intro"));
    intro->setWordWrap(true);
    setKind(intro, "muted");
    column->addWidget(intro);
    auto* backup = new QLabel(QStringLiteral(
        "Wir empfehlen Ihnen unter Einstellungen > Backups ein Backup zu erstellen, bevor Sie "
        "die Migration durchführen."));
    backup->setWordWrap(true);
    backup->setStyleSheet(QStringLiteral("color: %1;").arg(theme.error.name()));
    column->addWidget(backup);

    running_ = section(column);
    auto* progress = new QProgressBar(running_);
    progress->setObjectName(QStringLiteral("migration.progress"));
    // An empty range makes Qt show a busy bar without a percentage.
    progress->setRange(0, 0);
    progress->setTextVisible(false);
    progress->setFixedHeight(6);
    running_->layout()->addWidget(progress);
    static_cast<QVBoxLayout*>(running_->layout())->addSpacing(40);
    status_ = label(running_, QStringLiteral("migration.status"));
    auto* warn = label(running_, QString());
    warn->setText(QStringLiteral("Schließen Sie diesen Dialog nicht!"));
    setKind(warn, "muted");

    failed_ = section(column);
    label(failed_, QString())
        ->setText(QStringLiteral("Beim Migrieren der Daten ist ein Fehler aufgetreten:"));
    error_ = label(failed_, QStringLiteral("migration.error"));
    error_->setStyleSheet(QStringLiteral("color: %1;").arg(theme.error.name()));

    finished_ = section(column);
    label(finished_, QString())->setText(QStringLiteral("Die Migration wurde abgeschlossen:"));
    auto* success = label(finished_, QStringLiteral("migration.success"));
    success->setText(QStringLiteral("Erfolgreich"));
    success->setStyleSheet(
        QStringLiteral("color: %1; font-weight: 700;").arg(theme.success.name()));

    column->addSpacing(40);
    start_ = makeActionButton(
        QStringLiteral("migration.start"),
        {.text = QStringLiteral("Starten"),
         .saveIcon = false,
         .tooltip = QStringLiteral("Migration starten")},
        [this] {
          // start() tests the same again, since the state can change before the event is handled.
          const MigrationState s = bloc_->state();
          if (!s.running && !s.finished) bloc_->add(StartMigration{});
        },
        this);
    column->addWidget(start_, 0, Qt::AlignLeft);

    // Comes last because render() uses the sections, labels and button made above.
    bloc_->bind(this, [this](const MigrationState& s) { render(s); });
  }

  // Does nothing until closeNow() has set closing_, so a reject() from QDialog itself, such as on
  // a window close event, leaves the dialog open.
  void reject() override {
    if (closing_) QDialog::reject();
  }

  // Wide enough for the long introduction, and as high as its wrapped lines need.
  QSize sizeHint() const override {
    const QSize limit = dialogConstraints(parentWidget() ? parentWidget() : this);
    // In a visible parent window 600 wide the result is at most 580.
    int width = std::min(680, limit.width());
    if (parentWidget() && parentWidget()->window()->isVisible())
      width = std::min(width, parentWidget()->window()->width() - 20);
    const auto* body = findChild<QWidget*>(QStringLiteral("migration.body"));
    if (!body || !body->layout()) return CustomDialog::sizeHint();
    // The labels wrap, so the height depends on the width: for a dialog 680 wide the layout is
    // asked for its height at 666.
    const int height = body->layout()->totalHeightForWidth(width - 14) + 2;
    return QSize(width, std::min(height, limit.height()));
  }

 protected:
  // Escape is caught here because QDialog would answer it with reject(), which is ignored.
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_Escape) {
      closeNow();
      return;
    }
    CustomDialog::keyPressEvent(event);
  }

 private:
  // The box gets its parent through addWidget(). It starts hidden, and render() shows at most one
  // of the three sections.
  static QWidget* section(QVBoxLayout* column) {
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 40, 0, 0);
    layout->setSpacing(6);
    column->addWidget(box);
    box->hide();
    return box;
  }
  // Labels stack in the order of the calls, and box must already have a layout. The text can be
  // selected, so a user can copy an error.
  static QLabel* label(QWidget* box, const QString& name) {
    auto* l = new QLabel(box);
    if (!name.isEmpty()) l->setObjectName(name);
    l->setWordWrap(true);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    box->layout()->addWidget(l);
    return l;
  }

  // Sets the flag first, then calls QDialog's reject() directly. That emits finished, on which the
  // bloc is closed.
  void closeNow() {
    closing_ = true;
    QDialog::reject();
  }

  // Both text labels get statusText in each state; the visible section decides whether it reads as
  // progress or as an error. The start button stays active after a failure. The resize at the end
  // may shrink the height but not the width, since only the current width is kept as a minimum.
  void render(const MigrationState& s) {
    running_->setVisible(s.running);
    failed_->setVisible(!s.running && s.failed);
    finished_->setVisible(!s.running && s.finished);
    status_->setText(QString::fromStdString(s.statusText));
    // The server's report becomes a German sentence; the log keeps it whole.
    const FailureText readable = userFacingFailure(QString::fromStdString(s.statusText));
    error_->setText(readable.shown);
    error_->setToolTip(plainToolTip(readable.details));
    start_->setActive(!s.running && !s.finished);
    // A section came or went: the dialog takes the height it now needs.
    QMetaObject::invokeMethod(
        this, [this] { resize(sizeHint().expandedTo(QSize(width(), 0))); }, Qt::QueuedConnection);
  }

  std::shared_ptr<MigrationBloc> bloc_;
  bool closing_ = false;
  QWidget* running_;
  QWidget* failed_;
  QWidget* finished_;
  QLabel* status_;
  QLabel* error_;
  ContainerIconButton* start_;
};

}  // namespace

// A bloc handed in is used as it is, and client and statistics are then not touched; otherwise
// client must be set. The dialog deletes itself on closing, so the returned pointer is valid only
// until then.
QWidget* showMigrationDialog(QWidget* parent, MigrationDialogDeps deps,
                             std::function<void(bool)> done) {
  if (!deps.bloc) {
    if (!deps.statistics)
      deps.statistics = std::make_shared<AppwriteStatisticsRepository>(deps.client);
    deps.bloc = std::make_shared<MigrationBloc>(deps.client, deps.statistics);
  }
  auto* dialog = new MigrationDialog(parent, deps.bloc);
  // Connected after the dialog's own handler, so the bloc is already closed when done is called.
  if (done) QObject::connect(dialog, &QDialog::finished, dialog, [done](int) { done(false); });
  dialog->open();
  return dialog;
}

}  // namespace korvanto
