// The steps around opening a desktop tool from the capture triggers: a
// showing tool only closes; the angle measure freezes the screen without our
// own windows and pins and brings them back afterwards; the length tools
// leave our windows alone.
#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

#include "capture/overlay/capture_triggers.h"
#include "main/app_delegate_desktop_tools.h"
#include "main/app_delegate_services.h"
#include "platform/base/system_log.h"

namespace vex::app {
namespace desktop_tools_wiring_test {
namespace {

// Calls toggleDesktopToolAroundCaptures with recording services and capture hooks, while a real,
// shown widget plays one of our own windows. The fixture creates the application first, since Qt
// allows no widget before it, then points the services and hooks at one Recorder. Each test
// toggles a tool by its kind number and reads from the Recorder what happened, and what was
// visible at that moment.
QApplication& application() {
  static int argc = 1;
  static char name[] = "main_desktop_tools_wiring_test";
  static char* argv[] = {name, nullptr};
  static QApplication app(argc, argv);
  return app;
}

// The two vectors grow together, one entry per toggle at the same index. The field visible is an
// input, not a record: it is the answer isToolVisible gives for any kind.
struct Recorder {
  std::vector<int> toggled;
  std::vector<bool> ownWindowVisibleAtToggle;
  int closeAll = 0, pinsHidden = 0, pinsRestored = 0, permissionShown = 0;
  bool visible = false;
};

class DesktopToolsWiring : public ::testing::Test {
 protected:
  void SetUp() override {
    application();
    window_ = std::make_unique<QWidget>();
    window_->resize(200, 100);
    window_->show();
    // The window's visibility is sampled inside the call, because a window hidden for the freeze
    // is shown again by the time the toggle function returns.
    s_.desktopTools.toggleTool = [this](int kind) {
      r_.toggled.push_back(kind);
      r_.ownWindowVisibleAtToggle.push_back(window_->isVisible());
    };
    s_.desktopTools.isToolVisible = [this](int) { return r_.visible; };
    s_.desktopTools.closeAllTools = [this] { ++r_.closeAll; };
    capture::CaptureTriggerHooks hooks;
    hooks.hidePinsForCapture = [this] { ++r_.pinsHidden; };
    hooks.restorePinsAfterCapture = [this] { ++r_.pinsRestored; };
    hooks.showPermissionWindow = [this] { ++r_.permissionShown; };
    // The hooks are moved into the triggers here, so a test that changes one afterwards has to go
    // through triggers_->hooks().
    triggers_ = std::make_unique<capture::CaptureTriggers>(std::move(hooks), capture::OverlayCollaborators{});
  }

  AppServices s_;
  Recorder r_;
  std::unique_ptr<QWidget> window_;
  std::unique_ptr<capture::CaptureTriggers> triggers_;
};

TEST_F(DesktopToolsWiring, AngleMeasureFreezesTheScreenWithoutOurWindows) {
  toggleDesktopToolAroundCaptures(s_, triggers_.get(), 3);
  // Stops the test unless exactly one toggle was recorded, as the next check reads entry 0.
  ASSERT_EQ(r_.toggled, std::vector<int>{3});
  EXPECT_FALSE(r_.ownWindowVisibleAtToggle[0]);
  EXPECT_EQ(r_.pinsHidden, 1);
  EXPECT_EQ(r_.pinsRestored, 1);
  EXPECT_EQ(r_.closeAll, 1);
  EXPECT_TRUE(window_->isVisible());
}

TEST_F(DesktopToolsWiring, LengthToolsLeaveOurWindowsAndAShowingToolOnlyCloses) {
  for (int kind : {1, 2}) toggleDesktopToolAroundCaptures(s_, triggers_.get(), kind);
  EXPECT_EQ(r_.toggled, (std::vector<int>{1, 2}));
  EXPECT_EQ(r_.ownWindowVisibleAtToggle, (std::vector<bool>{true, true}));
  EXPECT_EQ(r_.pinsHidden, 0);
  // From here the angle measure counts as showing. Its toggle is still passed on, but the pins
  // stay untouched, unlike on opening.
  r_.visible = true;
  toggleDesktopToolAroundCaptures(s_, triggers_.get(), 3);
  EXPECT_EQ(r_.toggled.back(), 3);
  EXPECT_EQ(r_.pinsHidden, 0) << "closing a showing angle measure freezes nothing";
}

TEST_F(DesktopToolsWiring, AngleMeasureWithoutScreenPermissionLogsAndStops) {
  std::vector<std::string> lines;
  platform::setLogSink([&](std::string_view line) { lines.emplace_back(line); });
  triggers_->hooks().hasScreenCapturePermission = [] { return false; };
  toggleDesktopToolAroundCaptures(s_, triggers_.get(), 3);
  // The sink writes to the local vector, so it is removed before the first check that could leave
  // the test early.
  platform::setLogSink({});
  EXPECT_TRUE(r_.toggled.empty());
  EXPECT_EQ(r_.permissionShown, 1);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("[Vexmora] "), std::string::npos);
  EXPECT_TRUE(window_->isVisible());
}

}  // namespace
}  // namespace desktop_tools_wiring_test
}  // namespace vex::app
