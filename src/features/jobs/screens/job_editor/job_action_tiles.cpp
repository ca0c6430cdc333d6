#include "features/jobs/screens/job_editor/job_action_tiles.h"

namespace korvanto {

// Stand-in until the tiles are built.
std::vector<QWidget*> generateSecondaryActions(const JobEditorContext&, const AddJobState&,
                                               std::function<QString()>, QWidget*) {
  return {};
}

}  // namespace korvanto
