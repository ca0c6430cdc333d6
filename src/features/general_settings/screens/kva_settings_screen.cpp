#include "components/text_field.h"
#include "core/number_text.h"
#include "features/general_settings/screens/general_settings_pages.h"
#include "features/general_settings/screens/store_settings_page.h"

namespace korvanto {
namespace {

class KvaSettingsPage : public StoreSettingsPage<std::monostate> {
 public:
  KvaSettingsPage(std::shared_ptr<Container> bloc, PageHost& pages)
      : StoreSettingsPage(
            "kva", QStringLiteral("Kostenvoranschlag-Einstellungen"), pages, std::move(bloc),
            {.saved = QStringLiteral(
                 "die Kostenvoranschlag-Einstellungen wurden erfolgreich gespeichert"),
             .subject = "Kostenvoranschlag-Einstellungen"}) {
    footer_ = new CustomTextField(
        name() + ".footer",
        {.label = QStringLiteral("KVA Hinweis"),
         .kind = FieldKind::multiline,
         .required = true,
         .minHeight = 120,
         .description = QStringLiteral("Hier können Sie den Text bearbeiten, der unten auf "
                                       "Kostenvoranschlägen abgebildet wird."),
         .maxLength = 1000},
        this);
    cost_ = new CustomTextField(
        name() + ".cost",
        {.label = QStringLiteral("Preis für abgelehnten KVA (in €)"),
         .kind = FieldKind::decimal,
         .required = true,
         .description = QStringLiteral(
             "Hier können Sie die Überprüfungspauschale festlegen, die Sie für einen KVA "
             "verlangen möchten, falls dieser abgelehnt wird.")},
        this);
    column()->addWidget(footer_);
    column()->addWidget(cost_);
    addStoreSaveButton([this] { return check(); }, [this] { return draft(); });
    start();
  }

 protected:
  void fill(const State& s) override {
    footer_->setText(QString::fromStdString(s.store.kvaFooter.value_or("")));
    cost_->setText(QString::fromStdString(num::decimalComma(s.store.kvaCost)));
  }

 private:
  bool check() { return validateFields({footer_, cost_}); }
  Build draft() const {
    StoreChanges c;
    c.kvaFooter = footer_->text().toStdString();
    c.kvaCost = cost_->decimalValue().value_or(0);
    return [c](const Store& store, const std::monostate&) { return store.copyWith(c); };
  }

  CustomTextField* footer_;
  CustomTextField* cost_;
};

class InvoiceSettingsPage : public StoreSettingsPage<std::monostate> {
 public:
  InvoiceSettingsPage(std::shared_ptr<Container> bloc, PageHost& pages)
      : StoreSettingsPage(
            "invoiceSettings", QStringLiteral("Rechnungs-Einstellungen"), pages, std::move(bloc),
            {.saved = QStringLiteral("die Rechnungs-Einstellungen wurden erfolgreich gespeichert"),
             .subject = "Rechnungs-Einstellungen"}) {
    text_ = new CustomTextField(
        name() + ".text",
        {.label = QStringLiteral("Rechnungshinweis"),
         .kind = FieldKind::multiline,
         .required = true,
         .minHeight = 120,
         .description = QStringLiteral(
             "Hier können Sie den Text bearbeiten, der unten auf Rechnungen abgebildet "
             "wird.\nVerfügbare Platzhalter: {rechnungsnummer}, {anrede}, {vorname}, {nachname}"),
         .maxLength = 1000},
        this);
    column()->addWidget(text_);
    addStoreSaveButton([this] { return check(); }, [this] { return draft(); });
    start();
  }

 protected:
  void fill(const State& s) override {
    text_->setText(QString::fromStdString(s.store.invoiceText.value_or("")));
  }

 private:
  bool check() { return text_->validate(); }
  Build draft() const {
    StoreChanges c;
    c.invoiceText = text_->text().toStdString();
    return [c](const Store& store, const std::monostate&) { return store.copyWith(c); };
  }

  CustomTextField* text_;
};

}  // namespace

QWidget* makeKvaSettingsPage(const GeneralSettingsContext& c, PageHost& pages) {
  auto bloc = std::make_shared<StorePageBloc<std::monostate>>(
      c.currentStore(), [](const Store&) { return std::monostate{}; },
      saveSection(c.store, &StoreRepository::updateKvaInfo));
  return new KvaSettingsPage(std::move(bloc), pages);
}

QWidget* makeInvoiceSettingsPage(const GeneralSettingsContext& c, PageHost& pages) {
  auto bloc = std::make_shared<StorePageBloc<std::monostate>>(
      c.currentStore(), [](const Store&) { return std::monostate{}; },
      saveSection(c.store, &StoreRepository::updateInvoiceText));
  return new InvoiceSettingsPage(std::move(bloc), pages);
}

}  // namespace korvanto
