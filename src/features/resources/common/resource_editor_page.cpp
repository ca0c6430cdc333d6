#include "features/resources/common/resource_editor_page.h"

#include <QHBoxLayout>
#include <QResizeEvent>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "components/app_bar.h"
#include "components/delete_dialog.h"
#include "components/icons.h"
#include "components/loading_overlay.h"
#include "components/page_host.h"
#include "components/theme.h"

namespace korvanto {

void styleRoundDeleteButton(QToolButton* button) {
  button->setStyleSheet(
      QStringLiteral("QToolButton { background: %1; border: none; border-radius: 15px; }")
          .arg(currentTheme().danger.name()));
  button->setIcon(makeIcon(Icon::remove, Qt::white));
  button->setFixedSize(30, 30);
}

ResourceEditorPage::ResourceEditorPage(const QString& name, const QString& deleteTooltip,
                                       PageHost& pages, QWidget* parent)
    : QWidget(parent), pages_(pages) {
  setObjectName(name + QStringLiteral("Screen"));
  setKind(this, "page");
  setAttribute(Qt::WA_StyledBackground);
  bar_ = new CustomAppBar(
      name, [this] { leave(); }, this);
  delete_ = bar_->addAction(
      name + QStringLiteral(".delete"), Icon::remove, deleteTooltip,
      [this] {
        if (onDelete_) onDelete_();
      },
      "dangerIcon");
  delete_->setVisible(false);

  auto* scroll = new QScrollArea(this);
  scroll->setObjectName(name + QStringLiteral(".scroll"));
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* body = new QWidget(scroll);
  body->setObjectName(name + QStringLiteral(".body"));
  card_ = new QFrame(body);
  card_->setObjectName(name + QStringLiteral(".form"));
  setKind(card_, "card");
  card_->setMaximumWidth(760);
  form_ = new QVBoxLayout(card_);
  form_->setContentsMargins(24, 24, 24, 24);
  form_->setSpacing(16);
  // The form grows with the window up to its width and stays centred.
  auto* centred = new QHBoxLayout;
  centred->addStretch(1);
  centred->addWidget(card_, 100);
  centred->addStretch(1);
  bodyColumn_ = new QVBoxLayout(body);
  bodyColumn_->setContentsMargins(20, 24, 20, 24);
  bodyColumn_->addLayout(centred);
  bodyColumn_->addStretch(1);
  // The form follows the window's width; it never scrolls sideways.
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setWidget(body);
  loading_ = new LoadingOverlay(name + QStringLiteral(".loading"), scroll);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(bar_);
  column->addWidget(scroll, 1);
}

void ResourceEditorPage::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Narrow windows (phones) give the form the room the margins would take.
  const bool narrow = width() < 600;
  bodyColumn_->setContentsMargins(narrow ? 6 : 20, narrow ? 10 : 24, narrow ? 6 : 20, 24);
  form_->setContentsMargins(narrow ? 12 : 24, narrow ? 16 : 24, narrow ? 12 : 24, 24);
}

void ResourceEditorPage::setTitle(const QString& title) {
  bar_->setTitle(title);
}

void ResourceEditorPage::setLoading(bool loading) {
  loading_->setActive(loading);
}

void ResourceEditorPage::askDelete(const QString& noun, const QString& article,
                                   std::function<void()> send, const DeleteUses& uses) {
  QPointer<ResourceEditorPage> self(this);
  showDeleteDialog(
      this, noun, article,
      [self, send = std::move(send)](bool confirmed) {
        if (confirmed && self && !self->left_) send();
      },
      uses);
}

QToolButton* ResourceEditorPage::addBarAction(const QString& objectName, Icon icon,
                                              const QString& tooltip,
                                              std::function<void()> onPressed) {
  auto* action = bar_->addAction(objectName, icon, tooltip, std::move(onPressed));
  if (auto* row = qobject_cast<QBoxLayout*>(bar_->layout())) {
    row->removeWidget(delete_);
    row->addWidget(delete_);
  }
  return action;
}

void ResourceEditorPage::deleted() {
  leave();
}

void ResourceEditorPage::leave() {
  if (left_) return;
  left_ = true;
  pages_.closePage(this);
}

}  // namespace korvanto
