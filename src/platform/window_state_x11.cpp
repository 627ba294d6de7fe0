// The X side of the window states: _NET_WM_STATE read from and merged into the
// property on the toolkit's own connection (so that it reaches the server
// before the toolkit's map of the same window), and _NET_WM_STATE client
// messages to the root window for a window the window manager manages.
#include "platform/window_state.h"

#include <QGuiApplication>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>

namespace vex::platform {

namespace {

// Null when there is no application object yet or Qt runs on a platform other than X11; callers
// test for that before any request.
xcb_connection_t* toolkitConnection() {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return x11 ? x11->connection() : nullptr;
}

// Takes the first screen of the connection's setup data, or XCB_NONE when the setup lists no
// screen.
xcb_window_t rootWindow(xcb_connection_t* c) {
  xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
  return it.rem ? it.data->root : XCB_NONE;
}

// Waits for the server's reply on each call. The 0 (only_if_exists) makes the server create an
// unknown name, so XCB_ATOM_NONE here means the request failed.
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
  // The name in the reply has no terminating zero, so its length is passed; QByteArray copies the
  // bytes before the reply is freed.
  QByteArray name(xcb_get_atom_name_name(reply), xcb_get_atom_name_name_length(reply));
  std::free(reply);
  return name;
}

// Reads at most 256 atoms, as the length is counted in 32-bit units. A missing property, another
// type or a failed request gives an empty list.
std::vector<xcb_atom_t> stateAtoms(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property) {
  std::vector<xcb_atom_t> atoms;
  xcb_get_property_reply_t* reply =
      xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, XCB_ATOM_ATOM, 0, 256), nullptr);
  if (!reply) return atoms;
  if (reply->type == XCB_ATOM_ATOM && reply->format == 32) {
    const auto* data = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
    // The length is in bytes and an atom takes four: 12 bytes give 3 atoms.
    atoms.assign(data, data + xcb_get_property_value_length(reply) / 4);
  }
  std::free(reply);
  return atoms;
}

// The native window, created when it was not yet.
xcb_window_t nativeWindow(QWindow* window) { return window ? static_cast<xcb_window_t>(window->winId()) : XCB_NONE; }

// True means the messages were sent, not that the window manager acted on them; an empty list
// sends none and still answers true.
bool sendStateMessages(QWindow* window, const WindowStateNames& states, uint32_t action) {
  xcb_connection_t* c = toolkitConnection();
  const xcb_window_t id = nativeWindow(window);
  if (!c || id == XCB_NONE) return false;
  const xcb_atom_t property = internAtom(c, "_NET_WM_STATE");
  const xcb_window_t root = rootWindow(c);
  // One message carries up to two states: three states make two messages, the second with 0 in its
  // spare slot.
  for (size_t i = 0; i < states.size(); i += 2) {
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = id;
    event.type = property;
    event.data.data32[0] = action;  // 0 remove, 1 add
    event.data.data32[1] = internAtom(c, states[i]);
    event.data.data32[2] = i + 1 < states.size() ? internAtom(c, states[i + 1]) : 0;
    event.data.data32[3] = 1;  // a normal application
    xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
  }
  // xcb buffers requests, so without the flush they could stay in this process.
  xcb_flush(c);
  return true;
}

}  // namespace

WindowStateNames windowStates(QWindow* window) {
  WindowStateNames names;
  xcb_connection_t* c = toolkitConnection();
  // The handle is tested first because winId() would create a native window just to answer a
  // question.
  if (!c || !window || !window->handle()) return names;
  const xcb_window_t id = nativeWindow(window);
  for (xcb_atom_t atom : stateAtoms(c, id, internAtom(c, "_NET_WM_STATE"))) {
    const QByteArray name = atomName(c, atom);
    // Focus and hidden describe the window's momentary condition, kept by the window manager, so
    // they are left out along with atoms whose name could not be read.
    if (name.isEmpty() || name == "_NET_WM_STATE_FOCUSED" || name == "_NET_WM_STATE_HIDDEN") continue;
    names.push_back(name);
  }
  return names;
}

bool setStatesOnUnmappedWindow(QWindow* window, const WindowStateNames& states) {
  xcb_connection_t* c = toolkitConnection();
  const xcb_window_t id = nativeWindow(window);
  if (!c || id == XCB_NONE) return false;
  const xcb_atom_t property = internAtom(c, "_NET_WM_STATE");
  // Merged with what is there: the toolkit reads the property back and adds its own when it maps.
  std::vector<xcb_atom_t> atoms = stateAtoms(c, id, property);
  for (const QByteArray& name : states) {
    const xcb_atom_t atom = internAtom(c, name);
    // An atom already present is not added twice: a property holding A, asked for A and B, becomes
    // A, B.
    if (atom != XCB_ATOM_NONE && std::find(atoms.begin(), atoms.end(), atom) == atoms.end()) atoms.push_back(atom);
  }
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, property, XCB_ATOM_ATOM, 32, static_cast<uint32_t>(atoms.size()),
                      atoms.data());
  xcb_flush(c);
  return true;
}

bool requestWindowStates(QWindow* window, const WindowStateNames& states) {
  return sendStateMessages(window, states, 1);
}

bool requestWindowStatesRemoved(QWindow* window, const WindowStateNames& states) {
  return sendStateMessages(window, states, 0);
}

}  // namespace vex::platform
