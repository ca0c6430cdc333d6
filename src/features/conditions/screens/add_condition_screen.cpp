#include "features/conditions/screens/add_condition_screen.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "components/app_bar.h"
#include "components/buttons.h"
#include "components/delete_dialog.h"
#include "components/loading_overlay.h"
#include "components/message_bar.h"
#include "components/page_host.h"
#include "components/text_field.h"
#include "components/theme.h"
#include "core/date_time.h"
#include "core/utils/messages.h"

namespace korvanto {

AddConditionScreen::AddConditionScreen(std::shared_ptr<AddConditionBloc> bloc, PageHost& pages,
                                       QWidget* parent)
    : QWidget(parent), bloc_(std::move(bloc)), pages_(pages) {
  setObjectName(QStringLiteral("addConditionScreen"));
  setKind(this, "page");
  setAttribute(Qt::WA_StyledBackground);

  bar_ = new CustomAppBar(
      QStringLiteral("addCondition"), [this] { leave(); }, this);
  delete_ = bar_->addAction(
      QStringLiteral("addCondition.delete"), Icon::remove, QStringLiteral("Zustand löschen"),
      [this] { askDelete(); }, "dangerIcon");

  auto* body = new QWidget(this);
  auto* card = new QFrame(body);
  card->setObjectName(QStringLiteral("addCondition.form"));
  setKind(card, "card");
  card->setMaximumWidth(640);
  index_ = new CustomTextField(QStringLiteral("addCondition.index"),
                               {.label = QStringLiteral("Index"),
                                .kind = FieldKind::integer,
                                .required = true,
                                .hint = QStringLiteral("z. B. 10")},
                               card);
  name_ = new CustomTextField(QStringLiteral("addCondition.name"),
                              {.label = QStringLiteral("Bezeichnung"),
                               .required = true,
                               .hint = QStringLiteral("z. B. Displaybruch")},
                              card);
  save_ = makeActionButton(
      QStringLiteral("addCondition.save"), {.text = QStringLiteral("Zustand"), .saveSuffix = true},
      [this] { save(); }, card);
  save_->setAutoDefault(false);
  connect(index_->input(), &QLineEdit::returnPressed, this, [this] { save(); });
  connect(name_->input(), &QLineEdit::returnPressed, this, [this] { save(); });
  setTabOrder(index_->input(), name_->input());
  setTabOrder(name_->input(), save_);

  auto* form = new QVBoxLayout(card);
  form->setContentsMargins(24, 24, 24, 24);
  form->setSpacing(18);
  form->addWidget(index_);
  form->addWidget(name_);
  form->addSpacing(6);
  form->addWidget(save_);

  // The form grows with the window up to 640 pixels and stays centred.
  auto* centred = new QHBoxLayout;
  centred->addStretch(1);
  centred->addWidget(card, 100);
  centred->addStretch(1);
  auto* bodyColumn = new QVBoxLayout(body);
  bodyColumn->setContentsMargins(16, 24, 16, 24);
  bodyColumn->addLayout(centred);
  bodyColumn->addStretch(1);
  loading_ = new LoadingOverlay(QStringLiteral("addCondition.loading"), body);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(bar_);
  column->addWidget(body, 1);

  bloc_->bind(this, [this](const AddConditionState& state) { render(state); });
}

AddConditionScreen::~AddConditionScreen() {
  bloc_->close();
}

void AddConditionScreen::render(const AddConditionState& state) {
  // The fields show the record once, when the page opens; later states never
  // overwrite what the user typed.
  if (!shown_ && state.condition) {
    index_->setTextUnlessEditing(QString::number(state.condition->index));
    name_->setTextUnlessEditing(QString::fromStdString(state.condition->name));
  }
  bar_->setTitle(QStringLiteral("Zustand ") +
                 (state.condition ? QStringLiteral("bearbeiten") : QStringLiteral("anlegen")));
  delete_->setVisible(state.condition.has_value());
  loading_->setActive(state.status == AddConditionStatus::loading);
  react(shown_.value_or(AddConditionState{}), state);
  shown_ = state;
}

void AddConditionScreen::react(const AddConditionState& previous, const AddConditionState& next) {
  if (previous.status == next.status) return;
  if (next.status == AddConditionStatus::saved || next.status == AddConditionStatus::error)
    saving_ = false;
  if (next.status == AddConditionStatus::error)
    MessageBar::show(this, QStringLiteral("Fehler"),
                     QString::fromStdString(generateErrorMessage("Zustands", next.message)),
                     MessageKind::error);
  else if (next.status == AddConditionStatus::saved)
    MessageBar::show(this, QStringLiteral("Gespeichert"),
                     QStringLiteral("der Zustand wurde erfolgreich gespeichert"));
}

void AddConditionScreen::save() {
  if (saving_) return;  // one save at a time: a second click must not create twice
  const bool indexOk = index_->validate();
  const bool nameOk = name_->validate();
  if (!indexOk || !nameOk) return;
  const AddConditionState current = bloc_->state();
  Condition c;
  c.index = *index_->integerValue();
  c.name = name_->text().toStdString();
  c.id = current.condition ? current.condition->id : "";
  c.updatedAt = c.createdAt = DateTime::now();
  saving_ = true;
  if (current.condition)
    bloc_->add(EditCondition{c});
  else
    bloc_->add(AddCondition{c});
}

void AddConditionScreen::askDelete() {
  QPointer<AddConditionScreen> self(this);
  showDeleteDialog(this, QStringLiteral("Zustand"), QStringLiteral("der"), [self](bool confirmed) {
    if (!confirmed || !self) return;
    if (auto record = self->bloc_->state().condition) self->bloc_->add(DeleteCondition{*record});
    // Closed at once; the container finishes the delete on its own.
    self->leave();
  });
}

void AddConditionScreen::leave() {
  pages_.closePage(this);
}

}  // namespace korvanto
