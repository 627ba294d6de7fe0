// A right-click on a pin opens its menu at the click: its top-left corner at
// the pointer, flipped to the other side of the pointer where it does not fit
// on the pointer's monitor, and shifted only as much as it must where it fits
// on neither side. On a desk of a 1920x1080 monitor beside a 2560x1440 one,
// at scale 1 and 2, on a file-list pin the clipboard's file makes, clicked
// high, in the middle (y 500) and low on the pin. The menu is seen as a
// person sees it: a mapped window of ours, its rows drawn on the screen.

#include "e2e/capture_placement_fixture.h"

#include <QFile>
#include <QUrl>

#include <algorithm>
#include <set>
#include <string>

namespace vex::test {
namespace pin_menu_desk_test {
namespace {

constexpr uint32_t kEscape = 0xff1b;
constexpr QRect kSmall{0, 0, 1920, 1080}, kLarge{1920, 0, 2560, 1440};

std::string describe(const QRect& r) {
  return std::to_string(r.width()) + "x" + std::to_string(r.height()) + "+" + std::to_string(r.x()) + "+" +
         std::to_string(r.y());
}

// Where a menu of `extent` opened at `click` starts along one axis of a
// monitor spanning [low, high): at the click; else ending at it; else as near
// the click's side as the monitor allows.
int expectedStart(int click, int extent, int low, int high) {
  if (click + extent <= high) return click;
  if (click - extent >= low) return click - extent;
  return std::max(low, high - extent);
}

struct Case {
  const char* name;
  QRect monitor;
  int scale;
};

class PinMenuOnADesk : public CapturePlacementTest {
 protected:
  void SetUp() override {
    CapturePlacementTest::SetUp();
    setDesk({kSmall, kLarge});
  }

  // The file-list pin the pin hot key makes of a copied file, centred on the
  // monitor under the pointer.
  std::optional<MappedWindow> pinAFileOn(const QRect& m) {
    const QString file = homePath() + QStringLiteral("/notes.txt");
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write("a few notes\n") < 0) return std::nullopt;
    out.close();
    putOnTheClipboard(QUrl::fromLocalFile(file).toEncoded() + "\r\n", QStringLiteral("text/uri-list"));
    std::set<uint32_t> before;
    for (const MappedWindow& w : residentWindows()) before.insert(w.id);
    screen().movePointer(m.center().x(), m.center().y());
    // Tapped once the resident holds the hot key: right after a restart it
    // may not have grabbed it yet, and a tap then reaches another window.
    std::optional<MappedWindow> pin;
    tapHotKey('v', {0xffeb, 0xffe1}, [&] {  // Super+Shift+V
      for (const MappedWindow& w : residentWindows())
        if (!before.count(w.id) && m.contains(w.geometry) && w.geometry.width() > 600 * look_.scale) pin = w;
      return pin.has_value();
    });
    return pin;
  }

  // The menu one right-click at `at` opens, once its first rows are drawn.
  std::optional<MappedWindow> menuAt(QPoint at, uint32_t pin) {
    std::set<uint32_t> before;
    for (const MappedWindow& w : residentWindows()) before.insert(w.id);
    screen().movePointer(at.x() - 1, at.y());
    screen().movePointer(at.x(), at.y());
    screen().click(at, 3);
    std::optional<MappedWindow> menu = waitForResidentWindow(
        [&](const MappedWindow& w) { return w.id != pin && !before.count(w.id) && w.geometry.height() > 60; },
        15000);
    if (!menu) return std::nullopt;
    const QRect rows(menu->geometry.topLeft() + QPoint(8, 8),
                     QSize(std::min(120, menu->geometry.width() - 16), std::min(120, menu->geometry.height() - 16)));
    if (!waitFor([&] { return fractionShown(rows, [](QPoint, QRgb c) { return qGray(c) > 150; }) > 0.5; }, 15000))
      return std::nullopt;
    return menu;
  }
};

TEST_P(PinMenuOnADesk, TheMenuOpensAtTheClickOnItsMonitor) {
  ASSERT_NO_FATAL_FAILURE(setPatternBackground());
  const Case cases[] = {
      {"the 1920x1080 monitor at scale 2", kSmall, 2},
      {"the 2560x1440 monitor at scale 2", kLarge, 2},
      {"the 1920x1080 monitor at scale 1", kSmall, 1},
      {"the 2560x1440 monitor at scale 1", kLarge, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (look_.scale != c.scale || !residentRunning()) {
      ASSERT_NO_FATAL_FAILURE(startIn(Look{"en_US", c.scale}));
    }
    selectOn(c.monitor);
    const std::optional<MappedWindow> pin = pinAFileOn(c.monitor);
    ASSERT_TRUE(pin) << "no file-list pin on " << c.name;
    const QRect p = pin->geometry;
    // High on the pin, at y 500 (on it at every scale here), and low on it.
    for (const int y : {p.top() + 30, 500, p.bottom() - 30}) {
      if (y < p.top() + 20 || y > p.bottom() - 20) continue;
      const QPoint at(p.left() + p.width() / 3, y);
      SCOPED_TRACE("clicked at " + std::to_string(at.x()) + "," + std::to_string(at.y()) + " on the pin " +
                   describe(p));
      const std::optional<MappedWindow> menu = menuAt(at, pin->id);
      ASSERT_TRUE(menu) << "the right-click opens no menu";
      const QRect shown = menu->geometry;
      const QRect& m = c.monitor;
      const QPoint expected(expectedStart(at.x(), shown.width(), m.left(), m.right() + 1),
                            expectedStart(at.y(), shown.height(), m.top(), m.bottom() + 1));
      EXPECT_TRUE(m.contains(shown)) << "the menu " << describe(shown) << " leaves its monitor " << describe(m);
      EXPECT_LE((shown.topLeft() - expected).manhattanLength(), 4)
          << "the menu " << describe(shown) << " opens away from the click; expected at " << expected.x() << ","
          << expected.y();
      tapKey(kEscape);
      ASSERT_TRUE(waitFor([&] { return !screen().isViewable(menu->id); }, 15000)) << "the menu stays open";
    }
    // The pin goes with its own Esc, so the next case's pin is alone.
    screen().click(QPoint(p.left() + 40, p.center().y()));
    tapKey(kEscape);
    ASSERT_TRUE(waitFor([&] { return !screen().isViewable(pin->id); }, 15000)) << "the pin stays after Esc";
  }
  EXPECT_TRUE(residentRunning()) << residentOutput();
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, PinMenuOnADesk, kAllWindowManagers, windowManagerName);

}  // namespace
}  // namespace pin_menu_desk_test
}  // namespace vex::test
