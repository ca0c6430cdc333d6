/*
 * Sends the typed search text to the bloc and shows the products that come back as cards. Each
 * change of the text adds a QueryParts event; the answer arrives through one bound listener, which
 * passes it to render, and render rebuilds the cards when the hits differ from those last shown. A
 * hit that can be booked directly adds its event to the same bloc and then accepts the dialog, so
 * the opener learns of it from the dialog's result.
 */
#include "features/jobs/dialogs/part_search_dialog.h"

#include <QLabel>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>
#include <utility>

#include "components/buttons.h"
#include "components/icons.h"
#include "components/loading_overlay.h"
#include "components/message_bar.h"
#include "components/text_field.h"
#include "components/theme.h"
#include "features/jobs/dialogs/part_dialog.h"

namespace korvanto {
namespace {

constexpr int kPartSearchNarrower = 100;  // than the standard dialog

struct PartSearchStockSign {
  Icon icon;
  QColor colour;
  const char* tooltip;
};

// The colours are read from the current theme at the time of the call. notAvailable leaves the
// switch and shares the last return with any value outside the enum, so an unknown status shows as
// no stock.
PartSearchStockSign partSearchStockSign(PartAvailabilityStatus status) {
  switch (status) {
    case PartAvailabilityStatus::available:
      return {Icon::check, currentTheme().success, "Genügend Teile\nauf Lager"};
    case PartAvailabilityStatus::warning:
      return {Icon::warning, currentTheme().warning, "Nicht genügend Teile\nauf Lager"};
    case PartAvailabilityStatus::notAvailable:
      break;
  }
  return {Icon::close, currentTheme().error, "Keine Teile\nauf Lager"};
}

}  // namespace

PartSearchDialog::PartSearchDialog(JobEditorContext context, std::shared_ptr<AddPartJobBloc> bloc,
                                   QWidget* parent)
    : CustomDialog(QStringLiteral("partSearchDialog"), parent),
      context_(std::move(context)),
      bloc_(std::move(bloc)) {
  setWindowTitle(QStringLiteral("Teile finden"));
  setHeading(QStringLiteral("Teile finden"));

  auto* body = new QWidget(this);
  body->setMinimumWidth(PartCard::bodyWidth(parent, 440));
  // The upper limit follows the standard dialog: with a standard width of 600 the body gets at
  // most 500, however long the texts of the hits are.
  body->setMaximumWidth(dialogConstraints(parent).width() - kPartSearchNarrower);
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);

  auto* intro = new QLabel(QStringLiteral("Finden Sie heraus wo ein bestimmtes Teil gelagert "
                                          "ist\noder fügen Sie direkt eine Dienstleistung hinzu."),
                           body);
  intro->setObjectName(QStringLiteral("partSearchDialog.intro"));
  setKind(intro, "muted");
  intro->setWordWrap(true);
  column->addWidget(intro);

  // The callback reads text_ through self when it runs, because text_ is still null while the
  // lambda is being built. The QPointer turns null with the dialog, so a late change does nothing.
  QPointer<PartSearchDialog> self(this);
  text_ = new CustomTextField(
      QStringLiteral("partSearchDialog.text"),
      {.label = QStringLiteral("Suchtext"),
       .description = QStringLiteral("Suchen Sie nach Produktnummer oder Produktbezeichnung"),
       .finishOnTapOutside = false,
       .onChanged =
           [self] {
             // The whole text goes out at each change, an emptied field included; nothing is
             // delayed or filtered here.
             if (self) self->bloc_->add(QueryParts{self->text_->text().toStdString()});
           }},
      body);
  column->addWidget(text_);

  hits_ = new QWidget(body);
  hitsLayout_ = new QVBoxLayout(hits_);
  hitsLayout_->setContentsMargins(0, 0, 0, 0);
  hitsLayout_->setSpacing(8);
  column->addWidget(hits_);

  auto* outro = new QLabel(QStringLiteral("Erscheint das gesuchte Teil nicht?\nVersuchen Sie die "
                                          "Suche weiter einzugrenzen"),
                           body);
  outro->setObjectName(QStringLiteral("partSearchDialog.outro"));
  setKind(outro, "muted");
  outro->setAlignment(Qt::AlignHCenter);
  column->addSpacing(4);
  column->addWidget(outro);
  content()->addWidget(body);

  loading_ = new LoadingOverlay(QStringLiteral("partSearchDialog.loading"), this);
  text_->editor()->setFocus();

  // The hits of an earlier search stay until the text changes.
  bloc_->bind(this, [this](const AddPartJobState& state) {
    // Must be read before render, which sets rendered_. The first state only draws: an error it
    // already carries belongs to the time before this dialog listened and gets no message.
    const bool first = !rendered_;
    render(state);
    if (!first && state.status == AddPartJobStatus::error)
      MessageBar::show(this, QStringLiteral("Fehler"),
                       QString::fromStdString(state.message.value_or("")), MessageKind::error);
  });
}

void PartSearchDialog::render(const AddPartJobState& state) {
  loading_->setActive(state.status == AddPartJobStatus::loading);
  // rendered_ forces the first build. Without it an empty first result would equal the empty
  // shownHits_ and the dialog would not be fitted to its content. Later states with the same hits,
  // such as a change to loading, keep the cards.
  if (!rendered_ || state.queryResults != shownHits_) rebuildHits(state.queryResults);
  shownHits_ = state.queryResults;
  rendered_ = true;
}

void PartSearchDialog::rebuildHits(const std::vector<Part>& hits) {
  // takeAt hands over the layout item, which is deleted at once. The card itself goes by
  // deleteLater, since a rebuild may be set off from a card's own click handler, which still has
  // to return.
  while (QLayoutItem* item = hitsLayout_->takeAt(0)) {
    if (QWidget* w = item->widget()) w->deleteLater();
    delete item;
  }
  int index = 0;
  for (const Part& part : hits) {
    const QString name = QStringLiteral("partSearchDialog.hit%1").arg(index++);
    // Services and products without serial numbers are booked by a click on the hit as
    // by its add icon; a product with serial numbers needs its piece's own id.
    const bool direct = part.service || !part.useSerial;
    QPointer<PartSearchDialog> self(this);
    // Holds its own copy of the part, as the card outlives this pass over hits. The event is added
    // before accept, so the bloc has it by the time the opener's callback runs.
    auto add = [self, part] {
      if (!self) return;
      self->bloc_->add(AddPartBySearchedPart{part});
      self->accept();
    };
    auto* card = new PartCard(name, hits_, direct ? std::function<void()>(add) : nullptr);

    const auto sign = partSearchStockSign(part.partStatus);
    auto* stock = new QWidget;
    auto* stockColumn = new QVBoxLayout(stock);
    stockColumn->setContentsMargins(0, 0, 0, 0);
    stockColumn->setSpacing(2);
    auto* mark = new QLabel(stock);
    mark->setObjectName(name + QStringLiteral(".stock"));
    mark->setPixmap(makeIcon(sign.icon, sign.colour).pixmap(24, 24));
    mark->setToolTip(QString::fromUtf8(sign.tooltip));
    mark->setAlignment(Qt::AlignHCenter);
    auto* count = new QLabel(QString::number(part.availableCount), stock);
    count->setObjectName(name + QStringLiteral(".count"));
    QFont bold = count->font();
    bold.setBold(true);
    count->setFont(bold);
    count->setAlignment(Qt::AlignHCenter);
    stockColumn->addWidget(mark);
    stockColumn->addWidget(count);
    stock->setMinimumWidth(36);
    card->setLeading(stock);

    const QString storage = QString::fromStdString(part.storage);
    // An empty storage still gets its line, as "Lagerfach: -", so the lines keep their places from
    // card to card.
    card->addLine(
        name + QStringLiteral(".storage"),
        QStringLiteral("Lagerfach: ") + (storage.isEmpty() ? QStringLiteral("-") : storage), true);
    card->addLine(name + QStringLiteral(".number"),
                  QStringLiteral("Produktnummer: ") + QString::fromStdString(part.partNumber));
    card->addLine(name + QStringLiteral(".name"),
                  QStringLiteral("Produktbezeichnung: ") + QString::fromStdString(part.name));
    card->addDescription(name + QStringLiteral(".description"),
                         QString::fromStdString(part.description));

    if (direct) {
      auto* button = makeIconButton(name + QStringLiteral(".add"), Icon::add,
                                    QStringLiteral("direkt hinzufügen"), add, "flat", card);
      button->setIcon(makeIcon(Icon::add, currentTheme().accent));
      card->setTrailing(button);
    } else {
      card->addDescription(name + QStringLiteral(".hint"),
                           QStringLiteral("Zum Hinzufügen die ID vom Etikett des Teils im Feld "
                                          "„Teile-ID“ eingeben oder scannen."));
    }
    hitsLayout_->addWidget(card);
  }
  // Runs after the last card is in place, and for an empty result too, so that the dialog can
  // shrink again.
  PartCard::refit(this);
}

// open() returns at once, so the answer comes through done and not as a return value. The dialog
// deletes itself on closing; an empty done is allowed.
void showPartSearchDialog(QWidget* parent, const JobEditorContext& context,
                          std::shared_ptr<AddPartJobBloc> bloc, DialogDone done) {
  auto* dialog = new PartSearchDialog(context, std::move(bloc), parent);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  QObject::connect(dialog, &QDialog::finished, dialog, [fn = std::move(done)](int result) {
    if (fn) fn(result == QDialog::Accepted);
  });
  dialog->open();
}

}  // namespace korvanto
