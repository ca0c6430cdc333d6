#include <QHBoxLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include "components/buttons.h"
#include "components/text_field.h"
#include "features/general_settings/screens/general_settings_pages.h"
#include "features/general_settings/screens/store_settings_page.h"

namespace korvanto {
namespace {

using ChecklistItems = std::vector<ChecklistItem>;

class ChecklistPage : public StoreSettingsPage<ChecklistItems> {
 public:
  ChecklistPage(std::shared_ptr<Container> bloc, PageHost& pages)
      : StoreSettingsPage(
            "checklist", QStringLiteral("Checklisten-Vorlage"), pages, std::move(bloc),
            {.saved = QStringLiteral("die Checklisten-Vorlage wurde erfolgreich gespeichert"),
             .subject = "Checklisten-Vorlage",
             .prefix = "der"}) {
    addText(QStringLiteral(
        "Hier können Sie die Kriterien festlegen, die bei der Eingangs- / Ausgangsprüfung "
        "überprüft werden sollen.\nIm Auftrag können Sie dann für jedes Kriterium zwischen "
        "„Funktionsfähig“, „Nicht Funktionsfähig“ und „Nicht überprüft“ wählen."));
    rows_ = new QVBoxLayout;
    rows_->setSpacing(8);
    column()->addLayout(rows_);
    column()->addWidget(makeSettingsAddButton(
        name() + ".add", QStringLiteral("Kriterium hinzufügen"),
        [this] {
          change([](ChecklistItems& items) {
            ChecklistItem item;  // both tests start as not tested
            item.name = "Neues Kriterium";
            items.push_back(item);
          });
        },
        this));
    addStoreSaveButton(
        [this] {
          commitFocused();
          return validateFields(fields_);
        },
        [this] {
          // A row's text counts as typed, before it is taken on leaving the row.
          std::vector<std::string> typed;
          for (auto* f : fields_) typed.push_back(f->text().toStdString());
          return Build([typed](const Store& store, const ChecklistItems& items) {
            ChecklistItems all = items;
            if (typed.size() == all.size())
              for (std::size_t i = 0; i < all.size(); ++i) all[i] = all[i].copyWith(typed[i]);
            return store.copyWith({.checklist = all});
          });
        });
    start();
  }

 protected:
  void show(const State& s) override {
    // Rows are made again only when their number changes; a row's text follows the
    // state unless the user is typing in it.
    if (fields_.size() != s.fields.size()) rebuild(s.fields.size());
    for (std::size_t i = 0; i < fields_.size(); ++i)
      fields_[i]->setTextUnlessEditing(QString::fromStdString(s.fields[i].name));
  }

 private:
  void rebuild(std::size_t count) {
    for (auto* row : rowWidgets_) row->deleteLater();
    rowWidgets_.clear();
    fields_.clear();
    for (std::size_t i = 0; i < count; ++i) {
      auto* row = new QWidget(this);
      auto* line = new QHBoxLayout(row);
      line->setContentsMargins(0, 0, 0, 0);
      auto* field = new CustomTextField(
          name() + ".row" + QString::number(i),
          {.label = QStringLiteral("Kriterium"), .showLabel = false}, row);
      field->setOnFinished([this, i, field] {
        const std::string text = field->text().toStdString();
        change([i, text](ChecklistItems& items) {
          if (i < items.size()) items[i] = items[i].copyWith(text);
        });
      });
      line->addWidget(field, 1);
      line->addWidget(makeIconButton(
          name() + ".remove" + QString::number(i), Icon::remove,
          QStringLiteral("Kriterium entfernen"),
          [this, i] {
            change([i](ChecklistItems& items) {
              if (i < items.size()) items.erase(items.begin() + static_cast<std::ptrdiff_t>(i));
            });
          },
          "dangerIcon", row));
      rows_->addWidget(row);
      rowWidgets_.push_back(row);
      fields_.push_back(field);
    }
  }
  // The row being typed in is committed before the save is queued.
  void commitFocused() {
    for (auto* f : fields_)
      if (f->editor()->hasFocus()) f->save();
  }

  QVBoxLayout* rows_;
  std::vector<QWidget*> rowWidgets_;
  std::vector<CustomTextField*> fields_;
};

}  // namespace

QWidget* makeChecklistPage(const GeneralSettingsContext& c, PageHost& pages) {
  const Store store = c.currentStore();
  auto bloc = std::make_shared<StorePageBloc<ChecklistItems>>(
      store, [](const Store& s) { return s.checklist.value_or(ChecklistItems{}); },
      saveSection(c.store, &StoreRepository::updateChecklist));
  return new ChecklistPage(std::move(bloc), pages);
}

}  // namespace korvanto
