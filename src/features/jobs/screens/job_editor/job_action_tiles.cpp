/*
 * Builds the grid's buttons in two stages: jobTilesFor decides from the state which tiles exist
 * and binds what a press does, jobTileInks picks their colours, and generateSecondaryActions turns
 * both into widgets. secondaryActionLook runs the same two stages without making a widget, so its
 * result can be compared with an earlier one. Which tiles exist is fixed when they are built,
 * while checklist, device and customer are read from the bloc at the press. Checklist, loaner and
 * hand-over report back through saveAfter, which requests the save of a stored job.
 */
#include "features/jobs/screens/job_editor/job_action_tiles.h"

#include <QPointer>

#include "components/buttons.h"
#include "components/icons.h"
#include "components/theme.h"
#include "features/jobs/dialogs/dialog_unavailable.h"
#include "features/jobs/screens/job_editor/checklist_page.h"

namespace korvanto {
namespace {

// name and text are plain pointers, so they have to come from string literals. name is read as
// Latin-1 and goes into the object name, so it stays ASCII; text is read as UTF-8 because of the
// umlauts.
struct JobTile {
  const char* name;
  const char* text;
  Icon icon;
  QRgb colour;
  std::function<void()> press;
};

// The tiles for the state, in their order.
std::vector<JobTile> jobTilesFor(const JobEditorContext& context, const AddJobState& state,
                                 std::function<QString()> imeiText, QWidget* parent) {
  const std::shared_ptr<AddJobBloc> bloc = context.bloc;
  const bool saved = state.job.has_value();
  const bool present = saved;
  const bool archived = saved && state.job->archived;
  // Turns null once the parent is destroyed. It is null from the start when secondaryActionLook
  // asks, which is fine because those tiles are never pressed.
  QPointer<QWidget> screen(parent);
  // After a dialog or page changed a stored job, the editor writes it without a
  // further click.
  auto saveAfter = [bloc, screen, saved](bool changed) {
    // saved is the value from the time the tiles were built. For a job not stored yet nothing is
    // requested, and the change stays in the editor's state.
    if (changed && saved && screen && bloc) bloc->add(RequestSave{});
  };

  std::vector<JobTile> tiles;
  tiles.push_back({"checklist", "Wareneingangs- / ausgangsprüfung", Icon::checklist, 0xFF4CAF50,
                   [bloc, screen, saveAfter] {
                     if (!screen || !bloc) return;
                     // The page reports only that it closed, not whether something changed, so
                     // every close counts as a change. EditChecklist was sent before that, so the
                     // save request comes behind it.
                     openChecklistPage(screen, bloc, bloc->state().checklistItems,
                                       [saveAfter] { saveAfter(true); });
                   }});
  if (present) {
    tiles.push_back({"kva", "Kostenvoranschlag", Icon::euro, 0xFF673AB7,
                     [bloc] { bloc->add(LoadKvaInfos{.showDialog = true}); }});
  }
  // An archived job keeps estimate, invoice and copy, but its device can no longer be swapped for
  // a loaner or sent in.
  if (present && !archived) {
    tiles.push_back(
        {"loaner", "Leihgerät", Icon::devices, 0xFFFF5722, [context, screen, saveAfter] {
           if (screen) showLoanerDialog(screen, context, saveAfter);
         }});
    tiles.push_back(
        {"thirdParty", "Gerät einsenden", Icon::plane, 0xFF00BCD4, [context, screen, saveAfter] {
           if (screen) showThirdPartyDialog(screen, context, saveAfter);
         }});
  }
  if (present) {
    tiles.push_back(
        {"invoice", "Rechnung anlegen", Icon::receipt, 0xFFFF4081,
         [bloc, screen, whenStored = context.whenStored, showIMEI = context.store.showIMEI] {
           // Positions come from the chosen device: without one there is
           // nothing to bill.
           if (!bloc->state().device || !screen) return;
           // The invoice bills the stored job.
           onStoredJob(whenStored, screen,
                       [bloc, showIMEI] { bloc->add(LoadInvoices{.showIMEI = showIMEI}); });
         }});
    tiles.push_back({"copy", "Auftrag kopieren", Icon::copy, 0xFFFFC107,
                     [bloc, workers = context.workers] { bloc->add(CopyJob{workers}); }});
  }
  if (present && context.store.enableMaintenance) {
    tiles.push_back({"maintenance", "Wartung konfigurieren", Icon::repeat, 0xFF2196F3,
                     [bloc, screen, open = context.routeToMaintenance, imeiText] {
                       if (!screen) return;
                       // The route is optional: without one the tile stays visible and a press
                       // shows a notice instead.
                       if (!open) {
                         showDialogUnavailable(screen, QStringLiteral("Wartung konfigurieren"));
                         return;
                       }
                       // One copy of the state, so customer and device belong to the same moment.
                       // The IMEI comes from the form's input when a reader was given, otherwise
                       // from the state.
                       const AddJobState now = bloc->state();
                       open(screen, now.customer, now.device,
                            imeiText ? imeiText().toStdString() : now.imei, {});
                     }});
  }

  return tiles;
}

// A tile's ground and ink. Reduced colours: one calm ground for every tile. The theme
// has no on-primary-container colour; its tinted container stays readable in the dark.
std::pair<QColor, QColor> jobTileInks(const JobEditorContext& context, const JobTile& tile) {
  const Theme& theme = currentTheme();
  if (context.store.reducedColor) return {theme.container, theme.onSurface};
  // The tile colours are written as 0xAARRGGBB. fromRgba keeps the alpha byte, which the QColor
  // constructor taking a QRgb would ignore.
  const QColor bg = QColor::fromRgba(tile.colour);
  return {bg, textOn(bg)};
}

}  // namespace

std::vector<QWidget*> generateSecondaryActions(const JobEditorContext& context,
                                               const AddJobState& state,
                                               std::function<QString()> imeiText, QWidget* parent) {
  std::vector<JobTile> tiles = jobTilesFor(context, state, std::move(imeiText), parent);
  std::vector<QWidget*> out;
  out.reserve(tiles.size());
  for (JobTile& tile : tiles) {
    const auto [bg, fg] = jobTileInks(context, tile);
    ActionButtonOptions options;
    options.text = QString::fromUtf8(tile.text);
    options.saveIcon = false;
    options.color = bg;
    options.textColor = fg;
    options.verticalPadding = 16;
    options.horizontalPadding = 16;
    auto* button = new ContainerIconButton(QStringLiteral("job.tile.%1").arg(tile.name),
                                           std::move(options), std::move(tile.press), parent);
    button->setIcon(makeIcon(tile.icon, fg));
    button->setIconSize(QSize(24, 24));
    button->setMinimumHeight(56);
    out.push_back(button);
  }
  return out;
}

// One string per tile, for example "kva #ff673ab7" followed by the ink in the same form. The
// labels are left out because they do not depend on the state.
QStringList secondaryActionLook(const JobEditorContext& context, const AddJobState& state) {
  QStringList look;
  for (const JobTile& tile : jobTilesFor(context, state, {}, nullptr)) {
    const auto [bg, fg] = jobTileInks(context, tile);
    look << QStringLiteral("%1 %2 %3")
                .arg(QString::fromLatin1(tile.name), bg.name(QColor::HexArgb),
                     fg.name(QColor::HexArgb));
  }
  return look;
}

}  // namespace korvanto
