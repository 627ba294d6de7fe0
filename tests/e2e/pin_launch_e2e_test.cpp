// A start with twenty restored pins, end to end on the real vexmora binary
// (without a window manager and under openbox): the pin-group hot key
// pressed the moment the start holds it shows every pin with its picture
// (with every core busy),
// and a logout the moment the start holds its hot keys keeps every pin for
// the next start.

#include "e2e/history_e2e_fixture.h"

#include "platform/data/property_list.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>

#include <vector>

namespace vex::test {
namespace pin_launch_e2e_test {
namespace {

constexpr uint32_t kSuper = 0xffeb;
constexpr int kColumns = 5, kRows = 4, kPins = kColumns * kRows;

class PinLaunch : public HistoryE2eTest {
 protected:
  // Pin `i`'s window on the screen (pixels, y down): one cell of a grid over
  // the whole screen, so that every pin shows whole beside the others.
  QRect cellOf(int i) {
    const QSize cell(screenRect().width() / kColumns, screenRect().height() / kRows);
    return QRect(QPoint((i % kColumns) * cell.width(), (i / kColumns) * cell.height()), cell);
  }
  // Its picture sits 10 pixels inside the window, drawn pixel for pixel.
  QRect pictureRectOf(int i) { return cellOf(i).adjusted(10, 10, -10, -10); }
  // A picture of its own for every pin.
  QImage pictureOf(int i) {
    QImage picture(pictureRectOf(i).size(), QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y) {
      QRgb* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
      for (int x = 0; x < picture.width(); ++x)
        row[x] = qRgb((x * 7 + i * 37) & 255, (y * 5 + i * 11) & 255, ((x ^ y) + i * 53) & 255);
    }
    return picture;
  }

  // The pins as a quit left them, each with its editable source and state.
  void writePinFolder() {
    ASSERT_TRUE(QDir().mkpath(pinFolder()));
    QVariantList records;
    for (int i = 0; i < kPins; ++i) {
      QByteArray png;
      QBuffer buffer(&png);
      buffer.open(QIODevice::WriteOnly);
      ASSERT_TRUE(pictureOf(i).save(&buffer, "PNG"));
      const QString base = pinIdentifierOf(i) + QStringLiteral(".1");
      ASSERT_NO_FATAL_FAILURE(writeFile(pinPath(base + QStringLiteral(".png")), png));
      ASSERT_NO_FATAL_FAILURE(writeFile(pinPath(base + QStringLiteral(".source.png")), png));
      ASSERT_NO_FATAL_FAILURE(writeFile(pinPath(base + QStringLiteral(".edit")), QByteArray()));  // no items
      const QRect cell = cellOf(i);
      // Screen points, y up.
      const QRectF frame(cell.x(), screenRect().height() - cell.y() - cell.height(), cell.width(), cell.height());
      records.append(editablePinRecord(base, frame, pictureRectOf(i).size()));
    }
    ASSERT_NO_FATAL_FAILURE(writeManifest(manifestOfPins(records)));
  }

  // Starts the program and returns the moment it holds the pin-group hot key.
  void launchUntilTheGroupKeyIsHeld() {
    ASSERT_NO_FATAL_FAILURE(launchResident());
    ASSERT_TRUE(waitFor([&] { return screen().hotKeyHeldByAnotherClient(keycodesFor('h', {kSuper})); }, 30000))
        << "the start never took its pin-group hot key";
  }

  // The pins whose picture the screen shows, whole and in place.
  std::vector<int> pinsShown() {
    std::vector<int> shown;
    for (int i = 0; i < kPins; ++i)
      if (samePixels(screen().grabScreen(pictureRectOf(i)), pictureOf(i))) shown.push_back(i);
    return shown;
  }
  static bool samePixels(const QImage& a, const QImage& b) {
    if (a.isNull() || a.size() != b.size()) return false;
    for (int y = 0; y < a.height(); ++y)
      for (int x = 0; x < a.width(); ++x)
        if (qRgb(qRed(a.pixel(x, y)), qGreen(a.pixel(x, y)), qBlue(a.pixel(x, y))) != (b.pixel(x, y) | 0xff000000u))
          return false;
    return true;
  }
  // What the screen shows of the pins, for a failure's message.
  std::string describeShown() {
    std::string text = "pins shown:";
    for (int i : pinsShown()) text += " " + std::to_string(i);
    return text;
  }

  // Super+H shows the current group: every pin with its picture.
  void showTheGroupAndSeeEveryPin() {
    tapKey('h', {kSuper});
    EXPECT_TRUE(waitFor([&] { return pinsShown().size() == size_t(kPins); }, 30000)) << describeShown();
  }

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(HistoryE2eTest::SetUp());
    QImage desktop(screenRect().size(), QImage::Format_RGB32);
    desktop.fill(qRgb(90, 90, 96));
    ASSERT_TRUE(screen().setRootBackground(desktop));
  }
};

TEST_P(PinLaunch, TheGroupKeyPressedTheMomentTheStartHoldsItShowsEveryPinWithItsPicture) {
  ASSERT_NO_FATAL_FAILURE(writePinFolder());
  // On a busy machine the key comes while the start still makes the pins' windows.
  EveryCoreBusy load;
  ASSERT_NO_FATAL_FAILURE(launchUntilTheGroupKeyIsHeld());
  // Restored pins start hidden.
  EXPECT_TRUE(pinsShown().empty()) << describeShown();
  ASSERT_NO_FATAL_FAILURE(showTheGroupAndSeeEveryPin());
  // And the group key hides them all again.
  tapKey('h', {kSuper});
  EXPECT_TRUE(waitFor([&] { return pinsShown().empty(); }, 30000)) << describeShown();
  ASSERT_NO_FATAL_FAILURE(stopResident());
}

TEST_P(PinLaunch, ALogoutTheMomentTheStartHoldsItsHotKeysKeepsEveryPinForTheNextStart) {
  ASSERT_NO_FATAL_FAILURE(writePinFolder());
  ASSERT_NO_FATAL_FAILURE(launchUntilTheGroupKeyIsHeld());
  ASSERT_NO_FATAL_FAILURE(stopResident());
  EXPECT_EQ(pinsOnDisk().size(), kPins) << "pins in the manifest with their picture after the quit";

  ASSERT_NO_FATAL_FAILURE(startResident());
  ASSERT_NO_FATAL_FAILURE(waitUntilLaunched());
  ASSERT_NO_FATAL_FAILURE(showTheGroupAndSeeEveryPin());
  ASSERT_NO_FATAL_FAILURE(stopResident());
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, PinLaunch, kAllWindowManagers, windowManagerName);

}  // namespace
}  // namespace pin_launch_e2e_test
}  // namespace vex::test
