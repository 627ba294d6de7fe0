/*
 * Lists the viewable windows of the X screen, topmost first, with place, size, process, class,
 * types, opacity and layer. Window ids come from the window manager's stacking list when a live
 * manager keeps one, otherwise from the root window's children. The questions about every window
 * are sent in one batch, and only then are the replies turned into entries. The connection, the
 * interned atoms and the cached atom names persist between calls, so one mutex is held for the
 * whole listing.
 */
#include "platform/x11/windows/window_list_x11.h"

#include <xcb/xcb.h>

#include "platform/x11/own_xcb_connection.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

namespace vex::platform {

namespace {

// Replies from xcb are allocated with malloc and belong to the caller, so they must go back
// through free rather than delete.
struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeDeleter>;

using Connection = OwnXcbConnection;

// Guards the shared connection and also the atoms and names that x11OnScreenWindows() keeps in
// statics. Being a local static, the mutex is built on first use, even if several threads arrive
// together.
std::mutex& connectionMutex() {
  static std::mutex mutex;
  return mutex;
}

// One connection of our own, opened on first use and reopened after an
// error; callers hold connectionMutex().
Connection* connection() {
  static Connection shared;
  return ensureOwnXcbConnection(shared);
}

struct Atoms {
  xcb_atom_t clientListStacking = XCB_ATOM_NONE;
  xcb_atom_t pid = XCB_ATOM_NONE;
  xcb_atom_t windowType = XCB_ATOM_NONE;
  xcb_atom_t opacity = XCB_ATOM_NONE;
  xcb_atom_t frameExtents = XCB_ATOM_NONE;
  xcb_atom_t supportingWmCheck = XCB_ATOM_NONE;
};

// Sends all the requests before it reads an answer, so the six atoms cost about one round trip.
// The order of the names must match the order of the fields in Atoms, because the result is filled
// by position.
Atoms internAtoms(xcb_connection_t* c) {
  const char* names[] = {"_NET_CLIENT_LIST_STACKING", "_NET_WM_PID", "_NET_WM_WINDOW_TYPE",
                         "_NET_WM_WINDOW_OPACITY", "_NET_FRAME_EXTENTS", "_NET_SUPPORTING_WM_CHECK"};
  constexpr int kCount = 6;
  xcb_intern_atom_cookie_t cookies[kCount];
  for (int i = 0; i < kCount; ++i) {
    // The 0 asks the server to create a missing atom, so XCB_ATOM_NONE later means that the
    // request failed, not that no manager uses the name.
    cookies[i] = xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(names[i])), names[i]);
  }
  xcb_atom_t atoms[kCount] = {};
  for (int i = 0; i < kCount; ++i) {
    Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(c, cookies[i], nullptr));
    atoms[i] = reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
  }
  return {atoms[0], atoms[1], atoms[2], atoms[3], atoms[4], atoms[5]};
}

// Copies a property made of 32-bit items, which covers window ids and atoms as well as cardinals.
// A missing reply, an absent property or another item size gives an empty list. The value length
// is in bytes, hence the division: 16 bytes are 4 values.
std::vector<uint32_t> cardinals(xcb_get_property_reply_t* reply) {
  if (!reply || reply->format != 32) return {};
  const auto* values = static_cast<const uint32_t*>(xcb_get_property_value(reply));
  const int count = xcb_get_property_value_length(reply) / 4;
  return {values, values + count};
}

// Reads the first window id of a property. XCB_WINDOW_NONE stands for a vanished window, an absent
// property and one of another type alike.
xcb_window_t windowProperty(xcb_connection_t* c, xcb_window_t window, xcb_atom_t name) {
  xcb_generic_error_t* error = nullptr;  // a window that is gone
  Reply<xcb_get_property_reply_t> reply(
      xcb_get_property_reply(c, xcb_get_property(c, 0, window, name, XCB_ATOM_WINDOW, 0, 1), &error));
  std::free(error);
  const std::vector<uint32_t> values = cardinals(reply.get());
  return values.empty() ? xcb_window_t(XCB_WINDOW_NONE) : values.front();
}

// A window manager that quit (or crashed) leaves its client list on the root
// window; only a running one (its check window names itself) keeps it current.
bool windowManagerAlive(xcb_connection_t* c, xcb_window_t root, const Atoms& atoms) {
  if (atoms.supportingWmCheck == XCB_ATOM_NONE) return false;
  const xcb_window_t check = windowProperty(c, root, atoms.supportingWmCheck);
  // The second read is made on the check window itself. If the manager's window has been
  // destroyed, that read yields XCB_WINDOW_NONE, which cannot equal a non-zero check.
  return check != XCB_WINDOW_NONE && windowProperty(c, check, atoms.supportingWmCheck) == check;
}

// Atom names never change while the server runs; asked once per connection.
class AtomNames {
 public:
  std::string nameOf(xcb_connection_t* c, xcb_atom_t atom) {
    if (c != connection_) {
      names_.clear();
      connection_ = c;
    }
    for (const auto& [known, name] : names_) {
      if (known == atom) return name;
    }
    Reply<xcb_get_atom_name_reply_t> reply(xcb_get_atom_name_reply(c, xcb_get_atom_name(c, atom), nullptr));
    // A failed lookup is not remembered, so the same atom is asked for again next time. The empty
    // name matches no known type.
    if (!reply) return {};
    std::string name(xcb_get_atom_name_name(reply.get()), static_cast<size_t>(xcb_get_atom_name_name_length(reply.get())));
    names_.emplace_back(atom, name);
    return name;
  }

 private:
  xcb_connection_t* connection_ = nullptr;
  std::vector<std::pair<xcb_atom_t, std::string>> names_;  // a handful of window types
};

xcb_get_property_cookie_t askProperty(xcb_connection_t* c, xcb_window_t window, xcb_atom_t name,
                                      xcb_atom_t type) {
  // The length counts 4-byte units, so at most 1024 bytes of a property are fetched and anything
  // longer is cut.
  return xcb_get_property(c, 0, window, name, type, 0, 256);
}

// The requests about one window, sent before any reply is read: every window
// of the list then costs one round trip together instead of one each.
struct WindowRequests {
  xcb_window_t window = 0;
  xcb_get_window_attributes_cookie_t attributes;
  xcb_get_geometry_cookie_t geometry;
  xcb_translate_coordinates_cookie_t translate;
  xcb_get_property_cookie_t pid, windowClass, types, opacity, extents;
};

WindowRequests askAboutWindow(xcb_connection_t* c, xcb_window_t root, const Atoms& atoms, xcb_window_t window) {
  WindowRequests r;
  r.window = window;
  r.attributes = xcb_get_window_attributes(c, window);
  r.geometry = xcb_get_geometry(c, window);
  r.translate = xcb_translate_coordinates(c, window, root, 0, 0);
  r.pid = askProperty(c, window, atoms.pid, XCB_ATOM_CARDINAL);
  r.windowClass = askProperty(c, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING);
  r.types = askProperty(c, window, atoms.windowType, XCB_ATOM_ATOM);
  r.opacity = askProperty(c, window, atoms.opacity, XCB_ATOM_CARDINAL);
  r.extents = askProperty(c, window, atoms.frameExtents, XCB_ATOM_CARDINAL);
  return r;
}

// Reads one client's details from its replies; false when the window is gone
// or unmapped.
bool describeWindow(xcb_connection_t* c, const WindowRequests& r, bool managed, AtomNames& atomNames,
                    WindowListEntry* entry) {
  // Every reply is collected before the first early return. One left unread would stay queued in
  // the connection, which outlives this call.
  Reply<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(c, r.attributes, nullptr));
  Reply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, r.geometry, nullptr));
  Reply<xcb_translate_coordinates_reply_t> origin(xcb_translate_coordinates_reply(c, r.translate, nullptr));
  Reply<xcb_get_property_reply_t> pid(xcb_get_property_reply(c, r.pid, nullptr));
  Reply<xcb_get_property_reply_t> windowClass(xcb_get_property_reply(c, r.windowClass, nullptr));
  Reply<xcb_get_property_reply_t> types(xcb_get_property_reply(c, r.types, nullptr));
  Reply<xcb_get_property_reply_t> opacity(xcb_get_property_reply(c, r.opacity, nullptr));
  Reply<xcb_get_property_reply_t> extents(xcb_get_property_reply(c, r.extents, nullptr));

  if (!attributes || !geometry || !origin) return false;
  // Viewable means that the window and all its ancestors are mapped, so a mapped client inside an
  // unmapped frame is left out too.
  if (attributes->map_state != XCB_MAP_STATE_VIEWABLE) return false;
  // Input-only windows draw nothing. They are filtered only when the ids come from the root's
  // children, where helper windows of that kind can appear.
  if (!managed && attributes->_class == XCB_WINDOW_CLASS_INPUT_ONLY) return false;

  entry->window = WindowHandle(r.window);
  // The translated origin lies inside the border. For an unmanaged window at 100 with border 2 and
  // width 300, the entry gets x 98 and width 304.
  const int border = managed ? 0 : geometry->border_width;
  entry->x = origin->dst_x - border;
  entry->y = origin->dst_y - border;
  entry->width = geometry->width + 2 * border;
  entry->height = geometry->height + 2 * border;
  const std::vector<uint32_t> frame = cardinals(extents.get());
  // Grows the client's rectangle to its frame. A client at (100, 130) of 800x600 with extents 4,
  // 4, 30, 4 becomes (96, 100) of 808x634. Without exactly four values the rectangle stays as it
  // is.
  if (frame.size() == 4) {  // left, right, top, bottom
    entry->x -= static_cast<int32_t>(frame[0]);
    entry->y -= static_cast<int32_t>(frame[2]);
    entry->width += static_cast<int32_t>(frame[0] + frame[1]);
    entry->height += static_cast<int32_t>(frame[2] + frame[3]);
  }
  const std::vector<uint32_t> pidValues = cardinals(pid.get());
  if (!pidValues.empty()) entry->processIdentifier = static_cast<int32_t>(pidValues.front());
  if (windowClass && windowClass->format == 8) {
    const char* bytes = static_cast<const char*>(xcb_get_property_value(windowClass.get()));
    const std::string both(bytes, static_cast<size_t>(xcb_get_property_value_length(windowClass.get())));
    // WM_CLASS holds two strings, each ended by a NUL: "xterm\0XTerm\0" gives instance "xterm" and
    // class "XTerm". With no NUL the whole value is the instance name, and the class name is left
    // untouched.
    const size_t split = both.find('\0');
    entry->instanceName = both.substr(0, split);
    if (split != std::string::npos) {
      const std::string rest = both.substr(split + 1);
      entry->className = rest.substr(0, rest.find('\0'));
    }
  }
  std::vector<std::string> typeNames;
  for (uint32_t type : cardinals(types.get())) typeNames.push_back(atomNames.nameOf(c, type));
  entry->windowTypes = windowTypesForAtomNames(typeNames);
  const std::vector<uint32_t> opacityValues = cardinals(opacity.get());
  // The property spans the full 32-bit range, so 4294967295 becomes 1.0 and 2147483647 about 0.5.
  // When it is absent, the entry keeps its default.
  if (!opacityValues.empty()) entry->opacity = opacityValues.front() / 4294967295.0;
  entry->layer = windowLayerForTypes(entry->windowTypes, &entry->systemInterface);
  return true;
}

}  // namespace

// Keeps the order in which the window lists its types, since EWMH puts the preferred one first.
// Unknown names are dropped, and an empty result is possible.
std::vector<WindowType> windowTypesForAtomNames(const std::vector<std::string>& names) {
  static const struct {
    const char* name;
    WindowType type;
  } kTypes[] = {
      {"_NET_WM_WINDOW_TYPE_NORMAL", WindowType::Normal},
      {"_NET_WM_WINDOW_TYPE_DESKTOP", WindowType::Desktop},
      {"_NET_WM_WINDOW_TYPE_DOCK", WindowType::Dock},
      {"_NET_WM_WINDOW_TYPE_TOOLBAR", WindowType::Toolbar},
      {"_NET_WM_WINDOW_TYPE_MENU", WindowType::Menu},
      {"_NET_WM_WINDOW_TYPE_UTILITY", WindowType::Utility},
      {"_NET_WM_WINDOW_TYPE_SPLASH", WindowType::Splash},
      {"_NET_WM_WINDOW_TYPE_DIALOG", WindowType::Dialog},
      {"_NET_WM_WINDOW_TYPE_DROPDOWN_MENU", WindowType::DropdownMenu},
      {"_NET_WM_WINDOW_TYPE_POPUP_MENU", WindowType::PopupMenu},
      {"_NET_WM_WINDOW_TYPE_TOOLTIP", WindowType::Tooltip},
      {"_NET_WM_WINDOW_TYPE_NOTIFICATION", WindowType::Notification},
      {"_NET_WM_WINDOW_TYPE_COMBO", WindowType::Combo},
  };
  std::vector<WindowType> types;
  for (const std::string& name : names) {
    for (const auto& known : kTypes)
      if (name == known.name) types.push_back(known.type);
  }
  return types;
}

// Returns nullopt when the server could not be asked, and an empty list when it answered but no
// window qualified.
std::optional<std::vector<WindowListEntry>> x11OnScreenWindows() {
  std::lock_guard<std::mutex> lock(connectionMutex());
  Connection* conn = connection();
  if (!conn) return std::nullopt;
  xcb_connection_t* c = conn->connection;
  // Interned atoms stay valid for the connection's life.
  static xcb_connection_t* atomsConnection = nullptr;
  static Atoms atoms;
  // Atom values belong to one server session, so a different connection asks for them afresh.
  if (atomsConnection != c) {
    atoms = internAtoms(c);
    atomsConnection = c;
  }

  std::vector<xcb_window_t> bottomToTop;
  bool managed = false;
  if (atoms.clientListStacking != XCB_ATOM_NONE && windowManagerAlive(c, conn->root, atoms)) {
    Reply<xcb_get_property_reply_t> list(xcb_get_property_reply(
        c, xcb_get_property(c, 0, conn->root, atoms.clientListStacking, XCB_ATOM_WINDOW, 0, 65536),
        nullptr));
    // An existing but empty list still counts as managed. Only a missing reply or a property of
    // another type leads to the root's children.
    if (list && list->type == XCB_ATOM_WINDOW) {
      managed = true;
      for (uint32_t w : cardinals(list.get())) bottomToTop.push_back(w);
    }
  }
  if (!managed) {
    Reply<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(c, xcb_query_tree(c, conn->root), nullptr));
    if (!tree) return std::nullopt;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    // QueryTree also reports children bottom to top, so both sources fit the same reversal below.
    bottomToTop.assign(children, children + xcb_query_tree_children_length(tree.get()));
  }

  std::vector<WindowRequests> requests;
  requests.reserve(bottomToTop.size());
  for (auto it = bottomToTop.rbegin(); it != bottomToTop.rend(); ++it)
    requests.push_back(askAboutWindow(c, conn->root, atoms, *it));
  static AtomNames atomNames;  // guarded by connectionMutex()
  std::vector<WindowListEntry> windows;
  for (const WindowRequests& r : requests) {
    // A fresh entry for each window keeps values from the previous one out of the fields that
    // describeWindow() leaves unset.
    WindowListEntry entry;
    if (describeWindow(c, r, managed, atomNames, &entry)) windows.push_back(std::move(entry));
  }
  // After a broken connection the missing replies look like vanished windows. Checking here keeps
  // a shortened list from passing for a complete one.
  if (xcb_connection_has_error(c)) return std::nullopt;
  return windows;
}

}  // namespace vex::platform
