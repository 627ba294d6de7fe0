#pragma once
// Small requests our window code makes on the toolkit's own X connection
// (requests on it reach the server in order with the toolkit's own maps and
// configures of the same windows): atoms, window and atom-list properties,
// whether a window is mapped, and client messages to the root window as a
// window manager expects them.

#include <QByteArray>

#include <xcb/xcb.h>

#include <vector>

namespace vex::platform::x11 {

// nullptr off X11.
xcb_connection_t* toolkitConnection();
xcb_window_t rootWindow(xcb_connection_t* c);
// XCB_ATOM_NONE when the server does not answer.
xcb_atom_t internAtom(xcb_connection_t* c, const QByteArray& name);
QByteArray atomName(xcb_connection_t* c, xcb_atom_t atom);
// An ATOM[] property (empty when unset or of another type).
std::vector<xcb_atom_t> atomListProperty(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property);
// A WINDOW property (XCB_NONE when unset or of another type).
xcb_window_t windowProperty(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property);
bool isMapped(xcb_connection_t* c, xcb_window_t window);
// The child of the root window that holds `window` (its window manager's
// frame, or the window itself); XCB_NONE when the server does not know it.
xcb_window_t rootChildOf(xcb_connection_t* c, xcb_window_t window);
// A window manager announces itself through _NET_SUPPORTING_WM_CHECK.
bool windowManagerAnnounced(xcb_connection_t* c);
// A client message about `window` to the root window, where a window manager
// listens for requests (substructure redirect); the caller flushes.
void sendToWindowManager(xcb_connection_t* c, xcb_window_t window, xcb_atom_t type, const uint32_t (&data)[5]);

}  // namespace vex::platform::x11
