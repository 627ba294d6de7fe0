#include "platform/x11/active_window_x11.h"

#include <xcb/xcb.h>

#include "platform/x11/own_xcb_connection.h"

#include <cstdlib>
#include <cstring>
#include <mutex>

namespace vex::platform {

namespace {

using Connection = OwnXcbConnection;

// One small connection of our own, opened on first use: the answer must not
// depend on which toolkit connection exists.
Connection* connection() {
  static std::mutex mutex;
  static Connection shared;
  std::lock_guard<std::mutex> lock(mutex);
  return ensureOwnXcbConnection(shared);
}

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
  xcb_intern_atom_reply_t* reply =
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
  if (!reply) return XCB_ATOM_NONE;
  const xcb_atom_t a = reply->atom;
  free(reply);
  return a;
}

// The property's bytes, when it exists with the given type and format.
std::optional<std::string> property(xcb_connection_t* c, xcb_window_t window, xcb_atom_t name,
                                    xcb_atom_t type, uint8_t format) {
  if (name == XCB_ATOM_NONE) return std::nullopt;
  xcb_get_property_reply_t* reply =
      xcb_get_property_reply(c, xcb_get_property(c, 0, window, name, type, 0, 1024), nullptr);
  if (!reply) return std::nullopt;
  std::optional<std::string> out;
  if (reply->type == type && reply->format == format) {
    const int length = xcb_get_property_value_length(reply);
    out = std::string(static_cast<const char*>(xcb_get_property_value(reply)), length);
  }
  free(reply);
  return out;
}

// Without a window manager nobody names an active window: the client window
// holding the keyboard focus (the focus may sit on one of its children).
xcb_window_t focusedClientWindow(xcb_connection_t* c, xcb_window_t root) {
  xcb_get_input_focus_reply_t* focus = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
  xcb_window_t window = focus ? focus->focus : XCB_NONE;
  free(focus);
  for (int depth = 0; depth < 16 && window != XCB_NONE && window != root && window != XCB_INPUT_FOCUS_POINTER_ROOT;
       ++depth) {
    if (property(c, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8)) return window;
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr);
    window = tree ? tree->parent : XCB_NONE;
    free(tree);
  }
  return XCB_NONE;
}

}  // namespace

std::optional<ActiveApplication> x11ActiveApplication() {
  Connection* conn = connection();
  if (!conn) return std::nullopt;
  xcb_connection_t* c = conn->connection;
  const auto active = property(c, conn->root, atom(c, "_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, 32);
  xcb_window_t window = 0;
  if (active && active->size() >= 4) {
    std::memcpy(&window, active->data(), 4);
  } else if (!active) {
    window = focusedClientWindow(c, conn->root);
  }
  if (!window) return std::nullopt;

  ActiveApplication app;
  if (const auto pid = property(c, window, atom(c, "_NET_WM_PID"), XCB_ATOM_CARDINAL, 32);
      pid && pid->size() >= 4) {
    uint32_t value = 0;
    std::memcpy(&value, pid->data(), 4);
    app.pid = value;
  }
  const auto wmClass = property(c, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8);
  if (!wmClass && app.pid == 0) return std::nullopt;  // gone, or not a client window
  if (wmClass) {
    // "instance\0class\0"
    const std::string& raw = *wmClass;
    const size_t split = raw.find('\0');
    app.windowClassName = QString::fromLocal8Bit(raw.substr(0, split));
    if (split != std::string::npos) {
      std::string rest = raw.substr(split + 1);
      if (!rest.empty() && rest.back() == '\0') rest.pop_back();
      app.windowClass = QString::fromLocal8Bit(rest);
    }
  }
  return app;
}

}  // namespace vex::platform
