/*
 * Fills dialogs from the ThirdPartyBloc's state and sends what the partner enters back to it as
 * events. The details view is a snapshot of the state it is given; the two forms validate their
 * fields, add a single event and close without waiting for its outcome. Nothing here changes the
 * job directly, so the page behind sees a change when the bloc puts out a new state. The dialogs
 * are built completely before openPortalDialog sizes and opens them, and from then on closing
 * deletes them.
 */
#include "features/front_ends/portal/dialogs/portal_dialogs.h"

#include <QLabel>
#include <QPointer>
#include <QRadioButton>
#include <algorithm>
#include <QTimer>
#include <QVBoxLayout>

#include "components/buttons.h"
#include "components/custom_dialog.h"
#include "components/text_field.h"
#include "core/json.h"
#include "core/number_text.h"
#include "core/utils/store_limits.h"
#include "core/utils/device_name.h"
#include "features/front_ends/offers/screens/front_end_labels.h"
#include "features/front_ends/portal/blocs/third_party_bloc.h"

namespace korvanto {
namespace {

// The last step for a finished dialog. The minimum width is what the parent offers less 64, kept
// between 280 and 520: an offer of 400 gives 336, 300 gives 280 (not 236), and 1000 gives 520.
CustomDialog* openPortalDialog(CustomDialog* dialog) {
  // Room for a form; the frame still keeps within a narrow window.
  dialog->content()->parentWidget()->setMinimumWidth(
      std::min(520, std::max(280, dialogConstraints(dialog->parentWidget()).width() - 64)));
  // Closing deletes the dialog, so the returned pointer is good only while the dialog is open. A
  // caller that keeps it longer needs a QPointer.
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->open();
  return dialog;
}

// The job keeps a history entry as one text, the partner's name and the message in it:
// the message may take what the entry leaves.
std::optional<QString> portalEntryProblem(const QString& worker, const QString& message) {
  // The limit applies to the encoded entry, not to the bare message, so a trial entry is built
  // with the same fields and measured as it would be stored. Name, date and field names all use up
  // part of the space.
  JobHistorie entry;
  // Its date at its longest (microseconds written out): the entry's own is never longer.
  entry.datum = DateTime::local(2000, 1, 1, 0, 0, 0, 1, 1);
  entry.worker = worker.toStdString();
  entry.message = message.toStdString();
  entry.external = true;
  // An entry that fits as a whole is accepted here; the rest of the function only works out the
  // wording of the refusal.
  if (storeLength(json::encodeText(entry.toJson())) <= store_limit::text) return std::nullopt;
  // Encoding the entry once more with an empty message shows what the other parts take up. If the
  // limit were 1000 and they took 120, the room would be 880. A name that fills the limit alone
  // gives 0, never a negative number.
  entry.message.clear();
  const int room = std::max(0, store_limit::text - storeLength(json::encodeText(entry.toJson())));
  // Encoding can lengthen a message, for instance by escaping quotes and line breaks, so its plain
  // length may fit the room although the entry does not. The fallback text makes sure such a
  // message is still refused.
  return storeLimitProblem(QStringLiteral("Nachricht"), message, room)
      .value_or(QStringLiteral("Nachricht: höchstens %1 Zeichen").arg(room));
}

// The zero timer fires once control is back in the event loop, by which time the caller has opened
// the dialog; focus set earlier could be lost to the opening. With the field as the timer's
// context, the call is dropped if the field is deleted first.
void focusLater(QWidget* field) {
  QTimer::singleShot(0, field, [field] { field->setFocus(); });
}

}  // namespace

// Reads the front entry alone, so the list must have its newest estimate first. A front version of
// 3 gives 4, and an empty list gives 0.
long long nextKvaVersion(const std::vector<ExternalKVA>& listed) {
  return listed.empty() ? 0 : listed.front().version + 1;
}

CustomDialog* showJobDetailsDialog(QWidget* parent, const ThirdPartyState& state) {
  auto* dialog = new CustomDialog(QStringLiteral("portal.details"), parent);
  dialog->setHeading(QStringLiteral("Auftragsdetails"));
  auto* c = dialog->content();
  c->addWidget(frontEndLabel(QStringLiteral("portal.details.hint"),
                             QStringLiteral("Hier sind die wichtigsten Details zu dem Auftrag"),
                             "muted", dialog));
  // Without a job an empty one stands in, so the dialog still opens, with blank values. The texts
  // are copied into labels now and do not follow later states.
  const Job job = state.job.value_or(Job{});
  auto section = [&](const QString& name, const QString& title, const QString& text) {
    c->addWidget(frontEndLabel(name + QStringLiteral("Title"), title, "subheading", dialog));
    // A long device name wraps instead of pushing the close cross out of the frame.
    QLabel* value = frontEndLabel(name, text, nullptr, dialog);
    value->setWordWrap(true);
    c->addWidget(value);
  };
  section(QStringLiteral("portal.details.device"), QStringLiteral("Gerät:"),
          QString::fromStdString(job.group + " - " + makerAndModel(job.manufacturer, job.modell) +
                                 "\n" + job.imei));
  // Faults named "Display" and "Akku" read "Display, Akku". With no faults the heading stays, over
  // an empty value.
  QStringList faults;
  for (const auto& f : job.error) faults << QString::fromStdString(f.name);
  section(QStringLiteral("portal.details.errors"), QStringLiteral("Fehler:"),
          faults.join(QStringLiteral(", ")));
  // Unlike the other sections, this one is left out altogether when there is no lock code.
  if (!job.code.empty())
    section(QStringLiteral("portal.details.code"), QStringLiteral("Sperrcode:"),
            QString::fromStdString(job.code));
  section(QStringLiteral("portal.details.notes"), QStringLiteral("Sonstiges:"),
          QString::fromStdString(job.deliveryNote ? job.deliveryNote->deliveryNoteFreetext : ""));
  return openPortalDialog(dialog);
}

CustomDialog* showHistoryEntryDialog(QWidget* parent, std::shared_ptr<ThirdPartyBloc> bloc,
                                     std::optional<int> index) {
  auto* dialog = new CustomDialog(QStringLiteral("portal.entry"), parent);
  dialog->setHeading(QStringLiteral("Historieneintrag"));
  dialog->guardInputs();
  auto* c = dialog->content();
  c->addWidget(frontEndLabel(
      QStringLiteral("portal.entry.hint"),
      QStringLiteral("Geben Sie hier einen neuen Eintrag für die Historie an. Dieser wird dem "
                     "Einsendenden angezeigt, aber nicht dem Endkunden."),
      "muted", dialog));
  auto* name = new CustomTextField(QStringLiteral("portal.entry.name"),
                                   {.label = QStringLiteral("Ihr Name"), .required = true}, dialog);
  // The validator has to read the message field, which does not exist yet while its options are
  // being written. It therefore shares this holder, which is filled right after construction;
  // until then the check passes.
  auto typed = std::make_shared<QPointer<CustomTextField>>();
  auto* message = new CustomTextField(
      QStringLiteral("portal.entry.message"),
      {.label = QStringLiteral("Nachricht"),
       .kind = CustomKeyboardType::multiline,
       .required = true,
       .extraValidator = [name, typed]() -> std::optional<QString> {
         if (!*typed) return std::nullopt;
         return portalEntryProblem(name->text(), (*typed)->text());
       }},
      dialog);
  *typed = message;
  // The fields are filled from the working copy, so unsaved edits show up here too. An index
  // outside it leaves both fields blank instead of reading past the end.
  const auto history = bloc->state().jobHistory.value_or(std::vector<JobHistorie>{});
  if (index && *index >= 0 && *index < static_cast<int>(history.size())) {
    name->setText(QString::fromStdString(history[static_cast<std::size_t>(*index)].worker));
    message->setText(QString::fromStdString(history[static_cast<std::size_t>(*index)].message));
  }
  c->addWidget(name);
  c->addWidget(message);
  c->addWidget(makeActionButton(
      QStringLiteral("portal.entry.confirm"),
      {.text = index ? QStringLiteral("Bearbeiten") : QStringLiteral("Hinzufügen"),
       .saveIcon = false},
      [dialog, bloc, index, name, message] {
        // A failed check leaves the dialog open with the typed text in place, and no event is
        // sent.
        if (!validateFields({name, message})) return;
        const auto worker = name->text().toStdString();
        const auto text = message->text().toStdString();
        if (index)
          bloc->add(EditHistoryEntry{*index, worker, text});
        else
          bloc->add(AddHistoryEntry{worker, text});
        dialog->accept();
      },
      dialog));
  focusLater(name->editor());
  return openPortalDialog(dialog);
}

CustomDialog* showThirdPartyKvaDialog(QWidget* parent, std::shared_ptr<ThirdPartyBloc> bloc) {
  auto* dialog = new CustomDialog(QStringLiteral("portal.kva"), parent);
  dialog->setHeading(QStringLiteral("Kostenvoranschlag"));
  dialog->guardInputs();
  auto* c = dialog->content();
  c->addWidget(frontEndLabel(
      QStringLiteral("portal.kva.hint"),
      QStringLiteral("Wenn Sie sich nicht sicher sind, ob eine Reparatur durchgeführt werden soll "
                     "oder nicht, können Sie über diese Funktion eine Rückmeldung einholen."),
      "muted", dialog));
  auto* price = new CustomTextField(
      QStringLiteral("portal.kva.price"),
      {.label = QStringLiteral("Preis (in €)"), .kind = CustomKeyboardType::decimal, .required = true},
      dialog);
  c->addWidget(price);
  c->addWidget(frontEndLabel(QStringLiteral("portal.kva.kindTitle"),
                             QStringLiteral("Preisdarstellung:"), "subheading", dialog));
  c->addWidget(frontEndLabel(QStringLiteral("portal.kva.kindHint"),
                             QStringLiteral("Wählen Sie aus, ob der Preis als Bruttopreis oder als "
                                            "Nettopreis verstanden werden soll"),
                             "muted", dialog));
  auto* gross = new QRadioButton(QStringLiteral("Bruttopreis"), dialog);
  gross->setObjectName(QStringLiteral("portal.kva.gross"));
  auto* net = new QRadioButton(QStringLiteral("Nettopreis"), dialog);
  net->setObjectName(QStringLiteral("portal.kva.net"));
  // Radio buttons under one parent exclude each other, so one of the two is always chosen from
  // here on, and reading net alone tells which.
  net->setChecked(true);
  auto* kinds = new QHBoxLayout;
  kinds->addWidget(gross);
  kinds->addWidget(net);
  kinds->addStretch();
  c->addLayout(kinds);
  auto* description = new CustomTextField(QStringLiteral("portal.kva.description"),
                                          {.label = QStringLiteral("Beschreibung"),
                                           .kind = CustomKeyboardType::multiline,
                                           .required = true},
                                          dialog);
  c->addWidget(description);
  auto* email = new CustomTextField(
      QStringLiteral("portal.kva.email"),
      {.label = QStringLiteral("E-Mail-Adresse"),
       .kind = CustomKeyboardType::email,
       .required = true,
       .description = QStringLiteral(
           "Wir kontaktieren Sie über diese E-Mail-Adresse bezüglich unserer Entscheidung.")},
      dialog);
  c->addWidget(email);
  auto* phone = new CustomTextField(
      QStringLiteral("portal.kva.phone"),
      {.label = QStringLiteral("Telefon"),
       .kind = CustomKeyboardType::phone,
       .description = QStringLiteral("Mit einer Telefonnummer können wir Sie im Falle von "
                                     "Unklarheiten schneller kontaktieren.")},
      dialog);
  c->addWidget(phone);
  c->addWidget(makeActionButton(
      QStringLiteral("portal.kva.send"),
      {.text = QStringLiteral("KVA absenden"), .saveIcon = false, .icon = Icon::send},
      [dialog, bloc, price, net, description, email, phone] {
        // The phone number may stay empty but is checked along with the required fields.
        if (!validateFields({price, description, email, phone})) return;
        // The state is read when sending, not when the dialog opened, so an estimate that was
        // listed in the meantime counts towards the new version number.
        const auto state = bloc->state();
        ExternalKVA kva;
        kva.price = num::parseDecimal(price->text().toStdString()).value_or(0);
        kva.description = description->text().toStdString();
        kva.email = email->text().toStdString();
        kva.phonenNumber = phone->text().toStdString();
        kva.netto = net->isChecked();
        kva.jobID = state.job ? state.job->id : "";
        kva.version = nextKvaVersion(state.externalKva);
        bloc->add(CreateThirdPartyKva{kva});
        dialog->accept();
      },
      dialog));
  focusLater(price->editor());
  return openPortalDialog(dialog);
}

}  // namespace korvanto
