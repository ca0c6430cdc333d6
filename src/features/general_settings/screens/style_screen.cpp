/*
 * Builds the settings page for display options: four switches, a label layout and a cost estimate
 * layout, both with a drawn preview on hover. Each control passes a small edit of the StyleFields
 * draft to change(), and show() writes a state back into the controls and previews, so the widgets
 * hold no settings of their own. Saving lays the six draft values over the current store and
 * passes the result to the write function given to the bloc in makeStylePage. That function checks
 * the storage places before it writes and then reads the store back. The page's constructor must
 * create all widgets before it calls start().
 */
#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "components/custom_list_tile.h"
#include "components/theme.h"
#include "features/general_settings/screens/general_settings_pages.h"
#include "core/store_context.h"
#include "features/general_settings/screens/store_settings_page.h"

namespace korvanto {
namespace {

// The part of a Store that this page edits. makeStylePage fills it by position, so the order of
// the members counts: swapping two bools here would still compile but would mix up the settings.
struct StyleFields {
  bool showRepeatTime = true;
  bool showIMEI = true;
  bool useStoragePlaces = true;
  bool reducedColor = false;
  long long etikettStyle = 1;
  long long kvaStyle = 1;
  bool operator==(const StyleFields&) const = default;
};

// The pictures of the two layouts, drawn here: a label (style 1 with the code on the
// left, style 2 with it on the right) and a cost estimate with three or two answers.
QPixmap stylePreviewPicture(bool label, long long style) {
  const QSize size = label ? QSize(300, 150) : QSize(300, 400);
  // Twice the pixels at ratio 2 keep the picture sharp on dense screens: a label has 600 x 300
  // pixels, while all coordinates below stay within 300 x 150.
  QPixmap pixmap(size * 2);
  pixmap.setDevicePixelRatio(2);
  pixmap.fill(Qt::white);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor ink(60, 60, 60), light(200, 200, 200);
  p.setPen(QPen(light, 1));
  // The half pixel puts the 1 wide pen onto whole pixels and keeps the frame inside the picture:
  // at width 300 it runs from 0.5 to 299.5.
  p.drawRect(QRectF(0.5, 0.5, size.width() - 1, size.height() - 1));
  auto lines = [&](QRectF area, int count) {
    for (int i = 0; i < count; ++i)
      p.fillRect(QRectF(area.left(), area.top() + i * 16, area.width() * (i % 2 ? 0.6 : 0.9), 8),
                 light);
  };
  if (label) {
    const QRectF code = style == 2 ? QRectF(190, 25, 90, 90) : QRectF(20, 25, 90, 90);
    // Three nested squares suggest the code: 90 wide in ink, 66 in white and 34 in ink again.
    p.fillRect(code, ink);
    p.fillRect(code.adjusted(12, 12, -12, -12), Qt::white);
    p.fillRect(code.adjusted(28, 28, -28, -28), ink);
    lines(style == 2 ? QRectF(20, 30, 150, 100) : QRectF(130, 30, 150, 100), 5);
  } else {
    p.fillRect(QRectF(20, 20, 120, 14), ink);
    lines(QRectF(20, 50, 260, 120), 7);
    // Every value other than 2 draws three answers, in line with the fallback to style 1 in
    // setStyleValue.
    const int answers = style == 2 ? 2 : 3;
    // The boxes start at 200, 234 and 268, so even the third ends at 282, above the closing lines
    // at 330.
    for (int i = 0; i < answers; ++i) {
      p.setPen(QPen(ink, 1.5));
      p.drawRect(QRectF(24, 200 + i * 34, 14, 14));
      p.fillRect(QRectF(48, 203 + i * 34, 160, 8), light);
    }
    lines(QRectF(20, 330, 260, 50), 3);
  }
  return pixmap;
}

// "Vorschau" with an image icon; pointing at it shows a card with the picture of the
// chosen layout.
class StylePreview : public QWidget {
 public:
  StylePreview(const QString& objectName, bool label, QWidget* parent)
      : QWidget(parent), label_(label) {
    setObjectName(objectName);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 10);
    auto* icon = new QLabel(this);
    icon->setPixmap(makeIcon(Icon::image, currentTheme().accent).pixmap(20, 20));
    row->addWidget(icon);
    row->addWidget(new QLabel(QStringLiteral("Vorschau"), this));
    row->addStretch(1);
    // The ToolTip flag makes the card a window of its own: it may reach beyond the page and stays
    // hidden until enterEvent shows it. The parent still owns it and deletes it with the preview.
    card_ = new QFrame(this, Qt::ToolTip);
    card_->setObjectName(objectName + QStringLiteral(".card"));
    setKind(card_, "card");
    card_->setMaximumWidth(300);
    auto* column = new QVBoxLayout(card_);
    column->setContentsMargins(10, 10, 10, 10);
    title_ = new QLabel(card_);
    title_->setObjectName(objectName + QStringLiteral(".title"));
    setKind(title_, "subheading");
    text_ = new QLabel(card_);
    text_->setObjectName(objectName + QStringLiteral(".text"));
    setKind(text_, "muted");
    picture_ = new QLabel(card_);
    column->addWidget(title_);
    column->addWidget(text_);
    column->addWidget(picture_);
  }
  // Must run before the card is first shown, because the constructor leaves title, text and
  // picture empty. StylePage::show calls it for each state it displays.
  void setStyleValue(long long value) {
    title_->setText((label_ ? QStringLiteral("Etiketten-Stil ")
                            : QStringLiteral("Kostenvoranschlag-Stil ")) +
                    QString::number(value) + ":");
    // The text explains the customer's answers, which exist only on a cost estimate. For a label
    // it is filled as well but stays hidden.
    text_->setVisible(!label_);
    text_->setText(value == 2 ? QStringLiteral("Der Kunde kann zwischen 2 Optionen auswählen\n"
                                               "(Reparatur ausführen, Gerät unrepariert zurück)")
                              : QStringLiteral("Der Kunde kann zwischen 3 Optionen auswählen\n"
                                               "(Reparatur ausführen, Gerät unrepariert zurück, "
                                               "Gerät entsorgen)"));
    // The picture knows two layouts, so any value but 2 is drawn as 1. The title shows the number
    // unchanged: a stored 3 would read "3:" above the picture of style 1.
    picture_->setPixmap(stylePreviewPicture(label_, value == 2 ? 2 : 1));
  }
  QWidget* card() const { return card_; }

 protected:
  void enterEvent(QEnterEvent*) override {
    // The texts may have changed since the card was last open, so its size is worked out again
    // before it is placed.
    card_->adjustSize();
    // As a window the card is placed in screen coordinates; its top left corner goes to the bottom
    // left corner of this widget.
    card_->move(mapToGlobal(QPoint(0, height())));
    card_->show();
  }
  void leaveEvent(QEvent*) override { card_->hide(); }

 private:
  bool label_;
  QFrame* card_;
  QLabel* title_;
  QLabel* text_;
  QLabel* picture_;
};

// Connects the controls to the draft kept by the base class. User input goes out through change()
// and comes back through show(), which also updates the previews; the onSelect handlers therefore
// don't touch them.
class StylePage : public StoreSettingsPage<StyleFields> {
 public:
  StylePage(std::shared_ptr<Container> bloc, PageHost& pages, std::function<Store()> currentStore)
      : StoreSettingsPage(
            "styles", QStringLiteral("Anzeige / Stile"), pages, std::move(bloc),
            {.saved = QStringLiteral(
                 "die Anzeige-Einstellungen wurden erfolgreich gespeichert"),
             .subject = "Anzeige-Einstellungen"}),
        currentStore_(std::move(currentStore)) {
    repeat_ = switchRow("repeatTime", Icon::repeat, QStringLiteral("Wiedervorlage anzeigen"),
                        QStringLiteral("Wiedervorlage: "),
                        QStringLiteral(
                            "Ist die Wiedervorlage aktiviert, werden Aufträge in der Übersicht, "
                            "wenn sich der Status innerhalb einer bestimmten Zeit nicht ändert, "
                            "blau markiert.\nDie Zeit, nach der ein Auftrag markiert wird, kann "
                            "für jeden Status separat eingestellt werden."),
                        [](StyleFields& f) -> bool& { return f.showRepeatTime; });
    imei_ = switchRow(
        "imei", Icon::qrCode, QStringLiteral("„IMEI / Seriennummer“ anzeigen"),
        QStringLiteral("IMEI / Seriennummer: "),
        QStringLiteral("Ist diese Option aktiviert, steht überall im Bezug auf die IMEI / "
                       "Seriennummer der Text „IMEI / Seriennummer“.\nReparieren Sie keine "
                       "Geräte, die über eine IMEI verfügen, können Sie diese Option "
                       "deaktivieren. Dann wird nur „Seriennummer“ angezeigt."),
        [](StyleFields& f) -> bool& { return f.showIMEI; });
    storage_ = switchRow(
        "storagePlaces", Icon::storage, QStringLiteral("Lagerfächer verwenden"),
        QStringLiteral("Lagerfächer verwenden: "),
        QStringLiteral("Ist diese Option aktiviert, kann jeder Auftrag einem Lagerfach "
                       "zugeordnet werden.\nNutzen Sie das Lagerfachsystem nicht in Ihrem "
                       "Ablauf, können Sie die Funktion ausblenden."),
        [](StyleFields& f) -> bool& { return f.useStoragePlaces; });
    reduced_ = switchRow(
        "reducedColor", Icon::image, QStringLiteral("Reduzierte Farben"),
        QStringLiteral("Reduzierte Farben: "),
        QStringLiteral(
            "Ist diese Option aktiviert, werden einige Komponenten grau statt bunt angezeigt."),
        [](StyleFields& f) -> bool& { return f.reducedColor; });
    // The options are numbered from 1, like etikettStyle itself, so the chosen value goes into the
    // draft and back into setSelected without conversion.
    etikett_ = new CustomListTileList(
        name() + ".etikettStyle",
        {.options = {QStringLiteral("Etikett-Stil 1"), QStringLiteral("Etikett-Stil 2")},
         .selected = 1,
         .firstValue = 1,
         .heading = QStringLiteral("Etiketten-Stil: "),
         .description = QStringLiteral("Mit dieser Option kann zwischen den zwei verschiedenen "
                                       "Etiketten-Stilen gewechselt werden."),
         .onSelect = [this](int v) { change([v](StyleFields& f) { f.etikettStyle = v; }); }},
        this);
    column()->addWidget(etikett_);
    etikettPreview_ = new StylePreview(name() + ".etikettPreview", true, this);
    column()->addWidget(etikettPreview_);
    kva_ = new CustomListTileList(
        name() + ".kvaStyle",
        {.options = {QStringLiteral("Kostenvoranschlag-Stil 1"), QStringLiteral("Kostenvoranschlag-Stil 2")},
         .selected = 1,
         .firstValue = 1,
         .heading = QStringLiteral("Kostenvoranschlag-Stil: "),
         .description = QStringLiteral("Mit dieser Option kann zwischen den zwei verschiedenen "
                                       "Kostenvoranschlag-Stilen gewechselt werden."),
         .onSelect = [this](int v) { change([v](StyleFields& f) { f.kvaStyle = v; }); }},
        this);
    column()->addWidget(kva_);
    kvaPreview_ = new StylePreview(name() + ".kvaPreview", false, this);
    column()->addWidget(kvaPreview_);
    // The outer function reads the current store when it runs, not when the page is built, and the
    // builder keeps that copy. The builder ignores the store it is handed and replaces just the
    // six fields of this page, so the other settings come from the current store.
    addStoreSaveButton({}, [this] {
      const Store now = currentStore_();
      return Build([now](const Store&, const StyleFields& f) {
        return now.copyWith({.etikettStyle = f.etikettStyle,
                             .kvaStyle = f.kvaStyle,
                             .reducedColor = f.reducedColor,
                             .showIMEI = f.showIMEI,
                             .showRepeatTime = f.showRepeatTime,
                             .useStoragePlaces = f.useStoragePlaces});
      });
    });
    // Has to stay last: show() uses the switches, lists and previews, whose pointers are not set
    // before this point.
    start();
  }

 protected:
  // Writes the whole state into the controls, not just the value that changed, so they also follow
  // a state that no click here caused.
  void show(const State& s) override {
    showSwitch(repeat_, s.fields.showRepeatTime);
    showSwitch(imei_, s.fields.showIMEI);
    showSwitch(storage_, s.fields.useStoragePlaces);
    showSwitch(reduced_, s.fields.reducedColor);
    etikett_->setSelected(static_cast<int>(s.fields.etikettStyle));
    kva_->setSelected(static_cast<int>(s.fields.kvaStyle));
    etikettPreview_->setStyleValue(s.fields.etikettStyle);
    kvaPreview_->setStyleValue(s.fields.kvaStyle);
  }

 private:
  using Slot = bool& (*)(StyleFields&);

  // Makes one switch with its tile. The slot returns a reference to one bool of StyleFields, so a
  // single handler serves all four switches; id ends the object name of the box, and with "Tile"
  // added that of its tile.
  QCheckBox* switchRow(const char* id, Icon icon, const QString& label, const QString& heading,
                       const QString& description, Slot slot) {
    auto* box = new QCheckBox(this);
    box->setObjectName(name() + "." + id);
    // The edit captures slot and on by value, so it holds no reference to this call and can be
    // applied later.
    connect(box, &QCheckBox::toggled, this,
            [this, slot](bool on) { change([slot, on](StyleFields& f) { slot(f) = on; }); });
    column()->addWidget(new CustomListTile(
        name() + "." + id + "Tile",
        {.icon = icon, .title = label, .heading = heading, .description = description}, box,
        this));
    return box;
  }

  // Asked again for each save, since the store may have changed while the page was open.
  std::function<Store()> currentStore_;
  QCheckBox *repeat_, *imei_, *storage_, *reduced_;
  CustomListTileList* etikett_;
  CustomListTileList* kva_;
  StylePreview* etikettPreview_;
  StylePreview* kvaPreview_;
};

}  // namespace

// Gives the bloc its three parts: the store to start from, the function that takes the draft out
// of a store, and the function that writes an edited store.
QWidget* makeStylePage(const GeneralSettingsContext& c, PageHost& pages) {
  const Store store = c.currentStore();
  auto bloc = std::make_shared<StorePageBloc<StyleFields>>(
      store,
      [](const Store& s) {
        // Positional, so this order must match the members of StyleFields.
        return StyleFields{s.showRepeatTime, s.showIMEI,     s.useStoragePlaces,
                           s.reducedColor,   s.etikettStyle, s.kvaStyle};
      },
      [repo = c.store](const Store& s, const Store& base) {
        // Storage places are switched off only while none holds a job.
        if (!s.useStoragePlaces)
          if (auto place = repo->allowDisableStoragePlaces())
            throw std::runtime_error("das Lagerfach \"" + *place +
                                     "\" muss leer sein, damit Sie das Lagerfachfeature "
                                     "deaktivieren können");
        // Reached only if the check above did not throw, so a refused change writes none of the
        // styles, not even the unrelated ones.
        repo->updateStyles(s, base);
        // Returns the store as the repository now holds it rather than the edited copy.
        return repo->getStoreById(StoreContext::storeId());
      });
  return new StylePage(std::move(bloc), pages, c.currentStore);
}

}  // namespace korvanto
