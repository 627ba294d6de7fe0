// Cards: the bitmap scale caps and the colour card's layout.
#include "pins/pin_cards.h"

#include "app/text/localized_text.h"

#include "support/qt_app_fixture.h"

#include <gtest/gtest.h>

namespace pin_cards_test {

using namespace vex::pins;
using namespace vex::history;

namespace {

TEST(PinCards, ScaleIsCappedAndNeverBelowOne) {
  const struct {
    double w, h, requested;
    std::optional<double> scale;
  } cases[] = {{560, 444, 2, 2.0},     {560, 444, 5, 3.0},       {560, 444, 0.5, 1.0}, {0, 10, 1, std::nullopt},
               {40000, 10, 1, std::nullopt}, {20000, 2, 2, 1.6384}, {8000, 8000, 2, std::nullopt}};
  // A request of 5 stops at 3 and one of 0.5 rises to 1. The 20000 wide card is held to 32768
  // pixels across, hence 32768 / 20000 = 1.6384. There is no scale at all when a side is zero or
  // when the card breaks a cap even at 1, as 40000 across or 8000 x 8000 pixels does.
  for (const auto& c : cases) {
    const auto s = cardScale(c.w, c.h, c.requested);
    // Both sides must agree on having a value before the expected one is dereferenced below.
    ASSERT_EQ(s.has_value(), c.scale.has_value()) << c.w << "x" << c.h;
    if (s) {
      EXPECT_NEAR(*s, *c.scale, 1e-9) << c.w << "x" << c.h;
    }
  }
}

TEST(PinCards, ColourCardShowsTheSwatchAndTheRowsOnItsBackground) {
  // Drawing text into an image needs a running Qt GUI application for its fonts.
  vex::test::ensureApplication();
  const auto content = classifyPinText(QStringLiteral("#3366CC"));
  ASSERT_TRUE(content);
  ASSERT_EQ(content->kind, kPinContentColor);
  const QImage card = renderColorPinCard(*content, 1);
  // The height follows the number of rows the classifier produced, 32 for each on top of a fixed
  // 156.
  ASSERT_EQ(card.size(), QSize(560, 156 + 32 * content->colorRows.size()));
  EXPECT_EQ(card.pixel(5, 5), qRgb(247, 248, 251));         // background
  EXPECT_EQ(card.pixel(280, 72), qRgb(0x33, 0x66, 0xcc));   // swatch centre
  EXPECT_EQ(card.pixel(500, 120 + 16), qRgb(239, 241, 245));  // the first row's band
  EXPECT_EQ(renderColorPinCard(*content, 2).size(), card.size() * 2);
  // Content of another kind gives a null image instead of an empty card.
  VexmoraPinContentData text;
  text.kind = kPinContentText;
  EXPECT_TRUE(renderColorPinCard(text, 1).isNull());
}

}  // namespace

namespace {

// Builds the content in memory only: no file is created, and the two lists stay parallel, with one
// size for each URL. The first entry is marked as a folder, and a count of 0 leaves both lists
// empty.
VexmoraPinContentData fileList(int n) {
  VexmoraPinContentData content;
  content.kind = kPinContentFileList;
  for (int i = 0; i < n; ++i) {
    content.fileURLs << QUrl::fromLocalFile(QStringLiteral("/home/user/file-%1.txt").arg(i));
    content.fileSizes << (i == 0 ? kPinFileSizeFolder : 12345);
  }
  return content;
}

TEST(PinCards, FileListCardSizesFollowTheFileCountAndFitTheCaps) {
  vex::test::ensureApplication();
  const struct {
    int files;
    double scale;
    QSize pixels;
  } cases[] = {{1, 1, {760, 172}}, {100, 2, {1520, 13808}}, {256, 1, {760, 17512}}};
  // At scale 1 a card is 104 high plus 68 for each file: 100 files give 6904, doubled to 13808 at
  // scale 2.
  for (const auto& c : cases) {
    EXPECT_EQ(renderFileListPinCard(fileList(c.files), c.scale).size(), c.pixels) << c.files;
  }
  // 200 files at scale 2: rounding up would pass the pixel cap; the card is
  // still drawn, at the largest scale that fits.
  const QImage big = renderFileListPinCard(fileList(200), 2);
  // At scale 2 the card would be 1520 x 27408, about 41.7 million pixels against a cap of
  // 33554432. The scale has to drop, yet stay above 1, which is why the width must still exceed
  // 760.
  ASSERT_FALSE(big.isNull());
  EXPECT_LE(qint64(big.width()) * big.height(), 33554432);
  EXPECT_GT(big.width(), 760);
  EXPECT_TRUE(renderFileListPinCard(fileList(0), 1).isNull());
  VexmoraPinContentData colour = fileList(1);
  // The kind decides, not the file list, which is still filled here.
  colour.kind = kPinContentColor;
  EXPECT_TRUE(renderFileListPinCard(colour, 1).isNull());
}

TEST(PinCards, FileListCardDrawsTitleNamesAndDetailsOnItsBackground) {
  vex::test::ensureApplication();
  const QImage card = renderFileListPinCard(fileList(2), 1);
  ASSERT_EQ(card.size(), QSize(760, 240));
  EXPECT_EQ(card.pixelColor(5, 5).rgb(), QColor::fromRgbF(0.968f, 0.973f, 0.984f).rgb());
  // Counts the dark pixels, so text is found without comparing glyphs, whose shapes depend on the
  // installed fonts. QRect's right and bottom are inclusive, hence the <= in both loops.
  auto inkIn = [&](const QRect& r) {
    int dark = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int x = r.left(); x <= r.right(); ++x) dark += qGray(card.pixel(x, y)) < 120;
    return dark;
  };
  EXPECT_GT(inkIn(QRect(28, 26, 120, 30)), 30);    // "2 个文件"
  EXPECT_GT(inkIn(QRect(84, 106, 120, 20)), 20);   // the first name
  // The second name is looked for 68 lower than the first, the height of one row.
  EXPECT_GT(inkIn(QRect(84, 174, 120, 20)), 20);   // the second name
  EXPECT_EQ(inkIn(QRect(300, 60, 400, 30)), 0);    // nothing right of the title
}

// The title counts the files in the UI language; English has a singular.
TEST(PinCards, FileListTitleCountsFilesInTheUiLanguage) {
  const struct {
    bool english;
    int files;
    const char* title;
  } cases[] = {{false, 1, "1 个文件"}, {false, 2, "2 个文件"}, {true, 1, "1 file"},
               {true, 2, "2 files"},   {true, 11, "11 files"}};
  // The language is shared by the whole process, so it is put back at the end. The loop uses
  // EXPECT because a failing ASSERT would return before that and leave later tests in the wrong
  // language.
  const bool wasEnglish = vex::app::uiLanguageIsEnglish();
  for (const auto& c : cases) {
    vex::app::setUiLanguageIsEnglish(c.english);
    EXPECT_EQ(fileListHeading(c.files), QString::fromUtf8(c.title)) << c.files << (c.english ? " en" : " zh");
  }
  vex::app::setUiLanguageIsEnglish(wasEnglish);
}

TEST(PinCards, FileSizesReadAsTheDesktopShowsThem) {
  vex::test::ensureApplication();
  // Units are decimal: 12345 / 1000 rounds to 12.3, where steps of 1024 would give 12.1.
  EXPECT_EQ(fileSizeText(12345), QStringLiteral("12.3 kB"));
  EXPECT_EQ(fileSizeText(2500000), QStringLiteral("2.5 MB"));
  EXPECT_FALSE(fileSizeText(kPinFileSizeFolder).isEmpty());
  // The folder and unknown markers are not byte counts, and each must read differently.
  EXPECT_NE(fileSizeText(kPinFileSizeFolder), fileSizeText(kPinFileSizeUnknown));
}

// A size in bytes is named in the UI language, with a singular in English.
TEST(PinCards, SmallFileSizesAreInTheUiLanguage) {
  vex::test::ensureApplication();
  const struct {
    bool english;
    qint64 size;
    const char* text;
  } cases[] = {{false, 3, "3 字节"}, {false, 1, "1 字节"}, {false, 12345, "12.3 kB"}, {false, kPinFileSizeFolder, "文件夹"},
               {true, 3, "3 bytes"}, {true, 1, "1 byte"},  {true, 0, "0 bytes"},      {true, kPinFileSizeFolder, "Folder"}};
  const bool wasEnglish = vex::app::uiLanguageIsEnglish();
  // English uses the singular for 1 only, so 0 reads "0 bytes". From kilobytes up the text carries
  // a unit symbol, and 12345 gives the same "12.3 kB" as in the test above.
  for (const auto& c : cases) {
    vex::app::setUiLanguageIsEnglish(c.english);
    EXPECT_EQ(fileSizeText(c.size), QString::fromUtf8(c.text)) << c.size << (c.english ? " en" : " zh");
  }
  vex::app::setUiLanguageIsEnglish(wasEnglish);
}

}  // namespace

}  // namespace pin_cards_test
