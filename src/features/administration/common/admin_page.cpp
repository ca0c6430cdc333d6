/*
 * Builds the widgets that administration pages have in common: the page frame, click handling for
 * plain widgets, wrapped labels and the question before data is replaced. The frame comes back as
 * raw pointers into a tree that belongs to the page, so a caller fills the column and deletes none
 * of the parts. The question does not block: showReplaceQuestion returns with the dialog open, and
 * the answer reaches the callback once the dialog finishes.
 */
#include "features/administration/common/admin_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QVBoxLayout>

#include "components/app_bar.h"
#include "components/buttons.h"
#include "components/custom_dialog.h"
#include "components/loading_overlay.h"
#include "components/theme.h"

namespace korvanto {
namespace {

// Being a child of the target, the filter goes away together with the widget it watches, so nobody
// has to keep or remove it.
class AdminClickFilter : public QObject {
 public:
  AdminClickFilter(QWidget* target, std::function<void()> fn) : QObject(target), fn_(std::move(fn)) {
    target->installEventFilter(this);
  }

 protected:
  // Qt sends the release to the widget that got the press, even when the pointer has left it. The
  // rect check therefore lets a user drag off the target to call the click off. Returning true
  // ends the handling of the event; false passes it on to the target.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::MouseButtonRelease) return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton ||
        !static_cast<QWidget*>(watched)->rect().contains(mouse->position().toPoint()))
      return false;
    if (fn_) fn_();
    return true;
  }

 private:
  std::function<void()> fn_;
};

}  // namespace

void onAdminClick(QWidget* target, std::function<void()> fn) {
  target->setCursor(Qt::PointingHandCursor);
  new AdminClickFilter(target, std::move(fn));
}

AdminPage buildAdminPage(QWidget* page, const QString& name, std::function<void()> onBack,
                         int maxWidth) {
  page->setObjectName(name);
  setKind(page, "page");
  // Without this attribute a plain QWidget subclass does not paint the background given by a style
  // sheet.
  page->setAttribute(Qt::WA_StyledBackground);
  AdminPage out;
  out.bar = new CustomAppBar(
      name,
      [onBack = std::move(onBack)] {
        if (onBack) onBack();
      },
      page);

  auto* scroll = new QScrollArea(page);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  setKind(scroll, "plain");
  auto* body = new QWidget;
  auto* outer = new QHBoxLayout(body);
  outer->setContentsMargins(16, 24, 16, 24);
  out.content = new QWidget(body);
  out.content->setMaximumWidth(maxWidth);
  // The stretches 1:100:1 give the content nearly the whole width until it reaches maxWidth, then
  // share the rest equally. With 1200 pixels to divide and a maxWidth of 800, 200 remain on either
  // side.
  outer->addStretch(1);
  outer->addWidget(out.content, 100, Qt::AlignTop);
  outer->addStretch(1);
  out.column = new QVBoxLayout(out.content);
  out.column->setContentsMargins(0, 0, 0, 0);
  out.column->setSpacing(16);
  scroll->setWidget(body);

  auto* frame = new QVBoxLayout(page);
  frame->setContentsMargins(0, 0, 0, 0);
  frame->setSpacing(0);
  frame->addWidget(out.bar);
  frame->addWidget(scroll, 1);
  // Created after the bar and the scroll area and placed in no layout here, since later siblings
  // stack above earlier ones.
  out.loading = new LoadingOverlay(name + QStringLiteral(".loading"), page);
  return out;
}

QLabel* adminText(const QString& text, const char* kind, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setWordWrap(true);
  // QLabel would otherwise guess the format, and a text that looks like markup would lose its tags
  // on screen.
  label->setTextFormat(Qt::PlainText);
  setKind(label, kind);
  return label;
}

CustomDialog* showReplaceQuestion(QWidget* parent, const ReplaceQuestion& q,
                                  std::function<void(bool)> done) {
  auto* dialog = new CustomDialog(q.name, parent);
  // The returned pointer is valid only until the dialog closes, so a caller must not hold on to it
  // beyond that.
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setWindowTitle(q.windowTitle);
  dialog->setHeading(QStringLiteral("Daten wirklich ersetzen?"));
  auto* text = adminText(q.text, "muted", dialog);
  text->setObjectName(q.name + QStringLiteral(".text"));
  text->setMinimumWidth(360);
  dialog->content()->addWidget(text);
  dialog->content()->addSpacing(8);
  for (std::size_t i = 0; i < q.lines.size(); ++i) {
    auto* line = adminText(q.lines[i], "fieldLabel", dialog);
    line->setObjectName(q.name + QStringLiteral(".line%1").arg(i));
    dialog->content()->addWidget(line);
  }
  // keptText is shown only together with at least one kept line; with an empty list it is ignored.
  if (!q.kept.empty()) {
    dialog->content()->addSpacing(8);
    auto* keptText = adminText(q.keptText, "muted", dialog);
    keptText->setObjectName(q.name + QStringLiteral(".keptText"));
    dialog->content()->addWidget(keptText);
    for (std::size_t i = 0; i < q.kept.size(); ++i) {
      auto* line = adminText(QStringLiteral("• ") + q.kept[i], "fieldLabel", dialog);
      line->setObjectName(q.name + QStringLiteral(".kept%1").arg(i));
      dialog->content()->addWidget(line);
    }
  }
  if (!q.footer.isEmpty()) {
    dialog->content()->addSpacing(8);
    dialog->content()->addWidget(adminText(q.footer, "muted", dialog));
  }
  dialog->content()->addSpacing(24);
  auto* confirm = makeActionButton(
      q.name + QStringLiteral(".accept"),
      {.text = QStringLiteral("Daten ersetzen"), .saveIcon = false, .kind = "danger"},
      [dialog] { dialog->accept(); }, dialog);
  auto* cancel = makeActionButton(
      q.name + QStringLiteral(".cancel"),
      {.text = QStringLiteral("Abbrechen"), .saveIcon = false, .kind = "secondary"},
      [dialog] { dialog->reject(); }, dialog);
  // The default button of a QDialog takes Enter, which puts the harmless answer there.
  cancel->setDefault(true);
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(20);
  buttons->addWidget(confirm);
  buttons->addWidget(cancel);
  buttons->addStretch(1);
  dialog->content()->addLayout(buttons);
  // finished follows accept as well as reject, so this one connection carries both answers. It is
  // made before open(), and the dialog as context ends it.
  QObject::connect(dialog, &QDialog::finished, dialog, [fn = std::move(done)](int result) {
    if (fn) fn(result == QDialog::Accepted);
  });
  dialog->open();
  return dialog;
}

}  // namespace korvanto
