// The scale ruler's HUD and the history dock as a person meets them: with
// enough history for a dock wide enough to reach the HUD's place, the dock
// stands in front of the ruler along the bottom of the monitor, and the HUD
// (drawn at the lower left of the ruler's full-monitor window) keeps clear of
// it, whether the dock opens over an open ruler or the ruler opens beside an
// open dock. In English at scale 2 (QT_SCALE_FACTOR=2) and in Chinese at
// scale 1 on one monitor, and in Chinese at scale 2 on a desk of a 1920x1080
// monitor with a 3840x2160 one at its right, on either. The dock's place is
// read from the X server, the HUD's from the screen.

#include <QDir>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "e2e/clipboard_owner.h"
#include "e2e/vexmora_e2e.h"
#include "e2e/x11_monitors.h"

namespace ruler_hud_dock_test {

namespace {

using namespace vex::test;

const QColor kBackground(70, 150, 90);
constexpr uint32_t kSuper = 0xffeb, kAlt = 0xffe9, kShift = 0xffe1;
// Copied images in the history: fifteen cards make a dock 1346 points wide,
// wider than the middle of a monitor 1920 points wide (a 1080p one at scale 1,
// a 4K one at scale 2) left free by the HUD at either side.
constexpr int kEntries = 15;

struct Look {
  const char* language;  // LANGUAGE of the resident: the UI language of a first launch
  int scale;             // QT_SCALE_FACTOR
};

class RulerHudAndDock : public VexmoraE2eTest {
 protected:
  int historyEntries() {
    static const QRegularExpression stem(QStringLiteral("^[1-9][0-9]{0,17}_[0-9a-f]{32}\\.png$"));
    int count = 0;
    for (const QString& name : QDir(historyFolder()).entryList({QStringLiteral("*.png")}, QDir::Files))
      count += stem.match(name).hasMatch() ? 1 : 0;
    return count;
  }

  QRect monitor() { return monitor_.isEmpty() ? screenRect() : monitor_; }

  // A fresh resident in that look (its language as at a first launch, the
  // copied images of the history kept), its first-launch settings window
  // closed, and its hot keys answering.
  void startIn(const Look& look) {
    if (residentRunning()) stopResident();
    scale_ = look.scale;
    setResidentEnvironment(QStringLiteral("LANGUAGE"), QString::fromLatin1(look.language));
    setResidentEnvironment(QStringLiteral("QT_SCALE_FACTOR"), QString::number(look.scale));
    forgetFirstLaunch();
    ASSERT_NO_FATAL_FAILURE(startResident());
    if (settingsWindowShown()) {
      ASSERT_NO_FATAL_FAILURE(closeSettingsWindow());
    }
    // The capture hot key answers once launch has finished.
    screen().movePointer(monitor().center().x(), monitor().center().y());
    const auto captureShown = [&] {
      const std::vector<MappedWindow> shown = residentWindows();
      return std::any_of(shown.begin(), shown.end(), [&](const MappedWindow& w) {
        return w.geometry == monitor() && screen().windowTitle(w.id) == QLatin1String(kCaptureWindowTitle);
      });
    };
    ASSERT_TRUE(tapHotKey('a', {kSuper, kShift}, captureShown)) << "the capture hot key never answered";
    tapKey(0xff1b);
    ASSERT_TRUE(waitFor([&] { return !captureShown(); }, 10000)) << "the capture stays after Esc";
  }

  // Images copied in another client until the history holds kEntries.
  void copyImages() {
    ClipboardOwner owner;
    for (int i = historyEntries(); i < kEntries; ++i) {
      ASSERT_TRUE(owner.offerFilledPicture(QSize(120, 90), QColor::fromHsv(24 * i, 200, 220).rgb()));
      ASSERT_TRUE(waitFor(
          [&] {
            owner.serve();
            return historyEntries() == i + 1;
          },
          20000))
          << "copied image " << i << " was not recorded";
    }
  }

  // The dock: the resident's window 102 pt high at the bottom of the monitor.
  std::optional<QRect> dockFrame() {
    const QRect m = monitor();
    for (const MappedWindow& w : residentWindows())
      if (w.geometry.height() == 102 * scale_ && m.contains(w.geometry) && w.geometry.bottom() > m.bottom() - 140 * scale_)
        return w.geometry;
    return std::nullopt;
  }
  // Its width once it shows as many cards as the monitor has room for: a
  // card takes 86 pt, the dock 56 more, and 120 pt of the monitor stay free.
  int fullDockWidth() {
    const int room = int(std::floor((monitor().width() / scale_ - 120) / 86.0));
    return (56 + 86 * std::clamp(room, 1, kEntries)) * scale_;
  }

  // A window of ours covers the monitor (the ruler's panel).
  bool rulerMapped() {
    for (const MappedWindow& w : residentWindows())
      if (w.geometry.contains(monitor())) return true;
    return false;
  }

  static bool hudPixel(QRgb c) { return qGray(c) < 70; }

  // The HUD as the screen shows it: its dark panel 16 pt from the monitor's
  // left edge, found upwards from the monitor's bottom along its left padding
  // (6 pt inside it, where nothing is drawn on it), at least 290 pt wide (its
  // width in pixels).
  std::optional<QRect> hudShown() {
    const QRect m = monitor();
    const int x = m.x() + 22 * scale_;
    const QImage column = screen().grabScreen(QRect(x, m.y(), 1, m.height()));
    if (column.isNull()) return std::nullopt;
    int bottom = -1, top = -1;
    for (int y = column.height() - 1; y >= 0; --y) {
      const bool dark = hudPixel(column.pixel(0, y));
      if (dark && bottom < 0) bottom = y;
      if (!dark && bottom >= 0) {
        top = y + 1;
        break;
      }
    }
    // A panel of the HUD's height (58 pt, its rounded corners cut a little at this column).
    if (bottom < 0 || top < 0 || bottom - top + 1 < 50 * scale_) return std::nullopt;
    return QRect(QPoint(m.x() + 16 * scale_, m.y() + top), QPoint(m.x() + 16 * scale_ + 290 * scale_ - 1, m.y() + bottom));
  }

  // Waits until both show and the HUD lies clear of the dock; fails with what
  // the screen and the server show last.
  void expectHudClearOfDock(const char* state) {
    SCOPED_TRACE(state);
    std::optional<QRect> hud, dock;
    const bool clear = waitFor(
        [&] {
          dock = dockFrame();
          hud = hudShown();
          return dock && hud && !hud->intersects(*dock);
        },
        15000);
    EXPECT_TRUE(clear) << (hud ? "" : "no ruler HUD on the screen; ") << (dock ? "" : "no dock; ") << "HUD "
                       << (hud ? hud->y() : -1) << ".." << (hud ? hud->bottom() : -1) << " from x "
                       << (hud ? hud->x() : -1) << ", dock " << (dock ? dock->x() : -1) << ","
                       << (dock ? dock->y() : -1) << " " << (dock ? dock->width() : -1) << "x"
                       << (dock ? dock->height() : -1);
  }

  // In each look, on each of `monitors` (none: the one screen), the dock over
  // the ruler and the ruler beside the dock.
  void expectHudClearOfDockIn(const std::vector<Look>& looks, const std::vector<QRect>& monitors) {
    QImage plain(screenRect().size(), QImage::Format_RGB32);
    plain.fill(kBackground);
    ASSERT_TRUE(screen().setRootBackground(plain));
    if (!monitors.empty()) {
      ASSERT_TRUE(setX11Monitors(monitors)) << "the server made no desk of monitors";
    }
    // Copied images go to the history (a setting the user turns on).
    ASSERT_NO_FATAL_FAILURE(writeDefaults("<key>ClipboardHistoryEnabled</key><true/>"));
    for (const Look& look : looks) {
      for (const QRect& m : monitors.empty() ? std::vector<QRect>{QRect()} : monitors) {
        monitor_ = m;
        SCOPED_TRACE(std::string(look.language) + " scale " + std::to_string(look.scale) + " on the monitor at " +
                     std::to_string(monitor().x()) + "," + std::to_string(monitor().y()));
        if (!residentRunning() || scale_ != look.scale || language_ != look.language) {
          ASSERT_NO_FATAL_FAILURE(startIn(look));
          language_ = look.language;
        }
        ASSERT_NO_FATAL_FAILURE(copyImages());
        // The ruler and the dock open on the monitor under the pointer.
        screen().movePointer(monitor().right() - 200, monitor().y() + monitor().height() / 3);
        const auto openRuler = [&] {
          ASSERT_TRUE(tapHotKey('r', {kSuper, kAlt}, [&] { return rulerMapped(); })) << "no ruler";
        };
        // The dock with its cards (it may show the listing of before the
        // last copies first, and widens when the new ones are in).
        const auto openDock = [&] {
          ASSERT_TRUE(tapHotKey('h', {kSuper, kShift}, [&] { return dockFrame().has_value(); })) << "no dock";
          ASSERT_TRUE(waitFor([&] { return dockFrame() && dockFrame()->width() == fullDockWidth(); }, 15000))
              << "the dock does not show the copies: " << (dockFrame() ? dockFrame()->width() : -1) << " wide, not "
              << fullDockWidth();
        };
        // The ruler first, then the dock over it.
        ASSERT_NO_FATAL_FAILURE(openRuler());
        ASSERT_TRUE(waitFor([&] { return hudShown().has_value(); }, 15000)) << "no ruler HUD on the screen";
        ASSERT_NO_FATAL_FAILURE(openDock());
        ASSERT_NO_FATAL_FAILURE(expectHudClearOfDock("the dock opened over the ruler"));
        // The hot keys close both again, each awaited.
        ASSERT_TRUE(tapHotKey('h', {kSuper, kShift}, [&] { return !dockFrame(); })) << "the dock stays";
        ASSERT_TRUE(tapHotKey('r', {kSuper, kAlt}, [&] { return !rulerMapped(); })) << "the ruler stays";

        // The dock first, then the ruler beside it.
        ASSERT_NO_FATAL_FAILURE(openDock());
        ASSERT_NO_FATAL_FAILURE(openRuler());
        ASSERT_NO_FATAL_FAILURE(expectHudClearOfDock("the ruler opened beside the dock"));
        ASSERT_TRUE(tapHotKey('h', {kSuper, kShift}, [&] { return !dockFrame(); })) << "the dock stays";
        ASSERT_TRUE(tapHotKey('r', {kSuper, kAlt}, [&] { return !rulerMapped(); })) << "the ruler stays";
      }
    }
    EXPECT_TRUE(residentRunning()) << residentOutput();
  }

  int scale_ = 1;
  std::string language_;
  QRect monitor_;
};

TEST_P(RulerHudAndDock, TheRulerHudKeepsClearOfTheHistoryDock) {
  expectHudClearOfDockIn({{"en_US", 2}, {"zh_CN", 1}}, {});
}

// A 1920x1080 monitor with a 3840x2160 one at its right (a screen of its own,
// 5760x2160): the dock and the ruler on either, each placed in the monitor's
// own coordinates.
class RulerHudAndDockOnADesk : public RulerHudAndDock {};

TEST_P(RulerHudAndDockOnADesk, TheRulerHudKeepsClearOfTheHistoryDockOnEitherMonitor) {
  expectHudClearOfDockIn({{"zh_CN", 2}}, {QRect(0, 0, 1920, 1080), QRect(1920, 0, 3840, 2160)});
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, RulerHudAndDock, kAllWindowManagers, windowManagerName);
INSTANTIATE_TEST_SUITE_P(WindowManagers, RulerHudAndDockOnADesk, kAllWindowManagers, windowManagerName);

}  // namespace

}  // namespace ruler_hud_dock_test
