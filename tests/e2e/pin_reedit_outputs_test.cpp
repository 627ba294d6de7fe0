// A pinned capture edited again inside its pin and delivered from the
// editor's toolbar, end to end on the real vexmora binary (without a window
// manager and under openbox): the editor opened by Space on the pin or by the
// pin menu's "再次编辑", a brush stroke dragged across the pin, then Copy
// (another X client reads the clipboard) or Save (the file on disk is read).
// The output is made from the pin's own image: the desktop behind the pin is
// changed after pinning, and the output still holds the pinned picture, with
// the stroke where it was drawn.

#include "e2e/vexmora_e2e.h"

#include <QDir>
#include <QFile>

namespace vex::test {
namespace pin_reedit_outputs_test {
namespace {

// Keysyms.
constexpr uint32_t kDown = 0xff54, kReturn = 0xff0d, kSpace = 0x20, kControl = 0xffe3;

// The default annotation colour, antialiased edges included.
bool reddish(QRgb c) { return qRed(c) > 170 && qGreen(c) < 110 && qBlue(c) < 110 && qRed(c) - qGreen(c) > 90; }

QImage plainGrey(QSize size) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(qRgb(128, 128, 128));
  return image;
}

enum class Opening { SpaceKey, PinMenu };

class PinReeditOutputs : public VexmoraE2eTest {
 protected:
  bool isPin(const QRect& g) const { return isPinOf(selection_, g); }
  std::optional<MappedWindow> pinWindow(int milliseconds = 8000) { return pinWindowOf(selection_, milliseconds); }

  // The picture on the screen, a selection of it pinned from the capture's
  // toolbar, then the desktop behind the pin turned plain grey.
  void pinPartOfThePicture() {
    ASSERT_NO_FATAL_FAILURE(setPatternBackground());
    ASSERT_NO_FATAL_FAILURE(startResident());
    ASSERT_NO_FATAL_FAILURE(pinWithToolbar(selection_));
    const QRect inside(selection_.topLeft() + QPoint(20, 20), QSize(40, 30));
    ASSERT_TRUE(waitFor([&] { return pictureShownUndimmed(inside); }, 15000)) << "the pin does not show the picture";
    ASSERT_TRUE(screen().setRootBackground(plainGrey(screenRect().size())));
    // Left of the pin: the first launch's settings window stands to its right.
    const QPoint beside(selection_.left() - 60, selection_.center().y());
    ASSERT_TRUE(waitFor([&] { return screen().pixelAt(beside) == qRgb(128, 128, 128); }, 10000));
  }

  void openEditorBySpace() {
    const auto pin = pinWindow();
    ASSERT_TRUE(pin.has_value());
    // A new pin comes to the front with the keyboard; Space goes to it once it has it.
    ASSERT_TRUE(waitFor([&] { return screen().inputFocus() == pin->id; }, 15000))
        << "the new pin does not have the keyboard (focus 0x" << std::hex << screen().inputFocus() << ")";
    tapKey(kSpace);
    ASSERT_TRUE(waitFor([&] { return toolbarWindow().has_value(); }, 15000)) << "Space on the pin opens no editor";
  }

  void openEditorByMenu() {
    const QPoint at = selection_.topLeft() + QPoint(20, 20);
    screen().click(at, 3);
    const std::optional<MappedWindow> menu = waitForResidentWindow(
        [&](const MappedWindow& w) {
          return (w.geometry.topLeft() - at).manhattanLength() <= 4 && !isPin(w.geometry) && w.geometry.height() > 60;
        },
        15000);
    ASSERT_TRUE(menu.has_value()) << "one right-click on the pin opens no menu";
    const QRect firstRow(menu->geometry.topLeft() + QPoint(30, 8), QSize(20, 6));
    ASSERT_TRUE(waitFor([&] { return fractionShown(firstRow, [](QPoint, QRgb c) { return qGray(c) > 150; }) > 0.5; },
                        10000));
    // Rows of an image pin's menu: "复制图片", then "再次编辑".
    tapKey(kDown);
    tapKey(kDown);
    tapKey(kReturn);
    ASSERT_TRUE(waitFor([&] { return !screen().isViewable(menu->id); }, 10000)) << "the menu stays open";
    ASSERT_TRUE(toolbarWindow().has_value()) << "再次编辑 opens no editor";
  }

  // Stroke pixels along the stroke's row: the annotation colour where the
  // picture has another colour. `image` is the pinned part (its origin at the
  // selection's top-left), or the screen when null.
  int strokePixels(const QImage& image = QImage()) {
    const QRect row(QPoint(selection_.x() + 40, strokeY_ - 4), QSize(300, 9));
    const QImage shown = image.isNull() ? screen().grabScreen(row) : image.copy(row.translated(-selection_.topLeft()));
    if (shown.isNull()) return 0;
    int count = 0;
    for (int x = 0; x < shown.width(); ++x) {
      bool any = false;
      for (int y = 0; y < shown.height() && !any; ++y) {
        const QRgb c = shown.pixel(x, y);
        any = reddish(c) && c != patternColor(row.x() + x, row.y() + y);
      }
      count += any ? 1 : 0;
    }
    return count;
  }

  void drawAStroke() {
    ASSERT_TRUE(clickToolbarAction("brush"));
    // Toolbar clicks are taken on a later turn of the loop: a drag before the brush
    // is taken would move the selection. It is taken once its colour palette shows.
    ASSERT_TRUE(waitForResidentWindow([](const MappedWindow& w) { return w.geometry.size() == QSize(228, 34); }, 15000))
        << "the brush button was not taken";
    drag(QRect(QPoint(selection_.x() + 40, strokeY_), QPoint(selection_.x() + 340, strokeY_)));
    ASSERT_TRUE(waitFor([&] { return strokePixels() > 200; }, 15000)) << "the stroke does not show in the editor";
  }

  // The output is the pinned part of the picture with the stroke: the stroke
  // along its row, the picture unchanged well above and below it.
  void expectThePictureWithTheStroke(const QImage& output) {
    ASSERT_FALSE(output.isNull());
    ASSERT_EQ(output.size(), selection_.size());  // Xvfb has a scale of 1
    EXPECT_GT(strokePixels(output), 200) << "the output lacks the stroke";
    const int band = strokeY_ - selection_.y();
    const QImage above = output.copy(0, 0, output.width(), band - 20);
    const QImage below = output.copy(0, band + 20, output.width(), output.height() - band - 20);
    const Difference aboveDifference = compareWithPattern(above, selection_.topLeft());
    const Difference belowDifference = compareWithPattern(below, selection_.topLeft() + QPoint(0, band + 20));
    EXPECT_EQ(aboveDifference.count, 0) << aboveDifference.first;
    EXPECT_EQ(belowDifference.count, 0) << belowDifference.first;
  }

  void openEditor(Opening opening) {
    // Space for one output, the menu for the other: both ways into the editor are used.
    if (opening == Opening::SpaceKey) {
      ASSERT_NO_FATAL_FAILURE(openEditorBySpace());
    } else {
      ASSERT_NO_FATAL_FAILURE(openEditorByMenu());
    }
  }

  const QRect selection_{QPoint(331, 213), QSize(421, 243)};
  const int strokeY_ = 213 + 120;
};

TEST_P(PinReeditOutputs, CopyFromTheEditorInAPinPutsThePinnedPictureWithTheStrokeOnTheClipboard) {
  ASSERT_NO_FATAL_FAILURE(putTextOnTheClipboard("replaced text"));
  ASSERT_NO_FATAL_FAILURE(pinPartOfThePicture());
  ASSERT_NO_FATAL_FAILURE(openEditor(Opening::SpaceKey));
  ASSERT_NO_FATAL_FAILURE(drawAStroke());
  ASSERT_TRUE(clickToolbarAction("copy"));
  QByteArray png;
  ASSERT_TRUE(waitFor([&] { return (png = readClipboard(QStringLiteral("image/png"))).startsWith("\x89PNG\r\n\x1a\n"); },
                      15000))
      << "nothing copied: " << png.left(32).toStdString();
  QImage copied;
  ASSERT_TRUE(copied.loadFromData(png, "PNG"));
  ASSERT_NO_FATAL_FAILURE(expectThePictureWithTheStroke(copied));
  EXPECT_TRUE(waitFor([&] { return !textOwnerRunning(); }, 10000)) << "the old clipboard owner was not replaced";
  // The editor leaves with the copy; the pin stays.
  EXPECT_TRUE(waitFor([&] { return !toolbarWindow(0).has_value(); }, 15000)) << "the editor stays open after Copy";
  EXPECT_TRUE(pinWindow().has_value()) << "the pin closed with the copy";
  EXPECT_TRUE(residentRunning()) << residentOutput();
}

TEST_P(PinReeditOutputs, SaveFromTheEditorInAPinWritesThePinnedPictureWithTheStroke) {
  ASSERT_NO_FATAL_FAILURE(pinPartOfThePicture());
  ASSERT_NO_FATAL_FAILURE(openEditor(Opening::PinMenu));
  ASSERT_NO_FATAL_FAILURE(drawAStroke());
  ASSERT_TRUE(clickToolbarAction("save"));
  const QString path = saveThroughTheDialog(QStringLiteral("pin-reedit.png"), [&](const QRect& g) { return isPin(g); });
  ASSERT_FALSE(path.isEmpty()) << "nothing saved";
  QImage image;
  ASSERT_TRUE(waitFor([&] { return image.load(path, "PNG"); }, 10000)) << path.toStdString();
  ASSERT_NO_FATAL_FAILURE(expectThePictureWithTheStroke(image));
  EXPECT_TRUE(pinWindow().has_value()) << "the pin closed with the save";
  EXPECT_TRUE(residentRunning()) << residentOutput();
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, PinReeditOutputs, kAllWindowManagers, windowManagerName);

}  // namespace
}  // namespace pin_reedit_outputs_test
}  // namespace vex::test
