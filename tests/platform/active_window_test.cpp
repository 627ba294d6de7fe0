/*
 * Checks which application the display backend reports as being in front, against a running X
 * server. A second connection plays the window manager: it makes windows, writes their pid and
 * class, and names one active on the root window, and the backend's answer is then compared with
 * what was written. Both tests share the server's root window, so a property left there by one is
 * seen by the other.
 */
#include "platform/backend/display_backend.h"

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace active_window_test {

using namespace vex::platform;

namespace {

// Plays the window manager: makes a window and names it active on the root.
class FakeWindowManager {
 public:
  FakeWindowManager() {
    int screen = 0;
    c = xcb_connect(nullptr, &screen);
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    root = it.data->root;
  }
  ~FakeWindowManager() { xcb_disconnect(c); }

  xcb_window_t makeWindow(uint32_t pid, const std::string& wmClass) {
    const xcb_window_t w = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, w, root, 0, 0, 10, 10, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    // A pid of 0 leaves the property out altogether, which the first test expects to be reported
    // as pid 0.
    if (pid) xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1, &pid);
    if (!wmClass.empty())
      xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                          static_cast<uint32_t>(wmClass.size()), wmClass.data());
    return w;
  }
  void setActive(xcb_window_t w) {
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, root, atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, 32, 1, &w);
    // The reply arrives only after the server has handled this connection's earlier requests, so
    // the backend finds the new property in place. Without this round trip the change could still
    // sit in the output buffer. The reply is the caller's to free.
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
  }
  void destroy(xcb_window_t w) {
    xcb_destroy_window(c, w);
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
  }
  xcb_atom_t atom(const char* name) {
    auto* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr);
    const xcb_atom_t a = r->atom;
    free(r);
    return a;
  }

  xcb_connection_t* c;
  xcb_window_t root;
};

TEST(ActiveApplication, ReadsTheActiveWindowsPidAndClass) {
  FakeWindowManager wm;
  EXPECT_FALSE(displayBackend().activeApplication().has_value()) << "no window manager has named a window yet";

  // WM_CLASS holds two strings, each ended by a NUL: 6 + 6 = 12 bytes. Without the explicit length
  // the string would stop at the first NUL and lose the class.
  const std::string gedit("gedit\0Gedit\0", 12);
  const xcb_window_t w = wm.makeWindow(4321, gedit);
  wm.setActive(w);
  const auto app = displayBackend().activeApplication();
  ASSERT_TRUE(app.has_value());
  EXPECT_EQ(app->pid, 4321);
  EXPECT_EQ(app->windowClassName.toStdString(), "gedit");
  EXPECT_EQ(app->windowClass.toStdString(), "Gedit");

  const xcb_window_t bare = wm.makeWindow(0, std::string("xterm\0XTerm\0", 12));
  wm.setActive(bare);
  ASSERT_TRUE(displayBackend().activeApplication().has_value());
  EXPECT_EQ(displayBackend().activeApplication()->pid, 0);

  // The root property still names the destroyed window here, so a stale id must give no
  // application.
  wm.destroy(bare);
  EXPECT_FALSE(displayBackend().activeApplication().has_value()) << "the active window is gone";
  wm.setActive(0);
  EXPECT_FALSE(displayBackend().activeApplication().has_value());
}

// Without a window manager nobody sets _NET_ACTIVE_WINDOW: the client window
// that holds the keyboard focus (or whose child holds it) is in front.
TEST(ActiveApplication, WithoutAWindowManagerTheFocusedClientIsInFront) {
  FakeWindowManager wm;
  // Setting the active window to 0 leaves the property present, so it is deleted to reach the
  // fallback by focus.
  xcb_delete_property(wm.c, wm.root, wm.atom("_NET_ACTIVE_WINDOW"));
  const xcb_window_t client = wm.makeWindow(2468, std::string("mousepad\0Mousepad\0", 18));
  const xcb_window_t inner = xcb_generate_id(wm.c);
  xcb_create_window(wm.c, XCB_COPY_FROM_PARENT, inner, client, 0, 0, 5, 5, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                    XCB_COPY_FROM_PARENT, 0, nullptr);
  // X refuses focus to a window that is not viewable, so both the child and its parent are mapped
  // first. The child carries no pid or class: 2468 can only come from its parent.
  xcb_map_window(wm.c, inner);
  xcb_map_window(wm.c, client);
  const struct {
    xcb_window_t focus;
    int64_t pid;  // -1: nothing in front
  } cases[] = {{inner, 2468}, {client, 2468}, {XCB_INPUT_FOCUS_POINTER_ROOT, -1}};
  for (const auto& c : cases) {
    xcb_set_input_focus(wm.c, XCB_INPUT_FOCUS_POINTER_ROOT, c.focus, XCB_CURRENT_TIME);
    free(xcb_get_input_focus_reply(wm.c, xcb_get_input_focus(wm.c), nullptr));
    const auto app = displayBackend().activeApplication();
    if (c.pid < 0) {
      EXPECT_FALSE(app.has_value());
      continue;
    }
    ASSERT_TRUE(app.has_value()) << "focus " << c.focus;
    EXPECT_EQ(app->pid, c.pid);
    EXPECT_EQ(app->windowClassName.toStdString(), "mousepad");
  }
  wm.destroy(client);
}

}  // namespace

}  // namespace active_window_test
