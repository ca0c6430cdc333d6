#include "features/catalogue/screens/add_status_screen.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QTextLayout>
#include <QToolButton>

#include "components/buttons.h"
#include "components/catalogue/switch_row.h"
#include "components/color_picker.h"
#include "components/contrast_audit.h"
#include "components/theme.h"
#include "core/utils/color_strings.h"

namespace korvanto {
namespace {

constexpr int kStatusTypeDescriptionRole = Qt::UserRole + 1;

// One type of the drop-down: its name and, in grey below, what it does.
class StatusTypeDelegate : public QStyledItemDelegate {
 public:
  StatusTypeDelegate(bool mobile, QObject* parent)
      : QStyledItemDelegate(parent), mobile_(mobile) {}

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    return {QStyledItemDelegate::sizeHint(option, index).width(), mobile_ ? 120 : 55};
  }

  void paint(QPainter* p, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    const Theme& t = currentTheme();
    p->save();
    p->fillRect(option.rect, option.state & QStyle::State_MouseOver ? t.hover : t.surface);
    const QRect r = option.rect.adjusted(12, 6, -12, -6);
    QFont bold = option.font;
    bold.setBold(true);
    const QFontMetrics bm(bold);
    p->setFont(bold);
    p->setPen(t.onSurface);
    p->drawText(QRect(r.x(), r.y(), r.width(), bm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                index.data(Qt::DisplayRole).toString());
    // The explanation, cut after 2 lines (8 in the mobile layout).
    const QString text = index.data(kStatusTypeDescriptionRole).toString();
    const QFontMetrics fm(option.font);
    QTextLayout layout(text, option.font);
    layout.beginLayout();
    int y = r.y() + bm.height() + 2;
    const int maxLines = mobile_ ? 8 : 2;
    p->setFont(option.font);
    p->setPen(t.muted);
    for (int n = 0; n < maxLines; ++n) {
      QTextLine line = layout.createLine();
      if (!line.isValid()) break;
      line.setLineWidth(r.width());
      QString part = text.mid(line.textStart(), line.textLength());
      if (n == maxLines - 1 && line.textStart() + line.textLength() < text.size())
        part = fm.elidedText(text.mid(line.textStart()), Qt::ElideRight, r.width());
      p->drawText(QRect(r.x(), y, r.width(), fm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                  part.trimmed());
      y += fm.height();
    }
    layout.endLayout();
    p->restore();
  }

 private:
  bool mobile_;
};

QPixmap statusColorDot(const std::optional<QColor>& color) {
  const qreal ratio = 2;
  QPixmap pixmap(QSize(28, 28) * ratio);
  pixmap.setDevicePixelRatio(ratio);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(currentTheme().outline, 1));
  p.setBrush(color.value_or(QColor(Qt::transparent)));
  p.drawEllipse(QRectF(1, 1, 26, 26));
  return pixmap;
}

}  // namespace

AddStatusScreen::AddStatusScreen(std::shared_ptr<AddStatusBloc> bloc, PageHost& pages,
                                 CatalogueEditorOptions options, QWidget* parent)
    : CatalogueEditorPage(std::move(bloc), pages, options, parent) {
  auto* card = this->card();
  index_ = addIndexField(QStringLiteral(
      "Beachten Sie: Der Status mit dem niedrigste Index ist der, der als Standard verwendet "
      "wird.\nDer mit dem höchsten Status wird als Abgeschlossen gewertet (wird in der "
      "Auftragsübersicht ausgeblendet)"));
  name_ = addNameField(QStringLiteral("z. B. In Reparatur"));
  emailText_ = new CustomTextField(
      QStringLiteral("addStatus.emailText"),
      {.label = QStringLiteral("E-Mail-Text"), .kind = FieldKind::multiline, .minHeight = 90},
      card);
  form()->addWidget(emailText_);

  auto* blocPtr = this->bloc().get();
  notification_ = new SwitchRow(
      QStringLiteral("addStatus.notification"), QStringLiteral("Automatisch benachrichtigen"),
      QStringLiteral("wenn ein Auftrag mit diesem Status gespeichert wird\n(Funktion ändert "
                     "nichts am ersten Status oder einem Status vom Typ „KVA angefordert“)"),
      [blocPtr](bool on) { blocPtr->add(ChangeStatusValue{.automaticNotification = on}); }, card);
  form()->addWidget(notification_);

  auto* note = new QLabel(QStringLiteral("Hinweis: Der Typ des Status beeinflusst seine Funktion"),
                          card);
  setKind(note, "subheading");
  auto* noteText = new QLabel(
      QStringLiteral("Da wir Ihnen die Möglichkeit bieten wollen, Ihre Status frei zu benennen, "
                     "aber bestimmte Status bestimmte Funktionen haben, können Sie hier die "
                     "passende Funktion auswählen. "),
      card);
  setKind(noteText, "muted");
  noteText->setWordWrap(true);
  auto* noteColumn = new QVBoxLayout;
  noteColumn->setSpacing(4);
  noteColumn->addWidget(note);
  noteColumn->addWidget(noteText);
  form()->addLayout(noteColumn);

  type_ = new QComboBox(card);
  type_->setObjectName(QStringLiteral("addStatus.type"));
  type_->setPlaceholderText(QStringLiteral("Kategorie auswählen"));
  type_->setAccessibleName(QStringLiteral("Typ"));
  auto* typeView = new QListView(type_);
  type_->setView(typeView);
  typeView->setItemDelegate(new StatusTypeDelegate(options.mobile, typeView));
  for (int i = 0; i < kStatusTypeCount; ++i) {
    const auto type = static_cast<StatusType>(i);
    type_->addItem(QString::fromStdString(statusTypeLabel(type)));
    type_->setItemData(i, QString::fromStdString(statusTypeDescription(type)),
                       kStatusTypeDescriptionRole);
    type_->setItemData(i, QString::fromStdString(statusTypeDescription(type)), Qt::ToolTipRole);
  }
  type_->setMinimumHeight(40);
  // Drawn like the text fields around it; the theme's own chevron is the one arrow.
  const Theme& theme = currentTheme();
  type_->setStyleSheet(
      QStringLiteral("QComboBox#addStatus\\.type { border: 1px solid %1; border-radius: 10px; "
                     "padding: 4px 14px; background: %2; color: %3; }")
          .arg(theme.outline.name(), theme.fieldFill.name(), theme.onSurface.name()));
  connect(type_, &QComboBox::activated, this, [blocPtr](int i) {
    if (i >= 0 && i < kStatusTypeCount)
      blocPtr->add(ChangeStatusValue{.type = static_cast<StatusType>(i)});
  });
  form()->addWidget(type_);

  repeatTime_ = new CustomTextField(QStringLiteral("addStatus.repeatTime"),
                                    {.label = QStringLiteral("Wiedervorlage nach (Tage)"),
                                     .kind = FieldKind::integer,
                                     .required = true,
                                     .hint = QStringLiteral("z. B. 3")},
                                    card);
  form()->addWidget(repeatTime_);
  saveOnEnter(repeatTime_);

  auto* colorRow = new QHBoxLayout;
  colorRow->setSpacing(12);
  auto* colorLabel = new QLabel(QStringLiteral("Statusfarbe:"), card);
  setKind(colorLabel, "subheading");
  swatch_ = new QLabel(card);
  swatch_->setObjectName(QStringLiteral("addStatus.color"));
  markContrastExempt(swatch_, QStringLiteral("Farbmuster"));
  colorButton_ = makeIconButton(
      QStringLiteral("addStatus.pickColor"), Icon::palette, QStringLiteral("Statusfarbe wählen"),
      [this] { pickColor(); }, "tool", card);
  colorRow->addWidget(colorLabel);
  colorRow->addWidget(swatch_);
  colorRow->addWidget(colorButton_);
  colorRow->addStretch(1);
  form()->addLayout(colorRow);

  internal_ = new SwitchRow(
      QStringLiteral("addStatus.internal"), QStringLiteral("Intern verfügbar"),
      QStringLiteral("Ist ein Status Intern verfügbar, kann dieser beim Anlegen\neines Auftrages "
                     "durch einen Mitarbeiter ausgewählt werden."),
      [blocPtr](bool on) { blocPtr->add(ChangeStatusValue{.internal = on}); }, card);
  external_ = new SwitchRow(
      QStringLiteral("addStatus.external"), QStringLiteral("Extern verfügbar"),
      QStringLiteral("Ist ein Status Extern verfügbar, kann dieser bei der Reparatur\ndurch eine "
                     "dritte Person im Partnerportal ausgewählt werden."),
      [blocPtr](bool on) { blocPtr->add(ChangeStatusValue{.external = on}); }, card);
  form()->addWidget(internal_);
  form()->addWidget(external_);

  if (const auto& record = this->bloc()->state().record; record && record->color)
    openedWith_ = QColor::fromRgba(*record->color);
  start();
}

void AddStatusScreen::fill(const Status& s) {
  index_->setTextUnlessEditing(QString::number(s.index));
  name_->setTextUnlessEditing(QString::fromStdString(s.name));
  emailText_->setTextUnlessEditing(QString::fromStdString(s.emailText));
  repeatTime_->setTextUnlessEditing(QString::number(s.repeatTime));
}

void AddStatusScreen::renderExtra(const AddStatusState& state) {
  const StatusChoices& c = state.extra;
  notification_->setOn(c.automaticNotification);
  internal_->setOn(c.internal);
  external_->setOn(c.external);
  {
    const QSignalBlocker block(type_);
    type_->setCurrentIndex(static_cast<int>(c.type));
  }
  swatch_->setPixmap(statusColorDot(c.color ? std::optional(QColor::fromRgba(*c.color))
                                            : std::nullopt));
}

void AddStatusScreen::pickColor() {
  QPointer<AddStatusScreen> self(this);
  showColorPickerDialog(this, QStringLiteral("Statusfarbe:"), openedWith_,
                        [self](std::optional<QColor> color) {
                          // None keeps the colour; a page gone takes nothing.
                          if (!self || !color) return;
                          self->bloc()->add(ChangeStatusValue{.color = color->rgba()});
                        });
}

bool AddStatusScreen::checkForm() {
  return validateFields({index_, name_, emailText_, repeatTime_});
}

Status AddStatusScreen::draft() {
  const AddStatusState state = bloc()->state();
  Status s;
  s.name = name_->text().toStdString();
  s.index = index_->integerValue().value_or(0);
  s.type = state.extra.type;
  s.color = state.extra.color;
  s.internal = state.extra.internal;
  s.external = state.extra.external;
  s.repeatTime = repeatTime_->integerValue().value_or(3);
  s.emailText = emailText_->text().toStdString();
  s.notification = state.extra.automaticNotification;
  return s;
}

ConflictTexts AddStatusScreen::conflictTexts(const AddStatusState& state) const {
  ConflictTexts texts = CatalogueEditorPage::conflictTexts(state);
  texts.formats["type"] = [](const Json& value) {
    const long long index = value.is_number_integer() ? value.get<long long>() : -1;
    if (index < 0 || index >= kStatusTypeCount) return conflictValueText(value);
    return QString::fromStdString(statusTypeLabel(static_cast<StatusType>(index)));
  };
  // As the swatch's colour is named in a colour picker.
  texts.formats["color"] = [](const Json& value) {
    if (!value.is_string() || value.get<std::string>().empty()) return conflictValueText(value);
    return QColor::fromRgb(stringToColor(value.get<std::string>())).name().toUpper();
  };
  return texts;
}

}  // namespace korvanto
