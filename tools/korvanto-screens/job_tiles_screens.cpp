/*
 * Draws two things without a backend: the job editor's secondary action tiles for several job
 * states, and the checklist page before and after a mark is changed. The tiles are produced from a
 * store and a state built in memory, one section per state, stacked on a single page. The
 * checklist is opened over an empty base page inside a page host, since it needs a page to open
 * from.
 */
#include "job_tiles_screens.h"

#include <QGridLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include "components/page_host.h"
#include "components/theme.h"
#include "features/jobs/screens/job_editor/checklist_page.h"
#include "features/jobs/screens/job_editor/job_action_tiles.h"
#include "settle.h"

namespace korvanto::screens {
namespace {

void jobTilesSettle(int ms = 150) {
  settleScreens({}, ms);
}

// The tiles of one state under a heading, in the columns the form would give them.
void jobTilesSection(QVBoxLayout* column, QWidget* parent, const QString& heading,
                     const Store& store, const AddJobState& state, int columns) {
  auto* label = new QLabel(heading, parent);
  setKind(label, "subheading");
  column->addWidget(label);
  auto* grid = new QGridLayout;
  grid->setHorizontalSpacing(10);
  grid->setVerticalSpacing(10);
  // Only the store is set. The tiles are drawn here and not pressed, so the context has no bloc.
  JobEditorContext context;
  context.store = store;
  const auto tiles = generateSecondaryActions(context, state, {}, parent);
  // Fills row by row. With four columns, tile 5 lands in row 1, column 1; with one column, each
  // tile has its own row. The column count must be at least 1.
  for (std::size_t i = 0; i < tiles.size(); ++i)
    grid->addWidget(tiles[i], static_cast<int>(i) / columns, static_cast<int>(i) % columns);
  // Equal stretch keeps the columns the same width, even where a row is not full.
  for (int c = 0; c < columns; ++c) grid->setColumnStretch(c, 1);
  column->addLayout(grid);
  column->addSpacing(18);
}

}  // namespace

void renderJobTileScreens(const QSize& size, bool mobile,
                          const std::function<void(QWidget*, const QString&)>& save) {
  const int columns = mobile ? 1 : 4;
  Store store;
  store.enableMaintenance = true;
  Job job;
  job.id = "demo";
  Job archived = job;
  archived.archived = true;

  {
    QWidget page;
    setKind(&page, "page");
    page.setAttribute(Qt::WA_StyledBackground);
    auto* column = new QVBoxLayout(&page);
    column->setContentsMargins(20, 20, 20, 20);
    // Holds no job at all, which is what sets this section apart from the stored one.
    AddJobState fresh;
    jobTilesSection(column, &page, QStringLiteral("Neuer Auftrag"), store, fresh, columns);
    AddJobState stored;
    stored.job = job;
    jobTilesSection(column, &page, QStringLiteral("Gespeicherter Auftrag"), store, stored, columns);
    AddJobState old;
    old.job = archived;
    jobTilesSection(column, &page, QStringLiteral("Archivierter Auftrag"), store, old, columns);
    // A copy, so the sections above keep their colours. It is shown with the stored job's state,
    // so the two sections differ in colour only.
    Store reduced = store;
    reduced.reducedColor = true;
    jobTilesSection(column, &page, QStringLiteral("Reduzierte Farben"), reduced, stored, columns);
    column->addStretch(1);
    page.resize(size);
    page.show();
    jobTilesSettle();
    save(&page, QStringLiteral("job-tiles"));
  }

  {
    StackedPageHost host;
    auto* base = new QWidget;
    host.addWidget(base);
    host.resize(size);
    host.show();
    const std::vector<ChecklistItem> items = {
        {0, 2, "Display", ""},
        {1, 2, "Akku", "Akku bläht sich leicht, Gehäuse steht am Rand ab"},
        {0, 0, "Kamera vorne / hinten", ""},
        {2, 2, "Lautsprecher und Mikrofon", ""},
        {0, 1, "Tasten", "Lauter-Taste hakt"},
        {2, 2, "Face ID / Touch ID", ""},
    };
    // The marks and notes come from the list alone; no bloc is passed.
    openChecklistPage(base, nullptr, items);
    jobTilesSettle();
    save(&host, QStringLiteral("job-checklist"));
    // A mark chosen: the row shows it at once.
    if (auto* mark = host.findChild<QToolButton*>(QStringLiteral("checklist.start3.1")))
      mark->click();
    jobTilesSettle();
    // Saved even if the button was not found; the picture then shows the unchanged list.
    save(&host, QStringLiteral("job-checklist-changed"));
    jobTilesSettle();
  }
}

}  // namespace korvanto::screens
