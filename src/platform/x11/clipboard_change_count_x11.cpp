/*
 * Tells callers whether the clipboard has changed hands and whether this application holds it now.
 * The count comes from a static watcher with its own connection, opened on the first call and
 * drained on each later one. The ownership test uses the toolkit's connection instead, because it
 * compares window ids with that connection's range.
 */
#include "platform/x11/clipboard_change_count_x11.h"

#include <QGuiApplication>

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <cstdlib>
#include <cstring>

namespace vex::platform {

namespace {

// Counts from the moment it opens, starting at 0, so only the difference between two readings has
// a meaning.
struct Watcher {
  xcb_connection_t* connection = nullptr;
  uint8_t firstEvent = 0;
  int64_t count = 0;
  bool ready = false;

  bool open() {
    if (ready) return true;
    // A connection without ready means an earlier attempt failed; it is not tried again, and read
    // keeps returning -1.
    if (connection) return false;
    connection = xcb_connect(nullptr, nullptr);
    if (!connection || xcb_connection_has_error(connection)) return false;
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(connection, &xcb_xfixes_id);
    if (!ext || !ext->present) return false;
    firstEvent = ext->first_event;
    // XFixes expects each client to negotiate a version before its other requests.
    xcb_xfixes_query_version_reply_t* version = xcb_xfixes_query_version_reply(
        connection, xcb_xfixes_query_version(connection, XCB_XFIXES_MAJOR_VERSION, XCB_XFIXES_MINOR_VERSION), nullptr);
    if (!version) return false;
    std::free(version);
    const char name[] = "CLIPBOARD";
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, std::strlen(name), name), nullptr);
    if (!atom) return false;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    // The three masks cover a new owner, a destroyed owner window and a closed owner client, so
    // losing the owner counts as a change too.
    xcb_xfixes_select_selection_input(connection, root, atom->atom,
                                      XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
    std::free(atom);
    xcb_flush(connection);
    ready = true;
    return true;
  }

  int64_t read() {
    if (!open()) return -1;
    // A round trip: the server has sent every event of the changes before it.
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
      // The server assigns extension event numbers at run time, hence the offset from firstEvent.
      // Other events are freed uncounted.
      if ((event->response_type & 0x7f) == firstEvent + XCB_XFIXES_SELECTION_NOTIFY) ++count;
      std::free(event);
    }
    return count;
  }
};

}  // namespace

int64_t x11ClipboardChangeCount() {
  static Watcher watcher;
  return watcher.read();
}

bool x11ClipboardOwnedByApplication() {
  // Null before the application object exists or when Qt runs on another platform than X11; the
  // answer is then false.
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  xcb_connection_t* c = x11 ? x11->connection() : nullptr;
  if (!c) return false;
  static const xcb_atom_t clipboard = [c] {
    const char name[] = "CLIPBOARD";
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
  }();
  if (clipboard == XCB_ATOM_NONE) return false;
  xcb_get_selection_owner_reply_t* reply =
      xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, clipboard), nullptr);
  const xcb_window_t owner = reply ? reply->owner : xcb_window_t(XCB_NONE);
  std::free(reply);
  // Window ids are handed out per connection: the owner is ours when its id
  // lies in our connection's range.
  const xcb_setup_t* setup = xcb_get_setup(c);
  // With base 0x04600000 and mask 0x001fffff, owner 0x04600007 reduces to 0x04600000 and is ours,
  // while 0x04800003 reduces to 0x04800000 and is not.
  return owner != XCB_NONE && (owner & ~setup->resource_id_mask) == setup->resource_id_base;
}

}  // namespace vex::platform
