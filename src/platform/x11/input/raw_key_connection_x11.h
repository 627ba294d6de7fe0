#pragma once
// A connection of its own that receives XInput 2 raw key events from the
// root window: a way to notice keys pressed in any application without
// taking them from anyone. Shared by the key watches of this folder.
#include <xcb/xcb.h>

#include <cstdint>

namespace vex::platform {

struct RawKeyConnection {
  xcb_connection_t* connection = nullptr;  // owned by the caller (xcb_disconnect)
  uint8_t opcode = 0;                      // XInput's major opcode on it
};

// `eventMask` holds XCB_INPUT_XI_EVENT_MASK_RAW_* bits (keys, and the
// pointer's buttons and motion where a caller follows those). No connection
// without a display or XInput 2.
RawKeyConnection openRawKeyConnection(uint32_t eventMask);

// The same raw key events on a connection that already exists, in order with
// its other events; XInput's major opcode, or 0 without XInput 2.2.
uint8_t selectRawKeyEvents(xcb_connection_t* connection, xcb_window_t root, uint32_t eventMask);

}  // namespace vex::platform
