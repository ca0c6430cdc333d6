#include "app/routes/screens/route_pages.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "app/app_mark.h"
#include "app/routes/route_table.h"
#include "components/theme.h"

namespace korvanto {
namespace {

QLabel* routeLabel(const QString& name, const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  // Texts from an address are shown, never interpreted.
  label->setTextFormat(Qt::PlainText);
  label->setAlignment(Qt::AlignCenter);
  label->setWordWrap(true);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  return label;
}

void routeScale(QLabel* label, double factor, bool bold) {
  QFont f = label->font();
  f.setPointSizeF(f.pointSizeF() * factor);
  f.setBold(bold);
  label->setFont(f);
}

QVBoxLayout* routeColumn(QWidget* page) {
  page->setAttribute(Qt::WA_StyledBackground);
  setKind(page, "page");
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(20, 20, 20, 20);
  column->addStretch(1);
  return column;
}

}  // namespace

NotFound::NotFound(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("notFound"));
  auto* column = routeColumn(this);
  auto* icon = new QLabel(this);
  icon->setObjectName(QStringLiteral("notFound.icon"));
  icon->setPixmap(appIconPixmap(150, currentTheme().primary));
  icon->setAlignment(Qt::AlignCenter);
  auto* code = routeLabel(QStringLiteral("notFound.code"), QStringLiteral("404"), this);
  routeScale(code, 4, true);
  auto* text = routeLabel(QStringLiteral("notFound.text"),
                          QStringLiteral("Die von Ihnen aufgerufene Seite scheint nicht verfügbar "
                                         "zu sein.\nÜberprüfen Sie die eingegebene URL auf "
                                         "Korrektheit."),
                          this);
  setKind(text, "muted");
  column->addWidget(icon);
  column->addSpacing(40);
  column->addWidget(code);
  column->addSpacing(20);
  column->addWidget(text);
  column->addStretch(1);
}

RouteErrorPage::RouteErrorPage(const QString& address, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("routeError"));
  auto* column = routeColumn(this);
  auto* title =
      routeLabel(QStringLiteral("routeError.title"), QStringLiteral("Seite nicht gefunden"), this);
  routeScale(title, 1.6, true);
  auto* text = routeLabel(QStringLiteral("routeError.text"),
                          QStringLiteral("Keine Seite unter der Adresse „%1“.").arg(address), this);
  column->addWidget(title);
  column->addSpacing(12);
  column->addWidget(text);
  column->addStretch(1);
}

UnavailableRoutePage::UnavailableRoutePage(const QString& title, std::vector<RouteValue> values,
                                           QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("route.unavailable"));
  auto* column = routeColumn(this);
  auto* heading = routeLabel(QStringLiteral("route.title"), title, this);
  routeScale(heading, 1.6, true);
  auto* text = routeLabel(QStringLiteral("route.text"),
                          QStringLiteral("Diese Seite ist noch nicht verfügbar."), this);
  setKind(text, "muted");
  column->addWidget(heading);
  column->addSpacing(12);
  column->addWidget(text);
  column->addSpacing(16);
  for (const RouteValue& v : values) {
    auto* caption = routeLabel(QString(), v.caption + QStringLiteral(":"), this);
    setKind(caption, "muted");
    auto* value = routeLabel(QStringLiteral("route.") + QString::fromStdString(v.name),
                             QString::fromStdString(v.value), this);
    value->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(caption);
    row->addWidget(value);
    row->addStretch(1);
    column->addLayout(row);
  }
  column->addStretch(1);
}

TrackingRoutePage::TrackingRoutePage(const QString& frontendBase, const std::string& store,
                                     const std::string& jobNumber,
                                     const std::function<void(const QUrl&)>& openUrl,
                                     QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("tracking"));
  auto* column = routeColumn(this);
  auto* text = routeLabel(QStringLiteral("tracking.text"), QString(), this);
  column->addWidget(text);
  column->addStretch(1);
  const auto address = customerTrackingAddress(frontendBase, store, jobNumber);
  if (!address) {
    text->setText(QStringLiteral("Die Statusseite des Auftrags ist hier nicht verfügbar."));
    return;
  }
  // Once per page: the page is made once, however often it is drawn.
  if (openUrl) openUrl(QUrl(*address, QUrl::StrictMode));
}

}  // namespace korvanto
