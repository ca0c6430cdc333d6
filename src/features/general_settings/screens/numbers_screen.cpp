#include <QPointer>
#include <QVBoxLayout>

#include "components/page_host.h"
#include "components/text_field.h"
#include "components/unsaved_changes.h"
#include "core/utils/messages.h"
#include "features/general_settings/blocs/numbers_bloc.h"
#include "features/general_settings/dialogs/numbers_error_dialog.h"
#include "features/general_settings/screens/general_settings_pages.h"
#include "features/general_settings/screens/settings_page.h"

namespace korvanto {
namespace {

class NumbersPage : public GeneralSettingsPage {
 public:
  NumbersPage(std::shared_ptr<NumbersBloc> bloc, PageHost& pages)
      : GeneralSettingsPage("numbers", QStringLiteral("Nummernkreise"), pages),
        bloc_(std::move(bloc)) {
    auto field = [this](const char* id, const QString& label) {
      auto* f = new CustomTextField(
          name() + "." + id, {.label = label, .kind = FieldKind::integer, .required = true}, this);
      column()->addWidget(f);
      return f;
    };
    customer_ = field("customer", QStringLiteral("Kundennummer (nächster Kunde)"));
    vendor_ = field("vendor", QStringLiteral("Lieferantennummer (nächster Lieferant)"));
    job_ = field("job", QStringLiteral("Auftragsnummer (nächster Auftrag)"));
    invoice_ = field("invoice", QStringLiteral("Rechnungsnummer (nächste Rechnung)"));
    addSaveButton(
        [this] {
          if (!validateFields({customer_, vendor_, job_, invoice_})) return;
          saveSent();
          bloc_->add(draft());
        },
        [this] {
          const EditNumbers e = draft();
          const auto number = [](const std::optional<long long>& n) {
            return n ? Json(*n) : Json(nullptr);
          };
          return storedText({number(e.customerNumber), number(e.vendorNumber), number(e.jobNumber),
                             number(e.invoiceNumber)});
        });
    bloc_->bind(this, [this](const NumbersState& s) { render(s); });
  }
  ~NumbersPage() override { bloc_->close(); }

 private:
  void render(const NumbersState& s) {
    setLoading(s.status == NumbersStatus::loading);
    if (s.status == NumbersStatus::initial) {
      customer_->setText(QString::number(s.customerNumber));
      vendor_->setText(QString::number(s.vendorNumber));
      job_->setText(QString::number(s.jobNumber));
      invoice_->setText(QString::number(s.invoiceNumber));
    }
    const bool changed = !shown_ || shown_->status != s.status || shown_->error != s.error;
    shown_ = s;
    if (!changed) return;
    if (s.status == NumbersStatus::saved)
      showSaved(QStringLiteral("die Nummernkreise wurden erfolgreich gespeichert"));
    if (s.status != NumbersStatus::error) return;
    if (s.error) {
      saveRefused();
      if (shown()) showNumbersErrorDialog(this, bloc_, *s.error);
    } else {
      showFailure(QString::fromStdString(
          generateErrorMessage("Nummernkreise", s.message, false, "der")));
    }
  }

  // What a save writes, from the fields as they stand.
  EditNumbers draft() const {
    return {customer_->integerValue(), vendor_->integerValue(), job_->integerValue(),
            invoice_->integerValue(), false};
  }

  std::shared_ptr<NumbersBloc> bloc_;
  CustomTextField *customer_, *vendor_, *job_, *invoice_;
  std::optional<NumbersState> shown_;
};

}  // namespace

QWidget* makeNumbersPage(const GeneralSettingsContext& c, PageHost& pages) {
  auto bloc = std::make_shared<NumbersBloc>(c.store);
  // Read once the page listens: it shows the read's loading and its answer.
  auto* page = new NumbersPage(bloc, pages);
  bloc->add(LoadNumbers{});
  return page;
}

}  // namespace korvanto
