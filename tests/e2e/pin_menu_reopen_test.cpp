// The pin's right-click menu, once left by a key (Esc, or Return on a row),
// opens again on the very next right-click: one click, no second try. Run on
// the real vexmora binary without a window manager and under openbox; the
// menu is seen as a person sees it, a mapped window of ours at the pointer
// whose rows are drawn on the screen.

#include "e2e/pin_e2e_fixture.h"

namespace vex::test {
namespace pin_menu_reopen_test {
namespace {

constexpr uint32_t kEscape = 0xff1b;

struct ClosingKeys {
  const char* name;
  std::vector<uint32_t> keysyms;  // tapped in turn while the menu is open
};

class PinMenuReopen : public PinE2eTest {
 protected:
  // The menu opened by one right-click at `at`, once its first rows are drawn.
  std::optional<MappedWindow> menuAfterOneClick(QPoint at) {
    screen().click(at, 3);
    auto menu = waitForResidentWindow(
        [&](const MappedWindow& w) {
          return (w.geometry.topLeft() - at).manhattanLength() <= 4 && w.geometry.height() > 60;
        },
        15000);
    if (!menu) return std::nullopt;
    const QRect rows(menu->geometry.topLeft() + QPoint(8, 8),
                     QSize(std::min(120, menu->geometry.width() - 16), std::min(120, menu->geometry.height() - 16)));
    const uint32_t id = menu->id;
    const bool drawn = waitFor(
        [&] {
          return screen().isViewable(id) && fractionShown(rows, [](QPoint, QRgb c) { return qGray(c) > 150; }) > 0.5;
        },
        15000);
    if (!drawn || !screen().isViewable(id)) return std::nullopt;
    return menu;
  }

  const QRect selection_{QPoint(300, 200), QSize(420, 240)};
};

TEST_P(PinMenuReopen, OneRightClickOpensTheMenuAgainAfterAKeyClosedIt) {
  ASSERT_NO_FATAL_FAILURE(startResident());
  ASSERT_NO_FATAL_FAILURE(setPatternBackground());
  ASSERT_NO_FATAL_FAILURE(pinWithToolbar(selection_));
  ASSERT_TRUE(showPlainDesktop());
  const QPoint centre = selection_.center();

  // Return on the first row copies the picture: harmless, and the pin stays.
  const std::vector<ClosingKeys> cases = {
      {"Esc", {kEscape}},
      {"Return on a row", {kMenuDown, kMenuReturn}},
      {"Esc again", {kEscape}},
  };
  // Every menu opens on one click, the first one on the fresh pin too.
  std::optional<MappedWindow> menu = menuAfterOneClick(centre);
  ASSERT_TRUE(menu.has_value()) << "one right-click on the fresh pin opens no menu";
  for (const ClosingKeys& keys : cases) {
    SCOPED_TRACE(keys.name);
    for (uint32_t keysym : keys.keysyms) tapKey(keysym);
    const uint32_t id = menu->id;
    ASSERT_TRUE(waitFor([&] { return !screen().isViewable(id); }, 15000)) << "the menu stays open";
    menu = menuAfterOneClick(centre);
    ASSERT_TRUE(menu.has_value()) << "one right-click after " << keys.name << " opens no menu";
  }
  tapKey(kEscape);
  EXPECT_TRUE(residentRunning()) << residentOutput();
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, PinMenuReopen, kAllWindowManagers, windowManagerName);

}  // namespace
}  // namespace pin_menu_reopen_test
}  // namespace vex::test
