#include "components/buttons.h"
#include "components/text_field.h"
#include "features/general_settings/screens/general_settings_pages.h"
#include "features/general_settings/screens/store_settings_page.h"
#include "mail_senders/mail_senders.h"

namespace korvanto {
namespace {

enum class TemplateMail { job, kva, invoice };

class EmailTextPage : public StoreSettingsPage<std::monostate> {
 public:
  EmailTextPage(std::shared_ptr<Container> bloc, PageHost& pages)
      : StoreSettingsPage(
            "emailSettings", QStringLiteral("E-Mail-Einstellungen"), pages, std::move(bloc),
            {.saved = QStringLiteral("die E-Mail-Einstellungen wurden erfolgreich gespeichert"),
             .subject = "E-Mail-Textes",
             .successTitle = QStringLiteral("Versendet"),
             .successText = QStringLiteral("die Test-E-Mail wurde erfolgreich versendet")}) {
    bcc_ = new CustomTextField(
        name() + ".bcc",
        {.label = QStringLiteral("BCC-E-Mail"),
         .kind = FieldKind::email,
         .description = QStringLiteral(
             "Alle ausgehenden E-Mails werden an die hier angegebene E-Mail-Adresse als Blindkopie "
             "weitergeleitet.\nDies ist hilfreich, wenn Sie bspw. Rechnungen unabhängig von "
             "Korvanto revisionssicher speichern möchten.\nUnter Umständen kann ein Neustart "
             "von Korvanto erforderlich sein, damit die Änderung wirksam wird."),
         .maxLength = 100},
        this);
    column()->addWidget(bcc_);
    column()->addSpacing(10);
    signature_ = new CustomTextField(name() + ".signature",
                                     {.label = QStringLiteral("E-Mail-Signatur"),
                                      .kind = FieldKind::multiline,
                                      .required = true,
                                      .minHeight = 110,
                                      .maxLength = 700},
                                     this);
    column()->addWidget(signature_);
    column()->addSpacing(10);
    const Store& store = this->bloc()->state().store;
    const QString to = QString::fromStdString(store.email);
    const QString jobHelp = QStringLiteral(
        "Verfügbare Platzhalter: {auftragsnummer}, {anrede}, {vorname}, {nachname}, {imei}");
    job_ = templateRow(
        "jobEmail", QStringLiteral("Auftrags-E-Mail"), jobHelp,
        QStringLiteral("Auftragsvorlage testen\n(wird an ") + to + QStringLiteral(" gesendet)"),
        TemplateMail::job);
    kva_ = templateRow(
        "kvaEmail", QStringLiteral("KVA-E-Mail"), jobHelp,
        QStringLiteral("KVA-Vorlage testen\n(wird an ") + to + QStringLiteral(" gesendet)"),
        TemplateMail::kva);
    invoice_ = templateRow(
        "invoiceEmail", QStringLiteral("Rechnungs-E-Mail"),
        QStringLiteral("Verfügbare Platzhalter: {rechnungsnummer}, {anrede}, {vorname}, "
                       "{nachname}, {imei}"),
        QStringLiteral("Rechnungsvorlage testen\n(wird an ") + to + QStringLiteral(" gesendet)"),
        TemplateMail::invoice);
    addStoreSaveButton(
        [this] {
          return validateFields({bcc_, signature_, job_, kva_, invoice_});
        },
        [this] { return draft(); });
    start();
  }

 protected:
  void fill(const State& s) override {
    bcc_->setText(QString::fromStdString(s.store.bccEmail.value_or("")));
    signature_->setText(QString::fromStdString(s.store.emailSignature));
    job_->setText(QString::fromStdString(s.store.jobEmail));
    kva_->setText(QString::fromStdString(s.store.kvaEmail));
    invoice_->setText(QString::fromStdString(s.store.invoiceEmail));
  }

 private:
  CustomTextField* templateRow(const char* id, const QString& label, const QString& help,
                               const QString& tooltip, TemplateMail kind) {
    auto* field = new CustomTextField(name() + "." + id,
                                      {.label = label,
                                       .kind = FieldKind::multiline,
                                       .required = true,
                                       .minHeight = 130,
                                       .description = help,
                                       .maxLength = 1000},
                                      this);
    field->addBesideBox(makeIconButton(
                            name() + "." + id + "Test", Icon::send, tooltip,
                            [this, field, kind] { sendTest(kind, field->text().toStdString()); },
                            "tool", this),
                        CustomTextField::Side::trailing);
    column()->addWidget(field);
    return field;
  }

  // The field's text as a sample mail to the shop's own address; signature, blind copy
  // and mail server are the stored ones.
  void sendTest(TemplateMail kind, std::string text) {
    const Store store = bloc()->state().store;
    const TemplateMailOptions options{.targetOverride = store.email};
    std::function<void()> send;
    switch (kind) {
      case TemplateMail::job:
        send = [text, store, options] {
          sendJobEmail(text, std::nullopt, std::nullopt, std::nullopt, store, store.customSMTP,
                       options);
        };
        break;
      case TemplateMail::kva:
        send = [text, store, options] {
          sendKVAEmail(text, std::nullopt, std::nullopt, std::nullopt, store, store.customSMTP,
                       options);
        };
        break;
      case TemplateMail::invoice:
        send = [text, store, options] {
          sendInvoiceEmail(text, std::nullopt, std::nullopt, store, store.customSMTP,
                           std::nullopt, options);
        };
        break;
    }
    bloc()->add(SendTestMail{std::move(send), "Fehler beim Senden: ", true});
  }

  Build draft() const {
    StoreChanges c;
    c.bccEmail = bcc_->text().toStdString();
    c.emailSignature = signature_->text().toStdString();
    c.jobEmail = job_->text().toStdString();
    c.kvaEmail = kva_->text().toStdString();
    c.invoiceEmail = invoice_->text().toStdString();
    return [c](const Store& store, const std::monostate&) {
      Store changed = store.copyWith(c);
      if (changed.bccEmail && changed.bccEmail->empty()) changed.bccEmail.reset();
      return changed;
    };
  }

  CustomTextField *bcc_, *signature_, *job_, *kva_, *invoice_;
};

}  // namespace

QWidget* makeEmailTextPage(const GeneralSettingsContext& c, PageHost& pages) {
  auto bloc = std::make_shared<StorePageBloc<std::monostate>>(
      c.currentStore(), [](const Store&) { return std::monostate{}; },
      saveSection(c.store, &StoreRepository::updateEmailTemplates));
  return new EmailTextPage(std::move(bloc), pages);
}

}  // namespace korvanto
