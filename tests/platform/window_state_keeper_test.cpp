// The keeper gives a window its states through the display backend: over a
// server that records what it is asked, the states a window keeps reach it
// while the window is hidden and again before every show, and a window
// restored on its next show gets back the states the server held for it.
#include "platform/windows/window_state.h"

#include "platform/backend/display_backend.h"
#include "support/qt_app_fixture.h"
#include "support/x11_key_driver.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace vex::platform {

namespace window_state_keeper_test {
namespace {

class RecordingStates final : public WindowStateControl {
 public:
  WindowStates held;  // what the server holds for the window now
  std::vector<WindowStates> carried, requested;

  WindowStates windowStates(QWindow*) override { return held; }
  bool setStatesOnUnmappedWindow(QWindow*, const WindowStates& states) override {
    carried.push_back(states);
    return true;
  }
  bool requestWindowStates(QWindow*, const WindowStates& states) override {
    requested.push_back(states);
    return true;
  }
  bool requestWindowStatesRemoved(QWindow*, const WindowStates&) override { return true; }
  bool keepWindowStates(QWindow*, const WindowStates&) override { return true; }
};

class StatesBackend final : public DisplayBackend {
 public:
  explicit StatesBackend(RecordingStates& states) : states_(states) {}
  const char* name() const override { return "states"; }
  DisplayCapabilities capabilities() const override { return {}; }
  Qt::WindowFlags unmanagedWindowFlags() const override { return Qt::FramelessWindowHint; }
  WindowStateControl& windowStateControl() const override { return states_; }

 private:
  RecordingStates& states_;
};

TEST(WindowStateKeeper, EveryShowGivesTheWindowItsStatesThroughTheBackend) {
  test::ensureApplication();
  RecordingStates server;
  auto previous = replaceDisplayBackend(std::make_unique<StatesBackend>(server));
  const WindowStates kept = keptAboveWindowStates();
  WindowStates keptAndFullscreen = kept;
  keptAndFullscreen.push_back(WindowState::Fullscreen);
  {
    QWidget window;
    WindowStateKeeper& keeper = WindowStateKeeper::instance();
    keeper.keepStates(&window, kept);
    ASSERT_EQ(server.carried, std::vector<WindowStates>{kept}) << "a hidden window carries them at once";

    struct Step {
      const char* name;
      WindowStates held;        // what the server holds when the window hides
      bool restoreOnNextShow;   // the window is to come back as it was
      WindowStates nextShow;    // what the show gives it
    };
    const Step steps[] = {
        {"the first show", {}, false, kept},
        {"a show after a hide that keeps nothing more", {WindowState::Fullscreen}, false, kept},
        {"a show restoring what the server held", {WindowState::Fullscreen}, true, keptAndFullscreen},
        {"the show after that one", {WindowState::Fullscreen}, false, kept},
    };
    for (const Step& step : steps) {
      window.hide();
      server.held = step.held;
      if (step.restoreOnNextShow) keeper.restoreStatesOnNextShow(&window);
      EXPECT_EQ(keeper.statesForNextShow(&window), step.nextShow) << step.name;
      server.carried.clear();
      server.requested.clear();
      window.show();
      EXPECT_EQ(server.carried, std::vector<WindowStates>{step.nextShow}) << step.name << ": carried into the map";
      // Asked again once the window manager manages the window.
      EXPECT_TRUE(test::waitUntil([&] { return !server.requested.empty(); }, 5000)) << step.name;
      EXPECT_EQ(server.requested, std::vector<WindowStates>{step.nextShow}) << step.name;
    }
  }
  replaceDisplayBackend(std::move(previous));
}

}  // namespace
}  // namespace window_state_keeper_test

}  // namespace vex::platform
