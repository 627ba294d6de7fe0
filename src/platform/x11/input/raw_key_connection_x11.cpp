/*
 * Opens a separate X connection and subscribes it to raw input events on the root window. The
 * opcode doubles as the success flag: 0 closes the new connection again and gives the caller an
 * empty result.
 */
#include "platform/x11/input/raw_key_connection_x11.h"

#include <xcb/xinput.h>

#include <cstdlib>

namespace vex::platform {

uint8_t selectRawKeyEvents(xcb_connection_t* c, xcb_window_t root, uint32_t eventMask) {
  const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &xcb_input_id);
  if (!ext || !ext->present) return 0;
  // Announcing 2.2 asks for raw events whoever holds the keyboard.
  xcb_input_xi_query_version_reply_t* version =
      xcb_input_xi_query_version_reply(c, xcb_input_xi_query_version(c, 2, 2), nullptr);
  const bool supported = version && version->major_version >= 2;
  std::free(version);
  if (!supported) return 0;
  // The request reads its mask words straight after the header, so the two must lie next to each
  // other; the 1 is the count of those words.
  struct {
    xcb_input_event_mask_t head;
    uint32_t mask;
  } mask{{XCB_INPUT_DEVICE_ALL_MASTER, 1}, eventMask};
  xcb_input_xi_select_events(c, root, 1, &mask.head);
  return ext->major_opcode;
}

RawKeyConnection openRawKeyConnection(uint32_t eventMask) {
  if (!std::getenv("DISPLAY")) return {};
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  // xcb_connect reports failure through an error state on a non-null connection, which still has
  // to be disconnected.
  if (!c || xcb_connection_has_error(c)) {
    if (c) xcb_disconnect(c);
    return {};
  }
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  const uint8_t opcode = selectRawKeyEvents(c, root, eventMask);
  if (!opcode) {
    xcb_disconnect(c);
    return {};
  }
  xcb_flush(c);
  return {c, opcode};
}

}  // namespace vex::platform
