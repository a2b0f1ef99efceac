// SPDX-License-Identifier: MIT
// The fonts the tests draw with (support/fonts.cmake): real bold and italic
// faces rather than ones Qt makes up, one sans-serif face for any family the
// tests do not have, and a fallback for the Japanese texts of the pictures.
#include <gtest/gtest.h>

#include <QFont>
#include <QFontInfo>
#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>

namespace {

TEST(TestFonts, EveryFamilyAndStyleHasAFaceOfItsOwn) {
  struct Case {
    const char* family;
    bool bold, italic;
    const char* wantFamily;
    const char* wantStyle;
  } cases[] = {
      {"DejaVu Sans", false, false, "DejaVu Sans", "Book"},
      {"DejaVu Sans", true, false, "DejaVu Sans", "Bold"},
      {"DejaVu Sans", false, true, "DejaVu Sans", "Oblique"},
      {"DejaVu Sans", true, true, "DejaVu Sans", "Bold Oblique"},
      {"DejaVu Serif", true, true, "DejaVu Serif", "Bold Italic"},
      {"DejaVu Sans Mono", false, true, "DejaVu Sans Mono", "Oblique"},
      // Names the machine may know and the tests do not.
      {"Arial", false, false, "DejaVu Sans", "Book"},
      {"Nimbus Sans", true, false, "DejaVu Sans", "Bold"},
  };
  for (const Case& c : cases) {
    QFont font(QString::fromLatin1(c.family));
    font.setPixelSize(13);
    font.setBold(c.bold);
    font.setItalic(c.italic);
    const QFontInfo info(font);
    EXPECT_EQ(info.family().toStdString(), c.wantFamily) << c.family;
    EXPECT_EQ(info.styleName().toStdString(), c.wantStyle) << c.family;
  }
}

TEST(TestFonts, JapaneseTextFallsBackToOneFaceOfTheTests) {
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(13);
  QTextLayout layout(QStringLiteral("\u00C4rger \u65E5\u672C"), font);
  layout.beginLayout();
  layout.createLine();
  layout.endLayout();
  QStringList families;
  for (const QGlyphRun& run : layout.glyphRuns()) families << run.rawFont().familyName();
  families.sort();
  EXPECT_EQ(families.join(QLatin1Char(',')).toStdString(), "DejaVu Sans,Droid Sans Fallback");
}

}  // namespace
