#pragma once
// The frame of the workshop-resource editors: title bar with back arrow and a red
// delete action, a scrolling card that holds the form, the loading overlay over it.
// Deleting asks first, sends the delete and waits: the page closes once the container
// reports the deletion and stays (showing the failure) when it fails.
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

#include "components/delete_dialog.h"
#include "components/icons.h"

class QToolButton;
class QVBoxLayout;

namespace korvanto {

class CustomAppBar;
class LoadingOverlay;
class PageHost;

// A small round red button with a white bin (removing a picture or a letter paper).
void styleRoundDeleteButton(QToolButton* button);

class ResourceEditorPage : public QWidget {
 public:
  // name: objectName prefix ("addBranch"); deleteTooltip: "Filiale löschen".
  ResourceEditorPage(const QString& name, const QString& deleteTooltip, PageHost& pages,
                     QWidget* parent = nullptr);

  CustomAppBar* bar() const { return bar_; }
  // An action of the title bar, left of the delete button (which stays last).
  QToolButton* addBarAction(const QString& objectName, Icon icon, const QString& tooltip,
                            std::function<void()> onPressed);
  QToolButton* deleteButton() const { return delete_; }
  QVBoxLayout* form() const { return form_; }
  QWidget* card() const { return card_; }
  void setLoading(bool loading);
  bool shownPage() const { return !left_; }

  // Asks "<noun> wirklich löschen?" and calls send on confirmation while the page is
  // still open.
  // uses: what still uses the record, named in the question.
  void askDelete(const QString& noun, const QString& article, std::function<void()> send,
                 const DeleteUses& uses = {});
  // The container reported the deletion: the page goes.
  void deleted();
  void leave();
  void setTitle(const QString& title);
  // What the delete action does (usually askDelete with the record).
  void setOnDelete(std::function<void()> onDelete) { onDelete_ = std::move(onDelete); }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  std::function<void()> onDelete_;
  QVBoxLayout* bodyColumn_ = nullptr;
  PageHost& pages_;
  CustomAppBar* bar_ = nullptr;
  QToolButton* delete_ = nullptr;
  QWidget* card_ = nullptr;
  QVBoxLayout* form_ = nullptr;
  LoadingOverlay* loading_ = nullptr;
  bool left_ = false;
};

}  // namespace korvanto
