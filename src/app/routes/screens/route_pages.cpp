#include "app/routes/screens/route_pages.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "app/routes/route_table.h"
#include "components/buttons.h"
#include "components/icons.h"
#include "components/theme.h"
#include "core/logger.h"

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

// The pattern of every page that only reports: an icon, a title, a sentence and the one
// thing to do, closing the window these pages fill. objectNames <name>.icon, <name>.title,
// <name>.text, <name>.close.
void routeNotice(QWidget* page, const QString& name, const QString& title, const QString& text) {
  auto* column = routeColumn(page);
  auto* icon = new QLabel(page);
  icon->setObjectName(name + QStringLiteral(".icon"));
  icon->setPixmap(makeIcon(Icon::warning, currentTheme().accent).pixmap(72, 72));
  icon->setAlignment(Qt::AlignCenter);
  auto* heading = routeLabel(name + QStringLiteral(".title"), title, page);
  routeScale(heading, 1.6, true);
  auto* sentence = routeLabel(name + QStringLiteral(".text"), text, page);
  setKind(sentence, "muted");
  auto* close = makeActionButton(name + QStringLiteral(".close"),
                                 {.text = QStringLiteral("Fenster schließen"),
                                  .saveIcon = false,
                                  .expanded = false},
                                 [page] { page->window()->close(); }, page);
  column->addWidget(icon);
  column->addSpacing(24);
  column->addWidget(heading);
  column->addSpacing(12);
  column->addWidget(sentence);
  column->addSpacing(24);
  column->addWidget(close, 0, Qt::AlignHCenter);
  column->addStretch(1);
}

}  // namespace

NotFound::NotFound(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("notFound"));
  routeNotice(this, QStringLiteral("notFound"), QStringLiteral("Seite nicht gefunden"),
              QStringLiteral("Die von Ihnen aufgerufene Seite scheint nicht verfügbar zu sein.\n"
                             "Überprüfen Sie die eingegebene Adresse."));
}

RouteErrorPage::RouteErrorPage(const QString& address, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("routeError"));
  // The address goes to the log; on screen it would only be a technical string.
  logger().i("Keine Seite unter der Adresse " + address.toStdString());
  routeNotice(this, QStringLiteral("routeError"), QStringLiteral("Seite nicht gefunden"),
              QStringLiteral("Unter dieser Adresse gibt es keine Seite. Überprüfen Sie den Link, "
                             "über den Sie hierher gekommen sind."));
}

UnavailableRoutePage::UnavailableRoutePage(const QString& title, std::vector<RouteValue> values,
                                           QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("route.unavailable"));
  std::string opened;
  for (const RouteValue& v : values) opened += " " + v.name + "=" + v.value;
  logger().i("Seite \"" + title.toStdString() + "\" hier nicht verfügbar" + opened);
  routeNotice(this, QStringLiteral("route"), title,
              QStringLiteral("Diese Seite ist auf diesem Computer nicht verfügbar."));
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
