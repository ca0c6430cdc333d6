#include "features/general_settings/screens/settings_page.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "components/app_bar.h"
#include "components/buttons.h"
#include "components/loading_overlay.h"
#include "components/message_bar.h"
#include "components/page_host.h"
#include "components/theme.h"
#include "components/unsaved_changes.h"

namespace korvanto {

GeneralSettingsPage::GeneralSettingsPage(const QString& name, const QString& title,
                                         PageHost& pages, QWidget* parent)
    : QWidget(parent), name_(name), title_(title), pages_(pages) {
  setObjectName(name + QStringLiteral("Screen"));
  setKind(this, "page");
  setAttribute(Qt::WA_StyledBackground);
  bar_ = new CustomAppBar(name, [this] { leave(); }, this);
  bar_->setTitle(title);

  body_ = new QWidget(this);
  auto* scroll = new QScrollArea(body_);
  scroll->setObjectName(name + QStringLiteral(".scroll"));
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* content = new QWidget;
  content->setObjectName(name + QStringLiteral(".content"));
  auto* centred = new QHBoxLayout(content);
  centred->setContentsMargins(16, 24, 16, 24);
  auto* card = new QFrame(content);
  card->setObjectName(name + QStringLiteral(".form"));
  setKind(card, "card");
  card->setMaximumWidth(860);
  centred->addStretch(1);
  centred->addWidget(card, 100);
  centred->addStretch(1);
  auto* cardColumn = new QVBoxLayout(card);
  cardColumn->setContentsMargins(24, 24, 24, 24);
  cardColumn->setSpacing(0);
  column_ = new QVBoxLayout;
  column_->setSpacing(14);
  cardColumn->addLayout(column_);
  cardColumn->addStretch(1);
  scroll->setWidget(content);
  auto* bodyColumn = new QVBoxLayout(body_);
  bodyColumn->setContentsMargins(0, 0, 0, 0);
  bodyColumn->addWidget(scroll);
  loading_ = new LoadingOverlay(name + QStringLiteral(".loading"), body_);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(bar_);
  layout->addWidget(body_, 1);
}

void GeneralSettingsPage::leave() {
  pages_.closePage(this);
}

QPushButton* GeneralSettingsPage::addSaveButton(std::function<void()> onSave,
                                                std::function<QString()> stored) {
  // A page that saves holds what the user set until it is saved or dropped on purpose.
  new LeaveGuard(this, {.what = QStringLiteral("diesen Einstellungen"),
                        .save = onSave,
                        .stored = std::move(stored)});
  column_->addSpacing(16);
  auto* save = makeActionButton(name_ + QStringLiteral(".save"),
                                {.text = title_, .saveSuffix = true}, std::move(onSave), this);
  save->setAutoDefault(false);
  column_->addWidget(save);
  column_->addSpacing(16);
  return save;
}

QLabel* GeneralSettingsPage::addText(const QString& text, const char* kind) {
  auto* label = new QLabel(text, this);
  label->setWordWrap(true);
  if (kind) setKind(label, kind);
  column_->addWidget(label);
  return label;
}

void GeneralSettingsPage::addHeading(const QString& heading, const QString& description) {
  auto* title = makeSettingsCaption(heading, this);
  column_->addWidget(title);
  if (!description.isEmpty()) addText(description, "muted");
}

void GeneralSettingsPage::setLoading(bool loading) {
  if (!loading) ++idleStatesShown_;
  loading_->setActive(loading);
}

bool GeneralSettingsPage::shown() const {
  return isVisible();
}

void GeneralSettingsPage::saveSent() {
  LeaveGuard::sentIn(this);
}

void GeneralSettingsPage::saveRefused() {
  LeaveGuard::failedIn(this);
}

void GeneralSettingsPage::showSaved(const QString& text) {
  LeaveGuard::savedIn(this);
  if (shown()) MessageBar::show(this, QStringLiteral("Gespeichert"), text);
}

void GeneralSettingsPage::showFailure(const QString& text) {
  saveRefused();
  if (shown()) MessageBar::show(this, QStringLiteral("Fehler"), text, MessageKind::error);
}

void GeneralSettingsPage::showInfo(const QString& title, const QString& text) {
  if (shown()) MessageBar::show(this, title, text);
}

QLabel* makeSettingsCaption(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setWordWrap(true);
  setKind(label, "subheading");
  return label;
}

QPushButton* makeSettingsAddButton(const QString& objectName, const QString& tooltip,
                                   std::function<void()> onPressed, QWidget* parent) {
  const Theme& t = currentTheme();
  return makeActionButton(objectName,
                          {.text = QString(),
                           .icon = Icon::add,
                           .tooltip = tooltip,
                           .color = t.container,
                           .textColor = t.muted},
                          std::move(onPressed), parent);
}

}  // namespace korvanto
