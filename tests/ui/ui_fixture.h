#pragma once
// Screens on a shop in a private embedded backend: the shop's database with every
// collection, a signed-in team member for the screens, the server's rights for
// writing as "another client", and the program's light theme.
#include <QApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QTest>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "components/custom_dialog.h"
#include "components/loading_overlay.h"
#include "components/message_bar.h"
#include "components/theme.h"
#include "core/store_context.h"
#include "functions/shop_provisioning.h"
#include "packages/condition_repository/appwrite_condition_repository.h"
#include "packages/repository_frame/repository_frame.h"
#include "platform/backend/backend_fixture.h"

// GoogleTest prints QStrings as text.
inline void PrintTo(const QString& s, std::ostream* os) {
  *os << '"' << s.toStdString() << '"';
}

namespace korvanto::test {

// Runs the event loop until the condition holds or the time is up. QTRY_COMPARE
// reports only inside QTest's own runner; under GoogleTest its failures are lost. The
// limit only ends a failing test: generous, so that a loaded machine passes.
inline bool waitFor(const std::function<bool()>& condition, int ms = 30000) {
  QDeadlineTimer deadline(ms);
  while (!condition()) {
    if (deadline.hasExpired()) return false;
    QTest::qWait(10);
  }
  return true;
}

// Lets the GUI send what it still holds (input, posted calls), waits until each container
// (pointers; null ones are skipped) has handled everything sent to it, and delivers the
// states they posted back; again while a round sends more. What a check that something
// did NOT happen waits for: the work that could have made it happen is done.
template <class... Containers>
bool waitUntilHandled(const Containers&... containers) {
  auto count = [&](auto get) {
    std::uint64_t n = 0;
    ((n += containers ? get(*containers) : 0), ...);
    return n;
  };
  auto added = [&] { return count([](const auto& c) { return c.eventsAdded(); }); };
  auto handled = [&] { return count([](const auto& c) { return c.eventsHandled(); }); };
  QDeadlineTimer deadline(30000);
  std::optional<std::uint64_t> lastRound;
  while (!deadline.hasExpired()) {
    QApplication::processEvents();
    const std::uint64_t sent = added();
    if (lastRound == sent && handled() >= sent) return true;
    lastRound = sent;
    while (handled() < sent) {
      if (deadline.hasExpired()) return false;
      QTest::qWait(2);
    }
  }
  return false;  // still sending when the time was up
}

// Delivers what the GUI holds (posted calls, layout passes, deferred deletions, due timers)
// until probe gives the same value on two rounds running, and gives that value: a layout
// taken as a baseline, or one that must not change, is read once it has settled.
template <class Probe>
auto settled(const Probe& probe) {
  auto last = probe();
  QDeadlineTimer deadline(30000);
  while (!deadline.hasExpired()) {
    QApplication::sendPostedEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
    auto now = probe();
    if (now == last) return now;
    last = std::move(now);
  }
  return last;
}

// Waits until root and everything under it keep their place, size and visibility.
inline void settleLayout(const QWidget* root) {
  settled([&] {
    std::vector<std::pair<QRect, bool>> out{{root->geometry(), root->isVisible()}};
    for (const QWidget* w : root->findChildren<QWidget*>())
      out.emplace_back(w->geometry(), w->isVisible());
    return out;
  });
}

}  // namespace korvanto::test

// Waits until actual equals expected, then checks it the GoogleTest way.
#define EXPECT_EVENTUALLY_EQ(actual, expected)                         \
  do {                                                                 \
    ::korvanto::test::waitFor([&] { return (actual) == (expected); }); \
    EXPECT_EQ(actual, expected);                                       \
  } while (0)
#define ASSERT_EVENTUALLY_EQ(actual, expected)                         \
  do {                                                                 \
    ::korvanto::test::waitFor([&] { return (actual) == (expected); }); \
    ASSERT_EQ(actual, expected);                                       \
  } while (0)

namespace korvanto::test {

class UiTest : public BackendTest {
 protected:
  std::string teamId = backend::uniqueId();
  std::string shopDb = backend::uniqueId();
  std::shared_ptr<backend::EmbeddedBackend> user;

  void SetUp() override {
    applyTheme(*qApp, Theme::make(ThemeMode::light));
    server->createTeam(teamId, "Werkstatt");
    server->createDatabase(shopDb, "Werkstatt", teamId);
    for (const char* c : ids::shopCollections) server->createCollection(shopDb, c, c);
    provisioning::makeStrict(*server);
    user = member(teamId, "inhaber@example.de", {"owner", "admin"});
    StoreContext::set(shopDb, "store1");
  }
  void TearDown() override {
    // Pages deleted later and queued deliveries go before the backend closes.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
    StoreContext::clear();
  }

  std::shared_ptr<AppwriteConditionRepository> conditionRepository() {
    return std::make_shared<AppwriteConditionRepository>(user);
  }

  // Written by another client of the same shop, as a second window would.
  std::string writeCondition(long long index, const std::string& name) {
    return server
        ->createDocument(shopDb, ids::conditions, "unique()",
                         Json{{"index", index}, {"name", name}, {"storeID", "store1"}},
                         std::nullopt)
        .at("$id")
        .get<std::string>();
  }
  long long conditionCount() { return server->listDocuments(shopDb, ids::conditions, {}).total; }
};

// The child with objectName name, or a test failure.
template <class W = QWidget>
W* find(const QWidget* root, const QString& name) {
  W* w = root->findChild<W*>(name);
  EXPECT_NE(w, nullptr) << name.toStdString();
  return w;
}

// A left click as the user makes it: on whatever lies on top at the middle of w in its
// window (a list floating over w takes it). Gives the widget that got the click.
// What lies on top at the middle of w in its window (w itself, a child of it, or what
// covers it).
inline QWidget* onTop(QWidget* w) {
  QWidget* window = w->window();
  QWidget* top = window->childAt(w->mapTo(window, w->rect().center()));
  return top ? top : window;
}
inline QWidget* userClick(QWidget* w) {
  QWidget* top = onTop(w);
  const QPoint at = w->mapTo(w->window(), w->rect().center());
  QTest::mouseClick(top, Qt::LeftButton, {}, top->mapFrom(w->window(), at));
  return top;
}

// The open dialog of that name once it is shown; null when none came within ms.
inline CustomDialog* shownDialog(const QString& name, int ms = 30000) {
  CustomDialog* found = nullptr;
  waitFor(
      [&] {
        for (CustomDialog* d : CustomDialog::openDialogs())
          if (d->objectName() == name && d->isVisible()) found = d;
        return found != nullptr;
      },
      ms);
  return found;
}
// The "Eingaben verwerfen?" question a form dialog puts over itself, once it is shown;
// null when none came.
inline CustomDialog* discardQuestion() {
  return shownDialog(QStringLiteral("discardDialog"), 10000);
}
// Answers it with "Verwerfen" (discard) or "Weiter bearbeiten"; false when none came.
inline bool answerDiscard(bool discard) {
  CustomDialog* question = discardQuestion();
  if (!question) return false;
  auto* button = question->findChild<QWidget*>(discard ? QStringLiteral("discardDialog.discard")
                                                       : QStringLiteral("discardDialog.keep"));
  if (!button) return false;
  QTest::mouseClick(button, Qt::LeftButton);
  return waitFor([] {
    for (CustomDialog* d : CustomDialog::openDialogs())
      if (d->objectName() == QLatin1String("discardDialog")) return false;
    return true;
  });
}

inline QString text(const QWidget* root, const QString& name) {
  auto* label = find<QLabel>(root, name);
  return label ? label->text() : QString();
}

// Whether a shown part of scope is still loading: a loading veil is on over it (shown or
// in its moment before showing). A list starts loading, so this ends once its first
// records are drawn.
inline bool loadingIn(const QWidget* scope) {
  for (const QWidget* w : scope->findChildren<QWidget*>())  // the veil has no meta object
    if (const auto* veil = dynamic_cast<const LoadingOverlay*>(w);
        veil && veil->active() && veil->parentWidget() && veil->parentWidget()->isVisible())
      return true;
  return false;
}

// Takes the bar shown in host's window away before an action whose bar a test waits
// for: an earlier action's bar may still be up with that title, and an equal message
// only prolongs the bar shown.
inline void dismissBar(QWidget* host) {
  if (MessageBar* bar = MessageBar::shownIn(host)) bar->dismiss();
}
inline bool waitForBar(QWidget* host, const QString& title) {
  return waitFor([&] {
    MessageBar* bar = MessageBar::shownIn(host);
    return bar && bar->title() == title;
  });
}

// Lines typed into a multi-line input key by key as a user types them (umlauts too),
// Enter between them.
inline void typeLines(QWidget* input, const QStringList& lines) {
  input->setFocus();
  for (qsizetype i = 0; i < lines.size(); ++i) {
    if (i > 0) QTest::keyClick(input, Qt::Key_Return);
    for (const QChar c : lines[i]) {
      if (c.unicode() < 0x80)
        QTest::keyClick(input, c.toLatin1());
      else
        QTest::sendKeyEvent(QTest::Click, input, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
  }
}

}  // namespace korvanto::test
