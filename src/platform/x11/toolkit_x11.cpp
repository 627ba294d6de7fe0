/*
 * Wraps single X requests as plain calls that send a request, wait for its reply, copy out the
 * needed value and free the reply. A missing reply, which is also what an X error gives since the
 * error pointer is null, turns into an empty, false or zero result. The property readers also
 * check type and format before they touch the data. Callers pass the connection in, and the
 * functions keep no state between calls.
 */
#include "platform/x11/toolkit_x11.h"

#include <QGuiApplication>

#include <cstdlib>

namespace vex::platform::x11 {

xcb_connection_t* toolkitConnection() {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return x11 ? x11->connection() : nullptr;
}

// Takes the first screen in the setup data, whichever screen the display name selected.
xcb_window_t rootWindow(xcb_connection_t* c) {
  xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
  return it.rem ? it.data->root : XCB_NONE;
}

// The 0 means the atom is created when no client has interned the name yet.
xcb_atom_t internAtom(xcb_connection_t* c, const QByteArray& name) {
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
      c, xcb_intern_atom(c, 0, static_cast<uint16_t>(name.size()), name.constData()), nullptr);
  if (!reply) return XCB_ATOM_NONE;
  const xcb_atom_t atom = reply->atom;
  std::free(reply);
  return atom;
}

QByteArray atomName(xcb_connection_t* c, xcb_atom_t atom) {
  xcb_get_atom_name_reply_t* reply = xcb_get_atom_name_reply(c, xcb_get_atom_name(c, atom), nullptr);
  if (!reply) return {};
  // The name in the reply has no terminating zero, so its length is passed; the bytes are copied
  // before the reply is freed.
  QByteArray name(xcb_get_atom_name_name(reply), xcb_get_atom_name_name_length(reply));
  std::free(reply);
  return name;
}

std::vector<xcb_atom_t> atomListProperty(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property) {
  std::vector<xcb_atom_t> atoms;
  xcb_get_property_reply_t* reply =
      xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, XCB_ATOM_ATOM, 0, 256), nullptr);
  if (!reply) return atoms;
  if (reply->type == XCB_ATOM_ATOM && reply->format == 32) {
    const auto* data = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
    // The length is in bytes: 12 bytes give 3 atoms. The request asks for 256 four-byte units, so
    // atoms after the 256th are dropped.
    atoms.assign(data, data + xcb_get_property_value_length(reply) / 4);
  }
  std::free(reply);
  return atoms;
}

xcb_window_t windowProperty(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property) {
  xcb_get_property_reply_t* reply =
      xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, XCB_ATOM_WINDOW, 0, 1), nullptr);
  if (!reply) return XCB_NONE;
  xcb_window_t value = XCB_NONE;
  if (reply->type == XCB_ATOM_WINDOW && reply->format == 32 && xcb_get_property_value_length(reply) >= 4)
    value = *static_cast<const xcb_window_t*>(xcb_get_property_value(reply));
  std::free(reply);
  return value;
}

bool isMapped(xcb_connection_t* c, xcb_window_t window) {
  xcb_get_window_attributes_reply_t* reply =
      xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr);
  if (!reply) return false;
  // A mapped window under an unmapped ancestor (unviewable) counts as mapped too.
  const bool mapped = reply->map_state != XCB_MAP_STATE_UNMAPPED;
  std::free(reply);
  return mapped;
}

xcb_window_t rootChildOf(xcb_connection_t* c, xcb_window_t window) {
  const xcb_window_t root = rootWindow(c);
  // Climbs one parent per round trip, at most 16. The root itself has no parent, so passing it in
  // ends with XCB_NONE.
  for (int depth = 0; depth < 16 && window != XCB_NONE; ++depth) {
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr);
    if (!tree) return XCB_NONE;
    const xcb_window_t parent = tree->parent;
    std::free(tree);
    if (parent == root) return window;
    window = parent;
  }
  return XCB_NONE;
}

bool windowManagerAnnounced(xcb_connection_t* c) {
  const xcb_atom_t check = internAtom(c, "_NET_SUPPORTING_WM_CHECK");
  const xcb_window_t child = windowProperty(c, rootWindow(c), check);
  // The child must name itself as well: a property left on the root by a window manager that has
  // gone points to a window that no longer answers so.
  return child != XCB_NONE && windowProperty(c, child, check) == child;
}

void sendToWindowManager(xcb_connection_t* c, xcb_window_t window, xcb_atom_t type, const uint32_t (&data)[5]) {
  xcb_client_message_event_t event{};
  event.response_type = XCB_CLIENT_MESSAGE;
  event.format = 32;
  event.window = window;
  event.type = type;
  for (int i = 0; i < 5; ++i) event.data.data32[i] = data[i];
  xcb_send_event(c, 0, rootWindow(c), XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 reinterpret_cast<const char*>(&event));
}

}  // namespace vex::platform::x11
