#pragma once
// "Kostenvoranschlag der Partnerwerkstatt": the partner workshop's estimate held in the editor
// state. "KVA akzeptieren" / "KVA ablehnen" send RespondToThirdPartyKva with the
// answer and the shop, "Später entscheiden" stores nothing. The description can be
// copied; the partner's address and phone number open through the context's URL
// opener as mailto: and tel:.
//
// objectNames: "externalKvaDialog", ".price", ".priceKind", ".copy", ".description",
// ".email", ".phone", ".accept", ".decline", ".later".
#include "features/jobs/dialogs/editor_dialog_icons.h"
#include "features/jobs/dialogs/job_dialogs.h"

namespace korvanto {

class ExternalKVADialog : public EditorDialogFrame {
 public:
  ExternalKVADialog(const JobEditorContext& context, const ExternalKVA& kva, QWidget* parent);

 private:
  void answer(bool accepted);
  void copyDescription();
  void openContact(const QString& scheme, const std::string& address);

  std::shared_ptr<AddJobBloc> bloc_;
  Store store_;
  ExternalKVA kva_;
  std::function<void(const QUrl&)> openUrl_;
};

}  // namespace korvanto
