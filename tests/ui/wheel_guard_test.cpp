// The wheel over a control without the focus scrolls the page and leaves the value; with
// the focus it turns the value as usual.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <functional>

#include "components/wheel_guard.h"
#include "ui/ui_fixture.h"

namespace korvanto::test {
namespace {

// Every screen test runs under the rule, as the program does.
class WheelGuardEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { installWheelGuard(*qApp); }
};
[[maybe_unused]] const auto* const wheelGuardEnvironment =
    ::testing::AddGlobalTestEnvironment(new WheelGuardEnvironment);

void turnWheelOver(QWidget* w, int steps) {
  const QPointF at(w->width() / 2.0, w->height() / 2.0);
  QWheelEvent wheel(at, w->mapToGlobal(at), {}, QPoint(0, -120 * steps), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(w, &wheel);
  QApplication::processEvents();
}

TEST(WheelGuard, ControlsWithoutFocusLetThePageScrollAndKeepTheirValue) {
  QWidget window;
  auto* outer = new QVBoxLayout(&window);
  auto* area = new QScrollArea(&window);
  area->setWidgetResizable(true);
  area->setFixedHeight(200);
  outer->addWidget(area);
  auto* form = new QWidget;
  auto* column = new QVBoxLayout(form);
  auto* tax = new QComboBox(form);
  tax->addItems({"0,00 %", "7,00 %", "19,00 %"});
  tax->setCurrentIndex(2);
  auto* count = new QDoubleSpinBox(form);
  count->setValue(3);
  auto* date = new QDateEdit(QDate(2026, 3, 1), form);
  auto* slider = new QSlider(Qt::Horizontal, form);
  slider->setRange(0, 10);
  slider->setValue(5);
  auto* other = new QComboBox(form);
  other->addItems({"a", "b"});
  for (QWidget* w : std::initializer_list<QWidget*>{tax, count, date, slider, other})
    column->addWidget(w);
  column->addSpacing(1500);
  area->setWidget(form);
  window.resize(400, 240);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  other->setFocus();
  QApplication::processEvents();

  struct Case {
    const char* name;
    QWidget* control;
    std::function<QString()> value;
  };
  const std::vector<Case> cases{
      {"Steuersatz", tax, [&] { return tax->currentText(); }},
      {"Anzahl", count, [&] { return QString::number(count->value()); }},
      {"Datum", date, [&] { return date->date().toString(Qt::ISODate); }},
      {"Regler", slider, [&] { return QString::number(slider->value()); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    area->verticalScrollBar()->setValue(0);
    const QString before = c.value();
    turnWheelOver(c.control, 1);
    EXPECT_EQ(c.value(), before);
    EXPECT_GT(area->verticalScrollBar()->value(), 0);
    EXPECT_FALSE(c.control->hasFocus());
    EXPECT_NE(c.control->focusPolicy(), Qt::WheelFocus);
  }

  // Put there by a click or Tab, the control takes the wheel.
  area->verticalScrollBar()->setValue(0);
  tax->setFocus();
  QApplication::processEvents();
  turnWheelOver(tax, -1);
  EXPECT_EQ(tax->currentText(), "7,00 %");
  EXPECT_EQ(area->verticalScrollBar()->value(), 0);
}

}  // namespace
}  // namespace korvanto::test
