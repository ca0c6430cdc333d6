/*
 * Shows the customer what was entered, collects a signature, files the job and then tells what
 * happens next. The line functions turn the state into text for the cards, which are refreshed
 * both by new states and by edits in the text holders. A click on a card sends the bloc to another
 * step. Submitting reuses a kept signature if the consent text is unchanged and otherwise opens
 * the signature dialog; a signed text goes to the bloc as KioskCreateJob. The closing screen reads
 * the state once when built and does not follow later ones.
 */
#include <QDesktopServices>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollArea>
#include <QUrl>
#include <QVBoxLayout>

#include "components/buttons.h"
#include "components/icons.h"
#include "components/loading_overlay.h"
#include "components/message_bar.h"
#include "components/theme.h"
#include "components/widget_text.h"
#include "components/wrapped_label.h"
#include "features/front_ends/kiosk/dialogs/kiosk_dialogs.h"
#include "features/front_ends/kiosk/screens/kiosk_step_frame.h"
#include "features/front_ends/kiosk/screens/kiosk_steps.h"
#include "features/front_ends/widgets/front_end_links.h"
#include "features/front_ends/widgets/lottie_view.h"

namespace korvanto {

namespace {

QString kioskSumQ(const std::string& text) { return QString::fromStdString(text); }

// A missing text and an empty one look the same to the customer: both become a dash.
QString kioskOrDash(const std::optional<std::string>& text) {
  return text && !text->empty() ? kioskSumQ(*text) : QStringLiteral("-");
}

// One summary card: an icon box, the lines, an edit mark; a click jumps to its step.
class KioskSummaryCard : public QFrame {
 public:
  KioskSummaryCard(const QString& name, Icon icon, std::function<void()> onClick,
                   QWidget* parent)
      : QFrame(parent), onClick_(std::move(onClick)) {
    setObjectName(name);
    setKind(this, "card");
    setCursor(Qt::PointingHandCursor);
    const Theme& theme = currentTheme();
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(space::m, space::m, space::m, space::m);
    auto* iconBox = new QLabel(this);
    iconBox->setFixedSize(54, 54);
    iconBox->setAlignment(Qt::AlignCenter);
    iconBox->setPixmap(makeIcon(icon, theme.onPrimary).pixmap(30, 30));
    iconBox->setStyleSheet(QStringLiteral("background: %1; border-radius: 10px;").arg(theme.primary.name()));
    row->addWidget(iconBox, 0, Qt::AlignTop);
    lines_ = new QVBoxLayout;
    lines_->setSpacing(2);
    // A card beside a taller one keeps its lines together at the top.
    lines_->addStretch(1);
    row->addLayout(lines_, 1);
    auto* edit = new QLabel(this);
    edit->setPixmap(makeIcon(Icon::edit, theme.muted).pixmap(20, 20));
    row->addWidget(edit, 0, Qt::AlignTop);
  }

  // Labels are added as needed and kept: going from five lines to three hides the last two, and a
  // later call with five shows them again. Unchanged lines return at once, which matters because
  // the cards are refreshed on each edit of a text holder.
  void setLines(const std::vector<QString>& lines) {
    if (lines == shown_) return;
    shown_ = lines;
    while (labels_.size() < lines.size()) {
      // What the customer checks is shown whole, wrapped at any width; the panel and the
      // summary step scroll.
      auto* label = new WrappedLabel({}, this);
      label->setTextFormat(Qt::PlainText);
      // The number counts from 0, so the bold first line of the device card is
      // kioskStep.cardDevice.line0.
      label->setObjectName(objectName() + QStringLiteral(".line%1").arg(labels_.size()));
      if (labels_.empty()) {
        QFont bold = label->font();
        bold.setBold(true);
        label->setFont(bold);
      }
      label->setMinimumWidth(40);
      // The stretch is the last item of the layout. With two labels it stands at index 2, so
      // inserting there puts the new label after the others and pushes the stretch down.
      lines_->insertWidget(static_cast<int>(labels_.size()), label);
      labels_.push_back(label);
    }
    for (std::size_t i = 0; i < labels_.size(); ++i) {
      // Labels past the end of the new lines are hidden but keep their old text; hidden, they take
      // no room in the layout.
      labels_[i]->setVisible(i < lines.size());
      if (i >= lines.size()) continue;
      labels_[i]->setText(lines[i]);
    }
  }

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override {
    // The release has to fall inside the card, so a customer who presses and then slides off does
    // not jump. An empty onClick_ makes the card inert.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onClick_)
      onClick_();
  }

 private:
  std::function<void()> onClick_;
  QVBoxLayout* lines_;
  std::vector<QLabel*> labels_;
  std::vector<QString> shown_;
};

}  // namespace

std::vector<QString> kioskDeviceLines(const KioskState& s) {
  // Labelled as the detail step asks for it.
  const bool showImei = !s.shop.store || s.shop.store->showIMEI;
  return {QStringLiteral("Ihr Gerät:"), QStringLiteral("Gruppe: ") + kioskOrDash(s.group),
          QStringLiteral("Marke: ") + kioskOrDash(s.manufacturer),
          QStringLiteral("Modell: ") +
              kioskOrDash(s.device ? std::optional<std::string>(s.device->modell) : std::nullopt),
          (showImei ? QStringLiteral("IMEI / Seriennummer: ") : QStringLiteral("Seriennummer: ")) +
              kioskOrDash(s.texts.imeiSn->text())};
}

namespace {
// The typed approval with its unit; empty stays empty.
QString kioskApprovalLine(const std::string& typed) {
  // Typing that kioskApproval makes no value of is left out rather than shown raw, so the line
  // then ends after its label.
  const auto approval = kioskApproval(typed);
  return approval ? kioskSumQ(kioskAmountText(*approval)) + QStringLiteral(" €") : QString();
}
}  // namespace

// The full form shows the code from the text holder, the panel the password kept in the state.
// Having no fault selected gives a dash, while the other fields simply stay blank after their
// label.
std::vector<QString> kioskJobLines(const KioskState& s, bool full) {
  const auto& t = s.texts;
  QStringList faults;
  for (const auto& e : s.selectedErrors) faults << kioskSumQ(e.name);
  return {QStringLiteral("Ihr Auftrag:"),
          QStringLiteral("Fehler: ") + (faults.isEmpty() ? QStringLiteral("-") : faults.join(QStringLiteral(", "))),
          QStringLiteral("Fehlerergänzung: ") + oneLine(t.errorNotes->qtext()),
          QStringLiteral("Freigabe bis: ") + kioskApprovalLine(t.repairCost->text()),
          QStringLiteral("Passwort: ") + (full ? t.code->qtext() : kioskSumQ(s.password)),
          QStringLiteral("Zubehör: ") + t.additions->qtext(),
          QStringLiteral("Referenz: ") + t.reference->qtext(),
          QStringLiteral("Bemerkungen: ") + oneLine(t.notes->qtext())};
}

std::vector<QString> kioskCustomerLines(const KioskState& s, bool full) {
  const auto& t = s.texts;
  QString name = QStringLiteral("Name:");
  // The salutation appears in the full form alone, and an empty one adds nothing, so no double
  // space is left before the first name.
  if (full && !t.anrede->empty()) name += QStringLiteral(" ") + t.anrede->qtext();
  if (!full) name += QStringLiteral("");
  name += QStringLiteral(" ") + t.firstName->qtext() + QStringLiteral(" ") + t.lastName->qtext();
  return {QStringLiteral("Ihre Daten:"), name,
          QStringLiteral("Adresse: ") + t.street->qtext() + QStringLiteral(" - ") + t.plz->qtext() +
              QStringLiteral(" ") + t.city->qtext(),
          QStringLiteral("E-Mail: ") + t.email->qtext(),
          QStringLiteral("Telefon: ") + t.telephone->qtext()};
}

// The cards, the grid and the resize filter all hang on the returned box and go with it. The
// closures hold the bloc by shared pointer, so it lives at least as long as the cards that send to
// it.
QWidget* makeKioskSummaryCards(std::shared_ptr<KioskBloc> bloc, bool full, QWidget* parent) {
  auto* box = new QWidget(parent);
  auto* grid = new QGridLayout(box);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setSpacing(full ? 20 : 10);
  // Called with a target, this gives back the click handler for one card. The target is copied
  // into it, so the three cards do not share a variable.
  auto jump = [bloc](KioskStatus target) { return [bloc, target] { bloc->add(KioskJumpStep{target}); }; };
  auto* device = new KioskSummaryCard(QStringLiteral("kioskStep.cardDevice"), Icon::phone,
                                      jump(KioskStatus::selectGroup), box);
  auto* job = new KioskSummaryCard(QStringLiteral("kioskStep.cardJob"), Icon::document,
                                   jump(KioskStatus::selectErrors), box);
  auto* customer = new KioskSummaryCard(QStringLiteral("kioskStep.cardCustomer"), Icon::person,
                                        jump(KioskStatus::enterCustomerData), box);
  const std::array<QWidget*, 3> cards{device, job, customer};
  auto place = [grid, cards, full, box] {
    // The panel: floor(width / 350) columns, 1 to 3; the summary step: one column.
    const int columns = full ? 1 : std::clamp(box->width() / 350, 1, 3);
    // Taking a card out of the grid does not delete it, as the box stays its parent. All three
    // leave before any is placed again, so that no card is listed in the grid twice.
    for (auto* card : cards) grid->removeWidget(card);
    // Filled row by row: with two columns the device and job cards share the first row and the
    // customer card starts the second.
    for (int i = 0; i < 3; ++i) grid->addWidget(cards[i], i / columns, i % columns);
  };
  // The first placing happens before the box has its real width; the resize filter corrects it as
  // soon as that is known.
  place();
  class KioskCardResizer : public QObject {
   public:
    KioskCardResizer(std::function<void()> onResize, QObject* parent)
        : QObject(parent), onResize_(std::move(onResize)) {}
    bool eventFilter(QObject*, QEvent* event) override {
      if (event->type() == QEvent::Resize) onResize_();
      // Returning false lets the box handle its own resize as well.
      return false;
    }

   private:
    std::function<void()> onResize_;
  };
  // The filter is owned by the box, just like the grid and cards that place captured as plain
  // pointers, so they are all deleted along with it.
  box->installEventFilter(new KioskCardResizer(place, box));
  bloc->bind(box, [device, job, customer, full](const KioskState& s) {
    device->setLines(kioskDeviceLines(s));
    job->setLines(kioskJobLines(s, full));
    customer->setLines(kioskCustomerLines(s, full));
  });
  // The texts change without a state: typing elsewhere, a match.
  for (KioskText* text : bloc->state().texts.all())
    QObject::connect(text, &KioskText::changed, box, [bloc, device, job, customer, full] {
      const KioskState s = bloc->state();
      device->setLines(kioskDeviceLines(s));
      job->setLines(kioskJobLines(s, full));
      customer->setLines(kioskCustomerLines(s, full));
    });
  return box;
}

namespace {

// The summary step: a frame around a body made of scrolling cards and a fixed submit button. It
// has its own overlay, as the frame makes one for tile lists alone.
class KioskSummary : public QWidget {
 public:
  KioskSummary(KioskStepContext context, QWidget* parent) : QWidget(parent), context_(std::move(context)) {
    // The cards scroll; the submit button stays in view below them.
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(makeKioskSummaryCards(context_.bloc, true, content));
    column->addStretch(1);
    auto* body = new QWidget;
    auto* bodyColumn = new QVBoxLayout(body);
    bodyColumn->setContentsMargins(0, 0, 0, 0);
    bodyColumn->setSpacing(space::l);
    bodyColumn->addWidget(kioskScrollColumn(content), 1);
    // The button and the dialog call back later, when this screen may already have been replaced,
    // so both go through a guarded pointer.
    QPointer<KioskSummary> self(this);
    send_ = makeActionButton(QStringLiteral("kioskStep.submit"),
                             {.text = QStringLiteral("Auftrag abschicken"), .saveIcon = false,
                              .icon = Icon::send},
                             [self] {
                               if (self) self->submit();
                             },
                             body);
    bodyColumn->addWidget(send_);
    KioskStepSpec spec{.stepNumber = 5,
                       .title = QStringLiteral("Zusammenfassung"),
                       .subtitle = QStringLiteral("Überprüfen Sie noch einmal alle Ihre Angaben"),
                       .body = body};
    // With canGoNext false and no onBlocked, the forward arrow is grey and a click on it does
    // nothing. The job is sent with the submit button instead.
    spec.canGoNext = [] { return false; };
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // The frame takes over body, and with it the cards and the button, which had no parent until
    // here.
    frame_ = new KioskStepFrame(context_.bloc, std::move(spec), this);
    outer->addWidget(frame_);
    loading_ = new LoadingOverlay(QStringLiteral("kioskStep.submitting"), body);
    context_.bloc->bind(this, [this](const KioskState& s) {
      loading_->setActive(s.loading);
      // The button is switched off while the bloc is loading, so the same job is not sent twice by
      // a second tap.
      send_->setActive(!s.loading);
      frame_->refresh(s);
    });
  }

 private:
  void submit() {
    const KioskState s = context_.bloc->state();
    // A click can still get here while a request is running, so the state is asked again and not
    // just the button's look.
    if (s.loading) return;
    // What the customer signs is the text beside the pad: a signature given for a try that
    // did not go through serves again while that text is the same.
    const std::string signedText = kioskConsentLines(s).join(QStringLiteral("\n")).toStdString();
    // The whole text is compared, so any change in the consent lines since the signature was given
    // opens the dialog again.
    if (s.keptSignature && s.keptSignature->signedText == signedText) {
      context_.bloc->add(KioskCreateJob{s.keptSignature->png, signedText});
      return;
    }
    QPointer<KioskSummary> self(this);
    // signedText is captured as it stood when the dialog opened. The job thus carries that text,
    // even if the state changes while the customer is signing.
    showSignatureDialog(this, context_.bloc, [self, signedText](std::optional<QByteArray> png) {
      if (!self) return;
      // No picture means no signature was given. Nothing is sent, and the customer stays on the
      // summary and can try again.
      if (!png) {
        MessageBar::show(self, QStringLiteral("Unterschrift"),
                         QStringLiteral("Bitte unterschreiben Sie, damit wir Ihren Auftrag "
                                        "aufnehmen können"),
                         MessageKind::error);
        return;
      }
      // The picture is copied by length, so zero bytes inside it survive the conversion.
      self->context_.bloc->add(KioskCreateJob{png->toStdString(), signedText});
    });
  }

  KioskStepContext context_;
  KioskStepFrame* frame_;
  ContainerIconButton* send_;
  LoadingOverlay* loading_;
};

// The number the customer names when he asks about the repair, in a box of its own.
QWidget* kioskJobNumberLine(const KioskState& s, QWidget* parent) {
  auto* box = new QFrame(parent);
  setKind(box, "card");
  auto* line = new QHBoxLayout(box);
  line->setContentsMargins(space::l, space::m, space::l, space::m);
  line->setSpacing(space::s);
  auto* caption = new QLabel(QStringLiteral("Ihre Auftragsnummer:"), box);
  caption->setFont(themeFont(TextRole::title, weight::regular));
  // Without a job the box shows a dash instead of an empty space.
  auto* number = new QLabel(s.job ? QString::fromStdString(s.job->number) : QStringLiteral("-"), box);
  number->setObjectName(QStringLiteral("kioskStep.jobNumber"));
  number->setTextFormat(Qt::PlainText);
  number->setTextInteractionFlags(Qt::TextSelectableByMouse);
  number->setFont(themeFont(TextRole::headline, weight::bold));
  line->addWidget(caption);
  line->addWidget(number);
  // At a phone's width the number stands under its caption.
  kioskStackWhenNarrow(line, parent, 420);
  return box;
}

// Pads with a leading zero: 7 becomes 07, 12 stays as it is.
QString kioskTwoDigits(int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }

class KioskSubmitted : public QWidget {
 public:
  KioskSubmitted(KioskStepContext context, QWidget* parent) : QWidget(parent), context_(std::move(context)) {
    // A copy taken once. Nothing here is bound to the bloc, so the number and address shown stay
    // put even when the kiosk is reset behind them.
    const KioskState s = context_.bloc->state();
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setSpacing(space::l);
    QPointer<KioskSubmitted> self(this);
    // The reset goes to the bloc before the host closes. closeHost is optional, and without it the
    // reset is all that happens.
    auto finish = [self] {
      if (!self) return;
      self->context_.bloc->add(KioskReset{});
      if (self->context_.closeHost) self->context_.closeHost();
    };
    // Plain text matters here because names, addresses and messages from the data pass through
    // this label: a < in them is shown as typed. The lambda holds locals by reference and must not
    // outlive the constructor.
    auto label = [&](const QString& text, TextRole role, bool bold, const char* name) {
      auto* l = new QLabel(text, content);
      l->setObjectName(QString::fromLatin1(name));
      l->setTextFormat(Qt::PlainText);
      l->setWordWrap(true);
      l->setTextInteractionFlags(Qt::TextSelectableByMouse);
      l->setFont(themeFont(role, bold ? weight::bold : weight::regular));
      return l;
    };
    // In the shop the customer is told to hand the device over; online he gets three written steps
    // for sending it in.
    if (!s.isOnline) {
      auto* check = new LottieView(content);
      check->setObjectName(QStringLiteral("kioskStep.check"));
      check->setFixedSize(300, 300);
      // At a content width of 340 the animation shrinks to 200, from 360 on it is 300 again. The
      // plain pointer holds because check is a child of content, the widget being watched.
      kioskOnNarrow(content, 360, [check](bool narrow) {
        const int side = narrow ? 200 : 300;
        check->setFixedSize(side, side);
      });
      check->load(QStringLiteral(":/assets/check_animation.json"));
      check->setDuration(2000);
      check->play();
      column->addWidget(check, 0, Qt::AlignHCenter);
      auto* done = label(QStringLiteral("Ihr Auftrag wurde erfolgreich angelegt"), TextRole::headline,
                         true, "kioskStep.doneTitle");
      done->setAlignment(Qt::AlignCenter);
      column->addWidget(done);
      column->addWidget(kioskJobNumberLine(s, content), 0, Qt::AlignHCenter);
      auto* handIn = label(QStringLiteral("Geben Sie Ihr Gerät jetzt bei einem Mitarbeiter ab"),
                           TextRole::title, false, "kioskStep.doneText");
      handIn->setAlignment(Qt::AlignCenter);
      column->addWidget(handIn);
    } else {
      const QString number = s.job ? QString::fromStdString(s.job->number) : QString();
      // Without a store an empty one stands in, so the address lines come out blank and the code
      // below needs no further checks.
      const Store store = s.shop.store.value_or(Store{});
      const QString q = QStringLiteral("\"");
      column->addWidget(kioskJobNumberLine(s, content), 0, Qt::AlignLeft);
      column->addWidget(label(QStringLiteral("Wie geht es jetzt weiter?"), TextRole::title, true,
                              "kioskStep.nextTitle"));
      auto step = [&](const QString& heading, const QString& text, const char* name) {
        column->addWidget(label(heading, TextRole::body, true, "kioskStep.stepHeading"));
        column->addWidget(label(text, TextRole::body, false, name));
      };
      step(QStringLiteral("Schritt 1:"),
           QStringLiteral("Damit wir Ihren Auftrag später zuordnen können, drucken Sie bitte die "
                          "Auftragsbestätigung aus, die heruntergeladen wurde.\nDie Datei sollte den "
                          "Namen ") +
               q + QStringLiteral("Auftrag_") + number + q +
               QStringLiteral(" haben. Dieses Dokument sollten Sie dann dem Paket beilegen.\nSollten "
                              "Sie keinen Drucker zur Hand haben, schreiben Sie bitte die "
                              "Auftragsnummer ") +
               number + QStringLiteral(" auf ein Stück Papier und legen Sie dieses dem Paket bei."),
           "kioskStep.step1");
      // Placed between steps 1 and 2, so the message stands right under the text about the
      // downloaded confirmation it goes with.
      if (s.receiptMessage)
        column->addWidget(label(QString::fromStdString(*s.receiptMessage), TextRole::caption, false,
                                "kioskStep.receiptMessage"));
      // The address carries the job number as its second line, with an A before it: job 1234 gives
      // A1234 between the store's name and its street.
      step(QStringLiteral("Schritt 2:"),
           QStringLiteral("Verpacken Sie das Gerät sicher, sodass es vor möglichen Transportschäden "
                          "geschützt ist.\nSchicken Sie das Gerät dann an die folgende Adresse:\n\n") +
               QString::fromStdString(store.storeName) + QStringLiteral("\nA") + number +
               QStringLiteral("\n") + QString::fromStdString(store.street) + QStringLiteral("\n") +
               QString::fromStdString(store.plz) + QStringLiteral(" ") +
               QString::fromStdString(store.city),
           "kioskStep.step2");
      QString date;
      if (s.job) {
        // Turned into local time before the day is taken, since near midnight the day can differ
        // between time zones. 5 March 2024 is shown as 05.03.2024; without a job the date stays
        // empty.
        const DateTime created = s.job->createdAt.toLocal();
        date = kioskTwoDigits(created.day()) + QStringLiteral(".") +
               kioskTwoDigits(created.month()) + QStringLiteral(".") + QString::number(created.year());
      }
      const QString customerNumber =
          s.customer ? QString::fromStdString(s.customer->number) : QString();
      step(QStringLiteral("Schritt 3:"),
           kioskStatusStepText({.jobNumber = number,
                                .date = date,
                                .customerNumber = customerNumber,
                                .storeNumber = QString::number(store.storeNumber),
                                .statusPage = statusPageLink(),
                                .app = customerAppLink()}),
           "kioskStep.step3");
    }
    column->addStretch(1);
    // "Fertig" stays in view below what scrolls.
    auto* body = new QWidget;
    auto* bodyColumn = new QVBoxLayout(body);
    bodyColumn->setContentsMargins(0, 0, 0, 0);
    bodyColumn->setSpacing(space::l);
    bodyColumn->addWidget(kioskScrollColumn(content), 1);
    auto* button = makeActionButton(QStringLiteral("kioskStep.finish"),
                                    {.text = QStringLiteral("Fertig"), .saveIcon = false,
                                     .icon = Icon::check},
                                    finish, body);
    // In the shop the button is at most 300 wide and centred like the text above it; online it
    // fills the width.
    if (!s.isOnline) {
      button->setMaximumWidth(300);
      bodyColumn->addWidget(button, 0, Qt::AlignHCenter);
    } else {
      bodyColumn->addWidget(button);
    }
    KioskStepSpec spec{.stepNumber = 6,
                       .title = QStringLiteral("Gerät abgeben"),
                       .subtitle = s.isOnline ? QStringLiteral("Geben Sie das Gerät vor Ort ab oder "
                                                               "schicken Sie es uns per Post zu")
                                              : QStringLiteral("Geben Sie das Gerät bei einem "
                                                               "Mitarbeiter ab"),
                       .body = body};
    // Both arrows are hidden on this screen, so the button is the way out. As nothing on it
    // depends on later states, the frame is not kept in a member and needs no further refresh.
    spec.canGoNext = [] { return false; };
    spec.hideBack = true;  // the job is filed: no way back to its summary
    spec.hideNext = true;  // nothing follows but "Fertig"
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* frame = new KioskStepFrame(context_.bloc, std::move(spec), this);
    outer->addWidget(frame);
  }

 private:
  KioskStepContext context_;
};

}  // namespace

QString kioskStatusStepText(const KioskStatusStep& step) {
  const QString q = QStringLiteral("\"");
  // The numbers are worded once, so all four variants below ask the customer for the same data.
  const QString numbers = QStringLiteral("die Auftragsnummer ") + step.jobNumber +
                          QStringLiteral(", das Datum ") + step.date +
                          QStringLiteral(", Ihre Kundennummer ") + step.customerNumber +
                          QStringLiteral(" und die Werkstattnummer ") + step.storeNumber;
  const QString site = step.statusPage ? q + QString::fromStdString(*step.statusPage) + q : QString();
  const QString app = step.app ? q + QString::fromStdString(*step.app) + q : QString();
  const QString online = QStringLiteral("Verfolgen Sie den Status Ihrer Reparatur online:\n");
  // Having both addresses must be tested first, or the website case would catch it and the app
  // would go unnamed. Presence alone is checked here, so a value that is set counts even if it is
  // empty.
  if (step.statusPage && step.app)
    return online + QStringLiteral("Besuchen Sie hierzu einfach die Website ") + site +
           QStringLiteral(" oder laden Sie sich die App unter ") + app +
           QStringLiteral(" herunter und geben Sie ") + numbers + QStringLiteral(" ein.");
  if (step.statusPage)
    return online + QStringLiteral("Besuchen Sie hierzu einfach die Website ") + site +
           QStringLiteral(" und geben Sie ") + numbers + QStringLiteral(" ein.");
  if (step.app)
    return online + QStringLiteral("Laden Sie sich hierzu einfach die App unter ") + app +
           QStringLiteral(" herunter und geben Sie ") + numbers + QStringLiteral(" ein.");
  // No address to name: what the customer needs when he asks the shop.
  return QStringLiteral("Fragen Sie bei uns nach dem Status Ihrer Reparatur und nennen Sie ") +
         numbers + QStringLiteral(".");
}

QWidget* makeKioskSummary(const KioskStepContext& context, QWidget* parent) {
  return new KioskSummary(context, parent);
}

QWidget* makeKioskSubmitted(const KioskStepContext& context, QWidget* parent) {
  return new KioskSubmitted(context, parent);
}

}  // namespace korvanto
