#include "features/administration/first_sync/first_sync_screen.h"

#include <QAbstractListModel>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "components/app_bar.h"
#include "components/icons.h"
#include "components/loading_overlay.h"
#include "components/message_bar.h"
#include "components/theme.h"
#include "components/widget_text.h"
#include "components/wrapped_label.h"
#include "features/administration/common/admin_page.h"

namespace korvanto {

namespace {

struct SyncLine {
  QString text;
  bool green = false;
  bool bold = false;
};

// What one row shows; made when the row is painted, never kept.
struct SyncRowPaint {
  std::vector<SyncLine> service;
  std::vector<SyncLine> shop;  // empty: the shop has no record
  QString missing;             // the shop cell's text then
  QString warning;
  bool equal = false;
  bool selected = true;
  int index = 0;
};

QString syncText(const std::string& s) {
  return QString::fromStdString(s);
}
QString syncText(const std::optional<std::string>& s) {
  return QString::fromStdString(s.value_or(""));
}
bool syncAbsent(const std::string& s) {
  return s.empty();
}
bool syncAbsent(const std::optional<std::string>& s) {
  return !s || s->empty();
}

// A line is green when the shop's value equals the service's; without a shop record
// only when the service has no value either.
template <class V>
bool syncSame(const V& service, const V* shop) {
  return shop ? service == *shop : syncAbsent(service);
}

std::vector<SyncLine> customerSyncLines(const Customer& c, const std::array<bool, 7>& green) {
  QString person = QStringLiteral("Person:");
  if (c.anrede && !c.anrede->empty()) person += QStringLiteral(" ") + syncText(c.anrede);
  person += QStringLiteral(" ") + syncText(c.firstName) + QStringLiteral(" ") + syncText(c.lastName);
  return {{QStringLiteral("Kundennummer: ") + syncText(c.number), green[0], true},
          {person, green[1]},
          {QStringLiteral("Straße: ") + syncText(c.street), green[2]},
          {QStringLiteral("Ort: ") + syncText(c.plz) + QStringLiteral(" ") + syncText(c.city),
           green[3]},
          {QStringLiteral("E-Mail: ") + syncText(c.email), green[4]},
          {QStringLiteral("Telefon: ") + syncText(c.telephone), green[5]},
          {QStringLiteral("Mobil: ") + syncText(c.mobile), green[6]}};
}

SyncRowPaint customerSyncRow(const SyncWrapper<Customer>& row, bool selected) {
  const Customer& s = row.item;
  const Customer* e = row.existing ? &*row.existing : nullptr;
  auto same = [&](auto member) { return syncSame(s.*member, e ? &(e->*member) : nullptr); };
  const std::array<bool, 7> green = {
      same(&Customer::number),
      same(&Customer::anrede) && same(&Customer::firstName) && same(&Customer::lastName),
      same(&Customer::street),
      same(&Customer::plz) && same(&Customer::city),
      same(&Customer::email),
      same(&Customer::telephone),
      same(&Customer::mobile)};
  SyncRowPaint p;
  p.service = customerSyncLines(s, green);
  if (e) {
    p.shop = customerSyncLines(*e, green);
    if (s.lexContactId != e->lexContactId)
      p.warning = QStringLiteral(
          "Dieser Kunde sollte synchronisiert werden.\n(Die Daten sind gleich, aber es\nbesteht "
          "keine Verbindung zwischen dem\nKunde in Lexware Office und Korvanto)");
    else if (s.version != e->version)
      p.warning = QStringLiteral(
          "Dieser Kunde sollte synchronisiert werden.\n(Die Daten sind gleich, aber die "
          "gespeicherte\nVersion unterscheidet sich. Dies führt zu\nFehlern beim Bearbeiten des "
          "Kunden)");
  } else {
    p.missing = QStringLiteral("In Korvanto ist kein Kunde mit der Nummer ") + syncText(s.number) +
                QStringLiteral(" gespeichert");
  }
  p.equal = row.equal;
  p.selected = selected;
  p.index = row.index;
  return p;
}

QString syncSum(double value) {
  return QString::number(value, 'f', 2).replace(QLatin1Char('.'), QLatin1Char(',')) +
         QStringLiteral(" €");
}

std::vector<SyncLine> invoiceSyncLines(const InvoiceOverview& o, const std::array<bool, 3>& green) {
  return {{QStringLiteral("Rechnungsnummer: ") + syncText(o.voucherNumber), green[0], true},
          {QStringLiteral("Summe: ") + syncSum(o.sumBrutto), green[1]},
          {QStringLiteral("Kunde: ") + syncText(o.contactName), green[2]}};
}

SyncRowPaint invoiceSyncRow(const SyncWrapper<InvoiceOverview>& row, bool selected) {
  const InvoiceOverview& s = row.item;
  const InvoiceOverview* e = row.existing ? &*row.existing : nullptr;
  const std::array<bool, 3> green = {syncSame(s.voucherNumber, e ? &e->voucherNumber : nullptr),
                                     e && s.sumBrutto == e->sumBrutto,
                                     syncSame(s.contactName, e ? &e->contactName : nullptr)};
  SyncRowPaint p;
  p.service = invoiceSyncLines(s, green);
  if (e) {
    p.shop = invoiceSyncLines(*e, green);
    if (s.id != e->id)
      p.warning = QStringLiteral(
          "Diese Rechnung sollte synchronisiert werden.\n(Die Daten sind gleich, aber es\nbesteht "
          "keine Verbindung zwischen der\nRechnung in Lexware Office und Korvanto)");
  } else {
    p.missing = QStringLiteral("In Korvanto ist keine Rechnung mit der Nummer ") +
                syncText(s.voucherNumber) + QStringLiteral(" gespeichert");
  }
  p.equal = row.equal;
  p.selected = selected;
  p.index = row.index;
  return p;
}

QString syncJoined(const std::vector<SyncLine>& lines) {
  QStringList out;
  for (const auto& l : lines) out << l.text;
  return out.join(QLatin1Char('\n'));
}

constexpr int kSyncPad = 10;
constexpr int kSyncGap = 8;
constexpr int kSyncBox = 22;
constexpr int kSyncSide = 36;  // the warning's and the tick's columns
// Narrower than this, the shop's cell stands under the service's: each value then has
// the row's width to itself.
constexpr int kSyncNarrowCell = 240;

QFont syncLineFont(QFont font, bool bold) {
  font.setBold(bold);
  return font;
}

int syncLineHeight(const QFont& font) { return QFontMetrics(font).height() + 2; }

// The height of a cell's content: the label, then each value on its own lines.
int syncCellHeight(const QFont& font, int textWidth, const std::vector<SyncLine>& lines,
                   const QString& missing) {
  const int line = syncLineHeight(font);
  int h = 2 * kSyncPad + line;
  if (lines.empty()) return h + line * static_cast<int>(wrappedLines(font, missing, textWidth).size());
  for (const SyncLine& l : lines)
    h += line * static_cast<int>(wrappedLines(syncLineFont(font, l.bold), l.text, textWidth).size());
  return h;
}

// Where a row's parts stand at a width: the two cells side by side with the warning and
// the tick after them, or one under the other with the tick beside them.
struct SyncRowPlaces {
  QRect service, shop, warning, box;
};

bool syncStacked(int rowWidth) {
  return (rowWidth - 2 * kSyncSide - kSyncGap) / 2 < kSyncNarrowCell;
}

int syncCellWidth(int rowWidth) {
  return syncStacked(rowWidth) ? rowWidth - kSyncSide : (rowWidth - 2 * kSyncSide - kSyncGap) / 2;
}

int syncRowHeight(const QFont& font, int rowWidth, const SyncRowPaint& row) {
  const int textWidth = syncCellWidth(rowWidth) - 2 * kSyncPad;
  const int service = syncCellHeight(font, textWidth, row.service, {});
  const int shop = syncCellHeight(font, textWidth, row.shop, row.missing);
  return (syncStacked(rowWidth) ? service + kSyncGap + shop : std::max(service, shop)) + kSyncGap;
}

SyncRowPlaces syncPlaces(const QFont& font, const QRect& all, const SyncRowPaint& row) {
  SyncRowPlaces out;
  const int cell = syncCellWidth(all.width());
  out.box = QRect(all.right() - kSyncSide + (kSyncSide - kSyncBox) / 2,
                  all.center().y() - kSyncBox / 2, kSyncBox, kSyncBox);
  if (syncStacked(all.width())) {
    const int serviceHeight = syncCellHeight(font, cell - 2 * kSyncPad, row.service, {});
    out.service = QRect(all.left(), all.top(), cell, serviceHeight);
    out.shop = QRect(all.left(), out.service.bottom() + 1 + kSyncGap, cell,
                     all.bottom() - out.service.bottom() - kSyncGap);
    // On the shop's cell, at the end of its label line.
    out.warning = QRect(out.shop.right() - kSyncPad - 20, out.shop.top() + kSyncPad - 2, 20, 20);
  } else {
    out.service = QRect(all.left(), all.top(), cell, all.height());
    out.shop = QRect(out.service.right() + kSyncGap, all.top(), cell, all.height());
    out.warning = QRect(out.shop.right() + 6, all.center().y() - 12, 24, 24);
  }
  return out;
}

}  // namespace

// The rows a section shows: every row, or only those that are not equal.
class FirstSyncRowModel : public QAbstractListModel {
 public:
  FirstSyncRowModel(int lines, QObject* parent) : QAbstractListModel(parent), lines_(lines) {}

  // Only the ticks changed (same rows, same filter): the shown rows are repainted.
  template <class T>
  void setRows(const SyncRows<T>& rows, bool showEqual, bool ticksOnly,
               SyncRowPaint (*paint)(const SyncWrapper<T>&, bool)) {
    row_ = [rows, paint](int i) {
      const auto at = static_cast<std::size_t>(i);
      return paint(rows[at], rows.selected(at));
    };
    if (ticksOnly) {
      if (!visible_.empty())
        dataChanged(index(0), index(static_cast<int>(visible_.size()) - 1),
                         {Qt::CheckStateRole});
      return;
    }
    beginResetModel();
    visible_.clear();
    for (std::size_t i = 0; i < rows.size(); ++i)
      if (showEqual || !rows[i].equal) visible_.push_back(static_cast<int>(i));
    endResetModel();
  }
  SyncRowPaint paint(int row) const { return row_(visible_[static_cast<std::size_t>(row)]); }
  int lines() const { return lines_; }

  int rowCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : static_cast<int>(visible_.size());
  }
  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const SyncRowPaint p = paint(index.row());
    switch (role) {
      case Qt::DisplayRole: return syncJoined(p.service);
      case Qt::UserRole: return p.shop.empty() ? p.missing : syncJoined(p.shop);
      case Qt::UserRole + 1: {
        QString marks;
        for (const auto& l : p.service) marks += l.green ? QLatin1Char('g') : QLatin1Char('r');
        return marks;
      }
      case Qt::ToolTipRole:
        return p.warning.isEmpty() ? QVariant() : QVariant(plainToolTip(p.warning));
      case Qt::CheckStateRole: return p.selected ? Qt::Checked : Qt::Unchecked;
      case Qt::AccessibleTextRole: return syncJoined(p.service);
      default: return {};
    }
  }

 private:
  int lines_;
  std::vector<int> visible_;
  std::function<SyncRowPaint(int)> row_;
};

namespace {

class FirstSyncDelegate : public QStyledItemDelegate {
 public:
  FirstSyncDelegate(QListView* list, std::function<void(int index, bool selected)> toggle)
      : QStyledItemDelegate(list), list_(list), toggle_(std::move(toggle)) {}

  // As high as the row's values wrapped at the list's width.
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const auto* model = static_cast<const FirstSyncRowModel*>(index.model());
    const int width = list_->viewport()->width();
    return {width, syncRowHeight(option.font, width, model->paint(index.row()))};
  }

  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const auto* model = static_cast<const FirstSyncRowModel*>(index.model());
    const SyncRowPaint row = model->paint(index.row());
    const Theme& theme = currentTheme();
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const QRect all = option.rect.adjusted(0, 0, 0, -kSyncGap);
    const SyncRowPlaces places = syncPlaces(option.font, all, row);
    drawCell(p, option, places.service, QStringLiteral("Lexware Office"), row.service, {});
    drawCell(p, option, places.shop, QStringLiteral("Korvanto"), row.shop, row.missing);
    if (!row.warning.isEmpty()) makeIcon(Icon::warning, theme.warning).paint(p, places.warning);
    const QRect box = places.box;
    const QColor fill = row.equal ? theme.muted : theme.primary;
    p->setPen(QPen(fill, 2));
    p->setBrush(row.selected ? fill : Qt::transparent);
    p->drawRoundedRect(QRectF(box).adjusted(1, 1, -1, -1), 4, 4);
    if (row.selected) {
      p->setPen(QPen(row.equal ? theme.surface : theme.onPrimary, 2.4));
      const QPointF o = box.topLeft();
      p->drawPolyline(QPolygonF{o + QPointF(5, 11.5), o + QPointF(9.5, 16), o + QPointF(17, 7)});
    }
    p->restore();
  }

  bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override {
    bool hit = false;
    if (event->type() == QEvent::MouseButtonRelease) {
      auto* mouse = static_cast<QMouseEvent*>(event);
      const SyncRowPaint row = static_cast<FirstSyncRowModel*>(model)->paint(index.row());
      hit = mouse->button() == Qt::LeftButton &&
            syncPlaces(option.font, option.rect.adjusted(0, 0, 0, -kSyncGap), row)
                .box.adjusted(-8, -8, 8, 8)
                .contains(mouse->position().toPoint());
    } else if (event->type() == QEvent::KeyPress) {
      const int key = static_cast<QKeyEvent*>(event)->key();
      hit = key == Qt::Key_Space || key == Qt::Key_Select;
    }
    if (!hit) return QStyledItemDelegate::editorEvent(event, model, option, index);
    const SyncRowPaint row = static_cast<FirstSyncRowModel*>(model)->paint(index.row());
    // Equal rows are never imported: their tick does not change.
    if (!row.equal && toggle_) toggle_(row.index, !row.selected);
    return true;
  }

 private:
  static void drawCell(QPainter* p, const QStyleOptionViewItem& option, const QRect& cell,
                       const QString& label, const std::vector<SyncLine>& lines,
                       const QString& missing) {
    const Theme& theme = currentTheme();
    p->setPen(QPen(theme.outline, 1));
    p->setBrush(theme.surface);
    p->drawRoundedRect(QRectF(cell).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    const int line = syncLineHeight(option.font);
    QRect text(cell.left() + kSyncPad, cell.top() + kSyncPad, cell.width() - 2 * kSyncPad, line);
    p->setFont(option.font);
    p->setPen(theme.muted);
    p->drawText(text, Qt::AlignLeft | Qt::AlignVCenter, label);
    // Each value on lines of its own, wrapped, never cut.
    const auto draw = [&](const QFont& font, const QString& value) {
      p->setFont(font);
      for (const QString& part : wrappedLines(font, value, text.width())) {
        text.translate(0, line);
        p->drawText(text, Qt::AlignLeft | Qt::AlignVCenter, part);
      }
    };
    if (lines.empty()) {
      p->setPen(theme.onSurface);
      draw(option.font, missing);
      return;
    }
    for (const SyncLine& l : lines) {
      p->setPen(l.green ? theme.success : theme.error);
      draw(syncLineFont(option.font, l.bold), l.text);
    }
  }

  QListView* list_;
  std::function<void(int, bool)> toggle_;
};

// The list scrolls inside its section past six rows; its rows grow as the width shrinks.
void syncFitList(QListView* list) {
  int height = 0;
  const int rows = std::min(list->model()->rowCount(), 6);
  for (int i = 0; i < rows; ++i) height += list->sizeHintForRow(i);
  list->setFixedHeight(height + 2);
}

class FirstSyncWidthWatch : public QObject {
 public:
  explicit FirstSyncWidthWatch(QListView* list) : QObject(list), list_(list) {
    list->viewport()->installEventFilter(this);
  }
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Resize) {
      const auto* resize = static_cast<QResizeEvent*>(event);
      if (resize->size().width() != resize->oldSize().width()) syncFitList(list_);
    }
    return false;
  }

 private:
  QListView* list_;
};

QPushButton* syncButton(const QString& name, const QString& text, const QString& tooltip,
                        const char* kind, QWidget* parent, std::function<void()> fn) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(name);
  b->setToolTip(tooltip);
  if (kind) setKind(b, kind);
  b->setCursor(Qt::PointingHandCursor);
  QObject::connect(b, &QPushButton::clicked, b, [fn = std::move(fn)] { fn(); });
  return b;
}

}  // namespace

LexofficeInitialSyncScreen::LexofficeInitialSyncScreen(
    std::shared_ptr<LexofficeInitialSyncBloc> bloc, std::function<void()> onBack, QWidget* parent)
    : QWidget(parent), bloc_(std::move(bloc)) {
  AdminPage frame = buildAdminPage(this, QStringLiteral("firstSync"), std::move(onBack), 1100);
  frame.bar->setTitle(QStringLiteral("Lexware Office Synchronisieren"));
  loading_ = frame.loading;
  frame.column->setSpacing(14);
  frame.column->addWidget(adminText(
      QStringLiteral(
          "Damit die Lexware-Office-Integration in Korvanto optimal funktionieren kann, empfehlen "
          "wir Ihnen Ihre Daten aus Lexware Office mit Korvanto zu synchronisieren.\nAufgrund "
          "technischer Einschränkungen ist leider nur die Synchronisation von Lexware Office "
          "Kunden und Rechnungen in Korvanto möglich aber nicht andersherum.\nSollten Sie bereits "
          "Daten in Korvanto haben, empfehlen wir vor der Synchronisation ein Backup zu erstellen "
          "(Einstellungen > Backups)"),
      "body", frame.content));
  customers_ = section(QStringLiteral("firstSync.customers"), true, frame.content);
  invoices_ = section(QStringLiteral("firstSync.invoices"), false, frame.content);
  frame.column->addStretch(1);
  bloc_->bind(this, [this](const LexofficeInitialSyncState& s) { render(s); });
}

LexofficeInitialSyncScreen::~LexofficeInitialSyncScreen() = default;

LexofficeInitialSyncScreen::Section LexofficeInitialSyncScreen::section(const QString& name,
                                                                        bool customers,
                                                                        QWidget* parent) {
  Section s;
  auto* box = new QWidget(parent);
  box->setObjectName(name);
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 8, 0, 0);
  column->setSpacing(10);
  auto* head = new QHBoxLayout;
  s.heading = new QLabel(box);
  s.heading->setObjectName(name + QStringLiteral(".heading"));
  setKind(s.heading, "heading");
  head->addWidget(s.heading);
  s.toggle = syncButton(name + QStringLiteral(".toggle"), {}, {}, "pager", box, [this, customers] {
    if (customers)
      bloc_->add(ToggleConflictCustomers{});
    else
      bloc_->add(ToggleConflictInvoices{});
  });
  head->addWidget(s.toggle);
  head->addStretch(1);
  column->addLayout(head);
  s.load = syncButton(
      name + QStringLiteral(".load"),
      customers ? QStringLiteral("Kunden laden") : QStringLiteral("Rechnungen laden"),
      customers ? QStringLiteral("Lädt die Kunden aus lexoffice\nund zeigt ein Vergleich an")
                : QStringLiteral("Lädt die Rechnungen aus lexoffice\nund zeigt ein Vergleich an"),
      "primary", box, [this, customers] {
        if (customers)
          bloc_->add(LoadSyncCustomers{});
        else
          bloc_->add(LoadSyncInvoices{});
      });
  column->addWidget(s.load, 0, Qt::AlignLeft);
  s.list = new QListView(box);
  s.list->setObjectName(name + QStringLiteral(".list"));
  // Rows are as high as their values wrapped at the list's width.
  s.list->setResizeMode(QListView::Adjust);
  s.list->setSelectionMode(QAbstractItemView::NoSelection);
  s.list->setFrameShape(QFrame::NoFrame);
  s.list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  s.list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  s.list->viewport()->setAutoFillBackground(false);
  s.model = new FirstSyncRowModel(customers ? 7 : 3, s.list);
  s.list->setModel(s.model);
  s.list->setItemDelegate(
      new FirstSyncDelegate(s.list, [this, customers](int index, bool selected) {
        bloc_->add(ChangeSyncSelection{.selected = selected, .index = index, .customer = customers});
      }));
  new FirstSyncWidthWatch(s.list);
  column->addWidget(s.list);
  s.sync = syncButton(name + QStringLiteral(".sync"), QStringLiteral("Synchronisieren"),
                      customers ? QStringLiteral("Synchronisiert alle ausgewählten\nKunden mit Korvanto")
                                : QStringLiteral("Synchronisiert alle ausgewählten\nRechnungen mit Korvanto"),
                      "primary", box, [this, customers] {
                        if (customers)
                          bloc_->add(SyncCustomers{});
                        else
                          bloc_->add(SyncInvoices{});
                      });
  column->addWidget(s.sync, 0, Qt::AlignLeft);
  static_cast<QVBoxLayout*>(parent->layout())->addWidget(box);
  return s;
}

void LexofficeInitialSyncScreen::render(const LexofficeInitialSyncState& state) {
  const bool loading = state.status == LexofficeInitialSyncStatus::loading;
  loading_->setMessage(QString::fromStdString(state.message.value_or("")));
  loading_->setActive(loading);
  auto show = [&](Section& s, const QString& title, const auto& rows, bool showEqual,
                  bool rowsChanged, bool ticksOnly, auto paint) {
    s.heading->setText(title + QStringLiteral(" (") + QString::number(rows.size()) +
                       QStringLiteral(")"));
    const bool has = !rows.empty();
    s.toggle->setVisible(has);
    s.toggle->setText(showEqual ? QStringLiteral("Konfliktlose ausblenden")
                                : QStringLiteral("Konfliktlose einblenden"));
    s.toggle->setEnabled(!loading);
    s.load->setVisible(!has);
    s.load->setEnabled(!loading);
    s.list->setVisible(has);
    s.sync->setVisible(has);
    s.sync->setEnabled(!loading);
    if (rowsChanged) s.model->setRows(rows, showEqual, ticksOnly, paint);
    s.list->setEnabled(!loading);
    syncFitList(s.list);
  };
  const bool customersChanged = !shown_ || shown_->customers != state.customers ||
                                shown_->showConflictCustomers != state.showConflictCustomers;
  const bool invoicesChanged = !shown_ || shown_->invoices != state.invoices ||
                               shown_->showConflictInvoices != state.showConflictInvoices;
  const bool customerTicksOnly = customersChanged && shown_ &&
                                 shown_->customers.sameRows(state.customers) &&
                                 shown_->showConflictCustomers == state.showConflictCustomers;
  const bool invoiceTicksOnly = invoicesChanged && shown_ &&
                                shown_->invoices.sameRows(state.invoices) &&
                                shown_->showConflictInvoices == state.showConflictInvoices;
  show(customers_, QStringLiteral("Kunden"), state.customers, state.showConflictCustomers,
       customersChanged, customerTicksOnly, &customerSyncRow);
  show(invoices_, QStringLiteral("Rechnungen"), state.invoices, state.showConflictInvoices,
       invoicesChanged, invoiceTicksOnly, &invoiceSyncRow);
  const bool fresh = shown_.has_value();
  shown_ = state;
  if (!fresh) return;
  switch (state.status) {
    case LexofficeInitialSyncStatus::failure:
      MessageBar::show(this, QStringLiteral("Fehler"),
                       state.message && !state.message->empty()
                           ? QString::fromStdString(*state.message)
                           : QStringLiteral("Ein unbekannter Fehler ist aufgetreten"),
                       MessageKind::error);
      break;
    case LexofficeInitialSyncStatus::successCustomer:
      MessageBar::show(this, QStringLiteral("Synchronisiert"),
                       QStringLiteral("Die Kunden wurden erfolgreich synchronisiert"),
                       MessageKind::success);
      break;
    case LexofficeInitialSyncStatus::successInvoice:
      MessageBar::show(this, QStringLiteral("Synchronisiert"),
                       QStringLiteral("Die Rechnungen wurden erfolgreich synchronisiert"),
                       MessageKind::success);
      break;
    default: break;
  }
}

}  // namespace korvanto
