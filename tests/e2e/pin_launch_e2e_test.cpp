// A start with twenty restored pins, end to end on the real vexmora binary
// (without a window manager and under openbox): the pin-group hot key
// pressed the moment the start holds it shows every pin with its picture
// (with every core busy),
// and a logout the moment the start holds its hot keys keeps every pin for
// the next start. Showing the restored pins writes none of their files again
// (so the quit after it is quick, and a disk without room for a second copy
// loses nothing to a kill at any moment), and pins on the screen whose folder
// was deleted are written again from the screen's copy.

#include "e2e/history_e2e_fixture.h"

#include "platform/data/property_list.h"
#include "support/signal_process.h"
#include "support/small_disk.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>

#include <csignal>
#include <memory>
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

  // A start, then the group shown: every pin on the screen.
  void startAndShowEveryPin() {
    ASSERT_NO_FATAL_FAILURE(launchUntilTheGroupKeyIsHeld());
    ASSERT_NO_FATAL_FAILURE(showTheGroupAndSeeEveryPin());
  }
  // A logout (SIGTERM): the program must exit 0 within `deadline` ms.
  void quitWithin(int deadline) {
    QElapsedTimer timer;
    timer.start();
    ASSERT_TRUE(vex::test::signalProcess(residentPid(), SIGTERM));
    ASSERT_TRUE(waitForResidentExit(60000)) << "vexmora did not end after SIGTERM";
    EXPECT_LE(timer.elapsed(), scaledDeadline(deadline)) << "the quit took " << timer.elapsed() << " ms";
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

TEST_P(PinLaunch, ShowingTheRestoredPinsWritesNoneOfTheirFilesAndTheQuitAfterItIsQuick) {
  ASSERT_NO_FATAL_FAILURE(writePinFolder());
  const QMap<QString, QByteArray> before = pinFiles();
  ASSERT_EQ(before.size(), 3 * kPins);
  ASSERT_NO_FATAL_FAILURE(startAndShowEveryPin());
  ASSERT_NO_FATAL_FAILURE(quitWithin(2000));
  // The same files, byte for byte, and the manifest names every pin by them.
  const QMap<QString, QByteArray> after = pinFiles();
  EXPECT_EQ(after.keys(), before.keys());
  EXPECT_TRUE(after == before) << "the pins' files were written again";
  EXPECT_EQ(pinsOnDisk().size(), kPins);
}

TEST_P(PinLaunch, PinsOnTheScreenWhoseFolderWasDeletedAreWrittenAgainAtTheQuit) {
  ASSERT_NO_FATAL_FAILURE(writePinFolder());
  ASSERT_NO_FATAL_FAILURE(startAndShowEveryPin());
  ASSERT_TRUE(QDir(pinFolder()).removeRecursively());
  ASSERT_NO_FATAL_FAILURE(stopResident());
  EXPECT_EQ(pinsOnDisk().size(), kPins) << "pins in the manifest with their picture after the quit";

  ASSERT_NO_FATAL_FAILURE(startAndShowEveryPin());
  ASSERT_NO_FATAL_FAILURE(stopResident());
}

// The user's data folder on a disk with room for the pins but not for a
// second copy of them.
class PinLaunchOnASmallDisk : public PinLaunch {
 protected:
  QString dataFolder() const { return environment().value(QStringLiteral("XDG_DATA_HOME")) + QStringLiteral("/Vexmora"); }
  void TearDown() override {
    PinLaunch::TearDown();  // the resident ends before its folder goes
    disk_.reset();
  }
  // Mounts the disk with room for the pins and half of them again, and puts
  // the pins' folder on it.
  void mountAndWritePins() {
    ASSERT_NO_FATAL_FAILURE(writePinFolder());
    const QMap<QString, QByteArray> files = pinFiles();
    const QByteArray manifestBytes = readFile(pinPath(QStringLiteral("manifest.plist")));
    qint64 bytes = 0;
    for (const QByteArray& file : files) bytes += file.size();
    ASSERT_TRUE(QDir(pinFolder()).removeRecursively());
    const QByteArray size = QByteArray::number((bytes * 3 / 2 + (1 << 20)) / 1024) + "k";
    disk_ = std::make_unique<SmallDisk>(dataFolder(), size.constData());
    if (!disk_->mounted()) GTEST_SKIP() << "cannot mount a tmpfs for the data folder: " << disk_->error();
    ASSERT_TRUE(QDir().mkpath(pinFolder()));
    for (auto it = files.begin(); it != files.end(); ++it) ASSERT_NO_FATAL_FAILURE(writeFile(pinPath(it.key()), it.value()));
    ASSERT_NO_FATAL_FAILURE(writeFile(pinPath(QStringLiteral("manifest.plist")), manifestBytes));
  }
  // The moments of the kill after the key: at once, once a pin shows, once
  // every pin shows, and once the folder changed after that (a rewrite on
  // its way), or a while later when it does not.
  enum class Moment { AtTheKey, FirstPinShown, EveryPinShown, FolderChanged };
  // A start of the pins on the small disk, the group key, a kill at `moment`;
  // the next start shows every pin, and the files are the same after its quit.
  void killAtAndBringBackEveryPin(Moment moment) {
    ASSERT_NO_FATAL_FAILURE(mountAndWritePins());
    if (IsSkipped()) return;
    const QMap<QString, QByteArray> original = pinFiles();
    ASSERT_NO_FATAL_FAILURE(launchUntilTheGroupKeyIsHeld());
    const QStringList names = QDir(pinFolder()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    tapKey('h', {kSuper});
    if (moment == Moment::FirstPinShown) waitFor([&] { return !pinsShown().empty(); }, 30000);
    if (moment >= Moment::EveryPinShown) waitFor([&] { return pinsShown().size() == size_t(kPins); }, 30000);
    if (moment == Moment::FolderChanged) {
      waitFor([&] { return QDir(pinFolder()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot) != names; },
              scaledDeadline(5000));
    }
    ASSERT_NO_FATAL_FAILURE(killResident());
    EXPECT_EQ(pinsOnDisk().size(), kPins) << "pins in the manifest with their picture after the kill";

    ASSERT_NO_FATAL_FAILURE(startAndShowEveryPin());
    ASSERT_NO_FATAL_FAILURE(stopResident());
    EXPECT_TRUE(pinFiles() == original) << "the pins' files changed";
  }
  std::unique_ptr<SmallDisk> disk_;
};

// Each moment from the pins as a quit left them, in a home of its own, so
// that the moments run as entries beside each other.
TEST_P(PinLaunchOnASmallDisk, AKillAtTheKeyBringsBackEveryPin) { killAtAndBringBackEveryPin(Moment::AtTheKey); }
TEST_P(PinLaunchOnASmallDisk, AKillOnceAPinShowsBringsBackEveryPin) { killAtAndBringBackEveryPin(Moment::FirstPinShown); }
TEST_P(PinLaunchOnASmallDisk, AKillOnceEveryPinShowsBringsBackEveryPin) {
  killAtAndBringBackEveryPin(Moment::EveryPinShown);
}
TEST_P(PinLaunchOnASmallDisk, AKillOnceTheFolderChangedBringsBackEveryPin) {
  killAtAndBringBackEveryPin(Moment::FolderChanged);
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, PinLaunch, kAllWindowManagers, windowManagerName);
INSTANTIATE_TEST_SUITE_P(WindowManagers, PinLaunchOnASmallDisk, kAllWindowManagers, windowManagerName);

}  // namespace
}  // namespace pin_launch_e2e_test
}  // namespace vex::test
