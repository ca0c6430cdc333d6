#include "components/date_dialog.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTextCharFormat>
#include <QVBoxLayout>
#include <memory>

#include "components/buttons.h"
#include "components/custom_dialog.h"
#include "components/theme.h"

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
  calendar->setHorizontalHeaderFormat(QCalendarWidget::ShortDayNames);
  // The toolkit's own marks (pure red weekends, a grey header) do not follow the theme.
  const Theme& theme = currentTheme();
  QTextCharFormat header;
  header.setForeground(theme.muted);
  header.setBackground(theme.surface);
  header.setFontWeight(QFont::DemiBold);
  calendar->setHeaderTextFormat(header);
  QTextCharFormat weekend;
  weekend.setForeground(theme.error);
  calendar->setWeekdayTextFormat(Qt::Saturday, weekend);
  calendar->setWeekdayTextFormat(Qt::Sunday, weekend);
  // Six weeks of days must fit whatever room the frame offers first.
  calendar->setMinimumSize(360, 280);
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
  buttons->setSpacing(12);
  buttons->addWidget(makeActionButton(
      options.name + QStringLiteral(".cancel"),
      {.text = QStringLiteral("Abbrechen"),
       .saveIcon = false,
       .kind = "secondary",
       .expanded = false},
      [dialog] { dialog->reject(); }, dialog));
  buttons->addWidget(makeActionButton(
      options.name + QStringLiteral(".ok"),
      {.text = QStringLiteral("Übernehmen"), .saveIcon = false, .expanded = false},
      [dialog, calendar, picked] {
        *picked = calendar->selectedDate();
        dialog->accept();
      },
      dialog));
  dialog->content()->addLayout(buttons);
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
