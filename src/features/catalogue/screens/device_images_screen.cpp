#include "features/catalogue/screens/device_images_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QVBoxLayout>

#include "components/app_bar.h"
#include "components/buttons.h"
#include "components/catalogue/catalogue_editor_page.h"
#include "components/form_check.h"
#include "components/loading_overlay.h"
#include "components/message_bar.h"
#include "components/page_host.h"
#include "components/text_field.h"
#include "components/theme.h"
#include "components/url_image.h"
#include "core/utils/store_limits.h"

namespace korvanto {

DeviceImagesScreen::DeviceImagesScreen(std::shared_ptr<DeviceImageBloc> bloc, PageHost& pages,
                                       QWidget* parent, UrlImageLoader* loader)
    : QWidget(parent),
      bloc_(std::move(bloc)),
      pages_(pages),
      loader_(loader ? loader : &UrlImageLoader::shared()) {
  setObjectName(QStringLiteral("deviceImagesScreen"));
  setKind(this, "page");
  setAttribute(Qt::WA_StyledBackground);

  bar_ = new CustomAppBar(QStringLiteral("deviceImages"), [this] { pages_.closePage(this); }, this);
  bar_->setTitle(QStringLiteral("Markenlogos"));
  auto* top = makeActionButton(
      QStringLiteral("deviceImages.saveTop"),
      {.text = QStringLiteral("Speichern"), .lightText = true, .expanded = false},
      [this] { save(); }, bar_);
  top->setAutoDefault(false);
  bar_->setButton(top);

  auto* body = new QWidget(this);
  QFrame* card = nullptr;
  auto* scroll = makeCentredCard(QStringLiteral("deviceImages"), 760, false, body, &card);
  card_ = card;
  auto* column = new QVBoxLayout(card);
  column->setContentsMargins(24, 24, 24, 24);
  column->setSpacing(18);
  auto* explanation = new QLabel(
      QStringLiteral("Geben Sie hier für jede Marke einen Link zu dem entsprechenden Logo an.\n"
                     "Dieses Logo wird dann im Kiosk-Modus für eine bessere Übersichtlichkeit "
                     "angezeigt.\nEs werden Links zu Bildern sowohl im .jpeg / .jpg als auch "
                     "im .png Format unterstützt."),
      card);
  explanation->setObjectName(QStringLiteral("deviceImages.explanation"));
  explanation->setWordWrap(true);
  setKind(explanation, "muted");
  column->addWidget(explanation);
  rowsColumn_ = new QVBoxLayout;
  rowsColumn_->setSpacing(16);
  column->addLayout(rowsColumn_);
  auto* bottom = makeActionButton(
      QStringLiteral("deviceImages.save"),
      {.text = QStringLiteral("Markenlogos"), .saveSuffix = true}, [this] { save(); }, card);
  bottom->setAutoDefault(false);
  column->addSpacing(6);
  column->addWidget(bottom);

  auto* bodyColumn = new QVBoxLayout(body);
  bodyColumn->setContentsMargins(0, 0, 0, 0);
  bodyColumn->addWidget(scroll);
  loading_ = new LoadingOverlay(QStringLiteral("deviceImages.loading"), body);

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  outer->addWidget(bar_);
  outer->addWidget(body, 1);

  auto* shortcut = new QShortcut(QKeySequence::Save, this);
  shortcut->setContext(Qt::WidgetWithChildrenShortcut);
  connect(shortcut, &QShortcut::activated, this, [this] { save(); });

  bloc_->bind(this, [this](const DeviceImageState& state) { render(state); });
}

DeviceImagesScreen::~DeviceImagesScreen() {
  bloc_->close();
}

DeviceImagesScreen::LinkRow DeviceImagesScreen::makeRow(const Manufacturer& m) {
  const QString id = QString::fromStdString(m.id);
  const QString name = QString::fromStdString(m.manufacturer);
  auto* row = new QWidget(card_);
  row->setObjectName(QStringLiteral("deviceImages.row.") + id);
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(14);
  auto* preview =
      new UrlImageView(QStringLiteral("deviceImages.preview.") + id, 50, row, loader_);
  auto* field = new CustomTextField(
      QStringLiteral("deviceImages.link.") + id,
      {.label = name,
       .hint = QStringLiteral("https://…/logo.png"),
       .description = QStringLiteral("Geben Sie den Link zu einem Logo für ") + name +
                      QStringLiteral(" ein"),
       // A link is kept as long as the store keeps a web address; a counter for more
       // would promise what cannot be saved.
       .storeLimit = store_limit::url},
      row);
  field->setText(QString::fromStdString(m.imageUrl.value_or("")));
  // Only changed links are written: one stored as it is is not refused.
  field->keepStoredText();
  // When editing of the link is done the preview follows it.
  QPointer<UrlImageView> view(preview);
  QPointer<CustomTextField> link(field);
  field->setOnFinished([view, link] {
    if (view && link) view->setUrl(link->text());
  });
  preview->setUrl(field->text());
  line->addWidget(preview, 0, Qt::AlignTop);
  line->addWidget(field, 1);
  return {row, preview, field};
}

void DeviceImagesScreen::render(const DeviceImageState& state) {
  loading_->setActive(state.status == DeviceImageStatus::loading);
  if (state.status == DeviceImageStatus::loaded &&
      (!shown_ || shown_->manufacturers != state.manufacturers || rows_.empty())) {
    // Rows by id: a field keeps its typed text and stays with its manufacturer; rows of
    // manufacturers that are gone go too.
    std::map<std::string, LinkRow> keep;
    while (QLayoutItem* item = rowsColumn_->takeAt(0)) delete item;
    for (const Manufacturer& m : state.manufacturers) {
      auto it = rows_.find(m.id);
      LinkRow row = it != rows_.end() ? it->second : makeRow(m);
      if (it != rows_.end()) rows_.erase(it);
      rowsColumn_->addWidget(row.row);
      keep[m.id] = row;
    }
    for (auto& [id, row] : rows_) row.row->deleteLater();
    rows_ = std::move(keep);
  }
  const DeviceImageStatus previous = shown_ ? shown_->status : DeviceImageStatus::loaded;
  shown_ = state;
  if (previous == state.status) return;
  if (state.status == DeviceImageStatus::error)
    MessageBar::show(this, QStringLiteral("Fehler"),
                     QString::fromStdString(state.message.value_or("Es ist ein Fehler aufgetreten")),
                     MessageKind::error);
  else if (state.status == DeviceImageStatus::saved)
    MessageBar::show(this, QStringLiteral("Gespeichert"),
                     QStringLiteral("die Bilder wurden erfolgreich gespeichert"));
}

void DeviceImagesScreen::save() {
  if (bloc_->state().status == DeviceImageStatus::loading) return;
  // Every link too long is marked, the first one shown; nothing is written then.
  std::vector<CustomTextField*> fields;
  if (shown_)
    for (const Manufacturer& m : shown_->manufacturers)
      if (auto it = rows_.find(m.id); it != rows_.end()) fields.push_back(it->second.field);
  if (!checkForm(fields)) return;
  EditManufacturers edit;
  for (const auto& [id, row] : rows_) {
    row.field->save();
    edit.links[id] = row.field->text().trimmed().toStdString();
  }
  bloc_->add(std::move(edit));
}

CustomTextField* DeviceImagesScreen::linkField(const std::string& manufacturerId) const {
  auto it = rows_.find(manufacturerId);
  return it == rows_.end() ? nullptr : it->second.field;
}

UrlImageView* DeviceImagesScreen::preview(const std::string& manufacturerId) const {
  auto it = rows_.find(manufacturerId);
  return it == rows_.end() ? nullptr : it->second.preview;
}

}  // namespace korvanto
