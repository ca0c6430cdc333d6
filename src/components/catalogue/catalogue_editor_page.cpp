/*
 * Builds the frame shared by the catalogue editor pages and steers their save, delete and conflict
 * steps. The constructor lays out bar, card and overlay; a subclass then adds its fields and calls
 * finishForm(), which puts the save button below them. save(), askDelete() and askConflict() set
 * saving_ or deleting_ and hand the work to the subclass's send methods. The answer comes back as
 * a status change in react(), which clears both flags and then closes the page, shows a message or
 * asks about a conflict.
 */
#include "components/catalogue/catalogue_editor_page.h"

#include <QHBoxLayout>
#include <QKeySequence>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

#include "components/app_bar.h"
#include "components/buttons.h"
#include "components/changed_elsewhere_dialog.h"
#include "components/delete_dialog.h"
#include "components/loading_overlay.h"
#include "components/message_bar.h"
#include "components/page_host.h"
#include "components/theme.h"
#include "components/unsaved_changes.h"
#include "core/utils/messages.h"

namespace korvanto {

CatalogueEditorFrame::CatalogueEditorFrame(const CatalogueTexts& texts, PageHost& pages,
                                           CatalogueEditorOptions options, QWidget* parent)
    : QWidget(parent), texts_(texts), pages_(pages), options_(options) {
  setObjectName(texts_.editorName + QStringLiteral("Screen"));
  setKind(this, "page");
  setAttribute(Qt::WA_StyledBackground);

  bar_ = new CustomAppBar(texts_.editorName, [this] { leave(); }, this);
  // Hidden at first; showFrame() reveals it once the state holds a record.
  delete_ = bar_->addAction(
      texts_.editorName + QStringLiteral(".delete"), Icon::remove, texts_.deleteTooltip,
      [this] { askDelete(); }, "dangerIcon");
  delete_->setVisible(false);

  auto* body = new QWidget(this);
  QFrame* card = nullptr;
  auto* scroll = makeCentredCard(texts_.editorName, 640, options_.mobile, body, &card);
  card_ = card;
  auto* column = new QVBoxLayout(card);
  const int inner = options_.mobile ? 16 : 24;
  column->setContentsMargins(inner, inner, inner, inner);
  column->setSpacing(18);
  fields_ = new QVBoxLayout;
  fields_->setSpacing(18);
  column->addLayout(fields_);
  // Stays outside the card's layout until finishForm() adds it under the save button.
  below_ = new QVBoxLayout;
  below_->setSpacing(12);
  auto* bodyColumn = new QVBoxLayout(body);
  bodyColumn->setContentsMargins(0, 0, 0, 0);
  bodyColumn->addWidget(scroll);
  // Created after the scroll area, so it is stacked above it. Its parent is body, which leaves the
  // app bar and its back arrow uncovered.
  loading_ = new LoadingOverlay(texts_.editorName + QStringLiteral(".loading"), body);

  auto* outerColumn = new QVBoxLayout(this);
  outerColumn->setContentsMargins(0, 0, 0, 0);
  outerColumn->setSpacing(0);
  outerColumn->addWidget(bar_);
  outerColumn->addWidget(body, 1);

  // Dative of the record: "an diesem Zustand", "an dieser Fehlerbeschreibung".
  const QString what = (texts_.article == QStringLiteral("die") ? QStringLiteral("dieser ")
                                                                : QStringLiteral("diesem ")) +
                       texts_.singular;
  // The save callback returns no result: the guard learns the outcome later through sentIn(),
  // failedIn() and savedIn(), which find it by the page.
  new LeaveGuard(
      this, {.what = what, .save = [this] { save(); }, .stored = [this] { return storedForm(); }});

  auto* shortcut = new QShortcut(QKeySequence::Save, this);
  // Works only while the focus is in this page or one of its children, so pages open side by side
  // do not compete for the key.
  shortcut->setContext(Qt::WidgetWithChildrenShortcut);
  connect(shortcut, &QShortcut::activated, this, [this] { save(); });
}

// Returns the scroll area for the caller to place and hands the card out through the last
// parameter. The card comes without a layout; the caller sets one.
QScrollArea* makeCentredCard(const QString& name, int maxWidth, bool mobile, QWidget* parent,
                             QFrame** card) {
  auto* scroll = new QScrollArea(parent);
  scroll->setObjectName(name + QStringLiteral(".scroll"));
  setKind(scroll, "plain");
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* page = new QWidget(scroll);
  *card = new QFrame(page);
  (*card)->setObjectName(name + QStringLiteral(".form"));
  setKind(*card, "card");
  (*card)->setMaximumWidth(maxWidth);
  // The card gets 100 of 102 shares until it reaches maxWidth, then the side stretches take the
  // rest evenly: with 1000 pixels and a maximum of 640, 180 stay free on each side.
  auto* centred = new QHBoxLayout;
  centred->addStretch(1);
  centred->addWidget(*card, 100);
  centred->addStretch(1);
  auto* pageColumn = new QVBoxLayout(page);
  const int outer = mobile ? 8 : 16;
  pageColumn->setContentsMargins(outer, 24, outer, 24);
  pageColumn->addLayout(centred);
  // Takes the spare height, so a short form stays at the top instead of being pulled tall.
  pageColumn->addStretch(1);
  scroll->setWidget(page);
  return scroll;
}

CustomTextField* CatalogueEditorFrame::addIndexField(const QString& description) {
  auto* field = new CustomTextField(texts_.editorName + QStringLiteral(".index"),
                                    {.label = QStringLiteral("Index"),
                                     .kind = FieldKind::integer,
                                     .required = true,
                                     .hint = QStringLiteral("z. B. 10"),
                                     .description = description},
                                    card_);
  fields_->addWidget(field);
  saveOnEnter(field);
  return field;
}

CustomTextField* CatalogueEditorFrame::addNameField(const QString& hint) {
  auto* field = new CustomTextField(
      texts_.editorName + QStringLiteral(".name"),
      {.label = QStringLiteral("Bezeichnung"), .required = true, .hint = hint}, card_);
  fields_->addWidget(field);
  saveOnEnter(field);
  return field;
}

// A field without a line edit is skipped.
void CatalogueEditorFrame::saveOnEnter(CustomTextField* field) {
  if (field->input())
    connect(field->input(), &QLineEdit::returnPressed, this, [this] { save(); });
}

// Call once, after the fields exist: Qt's default tab order follows creation, so the button made
// here comes after them.
void CatalogueEditorFrame::finishForm() {
  save_ = makeActionButton(
      texts_.editorName + QStringLiteral(".save"), {.text = texts_.saveLabel, .saveSuffix = true},
      [this] { save(); }, card_);
  // In a QDialog, Enter would click an auto-default button from any field; here Enter saves only
  // through saveOnEnter().
  save_->setAutoDefault(false);
  auto* column = static_cast<QVBoxLayout*>(card_->layout());
  column->addSpacing(6);
  column->addWidget(save_);
  column->addLayout(below_);
}

void CatalogueEditorFrame::showFrame(bool editing, bool loading) {
  // Joined without a space, so editorTitle has to bring its own.
  bar_->setTitle(texts_.editorTitle +
                 (editing ? QStringLiteral("bearbeiten") : QStringLiteral("anlegen")));
  delete_->setVisible(editing);
  loading_->setActive(loading);
}

void CatalogueEditorFrame::react(CatalogueEditorStatus previous, CatalogueEditorStatus next,
                                 const std::optional<std::string>& message,
                                 const std::vector<ConflictField>* conflict) {
  // Only a change of status counts. A choice changed after a save emits another state that is
  // still "saved", which would otherwise show the message again.
  if (previous == next) return;
  // Kept before the flags are cleared, because the error branch needs to know which request
  // failed.
  const bool wasDeleting = deleting_;
  if (next == CatalogueEditorStatus::saved || next == CatalogueEditorStatus::error ||
      next == CatalogueEditorStatus::deleted) {
    saving_ = false;
    deleting_ = false;
  }
  if (next == CatalogueEditorStatus::deleted) {
    leave();
  } else if (next == CatalogueEditorStatus::error) {
    LeaveGuard::failedIn(this);
    // A failed delete can still carry the conflict of an earlier refused save, since remove() in
    // the container does not clear it. Without the second test the old question would come up
    // instead of the delete's error.
    if (conflict && !wasDeleting) {
      askConflict(*conflict);
      return;
    }
    const std::string text =
        wasDeleting ? "beim Löschen " + texts_.failureArticle + " " + texts_.failureSubject +
                          " ist ein Fehler aufgetreten " + (message ? "(" + *message + ")" : "")
                    : generateErrorMessage(texts_.failureSubject, message, std::nullopt,
                                           texts_.failureArticle);
    MessageBar::show(this, QStringLiteral("Fehler"), QString::fromStdString(text),
                     MessageKind::error);
  } else if (next == CatalogueEditorStatus::saved) {
    LeaveGuard::savedIn(this);
    if (options_.closeOnSave)
      leave();
    else
      MessageBar::show(this, QStringLiteral("Gespeichert"), texts_.savedText);
  }
}

void CatalogueEditorFrame::askConflict(const std::vector<ConflictField>& fields) {
  // The answer may come after the page is gone; the QPointer is null then.
  QPointer<CatalogueEditorFrame> self(this);
  showChangedElsewhereDialog(this, fields,
                             [self](ConflictChoice choice) {
                               // Closed without a choice: nothing is saved, the form keeps
                               // what was typed.
                               if (!self || choice == ConflictChoice::undecided) return;
                               // This path does not go through save(), so it marks the request
                               // itself, before sending, as an answer may arrive at once. Only the
                               // choice is sent: the container builds the record from the conflict
                               // it stored, not from the form.
                               self->saving_ = true;
                               LeaveGuard::sentIn(self);
                               self->sendResolve(choice == ConflictChoice::mine);
                             });
}

void CatalogueEditorFrame::save() {
  if (saving_ || deleting_) return;  // one save at a time: a second click must not create twice
  // Set first: a container that answers at once (tests) resets it inside sendSave.
  saving_ = true;
  LeaveGuard::sentIn(this);
  // When a field fails its check nothing is sent and no state will answer, so the flag is taken
  // back here; left set, it would block every later save.
  if (!sendSave()) {
    saving_ = false;
    LeaveGuard::failedIn(this);
  }
}

void CatalogueEditorFrame::askDelete() {
  QPointer<CatalogueEditorFrame> self(this);
  showDeleteDialog(this, texts_.singular, texts_.article, [self](bool confirmed) {
    // A second confirmation while a delete is under way sends nothing.
    if (!confirmed || !self || self->deleting_) return;
    // The page closes once the record is gone; a failure keeps it open and says so.
    self->deleting_ = true;
    self->sendDelete();
  });
}

void CatalogueEditorFrame::leave() {
  pages_.closePage(this);
}

}  // namespace korvanto
