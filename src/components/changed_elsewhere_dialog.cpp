#include "components/changed_elsewhere_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "components/buttons.h"
#include "components/flow_layout.h"
#include "components/theme.h"

namespace korvanto {

namespace {
constexpr int kTheirs = 2;
constexpr int kMine = 3;
}  // namespace

ChangedElsewhereDialog::ChangedElsewhereDialog(const QStringList& fields, QWidget* parent)
    : CustomDialog(QStringLiteral("changedElsewhere"), parent) {
  setWindowTitle(QStringLiteral("An anderer Stelle geändert"));
  setHeading(QStringLiteral("An anderer Stelle geändert"));

  auto* text = new QLabel(
      fields.size() == 1
          ? QStringLiteral("Während Sie bearbeitet haben, wurde dieses Feld an anderer Stelle "
                           "geändert:")
          : QStringLiteral("Während Sie bearbeitet haben, wurden diese Felder an anderer Stelle "
                           "geändert:"),
      this);
  text->setObjectName(QStringLiteral("changedElsewhere.text"));
  text->setWordWrap(true);
  setLeastWidthInRoom(text, 360, 48);

  auto* names = new QLabel(fields.join(QStringLiteral(", ")), this);
  names->setObjectName(QStringLiteral("changedElsewhere.fields"));
  names->setTextFormat(Qt::PlainText);
  names->setWordWrap(true);
  setKind(names, "subheading");

  auto* hint = new QLabel(QStringLiteral("Ihre übrigen Änderungen werden in beiden Fällen "
                                         "gespeichert."),
                          this);
  hint->setObjectName(QStringLiteral("changedElsewhere.hint"));
  setKind(hint, "muted");
  hint->setWordWrap(true);

  auto* theirs = makeActionButton(
      QStringLiteral("changedElsewhere.theirs"),
      {.text = QStringLiteral("Andere Fassung übernehmen"), .saveIcon = false,
       .kind = "secondary"},
      [this] { done(kTheirs); }, this);
  auto* mine = makeActionButton(QStringLiteral("changedElsewhere.mine"),
                                {.text = QStringLiteral("Meine Eingabe speichern"),
                                 .saveIcon = false},
                                [this] { done(kMine); }, this);
  // Neither is the default: Enter must not overwrite the other change unasked.
  theirs->setAutoDefault(false);
  mine->setAutoDefault(false);
  // The two wrap under each other on a narrow window.
  auto* buttons = new FlowLayout;
  buttons->addWidget(mine);
  buttons->addWidget(theirs);

  content()->addWidget(text);
  content()->addSpacing(8);
  content()->addWidget(names);
  content()->addSpacing(8);
  content()->addWidget(hint);
  content()->addSpacing(24);
  content()->addLayout(buttons);
}

QStringList conflictFieldNames(const std::vector<std::string>& attributes,
                               const std::map<std::string, QString>& labels) {
  QStringList out;
  for (const auto& key : attributes) {
    const auto it = labels.find(key);
    const QString name = it != labels.end() ? it->second : QString::fromStdString(key);
    if (!out.contains(name)) out << name;
  }
  return out;
}

ChangedElsewhereDialog* showChangedElsewhereDialog(QWidget* parent, const QStringList& fields,
                                                   std::function<void(ConflictChoice)> done) {
  auto* dialog = new ChangedElsewhereDialog(fields, parent);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  QObject::connect(dialog, &QDialog::finished, dialog, [fn = std::move(done)](int result) {
    if (!fn) return;
    fn(result == kTheirs ? ConflictChoice::theirs
                         : result == kMine ? ConflictChoice::mine : ConflictChoice::undecided);
  });
  dialog->open();
  return dialog;
}

}  // namespace korvanto
