// A pinned capture edited again inside its pin, end to end on the real
// vexmora binary (without a window manager and under openbox): the pin's menu
// opened by a right click, its "再次编辑" row taken, a brush stroke dragged
// across the pin, the toolbar's Pin clicked; the stroke is then part of the
// pin's pixels on the screen, and still is after the program quits and starts
// again.

#include "e2e/pin_e2e_fixture.h"
#include "support/slowness.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace vex::test {
namespace pin_editing_test {
namespace {

// Keysyms.
constexpr uint32_t kEscape = 0xff1b, kSuper = 0xffeb;

// A calm grey picture: the default red of new annotations stands out from all of it.
QImage calmBackground(QSize size) {
  QImage image(size, QImage::Format_RGB32);
  for (int y = 0; y < size.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < size.width(); ++x) line[x] = qRgb(120 + (x % 7), 124 + (y % 5), 128 + ((x + y) % 3));
  }
  return image;
}

// The default annotation colour, antialiased edges included.
bool reddish(QRgb c) { return qRed(c) > 170 && qGreen(c) < 110 && qBlue(c) < 110 && qRed(c) - qGreen(c) > 90; }

class PinEditing : public PinE2eTest {
 protected:
  void SetUp() override {
    PinE2eTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(screen().setRootBackground(calmBackground(screenRect().size())));
  }

  std::optional<MappedWindow> pinWindow(int milliseconds = 8000) { return pinWindowOf(selection_, milliseconds); }

  // Right-clicks the pin near its corner and takes the menu's row (counted from 1) by keys.
  void pickPinMenuRow(int row) { PinE2eTest::pickPinMenuRow(selection_.topLeft() + QPoint(20, 20), row); }

  // Reddish pixels along the stroke's row inside the pin.
  int strokePixelsShown() {
    const QImage row = screen().grabScreen(QRect(QPoint(selection_.x() + 40, strokeY_ - 3), QSize(300, 7)));
    if (row.isNull()) return 0;
    int count = 0;
    for (int x = 0; x < row.width(); ++x) {
      bool any = false;
      for (int y = 0; y < row.height() && !any; ++y) any = reddish(row.pixel(x, y));
      count += any ? 1 : 0;
    }
    return count;
  }

  bool noReddishAbove() {
    const QRect above(QPoint(selection_.x() + 40, selection_.y() + 10), QSize(300, 20));
    return fractionShown(above, [](QPoint, QRgb c) { return reddish(c); }) == 0;
  }

  void editPinWithAStroke() {
    // Rows of an image pin's menu: "复制图片", then "再次编辑".
    ASSERT_NO_FATAL_FAILURE(pickPinMenuRow(2));
    ASSERT_TRUE(toolbarWindow().has_value()) << "no editor toolbar under the pin";
    ASSERT_TRUE(clickToolbarAction("brush"));
    // Stroke across the pin, away from the palette under the toolbar.
    drag(QRect(QPoint(selection_.x() + 40, strokeY_), QPoint(selection_.x() + 340, strokeY_)));
    ASSERT_TRUE(waitFor([&] { return strokePixelsShown() > 200; }, 15000)) << "the stroke does not show in the editor";
    ASSERT_TRUE(clickToolbarAction("pin"));
    ASSERT_TRUE(waitFor([&] { return !toolbarWindow(0).has_value(); }, 15000)) << "the editor stays open after Pin";
  }

  const QRect selection_{QPoint(300, 200), QSize(420, 240)};
  const int strokeY_ = 200 + 120;
};

TEST_P(PinEditing, AStrokeDrawnInThePinStaysInItsPixelsAndAfterARestart) {
  ASSERT_NO_FATAL_FAILURE(startResident());
  ASSERT_NO_FATAL_FAILURE(pinWithToolbar(selection_));
  ASSERT_EQ(strokePixelsShown(), 0);
  ASSERT_NO_FATAL_FAILURE(editPinWithAStroke());

  // The editor is gone: the pin itself shows the stroke, at the same place.
  EXPECT_TRUE(pinWindow().has_value()) << "the pin moved or closed";
  EXPECT_TRUE(waitFor([&] { return strokePixelsShown() > 200; }, 15000)) << "the pin does not show the stroke";
  EXPECT_TRUE(noReddishAbove());

  // Quit and start again: the edited pin comes back with its group.
  stopResident();
  EXPECT_EQ(strokePixelsShown(), 0) << "the pin left with the program";
  ASSERT_NO_FATAL_FAILURE(startResident());
  // The hot keys are known to be grabbed once a capture opens and closes by keys.
  ASSERT_TRUE(openCapture());
  tapKey(kEscape);
  ASSERT_TRUE(waitFor([&] { return captureWindows().empty(); }, 15000)) << "Esc does not close the capture";
  tapKey('h', {kSuper});
  EXPECT_TRUE(waitFor([&] { return strokePixelsShown() > 200; }, 15000)) << "the restored pin lost the stroke";
  EXPECT_TRUE(pinWindow().has_value());
  EXPECT_TRUE(residentRunning()) << residentOutput();
}

// Esc ends the editor in the pin; a second Esc right after it, as a person
// presses twice to be sure, leaves the pin and its files: only the pin holds
// what was edited in it.
TEST_P(PinEditing, TwoQuickEscAfterAnEditInPlaceLeaveThePinAndItsFiles) {
  ASSERT_NO_FATAL_FAILURE(startResident());
  ASSERT_NO_FATAL_FAILURE(pinWithToolbar(selection_));
  const QDir pins(environment().value(QStringLiteral("XDG_DATA_HOME")) + QStringLiteral("/Vexmora/PinGroups"));
  const auto pictures = [&] { return pins.entryList({QStringLiteral("*.png")}, QDir::Files); };
  ASSERT_TRUE(waitFor([&] { return !pictures().isEmpty(); }, 20000)) << "the pin's picture is not written";
  // Rows of an image pin's menu: "复制图片", then "再次编辑".
  ASSERT_NO_FATAL_FAILURE(pickPinMenuRow(2));
  ASSERT_TRUE(toolbarWindow().has_value()) << "no editor toolbar under the pin";
  tapKey(kEscape);
  tapKey(kEscape);
  ASSERT_TRUE(waitFor([&] { return !toolbarWindow(0).has_value(); }, 15000)) << "Esc does not end the editor";
  // A key the pin answers on the screen after both: R turns it upright, so
  // the second Esc has been handled by then.
  tapKey('r');
  const auto turned = [&](const MappedWindow& w) {
    return std::abs(w.geometry.width() - selection_.height() - 20) <= 4 &&
           std::abs(w.geometry.height() - selection_.width() - 20) <= 4;
  };
  EXPECT_TRUE(waitForResidentWindow(turned, 15000).has_value())
      << "the pin closed with the second Esc, or R did not reach it";
  EXPECT_FALSE(pictures().isEmpty()) << "the pin's files were deleted";
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, PinEditing, kAllWindowManagers, windowManagerName);

// The file manager's "Use Vexmora Pin" runs vexmora-pin-files with the chosen
// files: a separate process that hands them to the resident.
class PinFilesHelper : public PinE2eTest {
 protected:
  // Runs the helper; its exit code and what it said on stderr.
  std::pair<int, QString> runHelper(const QStringList& arguments) {
    QProcess helper;
    helper.setProcessEnvironment(environment());
    helper.setWorkingDirectory(homePath());
    helper.start(QStringLiteral(VEXMORA_PIN_FILES), arguments);
    if (!helper.waitForFinished(vex::test::scaledDeadline(40000))) return {-1, QStringLiteral("did not finish")};
    return {helper.exitCode(), QString::fromLocal8Bit(helper.readAllStandardError())};
  }

  // A piece of the pattern saved as picture.png in the home folder.
  QRect savePicture() {
    const QRect part(QPoint(480, 96), QSize(240, 160));
    QImage picture(part.size(), QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
      for (int x = 0; x < picture.width(); ++x) picture.setPixel(x, y, patternColor(part.x() + x, part.y() + y));
    EXPECT_TRUE(picture.save(homePath() + QStringLiteral("/picture.png"), "PNG"));
    return part;
  }

  // Waits until the picture of `part` shows pinned at the centre of the screen.
  bool pictureShownPinned(const QRect& part) {
    const QSize size = screenRect().size();
    const QRect expected(QPoint((size.width() - part.width()) / 2, (size.height() - part.height()) / 2), part.size());
    const QRect probe(expected.center() - QPoint(30, 20), QSize(60, 40));
    const auto pinned = [&](QPoint p, QRgb c) {
      const QPoint source = part.topLeft() + (p - expected.topLeft());
      return (c & 0xFFFFFF) == (patternColor(source.x(), source.y()) & 0xFFFFFF);
    };
    return waitFor([&] { return fractionShown(probe, pinned) > 0.95; }, 15000);
  }

  // The history entries' own pictures (<milliseconds>_<identifier>.png).
  QStringList historyPictures() {
    static const QRegularExpression stem(QStringLiteral("^[1-9][0-9]{0,17}_[0-9a-f]{32}\\.png$"));
    QStringList pictures;
    for (const QString& name : QDir(historyFolder()).entryList({QStringLiteral("*.png")}, QDir::Files))
      if (stem.match(name).hasMatch()) pictures << name;
    return pictures;
  }
};

TEST_P(PinFilesHelper, APictureHandedOverByTheHelperIsPinnedAndRefusalsAreSaid) {
  ASSERT_TRUE(showPlainDesktop());
  const QRect part = savePicture();
  // Without a resident the helper says so.
  const auto [earlyCode, earlyText] = runHelper({QStringLiteral("picture.png")});
  EXPECT_EQ(earlyCode, 1);
  EXPECT_TRUE(earlyText.contains(QStringLiteral("not running"))) << earlyText.toStdString();

  ASSERT_NO_FATAL_FAILURE(startResident());

  // More than 256 paths: refused with the reason, nothing pinned.
  QStringList many;
  for (int i = 0; i < 257; ++i) many << QStringLiteral("picture.png");
  const auto [manyCode, manyText] = runHelper(many);
  EXPECT_EQ(manyCode, 1);
  EXPECT_TRUE(manyText.contains(QStringLiteral("256"))) << manyText.toStdString();

  // A relative path, as a file manager may pass it, resolved in the helper's
  // folder. The launch is over (its settings window shows), so the resident
  // takes the hand-over at once.
  screen().movePointer(200, 200);
  const auto [code, text] = runHelper({QStringLiteral("picture.png")});
  ASSERT_EQ(code, 0) << text.toStdString();
  EXPECT_TRUE(pictureShownPinned(part)) << "the picture handed over is not pinned at the centre of the screen";
  EXPECT_TRUE(residentRunning()) << residentOutput();
}

TEST_P(PinFilesHelper, HostilePathsAreRefusedByTheHelperAndAgainByTheResident) {
  ASSERT_TRUE(showPlainDesktop());
  ASSERT_NO_FATAL_FAILURE(startResident());
  const QRect part = savePicture();
  const QString fifo = homePath() + QStringLiteral("/fifo");
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  struct Case {
    QString path;
    const char* reason;
  };
  std::vector<Case> cases = {
      {QStringLiteral("/proc/self/mem"), "system paths are refused"},
      {QStringLiteral("/dev/zero"), "device and network paths are refused"},
      {QStringLiteral("/tmp/") + QString(100 * 1024, QLatin1Char('m')), "path too long"},
      {fifo, "not a regular file or folder"},
  };
  if (::geteuid() != 0) cases.push_back({QStringLiteral("/etc/shadow"), "not readable"});
  for (const Case& c : cases) {
    const auto [code, text] = runHelper({c.path});
    EXPECT_EQ(code, 1) << c.path.left(40).toStdString();
    EXPECT_TRUE(text.startsWith(QStringLiteral("vexmora-pin-files: ") + QLatin1String(c.reason)))
        << text.left(200).toStdString();
  }
  // A sender that skips the helper: the resident judges the paths itself and
  // pins nothing of a request that names one it refuses.
  QProcess gdbus;
  gdbus.setProcessEnvironment(environment());
  gdbus.start(QStringLiteral("gdbus"),
              {"call", "--session", "--dest", "com.vexmora.Vexmora", "--object-path",
               "/com/vexmora/Vexmora/SingleInstance", "--method", "com.vexmora.Vexmora.SingleInstance.Notify",
               "com.vexmora.Vexmora.pin-selected-files",
               QStringLiteral("{'paths': <['%1', '/proc/self/mem', '/dev/zero']>, 'responseName': <'r'>}")
                   .arg(homePath() + QStringLiteral("/picture.png"))});
  ASSERT_TRUE(gdbus.waitForFinished(vex::test::scaledDeadline(10000)));
  EXPECT_EQ(gdbus.exitCode(), 0) << gdbus.readAllStandardError().toStdString();

  // Handed over by the helper after it, the picture alone is pinned and recorded.
  screen().movePointer(200, 200);
  const auto [code, text] = runHelper({QStringLiteral("picture.png")});
  ASSERT_EQ(code, 0) << text.toStdString();
  EXPECT_TRUE(pictureShownPinned(part));
  ASSERT_TRUE(waitFor([&] { return !historyPictures().isEmpty(); }, 15000)) << "the pin was not recorded";
  EXPECT_EQ(historyPictures().size(), 1) << historyPictures().join(' ').toStdString();
  EXPECT_TRUE(residentRunning()) << residentOutput();
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, PinFilesHelper, kAllWindowManagers, windowManagerName);

}  // namespace
}  // namespace pin_editing_test
}  // namespace vex::test
