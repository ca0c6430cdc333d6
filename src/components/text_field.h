#pragma once
// A labelled input with its failure text underneath. The integer kind takes digits
// only and checks that the number fits a 64-bit integer.
#include <QWidget>
#include <optional>

class QLabel;
class QLineEdit;

namespace korvanto {

enum class FieldKind { text, integer };

struct TextFieldOptions {
  QString label;
  FieldKind kind = FieldKind::text;
  bool required = false;
  QString hint;  // grey text inside the empty input
};

class CustomTextField : public QWidget {
 public:
  // The input itself carries objectName; its failure text objectName + "Error".
  CustomTextField(const QString& objectName, TextFieldOptions options, QWidget* parent = nullptr);

  QLineEdit* input() const { return input_; }
  QString text() const;
  // Leaves the text alone while the user is typing in the field (it has the focus).
  void setTextUnlessEditing(const QString& text);
  // Checks the text and shows the failure under the field; true when there is none.
  bool validate();
  // The failure shown, "" when none.
  QString error() const;
  // The integer kind's value; empty when the text is empty or does not fit.
  std::optional<long long> integerValue() const;

 private:
  void showError(const QString& error);

  TextFieldOptions options_;
  QLabel* label_;
  QLineEdit* input_;
  QLabel* error_;
};

}  // namespace korvanto
