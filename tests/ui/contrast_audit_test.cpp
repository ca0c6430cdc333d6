// The contrast check over real screens, light and dark: every visible text reads against
// what is drawn behind it (4.5 : 1, large text 3 : 1).
#include <gtest/gtest.h>

#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>
#include <map>

#include "components/app_bar.h"
#include "components/buttons.h"
#include "components/contrast_audit.h"
#include "components/price_box.h"
#include "components/statistics_card.h"
#include "ui/add_job_screen_fixture.h"

namespace korvanto::test {
namespace {

// Findings that carry an exemption count as passing, so what is left is text that truly fails. The
// tests compare the result with "", which makes a failure print the widget, its text and the
// ratio.
std::string contrastFailuresOf(QWidget* root) {
  std::string out;
  for (const ContrastFinding& f : auditContrast(root))
    if (!f.passes())
      out += f.widget.toStdString() + " \"" + f.text.toStdString() + "\" " +
             std::to_string(f.ratio) + "\n";
  return out;
}

// The counter-check for the clean screens further down: the audit has to report a text that is
// known to be too pale, or an empty failure list would prove nothing.
TEST(ContrastAudit, FindsTextThatDoesNotRead) {
  applyTheme(*qApp, Theme::make(ThemeMode::light));
  QWidget page;
  page.setAttribute(Qt::WA_StyledBackground);
  setKind(&page, "page");
  auto* column = new QVBoxLayout(&page);
  auto* faint = new QLabel(QStringLiteral("Kaum lesbar"), &page);
  faint->setObjectName(QStringLiteral("faint"));
  faint->setStyleSheet(QStringLiteral("color: #D8D8E0;"));
  column->addWidget(faint);
  page.resize(300, 100);
  page.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
  const auto findings = auditContrast(&page);
  // The page holds a single text. The size is asserted because the lines below index the first
  // finding.
  ASSERT_EQ(findings.size(), 1u);
  EXPECT_FALSE(findings[0].passes());
  EXPECT_EQ(findings[0].widget, QStringLiteral("faint"));
  // By the WCAG formula #D8D8E0 on pure white comes to about 1.42 : 1, so 2.0 leaves some room for
  // the theme's own page colour.
  EXPECT_LT(findings[0].ratio, 2.0);
}

// Table cells are not widgets of their own; the table paints them. Both findings therefore carry
// the table's name and can only be told apart by their text.
TEST(ContrastAudit, FindsPaintedTextThatDoesNotRead) {
  applyTheme(*qApp, Theme::make(ThemeMode::light));
  QWidget page;
  page.setAttribute(Qt::WA_StyledBackground);
  setKind(&page, "page");
  auto* column = new QVBoxLayout(&page);
  auto* table = new QTableWidget(2, 1, &page);
  table->setObjectName(QStringLiteral("cells"));
  table->setItem(0, 0, new QTableWidgetItem(QStringLiteral("Lesbar")));
  auto* faint = new QTableWidgetItem(QStringLiteral("Blass"));
  // The colour is set on the item, not by a style sheet, so two cells of one widget differ and the
  // audit has to take the colour cell by cell.
  faint->setForeground(QColor(0xD8, 0xD8, 0xE0));
  table->setItem(1, 0, faint);
  column->addWidget(table);
  page.resize(300, 200);
  page.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
  std::map<QString, double> ratio;
  for (const ContrastFinding& f : auditContrast(&page))
    if (f.widget == QStringLiteral("cells")) ratio[f.text] = f.ratio;
  // Presence is asserted first, because operator[] on a missing key would insert 0.0, and 0.0
  // would satisfy the "below 2.0" check without anything having been measured.
  ASSERT_EQ(ratio.count(QStringLiteral("Lesbar")), 1u);
  ASSERT_EQ(ratio.count(QStringLiteral("Blass")), 1u);
  EXPECT_GT(ratio[QStringLiteral("Lesbar")], 7.0);
  EXPECT_LT(ratio[QStringLiteral("Blass")], 2.0);
}

// Two ways to be exempt: the watermark is marked itself, the covered label only lies under a
// marked veil. Both use the colour that fails in the first test, so passing can only come from the
// exemption.
TEST(ContrastAudit, TextUnderAVeilOrMarkedAsDecorationIsExemptWithItsReason) {
  applyTheme(*qApp, Theme::make(ThemeMode::light));
  QWidget page;
  page.setAttribute(Qt::WA_StyledBackground);
  setKind(&page, "page");
  auto* column = new QVBoxLayout(&page);
  auto* watermark = new QLabel(QStringLiteral("12"), &page);
  watermark->setObjectName(QStringLiteral("watermark"));
  watermark->setStyleSheet(QStringLiteral("color: #D8D8E0;"));
  markContrastExempt(watermark, QStringLiteral("Wasserzeichen"));
  column->addWidget(watermark);
  auto* covered = new QLabel(QStringLiteral("Darunter"), &page);
  covered->setObjectName(QStringLiteral("covered"));
  covered->setStyleSheet(QStringLiteral("color: #D8D8E0;"));
  column->addWidget(covered);
  auto* veil = new QWidget(&page);
  markContrastVeil(veil, QStringLiteral("unter dem Schleier"));
  page.resize(300, 120);
  page.show();
  // The veil is in no layout, so it is placed by hand: y 60 to 119 of a page 120 high, the lower
  // half, where the column puts the second label. The watermark above stays outside it.
  veil->setGeometry(0, 60, 300, 60);
  veil->raise();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
  std::map<QString, QString> exempt;
  // Exempt texts are still reported, with the reason in the finding; they are not dropped from the
  // list.
  for (const ContrastFinding& f : auditContrast(&page)) {
    EXPECT_TRUE(f.passes()) << f.widget.toStdString();
    exempt[f.widget] = f.exempt;
  }
  EXPECT_EQ(exempt[QStringLiteral("watermark")], QStringLiteral("Wasserzeichen"));
  EXPECT_EQ(exempt[QStringLiteral("covered")], QStringLiteral("unter dem Schleier"));
  // Uncovered, the same faint text fails again.
  veil->hide();
  // Only the covered label is looked at again, since the watermark keeps its own mark with or
  // without the veil.
  for (const ContrastFinding& f : auditContrast(&page))
    if (f.widget == QStringLiteral("covered")) {
      EXPECT_FALSE(f.passes());
    }
}

// An opaque widget on top removes the finding altogether, unlike a veil, which leaves a finding
// with a reason. The inactive button is of the second sort: listed, with "inaktiv" as its reason.
TEST(ContrastAudit, TextHiddenUnderAWidgetOnTopIsNotMeasuredAndAnInactiveButtonIsExempt) {
  applyTheme(*qApp, Theme::make(ThemeMode::light));
  QWidget page;
  page.setAttribute(Qt::WA_StyledBackground);
  setKind(&page, "page");
  auto* column = new QVBoxLayout(&page);
  auto* hidden = new QLabel(QStringLiteral("Unter der Liste"), &page);
  hidden->setObjectName(QStringLiteral("hidden"));
  column->addWidget(hidden);
  auto* inactive = makeActionButton(QStringLiteral("inactive"),
                                    {.text = QStringLiteral("Starten"), .saveIcon = false}, {},
                                    &page);
  inactive->setActive(false);
  column->addWidget(inactive);
  // An open suggestion list: a card of its own drawn over the label.
  auto* list = new QFrame(&page);
  list->setAttribute(Qt::WA_StyledBackground);
  setKind(list, "card");
  page.resize(300, 120);
  page.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
  // The label has its place only once the layout has run, so this comes after the page is shown.
  // Four pixels are added on each side: a label of 100 x 20 gets a cover of 108 x 28.
  list->setGeometry(hidden->geometry().adjusted(-4, -4, 4, 4));
  list->show();
  list->raise();
  std::map<QString, QString> seen;
  for (const ContrastFinding& f : auditContrast(&page)) seen[f.widget] = f.exempt;
  // Asked with count, because reading seen["hidden"] would create the entry and give an empty
  // reason, which looks the same as a measured text without exemption.
  EXPECT_EQ(seen.count(QStringLiteral("hidden")), 0u);
  EXPECT_EQ(seen[QStringLiteral("inactive")], QStringLiteral("inaktiv"));
  // Once the list is gone, the label is measured again.
  list->hide();
  seen.clear();
  for (const ContrastFinding& f : auditContrast(&page)) seen[f.widget] = f.exempt;
  EXPECT_EQ(seen.count(QStringLiteral("hidden")), 1u);
}

// The fills are fixed while the theme changes around them, so each component has to find a
// readable text colour on the same fill in both themes.
TEST(ContrastAudit, ComponentsOnColouredFillsReadInBothThemes) {
  for (ThemeMode mode : {ThemeMode::light, ThemeMode::dark}) {
    applyTheme(*qApp, Theme::make(mode));
    QWidget page;
    page.setAttribute(Qt::WA_StyledBackground);
    setKind(&page, "page");
    auto* column = new QVBoxLayout(&page);
    column->addWidget(new CustomAppBar(QStringLiteral("audit"), [] {}, &page));
    // The cast relies on the app bar being the first item of the column; nothing may be added
    // before it.
    static_cast<CustomAppBar*>(column->itemAt(0)->widget())->setTitle(QStringLiteral("Aufträge"));
    auto* muted = new QLabel(QStringLiteral("Noch keine Daten"), &page);
    setKind(muted, "muted");
    column->addWidget(muted);
    for (QRgb fill : {0xFFFFC107u, 0xFF00BCD4u, 0xFF4CAF50u, 0xFF673AB7u}) {
      column->addWidget(new StatisticsCard(QStringLiteral("card"),
                                           {.title = QStringLiteral("Offene Aufträge"),
                                            .value = 12,
                                            .asInteger = true,
                                            .color = QColor::fromRgba(fill)},
                                           &page));
      // White is asked for on every fill. On 0xFFFFC107 that pair is only about 1.63 : 1, below
      // even the 3 : 1 for large text, so the tile passes only if the button departs from the
      // colours it was given.
      column->addWidget(makeActionButton(QStringLiteral("tile"),
                                         {.text = QStringLiteral("Auftrag kopieren"),
                                          .saveIcon = false,
                                          .color = QColor::fromRgba(fill),
                                          .textColor = QColor(Qt::white)},
                                         {}, &page));
    }
    column->addWidget(new PriceBox(QStringLiteral("price"), 49.9, {}, &page));
    column->addWidget(makeActionButton(QStringLiteral("primary"),
                                       {.text = QStringLiteral("Speichern")}, {}, &page));
    column->addWidget(makeActionButton(
        QStringLiteral("danger"),
        {.text = QStringLiteral("Löschen"), .saveIcon = false, .kind = "danger"}, {}, &page));
    page.resize(420, 1100);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    EXPECT_EQ(contrastFailuresOf(&page), "") << (mode == ThemeMode::dark ? "dunkel" : "hell");
  }
  applyTheme(*qApp, Theme::make(ThemeMode::light));
}

// Adds nothing to the job page fixture; the subclass only gives these tests a suite name of their
// own.
class EditorContrast : public AddJobPage {};

TEST_F(EditorContrast, TheJobEditorReadsInBothThemes) {
  // Stored once, before the loop, so both themes are measured on the same job.
  const Job job = storedJob(accepted);
  for (ThemeMode mode : {ThemeMode::light, ThemeMode::dark}) {
    // The theme belongs to the application, not to the page, so it is set before each opening and
    // put back to light after the loop for the tests that follow.
    applyTheme(*qApp, Theme::make(mode));
    openExistingPage(job);
    EXPECT_EQ(contrastFailuresOf(host.get()), "") << (mode == ThemeMode::dark ? "dunkel" : "hell");
  }
  applyTheme(*qApp, Theme::make(ThemeMode::light));
}

}  // namespace
}  // namespace korvanto::test
