// The clipboard history's rules: which offered types are read, the text as
// recorded, the fingerprints that tell a repeat, and the text card.

#include "history/clipboard_recording.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QRegularExpression>

namespace {

using namespace vex::history;

TEST(ClipboardRecording, OfferedTypesDecideWhatIsRead) {
  const struct {
    QList<QByteArray> targets;
    bool concealed, fileCopy;
    QList<QByteArray> images;
    QByteArray text;
  } cases[] = {
      {{"TARGETS", "UTF8_STRING", "STRING", "text/plain;charset=utf-8"}, false, false, {}, "text/plain;charset=utf-8"},
      {{"STRING"}, false, false, {}, "STRING"},
      {{"image/bmp", "image/jpeg", "image/png"}, false, false, {"image/png", "image/jpeg", "image/bmp"}, ""},
      {{"text/uri-list", "image/png", "UTF8_STRING"}, false, true, {"image/png"}, "UTF8_STRING"},
      {{"x-special/gnome-copied-files", "UTF8_STRING"}, false, true, {}, "UTF8_STRING"},
      {{"x-kde-passwordManagerHint", "text/plain"}, true, false, {}, "text/plain"},
      {{"TARGETS", "TIMESTAMP"}, false, false, {}, ""},
  };
  for (const auto& c : cases) {
    const ClipboardOffer offer = classifyClipboardTargets(c.targets);
    EXPECT_EQ(offer.concealed, c.concealed) << c.targets.join(' ').constData();
    EXPECT_EQ(offer.fileCopy, c.fileCopy) << c.targets.join(' ').constData();
    EXPECT_EQ(offer.imageTypes, c.images) << c.targets.join(' ').constData();
    EXPECT_EQ(offer.textType, c.text) << c.targets.join(' ').constData();
  }
  EXPECT_TRUE(concealedHintMarksSecret("secret"));
  EXPECT_TRUE(concealedHintMarksSecret("secret\n"));
  EXPECT_FALSE(concealedHintMarksSecret("public"));
}

TEST(ClipboardRecording, TextIsTrimmedAndCutWithoutSplittingACharacter) {
  EXPECT_EQ(clipboardTextForRecording(QStringLiteral(" \n\t \r\n")), QString());
  EXPECT_EQ(clipboardTextForRecording(QStringLiteral("  word \n")), QStringLiteral("word"));
  EXPECT_EQ(fingerprintForText(clipboardTextForRecording(QStringLiteral("  word "))), QStringLiteral("t:word"));
  EXPECT_EQ(clipboardTextForRecording(QString(5000, QLatin1Char('a'))).size(), 4000);
  EXPECT_EQ(clipboardTextForRecording(QString(4000, QLatin1Char('a'))).size(), 4000);
  // An emoji (two units) at units 3999 and 4000 is dropped whole.
  const QString straddling = QString(3999, QLatin1Char('a')) + QStringLiteral("😀") + QStringLiteral("tail");
  EXPECT_EQ(clipboardTextForRecording(straddling), QString(3999, QLatin1Char('a')));
  // A letter with a combining accent at units 3999 and 4000 goes whole too.
  const QString combined = QString(3999, QLatin1Char('a')) + QStringLiteral("e\u0301") + QStringLiteral("x");
  EXPECT_EQ(clipboardTextForRecording(combined), QString(3999, QLatin1Char('a')));
}

// One character longer than the limit is kept to its first 4000 units, not
// cut to nothing (and then not recorded at all).
TEST(ClipboardRecording, OneCharacterLongerThanTheLimitKeepsItsFirstUnits) {
  const QString marks(4100, QChar(0x0301));
  const QString letterUnderMarks = QStringLiteral("e") + marks;
  EXPECT_EQ(clipboardTextForRecording(letterUnderMarks), letterUnderMarks.left(4000));
  EXPECT_EQ(clipboardTextForRecording(QStringLiteral("  ") + letterUnderMarks + QStringLiteral(" x")),
            letterUnderMarks.left(4000));
  // Marks outside the basic plane: the cut never leaves half a surrogate pair.
  QString astral = QStringLiteral("e");
  while (astral.size() < 4100) astral += QString::fromUcs4(U"\U0001D165");
  const QString kept = clipboardTextForRecording(astral);
  EXPECT_GE(kept.size(), 3999);
  EXPECT_LE(kept.size(), 4000);
  EXPECT_FALSE(kept.back().isHighSurrogate());
  EXPECT_EQ(kept, astral.left(kept.size()));
  // A later long character still goes whole, as before.
  const QString later = QStringLiteral("ab") + letterUnderMarks;
  EXPECT_EQ(clipboardTextForRecording(later), QStringLiteral("ab"));
}

QImage filled(int width, int height, QRgb colour) {
  QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
  image.fill(colour);
  return image;
}

TEST(ClipboardRecording, ImageFingerprintsSampleRowsAndNameTheSize) {
  EXPECT_EQ(fingerprintForImage(QImage()), QStringLiteral("i:0:0:14650fb0739d0383"));
  const QImage a = filled(300, 640, 0xFF102030);
  const QString fa = fingerprintForImage(a);
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^i:300:640:[0-9a-f]{16}$")).match(fa).hasMatch()) << fa.toStdString();
  EXPECT_EQ(fingerprintForImage(filled(300, 640, 0xFF102030)), fa);
  EXPECT_NE(fingerprintForImage(filled(640, 300, 0xFF102030)), fa);
  // 640 rows: every 10th row is read. A change in row 5 goes unseen, one in row 10 does not.
  QImage unsampled = a, sampled = a;
  unsampled.setPixel(7, 5, 0xFFFFFFFF);
  sampled.setPixel(7, 10, 0xFFFFFFFF);
  EXPECT_EQ(fingerprintForImage(unsampled), fa);
  EXPECT_NE(fingerprintForImage(sampled), fa);
  // A low image is read whole.
  QImage low = filled(20, 100, 0xFF000000);
  const QString fl = fingerprintForImage(low);
  low.setPixel(3, 99, 0xFF000001);
  EXPECT_NE(fingerprintForImage(low), fl);
}

TEST(ClipboardRecording, TextCardIsTheDarkCardWithWhiteText) {
  const QImage card = createTextCardImage(QStringLiteral("Hello clipboard history"));
  ASSERT_EQ(card.size(), QSize(480, 280));
  EXPECT_EQ(card.pixel(2, 2), QColor::fromRgbF(0.125f, 0.137f, 0.165f).rgb());
  EXPECT_EQ(card.pixel(470, 270), card.pixel(2, 2));
  int light = 0;
  for (int y = 16; y < 48; ++y)
    for (int x = 16; x < 200; ++x) light += qGray(card.pixel(x, y)) > 180;
  EXPECT_GT(light, 20);
  // Nothing is drawn in the 16 px margin, even for text that overflows.
  const QImage full = createTextCardImage(QString(4000, QLatin1Char('W')));
  for (int x = 0; x < 480; x += 3) {
    EXPECT_EQ(full.pixel(x, 5), card.pixel(2, 2));
    EXPECT_EQ(full.pixel(x, 275), card.pixel(2, 2));
  }
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);  // fonts for the text card
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
