// The X side of the window states: _NET_WM_STATE read from and merged into the
// property on the toolkit's own connection (so that it reaches the server
// before the toolkit's map of the same window), and _NET_WM_STATE client
// messages to the root window for a window the window manager manages.
#include "platform/x11/window_state_x11.h"

#include <QWindow>

#include <algorithm>

#include "platform/x11/toolkit_x11.h"

namespace vex::platform {

namespace {

struct StateAtom {
  WindowState state;
  const char* name;
};
constexpr StateAtom kStateAtoms[] = {
    {WindowState::Above, "_NET_WM_STATE_ABOVE"},
    {WindowState::Below, "_NET_WM_STATE_BELOW"},
    {WindowState::SkipTaskbar, "_NET_WM_STATE_SKIP_TASKBAR"},
    {WindowState::SkipPager, "_NET_WM_STATE_SKIP_PAGER"},
    {WindowState::Sticky, "_NET_WM_STATE_STICKY"},
    {WindowState::Fullscreen, "_NET_WM_STATE_FULLSCREEN"},
    {WindowState::MaximizedVertical, "_NET_WM_STATE_MAXIMIZED_VERT"},
    {WindowState::MaximizedHorizontal, "_NET_WM_STATE_MAXIMIZED_HORZ"},
    {WindowState::Shaded, "_NET_WM_STATE_SHADED"},
    {WindowState::Modal, "_NET_WM_STATE_MODAL"},
    {WindowState::DemandsAttention, "_NET_WM_STATE_DEMANDS_ATTENTION"},
};

QByteArray atomNameOf(WindowState state) {
  for (const StateAtom& entry : kStateAtoms)
    if (entry.state == state) return entry.name;
  return {};
}

// The native window, created when it was not yet.
xcb_window_t nativeWindow(QWindow* window) { return window ? static_cast<xcb_window_t>(window->winId()) : XCB_NONE; }

bool sendStateMessages(QWindow* window, const WindowStates& states, uint32_t action) {
  xcb_connection_t* c = x11::toolkitConnection();
  const xcb_window_t id = nativeWindow(window);
  if (!c || id == XCB_NONE) return false;
  const xcb_atom_t property = x11::internAtom(c, "_NET_WM_STATE");
  for (size_t i = 0; i < states.size(); i += 2) {
    const uint32_t second = i + 1 < states.size() ? x11::internAtom(c, atomNameOf(states[i + 1])) : 0;
    // action (0 remove, 1 add), the two states, a normal application
    x11::sendToWindowManager(c, id, property, {action, x11::internAtom(c, atomNameOf(states[i])), second, 1, 0});
  }
  xcb_flush(c);
  return true;
}

class X11WindowStateControl final : public WindowStateControl {
 public:
  WindowStates windowStates(QWindow* window) override;
  bool setStatesOnUnmappedWindow(QWindow* window, const WindowStates& states) override;
  bool requestWindowStates(QWindow* window, const WindowStates& states) override;
  bool requestWindowStatesRemoved(QWindow* window, const WindowStates& states) override;
  bool keepWindowStates(QWindow* window, const WindowStates& states) override;
};

}  // namespace

WindowStateControl& x11WindowStateControl() {
  static X11WindowStateControl control;
  return control;
}

WindowStates X11WindowStateControl::windowStates(QWindow* window) {
  WindowStates states;
  xcb_connection_t* c = x11::toolkitConnection();
  if (!c || !window || !window->handle()) return states;
  const xcb_window_t id = nativeWindow(window);
  // The states the window manager sets by itself (focused, hidden) have no
  // entry: they are not the window's to ask for.
  for (xcb_atom_t atom : x11::atomListProperty(c, id, x11::internAtom(c, "_NET_WM_STATE"))) {
    const QByteArray name = x11::atomName(c, atom);
    for (const StateAtom& entry : kStateAtoms)
      if (name == entry.name) states.push_back(entry.state);
  }
  return states;
}

bool X11WindowStateControl::setStatesOnUnmappedWindow(QWindow* window, const WindowStates& states) {
  xcb_connection_t* c = x11::toolkitConnection();
  const xcb_window_t id = nativeWindow(window);
  if (!c || id == XCB_NONE) return false;
  const xcb_atom_t property = x11::internAtom(c, "_NET_WM_STATE");
  // Merged with what is there: the toolkit reads the property back and adds its own when it maps.
  std::vector<xcb_atom_t> atoms = x11::atomListProperty(c, id, property);
  for (const WindowState state : states) {
    const xcb_atom_t atom = x11::internAtom(c, atomNameOf(state));
    if (atom != XCB_ATOM_NONE && std::find(atoms.begin(), atoms.end(), atom) == atoms.end()) atoms.push_back(atom);
  }
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, property, XCB_ATOM_ATOM, 32, static_cast<uint32_t>(atoms.size()),
                      atoms.data());
  xcb_flush(c);
  return true;
}

bool X11WindowStateControl::requestWindowStates(QWindow* window, const WindowStates& states) {
  return sendStateMessages(window, states, 1);
}

bool X11WindowStateControl::requestWindowStatesRemoved(QWindow* window, const WindowStates& states) {
  return sendStateMessages(window, states, 0);
}

bool X11WindowStateControl::keepWindowStates(QWindow* window, const WindowStates& states) {
  xcb_connection_t* c = x11::toolkitConnection();
  const xcb_window_t id = nativeWindow(window);
  if (!c || id == XCB_NONE) return false;
  return x11::isMapped(c, id) ? requestWindowStates(window, states) : setStatesOnUnmappedWindow(window, states);
}

}  // namespace vex::platform
