#pragma once
// Record texts typed to look like markup ("<b>", links) are shown as typed.
#include <gtest/gtest.h>

#include <QLabel>
#include <QWidget>

namespace korvanto::test {

inline const QString kTypedBold = QStringLiteral("Max <b>Mustermann</b>");
inline const QString kTypedLink = QStringLiteral("<a href=\"https://x.example\">Klick</a>");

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
