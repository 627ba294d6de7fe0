#include "platform/x11/windows/desktop_tool_window_x11.h"

#include "platform/x11/own_xcb_connection.h"

#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <time.h>

namespace vex::platform {

namespace {

std::mutex connectionMutex;
OwnXcbConnection sharedConnection;

xcb_atom_t internAtom(xcb_connection_t* c, const std::string& name) {
  xcb_intern_atom_reply_t* reply =
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(name.size()), name.c_str()), nullptr);
  if (!reply) return XCB_ATOM_NONE;
  const xcb_atom_t atom = reply->atom;
  std::free(reply);
  return atom;
}

bool selectionOwned(const char* prefix) {
  std::lock_guard<std::mutex> lock(connectionMutex);
  OwnXcbConnection* own = ensureOwnXcbConnection(sharedConnection);
  if (!own) return false;
  // The selection belongs to the screen the connection opened on.
  int screenNumber = 0;
  const char* display = std::getenv("DISPLAY");
  if (display) {
    const char* dot = std::strrchr(display, '.');
    if (dot && std::strchr(display, ':') < dot) screenNumber = std::atoi(dot + 1);
  }
  const xcb_atom_t atom = internAtom(own->connection, std::string(prefix) + std::to_string(screenNumber));
  if (atom == XCB_ATOM_NONE) return false;
  xcb_get_selection_owner_reply_t* reply =
      xcb_get_selection_owner_reply(own->connection, xcb_get_selection_owner(own->connection, atom), nullptr);
  const bool owned = reply && reply->owner != XCB_NONE;
  std::free(reply);
  return owned;
}

// A compositing manager owns _NET_WM_CM_S<n> of the default screen.
bool compositorRunning() { return selectionOwned("_NET_WM_CM_S"); }

// A window manager owns WM_S<n> of the default screen.
bool windowManagerRunning() { return selectionOwned("WM_S"); }

void presentWindow(QWindow* shown) {
  const uint64_t windowId = shown ? uint64_t(shown->winId()) : 0;
  const bool managed = windowManagerRunning();
  std::lock_guard<std::mutex> lock(connectionMutex);
  OwnXcbConnection* own = ensureOwnXcbConnection(sharedConnection);
  if (!own || windowId == 0) return;
  xcb_connection_t* c = own->connection;
  const auto window = static_cast<xcb_window_t>(windowId);
  if (managed) {
    // Source 2 (a pager): the user asked for this window through our hot key,
    // so the manager's focus-stealing rules should not hold it back.
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = internAtom(c, "_NET_ACTIVE_WINDOW");
    event.data.data32[0] = 2;
    event.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(c, 0, own->root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
  } else {
    const uint32_t above = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(c, window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
    xcb_set_input_focus(c, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
    // The server refuses a focus change stamped before this one. The toolkit
    // stamps its own with the last time it saw, which may be older (a click
    // read before this ran): a dialog it opens next would never get the
    // keyboard. A property changed on its window brings it this time.
    xcb_change_property(c, XCB_PROP_MODE_APPEND, window, internAtom(c, "_VEXMORA_PRESENTED"), XCB_ATOM_STRING, 8,
                        0, "");
  }
  // Done on the server before the caller restacks through another connection.
  std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

// The server's present time: the time stamp of a property change on a
// window of our own connection. 0 when none comes back in time.
xcb_timestamp_t serverTimeNow(xcb_connection_t* c, xcb_window_t root) {
  static xcb_window_t clock = XCB_NONE;
  static xcb_connection_t* clockConnection = nullptr;
  if (clock == XCB_NONE || clockConnection != c) {
    clock = xcb_generate_id(c);
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(c, XCB_COPY_FROM_PARENT, clock, root, -10, -10, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
    clockConnection = c;
  }
  const xcb_atom_t name = internAtom(c, "_VEXMORA_TIME");
  xcb_change_property(c, XCB_PROP_MODE_APPEND, clock, name, XCB_ATOM_STRING, 8, 0, "");
  xcb_flush(c);
  // The notification follows the change at once; the connection carries no other events we ask for.
  for (int attempt = 0; attempt < 200; ++attempt) {
    xcb_generic_event_t* event = xcb_poll_for_event(c);
    if (!event) {
      if (xcb_connection_has_error(c)) return 0;
      struct timespec pause {0, 5 * 1000 * 1000};
      nanosleep(&pause, nullptr);
      continue;
    }
    xcb_timestamp_t time = 0;
    if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY) {
      const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event);
      if (notify->window == clock) time = notify->time;
    }
    std::free(event);
    if (time != 0) return time;
  }
  return 0;
}

}  // namespace

uint64_t keyboardFocusWindow() {
  std::lock_guard<std::mutex> lock(connectionMutex);
  OwnXcbConnection* own = ensureOwnXcbConnection(sharedConnection);
  if (!own) return 0;
  xcb_get_input_focus_reply_t* reply = xcb_get_input_focus_reply(own->connection, xcb_get_input_focus(own->connection), nullptr);
  const uint64_t focus = reply ? reply->focus : 0;
  std::free(reply);
  return focus;
}

void x11MarkShownForUser(QWindow* shown) {
  const uint64_t windowId = shown ? uint64_t(shown->winId()) : 0;
  std::lock_guard<std::mutex> lock(connectionMutex);
  OwnXcbConnection* own = ensureOwnXcbConnection(sharedConnection);
  if (!own || windowId == 0) return;
  xcb_connection_t* c = own->connection;
  const xcb_timestamp_t now = serverTimeNow(c, own->root);
  if (now == 0) return;
  const auto window = static_cast<xcb_window_t>(windowId);
  const xcb_atom_t userTime = internAtom(c, "_NET_WM_USER_TIME");
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, userTime, XCB_ATOM_CARDINAL, 32, 1, &now);
  // Where the toolkit keeps the time on a window of its own, the manager reads it there.
  xcb_get_property_reply_t* reply = xcb_get_property_reply(
      c, xcb_get_property(c, 0, window, internAtom(c, "_NET_WM_USER_TIME_WINDOW"), XCB_ATOM_WINDOW, 0, 1), nullptr);
  if (reply && reply->type == XCB_ATOM_WINDOW && reply->format == 32 && xcb_get_property_value_length(reply) >= 4) {
    const xcb_window_t timeWindow = *static_cast<const xcb_window_t*>(xcb_get_property_value(reply));
    if (timeWindow != XCB_NONE)
      xcb_change_property(c, XCB_PROP_MODE_REPLACE, timeWindow, userTime, XCB_ATOM_CARDINAL, 32, 1, &now);
  }
  std::free(reply);
  std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

namespace {

class X11DesktopToolWindowControl final : public DesktopToolWindowControl {
 public:
  bool compositorRunning() const override { return vex::platform::compositorRunning(); }
  bool windowManagerRunning() const override { return vex::platform::windowManagerRunning(); }
  void presentWindow(QWindow* window) const override { vex::platform::presentWindow(window); }
  uint64_t keyboardFocusWindow() const override { return vex::platform::keyboardFocusWindow(); }
};

}  // namespace

DesktopToolWindowControl& x11DesktopToolWindowControl() {
  static X11DesktopToolWindowControl control;
  return control;
}

}  // namespace vex::platform
