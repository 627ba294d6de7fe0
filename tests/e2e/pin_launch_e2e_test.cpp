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
  static QString identifierOf(int i) { return QStringLiteral("%1").arg(i + 1, 32, 16, QLatin1Char('0')); }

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

  static void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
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
      const QString base = pinFolder() + QLatin1Char('/') + identifierOf(i) + QStringLiteral(".1");
      ASSERT_NO_FATAL_FAILURE(writeFile(base + QStringLiteral(".png"), png));
      ASSERT_NO_FATAL_FAILURE(writeFile(base + QStringLiteral(".source.png"), png));
      ASSERT_NO_FATAL_FAILURE(writeFile(base + QStringLiteral(".edit"), QByteArray()));  // no items
      const QRect cell = cellOf(i);
      const QString name = identifierOf(i) + QStringLiteral(".1");
      records.append(QVariantMap{{QStringLiteral("image"), name + QStringLiteral(".png")},
                                 {QStringLiteral("group"), QStringLiteral("默认组")},
                                 {QStringLiteral("revision"), qint64(1)},
                                 // Screen points, y up.
                                 {QStringLiteral("x"), double(cell.x())},
                                 {QStringLiteral("y"), double(screenRect().height() - cell.y() - cell.height())},
                                 {QStringLiteral("width"), double(cell.width())},
                                 {QStringLiteral("height"), double(cell.height())},
                                 {QStringLiteral("rotation"), 0.0},
                                 {QStringLiteral("mirrored"), false},
                                 {QStringLiteral("alpha"), 1.0},
                                 {QStringLiteral("cornerRadius"), 0.0},
                                 {QStringLiteral("editableSource"), name + QStringLiteral(".source.png")},
                                 {QStringLiteral("editableState"), name + QStringLiteral(".edit")},
                                 {QStringLiteral("editorWidth"), double(pictureRectOf(i).width())},
                                 {QStringLiteral("editorHeight"), double(pictureRectOf(i).height())},
                                 {QStringLiteral("editableCaptureMode"), qint64(0)},
                                 {QStringLiteral("horizontalLongCapture"), false}});
    }
    const auto manifest = platform::writeBinaryPropertyList(QVariantMap{
        {QStringLiteral("schema"), qint64(1)},
        {QStringLiteral("groups"), QVariantList{QVariantMap{{QStringLiteral("name"), QStringLiteral("默认组")},
                                                            {QStringLiteral("lockSizes"), false}}}},
        {QStringLiteral("currentGroup"), QStringLiteral("默认组")},
        {QStringLiteral("compositions"), QVariantList{}},
        {QStringLiteral("pins"), records}});
    ASSERT_TRUE(manifest.has_value());
    ASSERT_NO_FATAL_FAILURE(writeFile(pinFolder() + QStringLiteral("/manifest.plist"), *manifest));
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
