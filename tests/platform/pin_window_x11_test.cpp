// A pin's window hints for real under Xvfb: the state atoms that keep it
// above and off the taskbar and pager, read back by another X client, and
// the compositor and window-manager checks without and with openbox.
#include "platform/x11/pin_window_x11.h"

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

namespace {

bool waitFor(const std::function<bool()>& done, int milliseconds = 15000) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > milliseconds) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(10);
  }
  return true;
}

// The names of the atoms in a window's _NET_WM_STATE, read by a client of our own.
std::set<std::string> netWmState(xcb_window_t window) {
  std::set<std::string> names;
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(c)) return names;
  const char prop[] = "_NET_WM_STATE";
  xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(prop), prop), nullptr);
  xcb_get_property_reply_t* reply =
      xcb_get_property_reply(c, xcb_get_property(c, 0, window, atom->atom, XCB_ATOM_ATOM, 0, 64), nullptr);
  std::free(atom);
  if (reply) {
    const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
    for (int i = 0; i < xcb_get_property_value_length(reply) / 4; ++i) {
      xcb_get_atom_name_reply_t* name = xcb_get_atom_name_reply(c, xcb_get_atom_name(c, atoms[i]), nullptr);
      if (name) {
        names.insert(std::string(xcb_get_atom_name_name(name), xcb_get_atom_name_name_length(name)));
        std::free(name);
      }
    }
    std::free(reply);
  }
  xcb_disconnect(c);
  return names;
}

TEST(PinWindowX11, StateAtomsKeepThePinAboveWithoutAndWithAWindowManager) {
  vex::test::ensureApplication();
  EXPECT_FALSE(vex::platform::windowManagerRunning());
  EXPECT_FALSE(vex::platform::compositorRunning());
  EXPECT_FALSE(vex::platform::keepPinWindowAbove(nullptr));

  QWidget unmapped(nullptr, Qt::Window | Qt::FramelessWindowHint);
  unmapped.setGeometry(100, 100, 80, 60);
  unmapped.winId();
  ASSERT_TRUE(vex::platform::keepPinWindowAbove(unmapped.windowHandle()));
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
  ASSERT_TRUE(openbox.waitForStarted(5000));
  EXPECT_TRUE(waitFor([] { return vex::platform::windowManagerRunning(); }));
  // A mapped window asks the window manager, which sets the state itself.
  QWidget mapped(nullptr, Qt::Window | Qt::FramelessWindowHint);
  mapped.setGeometry(300, 100, 80, 60);
  mapped.show();
  ASSERT_TRUE(waitFor([&] { return mapped.isVisible(); }));
  ASSERT_TRUE(vex::platform::keepPinWindowAbove(mapped.windowHandle()));
  EXPECT_TRUE(waitFor([&] { return hasAll(static_cast<xcb_window_t>(mapped.winId())); }));
  openbox.terminate();
  openbox.waitForFinished(5000);
}

}  // namespace
