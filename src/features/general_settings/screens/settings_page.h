#pragma once
// The frame every general-settings page shares: the title bar whose back arrow closes the
// page (asking first while it holds changes not saved), one scrolling column of the page's controls, the save button
// "<Titel> speichern", the loading overlay, and message bars shown only while the page
// is shown.
#include <QString>
#include <QWidget>
#include <functional>

#include "components/icons.h"

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace korvanto {

class CustomAppBar;
class LoadingOverlay;
class PageHost;

class GeneralSettingsPage : public QWidget {
 public:
  // name: the objectName prefix of the page's controls ("smtp" -> "smtp.save").
  GeneralSettingsPage(const QString& name, const QString& title, PageHost& pages,
                      QWidget* parent = nullptr);

  const QString& name() const { return name_; }
  CustomAppBar* bar() const { return bar_; }
  // Takes the page away at once; what it has not saved is dropped.
  void leave();
  // How many states were shown without the loading overlay (the first is the state the
  // page opened with; a page that reads on opening is filled at the second).
  int idleStatesShown() const { return idleStatesShown_; }

 protected:
  // The column of the page's controls.
  QVBoxLayout* column() const { return column_; }
  // The save button at the end of the column, "<title> speichern" (objectName <name>.save).
  // stored: what onSave would write now, as the leave guard compares it.
  QPushButton* addSaveButton(std::function<void()> onSave, std::function<QString()> stored);
  QLabel* addText(const QString& text, const char* kind = nullptr);
  // A bold heading with a grey explanation under it.
  void addHeading(const QString& heading, const QString& description = {});
  void setLoading(bool loading);
  // The page sent its save: the back arrow used before the answer waits for it and
  // leaves once showSaved reports it stored; showFailure or saveRefused end the wait.
  void saveSent();
  // A save that failed without a failure bar (the page asks something instead).
  void saveRefused();
  // Message bars; nothing once the page is no longer shown.
  void showSaved(const QString& text);
  void showFailure(const QString& text);
  void showInfo(const QString& title, const QString& text);
  bool shown() const;

 private:
  QString name_;
  QString title_;
  PageHost& pages_;
  CustomAppBar* bar_;
  QWidget* body_;
  QVBoxLayout* column_;
  LoadingOverlay* loading_;
  int idleStatesShown_ = 0;
};

// The bold caption rows ("Appfarbe:").
QLabel* makeSettingsCaption(const QString& text, QWidget* parent);
// The full-width add button of the row lists: a grey plus on the quiet panel colour.
QPushButton* makeSettingsAddButton(const QString& objectName, const QString& tooltip,
                                   std::function<void()> onPressed, QWidget* parent);

}  // namespace korvanto
