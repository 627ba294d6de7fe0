// The desktop tools end to end: the real vexmora binary on a private Xvfb and
// D-Bus session with a fresh HOME. Super+Alt+R, Super+Alt+C and Super+Alt+M
// (pressed through XTest) open the scale ruler, the caliper and the angle
// measure; each is found drawn on the screen (a grab of the root window shows
// the tool's own pixels at its place over a plain background), is clicked or
// dragged, and Esc closes it again, twice over; without a window manager and
// under openbox.

#include <cstdlib>

#include "e2e/vexmora_e2e.h"

namespace desktop_tools_hotkeys_test {

namespace {

using vex::test::MappedWindow;
using vex::test::waitFor;

// X keycodes of the letters (evdev positions + 8).
constexpr uint8_t kKeyR = 19 + 8, kKeyC = 46 + 8, kKeyM = 50 + 8;
const QColor kBackground(70, 150, 90);


struct ToolCase {
  const char* name;
  uint8_t key;
  // A place where the tool always draws, for a screen of the size.
  QPoint (*probe)(QSize screen);
};

const ToolCase kTools[] = {
    // The HUD at the lower left.
    {"scale ruler", kKeyR, [](QSize s) { return QPoint(100, s.height() - 40); }},
    // The long arm, right of the corner and inside the band.
    {"caliper", kKeyC,
     [](QSize s) {
       const int longLength = 2 * s.height() / 3;
       const int originX = (s.width() - longLength) / 2;
       const int originY = static_cast<int>((s.height() - s.height() / 3) * 0.42);
       return QPoint(originX + longLength / 2, originY + 30);
     }},
    // The hint panel at the top centre.
    {"angle measure", kKeyM, [](QSize s) { return QPoint(s.width() / 2, 81); }},
};

class DesktopToolsHotkeys : public vex::test::VexmoraE2eTest {
 protected:
  void SetUp() override {
    VexmoraE2eTest::SetUp();
    if (HasFatalFailure()) return;
    QImage plain(screen_.screenSize(), QImage::Format_RGB32);
    plain.fill(kBackground);
    ASSERT_TRUE(screen_.setRootBackground(plain));
    ASSERT_NO_FATAL_FAILURE(startResident());
    // The probes read the plain desktop in the middle of the screen, where the
    // first launch's settings window stands.
    ASSERT_NO_FATAL_FAILURE(closeSettingsWindow());
  }

  // The screen at the point differs clearly from the plain background.
  bool toolDrawnAt(QPoint p) {
    const QImage shown = screen_.grabScreen(QRect(p - QPoint(2, 2), QSize(5, 5)));
    if (shown.isNull()) return false;
    int differing = 0;
    for (int y = 0; y < shown.height(); ++y) {
      for (int x = 0; x < shown.width(); ++x) {
        const QColor c = shown.pixelColor(x, y);
        if (std::abs(c.red() - kBackground.red()) + std::abs(c.green() - kBackground.green()) +
                std::abs(c.blue() - kBackground.blue()) > 60) {
          ++differing;
        }
      }
    }
    return differing >= 20;
  }

  bool backgroundAt(QPoint p) {
    const QImage shown = screen_.grabScreen(QRect(p, QSize(1, 1)));
    if (shown.isNull()) return false;
    const QColor c = shown.pixelColor(0, 0);
    return std::abs(c.red() - kBackground.red()) + std::abs(c.green() - kBackground.green()) +
               std::abs(c.blue() - kBackground.blue()) <= 6;
  }

  // A full-screen window of ours is mapped.
  bool panelMapped() {
    for (const MappedWindow& w : residentWindows())
      if (w.geometry.contains(screenRect())) return true;
    return false;
  }

  // Taps the hot key once the resident holds it; the panel maps and draws the tool.
  bool toolOpensWith(const std::vector<uint8_t>& keys, QPoint probe) {
    return vex::test::tapHeldHotKey(screen_, keys_, keys, [&] { return panelMapped(); }) &&
           waitFor([&] { return toolDrawnAt(probe); }, 30000);
  }

  vex::test::X11TestClient& screen_ = screen();
  vex::test::X11KeyDriver& keys_ = keys();
};

TEST_P(DesktopToolsHotkeys, HotKeysOpenEachToolOnScreenAndEscClosesIt) {
  const uint8_t super = keys_.keycodeForKeysym(0xffeb), alt = keys_.keycodeForKeysym(0xffe9);
  const uint8_t esc = keys_.keycodeForKeysym(0xff1b);
  ASSERT_TRUE(super && alt && esc);
  const QSize size = screen_.screenSize();
  // The pointer rests on the screen away from every probe.
  screen_.movePointer(size.width() - 200, size.height() / 2);
  screen_.sync();
  // Each tool twice: the second opening comes after the first panel was
  // deleted, and each is used (clicked or dragged) before Esc closes it.
  for (int round = 0; round < 2; ++round) {
  for (const ToolCase& tool : kTools) {
    SCOPED_TRACE(round == 0 ? "first opening" : "second opening");
    const QPoint probe = tool.probe(size);
    ASSERT_TRUE(waitFor([&] { return backgroundAt(probe); }, 10000)) << tool.name << ": the screen is not plain";
    ASSERT_TRUE(toolOpensWith({super, alt, tool.key}, probe)) << tool.name << " was not drawn at " << probe.x()
                                                              << "," << probe.y();
    EXPECT_TRUE(panelMapped()) << tool.name << ": no window of ours covers the screen";
    if (tool.key == kKeyR) {
      // Two anchors clicked 96 px apart: the segment's label box shows 17 px above the line.
      const QPoint label(548, 400 - 17);
      ASSERT_TRUE(backgroundAt(label));
      // Each click once the one before shows its anchor, as a person clicks:
      // the first click of the fresh panel also focuses and raises it, and
      // the pointer events of that restack reach it a moment later.
      for (const QPoint at : {QPoint(500, 400), QPoint(596, 400)}) {
        screen_.movePointer(at.x() + 1, at.y());
        screen_.movePointer(at.x(), at.y());
        screen_.pressButton(1);
        screen_.releaseButton(1);
        screen_.sync();
        ASSERT_TRUE(waitFor([&] { return toolDrawnAt(at); }, 12000)) << "no anchor where the ruler was clicked";
      }
      const bool labelled = waitFor([&] { return toolDrawnAt(label); }, 12000);
      EXPECT_TRUE(labelled) << "no length label after two clicks";
      screen_.movePointer(size.width() - 200, size.height() / 2);
    } else {
      // A drag in the lower right, clear of the probes: the tool takes it and stays.
      drag(QRect(QPoint(size.width() * 6 / 10, size.height() * 7 / 10), QSize(120, 60)));
      screen_.movePointer(size.width() - 200, size.height() / 2);
      screen_.sync();
      EXPECT_TRUE(waitFor([&] { return toolDrawnAt(probe); }, 12000)) << tool.name << " went after a drag";
    }
    keys_.tap({esc});
    EXPECT_TRUE(waitFor([&] { return backgroundAt(probe); }, 30000)) << tool.name << " stayed after Esc";
  }
  }
  EXPECT_TRUE(residentRunning()) << residentOutput();
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, DesktopToolsHotkeys, vex::test::kAllWindowManagers,
                         vex::test::windowManagerName);

// A tool opened over the first launch's settings window keeps the keys when
// that window, covered by the tool, takes the focus (as a late activation of
// it by the toolkit did on a busy machine): Esc still closes the tool, and
// the settings window stays.
class DesktopToolOverTheSettingsWindow : public vex::test::VexmoraE2eTest {};

TEST_P(DesktopToolOverTheSettingsWindow, AWindowOfOursBeneathTheToolThatTakesTheFocusGivesItBack) {
  // Under a window manager the focus is the manager's and the user's to move.
  if (underWindowManager()) GTEST_SKIP() << "only a program moves the focus without a window manager";
  vex::test::X11TestClient& screen_ = screen();
  vex::test::X11KeyDriver& keys_ = keys();
  ASSERT_NO_FATAL_FAILURE(startResident());
  const std::optional<MappedWindow> settings = settingsWindowShown();
  ASSERT_TRUE(settings) << "no settings window at the first launch";
  std::optional<MappedWindow> panel;
  const auto panelMapped = [&] {
    for (const MappedWindow& w : residentWindows())
      if (w.geometry.contains(screenRect())) panel = w;
    return panel.has_value();
  };
  const uint8_t super = keys_.keycodeForKeysym(0xffeb), alt = keys_.keycodeForKeysym(0xffe9);
  ASSERT_TRUE(vex::test::tapHeldHotKey(screen_, keys_, {super, alt, kKeyC}, panelMapped)) << "no caliper";
  ASSERT_TRUE(waitFor([&] { return screen_.inputFocus() == panel->id; }, 15000)) << "the caliper has no keys";
  screen_.setInputFocus(settings->id);
  EXPECT_TRUE(waitFor([&] { return screen_.inputFocus() == panel->id; }, 15000))
      << "the settings window beneath the caliper keeps the keys";
  keys_.tap({keys_.keycodeForKeysym(0xff1b)});
  EXPECT_TRUE(waitFor([&] { return !screen_.isViewable(panel->id); }, 15000)) << "Esc left the caliper open";
  EXPECT_TRUE(screen_.isViewable(settings->id)) << "Esc closed the settings window beneath";
  EXPECT_TRUE(residentRunning());
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, DesktopToolOverTheSettingsWindow, vex::test::kAllWindowManagers,
                         vex::test::windowManagerName);

}  // namespace

}  // namespace desktop_tools_hotkeys_test
