#pragma once
// A setting of an editor form: a switch (green when on) beside a bold title and a grey
// explanation. The switch only shows what it is given; a click asks for the other value.
//
// objectNames: the switch carries objectName, the row objectName + "Row".
#include <QAbstractButton>
#include <functional>

namespace korvanto {

class SwitchButton : public QAbstractButton {
 public:
  explicit SwitchButton(QWidget* parent = nullptr);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

class SwitchRow : public QWidget {
 public:
  // onToggled gets the value asked for; the owner sets it with setOn (from its state).
  SwitchRow(const QString& objectName, const QString& title, const QString& text,
            std::function<void(bool)> onToggled, QWidget* parent = nullptr);
  void setOn(bool on);
  bool isOn() const;
  SwitchButton* button() const { return switch_; }

 private:
  SwitchButton* switch_;
};

}  // namespace korvanto
