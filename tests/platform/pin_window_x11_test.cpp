// A pin's window hints for real under Xvfb, through the chosen backend: the
// state atoms that keep it above and off the taskbar and pager, read back by
// another X client, and the compositor and window-manager checks without and
// with openbox.
#include "platform/backend/display_backend.h"

#include "platform/x11_window_reads.h"
#include "support/qt_app_fixture.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include "support/slowness.h"

namespace pin_window_x11_test {

namespace {

bool keepPinWindowAbove(QWindow* window) {
  return vex::platform::displayBackend().windowStateControl().keepWindowStates(window,
                                                                               vex::platform::keptAboveWindowStates());
}

TEST(PinWindowX11, StateAtomsKeepThePinAboveWithoutAndWithAWindowManager) {
  vex::test::ensureApplication();
  const vex::platform::PinWindowControl& server = vex::platform::displayBackend().pinWindowControl();
  EXPECT_FALSE(server.windowManagerRunning());
  EXPECT_FALSE(server.compositorRunning());
  EXPECT_FALSE(keepPinWindowAbove(nullptr));

  QWidget unmapped(nullptr, Qt::Window | Qt::FramelessWindowHint);
  unmapped.setGeometry(100, 100, 80, 60);
  unmapped.winId();
  ASSERT_TRUE(keepPinWindowAbove(unmapped.windowHandle()));
  unmapped.show();
  const auto id = static_cast<xcb_window_t>(unmapped.winId());
  const std::set<std::string> wanted = {"_NET_WM_STATE_ABOVE", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"};
  auto hasAll = [&](xcb_window_t w) {
    const auto state = netWmState(w);
    for (const auto& name : wanted) {
      if (!state.count(name)) return false;
    }
    return true;
  };
  // The toolkit rewrites the property when it maps the window; ours stays.
  EXPECT_TRUE(waitFor([&] { return unmapped.isVisible() && hasAll(id); }));

  QProcess openbox;
  openbox.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
  ASSERT_TRUE(openbox.waitForStarted(vex::test::scaledDeadline(5000)));
  EXPECT_TRUE(waitFor([&] { return server.windowManagerRunning(); }));
  // A mapped window asks the window manager, which sets the state itself.
  QWidget mapped(nullptr, Qt::Window | Qt::FramelessWindowHint);
  mapped.setGeometry(300, 100, 80, 60);
  mapped.show();
  ASSERT_TRUE(waitFor([&] { return mapped.isVisible(); }));
  ASSERT_TRUE(keepPinWindowAbove(mapped.windowHandle()));
  EXPECT_TRUE(waitFor([&] { return hasAll(static_cast<xcb_window_t>(mapped.winId())); }));
  openbox.terminate();
  openbox.waitForFinished(vex::test::scaledDeadline(5000));
}

}  // namespace

}  // namespace pin_window_x11_test
