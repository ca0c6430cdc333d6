#pragma once
// The frame every administration page shares: title bar with the back arrow, a scrolling
// body with a centred column, and the loading overlay on top.
#include <QString>
#include <functional>

class QLabel;
class QVBoxLayout;
class QWidget;

namespace korvanto {

class CustomAppBar;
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

// A wrapping text of the given kind ("muted", "subheading", "fieldLabel" …).
QLabel* adminText(const QString& text, const char* kind, QWidget* parent);

}  // namespace korvanto
