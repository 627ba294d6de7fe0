// Which sessions count as Wayland (either variable says so), and the backend
// chosen at launch in a Wayland session without an X display.
#include "platform/backend/display_session.h"

#include "platform/backend/display_backend.h"
#include "platform/screen/global_pixel_grab.h"

#include <QByteArray>
#include <QRect>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <cstdlib>

namespace display_session_test {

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
const vex::platform::DisplayBackend& chooseInWaylandWithoutX() {
  setenv("WAYLAND_DISPLAY", "wayland-0", 1);
  unsetenv("QT_QPA_PLATFORM");
  unsetenv("DISPLAY");
  return vex::platform::chooseDisplayBackend();
}

TEST(DisplaySession, AWaylandLaunchSettlesOnXWaylandAndHidesWhatIsMissing) {
  const vex::platform::DisplayBackend& backend = chooseInWaylandWithoutX();
  // The toolkit goes through XWayland, where our X11 code works.
  EXPECT_EQ(qgetenv("QT_QPA_PLATFORM"), QByteArray("xcb"));
  EXPECT_STREQ(backend.name(), "headless");
  const vex::platform::DisplayCapabilities none = backend.capabilities();
  for (const bool offered : {none.windowHoverRecognition, none.scrollingInput, none.earlyKeys, none.pasteKeyGrab,
                             none.globalPinPositions})
    EXPECT_FALSE(offered);
  EXPECT_EQ(&vex::platform::displayBackend(), &backend) << "chosen once";
}

// Without the server's services every one of them answers as missing, so
// that a caller takes its plain path: nothing read, nothing taken, no grab.
TEST(DisplaySession, TheHeadlessBackendsServicesAnswerAsMissing) {
  using namespace vex::platform;
  const DisplayBackend& backend = chooseInWaylandWithoutX();
  ASSERT_STREQ(backend.name(), "headless");
  int watched = 0;
  const struct {
    const char* service;
    bool offered;
  } cases[] = {
      {"the application in front", backend.activeApplication().has_value()},
      {"a clipboard reader", backend.createSelectionReader() != nullptr},
      {"a clipboard change count", backend.clipboardChangeCount() >= 0},
      {"the clipboard owned by us", backend.clipboardOwnedByApplication()},
      {"early keys", backend.earlyKeys().begin()},
      {"a key watch", backend.createKeyWatch()->start([](const WatchedKeyPress&) { return true; }, [&] { ++watched; })},
      {"the paste key", backend.createPasteKeyGrab()->start()},
      {"a live region", backend.windowShaping().cutLiveRegionOutOfWindow(nullptr, 100, 100, {10, 10, 20, 20})},
      {"window shapes read", backend.windowShaping().queryWindowShapes(nullptr, nullptr)},
      {"kept window states", backend.windowStateControl().keepWindowStates(nullptr, keptAboveWindowStates())},
      {"a screen grabber", backend.screenGrabber().isAvailable()},
  };
  for (const auto& c : cases) EXPECT_FALSE(c.offered) << c.service;
  EXPECT_EQ(watched, 0);
  // Early keys that were never held leave nothing to hand over.
  EXPECT_TRUE(backend.earlyKeys().handOver(nullptr));
  ScreenGrabError error;
  EXPECT_FALSE(backend.screenGrabber().grabGlobalPixels({0, 0, 10, 10}, &error).has_value());
  EXPECT_EQ(error.code, int(ScreenGrabErrorCode::NoDisplay));
  EXPECT_FALSE(grabGlobalPixels(QRect(0, 0, 10, 10)).image.has_value()) << "the grab by global pixels asks the backend";
}

}  // namespace

}  // namespace display_session_test
