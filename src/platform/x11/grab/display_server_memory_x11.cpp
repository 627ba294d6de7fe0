/*
 * Adds up the pixmaps that the X server holds for one process. It first lists the server's clients
 * and keeps those whose local process id matches, then asks for the pixmap count and bytes of
 * each. A process may have several connections, so the figures are sums over them.
 */
#include "platform/x11/grab/display_server_memory_x11.h"

#include <xcb/res.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace vex::platform {
namespace {

struct Free {
  void operator()(void* p) const { std::free(p); }
};
template <typename T>
using Reply = std::unique_ptr<T, Free>;

// Closes the connection on every return path, including a failed connect, whose error object must
// be released as well.
struct Disconnect {
  void operator()(xcb_connection_t* c) const { xcb_disconnect(c); }
};

// Looks the atom up without creating it, so a server that does not know the name gives
// XCB_ATOM_NONE.
xcb_atom_t pixmapAtom(xcb_connection_t* c) {
  Reply<xcb_intern_atom_reply_t> reply(
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, std::strlen("PIXMAP"), "PIXMAP"), nullptr));
  return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

}  // namespace

std::optional<DisplayServerMemory> x11DisplayServerMemoryOfProcess(int64_t processIdentifier) {
  if (processIdentifier <= 0) return std::nullopt;
  std::unique_ptr<xcb_connection_t, Disconnect> connection(xcb_connect(nullptr, nullptr));
  xcb_connection_t* c = connection.get();
  if (xcb_connection_has_error(c)) return std::nullopt;
  const xcb_query_extension_reply_t* extension = xcb_get_extension_data(c, &xcb_res_id);
  if (!extension || !extension->present) return std::nullopt;
  Reply<xcb_res_query_version_reply_t> version(
      xcb_res_query_version_reply(c, xcb_res_query_version(c, 1, 2), nullptr));
  // Client process ids came with version 1.2: 1.1 is turned away, 1.2 and 2.0 pass.
  if (!version || (version->server_major == 1 && version->server_minor < 2)) return std::nullopt;

  // Every client's process id; clients without one (remote, or the server's own) are skipped.
  xcb_res_client_id_spec_t all{XCB_NONE, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
  Reply<xcb_res_query_client_ids_reply_t> ids(
      xcb_res_query_client_ids_reply(c, xcb_res_query_client_ids(c, 1, &all), nullptr));
  if (!ids) return std::nullopt;
  std::vector<uint32_t> clients;
  for (auto it = xcb_res_query_client_ids_ids_iterator(ids.get()); it.rem; xcb_res_client_id_value_next(&it)) {
    // Each reply value opens with the client and the kind of id it carries.
    const auto& [clientId, valueLength] = *it.data;
    (void)valueLength;
    if (!(clientId.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID)) continue;
    // Makes sure there is a 32-bit word to read before the next line takes the process id from it.
    if (xcb_res_client_id_value_value_length(it.data) < 1) continue;
    if (int64_t(*xcb_res_client_id_value_value(it.data)) == processIdentifier) clients.push_back(clientId.client);
  }

  DisplayServerMemory usage;
  // A process without connections gives zeros, not an empty result, which means the server could
  // not be asked.
  usage.connections = int64_t(clients.size());
  const xcb_atom_t pixmap = pixmapAtom(c);
  for (uint32_t client : clients) {
    Reply<xcb_res_query_client_resources_reply_t> resources(
        xcb_res_query_client_resources_reply(c, xcb_res_query_client_resources(c, client), nullptr));
    // A client may have left since the list was made; a missing reply adds nothing and the others
    // still count.
    if (resources) {
      const xcb_res_type_t* types = xcb_res_query_client_resources_types(resources.get());
      const int count = xcb_res_query_client_resources_types_length(resources.get());
      // The reply has one entry per resource type, with the number of resources of that type.
      for (int i = 0; i < count; ++i)
        if (types[i].resource_type == pixmap) usage.images += types[i].count;
    }
    Reply<xcb_res_query_client_pixmap_bytes_reply_t> bytes(
        xcb_res_query_client_pixmap_bytes_reply(c, xcb_res_query_client_pixmap_bytes(c, client), nullptr));
    // The overflow field is the upper half of a 64-bit size: bytes 4096 with overflow 1 make
    // 4294971392. It is widened first, as a 32-bit value cannot be shifted by 32.
    if (bytes) usage.imageBytes += int64_t(bytes->bytes) + (int64_t(bytes->bytes_overflow) << 32);
  }
  return usage;
}

}  // namespace vex::platform
