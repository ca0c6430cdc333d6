/*
 * Builds the two kiosk steps in which the customer describes the order and enters personal data.
 * Their fields are tied both ways to the shared texts in the bloc's state, so what is typed is
 * stored at once and going on has nothing to collect. Each step hands a KioskStepFrame its rules
 * for going on: the first asks for a device code if the shop forces one, the second lets its
 * fields decide. A stored text that was refused leads to a check right after the step is built, so
 * the field shows the reason.
 */
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include "components/buttons.h"
#include "components/form_check.h"
#include "components/message_bar.h"
#include "components/text_field.h"
#include "components/theme.h"
#include "core/utils/job_text_limits.h"
#include "core/utils/store_limits.h"
#include "features/front_ends/kiosk/dialogs/kiosk_dialogs.h"
#include "features/front_ends/kiosk/screens/kiosk_step_frame.h"
#include "features/front_ends/kiosk/screens/kiosk_steps.h"

namespace korvanto {

// Ties field and text together in both directions. The loop ends by comparison: typing 12 sets the
// text, changed("12") comes back, the field already holds 12 and nothing more is set.
void bindKioskText(CustomTextField* field, KioskText* text) {
  // The first fill comes before the change handler is set, so it is not written back to the text.
  field->setText(text->qtext());
  // The text belongs to the bloc's state and may go before the field does, so the handler tests
  // for it.
  QPointer<KioskText> holder(text);
  field->setOnChanged([field, holder] {
    if (holder) holder->setText(field->text());
  });
  // With the field as the context, the connection ends when the field is deleted, and a change
  // made on the container's worker is handled on the field's thread.
  QObject::connect(text, &KioskText::changed, field, [field](const QString& value) {
    if (field->text() != value) field->setText(value);
  });
}

namespace {

// The field's side of what the store keeps of its text: the stored form's length and a
// refusal at submission, while the text is the one refused.
std::function<std::optional<QString>()> kioskStoredCheck(std::shared_ptr<KioskBloc> bloc,
                                                         std::string field) {
  // The state is read anew at each call, so a validator made while the step is built also sees a
  // later refusal. A field name that kioskStoredTexts does not list passes without a check, so the
  // names given here must match its entries.
  return [bloc = std::move(bloc), field = std::move(field)]() -> std::optional<QString> {
    const KioskState s = bloc->state();
    for (const auto& stored : kioskStoredTexts(s))
      if (stored.field == field) return kioskTextProblem(stored, s.refusal);
    return std::nullopt;
  };
}

QLabel* kioskDetailLabel(const QString& text, QWidget* parent, const char* kind = "body") {
  auto* label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  setKind(label, kind);
  return label;
}


// Step 3: the chosen faults, free texts about the order and the device code. The code is typed in
// a dialog and so has no field here; it is checked apart from limited_ and shows its error in a
// label of its own.
class KioskEnterDetails : public QWidget {
 public:
  KioskEnterDetails(KioskStepContext context, QWidget* parent)
      : QWidget(parent), context_(std::move(context)) {
    const KioskState s = context_.bloc->state();
    const auto& t = s.texts;
    // Without a store no code is forced and the IMEI wording is used.
    const bool forcePin = s.shop.store && s.shop.store->forcePin;
    const bool showImei = !s.shop.store || s.shop.store->showIMEI;
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setSpacing(space::m);
    auto* chosenTitle = kioskDetailLabel(QStringLiteral("Ausgewählte Fehler:"), content, "subtitle");
    QFont bold = chosenTitle->font();
    bold.setBold(true);
    chosenTitle->setFont(bold);
    column->addWidget(chosenTitle);
    auto* hint = kioskDetailLabel(
        QStringLiteral("Sollten Sie einen Fehler ausgewählt haben, der nicht dem Fehlerbild Ihres "
                       "Gerätes entspricht,\nkönnen Sie diesen im vorherigen Schritt wieder abwählen."),
        content, "caption");
    column->addWidget(hint);
    faults_ = kioskDetailLabel(QString(), content);
    faults_->setObjectName(QStringLiteral("kioskStep.chosenFaults"));
    column->addWidget(faults_);

    // Creates a field, binds it and appends it to the column, so the order of the calls is the
    // order on the screen. The caller puts the result into limited_, which checkStep() goes
    // through; a field left out there would not hold the customer back.
    auto field = [&](const char* name, TextFieldOptions options, KioskText* text) {
      auto* f = new CustomTextField(QString::fromLatin1(name), std::move(options), content);
      bindKioskText(f, text);
      column->addWidget(f);
      return f;
    };
    limited_.push_back(field("kioskStep.errorNotes",
                             {.label = QStringLiteral("Fehlerergänzung"),
                              .kind = FieldKind::multiline,
                              .minHeight = 100,
                              .maxLength = job_text_limit::errorNotes,
                              .extraValidator = kioskStoredCheck(context_.bloc, "errorNotes")},
                             t.errorNotes.get()));
    limited_.push_back(field(
        "kioskStep.imei",
        {.label = showImei ? QStringLiteral("IMEI / Seriennummer") : QStringLiteral("Seriennummer"),
         .extraValidator = kioskStoredCheck(context_.bloc, "imei")},
        t.imeiSn.get()));
    limited_.push_back(field("kioskStep.repairCost",
                             {.label = QStringLiteral("Freigabe bis (in €)"),
                              .kind = FieldKind::decimal,
                              .extraValidator = kioskStoredCheck(context_.bloc, "repairCost")},
                             t.repairCost.get()));

    auto* passwordLabel = kioskDetailLabel(QStringLiteral("Passwort "), content, "subtitle");
    auto* labelRow = new QHBoxLayout;
    labelRow->addWidget(passwordLabel);
    if (forcePin) {
      auto* star = kioskDetailLabel(QStringLiteral("*"), content, "subtitle");
      QPalette red = star->palette();
      red.setColor(QPalette::WindowText, currentTheme().error);
      star->setPalette(red);
      labelRow->addWidget(star);
    }
    labelRow->addStretch(1);
    column->addLayout(labelRow);
    auto* passwordRow = new QHBoxLayout;
    kioskStackWhenNarrow(passwordRow, content, 420);
    QPointer<KioskEnterDetails> self(this);
    auto* button = makeActionButton(
        QStringLiteral("kioskStep.password"),
        {.text = QStringLiteral("Passwort angeben"), .saveIcon = false, .icon = Icon::lock,
         .lightText = true, .expanded = false},
        [self] {
          if (self) showPasswordTypeDialog(self, self->context_.bloc);
        },
        content);
    passwordRow->addWidget(button);
    passwordRow->addWidget(
        kioskDetailLabel(
            forcePin
                ? QStringLiteral(
                      "Bitte geben Sie Ihr Passwort / Ihre PIN an, damit wir Ihr Gerät in "
                      "einer Ein- / Ausgangsprüfung untersuchen können")
                : QStringLiteral("Ohne die Angabe des Codes / Musters kann keine Ein- / "
                                 "Ausgangsprüfung stattfinden.\nEs kann daher auch keine Garantie "
                                 "für weitere Fehler übernommen werden."),
            content, "caption"),
        1);
    column->addLayout(passwordRow);
    // The code is typed in a dialog; why it is not taken shows here.
    codeError_ = kioskDetailLabel(QString(), content, "caption");
    codeError_->setObjectName(QStringLiteral("kioskStep.codeError"));
    QPalette red = codeError_->palette();
    red.setColor(QPalette::WindowText, currentTheme().error);
    codeError_->setPalette(red);
    codeError_->hide();
    column->addWidget(codeError_);

    // The job keeps its accessories as a free text.
    limited_.push_back(field("kioskStep.additions",
                             {.label = QStringLiteral("Zubehör"),
                              .storeLimit = store_limit::text,
                              .extraValidator = kioskStoredCheck(context_.bloc, "additions")},
                             t.additions.get()));
    limited_.push_back(field("kioskStep.reference",
                             {.label = QStringLiteral("Referenz"),
                              .maxLength = job_text_limit::reference,
                              .extraValidator = kioskStoredCheck(context_.bloc, "reference")},
                             t.reference.get()));
    limited_.push_back(field("kioskStep.notes",
                             {.label = QStringLiteral("Sonstige Bemerkungen"),
                              .kind = FieldKind::multiline,
                              .minHeight = 100,
                              .maxLength = job_text_limit::notes,
                              .extraValidator = kioskStoredCheck(context_.bloc, "notes")},
                             t.notes.get()));
    column->addStretch(1);

    KioskStepSpec spec{.stepNumber = 3,
                       .title = QStringLiteral("Auftrag beschreiben"),
                       .subtitle = QStringLiteral("Geben Sie weitere für den Auftrag relevante Daten ein"),
                       .body = kioskScrollColumn(content)};
    // Asks for the code the container holds, not the one in the dialog's text, so a code typed but
    // not confirmed does not count. With forcePin set and no password the answer is false; without
    // forcePin it is true whether or not a code was given.
    spec.canGoNext = [this] {
      const bool force = state_.shop.store && state_.shop.store->forcePin;
      return !force || !state_.password.empty();
    };
    // The shop keeps only what its job editor takes: a text past its limit stays here for
    // the customer to shorten.
    spec.checkFields = [this] { return checkStep(); };
    spec.onBlocked = [this] {
      MessageBar::show(this, QStringLiteral("Passwort leer"),
                       QStringLiteral("Bitte geben Sie ein Passwort an, damit wir Ihr Gerät "
                                      "vollständig überprüfen können"),
                       MessageKind::error);
    };
    // canGoNext reads state_, so it is filled before the frame receives the rule.
    state_ = s;
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    frame_ = new KioskStepFrame(context_.bloc, std::move(spec), this);
    outer->addWidget(frame_);
    context_.bloc->bind(this, [this](const KioskState& state) { render(state); });
    // Back here because a text was not taken: its field says why.
    if (kioskStepProblem(s, KioskStatus::enterDetails))
      QTimer::singleShot(0, this, [this] { checkStep(); });
  }

 private:
  // Both checks run before the answers are combined, so a text that is too long and a refused code
  // are shown at the same time. Without a code problem the label is emptied and hidden again.
  bool checkStep() {
    const bool fields = checkForm(limited_);
    const auto code = kioskStoredCheck(context_.bloc, "code")();
    codeError_->setText(code.value_or(QString()));
    codeError_->setVisible(code.has_value());
    return fields && !code;
  }

  void render(const KioskState& s) {
    // Stored before refresh(), so that a frame asking canGoNext meanwhile gets an answer for the
    // new state.
    state_ = s;
    QStringList names;
    for (const auto& e : s.selectedErrors) names << QString::fromStdString(e.name);
    faults_->setText(names.join(QStringLiteral(", ")));
    frame_->refresh(s);
  }

  KioskStepContext context_;
  KioskStepFrame* frame_;
  QLabel* faults_;
  QLabel* codeError_;
  std::vector<CustomTextField*> limited_;
  // The state last rendered, kept for canGoNext, which is called without one.
  KioskState state_;
};

// Step 4: the customer's personal data, laid out in rows. It needs no copy of the state, as its
// rule for going on looks at the fields alone.
class KioskEnterCustomerDetails : public QWidget {
 public:
  KioskEnterCustomerDetails(KioskStepContext context, QWidget* parent)
      : QWidget(parent), context_(std::move(context)) {
    const KioskState s = context_.bloc->state();
    const auto& t = s.texts;
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setSpacing(space::m);
    // Each field is also put into fields_, which canGoNext checks as a whole, so a new field made
    // here is checked without further steps.
    auto field = [&](const char* name, const QString& label, bool required, KioskText* text,
                     const char* stored, FieldKind kind = FieldKind::text) {
      auto* f = new CustomTextField(QString::fromLatin1(name),
                                    {.label = label,
                                     .kind = kind,
                                     .required = required,
                                     .extraValidator = kioskStoredCheck(context_.bloc, stored)},
                                    content);
      bindKioskText(f, text);
      fields_.push_back(f);
      return f;
    };
    // The braces evaluate their calls from left to right, so fields_ keeps the order in which the
    // fields stand on the screen.
    auto row = [&](std::initializer_list<CustomTextField*> fields) {
      auto* r = new QBoxLayout(QBoxLayout::LeftToRight);
      // A narrow screen takes the fields of a line one below the other.
      kioskStackWhenNarrow(r, this, 600);
      r->setSpacing(20);
      // Equal stretch shares the line evenly, and top alignment keeps the inputs level when one
      // field is taller.
      for (auto* f : fields) r->addWidget(f, 1, Qt::AlignTop);
      column->addLayout(r);
    };
    row({field("kioskStep.anrede", QStringLiteral("Anrede"), false, t.anrede.get(), "anrede"),
         field("kioskStep.firstName", QStringLiteral("Vorname"), true, t.firstName.get(),
               "firstName"),
         field("kioskStep.lastName", QStringLiteral("Nachname"), true, t.lastName.get(),
               "lastName")});
    row({field("kioskStep.street", QStringLiteral("Straße und Hausnummer"), true, t.street.get(),
               "street")});
    row({field("kioskStep.plz", QStringLiteral("PLZ"), true, t.plz.get(), "plz"),
         field("kioskStep.city", QStringLiteral("Ort"), true, t.city.get(), "city")});
    row({field("kioskStep.telephone", QStringLiteral("Telefon"), false, t.telephone.get(),
               "telephone"),
         // An address to write to, checked as the shop's customer editor checks one.
         field("kioskStep.email", QStringLiteral("E-Mail"), false, t.email.get(), "email",
               FieldKind::email)});
    column->addStretch(1);

    KioskStepSpec spec{.stepNumber = 4,
                       .title = QStringLiteral("Ihre Daten"),
                       .subtitle = QStringLiteral("Geben Sie hier Ihre persönlichen Daten ein, "
                                                  "damit wir den Auftrag zuordnen können"),
                       .body = kioskScrollColumn(content)};
    // The button keeps its normal look, since the check behind canGoNext is what marks the fields
    // in question: greyed out, it would give the customer no way to learn what is missing.
    spec.greyWhenBlocked = false;
    spec.canGoNext = [this] { return checkForm(fields_); };
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    frame_ = new KioskStepFrame(context_.bloc, std::move(spec), this);
    outer->addWidget(frame_);
    // A new state needs only the frame's refresh, as changed texts reach the fields through their
    // own binding.
    context_.bloc->bind(this, [this](const KioskState& state) { frame_->refresh(state); });
    // Back here because a text was not taken: its field says why.
    if (kioskStepProblem(s, KioskStatus::enterCustomerData))
      QTimer::singleShot(0, this, [this] { checkForm(fields_); });
  }

 private:
  KioskStepContext context_;
  KioskStepFrame* frame_;
  std::vector<CustomTextField*> fields_;
};

}  // namespace

// The step classes are private to this source, so callers get a plain QWidget, owned by parent as
// usual in Qt.
QWidget* makeKioskEnterDetails(const KioskStepContext& context, QWidget* parent) {
  return new KioskEnterDetails(context, parent);
}

QWidget* makeKioskEnterCustomerDetails(const KioskStepContext& context, QWidget* parent) {
  return new KioskEnterCustomerDetails(context, parent);
}

}  // namespace korvanto
