#pragma once
// The frame every administration page shares: title bar with the back arrow, a scrolling
// body with a centred column, and the loading overlay on top.
#include <QString>
#include <functional>
#include <vector>

class QLabel;
class QVBoxLayout;
class QWidget;

namespace korvanto {

class CustomAppBar;
class CustomDialog;
class LoadingOverlay;

struct AdminPage {
  CustomAppBar* bar = nullptr;
  QWidget* content = nullptr;  // the centred column's widget, parent of the page's parts
  QVBoxLayout* column = nullptr;
  LoadingOverlay* loading = nullptr;  // objectName <name>.loading
};

// Builds the frame on page (objectName name, controls <name>.back, <name>.title).
AdminPage buildAdminPage(QWidget* page, const QString& name, std::function<void()> onBack,
                         int maxWidth);

// A left click released over target (a card, a label) runs fn; the pointer shows a hand.
void onAdminClick(QWidget* target, std::function<void()> fn);

// The question before stored data is replaced (a backup restored, a CSV file over a
// list): what goes, counted, and what stays. objectNames <name>, <name>.text,
// <name>.line<i>, <name>.kept<i>, <name>.accept, <name>.cancel.
struct ReplaceQuestion {
  QString name;
  QString windowTitle;
  QString text;
  std::vector<QString> lines;
  QString keptText;  // above the kept lines
  std::vector<QString> kept;
  QString footer;
};
// Escape and Enter both say no: replacing takes a deliberate click. done gets the answer.
CustomDialog* showReplaceQuestion(QWidget* parent, const ReplaceQuestion& question,
                                  std::function<void(bool)> done);

// A wrapping text of the given kind ("muted", "subheading", "fieldLabel" …).
QLabel* adminText(const QString& text, const char* kind, QWidget* parent);

}  // namespace korvanto
