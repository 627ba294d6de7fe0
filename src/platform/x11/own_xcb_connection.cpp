/*
 * Keeps a caller's connection usable by testing it on each request and replacing it once broken. A
 * failed attempt leaves the struct empty, so the next call tries again.
 */
#include "platform/x11/own_xcb_connection.h"

#include <cstdlib>

namespace vex::platform {

OwnXcbConnection* ensureOwnXcbConnection(OwnXcbConnection& shared) {
  if (shared.connection && !xcb_connection_has_error(shared.connection)) return &shared;
  if (shared.connection) xcb_disconnect(shared.connection);
  shared = {};
  if (!std::getenv("DISPLAY")) return nullptr;
  int screenNumber = 0;
  xcb_connection_t* c = xcb_connect(nullptr, &screenNumber);
  if (!c || xcb_connection_has_error(c)) {
    if (c) xcb_disconnect(c);
    return nullptr;
  }
  xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
  // The display name may pick a screen other than the first; screen 1 takes one step. Running out
  // of screens ends in the check below.
  for (int i = 0; i < screenNumber && it.rem; ++i) xcb_screen_next(&it);
  if (!it.rem) {
    xcb_disconnect(c);
    return nullptr;
  }
  shared = {c, it.data->root};
  return &shared;
}

void closeOwnXcbConnection(OwnXcbConnection& shared) {
  if (shared.connection) xcb_disconnect(shared.connection);
  shared = {};
}

}  // namespace vex::platform
