#pragma once
// Stand-ins of the home frame for screens that other parts of the program bring later:
// a page or content saying that it is not available yet (never a hidden entry), and
// the settings home's tiles that lead to the settings entries.
#include <QObject>
#include <QString>
#include <QWidget>
#include <functional>

namespace korvanto {

// Makes a plain widget (a label, a row) clickable: a left click released over it runs fn.
class HomeClickFilter : public QObject {
 public:
  HomeClickFilter(QWidget* target, std::function<void()> fn);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::function<void()> fn_;
};

// A full page with a back arrow: "<title>" and "... ist noch nicht verfügbar.".
// objectNames <name>, <name>.back, <name>.text.
QWidget* makeUnavailablePage(const QString& name, const QString& title,
                             std::function<void()> onBack, QWidget* parent = nullptr);
// Opens it above `from` (its page host); `closed` runs once it is gone.
void openUnavailablePage(QWidget* from, const QString& name, const QString& title,
                         std::function<void()> closed = {});

// The content area's stand-in for an entry whose screen is not built yet.
// objectNames "home.unavailable", "home.unavailable.text".
QWidget* makeUnavailableContent(const QString& title, std::function<void()> onBack,
                                QWidget* parent = nullptr);

}  // namespace korvanto
