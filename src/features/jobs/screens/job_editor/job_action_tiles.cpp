#include "features/jobs/screens/job_editor/job_action_tiles.h"

#include <QPainterPath>
#include <QPointer>

#include "components/buttons.h"
#include "components/icons.h"
#include "components/theme.h"
#include "features/jobs/dialogs/dialog_unavailable.h"
#include "features/jobs/screens/job_editor/checklist_page.h"
#include "features/jobs/screens/jobs_screen_icons.h"

namespace korvanto {
namespace {

enum class JobTileIcon { checklist, euro, devices, plane, receipt, copy, repeat };

QPainterPath jobTilePath(JobTileIcon icon) {
  QPainterPath p;
  switch (icon) {
    case JobTileIcon::checklist:
      for (int i = 0; i < 3; ++i) {
        const qreal y = 6.5 + i * 5.5;
        p.moveTo(4, y);
        p.lineTo(5.5, y + 1.5);
        p.lineTo(8, y - 1.5);
        p.moveTo(11, y);
        p.lineTo(20, y);
      }
      break;
    case JobTileIcon::devices:
      p.addRoundedRect(QRectF(3, 5, 13, 10), 1, 1);
      p.moveTo(6, 19);
      p.lineTo(13, 19);
      p.moveTo(9.5, 15);
      p.lineTo(9.5, 19);
      p.addRoundedRect(QRectF(16.5, 9, 5, 11), 1, 1);
      break;
    case JobTileIcon::plane:
      p.moveTo(3.5, 11);
      p.lineTo(20.5, 4);
      p.lineTo(15, 20);
      p.lineTo(11, 13);
      p.closeSubpath();
      p.moveTo(11, 13);
      p.lineTo(20.5, 4);
      break;
    case JobTileIcon::copy:
      p.addRoundedRect(QRectF(8.5, 8.5, 11, 12), 1.5, 1.5);
      p.moveTo(15.5, 8.5);
      p.lineTo(15.5, 4.5);
      p.lineTo(4.5, 4.5);
      p.lineTo(4.5, 16.5);
      p.lineTo(8.5, 16.5);
      break;
    case JobTileIcon::repeat:
      p.moveTo(5, 11);
      p.lineTo(5, 8);
      p.lineTo(18, 8);
      p.moveTo(15, 5);
      p.lineTo(18, 8);
      p.lineTo(15, 11);
      p.moveTo(19, 13);
      p.lineTo(19, 16);
      p.lineTo(6, 16);
      p.moveTo(9, 13);
      p.lineTo(6, 16);
      p.lineTo(9, 19);
      break;
    case JobTileIcon::euro:
    case JobTileIcon::receipt:
      break;  // the job list's own
  }
  return p;
}

QIcon jobTileIcon(JobTileIcon icon, const QColor& colour) {
  if (icon == JobTileIcon::euro) return jobsIcon(JobsIcon::euro, colour);
  if (icon == JobTileIcon::receipt) return jobsIcon(JobsIcon::receipt, colour);
  return makeLineIcon(jobTilePath(icon), colour);
}

struct JobTile {
  const char* name;
  const char* text;
  JobTileIcon icon;
  QRgb colour;
  std::function<void()> press;
};

}  // namespace

std::vector<QWidget*> generateSecondaryActions(const JobEditorContext& context,
                                               const AddJobState& state,
                                               std::function<QString()> imeiText, QWidget* parent) {
  const std::shared_ptr<AddJobBloc> bloc = context.bloc;
  const bool saved = state.job.has_value();
  const bool present = saved;
  const bool archived = saved && state.job->archived;
  QPointer<QWidget> screen(parent);
  // After a dialog or page changed a stored job, the editor writes it without a
  // further click.
  auto saveAfter = [bloc, screen, saved](bool changed) {
    if (changed && saved && screen && bloc) bloc->add(RequestSave{});
  };

  std::vector<JobTile> tiles;
  tiles.push_back({"checklist", "Wareneingangs- / ausgangsprüfung", JobTileIcon::checklist,
                   0xFF4CAF50, [bloc, screen, saveAfter] {
                     if (!screen || !bloc) return;
                     openChecklistPage(screen, bloc, bloc->state().checklistItems,
                                       [saveAfter] { saveAfter(true); });
                   }});
  if (present) {
    tiles.push_back({"kva", "Kostenvoranschlag", JobTileIcon::euro, 0xFF673AB7,
                     [bloc] { bloc->add(LoadKvaInfos{.showDialog = true}); }});
  }
  if (present && !archived) {
    tiles.push_back(
        {"loaner", "Leihgerät", JobTileIcon::devices, 0xFFFF5722, [context, screen, saveAfter] {
           if (screen) showLoanerDialog(screen, context, saveAfter);
         }});
    tiles.push_back({"thirdParty", "Gerät einsenden", JobTileIcon::plane, 0xFF00BCD4,
                     [context, screen, saveAfter] {
                       if (screen) showThirdPartyDialog(screen, context, saveAfter);
                     }});
  }
  if (present) {
    tiles.push_back({"invoice", "Rechnung anlegen", JobTileIcon::receipt, 0xFFFF4081,
                     [bloc, showIMEI = context.store.showIMEI] {
                       // Positions come from the chosen device: without one there is
                       // nothing to bill.
                       if (!bloc->state().device) return;
                       bloc->add(LoadInvoices{.showIMEI = showIMEI});
                     }});
    tiles.push_back({"copy", "Auftrag kopieren", JobTileIcon::copy, 0xFFFFC107,
                     [bloc, workers = context.workers] { bloc->add(CopyJob{workers}); }});
  }
  if (present && context.store.enableMaintenance) {
    tiles.push_back({"maintenance", "Wartung konfigurieren", JobTileIcon::repeat, 0xFF2196F3,
                     [bloc, screen, open = context.routeToMaintenance, imeiText] {
                       if (!screen) return;
                       if (!open) {
                         showDialogUnavailable(screen, QStringLiteral("Wartung konfigurieren"));
                         return;
                       }
                       const AddJobState now = bloc->state();
                       open(screen, now.customer, now.device,
                            imeiText ? imeiText().toStdString() : now.imei, {});
                     }});
  }

  const Theme& theme = currentTheme();
  const bool reduced = context.store.reducedColor;
  std::vector<QWidget*> out;
  out.reserve(tiles.size());
  for (JobTile& tile : tiles) {
    // Reduced colours: one calm background for every tile. The theme has no
    // on-primary-container colour; its tinted container stays readable in the dark.
    const QColor bg = reduced ? theme.container : QColor::fromRgba(tile.colour);
    const QColor fg = reduced ? theme.onSurface : QColor(Qt::white);
    ActionButtonOptions options;
    options.text = QString::fromUtf8(tile.text);
    options.saveIcon = false;
    options.color = bg;
    options.textColor = fg;
    options.verticalPadding = 16;
    options.horizontalPadding = 16;
    auto* button = new ContainerIconButton(QStringLiteral("job.tile.%1").arg(tile.name),
                                           std::move(options), std::move(tile.press), parent);
    button->setIcon(jobTileIcon(tile.icon, fg));
    button->setIconSize(QSize(24, 24));
    button->setMinimumHeight(56);
    out.push_back(button);
  }
  return out;
}

}  // namespace korvanto
