#pragma once
// A small xcb connection of a platform service's own, so that its answers do
// not depend on which toolkit connection exists. Callers keep one instance
// each and guard it with their own lock.

#include <xcb/xcb.h>

namespace vex::platform {

struct OwnXcbConnection {
  xcb_connection_t* connection = nullptr;
  xcb_window_t root = 0;
};

// Opens the connection on first use and reopens it after an error; nullptr
// when there is no display.
OwnXcbConnection* ensureOwnXcbConnection(OwnXcbConnection& shared);
// Closes the connection, if open; the next ensure opens a new one.
void closeOwnXcbConnection(OwnXcbConnection& shared);

}  // namespace vex::platform
