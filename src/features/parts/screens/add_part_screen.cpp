#include "features/parts/screens/add_part_screen.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "components/app_bar.h"
#include "components/buttons.h"
#include "components/flow_layout.h"
#include "components/form_check.h"
#include "components/image_sources.h"
#include "components/loading_overlay.h"
#include "components/message_bar.h"
#include "components/page_host.h"
#include "components/text_field.h"
#include "components/theme.h"
#include "components/unsaved_changes.h"
#include "core/utils/messages.h"
#include "features/parts/dialogs/date_pick_dialog.h"
#include "features/parts/dialogs/part_info_dialog.h"
#include "features/parts/parts_format.h"

namespace korvanto {
namespace {

QLabel* intakeBold(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  setKind(label, "subheading");
  return label;
}

enum IntakeColumn { kIntakeBooked, kIntakeNumber, kIntakeName, kIntakeQuality, kIntakeCount,
                    kIntakeEdit, kIntakeRemove, kIntakeColumns };

}  // namespace

AddPartScreen::AddPartScreen(std::shared_ptr<AddPartBloc> bloc, PartsContext context,
                             PageHost& pages, QWidget* parent)
    : QWidget(parent), bloc_(std::move(bloc)), context_(std::move(context)), pages_(pages) {
  setObjectName(QStringLiteral("addPartScreen"));
  setKind(this, "page");
  setAttribute(Qt::WA_StyledBackground);
  const bool delivery = bloc_->state().delivery;
  const QString subject = delivery ? QStringLiteral("Lieferung") : QStringLiteral("Produkte");

  bar_ = new CustomAppBar(QStringLiteral("addPart"), [this] { pages_.closePage(this); }, this);
  // Booked lines are stored for good: with every line booked there is nothing to ask
  // about (a second save would only be refused).
  new LeaveGuard(
      this,
      {.what = delivery ? QStringLiteral("dieser Lieferung") : QStringLiteral("diesen Produkten"),
       .save = [this] { save(); },
       .stored = [this] { return storedText(deliveryDraft(bloc_->state(), typed())); },
       .nothingToSave =
           [this] {
             const AddPartState s = bloc_->state();
             return s.lineCount() > 0 && !s.bookable();
           }});
  bar_->setTitle(subject + QStringLiteral(" anlegen"));

  auto* scroll = new QScrollArea(this);
  scroll_ = scroll;
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* body = new QWidget(scroll);
  auto* outer = new QVBoxLayout(body);
  outer->setContentsMargins(16, 20, 16, 20);
  auto* card = new QFrame(body);
  card_ = card;
  card->setObjectName(QStringLiteral("addPart.form"));
  setKind(card, "card");
  card->setMaximumWidth(1000);
  auto* column = new QVBoxLayout(card);
  column->setContentsMargins(24, 20, 24, 24);
  column->setSpacing(14);
  QPointer<AddPartScreen> self(this);

  if (delivery) {
    // Side by side, or one under the other on a narrow window.
    auto* texts = new QBoxLayout(context_.mobile ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    texts->setSpacing(16);
    supplier_ = new CustomTextField(QStringLiteral("addPart.supplier"),
                                    {.label = QStringLiteral("Lieferant")}, card);
    noteNumber_ = new CustomTextField(QStringLiteral("addPart.deliveryNoteNumber"),
                                      {.label = QStringLiteral("Lieferscheinnummer")}, card);
    texts->addWidget(supplier_);
    texts->addWidget(noteNumber_);
    column->addLayout(texts);

    // The two dates wrap under each other when the window is narrow.
    auto* datesRow = new QWidget(card);
    auto* dates = new FlowLayout(datesRow);
    dates->setContentsMargins(0, 0, 0, 0);
    dates->setSpacings(30, 10);
    auto dateGroup = [&](const QString& button, const QString& tooltip, const QString& label,
                         QLabel*& value, const QString& valueName, bool delivered) {
      auto* group = new QWidget(datesRow);
      auto* line = new QHBoxLayout(group);
      line->setContentsMargins(0, 0, 0, 0);
      line->setSpacing(10);
      line->addWidget(makeIconButton(
          button, Icon::clock, tooltip,
          [self, delivered] {
            if (self) self->pickDate(delivered);
          },
          "tool", group));
      line->addWidget(intakeBold(label, group));
      value = new QLabel(group);
      value->setObjectName(valueName);
      line->addWidget(value);
      dates->addWidget(group);
    };
    dateGroup(QStringLiteral("addPart.orderedOn"), QStringLiteral("Bestelldatum\nfestlegen"),
              QStringLiteral("Bestellt am:"), orderedOn_, QStringLiteral("addPart.orderedOnText"),
              false);
    dateGroup(QStringLiteral("addPart.deliveredOn"), QStringLiteral("Lieferdatum\nfestlegen"),
              QStringLiteral("Geliefert am:"), deliveredOn_,
              QStringLiteral("addPart.deliveredOnText"), true);
    column->addWidget(datesRow);

    auto* pdf = new QHBoxLayout;
    pdf->setSpacing(10);
    pdf->addWidget(makeIconButton(
        QStringLiteral("addPart.pdf"), Icon::exportFile, QStringLiteral("Lieferschein hochladen"),
        [self] {
          if (self) self->pickPdf();
        },
        "tool", card));
    pdf->addWidget(intakeBold(QStringLiteral("Lieferschein:"), card));
    auto* hint = new QLabel(QStringLiteral("Laden Sie hier eine PDF-Version des Lieferscheins "
                                           "hoch\nund sichern Sie diesen für einen Garantiefall "
                                           "(max. 1 MB)"),
                            card);
    setKind(hint, "muted");
    hint->setWordWrap(true);
    hint->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    hint->setMinimumWidth(0);
    pdf->addWidget(hint, 1);
    pdfChosen_ = new QLabel(QStringLiteral("Lieferschein ausgewählt"), card);
    pdfChosen_->setObjectName(QStringLiteral("addPart.pdfChosen"));
    pdfChosen_->setStyleSheet(
        QStringLiteral("color: %1; font-weight: bold;").arg(parts_format::availableColor().name()));
    pdf->addWidget(pdfChosen_);
    column->addLayout(pdf);
  }

  auto* addRow = new QHBoxLayout;
  addRow->setSpacing(10);
  addRow->addWidget(makeIconButton(
      QStringLiteral("addPart.addLine"), Icon::add, QStringLiteral("Produkt hinzufügen"),
      [self] {
        if (self) self->openLine(std::nullopt);
      },
      "tool", card));
  addRow->addWidget(intakeBold(delivery
                                   ? QStringLiteral("Produkte in der Lieferung:")
                                   : QStringLiteral("Produkte, die hinzugefügt werden sollen:"),
                               card));
  addRow->addStretch(1);
  column->addLayout(addRow);

  lines_ = new QTableWidget(0, kIntakeColumns, card);
  lines_->setObjectName(QStringLiteral("addPart.lines"));
  lines_->setHorizontalHeaderLabels({QString(), QStringLiteral("Produktnummer"),
                                     QStringLiteral("Produktbezeichnung"),
                                     QStringLiteral("Qualität"), QStringLiteral("Anzahl"),
                                     QString(), QString()});
  lines_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lines_->setSelectionMode(QAbstractItemView::NoSelection);
  lines_->setFocusPolicy(Qt::NoFocus);
  lines_->verticalHeader()->hide();
  lines_->setShowGrid(false);
  lines_->setMinimumHeight(240);
  lines_->horizontalHeader()->setMinimumSectionSize(40);
  auto* header = lines_->horizontalHeader();
  for (int c : {kIntakeBooked, kIntakeEdit, kIntakeRemove}) {
    header->setSectionResizeMode(c, QHeaderView::Fixed);
    lines_->setColumnWidth(c, 50);
  }
  // Titles stand where their values start. Number and quality keep their texts whole;
  // the name takes the rest.
  header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  for (int c : {kIntakeNumber, kIntakeQuality})
    header->setSectionResizeMode(c, QHeaderView::ResizeToContents);
  header->setSectionResizeMode(kIntakeName, QHeaderView::Stretch);
  // A name longer than its column ends in an ellipsis, the whole of it in the tooltip;
  // where even the titles do not fit, the lines show as cards instead.
  lines_->setWordWrap(false);
  header->setSectionResizeMode(kIntakeCount, QHeaderView::Fixed);
  lines_->setColumnWidth(kIntakeCount, 90);
  connect(lines_, &QTableWidget::cellClicked, this, [this](int row, int c) {
    if (c == kIntakeRemove)
      bloc_->add(RemovePartFromDelivery{row});
    else
      openLine(row);
  });
  column->addWidget(lines_, 1);
  lineCards_ = new QWidget(card);
  lineCards_->setObjectName(QStringLiteral("addPart.lineCards"));
  lineCardsColumn_ = new QVBoxLayout(lineCards_);
  lineCardsColumn_->setContentsMargins(0, 0, 0, 0);
  lineCardsColumn_->setSpacing(8);
  lineCardsColumn_->addStretch(1);
  lineCards_->hide();
  column->addWidget(lineCards_, 1);

  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(16);
  save_ = makeActionButton(QStringLiteral("addPart.save"), {.text = subject, .saveSuffix = true},
                           [self] {
                             if (self) self->save();
                           },
                           card);
  save_->setAutoDefault(false);
  labels_ = makeActionButton(
      QStringLiteral("addPart.labels"),
      {.text = QStringLiteral("Etiketten drucken"), .saveIcon = false, .icon = Icon::label,
       .tooltip = QStringLiteral("Die Etiketten der gebuchten Produkte\nnoch "
                                                      "einmal erstellen"),
       .expanded = false},
      [self] {
        if (!self) return;
        if (auto units = self->bloc_->state().individualParts)
          self->bloc_->add(GenerateNewPartLabelPdf{*units});
      },
      card);
  buttons->addWidget(save_, 1);
  buttons->addWidget(labels_);
  column->addSpacing(6);
  column->addLayout(buttons);

  auto* centred = new QHBoxLayout;
  centred->addStretch(1);
  centred->addWidget(card, 100);
  centred->addStretch(1);
  outer->addLayout(centred, 1);
  scroll->setWidget(body);

  auto* page = new QVBoxLayout(this);
  page->setContentsMargins(0, 0, 0, 0);
  page->setSpacing(0);
  page->addWidget(bar_);
  page->addWidget(scroll, 1);
  loading_ = new LoadingOverlay(QStringLiteral("addPart.loading"), this);

  bloc_->bind(this, [this](const AddPartState& state) { render(state); });
}

AddPartScreen::~AddPartScreen() {
  bloc_->close();
}

void AddPartScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  chooseLinesForm();
}

void AddPartScreen::chooseLinesForm() {
  // The columns' least widths: the figures and titles whole, the name's title.
  auto* head = lines_->horizontalHeader();
  int need = 2 * lines_->frameWidth();
  for (int c = 0; c < kIntakeColumns; ++c) {
    const auto mode = head->sectionResizeMode(c);
    if (mode == QHeaderView::Fixed)
      need += lines_->columnWidth(c);
    else if (mode == QHeaderView::ResizeToContents)
      need += std::max(head->sectionSizeHint(c),
                       static_cast<const QAbstractItemView*>(lines_)->sizeHintForColumn(c));
    else
      need += head->sectionSizeHint(c);
  }
  // Read from the page's width as if the vertical scroll bar were shown, so the other
  // form's height never flips the choice back.
  const QMargins body = scroll_->widget()->layout()->contentsMargins();
  const QMargins form = card_->layout()->contentsMargins();
  const int room = std::min(scroll_->width() - scroll_->verticalScrollBar()->sizeHint().width() -
                                body.left() - body.right(),
                            card_->maximumWidth()) -
                   2 * card_->frameWidth() - form.left() - form.right();
  const bool cards = room < need;
  if (cards == cardsShown_) return;
  cardsShown_ = cards;
  lines_->setVisible(!cards);
  lineCards_->setVisible(cards);
  if (cards && shown_) rebuildCards(*shown_);
}

void AddPartScreen::rebuildCards(const AddPartState& state) {
  while (lineCardsColumn_->count() > 1) {
    QLayoutItem* item = lineCardsColumn_->takeAt(0);
    delete item->widget();
    delete item;
  }
  const auto& theme = currentTheme();
  const std::size_t n = state.status == AddPartStatus::loading ? 0 : state.lineCount();
  for (std::size_t i = 0; i < n; ++i) {
    const Part& p = (*state.parts)[i];
    const int r = static_cast<int>(i);
    auto* cardFrame = new QFrame(lineCards_);
    cardFrame->setObjectName(QStringLiteral("addPart.lineCard"));
    setKind(cardFrame, "card");
    auto* row = new QHBoxLayout(cardFrame);
    row->setContentsMargins(12, 8, 4, 8);
    if (state.booked(i)) {
      auto* booked = new QLabel(cardFrame);
      booked->setPixmap(
          makeIcon(Icon::checkCircle, parts_format::availableColor()).pixmap(18, 18));
      booked->setToolTip(QStringLiteral("Gebucht"));
      row->addWidget(booked, 0, Qt::AlignTop);
    }
    QString lines = QStringLiteral("<b>%1</b><br>%2")
                        .arg(QString::fromStdString(p.name).toHtmlEscaped(),
                             QString::fromStdString(p.partNumber).toHtmlEscaped());
    lines += p.service ? QStringLiteral("<br>Dienstleistung")
                       : QStringLiteral("<br>Qualität: %1<br>Anzahl: %2")
                             .arg(QString::fromStdString(p.quality).toHtmlEscaped())
                             .arg((*state.partsCount)[i]);
    auto* text = new QLabel(lines, cardFrame);
    text->setTextFormat(Qt::RichText);  // the record texts in it are escaped
    text->setWordWrap(true);
    row->addWidget(text, 1);
    QPointer<AddPartScreen> self(this);
    row->addWidget(makeIconButton(
                       QStringLiteral("addPart.lineEdit"), Icon::edit,
                       QStringLiteral("Produkt bearbeiten"),
                       [self, r] {
                         if (self) self->openLine(r);
                       },
                       "flat", cardFrame),
                   0, Qt::AlignTop);
    auto* remove = makeIconButton(
        QStringLiteral("addPart.lineRemove"), Icon::remove,
        QStringLiteral("Produkt aus der Lieferung/\nBestellung löschen"),
        [self, r] {
          if (self) self->bloc_->add(RemovePartFromDelivery{r});
        },
        "flat", cardFrame);
    remove->setIcon(makeIcon(Icon::remove, theme.error));
    row->addWidget(remove, 0, Qt::AlignTop);
    lineCardsColumn_->insertWidget(lineCardsColumn_->count() - 1, cardFrame);
  }
}

void AddPartScreen::render(const AddPartState& state) {
  const bool loading = state.status == AddPartStatus::loading;
  loading_->setActive(loading);
  loading_->setMessage(loading && state.unitsTotal > 0
                           ? QStringLiteral("%1 von %2 Einheiten gebucht …")
                                 .arg(state.unitsWritten)
                                 .arg(state.unitsTotal)
                           : QString());
  if (orderedOn_) {
    const DateTime today = DateTime::now();
    orderedOn_->setText(parts_format::day(state.orderedOn.value_or(today)));
    deliveredOn_->setText(parts_format::day(state.deliveredOn.value_or(today)));
    pdfChosen_->setVisible(state.deliveryNoteBytes.has_value());
  }
  labels_->setVisible(state.individualParts && !state.individualParts->empty());
  const bool changed = !shown_ || shown_->parts != state.parts ||
                       shown_->partsCount != state.partsCount ||
                       shown_->bookings != state.bookings ||
                       loading != (shown_->status == AddPartStatus::loading);
  const AddPartState previous = shown_.value_or(AddPartState{});
  shown_ = state;
  if (changed) {
    rebuildLines(state);
    chooseLinesForm();
    if (cardsShown_) rebuildCards(state);
  }
  react(previous, state);
}

void AddPartScreen::rebuildLines(const AddPartState& state) {
  const auto& theme = currentTheme();
  const std::size_t n =
      state.status == AddPartStatus::loading ? 0 : state.lineCount();
  lines_->setRowCount(static_cast<int>(n));
  for (std::size_t i = 0; i < n; ++i) {
    const Part& p = (*state.parts)[i];
    const int r = static_cast<int>(i);
    auto* booked = new QTableWidgetItem;
    if (state.booked(i)) {
      booked->setIcon(makeIcon(Icon::checkCircle, parts_format::availableColor()));
      booked->setToolTip(QStringLiteral("Gebucht"));
    }
    lines_->setItem(r, kIntakeBooked, booked);
    lines_->setItem(r, kIntakeNumber, new QTableWidgetItem(QString::fromStdString(p.partNumber)));
    auto* name = new QTableWidgetItem(QString::fromStdString(p.name));
    name->setToolTip(name->text());
    lines_->setItem(r, kIntakeName, name);
    lines_->setItem(r, kIntakeQuality, new QTableWidgetItem(
                                           p.service ? QStringLiteral("-")
                                                     : QString::fromStdString(p.quality)));
    auto* count = new QTableWidgetItem;
    if (p.service) {
      count->setIcon(makeIcon(Icon::tool, theme.accent));
      count->setToolTip(QStringLiteral("Dienstleistung"));
    } else {
      count->setText(QString::number((*state.partsCount)[i]));
    }
    lines_->setItem(r, kIntakeCount, count);
    auto* edit = new QTableWidgetItem;
    edit->setIcon(makeIcon(Icon::edit, theme.accent));
    lines_->setItem(r, kIntakeEdit, edit);
    auto* remove = new QTableWidgetItem;
    remove->setIcon(makeIcon(Icon::remove, theme.error));
    remove->setToolTip(QStringLiteral("Produkt aus der Lieferung/\nBestellung löschen"));
    lines_->setItem(r, kIntakeRemove, remove);
  }
}

void AddPartScreen::react(const AddPartState& previous, const AddPartState& next) {
  MessageBar::showNewDocument(this, previous.savedDocument, next.savedDocument);
  if (previous.status == next.status) return;
  const bool delivery = next.delivery;
  if (next.status == AddPartStatus::error) {
    LeaveGuard::failedIn(this);
    MessageBar::show(this, QStringLiteral("Fehler"),
                     QString::fromStdString(generateErrorMessage(
                         delivery ? "Lieferung" : "Produkte", next.message, next.messageOverride,
                         "der")),
                     MessageKind::error);
  } else if (next.status == AddPartStatus::saved) {
    LeaveGuard::savedIn(this);
    MessageBar::show(this, QStringLiteral("Gespeichert"),
                     delivery ? QStringLiteral("Die Lieferung wurde erfolgreich gespeichert")
                              : QStringLiteral("Die Produkte wurden erfolgreich gespeichert"));
  }
}

void AddPartScreen::openLine(std::optional<int> index) {
  showPartInfoDialog(this, bloc_, context_, index);
}

void AddPartScreen::save() {
  // One booking at a time; the container refuses lines already booked.
  const AddPartState s = bloc_->state();
  if (s.status == AddPartStatus::loading) return;
  // Supplier and note number go on every unit booked: both are checked before any is.
  if (supplier_ && !checkForm({supplier_, noteNumber_})) {
    LeaveGuard::failedIn(this);
    return;
  }
  // A save with nothing left to book is refused; refused twice alike, the page hears no
  // new state, so the back arrow must not wait for an answer then.
  if (s.bookable()) LeaveGuard::sentIn(this);
  bloc_->add(typed());
}

AddDelivery AddPartScreen::typed() const {
  return {supplier_ ? supplier_->text().toStdString() : "",
          noteNumber_ ? noteNumber_->text().toStdString() : ""};
}

void AddPartScreen::pickPdf() {
  QPointer<AddPartScreen> self(this);
  singleFilePicker()(this, QStringLiteral("PDF (*.pdf)"), [self](const QString& path) {
    if (!self) return;
    self->bloc_->add(ChangedDeliveryNotePdf{
        path.isEmpty() ? std::nullopt : std::optional<std::string>(path.toStdString())});
  });
}

void AddPartScreen::pickDate(bool delivered) {
  const AddPartState s = bloc_->state();
  // Both pickers open at the order date.
  const DateTime start = s.orderedOn.value_or(DateTime::now());
  QPointer<AddPartScreen> self(this);
  showDatePickDialog(this,
                     delivered ? QStringLiteral("Lieferdatum") : QStringLiteral("Bestelldatum"),
                     start, [self, delivered](std::optional<DateTime> day) {
                       if (!self || !day) return;
                       self->bloc_->add(delivered ? ChangeDeliveryDates{.deliveredOn = day}
                                                  : ChangeDeliveryDates{.orderedOn = day});
                     });
}

}  // namespace korvanto
