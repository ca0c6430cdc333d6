#include <QHBoxLayout>
#include <QVBoxLayout>

#include "components/buttons.h"
#include "components/text_field.h"
#include "components/unsaved_changes.h"
#include "core/number_text.h"
#include "core/utils/messages.h"
#include "features/general_settings/blocs/tax_bloc.h"
#include "features/general_settings/screens/general_settings_pages.h"
#include "features/general_settings/screens/settings_page.h"

namespace korvanto {
namespace {

QString taxRateText(double rate) {
  return QString::fromStdString(num::decimalComma(rate));
}

class TaxPage : public GeneralSettingsPage {
 public:
  TaxPage(std::shared_ptr<TaxBloc> bloc, PageHost& pages)
      : GeneralSettingsPage("tax", QStringLiteral("Steuersätze"), pages), bloc_(std::move(bloc)) {
    addText(QStringLiteral("Hier können Sie mögliche Steuersätze auswählen, die beim Anlegen "
                           "von Produkten und Rechnungen ausgewählt werden können"));
    rows_ = new QVBoxLayout;
    rows_->setSpacing(8);
    column()->addLayout(rows_);
    column()->addWidget(makeSettingsAddButton(name() + ".add",
                                              QStringLiteral("Steuersatz hinzufügen"),
                                              [this] { bloc_->add(AddTaxRow{}); }, this));
    addSaveButton(
        [this] {
          for (auto* f : fields_)
            if (f->editor()->hasFocus()) f->save();  // the row being typed in goes first
          if (!validateFields(fields_)) return;
          saveSent();
          bloc_->add(EditTax{});
        },
        [this] {
          // The rates as the save writes them, the removed ones, and each row as typed.
          const TaxState s = bloc_->state();
          Json rows = Json::array(), removed = Json::array(), typed = Json::array();
          const auto row = [](const Tax& t) {
            Json j = t.toJson();
            j["id"] = t.id;
            return j;
          };
          for (const Tax& t : s.taxItems) rows.push_back(row(t));
          for (const Tax& t : s.deletedItems) removed.push_back(row(t));
          for (auto* f : fields_) typed.push_back(f->text().toStdString());
          return storedText({{"rows", rows}, {"removed", removed}, {"typed", typed}});
        });
    bloc_->bind(this, [this](const TaxState& s) { render(s); });
  }
  ~TaxPage() override { bloc_->close(); }

 private:
  void render(const TaxState& s) {
    setLoading(s.status == TaxStatus::loading);
    // Rows are made again when their number or ids change (a removal or a reload);
    // otherwise a row keeps what is typed in it, also a text that is no number yet.
    std::vector<std::string> ids;
    for (const auto& t : s.taxItems) ids.push_back(t.id);
    if (ids != ids_) rebuild(s.taxItems);
    ids_ = ids;
    for (std::size_t i = 0; i < fields_.size(); ++i) {
      auto* f = fields_[i];
      const auto typed = f->decimalValue();
      if (typed && *typed != s.taxItems[i].tax) f->setTextUnlessEditing(taxRateText(s.taxItems[i].tax));
    }
    const bool changed = !shownStatus_ || *shownStatus_ != s.status;
    shownStatus_ = s.status;
    if (!changed) return;
    if (s.status == TaxStatus::saved)
      showSaved(QStringLiteral("die Steuersätze wurden erfolgreich gespeichert"));
    if (s.status == TaxStatus::error)
      showFailure(
          QString::fromStdString(generateErrorMessage("Steuersätze", s.message, false, "der")));
  }

  void rebuild(const std::vector<Tax>& items) {
    for (auto* row : rowWidgets_) row->deleteLater();
    rowWidgets_.clear();
    fields_.clear();
    for (std::size_t i = 0; i < items.size(); ++i) {
      auto* row = new QWidget(this);
      auto* line = new QHBoxLayout(row);
      line->setContentsMargins(0, 0, 0, 0);
      auto* field = new CustomTextField(
          name() + ".row" + QString::number(i),
          {.label = QStringLiteral("Steuersatz"), .kind = FieldKind::decimal, .showLabel = false},
          row);
      field->setText(taxRateText(items[i].tax));
      // Only a readable rate is taken; an empty row counts as 0, any other text stays in
      // the field and the form refuses it on save.
      field->setOnFinished([this, i, field] {
        const QString text = field->text().trimmed();
        const auto rate = text.isEmpty() ? std::optional<double>(0.0) : field->decimalValue();
        if (rate) bloc_->add(EditTaxRow{i, *rate});
      });
      line->addWidget(field, 1);
      line->addWidget(makeIconButton(
          name() + ".remove" + QString::number(i), Icon::remove,
          QStringLiteral("Steuersatz entfernen"), [this, i] { bloc_->add(RemoveTaxRow{i}); },
          "dangerIcon", row));
      rows_->addWidget(row);
      rowWidgets_.push_back(row);
      fields_.push_back(field);
    }
  }

  std::shared_ptr<TaxBloc> bloc_;
  QVBoxLayout* rows_;
  std::vector<QWidget*> rowWidgets_;
  std::vector<CustomTextField*> fields_;
  std::vector<std::string> ids_{"-"};  // no rows made yet
  std::optional<TaxStatus> shownStatus_;
};

}  // namespace

QWidget* makeTaxPage(const GeneralSettingsContext& c, PageHost& pages) {
  auto bloc = std::make_shared<TaxBloc>(c.parts, c.currentStore());
  // Read once the page listens: it shows the read's loading and its answer.
  auto* page = new TaxPage(bloc, pages);
  bloc->add(LoadTax{});
  return page;
}

}  // namespace korvanto
