#pragma once
// A required record choice on a CustomTextField (the branch of a place or worker, the
// device of a loaner, the customer and device of a contract): suggestions from a
// search off the GUI thread, the chosen record first, typing clears the choice, leaving
// the field takes the highlighted row once the user typed or moved the highlight, and a
// mark inside the field while a record is chosen.
#include <QLabel>
#include <QPointer>
#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "components/icons.h"
#include "components/text_field.h"
#include "components/theme.h"

namespace korvanto {

template <class Record>
struct RecordFieldOptions {
  QString name;                                                        // objectName of the input
  QString label;                                                       // "Filiale"
  std::function<std::vector<Record>(const std::string& text)> search;  // on a worker thread
  std::function<QString(const Record&)> text;
  std::function<void(std::optional<Record>)> chosen;  // on every change of the choice
  Icon mark = Icon::pin;
  QString markTooltip;  // "Es ist eine\nFiliale ausgewählt"
  std::function<void()> onCreate;
  std::function<void(bool)> onListHover;
};

template <class Record>
class RecordField {
 public:
  RecordField(RecordFieldOptions<Record> options, QWidget* parent) : options_(std::move(options)) {
    TextFieldOptions field{.label = options_.label, .required = true};
    auto search = options_.search;
    auto toText = options_.text;
    field.suggestions = [search, toText](const QString& text) {
      SuggestionResult result;
      for (auto& record : search(text.toStdString()))
        result.entries.push_back({toText(record), std::any(record)});
      result.total = static_cast<long long>(result.entries.size());
      return result;
    };
    field.onChanged = [this] {
      typed_ = true;
      if (chosen_) choose(std::nullopt, false);
    };
    field.onSelect = [this](const std::optional<SuggestionEntry>& entry) {
      choose(entry ? std::optional<Record>(std::any_cast<Record>(entry->value)) : std::nullopt,
             true);
    };
    field.onFocusLost = [this](const std::optional<SuggestionResult>& result, int row) {
      if (!result || !typed_) return;
      const int entries = static_cast<int>(result->entries.size());
      if (row >= 0 && row < entries)
        choose(std::any_cast<Record>(result->entries[row].value), true);
      else
        choose(std::nullopt, true);
    };
    field.onCreate = options_.onCreate;
    field.onListHover = options_.onListHover;
    field_ = new CustomTextField(options_.name, std::move(field), parent);
    mark_ = new QLabel(field_);
    mark_->setObjectName(options_.name + QStringLiteral(".chosenMark"));
    mark_->setPixmap(makeIcon(options_.mark, currentTheme().accent).pixmap(20, 20));
    mark_->setToolTip(options_.markTooltip);
    mark_->setFocusPolicy(Qt::NoFocus);
    field_->addMark(mark_);
    mark_->setVisible(false);
  }

  CustomTextField* field() const { return field_; }
  QLabel* mark() const { return mark_; }
  const std::optional<Record>& chosen() const { return chosen_; }

  // Shows a choice made elsewhere (the record opened, a record created) without
  // reporting it back.
  void show(const std::optional<Record>& record) {
    chosen_ = record;
    typed_ = false;
    field_->setSelected(record ? std::optional<SuggestionEntry>(
                                     SuggestionEntry{options_.text(*record), std::any(*record)})
                               : std::nullopt);
    field_->setText(record ? options_.text(*record) : QString());
    mark_->setVisible(record.has_value());
    // A record chosen for the field (one made in its editor) answers an earlier refusal.
    if (record) field_->clearError();
  }

 private:
  void choose(std::optional<Record> record, bool writeText) {
    chosen_ = record;
    field_->setSelected(record ? std::optional<SuggestionEntry>(
                                     SuggestionEntry{options_.text(*record), std::any(*record)})
                               : std::nullopt);
    if (writeText) {
      field_->setText(record ? options_.text(*record) : QString());
      typed_ = false;
    }
    mark_->setVisible(record.has_value());
    if (options_.chosen) options_.chosen(record);
  }

  RecordFieldOptions<Record> options_;
  CustomTextField* field_ = nullptr;
  QLabel* mark_ = nullptr;
  std::optional<Record> chosen_;
  bool typed_ = false;
};

}  // namespace korvanto
