/*
 * Lays out RandR monitors over the root window of the X screen, so that programs see several
 * displays on one server. One call opens its own connection, checks for RandR 1.5 and at least one
 * output, deletes the monitors set earlier and then sends one hand-packed request per rectangle.
 * Both helpers report failure as false, and the loop stops at the first refusal.
 */
#include "e2e/x11_monitors.h"

#include <xcb/randr.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>
#include <sys/uio.h>

#include <QByteArray>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace vex::test {
namespace {

template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

// RRSetMonitor written out by hand: the generated request of libxcb 1.15
// mis-sizes its monitor record and the server closes the connection.
bool setMonitor(xcb_connection_t* c, xcb_window_t root, const QByteArray& name, const QRect& r, bool primary,
                xcb_randr_output_t output) {
  Reply<xcb_intern_atom_reply_t> atom(
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(name.size()), name.constData()), nullptr), &std::free);
  if (!atom) return false;
  // The output list follows 32 fixed bytes with 4 bytes per output, so the first monitor's request
  // is 36 bytes long and an output-less one is 32.
  const int outputs = output ? 1 : 0;
  uint8_t request[36] = {};
  request[1] = XCB_RANDR_SET_MONITOR;
  const auto put32 = [&](int at, uint32_t v) { std::memcpy(request + at, &v, 4); };
  const auto put16 = [&](int at, uint16_t v) { std::memcpy(request + at, &v, 2); };
  put32(4, root);
  put32(8, atom->atom);
  request[12] = primary ? 1 : 0;
  put16(14, uint16_t(outputs));
  // Positions are signed 16-bit fields: the casts keep the bit pattern, so x = -1920 is stored as
  // 0xF880.
  put16(16, uint16_t(int16_t(r.x())));
  put16(18, uint16_t(int16_t(r.y())));
  put16(20, uint16_t(r.width()));
  put16(22, uint16_t(r.height()));
  // The physical size goes out in millimetres: 1920 pixels give 480 mm.
  put32(24, uint32_t(r.width() / 4));  // about 100 dpi
  put32(28, uint32_t(r.height() / 4));
  put32(32, output);
  iovec parts[2] = {{request, size_t(32 + 4 * outputs)}, {nullptr, 0}};
  xcb_protocol_request_t protocol = {1, &xcb_randr_id, XCB_RANDR_SET_MONITOR, 1};
  const unsigned sequence = xcb_send_request(c, XCB_REQUEST_CHECKED, parts, &protocol);
  Reply<xcb_generic_error_t> error(xcb_request_check(c, xcb_void_cookie_t{sequence}), &std::free);
  return !error && !xcb_connection_has_error(c);
}

}  // namespace

bool setX11Monitors(const std::vector<QRect>& monitors) {
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  if (!c || xcb_connection_has_error(c)) return false;
  bool ok = false;
  xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  Reply<xcb_randr_query_version_reply_t> version(
      xcb_randr_query_version_reply(c, xcb_randr_query_version(c, 1, 5), nullptr), &std::free);
  Reply<xcb_randr_get_screen_resources_current_reply_t> resources(
      xcb_randr_get_screen_resources_current_reply(c, xcb_randr_get_screen_resources_current(c, screen->root),
                                                   nullptr),
      &std::free);
  if (version && (version->major_version > 1 || version->minor_version >= 5) && resources &&
      resources->num_outputs > 0) {
    const xcb_randr_output_t output = xcb_randr_get_screen_resources_current_outputs(resources.get())[0];
    ok = true;
    // The monitors set before go first: the output can be in one monitor only.
    Reply<xcb_randr_get_monitors_reply_t> listed(
        xcb_randr_get_monitors_reply(c, xcb_randr_get_monitors(c, screen->root, 0), nullptr), &std::free);
    // Automatic monitors come from the server itself and are left alone. A failed deletion does
    // not change the result; its error is only freed.
    if (listed) {
      for (auto it = xcb_randr_get_monitors_monitors_iterator(listed.get()); it.rem; xcb_randr_monitor_info_next(&it))
        if (!it.data->automatic)
          free(xcb_request_check(c, xcb_randr_delete_monitor_checked(c, screen->root, it.data->name)));
    }
    // An empty list leaves just the deletions and counts as success. After a refusal, the monitors
    // already set stay in place.
    for (size_t i = 0; i < monitors.size() && ok; ++i)
      ok = setMonitor(c, screen->root, "VEX-" + QByteArray::number(qulonglong(i)), monitors[i], i == 0,
                      i == 0 ? output : 0);
  }
  xcb_disconnect(c);
  return ok;
}

}  // namespace vex::test
