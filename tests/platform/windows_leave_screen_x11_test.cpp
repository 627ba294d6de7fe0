// The wait for our hidden windows to leave the screen, for real under Xvfb with
// openbox: a window shown and hidden again before the window manager has
// framed it (brought back after one capture and hidden as the next starts) is
// off the screen, frame and all, when the wait ends, so the frozen screen that
// follows never holds the frame the manager puts up late.
#include "platform/backend/display_backend.h"

#include "platform/x11_window_reads.h"
#include "support/qt_app_fixture.h"

#include <QProcess>
#include <QWidget>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace windows_leave_screen_x11_test {

namespace {

xcb_atom_t atomOf(xcb_connection_t* c, const char* name) {
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr);
  const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
  std::free(reply);
  return atom;
}

// A client of the test's own that sees every window mapped on the root, and
// can mark a moment in that stream.
class RootWatch {
 public:
  RootWatch() : c_(xcb_connect(nullptr, nullptr)) {
    if (xcb_connection_has_error(c_)) return;
    root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(c_, root_, XCB_CW_EVENT_MASK, &mask);
    marker_ = atomOf(c_, "VEX_TEST_WATCH_MARK");
    extents_ = atomOf(c_, "_NET_FRAME_EXTENTS");
    probe_ = xcb_generate_id(c_);
    xcb_create_window(c_, XCB_COPY_FROM_PARENT, probe_, root_, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
  }
  ~RootWatch() { xcb_disconnect(c_); }
  RootWatch(const RootWatch&) = delete;
  RootWatch& operator=(const RootWatch&) = delete;

  bool connected() const { return !xcb_connection_has_error(c_); }

  void mark() {
    const uint32_t value = 1;
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, root_, marker_, XCB_ATOM_CARDINAL, 32, 1, &value);
    xcb_flush(c_);
  }

  // Waits until the window manager has handled everything that reached it
  // before this call (it answers a frame-size request in turn).
  bool windowManagerCaughtUp() {
    xcb_delete_property(c_, probe_, extents_);
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = probe_;
    message.type = atomOf(c_, "_NET_REQUEST_FRAME_EXTENTS");
    xcb_send_event(c_, 0, root_, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(c_);
    return waitFor([&] {
      xcb_get_property_reply_t* reply =
          xcb_get_property_reply(c_, xcb_get_property(c_, 0, probe_, extents_, XCB_ATOM_CARDINAL, 0, 4), nullptr);
      const bool answered = reply && reply->type != XCB_NONE;
      std::free(reply);
      return answered;
    });
  }

  // How many windows managed by the window manager (its frames) were mapped
  // on the root after the last mark, reading every event so far.
  int framesMappedSinceMark() {
    std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
    while (xcb_generic_event_t* event = xcb_poll_for_event(c_)) {
      const uint8_t type = event->response_type & 0x7f;
      if (type == XCB_PROPERTY_NOTIFY && reinterpret_cast<xcb_property_notify_event_t*>(event)->atom == marker_) {
        framesSinceMark_ = 0;
      } else if (type == XCB_MAP_NOTIFY) {
        const auto* map = reinterpret_cast<xcb_map_notify_event_t*>(event);
        if (!map->override_redirect) ++framesSinceMark_;
      }
      std::free(event);
    }
    return framesSinceMark_;
  }

 private:
  xcb_connection_t* c_;
  xcb_window_t root_ = XCB_NONE;
  xcb_window_t probe_ = XCB_NONE;
  xcb_atom_t marker_ = XCB_ATOM_NONE;
  xcb_atom_t extents_ = XCB_ATOM_NONE;
  int framesSinceMark_ = 0;
};

TEST(WindowsLeaveScreenX11, AWindowHiddenBeforeTheWindowManagerFramedItShowsNoFrameOnceTheWaitEnds) {
  vex::test::ensureApplication();
  const vex::platform::PinWindowControl& server = vex::platform::displayBackend().pinWindowControl();
  QProcess openbox;
  openbox.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
  ASSERT_TRUE(openbox.waitForStarted(vex::test::scaledDeadline(5000)));
  ASSERT_TRUE(waitFor([&] { return server.windowManagerRunning(); }));
  RootWatch watch;
  ASSERT_TRUE(watch.connected());
  // Openbox takes windows on a moment after it announces itself, and loses a
  // map made before: one window is shown again until it is framed.
  {
    QWidget first(nullptr, Qt::Window);
    first.setGeometry(100, 100, 200, 120);
    ASSERT_TRUE(waitFor(
        [&] {
          first.hide();
          first.show();
          return waitFor([&] { return watch.framesMappedSinceMark() > 0; }, 250);
        },
        20000))
        << "openbox frames no window";
  }
  ASSERT_TRUE(watch.windowManagerCaughtUp());
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    QWidget window(nullptr, Qt::Window);
    window.setGeometry(300 + 40 * round, 200, 400, 300);
    window.show();
    window.hide();
    ASSERT_TRUE(vex::platform::displayBackend().waitUntilWindowsLeaveScreen({&window}, 60000));
    watch.mark();
    // Whatever the manager does with that map and that hide, it has done it
    // here: a frame it put up after the wait ended would count now.
    ASSERT_TRUE(watch.windowManagerCaughtUp());
    EXPECT_EQ(watch.framesMappedSinceMark(), 0) << "the window manager's frame showed after the wait ended";
  }
  openbox.terminate();
  openbox.waitForFinished(vex::test::scaledDeadline(5000));
}

}  // namespace

}  // namespace windows_leave_screen_x11_test
