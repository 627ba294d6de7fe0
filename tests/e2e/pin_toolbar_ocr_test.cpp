// Pins from the capture toolbar and their recognised text, end to end on the
// real vexmora binary (without a window manager and under openbox): the
// toolbar's Pin clicked by XTest leaves the selection on the screen as a pin;
// the pin's menu recognises its text, shows the result panel and copies the
// whole text (read back by xclip); with automatic recognition a drag across
// a word on the pin and Ctrl+C copy that word.

#include "e2e/pin_e2e_fixture.h"
#include "e2e/text_picture.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QUrl>

namespace vex::test {
namespace pin_toolbar_ocr_test {
namespace {

constexpr char kLine[] = "Hello Vexmora";
// Keysyms.
constexpr uint32_t kControl = 0xffe3;
// Rows of an image pin's menu above "文字识别" (OCR): "复制图片", "再次编辑".
constexpr int kRowsAboveOcr = 2;

class PinToolbarOcr : public PinE2eTest {
 protected:
  // A white screen with the line in black; returns false when the picture could not be made.
  bool showTextPicture() {
    const QString file = homePath() + QStringLiteral("/text.png");
    const std::optional<QRect> ink =
        drawTextLine(file, screenRect().size(), QPoint(360, 300), 44, QString::fromLatin1(kLine));
    if (!ink) return false;
    ink_ = *ink;
    return screen().setRootBackground(QImage(file));
  }

  void pinSelectionWithToolbar() { pinWithToolbar(selection_); }
  bool isPin(const QRect& g) const { return isPinOf(selection_, g); }

  bool darkInk(const QRect& rect) {
    return fractionShown(rect, [](QPoint, QRgb c) { return qGray(c) < 80; }) > 0.08;
  }

  // Right-clicks the pin near its corner and picks the menu's row by keys (rows counted from 1).
  void pickPinMenuRow(int row) { PinE2eTest::pickPinMenuRow(selection_.topLeft() + QPoint(20, 20), row); }

  bool searchTextWritten() {
    QDirIterator it(historyFolder(), {QStringLiteral("*.search")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      QFile f(it.next());
      if (f.open(QIODevice::ReadOnly) && f.readAll().contains("Vexmora")) return true;
    }
    return false;
  }

  const QRect selection_{QPoint(300, 220), QSize(420, 130)};
  QRect ink_;
};

TEST_P(PinToolbarOcr, TheToolbarsPinLeavesTheSelectionOnTheScreen) {
  ASSERT_NO_FATAL_FAILURE(setPatternBackground());
  ASSERT_NO_FATAL_FAILURE(startResident());
  ASSERT_NO_FATAL_FAILURE(pinSelectionWithToolbar());
  ASSERT_TRUE(showPlainDesktop());
  // Only the pin shows the picture now, where it was captured.
  const QRect inside(selection_.center() - QPoint(60, 30), QSize(120, 60));
  EXPECT_TRUE(waitFor([&] { return pictureShownUndimmed(inside); }, 15000)) << "no pin with the selected pixels";
  EXPECT_TRUE(pictureShownUndimmed(QRect(selection_.topLeft() + QPoint(2, 2), QSize(12, 12))));
  EXPECT_FALSE(pictureShownUndimmed(QRect(selection_.topLeft() - QPoint(60, 60), QSize(20, 20))));
}

TEST_P(PinToolbarOcr, ThePinsMenuRecognisesItsTextAndCopiesIt) {
  ASSERT_TRUE(showTextPicture());
  ASSERT_NO_FATAL_FAILURE(startResident());
  ASSERT_NO_FATAL_FAILURE(pinSelectionWithToolbar());
  ASSERT_TRUE(showPlainDesktop());
  ASSERT_TRUE(waitFor([&] { return darkInk(ink_); }, 15000)) << "the pinned text is not on the screen";

  ASSERT_NO_FATAL_FAILURE(pickPinMenuRow(kRowsAboveOcr + 1));
  // The result panel, dark, shows beside the pin.
  const auto panel = waitForResidentWindow(
      [&](const MappedWindow& w) {
        return !isPin(w.geometry) && w.geometry.width() >= 200 &&
               fractionShown(w.geometry, [](QPoint, QRgb c) { return isDarkPanelPixel(c); }) > 0.3;
      },
      15000);
  ASSERT_TRUE(panel.has_value()) << "no result panel";
  ASSERT_TRUE(waitFor([&] { return searchTextWritten(); }, 60000)) << "the recognised text did not arrive";

  // The menu now has "复制全部文本" (Copy All Text) right below "文字识别".
  ASSERT_NO_FATAL_FAILURE(pickPinMenuRow(kRowsAboveOcr + 2));
  EXPECT_TRUE(waitFor([&] { return readClipboard(QStringLiteral("UTF8_STRING")).trimmed() == kLine; }, 10000))
      << "clipboard: " << readClipboard(QStringLiteral("UTF8_STRING")).toStdString();
}

TEST_P(PinToolbarOcr, WithAutomaticRecognitionADragOnThePinCopiesAWord) {
  // The switch under test, off for a new user.
  ASSERT_NO_FATAL_FAILURE(writeDefaults("<key>AutoPinOcrEnabled</key><true/>"));
  ASSERT_TRUE(showTextPicture());
  ASSERT_NO_FATAL_FAILURE(startResident());
  ASSERT_NO_FATAL_FAILURE(pinSelectionWithToolbar());
  ASSERT_TRUE(showPlainDesktop());
  ASSERT_TRUE(waitFor([&] { return darkInk(ink_); }, 15000)) << "the pinned text is not on the screen";
  ASSERT_TRUE(waitFor([&] { return searchTextWritten(); }, 60000)) << "no automatic recognition";
  // No panel: besides the first launch's settings window, the pin is the resident's only window.
  const std::optional<MappedWindow> settings = settingsWindowShown();
  for (const MappedWindow& w : residentWindows())
    if (!settings || w.id != settings->id) {
      EXPECT_TRUE(isPin(w.geometry)) << w.geometry.x() << ',' << w.geometry.y();
    }

  // Across "Hello" (the first five of thirteen characters), then Ctrl+C.
  const int y = ink_.center().y();
  const QRect across(QPoint(ink_.left() + 6, y), QPoint(ink_.left() + ink_.width() * 4 / 13, y));
  drag(across);
  // Ctrl+C once the word shows selected (tinted blue on the white screen).
  const QRect word(QPoint(ink_.left() + 6, ink_.top()), QPoint(ink_.left() + ink_.width() * 4 / 13, ink_.bottom()));
  ASSERT_TRUE(waitFor(
      [&] { return fractionShown(word, [](QPoint, QRgb c) { return qBlue(c) - qRed(c) > 50; }) > 0.3; }, 15000))
      << "the drag selected no text";
  tapKey('c', {kControl});
  EXPECT_TRUE(waitFor([&] { return readClipboard(QStringLiteral("UTF8_STRING")) == "Hello"; }, 15000))
      << "clipboard: " << readClipboard(QStringLiteral("UTF8_STRING")).toStdString();
  // The drag selected text; it did not move the pin.
  EXPECT_TRUE(darkInk(ink_));
}

// The card's title counts the files in the UI language, read off the screen:
// the width of its ink against the title drawn in the card's font (22 pt,
// bold), the right one within a few pixels; the wrong count or language
// ("1 files", "1 个文件" in English) is wider by a letter or more. One
// resident for each language and scale pins one file, then two.
TEST_P(PinToolbarOcr, ThePinHotKeyPinsCopiedFilesAsAFileListCardTitledInTheUiLanguage) {
  const struct {
    const char* locale;
    int scale;                 // QT_SCALE_FACTOR
    const char* titles[2];     // of one file, of two
  } looks[] = {
      {"zh_CN", 1, {"1 个文件", "2 个文件"}},
      {"en_US", 1, {"1 file", "2 files"}},
      {"zh_CN", 2, {"1 个文件", "2 个文件"}},
      {"en_US", 2, {"1 file", "2 files"}},
  };
  ASSERT_TRUE(showPlainDesktop());
  QByteArray uris[2];
  for (int i = 0; i < 2; ++i) {
    const QString file = homePath() + (i == 0 ? QStringLiteral("/notes.txt") : QStringLiteral("/more notes.txt"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("some notes\n");
    uris[i] = QUrl::fromLocalFile(file).toEncoded() + "\r\n";
  }
  for (const auto& look : looks) {
    const int s = look.scale;
    SCOPED_TRACE(std::string(look.locale) + " at scale " + std::to_string(s));
    // A first launch in that language (the UI language is chosen then).
    forgetFirstLaunch();
    setResidentEnvironment(QStringLiteral("LANGUAGE"), QString::fromLatin1(look.locale));
    setResidentEnvironment(QStringLiteral("QT_SCALE_FACTOR"), QString::number(s));
    ASSERT_NO_FATAL_FAILURE(startResident());
    ASSERT_NO_FATAL_FAILURE(waitUntilLaunched());
    for (int files = 1; files <= 2; ++files) {
      const char* title = look.titles[files - 1];
      SCOPED_TRACE(title);
      const std::optional<QRect> expected =
          drawTextLine(homePath() + QStringLiteral("/title.png"), QSize(400, 60) * s, QPoint(4, 40) * s, 22 * s,
                       QString::fromUtf8(title), QStringLiteral("DejaVu Sans:bold"));
      ASSERT_TRUE(expected) << "the title could not be drawn";
      ASSERT_NO_FATAL_FAILURE(
          putOnTheClipboard(files == 1 ? uris[0] : uris[0] + uris[1], QStringLiteral("text/uri-list")));
      screen().movePointer(200, 200);
      tapKey('v', {0xffeb, 0xffe1});  // Super+Shift+V
      // A 760 pt wide card, 104 pt and 68 a file high, centred on the screen,
      // on its light background, with its title in dark ink.
      const QSize cardSize = QSize(760, 104 + 68 * files) * s;
      const QRect card(QPoint((screenRect().width() - cardSize.width()) / 2,
                              (screenRect().height() - cardSize.height()) / 2),
                       cardSize);
      const QRect blank(card.topLeft() + QPoint(420, 8) * s, QSize(300, 14) * s);
      auto background = [](QPoint, QRgb c) {
        return std::abs(qRed(c) - 247) <= 2 && std::abs(qGreen(c) - 248) <= 2 && std::abs(qBlue(c) - 251) <= 2;
      };
      ASSERT_TRUE(waitFor([&] { return fractionShown(blank, background) > 0.95; }, 15000)) << "no file-list card";
      // The title's ink: dark columns of its row, left of the card's middle.
      const QRect titleRow(card.topLeft() + QPoint(20, 22) * s, QSize(360, 38) * s);
      int shownWidth = 0;
      const auto titleShown = [&] {
        const QImage row = screen().grabScreen(titleRow);
        int first = -1, last = -1;
        for (int x = 0; x < row.width(); ++x)
          for (int y = 0; y < row.height(); ++y)
            if (qGray(row.pixel(x, y)) < 120) {
              if (first < 0) first = x;
              last = x;
              break;
            }
        shownWidth = first < 0 ? 0 : last - first + 1;
        return std::abs(shownWidth - expected->width()) <= 3 * s;
      };
      EXPECT_TRUE(waitFor(titleShown, 15000))
          << "the title's ink is " << shownWidth << " px wide, \"" << title << "\" is " << expected->width();
      // Closed, so that neither the next card nor the next launch shows it.
      std::optional<MappedWindow> pin;
      const std::optional<MappedWindow> settings = settingsWindowShown();
      for (const MappedWindow& w : residentWindows())
        if (w.geometry.contains(card) && w.geometry.width() < card.width() + 100 && (!settings || w.id != settings->id))
          pin = w;
      ASSERT_TRUE(pin) << "no window holds the card";
      screen().requestClose(pin->id);
      ASSERT_TRUE(waitFor([&] { return !screen().isViewable(pin->id); }, 15000)) << "the pin stays";
    }
    ASSERT_NO_FATAL_FAILURE(stopResident());
  }
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, PinToolbarOcr, kAllWindowManagers, windowManagerName);

}  // namespace
}  // namespace pin_toolbar_ocr_test
}  // namespace vex::test
