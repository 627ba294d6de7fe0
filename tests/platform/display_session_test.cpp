// Which sessions count as Wayland (either variable says so), and the backend
// chosen at launch in a Wayland session without an X display.
#include "platform/backend/display_session.h"

#include "platform/backend/display_backend.h"

#include <QByteArray>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

struct SessionCase {
  const char* sessionType;
  const char* waylandDisplay;
  bool wayland;
};

TEST(DisplaySession, WaylandIsAnnouncedByEitherVariable) {
  const SessionCase cases[] = {
      {"wayland", "", true},
      {"Wayland", "", true},
      {"", "wayland-0", true},
      {"x11", "wayland-1", true},  // a Wayland compositor's own socket
      {"x11", "", false},
      {"", "", false},
      {"tty", "", false},
      {"waylandish", "", false},
  };
  for (const SessionCase& c : cases) {
    SCOPED_TRACE(std::string(c.sessionType) + " / " + c.waylandDisplay);
    EXPECT_EQ(vex::platform::isWaylandSession({c.sessionType, c.waylandDisplay}), c.wayland);
  }
}

// The one choice of this process: made in a Wayland session with no X display.
TEST(DisplaySession, AWaylandLaunchSettlesOnXWaylandAndHidesWhatIsMissing) {
  setenv("WAYLAND_DISPLAY", "wayland-0", 1);
  unsetenv("QT_QPA_PLATFORM");
  unsetenv("DISPLAY");
  const vex::platform::DisplayBackend& backend = vex::platform::chooseDisplayBackend();
  // The toolkit goes through XWayland, where our X11 code works.
  EXPECT_EQ(qgetenv("QT_QPA_PLATFORM"), QByteArray("xcb"));
  EXPECT_STREQ(backend.name(), "headless");
  const vex::platform::DisplayCapabilities none = backend.capabilities();
  for (const bool offered : {none.windowHoverRecognition, none.scrollingInput, none.earlyKeys, none.pasteKeyGrab,
                             none.globalPinPositions})
    EXPECT_FALSE(offered);
  EXPECT_EQ(&vex::platform::displayBackend(), &backend) << "chosen once";
}

}  // namespace
