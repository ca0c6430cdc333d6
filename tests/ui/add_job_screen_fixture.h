#pragma once
// The job editor's page over a real container on a provisioned shop (add_job_bloc_fixture.h),
// hosted in a page host as the program hosts it.
#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QTextEdit>
#include <memory>

#include "components/custom_dialog.h"
#include "components/layout_mode.h"
#include "components/page_host.h"
#include "components/text_field.h"
#include "components/theme.h"
#include "features/jobs/screens/job_editor/add_job_screen.h"
#include "ui/add_job_bloc_fixture.h"
#include "ui/ui_fixture.h"

namespace korvanto::test {

class AddJobPage : public AddJobEditor {
 protected:
  std::unique_ptr<StackedPageHost> host;
  QPointer<AddJobScreen> screen;
  bool mobile = false;
  // Seams of the page's context a test fills in (routes to other features).
  std::function<void(JobEditorContext&)> adjustContext;

  void SetUp() override {
    AddJobEditor::SetUp();
    applyTheme(*qApp, Theme::make(ThemeMode::light));
    me.admin = true;
  }
  void TearDown() override {
    for (auto* d : CustomDialog::openDialogs()) d->reject();
    host.reset();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
    AddJobEditor::TearDown();
  }

  // Opens the page as routeToJob does: the container, its first load, the page.
  void openPage(AddJobArgs args, bool existing, int width = 1280) {
    host.reset();
    open(std::move(args));
    JobEditorContext context{
        .bloc = bloc, .store = store, .user = me, .workers = workers, .mobile = mobile};
    if (adjustContext) adjustContext(context);
    host = std::make_unique<StackedPageHost>();
    host->addWidget(new QWidget);
    host->resize(width, 900);
    auto* page = new AddJobScreen(context, existing);
    screen = page;
    host->openPage(page);
    bloc->add(LoadData{.workers = workers});
    host->show();
    host->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(host.get()));
    settle();
  }
  void openNewPage(bool quickMode = false) {
    openPage({.quickMode = quickMode}, false);
    if (!quickMode) bloc->add(ChangeData{.createdCustomer = customer});
    bloc->add(ChangeData{.createdDevice = phone});
    settle();
  }
  void openExistingPage(const Job& job) { openPage({.job = job}, true); }

  // What the page sent is handled and the container's state has reached the page.
  void settle() {
    ASSERT_TRUE(waitUntilHandled(bloc));
    ASSERT_TRUE(waitFor([&] { return screen && screen->shownState() == bloc->state(); }));
    QApplication::processEvents();
  }

  template <class T = QWidget>
  T* find(const QString& name) const {
    return screen ? screen->findChild<T*>(name) : nullptr;
  }
  CustomTextField* field(const QString& name) const {
    return find<CustomTextField>(name + QStringLiteral("Field"));
  }
  QString text(const QString& name) const {
    auto* f = field(name);
    return f ? f->text() : QStringLiteral("<fehlt>");
  }
  bool shown(const QString& name) const {
    QWidget* w = find(name);
    if (!w) w = field(name);
    return w && w->isVisibleTo(screen);
  }
  void click(const QString& name) {
    QWidget* w = find(name);
    ASSERT_TRUE(w) << name.toStdString();
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
  }
  // A click where a user would click: on whatever lies on top at the control's centre.
  QWidget* clickOnTop(const QString& name) {
    QWidget* w = find(name);
    if (!w) w = field(name) ? field(name)->editor() : nullptr;
    return w ? userClick(w) : nullptr;
  }
  void type(const QString& name, const QString& text) {
    CustomTextField* f = field(name);
    ASSERT_TRUE(f) << name.toStdString();
    f->editor()->setFocus();
    QTest::keyClick(f->editor(), Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(f->editor(), text);
  }
};

}  // namespace korvanto::test
