#include <QBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QVBoxLayout>

#include "components/buttons.h"
#include "components/text_field.h"
#include "components/theme.h"
#include "components/unsaved_changes.h"
#include "core/utils/messages.h"
#include "features/general_settings/blocs/footer_bloc.h"
#include "features/general_settings/dialogs/edit_groups_dialog.h"
#include "features/general_settings/screens/general_settings_pages.h"
#include "features/general_settings/screens/settings_page.h"

namespace korvanto {
namespace {

QString footerRuleText(const StoreNotice& notice) {
  if (notice.groups.empty()) return QStringLiteral("Wird immer angezeigt");
  return QStringLiteral("Wird angezeigt für ") + QString::number(notice.groups.size()) +
         (notice.errorBased ? QStringLiteral(" Fehler") : QStringLiteral(" Gerät/e"));
}

class FooterPage : public GeneralSettingsPage {
 public:
  FooterPage(std::shared_ptr<FooterBloc> bloc, PageHost& pages, std::function<Store()> currentStore,
             bool mobile)
      : GeneralSettingsPage("footer", QStringLiteral("Fußzeilen"), pages),
        bloc_(std::move(bloc)),
        currentStore_(std::move(currentStore)),
        mobile_(mobile) {
    addHeading(
        QStringLiteral("Adaptive Fußzeile:"),
        QStringLiteral("Die adaptive Fußzeile bietet die Möglichkeit, abhängig von Geräten oder "
                       "Fehlern bestimmte Texte in der Fußzeile des Auftrags / des "
                       "Kostenvoranschlags anzuzeigen.\nBeispiel: Bei Geräten ab dem iPhone 11 "
                       "steht in der Fußzeile „es wird eine Meldung in den Einstellungen "
                       "angezeigt.“"));
    blocks_ = new QVBoxLayout;
    blocks_->setSpacing(12);
    column()->addLayout(blocks_);
    column()->addWidget(makeSettingsAddButton(name() + ".add",
                                              QStringLiteral("Neuen Abschnitt\nhinzufügen"),
                                              [this] { bloc_->add(AddNotice{}); }, this));
    addSaveButton(
        [this] {
          commitFocused();
          if (!checkTexts()) return;
          saveSent();
          bloc_->add(EditFooter{});
        },
        [this] {
          // The notices as the save writes them, each with the text as typed in its block.
          const FooterState s = bloc_->state();
          Json notices = Json::array();
          for (std::size_t i = 0; i < s.storeNotices.size(); ++i)
            notices.push_back({{"notice", s.storeNotices[i].toJson()},
                               {"typed", i < blocks.size() ? blocks[i].text->text().toStdString()
                                                           : std::string()}});
          return storedText(notices);
        });
    bloc_->bind(this, [this](const FooterState& s) { render(s); });
  }
  ~FooterPage() override { bloc_->close(); }

 private:
  struct Block {
    QWidget* widget;
    QPushButton* rules;
    CustomTextField* text;
  };

  void commitFocused() {
    for (auto& b : blocks)
      if (b.text->editor()->hasFocus()) b.text->save();
  }
  // Marks every notice whose text the store would refuse; true when none.
  bool checkTexts() {
    std::vector<CustomTextField*> texts;
    for (auto& b : blocks) texts.push_back(b.text);
    return validateFields(texts);
  }
  // The notice i as the save would store it with the text in its field.
  std::optional<QString> noticeProblem(std::size_t i) const {
    const FooterState s = bloc_->state();
    if (i >= s.storeNotices.size() || i >= blocks.size()) return std::nullopt;
    StoreNotice notice = s.storeNotices[i];
    notice.message = blocks[i].text->text().toStdString();
    return footerNoticeProblem(notice);
  }

  void render(const FooterState& s) {
    setLoading(s.status == FooterStatus::loading);
    if (blocks.size() != s.storeNotices.size()) rebuild(s.storeNotices.size());
    for (std::size_t i = 0; i < blocks.size(); ++i) {
      blocks[i].rules->setText(footerRuleText(s.storeNotices[i]));
      blocks[i].text->setTextUnlessEditing(QString::fromStdString(s.storeNotices[i].message));
    }
    const bool changed = !shown_ || *shown_ != s.status;
    shown_ = s.status;
    if (!changed) return;
    if (s.status == FooterStatus::saved)
      showSaved(QStringLiteral("die Fußzeilen wurden erfolgreich gespeichert"));
    if (s.status == FooterStatus::error) checkTexts();
    if (s.status == FooterStatus::error)
      showFailure(
          QString::fromStdString(generateErrorMessage("Fußzeilen", s.message, false, "der")));
    if (s.status == FooterStatus::showDialog && shown() && s.index < s.storeNotices.size())
      showEditGroupsDialog(this, bloc_, s.index, s.storeNotices[s.index], s.data, currentStore_);
  }

  void rebuild(std::size_t count) {
    for (auto& b : blocks) b.widget->deleteLater();
    blocks.clear();
    for (std::size_t i = 0; i < count; ++i) {
      auto* block = new QFrame(this);
      block->setObjectName(name() + ".block" + QString::number(i));
      auto* line = new QBoxLayout(mobile_ ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight,
                                  block);
      line->setContentsMargins(0, 0, 0, 0);
      line->setSpacing(10);
      auto* rules = makeActionButton(
          name() + ".rules" + QString::number(i),
          {.text = QString(), .icon = Icon::edit, .color = currentTheme().container,
           .textColor = currentTheme().onSurface, .lightText = true},
          [this, i] {
            const auto s = bloc_->state();
            if (i >= s.storeNotices.size()) return;
            bloc_->add(LoadFooterTargets{i, s.storeNotices[i].errorBased, s.storeNotices[i].groups});
          },
          block);
      auto* text = new CustomTextField(
          name() + ".text" + QString::number(i),
          {.label = QStringLiteral("Hinweis"),
           .kind = FieldKind::multiline,
           .minHeight = 80,
           .showLabel = false,
           // Checked as stored, in one text with the notice's targets.
           .storeLimit = 0,
           .extraValidator = [this, i] { return noticeProblem(i); }},
          block);
      text->setOnFinished([this, i, text] {
        bloc_->add(ChangeMessage{i, text->text().toStdString()});
      });
      line->addWidget(rules, 1, Qt::AlignTop);
      line->addWidget(text, 2);
      line->addWidget(makeIconButton(name() + ".remove" + QString::number(i), Icon::remove,
                                     QStringLiteral("Abschnitt entfernen"),
                                     [this, i] { bloc_->add(RemoveNotice{i}); }, "dangerIcon",
                                     block),
                      0, Qt::AlignTop);
      blocks_->addWidget(block);
      blocks.push_back({block, rules, text});
    }
  }

  std::shared_ptr<FooterBloc> bloc_;
  std::function<Store()> currentStore_;
  bool mobile_;
  QVBoxLayout* blocks_;
  std::vector<Block> blocks;
  std::optional<FooterStatus> shown_;
};

}  // namespace

QWidget* makeFooterPage(const GeneralSettingsContext& c, PageHost& pages) {
  auto bloc = std::make_shared<FooterBloc>(c.devices, c.errors, c.store, c.currentStore());
  return new FooterPage(std::move(bloc), pages, c.currentStore, c.mobile && c.mobile());
}

}  // namespace korvanto
