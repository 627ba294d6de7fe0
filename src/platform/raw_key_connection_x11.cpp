/*
 * Opens a separate X connection, requires XInput 2 and selects the caller's events on the root
 * window for all master devices. If connecting or the version check fails, the result is empty and
 * nothing stays open.
 */
#include "platform/raw_key_connection_x11.h"

#include <xcb/xinput.h>

#include <cstdlib>

namespace vex::platform {

RawKeyConnection openRawKeyConnection(uint32_t eventMask) {
  if (!std::getenv("DISPLAY")) return {};
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  if (!c || xcb_connection_has_error(c)) {
    if (c) xcb_disconnect(c);
    return {};
  }
  const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &xcb_input_id);
  xcb_input_xi_query_version_reply_t* version =
      ext && ext->present ? xcb_input_xi_query_version_reply(c, xcb_input_xi_query_version(c, 2, 2), nullptr) : nullptr;
  if (!version || version->major_version < 2) {
    std::free(version);
    xcb_disconnect(c);
    return {};
  }
  std::free(version);
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  // The request reads the mask words straight after the header, so the two fields must stay
  // adjacent; the 1 counts those words.
  struct {
    xcb_input_event_mask_t head;
    uint32_t mask;
  } mask{{XCB_INPUT_DEVICE_ALL_MASTER, 1}, eventMask};
  xcb_input_xi_select_events(c, root, 1, &mask.head);
  xcb_flush(c);
  return {c, ext->major_opcode};
}

}  // namespace vex::platform
