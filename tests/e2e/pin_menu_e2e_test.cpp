// The pin's menu end to end on the real vexmora binary (without a window
// manager and under openbox): a pinned capture is right-clicked and its rows
// are taken by keys as a person would. Copying puts the pinned picture on the
// clipboard (read back by another client); rotating turns the pin on the
// screen and back; "左对齐" lines the pin up with the screen's left edge; the
// size lock is written to the pin-group manifest; hiding takes the pin off
// the screen until "显示贴图组" shows every group again; discarding removes
// the pins and their files.

#include "e2e/pin_e2e_fixture.h"

#include "platform/data/property_list.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageReader>


namespace vex::test {
namespace pin_menu_e2e_test {
namespace {

// Rows of a pinned capture's menu, counted from 1 (separators are skipped by the keys).
constexpr int kCopyImage = 1, kRotateClockwise = 5, kRotateCounterclockwise = 6, kAlignAndDistribute = 9,
              kHidePin = 10, kShowPinGroups = 12, kDiscard = 13;

bool samePixel(QRgb a, QRgb b) { return (a & 0xFFFFFF) == (b & 0xFFFFFF); }

class PinMenu : public PinE2eTest {
 protected:
  void SetUp() override {
    PinE2eTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_NO_FATAL_FAILURE(setPatternBackground());
  }

  QString pinGroupFolder() const {
    return environment().value(QStringLiteral("XDG_DATA_HOME")) + QStringLiteral("/Vexmora/PinGroups");
  }
  QVariantMap manifest() const {
    QFile file(pinGroupFolder() + QStringLiteral("/manifest.plist"));
    if (!file.open(QIODevice::ReadOnly)) return {};
    const auto root = platform::readPropertyList(file.readAll());
    return root ? root->toMap() : QVariantMap();
  }
  QStringList pinFiles() const {
    return QDir(pinGroupFolder()).entryList({QStringLiteral("*.png")}, QDir::Files);
  }

  // The pin's window (frame) of the given size, wherever it is.
  std::optional<MappedWindow> pinOfSize(QSize size, int milliseconds = 15000) {
    return waitForResidentWindow(
        [&](const MappedWindow& w) {
          return std::abs(w.geometry.width() - size.width()) <= 2 && std::abs(w.geometry.height() - size.height()) <= 2;
        },
        milliseconds);
  }

  // Share of a rectangle of the screen that shows the captured picture, the
  // screen point p showing the source pixel source(p).
  // With a tolerance, a channel may differ by that much (a turned picture is resampled).
  double shownFromSource(const QRect& rect, const std::function<QPoint(QPoint)>& source, int tolerance = 0) {
    return fractionShown(rect, [&](QPoint p, QRgb c) {
      const QPoint s = source(p);
      const QRgb want = patternColor(s.x(), s.y());
      if (tolerance == 0) return samePixel(c, want);
      return std::abs(qRed(c) - qRed(want)) <= tolerance && std::abs(qGreen(c) - qGreen(want)) <= tolerance &&
             std::abs(qBlue(c) - qBlue(want)) <= tolerance;
    });
  }

  void pinSelectionWithToolbar() {
    ASSERT_NO_FATAL_FAILURE(pinWithToolbar(selection_));
    // From now on the pin's pixels stand out from a plain desktop.
    ASSERT_TRUE(showPlainDesktop());
    ASSERT_TRUE(waitFor([&] { return shownFromSource(probe(selection_), [](QPoint p) { return p; }) > 0.95; }, 15000))
        << "the pin does not show the captured picture";
  }

  QSize frameSize() const { return selection_.size() + QSize(20, 20); }
  static QRect probe(const QRect& content) { return QRect(content.center() - QPoint(40, 30), QSize(80, 60)); }

  const QRect selection_{QPoint(300, 200), QSize(420, 240)};
};

TEST_P(PinMenu, CopyRotateAlignAndLockFromThePinMenu) {
  ASSERT_NO_FATAL_FAILURE(startResident());
  ASSERT_NO_FATAL_FAILURE(pinSelectionWithToolbar());
  const QPoint centre = selection_.center();

  // "复制图片": another client reads the pinned picture from the clipboard.
  ASSERT_NO_FATAL_FAILURE(pickPinMenuRow(centre, kCopyImage));
  QImage copied;
  ASSERT_TRUE(waitFor(
      [&] {
        QByteArray png = readClipboard(QStringLiteral("image/png"));
        QBuffer buffer(&png);
        copied = QImageReader(&buffer, "png").read();
        return copied.size() == selection_.size();
      },
      10000))
      << "no picture of the pin's size on the clipboard";
  int same = 0;
  for (int y = 0; y < copied.height(); y += 7)
    for (int x = 0; x < copied.width(); x += 7)
      same += samePixel(copied.pixel(x, y), patternColor(selection_.x() + x, selection_.y() + y));
  EXPECT_GT(same, (copied.width() / 7) * (copied.height() / 7) * 9 / 10) << "the clipboard's picture is another";

  // "顺时针旋转 90°": the pin turns about its centre; its top row now shows the picture's left column, bottom up.
  ASSERT_NO_FATAL_FAILURE(pickPinMenuRow(centre, kRotateClockwise));
  // A window manager may apply the new size and place in two steps: wait for both.
  const auto turned = waitForResidentWindow(
      [&](const MappedWindow& w) {
        return w.geometry.size() == frameSize().transposed() && (w.geometry.center() - centre).manhattanLength() <= 3;
      },
      15000);
  ASSERT_TRUE(turned.has_value()) << "the pin did not turn about its centre";
  const QRect turnedContent = turned->geometry.adjusted(10, 10, -10, -10);
  auto clockwise = [&] {
    return shownFromSource(probe(turnedContent), [&](QPoint p) {
      const QPoint local = p - turnedContent.topLeft();
      return selection_.topLeft() + QPoint(local.y(), selection_.height() - 1 - local.x());
    }, 24);
  };
  auto counterclockwise = [&] {
    return shownFromSource(probe(turnedContent), [&](QPoint p) {
      const QPoint local = p - turnedContent.topLeft();
      return selection_.topLeft() + QPoint(selection_.width() - 1 - local.y(), local.x());
    }, 24);
  };
  EXPECT_TRUE(waitFor([&] { return clockwise() > 0.8; }, 15000))
      << "the turned pin does not show the picture turned clockwise: " << clockwise() << " clockwise, "
      << counterclockwise() << " counterclockwise";
  // "逆时针旋转 90°" turns it back.
  ASSERT_NO_FATAL_FAILURE(pickPinMenuRow(centre, kRotateCounterclockwise));
  ASSERT_TRUE(pinOfSize(frameSize()).has_value()) << "the pin did not turn back";
  EXPECT_TRUE(waitFor([&] { return shownFromSource(probe(selection_), [](QPoint p) { return p; }) > 0.95; }, 15000));

  // "对齐与均分" → "锁定大小（禁止缩放）": the lock is stored with the group.
  ASSERT_NO_FATAL_FAILURE(pickPinMenuRow(centre, kAlignAndDistribute, 1));
  EXPECT_TRUE(waitFor(
      [&] {
        const QVariantList groups = manifest().value(QStringLiteral("groups")).toList();
        return !groups.isEmpty() && groups.first().toMap().value(QStringLiteral("lockSizes")).toBool();
      },
      10000))
      << "the size lock is not in the manifest";

  // "对齐与均分" → "左对齐": the pin's picture starts at the screen's left edge, at the same height.
  ASSERT_NO_FATAL_FAILURE(pickPinMenuRow(centre, kAlignAndDistribute, 2));
  const QRect aligned(QPoint(0, selection_.y()), selection_.size());
  EXPECT_TRUE(waitFor(
      [&] {
        return shownFromSource(probe(aligned), [&](QPoint p) { return p + QPoint(selection_.x(), 0); }) > 0.95;
      },
      15000))
      << "the pin is not aligned to the left edge";
  EXPECT_TRUE(residentRunning()) << residentOutput();
}

TEST_P(PinMenu, HiddenPinComesBackWithItsGroupAndADiscardedPinLeavesNoFiles) {
  ASSERT_NO_FATAL_FAILURE(startResident());
  ASSERT_NO_FATAL_FAILURE(pinSelectionWithToolbar());
  const QPoint centre = selection_.center();
  ASSERT_TRUE(waitFor([&] { return !pinFiles().isEmpty(); }, 15000)) << "the pin's picture is not written";

  // "隐藏贴图": the pin leaves the screen.
  ASSERT_NO_FATAL_FAILURE(pickPinMenuRow(centre, kHidePin));
  EXPECT_TRUE(waitFor([&] { return shownFromSource(probe(selection_), [](QPoint p) { return p; }) < 0.05; }, 15000))
      << "the hidden pin stays on the screen";

  // A second pin's "显示贴图组" brings back every hidden pin.
  const QRect second(QPoint(760, 520), QSize(200, 120));
  ASSERT_NO_FATAL_FAILURE(setPatternBackground());
  ASSERT_NO_FATAL_FAILURE(pinWithToolbar(second));
  ASSERT_TRUE(showPlainDesktop());
  ASSERT_TRUE(waitFor([&] { return shownFromSource(probe(second), [](QPoint p) { return p; }) > 0.95; }, 15000));
  ASSERT_NO_FATAL_FAILURE(pickPinMenuRow(second.center(), kShowPinGroups));
  EXPECT_TRUE(waitFor([&] { return shownFromSource(probe(selection_), [](QPoint p) { return p; }) > 0.95; }, 15000))
      << "the hidden pin does not come back with its group";

  // "销毁" on both: the pins leave the screen, the manifest and the folder.
  ASSERT_NO_FATAL_FAILURE(pickPinMenuRow(second.center(), kDiscard));
  ASSERT_NO_FATAL_FAILURE(pickPinMenuRow(centre, kDiscard));
  EXPECT_TRUE(waitFor([&] { return shownFromSource(probe(selection_), [](QPoint p) { return p; }) < 0.05; }, 15000));
  EXPECT_TRUE(waitFor(
      [&] {
        const QVariantMap m = manifest();
        return m.contains(QStringLiteral("pins")) && m.value(QStringLiteral("pins")).toList().isEmpty() &&
               pinFiles().isEmpty();
      },
      15000))
      << "the discarded pins' files stay: " << pinFiles().join(QLatin1Char(' ')).toStdString();
  EXPECT_TRUE(residentRunning()) << residentOutput();
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, PinMenu, kAllWindowManagers, windowManagerName);

}  // namespace
}  // namespace pin_menu_e2e_test
}  // namespace vex::test
