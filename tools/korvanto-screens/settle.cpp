#include "settle.h"

#include <QAbstractButton>
#include <QApplication>
#include <QThread>

#include "components/text_field.h"

namespace korvanto::screens {

void settleScreens(const std::function<bool()>& done, int settleMs, int rounds) {
  for (int i = 0; i < rounds && done && !done(); ++i) {
    QApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(10);
  }
  for (int waited = 0; waited < settleMs; waited += 10) {
    QApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(10);
  }
}

void sendWithMistakes(QWidget* dialog, const char* press, std::initializer_list<const char*> clear,
                      std::initializer_list<std::pair<const char*, const char*>> typed) {
  if (!dialog) return;
  auto* button = dialog->findChild<QAbstractButton*>(QString::fromUtf8(press));
  if (!button) return;
  // The field is named after its input with "Field" added; it has no meta object of its
  // own, so findChild cannot ask for its type.
  auto field = [dialog](const char* name) -> CustomTextField* {
    for (QWidget* w : dialog->findChildren<QWidget*>(QString::fromUtf8(name) + QStringLiteral("Field")))
      if (auto* f = dynamic_cast<CustomTextField*>(w)) return f;
    return nullptr;
  };
  for (const char* name : clear)
    if (auto* f = field(name)) f->setText(QString());
  for (const auto& [name, text] : typed)
    if (auto* f = field(name)) f->setText(QString::fromUtf8(text));
  button->click();
  settleScreens({}, 300);
}

}  // namespace korvanto::screens
