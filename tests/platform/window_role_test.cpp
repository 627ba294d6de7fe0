// The role a window is given, read back as another X client sees the window
// once it shows (Xvfb, no window manager): everything of a capture and every
// hint outside the window manager, pins, the dock and the desktop tools'
// panel managed and asking to stay in front, ordinary windows left alone.
#include "platform/windows/window_role.h"

#include "platform/backend/display_backend.h"

#include "platform/x11_window_reads.h"
#include "support/qt_app_fixture.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace window_role_test {

namespace {

using vex::platform::WindowRole;

struct RoleCase {
  const char* name;
  WindowRole role;
  Qt::WindowFlags ownFlags;
  bool overrideRedirect;
  std::set<std::string> states;  // asked of the window manager (the toolkit may add its own)
};

bool hasAll(const std::set<std::string>& shown, const std::set<std::string>& wanted) {
  for (const std::string& state : wanted)
    if (!shown.count(state)) return false;
  return true;
}

const std::set<std::string> kInFront = {"_NET_WM_STATE_ABOVE", "_NET_WM_STATE_SKIP_TASKBAR",
                                        "_NET_WM_STATE_SKIP_PAGER"};

const RoleCase kRoles[] = {
    {"ordinary", WindowRole::Ordinary, Qt::Window, false, {}},
    {"capture surface", WindowRole::CaptureSurface, Qt::Window, true, {}},
    {"capture control", WindowRole::CaptureControl, Qt::Tool | Qt::WindowDoesNotAcceptFocus, true, {}},
    {"hint", WindowRole::Hint, Qt::ToolTip | Qt::WindowTransparentForInput, true, {}},
    {"hidden helper", WindowRole::HiddenHelper, Qt::Tool, true, {}},
    {"pin", WindowRole::Pin, Qt::Window | Qt::FramelessWindowHint, false, kInFront},
    {"dock", WindowRole::Dock, Qt::Window | Qt::FramelessWindowHint, false, kInFront},
    {"tool panel", WindowRole::ToolPanel, Qt::Window | Qt::FramelessWindowHint, false, {"_NET_WM_STATE_ABOVE"}},
};

TEST(WindowRole, EachRoleShowsAsTheDesktopShouldTreatIt) {
  vex::test::ensureApplication();
  // On an X display the X11 backend serves, with all it offers.
  const vex::platform::DisplayBackend& backend = vex::platform::displayBackend();
  ASSERT_STREQ(backend.name(), "x11");
  const vex::platform::DisplayCapabilities all = backend.capabilities();
  for (const bool offered : {all.windowHoverRecognition, all.scrollingInput, all.earlyKeys, all.pasteKeyGrab,
                             all.globalPinPositions})
    EXPECT_TRUE(offered);
  int x = 20;
  for (const RoleCase& c : kRoles) {
    SCOPED_TRACE(c.name);
    QWidget window(nullptr, c.ownFlags);
    vex::platform::setWindowRole(&window, c.role);
    EXPECT_EQ(vex::platform::isUnmanagedWindow(&window), c.overrideRedirect);
    window.setGeometry(x, 40, 60, 40);
    x += 70;
    window.show();
    const auto id = static_cast<xcb_window_t>(window.winId());
    ASSERT_TRUE(waitFor([&] { return window.isVisible() && hasAll(netWmState(id), c.states); }))
        << netWmState(id).size() << " states on the server";
    EXPECT_EQ(overrideRedirect(id), c.overrideRedirect);
    // A window like any other program's is not kept in front.
    if (c.role == WindowRole::Ordinary) { EXPECT_FALSE(netWmState(id).count("_NET_WM_STATE_ABOVE")); }
    // The window's own flags stay.
    EXPECT_EQ(window.windowFlags() & c.ownFlags, c.ownFlags);
  }
}

}  // namespace

}  // namespace window_role_test
