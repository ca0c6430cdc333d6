#pragma once
// The option groups of a cost estimate while a dialog edits them: a working copy of the
// texts, never the estimate's own records. A group of one option is an add-on, a group
// of several a set of alternatives; groups are split and joined by their link icons and
// moved whole by their drag handle.
#include <QString>
#include <QWidget>
#include <optional>
#include <vector>

#include "packages/kva_repository/models/kva.h"

class QFrame;
class QToolButton;
class QVBoxLayout;

namespace korvanto {

class CustomTextField;

// One option as typed.
struct KvaOptionDraft {
  QString description;
  QString price;
  QString regularPrice;
  bool chosen = false;

  static KvaOptionDraft of(const OptionalPosition& position);
  bool operator==(const KvaOptionDraft&) const = default;
};
using KvaGroupDrafts = std::vector<std::vector<KvaOptionDraft>>;

// A price text: "," and "." both read as the decimal point; nothing when it does not
// read as one number ("1,2,3", "1.234,56").
std::optional<double> kvaReadPrice(const QString& text);

// The edits, on the texts alone. Indexes outside the lists change nothing.
// Splits after option `after`: the options behind it form a new group right after.
void kvaSplitGroup(KvaGroupDrafts& groups, int group, int after);
// Appends the next group's options to this one and drops the next group.
void kvaJoinWithNext(KvaGroupDrafts& groups, int group);
// Drops the option; a group left empty goes with it.
void kvaRemoveOption(KvaGroupDrafts& groups, int group, int option);
// Moves a group to the gap `target` (0 = before the first, size = after the last) as
// counted before the move: moving down it lands at target - 1, moving up at target.
void kvaMoveGroup(KvaGroupDrafts& groups, int from, int target);

class KvaGroupEditor : public QWidget {
 public:
  // objectNames: name + ".group<g>" (row), ".group<g>.handle", ".group<g>.option<i>" (an
  // OptionComponent with its ".description", ".price", ".regularPrice", ".delete"),
  // ".group<g>.split<i>" (link below option i), ".group<g>.join" (link below the group).
  KvaGroupEditor(const QString& name, const std::vector<OptionGroup>& groups, bool editable,
                 QWidget* parent = nullptr);

  KvaGroupDrafts drafts() const;
  int groupCount() const { return static_cast<int>(rows_.size()); }
  bool editable() const { return editable_; }

  // A new group of one empty option at 0,00; the focus goes into its description.
  void addOption();
  void splitGroup(int group, int after);
  void joinWithNext(int group);
  void removeOption(int group, int option);
  void moveGroup(int from, int target);

  // Checks every price; a failure shows under its input. True when all read.
  bool validate();
  // The groups as shown, every choice reset. Only after validate() passed.
  std::vector<OptionGroup> groups() const;

  // The gap a drag over y (in this widget) would drop into; -1 while no drag runs.
  int dropTarget() const { return dropTarget_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Row {
    QWidget* row = nullptr;
    QWidget* handle = nullptr;
    std::vector<QWidget*> options;  // OptionComponent
  };
  void rebuild(const KvaGroupDrafts& drafts);
  CustomTextField* field(int group, int option, const char* part) const;
  int gapAt(int y) const;
  void showIndicator(int gap);

  QString name_;
  bool editable_;
  QVBoxLayout* column_;
  std::vector<Row> rows_;
  std::vector<QWidget*> extras_;  // join links between the rows
  QFrame* indicator_;
  int dragFrom_ = -1;
  int dropTarget_ = -1;
};

}  // namespace korvanto
