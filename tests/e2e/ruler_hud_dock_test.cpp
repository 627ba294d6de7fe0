// The scale ruler's HUD and the history dock as a person meets them at scale
// 2 (QT_SCALE_FACTOR=2): with enough history for a wide dock, the dock stands
// in front of the ruler along the bottom of the screen, and the HUD (drawn at
// the lower left of the ruler's full-screen window) keeps clear of it, whether
// the dock opens over an open ruler or the ruler opens beside an open dock.
// The dock's place is read from the X server, the HUD's from the screen.

#include <QDir>
#include <QRegularExpression>

#include <optional>

#include "e2e/clipboard_owner.h"
#include "e2e/vexmora_e2e.h"

namespace ruler_hud_dock_test {

namespace {

using namespace vex::test;

constexpr int kScale = 2;
const QColor kBackground(70, 150, 90);
constexpr uint32_t kSuper = 0xffeb, kAlt = 0xffe9, kShift = 0xffe1;

class RulerHudAndDock : public VexmoraE2eTest {
 protected:
  int historyEntries() {
    static const QRegularExpression stem(QStringLiteral("^[1-9][0-9]{0,17}_[0-9a-f]{32}\\.png$"));
    int count = 0;
    for (const QString& name : QDir(historyFolder()).entryList({QStringLiteral("*.png")}, QDir::Files))
      count += stem.match(name).hasMatch() ? 1 : 0;
    return count;
  }

  // The dock: the resident's window 102 pt high at the bottom of the screen.
  std::optional<QRect> dockFrame() {
    for (const MappedWindow& w : residentWindows())
      if (w.geometry.height() == 102 * kScale && w.geometry.bottom() > screenRect().height() - 140 * kScale)
        return w.geometry;
    return std::nullopt;
  }

  // A full-screen window of ours (the ruler's panel) is mapped.
  bool rulerMapped() {
    for (const MappedWindow& w : residentWindows())
      if (w.geometry.contains(screenRect())) return true;
    return false;
  }

  static bool hudPixel(QRgb c) { return qGray(c) < 70; }

  // The HUD as the screen shows it: its dark panel 16 pt from the left edge,
  // found upwards from the bottom along its left padding (6 pt inside it, where
  // nothing is drawn on it), at least 290 pt wide (its width in pixels).
  std::optional<QRect> hudShown() {
    const int x = 22 * kScale;
    const QImage column = screen().grabScreen(QRect(x, 0, 1, screenRect().height()));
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
    if (bottom < 0 || top < 0 || bottom - top + 1 < 50 * kScale) return std::nullopt;
    return QRect(QPoint(16 * kScale, top), QPoint(16 * kScale + 290 * kScale - 1, bottom));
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
};

TEST_P(RulerHudAndDock, TheRulerHudKeepsClearOfTheHistoryDock) {
  QImage plain(screenRect().size(), QImage::Format_RGB32);
  plain.fill(kBackground);
  ASSERT_TRUE(screen().setRootBackground(plain));
  setResidentEnvironment(QStringLiteral("QT_SCALE_FACTOR"), QString::number(kScale));
  // Copied images go to the history (a setting the user turns on).
  ASSERT_NO_FATAL_FAILURE(writeDefaults("<key>ClipboardHistoryEnabled</key><true/>"));
  ASSERT_NO_FATAL_FAILURE(startResident());
  ASSERT_NO_FATAL_FAILURE(closeSettingsWindow());
  ASSERT_NO_FATAL_FAILURE(waitUntilLaunched());

  // Five images copied in another client: five cards make a dock wider than
  // the middle of the screen (56 + 86 x 5 pt), reaching the HUD's place.
  ClipboardOwner owner;
  for (int i = 0; i < 5; ++i) {
    ASSERT_TRUE(owner.offerFilledPicture(QSize(120, 90), QColor::fromHsv(60 * i, 200, 220).rgb()));
    ASSERT_TRUE(waitFor(
        [&] {
          owner.serve();
          return historyEntries() == i + 1;
        },
        20000))
        << "copied image " << i << " was not recorded";
  }
  screen().movePointer(screenRect().width() - 200, screenRect().height() / 3);

  const auto openRuler = [&] {
    ASSERT_TRUE(tapHotKey('r', {kSuper, kAlt}, [&] { return rulerMapped(); })) << "no ruler";
  };
  // The dock with its five cards (it may show the listing of before the
  // copies first, and widens when the new one is in).
  const int fiveCards = (56 + 86 * 5) * kScale;
  const auto openDock = [&] {
    ASSERT_TRUE(tapHotKey('h', {kSuper, kShift}, [&] { return dockFrame().has_value(); })) << "no dock";
    ASSERT_TRUE(waitFor([&] { return dockFrame() && dockFrame()->width() == fiveCards; }, 15000))
        << "the dock does not show the five copies";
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
  EXPECT_TRUE(residentRunning()) << residentOutput();
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, RulerHudAndDock, kAllWindowManagers, windowManagerName);

}  // namespace

}  // namespace ruler_hud_dock_test
