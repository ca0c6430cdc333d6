#pragma once
// Record texts typed to look like markup ("<b>", links) are shown as typed.
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QLabel>
#include <QTextDocument>
#include <QWidget>

namespace korvanto::test {

inline const QString kTypedBold = QStringLiteral("Max <b>Mustermann</b>");
inline const QString kTypedLink = QStringLiteral("<a href=\"https://x.example\">Klick</a>");
inline const QString kTypedFett = QStringLiteral("<b>Fett</b> =1+1");

// What a tooltip shows, read as Qt's tooltip reads it: markup when it looks like markup.
inline QString toolTipShown(const QString& tip) {
  if (!Qt::mightBeRichText(tip)) return tip;
  QTextDocument document;
  document.setHtml(tip);
  return document.toPlainText();
}

// The model's cells that show `typed`; each one's tooltip, when it has one, shows it as
// typed too.
inline int cellToolTipsShowingAsTyped(const QAbstractItemModel& model, const QString& typed) {
  int shown = 0;
  for (int r = 0; r < model.rowCount(); ++r)
    for (int c = 0; c < model.columnCount(); ++c) {
      const QModelIndex index = model.index(r, c);
      if (!model.data(index, Qt::DisplayRole).toString().contains(typed)) continue;
      const QString tip = model.data(index, Qt::ToolTipRole).toString();
      if (tip.isEmpty()) continue;
      ++shown;
      EXPECT_TRUE(toolTipShown(tip).contains(typed)) << tip.toStdString();
    }
  return shown;
}

// The widgets under root whose tooltip carries `typed`; each shows it as typed.
inline int toolTipsShowingAsTyped(QWidget* root, const QString& typed) {
  int shown = 0;
  for (QWidget* w : root->findChildren<QWidget*>()) {
    const QString tip = w->toolTip();
    if (!tip.contains(typed) && !tip.contains(typed.toHtmlEscaped())) continue;
    ++shown;
    EXPECT_TRUE(toolTipShown(tip).contains(typed))
        << w->objectName().toStdString() << ": " << tip.toStdString();
  }
  return shown;
}

// The visible labels under root that show typed. A label shows it as typed when it is
// plain text holding it, or a label drawing markup on purpose holding it escaped; one
// that would draw it as markup fails the test.
inline int labelsShowingAsTyped(QWidget* root, const QString& typed) {
  int shown = 0;
  for (QLabel* label : root->findChildren<QLabel*>()) {
    if (!label->isVisible()) continue;
    const QString text = label->text();
    if (text.contains(typed)) {
      ++shown;
      EXPECT_EQ(label->textFormat(), Qt::PlainText)
          << label->objectName().toStdString() << ": " << text.toStdString();
    } else if (text.contains(typed.toHtmlEscaped())) {
      ++shown;
      EXPECT_EQ(label->textFormat(), Qt::RichText) << label->objectName().toStdString();
    }
  }
  return shown;
}

}  // namespace korvanto::test
