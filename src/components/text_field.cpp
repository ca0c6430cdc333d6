#include "components/text_field.h"

#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <QVBoxLayout>
#include <charconv>

#include "components/theme.h"

namespace korvanto {

CustomTextField::CustomTextField(const QString& objectName, TextFieldOptions options,
                                 QWidget* parent)
    : QWidget(parent),
      options_(std::move(options)),
      label_(new QLabel(options_.label, this)),
      input_(new QLineEdit(this)),
      error_(new QLabel(this)) {
  setObjectName(objectName + QStringLiteral("Field"));
  setKind(label_, "fieldLabel");
  label_->setBuddy(input_);
  input_->setObjectName(objectName);
  input_->setPlaceholderText(options_.hint);
  input_->setAccessibleName(options_.label);
  if (options_.kind == FieldKind::integer)
    input_->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), input_));
  error_->setObjectName(objectName + QStringLiteral("Error"));
  setKind(error_, "fieldError");
  error_->setWordWrap(true);
  error_->hide();
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(6);
  column->addWidget(label_);
  column->addWidget(input_);
  column->addWidget(error_);
  // A failure is about the text that was checked; typing starts over.
  connect(input_, &QLineEdit::textEdited, this, [this] { showError({}); });
}

QString CustomTextField::text() const {
  return input_->text();
}

void CustomTextField::setTextUnlessEditing(const QString& text) {
  if (input_->hasFocus() || input_->text() == text) return;
  input_->setText(text);
}

bool CustomTextField::validate() {
  const QString t = input_->text();
  if (options_.required && t.trimmed().isEmpty()) {
    showError(options_.label + QStringLiteral(" kann nicht leer sein"));
    return false;
  }
  if (options_.kind == FieldKind::integer && !t.isEmpty() && !integerValue()) {
    showError(options_.label + QStringLiteral(" ist zu groß (höchstens 9223372036854775807)"));
    return false;
  }
  showError({});
  return true;
}

QString CustomTextField::error() const {
  return error_->isHidden() ? QString() : error_->text();
}

std::optional<long long> CustomTextField::integerValue() const {
  const QByteArray digits = input_->text().toLatin1();
  if (digits.isEmpty()) return std::nullopt;
  long long value = 0;
  const auto [end, ec] =
      std::from_chars(digits.constData(), digits.constData() + digits.size(), value);
  if (ec != std::errc() || end != digits.constData() + digits.size()) return std::nullopt;
  return value;
}

void CustomTextField::showError(const QString& error) {
  if (error_->text() == error && error_->isHidden() == error.isEmpty()) return;
  error_->setText(error);
  error_->setVisible(!error.isEmpty());
  input_->setProperty("invalid", !error.isEmpty());
  input_->style()->unpolish(input_);
  input_->style()->polish(input_);
}

}  // namespace korvanto
