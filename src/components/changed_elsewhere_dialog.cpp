#include "components/changed_elsewhere_dialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "components/buttons.h"
#include "components/flow_layout.h"
#include "components/theme.h"
#include "components/widget_text.h"
#include "core/date_time.h"
#include "core/number_text.h"

namespace korvanto {

namespace {
constexpr int kTheirs = 2;
constexpr int kMine = 3;
constexpr int kShownChars = 80;  // a longer value is shortened, whole in its tooltip

// A value's label in the dialog: one line of at most kShownChars.
QLabel* valueLabel(const QString& name, const QString& value, QWidget* parent) {
  QString line = value;
  line.replace(QLatin1Char('\n'), QLatin1Char(' '));
  const bool shortened = line.size() > kShownChars;
  if (shortened) line = line.left(kShownChars - 1).trimmed() + QStringLiteral("…");
  auto* label = new QLabel(line, parent);
  label->setObjectName(name);
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  if (shortened || line != value) label->setToolTip(plainToolTip(value));
  return label;
}
}  // namespace

ChangedElsewhereDialog::ChangedElsewhereDialog(const std::vector<ConflictField>& fields,
                                               QWidget* parent)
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

  // Per field its name once, over its two values with their captions.
  auto* values = new QWidget(this);
  values->setObjectName(QStringLiteral("changedElsewhere.values"));
  auto* grid = new QGridLayout(values);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setHorizontalSpacing(12);
  grid->setVerticalSpacing(4);
  grid->setColumnStretch(1, 1);
  int row = 0;
  for (int n = 0; n < static_cast<int>(fields.size()); ++n) {
    const ConflictField& f = fields[n];
    auto* label = new QLabel(f.label, values);
    label->setObjectName(QStringLiteral("changedElsewhere.label.%1").arg(n));
    label->setTextFormat(Qt::PlainText);
    setKind(label, "subheading");
    if (n > 0) grid->setRowMinimumHeight(row++, 6);
    grid->addWidget(label, row++, 0, 1, 2);
    for (const auto& [caption, value, name] :
         {std::tuple{QStringLiteral("Ihre Eingabe"), f.mine, QStringLiteral("mine")},
          std::tuple{QStringLiteral("An anderer Stelle"), f.theirs, QStringLiteral("theirs")}}) {
      auto* captionLabel = new QLabel(caption, values);
      setKind(captionLabel, "muted");
      grid->addWidget(captionLabel, row, 0, Qt::AlignTop);
      grid->addWidget(
          valueLabel(QStringLiteral("changedElsewhere.%1.%2").arg(name).arg(n), value, values),
          row++, 1);
    }
  }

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
  content()->addSpacing(12);
  content()->addWidget(values);
  content()->addSpacing(12);
  content()->addWidget(hint);
  content()->addSpacing(24);
  content()->addLayout(buttons);
}

QString conflictValueText(const Json& value) {
  if (value.is_null()) return QStringLiteral("(leer)");
  if (value.is_boolean()) return value.get<bool>() ? QStringLiteral("Ja") : QStringLiteral("Nein");
  if (value.is_number_integer()) return QString::number(value.get<long long>());
  if (value.is_number()) return QString::fromStdString(num::decimalComma(value.get<double>()));
  if (value.is_string()) {
    const std::string text = value.get<std::string>();
    if (text.empty()) return QStringLiteral("(leer)");
    // A stored time stamp is shown as its day.
    if (text.size() >= 19 && text[4] == '-' && text[10] == 'T')
      if (const auto time = DateTime::tryParse(text)) {
        const DateTime local = time->toLocal();
        return QStringLiteral("%1.%2.%3")
            .arg(local.day(), 2, 10, QLatin1Char('0'))
            .arg(local.month(), 2, 10, QLatin1Char('0'))
            .arg(local.year());
      }
    return QString::fromStdString(text);
  }
  if (value.is_array()) {
    if (value.empty()) return QStringLiteral("(leer)");
    QStringList items;
    for (const auto& item : value)
      items << (item.is_object() || item.is_array() ? QString::fromStdString(item.dump())
                                                    : conflictValueText(item));
    return items.join(QStringLiteral(", "));
  }
  return QString::fromStdString(value.dump());
}

QString conflictMoneyText(const Json& value) {
  if (value.is_number()) return QString::fromStdString(num::money(value.get<double>()));
  if (value.is_string())
    if (const auto amount = num::parseDecimal(value.get<std::string>()))
      return QString::fromStdString(num::money(*amount));
  return conflictValueText(value);
}

std::vector<ConflictField> conflictFields(const std::vector<std::string>& attributes,
                                          const ConflictTexts& texts, const Json& mine,
                                          const Json& theirs) {
  std::vector<ConflictField> out;
  for (const auto& key : attributes) {
    const auto it = texts.labels.find(key);
    const QString name = it != texts.labels.end() ? it->second : QString::fromStdString(key);
    bool known = false;
    for (const auto& f : out) known = known || f.label == name;
    if (known) continue;
    const auto format = texts.formats.find(key);
    auto text = [&](const Json& record) {
      const Json value = record.is_object() && record.contains(key) ? record.at(key) : Json();
      return format != texts.formats.end() && format->second ? format->second(value)
                                                             : conflictValueText(value);
    };
    out.push_back({name, text(mine), text(theirs)});
  }
  return out;
}

ChangedElsewhereDialog* showChangedElsewhereDialog(QWidget* parent,
                                                   const std::vector<ConflictField>& fields,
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
