/*
 * Fetches the clipboard's contents from whichever program owns the selection, over a private
 * connection with a tiny window of its own as the requestor. The target list and the reads of one
 * target both go through transfer, which asks the owner to convert, waits for its notice, then
 * collects the property in one go or piece by piece. Transfers share a single property and event
 * queue, so they must run one after another.
 */
#include "platform/x11/clipboard/selection_reader_x11.h"

#include <poll.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>

namespace vex::platform {

namespace {

using Clock = std::chrono::steady_clock;

// Frees a malloc'd xcb reply at the end of scope; a null reply is harmless. It must not be copied,
// as both copies would free the same pointer.
template <typename T>
struct Freed {
  T* p;
  ~Freed() { std::free(p); }
  T* operator->() const { return p; }
  explicit operator bool() const { return p != nullptr; }
};

class X11SelectionReader final : public SelectionReader {
 public:
  X11SelectionReader() {
    connection_ = xcb_connect(nullptr, nullptr);
    if (!connection_ || xcb_connection_has_error(connection_)) return;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
    window_ = xcb_generate_id(connection_);
    // Without this mask the server reports no property changes, and an incremental transfer would
    // wait for its pieces until the deadline.
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
    clipboard_ = atom("CLIPBOARD");
    targets_ = atom("TARGETS");
    incr_ = atom("INCR");
    property_ = atom("VEXMORA_SELECTION");
    ok_ = clipboard_ && targets_ && incr_ && property_;
  }

  ~X11SelectionReader() override {
    // Needed after a failed connect too, since xcb returns an error object that still has to be
    // released. Disconnecting also destroys the window.
    if (connection_) xcb_disconnect(connection_);
  }

  bool valid() const { return ok_; }

  std::optional<QList<QByteArray>> targets(std::chrono::milliseconds deadline) override {
    // The limit of 65536 bytes holds 16384 four-byte atoms; a longer list gives none.
    const auto data = transfer(targets_, Clock::now() + deadline, 1 << 16);
    if (!data) return std::nullopt;
    QList<QByteArray> names;
    const auto* atoms = reinterpret_cast<const xcb_atom_t*>(data->constData());
    const qsizetype count = data->size() / qsizetype(sizeof(xcb_atom_t));
    std::vector<xcb_get_atom_name_cookie_t> cookies;
    // All the name requests go out before the first reply is read, so a long list costs about one
    // round trip, not one per atom.
    for (qsizetype i = 0; i < count; ++i) cookies.push_back(xcb_get_atom_name(connection_, atoms[i]));
    for (auto cookie : cookies) {
      Freed<xcb_get_atom_name_reply_t> reply{xcb_get_atom_name_reply(connection_, cookie, nullptr)};
      if (reply) names.append(QByteArray(xcb_get_atom_name_name(reply.p), xcb_get_atom_name_name_length(reply.p)));
    }
    return names;
  }

  std::optional<QByteArray> read(const QByteArray& target, std::chrono::milliseconds deadline,
                                 qsizetype maximumBytes) override {
    const xcb_atom_t type = atom(target.constData());
    if (!type) return std::nullopt;
    return transfer(type, Clock::now() + deadline, maximumBytes);
  }

 private:
  xcb_atom_t atom(const char* name) {
    Freed<xcb_intern_atom_reply_t> reply{
        xcb_intern_atom_reply(connection_, xcb_intern_atom(connection_, 0, uint16_t(std::strlen(name)), name), nullptr)};
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
  }

  // The next event that `match` accepts (others are dropped), or none by the deadline.
  xcb_generic_event_t* waitFor(const std::function<bool(xcb_generic_event_t*)>& match, Clock::time_point deadline) {
    for (;;) {
      // The queue comes before the poll: xcb may already have read events off the socket, and poll
      // would not wake for those. The caller frees the event returned.
      while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
        if (match(event)) return event;
        std::free(event);
      }
      if (xcb_connection_has_error(connection_)) return nullptr;
      // Cut to whole milliseconds, so 0.6 ms left counts as 0 and ends the wait.
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) return nullptr;
      pollfd fd{xcb_get_file_descriptor(connection_), POLLIN, 0};
      ::poll(&fd, 1, int(left));
    }
  }

  // Reads and deletes our property; nothing when it cannot be read.
  struct Chunk {
    xcb_atom_t type = XCB_ATOM_NONE;
    QByteArray bytes;
  };
  std::optional<Chunk> takeProperty(qsizetype maximumBytes) {
    Chunk chunk;
    uint32_t offset = 0;
    for (;;) {
      // Deleted only with the last part, so a long value is read in pieces.
      Freed<xcb_get_property_reply_t> reply{xcb_get_property_reply(
          connection_, xcb_get_property(connection_, 0, window_, property_, XCB_GET_PROPERTY_TYPE_ANY, offset,
                                        1 << 20),
          nullptr)};
      if (!reply) return std::nullopt;
      chunk.type = reply->type;
      const int length = xcb_get_property_value_length(reply.p);
      // Checked before appending, so the result never exceeds the limit. The property then stays
      // in place, and the next transfer deletes it before asking.
      if (chunk.bytes.size() + length > maximumBytes) return std::nullopt;
      chunk.bytes.append(static_cast<const char*>(xcb_get_property_value(reply.p)), length);
      // Offsets and lengths count four-byte units, so one request covers up to 4 MiB. For a 5 MiB
      // value the first part moves the offset to 1048576, and the second brings the last 1 MiB.
      offset += uint32_t(length / 4);
      if (reply->bytes_after == 0) break;
    }
    // In an incremental transfer this deletion is what asks the owner for the next piece, so it
    // must be flushed out before waiting.
    xcb_delete_property(connection_, window_, property_);
    xcb_flush(connection_);
    return chunk;
  }

  std::optional<QByteArray> transfer(xcb_atom_t target, Clock::time_point deadline, qsizetype maximumBytes) {
    if (!ok_) return std::nullopt;
    xcb_delete_property(connection_, window_, property_);
    xcb_convert_selection(connection_, window_, clipboard_, target, property_, XCB_CURRENT_TIME);
    xcb_flush(connection_);
    xcb_generic_event_t* notify = waitFor(
        [&](xcb_generic_event_t* e) {
          // The top bit marks an event sent by another client, as the owner's answer is: 159
          // becomes 31, the selection notice.
          if ((e->response_type & 0x7f) != XCB_SELECTION_NOTIFY) return false;
          const auto* n = reinterpret_cast<xcb_selection_notify_event_t*>(e);
          // A late answer to an earlier request that timed out is not this one's.
          return n->requestor == window_ && n->selection == clipboard_ && n->target == target;
        },
        deadline);
    if (!notify) return std::nullopt;
    const xcb_atom_t property = reinterpret_cast<xcb_selection_notify_event_t*>(notify)->property;
    std::free(notify);
    if (property == XCB_ATOM_NONE) return std::nullopt;  // refused
    auto first = takeProperty(maximumBytes);
    if (!first) return std::nullopt;
    // An INCR value only announces the transfer and is not clipboard data. Taking it has already
    // deleted it, which starts the pieces.
    if (first->type != incr_) return first->bytes;
    // An incremental transfer: each new value of the property is the next
    // piece, taken (and so deleted) in turn; an empty piece ends it.
    QByteArray data;
    for (;;) {
      xcb_generic_event_t* event = waitFor(
          [&](xcb_generic_event_t* e) {
            if ((e->response_type & 0x7f) != XCB_PROPERTY_NOTIFY) return false;
            const auto* p = reinterpret_cast<xcb_property_notify_event_t*>(e);
            // Our own deletions raise this event as well, with another state. The change that set
            // the INCR value came before the selection notice and was dropped during that wait.
            return p->window == window_ && p->atom == property_ && p->state == XCB_PROPERTY_NEW_VALUE;
          },
          deadline);
      if (!event) return std::nullopt;
      std::free(event);
      // The limit covers the sum of the pieces: with a maximum of 100 and 60 bytes held, a piece
      // of 41 fails the whole transfer.
      auto piece = takeProperty(maximumBytes - data.size());
      if (!piece) return std::nullopt;
      if (piece->bytes.isEmpty()) return data;
      data.append(piece->bytes);
    }
  }

  xcb_connection_t* connection_ = nullptr;
  xcb_window_t window_ = 0;
  xcb_atom_t clipboard_ = 0, targets_ = 0, incr_ = 0, property_ = 0;
  // Set last in the constructor, so it stays false after a failed connect or a missing atom.
  bool ok_ = false;
};

}  // namespace

std::unique_ptr<SelectionReader> makeX11SelectionReader() {
  auto reader = std::make_unique<X11SelectionReader>();
  if (!reader->valid()) return nullptr;
  return reader;
}

}  // namespace vex::platform
