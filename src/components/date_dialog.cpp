#include "components/date_dialog.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

#include "components/buttons.h"
#include "components/custom_dialog.h"

namespace korvanto {

CustomDialog* showDateDialog(QWidget* parent, const DateDialogOptions& options,
                             std::function<void(std::optional<QDate>)> done) {
  auto* dialog = new CustomDialog(options.name, parent);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setHeading(options.heading);
  auto* calendar = new QCalendarWidget(dialog);
  calendar->setObjectName(options.name + QStringLiteral(".calendar"));
  calendar->setGridVisible(false);
  calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
  calendar->setLocale(QLocale(QLocale::German, QLocale::Germany));
  calendar->setFirstDayOfWeek(Qt::Monday);
  if (options.first.isValid()) calendar->setMinimumDate(options.first);
  if (options.last.isValid()) calendar->setMaximumDate(options.last);
  QDate start = options.selected.isValid() ? options.selected : QDate::currentDate();
  if (options.first.isValid() && start < options.first) start = options.first;
  if (options.last.isValid() && start > options.last) start = options.last;
  calendar->setSelectedDate(start);
  dialog->content()->addWidget(calendar);

  auto picked = std::make_shared<std::optional<QDate>>();
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  auto* cancel = new QPushButton(QStringLiteral("Abbrechen"), dialog);
  cancel->setObjectName(options.name + QStringLiteral(".cancel"));
  auto* ok = new QPushButton(QStringLiteral("Übernehmen"), dialog);
  ok->setObjectName(options.name + QStringLiteral(".ok"));
  ok->setDefault(true);
  buttons->addWidget(cancel);
  buttons->addWidget(ok);
  dialog->content()->addLayout(buttons);
  QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
  QObject::connect(ok, &QPushButton::clicked, dialog, [dialog, calendar, picked] {
    *picked = calendar->selectedDate();
    dialog->accept();
  });
  QObject::connect(calendar, &QCalendarWidget::activated, dialog,
                   [dialog, picked](const QDate& day) {
                     *picked = day;
                     dialog->accept();
                   });
  QObject::connect(dialog, &QDialog::finished, dialog,
                   [picked, done = std::move(done)](int) { done(*picked); });
  dialog->open();
  return dialog;
}

}  // namespace korvanto
