#include "features/customers/screens/customer_sync_dialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QVBoxLayout>

#include "components/buttons.h"
#include "components/custom_dialog.h"
#include "components/text_field.h"
#include "components/theme.h"

namespace korvanto {

Customer mergeLexofficeContact(const Customer& stored, const Customer& contact) {
  Customer merged = stored;
  merged.number = contact.number;
  merged.anrede = contact.anrede;
  merged.firstName = contact.firstName;
  merged.lastName = contact.lastName;
  merged.street = contact.street;
  merged.plz = contact.plz;
  merged.city = contact.city;
  merged.email = contact.email;
  merged.telephone = contact.telephone;
  merged.mobile = contact.mobile;
  merged.lexContactId = contact.lexContactId;
  // The contact's own version: the write-back then fits at the first try.
  merged.version = contact.version;
  return merged;
}

namespace {

struct SyncLine {
  const char* key;
  QString text;
  bool equal;
};

// Exact text comparison: an absent value is not the empty text.
std::vector<SyncLine> syncLines(const Customer& c, const Customer& other) {
  auto opt = [](const std::optional<std::string>& v) { return QString::fromStdString(v.value_or("")); };
  const QString anrede = opt(c.anrede);
  QString person = QStringLiteral("Person:");
  if (!anrede.isEmpty()) person += QStringLiteral(" ") + anrede;
  person += QStringLiteral(" ") + QString::fromStdString(c.firstName) + QStringLiteral(" ") +
            QString::fromStdString(c.lastName);
  return {
      {"number", QStringLiteral("Kundennummer: ") + QString::fromStdString(c.number),
       c.number == other.number},
      {"person", person,
       c.anrede == other.anrede && c.firstName == other.firstName && c.lastName == other.lastName},
      {"street", QStringLiteral("Straße: ") + QString::fromStdString(c.street),
       c.street == other.street},
      {"place",
       QStringLiteral("Ort: ") + QString::fromStdString(c.plz) + QStringLiteral(" ") +
           QString::fromStdString(c.city),
       c.plz == other.plz && c.city == other.city},
      {"email", QStringLiteral("E-Mail: ") + opt(c.email), c.email == other.email},
      {"telephone", QStringLiteral("Telefon: ") + opt(c.telephone), c.telephone == other.telephone},
      {"mobile", QStringLiteral("Mobil: ") + opt(c.mobile), c.mobile == other.mobile},
  };
}

class CustomerSyncBody : public QWidget {
 public:
  CustomerSyncBody(std::shared_ptr<AddCustomerBloc> bloc, CustomDialog* dialog)
      : QWidget(dialog), bloc_(std::move(bloc)), dialog_(dialog) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    auto* explanation = new QLabel(
        QStringLiteral("Wenn sich die Daten des Kunden in Lexware Office und Korvanto "
                       "unterscheiden, und sich dieser Unterschied nicht selbst ausgleicht, "
                       "können Sie hier den Stand aus Lexware Office manuell synchronisieren"),
        this);
    explanation->setWordWrap(true);
    setKind(explanation, "muted");
    column->addWidget(explanation);
    const AddCustomerState first = bloc_->state();
    contactId_ = new CustomTextField(
        QStringLiteral("customerSync.contactId"),
        {.label = QStringLiteral("Kontakt-ID"),
         .description = QStringLiteral(
             "Sie finden die ID eines Kontakts in der URL zu dem entsprechenden Kontakt.\nDie "
             "ID eines Kontakts sieht ähnlich wie die Folgende aus: "
             "1db63d7c-33e7-481a-8bb3-663a4011eeef")},
        this);
    if (first.customer) contactId_->setText(QString::fromStdString(first.customer->lexContactId.value_or("")));
    column->addWidget(contactId_);
    column->addWidget(makeActionButton(
        QStringLiteral("customerSync.load"),
        {.text = QStringLiteral("Unterschiede laden"), .saveIcon = false, .icon = Icon::importFile},
        [this] { bloc_->add(GetLexofficeCustomer{contactId_->text().toStdString()}); }, this));
    spinner_ = new QProgressBar(this);
    spinner_->setObjectName(QStringLiteral("customerSync.spinner"));
    spinner_->setRange(0, 0);
    spinner_->setTextVisible(false);
    spinner_->setMaximumHeight(6);
    column->addWidget(spinner_);
    comparison_ = new QWidget(this);
    comparison_->setObjectName(QStringLiteral("customerSync.comparison"));
    auto* compareColumn = new QVBoxLayout(comparison_);
    compareColumn->setContentsMargins(0, 0, 0, 0);
    grid_ = new QGridLayout;
    grid_->setHorizontalSpacing(24);
    grid_->setVerticalSpacing(6);
    compareColumn->addLayout(grid_);
    auto* sync = makeActionButton(
        QStringLiteral("customerSync.synchronise"),
        {.text = QStringLiteral("Synchronisieren"),
         .saveIcon = false,
         .icon = Icon::repeat,
         .tooltip = QStringLiteral("Die Lexware Office Daten\nwerden in Korvanto übernommen")},
        [this] { synchronise(); }, comparison_);
    compareColumn->addWidget(sync);
    column->addWidget(comparison_);
    bloc_->bind(this, [this](const AddCustomerState& s) { render(s); });
  }

  // Two columns side by side want room; a narrow window gets the wrapped lines instead.
  QSize sizeHint() const override { return QWidget::sizeHint().expandedTo(QSize(560, 0)); }

 private:
  void render(const AddCustomerState& s) {
    spinner_->setVisible(s.status == AddCustomerStatus::loading);
    comparison_->setVisible(s.lexofficeCustomer && s.customer);
    if (!s.lexofficeCustomer || !s.customer) return;
    if (shownContact_ == s.lexofficeCustomer && shownCustomer_ == s.customer) return;
    shownContact_ = s.lexofficeCustomer;
    shownCustomer_ = s.customer;
    while (QLayoutItem* item = grid_->takeAt(0)) {
      delete item->widget();
      delete item;
    }
    const Theme& theme = currentTheme();
    auto heading = [&](const QString& text, int col) {
      auto* l = new QLabel(text, comparison_);
      setKind(l, "subheading");
      grid_->addWidget(l, 0, col);
    };
    heading(QStringLiteral("Lexware Office"), 0);
    heading(QStringLiteral("Korvanto"), 1);
    const auto left = syncLines(*s.lexofficeCustomer, *s.customer);
    const auto right = syncLines(*s.customer, *s.lexofficeCustomer);
    for (std::size_t i = 0; i < left.size(); ++i) {
      // Both sides of a line in the same colour: green when equal, red when not.
      const QColor colour = left[i].equal ? theme.success : theme.error;
      for (int side = 0; side < 2; ++side) {
        const SyncLine& line = side == 0 ? left[i] : right[i];
        auto* l = new QLabel(line.text, comparison_);
        l->setObjectName(QStringLiteral("customerSync.") +
                         (side == 0 ? QStringLiteral("lexoffice.") : QStringLiteral("korvanto.")) +
                         QString::fromLatin1(line.key));
        l->setProperty("equal", line.equal);
        l->setWordWrap(true);
        l->setStyleSheet(QStringLiteral("color: %1;").arg(colour.name()));
        grid_->addWidget(l, static_cast<int>(i) + 1, side);
      }
    }
    // The dialog grows with the comparison, once its layout has taken the lines in.
    QMetaObject::invokeMethod(
        this,
        [this] {
          if (!dialog_) return;
          for (QWidget* w = this; w; w = w == dialog_ ? nullptr : w->parentWidget())
            if (w->layout()) w->layout()->activate();
          dialog_->resize(dialog_->sizeHint());
        },
        Qt::QueuedConnection);
  }

  void synchronise() {
    const AddCustomerState s = bloc_->state();
    if (!s.customer || !s.lexofficeCustomer) return;
    const Customer merged = mergeLexofficeContact(*s.customer, *s.lexofficeCustomer);
    if (dialog_) dialog_->accept();
    bloc_->add(EditCustomer{merged, false});
  }

  std::shared_ptr<AddCustomerBloc> bloc_;
  QPointer<CustomDialog> dialog_;
  CustomTextField* contactId_;
  QProgressBar* spinner_;
  QWidget* comparison_;
  QGridLayout* grid_;
  std::optional<Customer> shownContact_;
  std::optional<Customer> shownCustomer_;
};

}  // namespace

CustomDialog* showCustomerSyncDialog(QWidget* parent, std::shared_ptr<AddCustomerBloc> bloc) {
  auto* dialog = new CustomDialog(QStringLiteral("customerSync"), parent);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  // A no-break space keeps the slash with its word when the heading wraps.
  dialog->setHeading(
      QStringLiteral("Synchronisationsfehler beheben\u00A0/\nmit Lexware Office verbinden"));
  dialog->content()->addWidget(new CustomerSyncBody(std::move(bloc), dialog));
  dialog->open();
  return dialog;
}

}  // namespace korvanto
