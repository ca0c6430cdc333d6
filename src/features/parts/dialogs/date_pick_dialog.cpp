#include "features/parts/dialogs/date_pick_dialog.h"

#include <QCalendarWidget>
#include <QPointer>
#include <QVBoxLayout>
#include <memory>

#include "components/buttons.h"
#include "components/custom_dialog.h"

namespace korvanto {

void showDatePickDialog(QWidget* parent, const QString& title, const DateTime& start,
                        std::function<void(std::optional<DateTime>)> done) {
  auto* dialog = new CustomDialog(QStringLiteral("datePick"), parent);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setHeading(title);
  auto* calendar = new QCalendarWidget(dialog);
  calendar->setObjectName(QStringLiteral("datePick.calendar"));
  calendar->setMinimumDate(QDate(2023, 1, 1));
  calendar->setMaximumDate(QDate(2100, 1, 1));
  calendar->setSelectedDate(QDate(start.year(), start.month(), start.day()));
  calendar->setGridVisible(false);
  auto picked = std::make_shared<std::optional<DateTime>>();
  auto take = [dialog, calendar, picked] {
    const QDate d = calendar->selectedDate();
    *picked = DateTime::local(d.year(), d.month(), d.day());
    dialog->accept();
  };
  QObject::connect(calendar, &QCalendarWidget::activated, dialog, take);
  auto* button = makeActionButton(QStringLiteral("datePick.take"),
                                  {.text = QStringLiteral("Übernehmen"), .saveIcon = false,
                                   .icon = Icon::check},
                                  take, dialog);
  dialog->content()->addWidget(calendar);
  dialog->content()->addSpacing(8);
  dialog->content()->addWidget(button);
  QObject::connect(dialog, &QDialog::finished, dialog,
                   [picked, done = std::move(done)](int) {
                     if (done) done(*picked);
                   });
  dialog->open();
}

}  // namespace korvanto
