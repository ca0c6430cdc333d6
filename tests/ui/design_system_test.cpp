// The design system of the components: the type face, the text-on-colour rule, the
// default colours, theme-drawn controls, success bars, saved-file bars and the limits
// of text fields.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFrame>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleOptionButton>
#include <QTest>
#include <QVBoxLayout>

#include "components/failure_text.h"
#include "components/message_bar.h"
#include "components/text_field.h"
#include "components/theme.h"
#include "components/ui_timers.h"
#include "components/unsaved_changes.h"
#include "core/utils/store_limits.h"
#include "ui/ui_fixture.h"

namespace korvanto::test {
namespace {

// Checks the shared components by applying a theme, building real widgets and then measuring
// painted pixels or reading back what the widgets report. The colour rules are tested on plain
// Theme values and helper functions, the controls on exposed widgets, and the message bars through
// the DesignBars fixture, which supplies a shown window. The theme set by applyTheme belongs to
// the whole application, so a test that ends in the dark one puts the light one back. Most of the
// rules are tables of cases run through a single loop.
TEST(DesignSystem, TextOnAColourAlwaysTakesTheBetterReadingInk) {
  applyTheme(*qApp, Theme::make(ThemeMode::light));
  const QColor dark(0x21, 0x21, 0x21), white(Qt::white);
  struct Case {
    QColor fill;
    // Left invalid by {} when a case gives no backdrop; the contrast check in the loop then puts
    // white in its place.
    QColor behind;
    QColor ink;
  } cases[] = {
      {QColor(0xFF, 0xC1, 0x07), {}, dark},          // amber tile
      {QColor(0x00, 0xBC, 0xD4), {}, dark},          // cyan tile
      {QColor(0x4C, 0xAF, 0x50), {}, dark},          // green price box
      {QColor(0x40, 0x42, 0xE2), {}, white},         // the default shop colour
      {QColor(0x67, 0x3A, 0xB7), {}, white},         // deep purple card
      {QColor(0, 0, 0, 40), QColor(Qt::white), dark},  // a faint veil over white stays light
      {QColor(0, 0, 0, 220), QColor(Qt::white), white},
      {QColor(255, 255, 255, 30), QColor(0x12, 0x12, 0x16), white},  // over the dark page
  };
  for (const Case& c : cases) {
    const QColor ink = textOn(c.fill, c.behind);
    EXPECT_EQ(ink, c.ink) << c.fill.name(QColor::HexArgb).toStdString();
    // A translucent fill has to be flattened before its contrast means anything. Black at alpha 40
    // over white gives 255 * (1 - 40/255) = 215, a light grey that takes dark ink; at alpha 220 it
    // gives 35, which takes white.
    const QColor under = compositeOver(c.fill, c.behind.isValid() ? c.behind : QColor(Qt::white));
    const QColor other = ink == dark ? white : dark;
    // Compares the chosen ink with the rejected one on the same flattened colour, so the table
    // above cannot settle on an ink that reads worse.
    EXPECT_GE(contrastRatio(ink, under), contrastRatio(other, under));
  }
  // The top of the scale: (1.0 + 0.05) / (0.0 + 0.05) = 21 for black against white.
  EXPECT_NEAR(contrastRatio(Qt::black, Qt::white), 21.0, 0.01);
  // At alpha 0 the fill adds nothing and the backdrop must come back exactly, without rounding
  // drift.
  EXPECT_EQ(compositeOver(QColor(255, 0, 0, 0), Qt::blue), QColor(Qt::blue));
}

// Works on Theme values only and never applies them, so the theme of the application stays as the
// test before left it.
TEST(DesignSystem, DefaultColoursAndSurfacesReadInBothThemes) {
  for (ThemeMode mode : {ThemeMode::light, ThemeMode::dark}) {
    const Theme t = Theme::make(mode);
    // The default second colour is not a red: notices must not look like failures.
    const int hue = t.secondary.hsvHue();
    // Hue is a circle with red at both ends, near 0 and near 360, hence a band in the middle. A
    // grey has no hue and reports -1, so it fails here too.
    EXPECT_TRUE(hue > 40 && hue < 300) << hue;
    // Text, labels on buttons and the marks of controls are readable.
    EXPECT_GE(contrastRatio(t.onSurface, t.surface), 7.0);
    // Running text must reach 4.5 and the main text above 7.0, while the mark of a control needs
    // only 3.0, being a shape and not letters.
    EXPECT_GE(contrastRatio(t.muted, t.surface), 4.5);
    EXPECT_GE(contrastRatio(t.onPrimary, t.primary), 4.5);
    EXPECT_GE(contrastRatio(QColor(Qt::white), t.danger), 4.5);
    EXPECT_GE(contrastRatio(t.indicator, t.fieldFill), 3.0);
    // Cards are told apart from the page by their outline.
    EXPECT_GE(contrastRatio(t.outline, t.window), 1.2);
  }
  // A shop's own light colour gets dark labels.
  EXPECT_EQ(Theme::make(ThemeMode::light, 0xFFFFEB3B).onPrimary, QColor(0x21, 0x21, 0x21));
}

TEST(DesignSystem, TheProgramsTypeFaceAndScale) {
  applyTheme(*qApp, Theme::make(ThemeMode::light));
  const QString family = uiFontFamily();
  // Either family is accepted, because the answer depends on which fonts the machine running the
  // test can load.
  EXPECT_TRUE(family == QStringLiteral("Inter") || family == QStringLiteral("DejaVu Sans"));
  // QFontInfo reports the font that was really matched, not the one asked for, so a silent
  // substitution shows up. Without Inter on the machine there is nothing to compare.
  if (QFontDatabase::hasFamily(QStringLiteral("Inter"))) {
    EXPECT_EQ(QFontInfo(QApplication::font()).family(), QStringLiteral("Inter"));
  }
  // Points are 1/72 inch and the scale is in pixels at 96 to the inch, so 12 pt would be 16 px.
  // The tolerance absorbs the rounding of the division.
  EXPECT_NEAR(QApplication::font().pointSizeF() * 96.0 / 72.0, textSize(TextRole::body), 0.01);
  // Starting at 0 makes the smallest role prove a positive size; after that each role must be
  // strictly larger than the one before, so two equal sizes fail.
  int last = 0;
  for (TextRole role : {TextRole::caption, TextRole::body, TextRole::subtitle, TextRole::title,
                        TextRole::headline, TextRole::display}) {
    EXPECT_GT(textSize(role), last);
    last = textSize(role);
  }
  EXPECT_EQ(themeFont(TextRole::title, weight::semiBold).weight(), QFont::DemiBold);
}

TEST(DesignSystem, CheckBoxesAndRadioButtonsAreDrawnFromTheThemeAtReadableSize) {
  for (ThemeMode mode : {ThemeMode::light, ThemeMode::dark}) {
    applyTheme(*qApp, Theme::make(mode));
    QWidget page;
    auto* column = new QVBoxLayout(&page);
    auto* box = new QCheckBox(QStringLiteral("Drucken"), &page);
    auto* radio = new QRadioButton(QStringLiteral("Bar"), &page);
    box->setChecked(true);
    column->addWidget(box);
    column->addWidget(radio);
    page.show();
    // The layout must have placed the buttons before their indicator rectangles are asked for and
    // their pixels grabbed.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{box, radio}) {
      // The style works out the indicator from this option, so it has to carry the rectangle and
      // state of the very button being measured.
      QStyleOptionButton option;
      option.initFrom(b);
      const QRect indicator = b->style()->subElementRect(
          qobject_cast<QCheckBox*>(b) ? QStyle::SE_CheckBoxIndicator
                                      : QStyle::SE_RadioButtonIndicator,
          &option, b);
      EXPECT_GE(indicator.width(), kIndicatorSize);
      EXPECT_GE(indicator.height(), kIndicatorSize);
    }
    // The checked box is filled with the shop colour, in the dark as in the light.
    const QImage shot = box->grab().toImage();
    QStyleOptionButton option;
    option.initFrom(box);
    const QRect indicator = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
    // Samples three pixels in from the corner, past the outline and away from the centre. The
    // rectangle is in logical units and indexes the image directly, which fits a device pixel
    // ratio of 1.
    const QColor inside = shot.pixelColor(indicator.left() + 3, indicator.top() + 3);
    // Only the hue is compared, with room for 10 degrees, so a lighter or darker shade of the shop
    // colour still counts as the shop colour.
    EXPECT_LT(std::abs(inside.hue() - currentTheme().primary.hue()), 10)
        << inside.name().toStdString();
  }
  // The loop ends in the dark theme, which later tests would otherwise inherit.
  applyTheme(*qApp, Theme::make(ThemeMode::light));
}

// A stored record's fields keep their frame, a chosen radio button stays chosen and a
// button that cannot be pressed still reads, in the dark as in the light.
TEST(DesignSystem, LockedFieldsAndDisabledControlsStayVisibleInBothThemes) {
  for (ThemeMode mode : {ThemeMode::light, ThemeMode::dark}) {
    SCOPED_TRACE(mode == ThemeMode::dark ? "dark" : "light");
    applyTheme(*qApp, Theme::make(mode));
    // Read after applyTheme, so the expected colours below belong to the mode of this round.
    const Theme& theme = currentTheme();
    QFrame card;
    setKind(&card, "card");
    auto* column = new QVBoxLayout(&card);
    auto* field = new CustomTextField(QStringLiteral("locked"),
                                      {.label = QStringLiteral("Steuer-ID")}, &card);
    field->setFieldEnabled(false);
    auto* chosen = new QRadioButton(QStringLiteral("Brutto"), &card);
    auto* other = new QRadioButton(QStringLiteral("Netto"), &card);
    // Radio buttons under one parent exclude each other, so checking this one leaves the other
    // unchecked, and the two differ only in their mark when compared below.
    chosen->setChecked(true);
    chosen->setEnabled(false);
    other->setEnabled(false);
    auto* button = new QPushButton(QStringLiteral("Bearbeiten"), &card);
    setKind(button, "primary");
    button->setEnabled(false);
    for (QWidget* w : std::initializer_list<QWidget*>{field, chosen, other, button})
      column->addWidget(w);
    card.resize(400, 260);
    card.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&card));

    auto* box = field->findChild<QFrame*>(QStringLiteral("lockedBox"));
    ASSERT_NE(box, nullptr);
    const QImage shot = box->grab().toImage();
    // Takes the stronger of the two leftmost columns at half height, so a frame passes whether it
    // is painted on the first or the second pixel. Pixels are laid over the surface colour first,
    // since the grabbed box may be translucent.
    double edge = 0;
    for (int x : {0, 1})
      edge = std::max(
          edge, contrastRatio(compositeOver(shot.pixelColor(x, shot.height() / 2), theme.surface),
                              theme.surface));
    EXPECT_GE(edge, 1.4);

    // The chosen one is told apart from the other by its mark.
    auto centre = [](QRadioButton* b) {
      QStyleOptionButton option;
      option.initFrom(b);
      const QRect r = b->style()->subElementRect(QStyle::SE_RadioButtonIndicator, &option, b);
      // The centre of the indicator is where a chosen button carries its mark and an unchosen one
      // shows its ground.
      return b->grab().toImage().pixelColor(r.center());
    };
    EXPECT_GE(contrastRatio(centre(chosen), centre(other)), 2.0);

    const QImage pressed = button->grab().toImage();
    // Four pixels from the left edge at half height lies on the fill, before the label begins. The
    // comparison is exact, so the disabled fill must be painted opaque and without a gradient.
    EXPECT_EQ(pressed.pixelColor(4, pressed.height() / 2), theme.disabledFill);
    // Computed from the theme's values and not from the image, because the smoothed edges of
    // letters would blur a measured text colour.
    EXPECT_GE(contrastRatio(theme.muted, theme.disabledFill), 4.5);
  }
  applyTheme(*qApp, Theme::make(ThemeMode::light));
}

// Gives the bar tests an exposed window to show their bars in, under the light theme. A failed
// assertion in SetUp keeps the test body from running.
class DesignBars : public ::testing::Test {
 protected:
  void SetUp() override {
    applyTheme(*qApp, Theme::make(ThemeMode::light));
    window.resize(700, 500);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  }
  // Declared before the window and therefore destroyed after it, so whatever the window owns goes
  // while the timers still exist.
  ManualUiTimers timers;
  QWidget window;
};

TEST_F(DesignBars, FinishedActionsShowAsSuccessAndFailuresLeaveOnceSettled) {
  // No kind is passed, so this call proves that success is the default. It returns the bar because
  // nothing else is on show in this window.
  MessageBar* saved = MessageBar::show(&window, QStringLiteral("Gespeichert"), QStringLiteral("x"));
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(saved->kind(), MessageKind::success);
  EXPECT_FALSE(saved->findChild<QLabel*>(QStringLiteral("messageBar.mark"))->isHidden());
  // With a bar already up, a further one is queued and the call returns null; callers must not
  // expect a bar back every time.
  EXPECT_EQ(MessageBar::show(&window, QStringLiteral("Hinweis"), QStringLiteral("y")), nullptr);
  EXPECT_EQ(MessageBar::show(&window, QStringLiteral("Fehler"), QStringLiteral("z"),
                             MessageKind::error),
            nullptr);
  // Counts only the waiting bars, the notice and the failure, and not the one on show.
  EXPECT_EQ(MessageBar::queuedIn(&window), 2);
  // Settled, the waiting failure goes; the notice stays in line.
  MessageBar::dismissErrors(&window);
  EXPECT_EQ(MessageBar::queuedIn(&window), 1);
  // Dismissing failures must not touch a success bar that is already on screen.
  EXPECT_EQ(MessageBar::shownIn(&window), saved);
}

TEST_F(DesignBars, ASavedFileIsNamedWithOpenAndFolderAndAFailedOpenIsSaid) {
  // The opener below refers to these two locals, so it may be called only while this test body is
  // running.
  std::vector<QUrl> opened;
  bool works = true;
  MessageBar* bar = MessageBar::showSavedFile(
      &window, QStringLiteral("PDF erstellt"), QStringLiteral("/tmp/Auftrag_12.pdf"),
      [&](const QUrl& url) {
        opened.push_back(url);
        return works;
      });
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->text(), QStringLiteral("Gespeichert unter /tmp/Auftrag_12.pdf"));
  auto* open = bar->findChild<QPushButton*>(QStringLiteral("messageBar.action"));
  auto* folder = bar->findChild<QPushButton*>(QStringLiteral("messageBar.action2"));
  ASSERT_TRUE(open && folder);
  EXPECT_EQ(open->text(), QStringLiteral("Öffnen"));
  EXPECT_EQ(folder->text(), QStringLiteral("Ordner öffnen"));
  // Set before the click, so the opener still records the link but reports that nothing could be
  // opened.
  works = false;
  QTest::mouseClick(folder, Qt::LeftButton);
  ASSERT_EQ(opened.size(), 1u);
  // The folder button opens the directory holding the file: /tmp/Auftrag_12.pdf becomes /tmp,
  // passed as a local file link.
  EXPECT_EQ(opened[0], QUrl::fromLocalFile(QStringLiteral("/tmp")));
  // The bar goes and the failure follows it.
  EXPECT_EQ(MessageBar::queuedIn(&window), 1);
}

TEST(DesignTexts, BackendReportsAndSettingNamesBecomeGerman) {
  struct Case {
    const char* raw;
    const char* shown;
    // Whether the original report is kept as details. It is true in the rows whose text was
    // rewritten and false in the one that passes through unchanged.
    bool details;
  } cases[] = {
      {"beim Speichern des Auftrags ist ein Fehler aufgetreten (AppwriteException: "
       "network_error, Could not connect (0))",
       "beim Speichern des Auftrags ist ein Fehler aufgetreten (Keine Verbindung zum Server.)",
       true},
      {"AppwriteException: user_unauthorized, The current user is not authorized (401)",
       "Die Anmeldung ist abgelaufen oder wurde abgelehnt.", true},
      {"AppwriteException: document_not_found, Document with the requested ID could not be "
       "found. (404)",
       "Der Eintrag wurde nicht gefunden.", true},
      {"AppwriteException: document_already_exists, exists (409)",
       "Der Eintrag wurde inzwischen geändert oder besteht bereits.", true},
      {"AppwriteException: general_unknown, boom (500)", "Der Server hat einen Fehler gemeldet.",
       true},
      {"Die Statusseite ist nicht eingerichtet (es fehlt die Einstellung STATUS_PAGE_URL).",
       "Die Statusseite ist nicht eingerichtet.", true},
      {"E-Mail oder Passwort nicht korrekt.", "E-Mail oder Passwort nicht korrekt.", false},
      // A store refusal names the field by its label, never the collection or the key.
      {"Beim Speichern des Kunden ist ein Fehler aufgetreten (AppwriteException: "
       "document_invalid_structure, Invalid document structure: type. Value must be a valid "
       "string and no longer than 255 chars (400) [collection \"customers\" "
       "(649f2dd4ea660dd93e09), attribute \"firm\"])",
       "Beim Speichern des Kunden ist ein Fehler aufgetreten (Firma: höchstens 255 Zeichen)",
       true},
      {"AppwriteException: document_invalid_structure, Invalid document structure: Attribute "
       "\"plzCity\" has invalid type. Value must be a valid string and no longer than 255 chars "
       "(400) [collection \"deliveryTargets\" (abc), attribute \"plzCity\"]",
       "PLZ und Ort: höchstens 255 Zeichen", true},
      {"AppwriteException: document_invalid_structure, Invalid document structure: Attribute "
       "\"x9\" has invalid type. Value must be a valid boolean (400)",
       "Ein Wert wurde vom Server nicht angenommen.", true},
  };
  for (const Case& c : cases) {
    // A report in brackets is replaced inside its sentence, so the German lead-in stays; a bare
    // report becomes a sentence of its own. For a refused length, the attribute firm becomes Firma
    // and the 255 comes out of the report, while the unknown attribute x9 falls back to a general
    // sentence.
    const FailureText t = userFacingFailure(QString::fromUtf8(c.raw));
    EXPECT_EQ(t.shown.toStdString(), c.shown) << c.raw;
    EXPECT_EQ(!t.details.isEmpty(), c.details) << c.raw;
  }
}

TEST(DesignFields, TextPastTheLimitStaysButIsRefused) {
  applyTheme(*qApp, Theme::make(ThemeMode::light));
  CustomTextField notes(QStringLiteral("notes"),
                        {.label = QStringLiteral("Notizen"), .maxLength = 10});
  // Eleven characters against a limit of ten. Setting the text does not cut it, so the user can
  // see and shorten what was entered; only validate() refuses it.
  notes.setText(QStringLiteral("12345678901"));
  EXPECT_FALSE(notes.validate());
  EXPECT_EQ(notes.error(), QStringLiteral("Notizen darf höchstens 10 Zeichen lang sein"));
  EXPECT_EQ(notes.text(), QStringLiteral("12345678901"));
  // The limit is inclusive: exactly ten characters pass.
  notes.setText(QStringLiteral("1234567890"));
  EXPECT_TRUE(notes.validate());
}

TEST(DesignFields, TextsStopWhereTheStoreStops) {
  applyTheme(*qApp, Theme::make(ThemeMode::light));
  // One visible letter but two code points, so 255 of them make 510 for the store and 127 make
  // 254, just inside 255.
  const QString e = QStringLiteral("e\u0301");             // e and a combining accent
  // One visible sign made of two code points, or four UTF-16 units. 127 of them are accepted at
  // 254 code points although they take 508 units, so the limit is counted in code points; 200 of
  // them make 400 and are refused.
  const QString thumb = QStringLiteral("\U0001F44D\U0001F3FD");  // a thumb with a skin tone
  struct Case {
    TextFieldOptions options;
    QString text;
    QString error;  // empty: taken
  } cases[] = {
      {{.label = QStringLiteral("Firma")}, QString(255, QLatin1Char('a')), {}},
      {{.label = QStringLiteral("Firma")}, QString(256, QLatin1Char('a')),
       QStringLiteral("Firma: höchstens 255 Zeichen")},
      {{.label = QStringLiteral("E-Mail"), .kind = FieldKind::email},
       QString(251, QLatin1Char('a')) + QStringLiteral("@b.de"),
       QStringLiteral("E-Mail: höchstens 255 Zeichen")},
      // The counter counts 255 letters; the store would count 510.
      {{.label = QStringLiteral("Referenz"), .maxLength = 255}, e.repeated(255),
       QStringLiteral("Referenz: höchstens 255 Zeichen (Emoji und Akzente zählen mehrfach)")},
      {{.label = QStringLiteral("Referenz"), .maxLength = 255}, e.repeated(127), {}},
      {{.label = QStringLiteral("Name")}, thumb.repeated(200),
       QStringLiteral("Name: höchstens 255 Zeichen (Emoji und Akzente zählen mehrfach)")},
      {{.label = QStringLiteral("Name")}, thumb.repeated(127), {}},
      {{.label = QStringLiteral("Notizen"), .kind = FieldKind::multiline},
       QString(70'000, QLatin1Char('a')), QStringLiteral("Notizen: höchstens 65535 Zeichen")},
      {{.label = QStringLiteral("Suche"), .storeLimit = 0}, QString(300, QLatin1Char('a')), {}},
      // A one-line field stored as a free text takes more than Qt's own line limit.
      {{.label = QStringLiteral("Zubehör"), .storeLimit = store_limit::text},
       QString(40'000, QLatin1Char('a')), {}},
  };
  // The e-mail case has 251 letters plus the five of @b.de, 256 in all, one too many. A storeLimit
  // of 0 switches the check off, and 40,000 letters exceed the 32,767 a QLineEdit takes by
  // default.
  for (auto& c : cases) {
    CustomTextField field(QStringLiteral("field"), c.options);
    field.setText(c.text);
    EXPECT_EQ(field.validate(), c.error.isEmpty()) << c.options.label.toStdString();
    // Read after validate(), which sets the message; an accepted text must leave it empty.
    EXPECT_EQ(field.error(), c.error);
    EXPECT_EQ(field.text(), c.text);  // what was typed stays
  }
  // A stored text past the limit that the user left alone does not block the form.
  CustomTextField stored(QStringLiteral("stored"), {.label = QStringLiteral("Firma")});
  stored.setText(QString(300, QLatin1Char('a')));
  // Marks the present text as coming from the store. The same field with 256 typed letters is
  // refused above, whereas these 300 pass as long as they are left alone.
  stored.keepStoredText();
  EXPECT_TRUE(stored.validate());
}

TEST(DesignDialogs, TheUnsavedQuestionAnswersEachWayOnce) {
  applyTheme(*qApp, Theme::make(ThemeMode::light));
  QWidget window;
  window.resize(700, 500);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  // Closing the dialog by its own button counts as cancelling, so a user who dismisses the
  // question loses nothing.
  const std::pair<const char*, UnsavedChoice> cases[] = {
      {"unsavedDialog.save", UnsavedChoice::save},
      {"unsavedDialog.discard", UnsavedChoice::discard},
      {"unsavedDialog.cancel", UnsavedChoice::cancel},
      {"unsavedDialog.close", UnsavedChoice::cancel},
  };
  for (const auto& [button, expected] : cases) {
    // A list and not a single value, so that a second call of the callback for one click would be
    // noticed.
    std::vector<UnsavedChoice> answers;
    UnsavedDialog* dialog = showUnsavedDialog(&window, QStringLiteral("diesem Auftrag"),
                                              [&](UnsavedChoice c) { answers.push_back(c); });
    auto* b = dialog->findChild<QAbstractButton*>(QString::fromLatin1(button));
    ASSERT_NE(b, nullptr) << button;
    QTest::mouseClick(b, Qt::LeftButton);
    // Fatal on purpose, because the next line reads the first answer and there may be none.
    ASSERT_EQ(answers.size(), 1u) << button;
    EXPECT_EQ(answers[0], expected) << button;
  }
}

}  // namespace
}  // namespace korvanto::test
