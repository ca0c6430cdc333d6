#pragma once
// The invoice editor's page on the editor's container fixture, with what a user does on it:
// click a named control, find an opened dialog, type into a field.
#include <QTest>
#include <memory>

#include "components/custom_dialog.h"
#include "components/page_host.h"
#include "components/text_field.h"
#include "features/invoices/screens/add_invoice_screen.h"
#include "ui/add_invoice_fixture.h"
#include "ui/ui_fixture.h"

namespace korvanto::test {

class AddInvoiceScreenFixture : public AddInvoiceTest {
 protected:
  std::unique_ptr<StackedPageHost> host;
  AddInvoiceScreen* screen = nullptr;
  bool online = false;

  void TearDown() override {
    for (auto* d : CustomDialog::openDialogs()) d->reject();
    host.reset();
    AddInvoiceTest::TearDown();
  }
  void show(LoadInvoiceById load, QSize size = {1200, 900}, bool mobile = false) {
    open();
    bloc->add(LoadTaxes{});
    bloc->add(std::move(load));
    host = std::make_unique<StackedPageHost>();
    host->addWidget(new QWidget);
    AddInvoiceScreenOptions options;
    options.connected = [this] { return online; };
    options.mobile = mobile;
    screen = new AddInvoiceScreen(bloc, parts, options, *host);
    host->openPage(screen);
    host->resize(size);
    host->show();
    ASSERT_TRUE(waitUntilHandled(bloc));  // and shown: a click acts on what the page shows
  }
  void click(QWidget* root, const QString& name) {
    auto* w = find<QWidget>(root, name);
    if (w) QTest::mouseClick(w, Qt::LeftButton);
  }
  // The open dialog of that name, once it is shown.
  CustomDialog* dialog(const QString& name) { return shownDialog(name); }
  // Key by key over what the field holds, letters beyond Latin-1 as well.
  static void typeInto(CustomTextField* field, const QString& text) {
    ASSERT_NE(field, nullptr);
    field->input()->setFocus();
    field->input()->selectAll();
    for (const QChar c : text) {
      if (c.unicode() < 0x80)
        QTest::keyClick(field->input(), c.toLatin1());
      else
        QTest::sendKeyEvent(QTest::Click, field->input(), Qt::Key_unknown, QString(c),
                            Qt::NoModifier);
    }
  }
};

}  // namespace korvanto::test
