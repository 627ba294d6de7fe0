/*
 * Talks to the X server over the connection Qt already holds, and gives up early when Qt has none.
 * Questions are blocking request and reply pairs whose replies are freed here. Changes are sent
 * without waiting and then flushed, so a true result means the request went out, not that the
 * server or the window manager obeyed it. Requests to the window manager travel as client messages
 * to the root of the first screen.
 */
#include "platform/pin_window_x11.h"

#include <QGuiApplication>
#include <QWindow>

#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace vex::platform {

namespace {

// Null without an application object or when Qt runs on another platform than X11, such as
// Wayland. The connection stays Qt's, so callers must not disconnect it.
xcb_connection_t* qtConnection() {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return x11 ? x11->connection() : nullptr;
}

// Takes the first screen the server lists, or 0 if it lists none.
xcb_window_t rootOf(xcb_connection_t* c) {
  const xcb_setup_t* setup = xcb_get_setup(c);
  xcb_screen_iterator_t it = xcb_setup_roots_iterator(setup);
  return it.rem ? it.data->root : 0;
}

// The zero in the request lets the server create a missing atom, so XCB_ATOM_NONE means that the
// request failed. Each call waits for a round trip.
xcb_atom_t atom(xcb_connection_t* c, const char* name) {
  xcb_intern_atom_reply_t* reply =
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::string(name).size()), name), nullptr);
  if (!reply) return XCB_ATOM_NONE;
  const xcb_atom_t a = reply->atom;
  std::free(reply);
  return a;
}

xcb_window_t windowProperty(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property) {
  xcb_get_property_reply_t* reply =
      xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, XCB_ATOM_WINDOW, 0, 1), nullptr);
  if (!reply) return 0;
  xcb_window_t value = 0;
  // A missing property comes back without this type, so it yields 0 just as a mistyped one does.
  // The length is in bytes: 4 is one window id.
  if (reply->type == XCB_ATOM_WINDOW && reply->format == 32 && xcb_get_property_value_length(reply) >= 4) {
    value = *static_cast<xcb_window_t*>(xcb_get_property_value(reply));
  }
  std::free(reply);
  return value;
}

// A window that is mapped under an unmapped ancestor counts as mapped too. No reply reads as
// unmapped.
bool isMapped(xcb_connection_t* c, xcb_window_t window) {
  xcb_get_window_attributes_reply_t* reply =
      xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr);
  if (!reply) return false;
  const bool mapped = reply->map_state != XCB_MAP_STATE_UNMAPPED;
  std::free(reply);
  return mapped;
}

}  // namespace

bool keepPinWindowAbove(QWindow* window) {
  xcb_connection_t* c = qtConnection();
  if (!c || !window) return false;
  const auto id = static_cast<xcb_window_t>(window->winId());
  if (id == 0) return false;
  const xcb_atom_t state = atom(c, "_NET_WM_STATE");
  const std::vector<xcb_atom_t> wanted = {atom(c, "_NET_WM_STATE_ABOVE"), atom(c, "_NET_WM_STATE_SKIP_TASKBAR"),
                                          atom(c, "_NET_WM_STATE_SKIP_PAGER")};
  // The state property is the client's to write only until the window is mapped; after that the
  // window manager maintains it and has to be asked.
  if (!isMapped(c, id)) {
    // Merge with what the toolkit set already; it reads the property back when it maps.
    std::vector<xcb_atom_t> atoms;
    // Up to 64 atoms are read, because the write below replaces the whole list.
    xcb_get_property_reply_t* reply =
        xcb_get_property_reply(c, xcb_get_property(c, 0, id, state, XCB_ATOM_ATOM, 0, 64), nullptr);
    if (reply) {
      if (reply->type == XCB_ATOM_ATOM && reply->format == 32) {
        const auto* data = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
        atoms.assign(data, data + xcb_get_property_value_length(reply) / 4);
      }
      std::free(reply);
    }
    for (xcb_atom_t a : wanted) {
      // Skipping atoms already present keeps a second call from growing the list.
      if (std::find(atoms.begin(), atoms.end(), a) == atoms.end()) atoms.push_back(a);
    }
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, state, XCB_ATOM_ATOM, 32, static_cast<uint32_t>(atoms.size()),
                        atoms.data());
  } else {
    const xcb_window_t root = rootOf(c);
    // One message carries two atoms, so the three wanted ones need two messages: ABOVE with
    // SKIP_TASKBAR, then SKIP_PAGER with 0.
    for (size_t i = 0; i < wanted.size(); i += 2) {
      xcb_client_message_event_t event{};
      event.response_type = XCB_CLIENT_MESSAGE;
      event.format = 32;
      event.window = id;
      event.type = state;
      event.data.data32[0] = 1;  // add
      event.data.data32[1] = wanted[i];
      event.data.data32[2] = i + 1 < wanted.size() ? wanted[i + 1] : 0;
      event.data.data32[3] = 1;  // a normal application
      // The substructure mask decides who receives the event: the window manager selects it on the
      // root window.
      xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                     reinterpret_cast<const char*>(&event));
    }
  }
  xcb_flush(c);
  return true;
}

std::optional<QPoint> windowRootOrigin(QWindow* window) {
  xcb_connection_t* c = qtConnection();
  if (!c || !window) return std::nullopt;
  const auto id = static_cast<xcb_window_t>(window->winId());
  xcb_translate_coordinates_reply_t* reply =
      xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, id, rootOf(c), 0, 0), nullptr);
  if (!reply) return std::nullopt;
  // Qt's global coordinates are device-independent pixels.
  const double ratio = window->devicePixelRatio() > 0 ? window->devicePixelRatio() : 1;
  // With a ratio of 1.5, a server position of 300, 150 becomes 200, 100.
  const QPoint origin(qRound(reply->dst_x / ratio), qRound(reply->dst_y / ratio));
  std::free(reply);
  return origin;
}

bool compositorRunning() {
  xcb_connection_t* c = qtConnection();
  if (!c) return false;
  // The name ends in the screen number, here 0.
  const xcb_atom_t selection = atom(c, "_NET_WM_CM_S0");
  xcb_get_selection_owner_reply_t* reply =
      xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr);
  if (!reply) return false;
  const bool owned = reply->owner != XCB_NONE;
  std::free(reply);
  return owned;
}

bool windowManagerRunning() {
  xcb_connection_t* c = qtConnection();
  if (!c) return false;
  const xcb_atom_t check = atom(c, "_NET_SUPPORTING_WM_CHECK");
  const xcb_window_t child = windowProperty(c, rootOf(c), check);
  // The named window must name itself as well. A property left behind by a window manager that has
  // quit fails this test, as its window is gone.
  return child != 0 && windowProperty(c, child, check) == child;
}

bool setWindowPassesPointer(QWindow* window, bool passes) {
  xcb_connection_t* c = qtConnection();
  // Checking handle() first matters because winId() would create a native window where none exists
  // yet.
  if (!c || !window || !window->handle()) return false;
  const auto id = static_cast<xcb_window_t>(window->winId());
  if (passes) {
    // No rectangles: the window takes the pointer nowhere, the windows below
    // it get the clicks. A window manager's frame follows the client's input
    // region.
    xcb_shape_rectangles(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, XCB_CLIP_ORDERING_UNSORTED, id, 0, 0, 0, nullptr);
  } else {
    // Back to the default region, which follows every later resize (a fixed
    // rectangle would leave an enlarged pin partly letting clicks through).
    xcb_shape_mask(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, id, 0, 0, XCB_NONE);
  }
  xcb_flush(c);
  return true;
}

// Asks the server for the state at this moment, so the answer does not depend on which mouse
// events have reached Qt.
bool primaryButtonHeld() {
  xcb_connection_t* c = qtConnection();
  if (!c) return false;
  xcb_query_pointer_reply_t* reply = xcb_query_pointer_reply(c, xcb_query_pointer(c, rootOf(c)), nullptr);
  if (!reply) return false;
  const bool held = (reply->mask & XCB_KEY_BUT_MASK_BUTTON_1) != 0;
  std::free(reply);
  return held;
}

void cancelWindowManagerMove(QWindow* window) {
  xcb_connection_t* c = qtConnection();
  if (!c || !window || !window->handle()) return;
  // Zero initialisation leaves the position and button fields at 0; a cancel only needs the
  // direction.
  xcb_client_message_event_t event{};
  event.response_type = XCB_CLIENT_MESSAGE;
  event.format = 32;
  event.window = static_cast<xcb_window_t>(window->winId());
  event.type = atom(c, "_NET_WM_MOVERESIZE");
  event.data.data32[2] = 11;  // _NET_WM_MOVERESIZE_CANCEL
  event.data.data32[4] = 1;   // a normal application
  xcb_send_event(c, 0, rootOf(c), XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 reinterpret_cast<const char*>(&event));
  xcb_flush(c);
}

}  // namespace vex::platform
