/*
 * Collects the pieces used in a repair, shows each as a card and hands the list of their ids to
 * the job when confirmed. Input goes one way round: a typed id, a delete button or the search adds
 * an event to the AddPartJobBloc, whose new state comes back through bind() to render() and then
 * react(). shown_ holds the last state drawn and is what confirm() sends. The job's own bloc is
 * untouched until then, so cancelling drops the edits. showPartDialog creates the bloc, binds the
 * dialog and only then loads the stored pieces.
 */
#include "features/jobs/dialogs/part_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "components/buttons.h"
#include "components/loading_overlay.h"
#include "components/message_bar.h"
#include "components/text_field.h"
#include "components/theme.h"
#include "components/widget_text.h"
#include "features/jobs/dialogs/dialog_unavailable.h"
#include "features/jobs/dialogs/part_search_dialog.h"

namespace korvanto {
namespace {

// Two lines at most, the second cut with an ellipsis.
class PartCardDescription : public QLabel {
 public:
  // The ignored width policy keeps a long text from widening the card. The height starts at two
  // lines until the first resize knows how many are needed; the tooltip has the full text.
  PartCardDescription(const QString& text, QWidget* parent) : QLabel(parent), full_(text) {
    setKind(this, "muted");
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setFixedHeight(fontMetrics().lineSpacing() * 2 + 2);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setToolTip(plainToolTip(text));
  }

 protected:
  // Breaks the text by hand, since QLabel does not elide wrapped text. For "Display für Modell"
  // the loop tries the word ends 7, 11 and 18; if 18 is too wide, cut stays 11, the first line is
  // "Display für" and "Modell" goes to the second.
  void resizeEvent(QResizeEvent* event) override {
    QLabel::resizeEvent(event);
    const QFontMetrics fm(font());
    const int w = std::max(20, width());
    // The first line takes whole words as far as they fit, the rest is elided.
    QString first = full_, rest;
    if (fm.horizontalAdvance(full_) > w) {
      int cut = 0;
      for (int i = 0; i <= full_.size(); ++i) {
        if (i == full_.size() || full_[i].isSpace()) {
          if (fm.horizontalAdvance(full_.left(i)) > w) break;
          cut = i;
        }
      }
      if (cut == 0) cut = full_.size() / 2;  // one long word
      first = full_.left(cut);
      rest = fm.elidedText(full_.mid(cut).trimmed(), Qt::ElideRight, w);
    }
    setText(rest.isEmpty() ? first : first + QStringLiteral("\n") + rest);
    // As high as the lines shown; the width stays, so this settles at once.
    setFixedHeight(fm.lineSpacing() * (rest.isEmpty() ? 1 : 2) + 2);
  }

 private:
  QString full_;
};

}  // namespace

// Without an onTap the card is plain: no hand cursor and no reaction to clicks. The text column
// takes all spare width, so the leading and trailing widgets keep to the edges.
PartCard::PartCard(const QString& objectName, QWidget* parent, std::function<void()> onTap)
    : QFrame(parent), onTap_(std::move(onTap)) {
  setObjectName(objectName);
  setKind(this, "card");
  if (onTap_) setCursor(Qt::PointingHandCursor);
  row_ = new QHBoxLayout(this);
  row_->setContentsMargins(14, 10, 10, 10);
  row_->setSpacing(14);
  lines_ = new QVBoxLayout;
  lines_->setSpacing(3);
  row_->addLayout(lines_, 1);
}

void PartCard::addLine(const QString& objectName, const QString& text, bool bold) {
  auto* label = new QLabel(text, this);
  label->setObjectName(objectName);
  label->setWordWrap(true);
  // A label without text interaction ignores the mouse, so a click on the text reaches the card
  // and counts as a tap.
  label->setTextInteractionFlags(Qt::NoTextInteraction);
  if (bold) {
    QFont f = label->font();
    f.setBold(true);
    label->setFont(f);
  }
  lines_->addWidget(label);
}

void PartCard::addDescription(const QString& objectName, const QString& text) {
  if (text.isEmpty()) return;
  auto* label = new PartCardDescription(text, this);
  label->setObjectName(objectName);
  lines_->addWidget(label);
}

// Inserted at index 0, before the text column, whatever was added earlier; setTrailing() appends
// behind it.
void PartCard::setLeading(QWidget* widget) {
  widget->setParent(this);
  row_->insertWidget(0, widget, 0, Qt::AlignVCenter);
}

void PartCard::setTrailing(QWidget* widget) {
  widget->setParent(this);
  row_->addWidget(widget, 0, Qt::AlignVCenter);
}

// Fits a wanted width to the parent's window, with 80 left over and 260 as the floor. For a wanted
// 540, a window of 1000 gives 540, one of 500 gives 420 and one of 300 gives 260. A missing or
// hidden window sets no limit.
int PartCard::bodyWidth(const QWidget* parent, int wanted) {
  if (!parent || !parent->window()->isVisible()) return wanted;
  return std::max(260, std::min(wanted, parent->window()->width() - 80));
}

// Resizes the dialog to its new content around its old centre. The work is put off by one turn of
// the event loop, so the dialog may be closed by then; hence the guard.
void PartCard::refit(CustomDialog* dialog) {
  QPointer<CustomDialog> guard(dialog);
  // After the new cards are laid out.
  QTimer::singleShot(0, dialog, [guard] {
    if (!guard || !guard->isVisible()) return;
    const QSize hint = guard->sizeHint();
    if (hint == guard->size()) return;
    const QPoint centre = guard->geometry().center();
    guard->resize(hint);
    // Read again after the resize, because size limits can make the result differ from the hint.
    QRect g = guard->geometry();
    g.moveCenter(centre);
    // Growing from 400 to 900 around a centre at y 300 would put the top at -150; it is held at 0
    // so the heading stays reachable.
    g.moveTop(std::max(0, g.top()));
    guard->move(g.topLeft());
  });
}

void PartCard::mouseReleaseEvent(QMouseEvent* event) {
  QFrame::mouseReleaseEvent(event);
  // The release must lie inside the card, so dragging off it before letting go cancels the tap.
  if (onTap_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
    onTap_();
}

PartDialog::PartDialog(JobEditorContext context, std::shared_ptr<AddPartJobBloc> bloc,
                       QWidget* parent)
    : CustomDialog(QStringLiteral("partDialog"), parent),
      context_(std::move(context)),
      bloc_(std::move(bloc)) {
  setWindowTitle(QStringLiteral("Verwendete Teile"));
  setHeading(QStringLiteral("Verwendete Teile"));

  auto* body = new QWidget(this);
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);

  const int width = PartCard::bodyWidth(parent, 540);
  QString introText = QStringLiteral(
      "Vermerken Sie hier alle Teile, die Sie während der Reparatur verwendet\nhaben um diese "
      "im Garantiefall verfolgen zu können.");
  // Where the first line does not fit, the text wraps by itself.
  if (width < 540) introText.replace(QLatin1Char('\n'), QLatin1Char(' '));
  // The width is fixed from below before the cards arrive, so an empty list does not make the
  // dialog narrow.
  body->setMinimumWidth(width);
  auto* intro = new QLabel(introText, body);
  intro->setObjectName(QStringLiteral("partDialog.intro"));
  setKind(intro, "muted");
  intro->setWordWrap(true);
  column->addWidget(intro);

  // The scanner types the code and Enter: each one is added and the field is ready again.
  auto* idRow = new QHBoxLayout;
  idRow->setSpacing(10);
  // The callbacks hold this guarded pointer and check it, as they can run after the dialog has
  // been deleted.
  QPointer<PartDialog> self(this);
  partId_ = new CustomTextField(QStringLiteral("partDialog.partId"),
                                {.label = QStringLiteral("Teile-ID"),
                                 .finishOnTapOutside = false,
                                 .onSubmitted =
                                     [self] {
                                       if (!self) return;
                                       const QString text = self->partId_->text();
                                       // Emptied before the lookup starts, so the next scan does
                                       // not append to the old code.
                                       self->partId_->setText(QString());
                                       // An empty Enter would only report a failed lookup.
                                       if (text.isEmpty()) return;
                                       self->bloc_->add(AddPartByEnteredId{text.toStdString()});
                                     }},
                                body);
  idRow->addWidget(partId_, 1);
  auto* search = makeIconButton(
      QStringLiteral("partDialog.search"), Icon::search,
      QStringLiteral("Lagerplatz finden oder\nDienstleistungen hinzufügen"),
      [self] {
        if (!self) return;
        // Set before the search opens and reset when it closes; in between react() shows no error
        // messages.
        self->searching_ = true;
        showPartSearchDialog(self, self->context_, self->bloc_, [self](bool) {
          if (self) self->searching_ = false;
        });
      },
      "tool", body);
  search->setFixedSize(42, 42);
  idRow->addWidget(search, 0, Qt::AlignBottom);
  column->addLayout(idRow);

  count_ = new QLabel(body);
  count_->setObjectName(QStringLiteral("partDialog.count"));
  setKind(count_, "subheading");
  column->addSpacing(4);
  column->addWidget(count_);

  cards_ = new QWidget(body);
  cardsLayout_ = new QVBoxLayout(cards_);
  cardsLayout_->setContentsMargins(0, 0, 0, 0);
  cardsLayout_->setSpacing(8);
  column->addWidget(cards_);

  column->addSpacing(8);
  auto* confirmButton = makeActionButton(
      QStringLiteral("partDialog.confirm"),
      {.text = QStringLiteral("Bestätigen"),
       .saveIcon = false,
       .icon = Icon::check,
       .tooltip = QStringLiteral("Die verwendeten Teile werden\nim Auftrag gespeichert")},
      [self] {
        if (self) self->confirm();
      },
      body);
  // Enter in "Teile-ID" adds a piece; it must not confirm the dialog as well.
  confirmButton->setAutoDefault(false);
  column->addWidget(confirmButton);
  content()->addWidget(body);

  loading_ = new LoadingOverlay(QStringLiteral("partDialog.loading"), this);
  partId_->editor()->setFocus();
  guardInputs();
  // Compares by the ids of the pieces on show, so text left in the id field does not count here.
  guardValue([this] { return shown_.pieceIds(); });

  bloc_->bind(this, [this](const AddPartJobState& state) {
    // Copied before render() overwrites shown_. The first state only fills the dialog and is not
    // passed to react().
    const AddPartJobState previous = shown_;
    const bool first = !rendered_;
    render(state);
    if (!first) react(previous, state);
  });
}

// Also covers a dialog destroyed without finishing, where the finished handler in showPartDialog
// never ran.
PartDialog::~PartDialog() {
  if (bloc_) bloc_->close();
}

// Draws a state. The cards are rebuilt only when the map of pieces differs, so a mere change to
// loading leaves them standing. shown_ must be set last, as the comparison needs the previous map.
void PartDialog::render(const AddPartJobState& state) {
  loading_->setActive(state.status == AddPartJobStatus::loading);
  if (!rendered_ || state.individualPartsMap != shown_.individualPartsMap) rebuildCards(state);
  count_->setText(QStringLiteral("Verwendete Teile (%1):").arg(state.individualPartsMap.size()));
  shown_ = state;
  rendered_ = true;
}

void PartDialog::react(const AddPartJobState&, const AddPartJobState& state) {
  // Each error and device question arrives as a state of its own (a handler always
  // passes through loading first), so each is shown once.
  // While the search lies over this dialog, it shows the failures itself.
  if (state.status == AddPartJobStatus::error && !searching_) {
    MessageBar::show(this, QStringLiteral("Fehler"),
                     QString::fromStdString(state.message.value_or("")), MessageKind::error);
  } else if (state.status == AddPartJobStatus::deviceError) {
    // Unlike the error message, this question does not depend on searching_.
    askDevice();
  }
}

// The piece is already on the list when the question comes, so refusing it means removing the last
// entry. The weak pointer keeps an open question from prolonging the bloc's life.
void PartDialog::askDevice() {
  std::weak_ptr<AddPartJobBloc> weak = bloc_;
  showPartDeviceQuestion(this, [weak](bool removePiece) {
    if (!removePiece) return;
    if (auto bloc = weak.lock()) bloc->add(RemoveLastPartFromList{});
  });
}

void PartDialog::rebuildCards(const AddPartJobState& state) {
  // takeAt() hands over the layout item, which must be deleted here. The card itself goes through
  // deleteLater(), because the rebuild can stem from a click on that card's own delete button.
  while (QLayoutItem* item = cardsLayout_->takeAt(0)) {
    if (QWidget* w = item->widget()) w->deleteLater();
    delete item;
  }
  int index = 0;
  for (const auto& [piece, product] : state.individualPartsMap) {
    // Numbered by position in the map, so removing a piece shifts the names of the cards behind
    // it.
    const QString name = QStringLiteral("partDialog.card%1").arg(index++);
    QPointer<PartDialog> self(this);
    // A copy, because the card outlives the state passed in; the delete button below keeps one for
    // the same reason.
    const IndividualPart tapped = piece;
    auto* card = new PartCard(name, cards_, [self, tapped] {
      if (!self) return;
      // The delivery-note view of the supplier delivery the piece came with.
      if (self->context_.routeToDeliveryNote)
        self->context_.routeToDeliveryNote(self, tapped.id, {});
      else
        showDialogUnavailable(self, QStringLiteral("Lieferschein"));
    });
    card->addLine(name + QStringLiteral(".id"),
                  QStringLiteral("ID: ") + QString::fromStdString(piece.shortCode), true);
    card->addLine(name + QStringLiteral(".number"),
                  QStringLiteral("Produktnummer: ") + QString::fromStdString(product.partNumber));
    card->addLine(name + QStringLiteral(".name"),
                  QStringLiteral("Produktbezeichnung: ") + QString::fromStdString(product.name));
    card->addDescription(name + QStringLiteral(".description"),
                         QString::fromStdString(product.description));
    const IndividualPart removed = piece;
    auto* remove = makeIconButton(
        name + QStringLiteral(".delete"), Icon::remove, QStringLiteral("Entfernen"),
        [self, removed] {
          if (self) self->bloc_->add(RemovePartFromList{removed});
        },
        "flat", card);
    remove->setIcon(makeIcon(Icon::remove, currentTheme().error));
    card->setTrailing(remove);
    cardsLayout_->addWidget(card);
  }
  // Runs after each rebuild, so the dialog grows and shrinks with the number of cards.
  PartCard::refit(this);
}

// Replaces the job's whole list of piece ids, so an empty list on show clears it. Without a job
// bloc the dialog just closes as accepted.
void PartDialog::confirm() {
  // The list as shown, even while an addition is still being looked up.
  if (context_.bloc) {
    ChangeData change;
    change.individualParts = shown_.pieceIds();
    context_.bloc->add(std::move(change));
  }
  accept();
}

// Asks about a piece that does not suit the job's device; done gets true only when the piece is to
// be removed.
void showPartDeviceQuestion(QWidget* parent, std::function<void(bool)> done) {
  auto* dialog = new CustomDialog(QStringLiteral("deviceQuestion"), parent);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setHeading(QStringLiteral("Dieses Teil verwenden?"));
  auto* text = new QLabel(
      QStringLiteral(
          "Das ausgewählte Teil ist nicht für das im Auftrag festgelegte Gerät geeignet"),
      dialog);
  text->setObjectName(QStringLiteral("deviceQuestion.text"));
  text->setWordWrap(true);
  text->setMinimumWidth(340);
  setKind(text, "muted");
  // "Nein" is the default answer (Enter); keeping the piece is the destructive one.
  auto* no = makeActionButton(
      QStringLiteral("deviceQuestion.no"), {.text = QStringLiteral("Nein"), .saveIcon = false},
      [dialog] { dialog->done(2); }, dialog);
  auto* yes = makeActionButton(
      QStringLiteral("deviceQuestion.yes"),
      {.text = QStringLiteral("Ja"), .saveIcon = false, .kind = "danger"},
      [dialog] { dialog->accept(); }, dialog);
  no->setDefault(true);
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(16);
  buttons->addWidget(yes);
  buttons->addWidget(no);
  dialog->content()->addWidget(text);
  dialog->content()->addSpacing(24);
  dialog->content()->addLayout(buttons);
  QObject::connect(dialog, &QDialog::finished, dialog, [fn = std::move(done)](int result) {
    if (fn) fn(result == 2);
  });
  dialog->open();
  no->setFocus();
}

void showPartDialog(QWidget* parent, const JobEditorContext& context, DialogDone done) {
  // Without a job bloc there is no repository to look pieces up in, so the caller hears false at
  // once and no dialog opens.
  if (!context.bloc) {
    if (done) done(false);
    return;
  }
  const AddJobState editor = context.bloc->state();
  // Stays empty while the job has no device.
  std::optional<std::string> deviceId;
  if (editor.device) deviceId = editor.device->id;
  auto bloc = std::make_shared<AddPartJobBloc>(deviceId, context.bloc->repositories().part);
  auto* dialog = new PartDialog(context, bloc, parent);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  QObject::connect(dialog, &QDialog::finished, dialog, [dialog, fn = std::move(done)](int result) {
    // Closed before the caller is told, so the bloc has ended by the time the callback runs. The
    // raw dialog pointer holds here because the dialog itself is sending the signal.
    dialog->bloc()->close();
    if (fn) fn(result == QDialog::Accepted);
  });
  // Added after the constructor has bound the dialog, so the loading state and its result are both
  // seen. A job not yet stored starts with an empty list.
  bloc->add(LoadInitialParts{editor.job ? editor.job->usedParts : std::vector<std::string>{}});
  dialog->open();
}

}  // namespace korvanto
