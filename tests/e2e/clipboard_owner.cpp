/*
 * Claims the X CLIPBOARD selection through its own connection and an unmapped window, then answers
 * other clients' conversion requests from a map of type names to bytes. An offer stores the data
 * and takes ownership; nothing is answered until serve() runs, so the test has to keep calling it
 * while a reader waits. Each request goes from atom to name, is recorded, and is looked up in the
 * map. A failed connection leaves the window at 0, which makes offering return false and serving
 * do nothing.
 */
#include "e2e/clipboard_owner.h"

#include <xcb/xcb.h>

#include <QBuffer>
#include <QImage>

#include <cstdlib>
#include <vector>

namespace vex::test {

ClipboardOwner::ClipboardOwner() {
  connection_ = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(connection_)) return;
  xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
  window_ = xcb_generate_id(connection_);
  xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, screen->root, 0, 0, 1, 1, 0,
                    XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
  xcb_flush(connection_);
}

ClipboardOwner::~ClipboardOwner() { xcb_disconnect(connection_); }

// Creates the atom if the server doesn't have it yet (second argument 0), and gives 0 when no
// reply comes.
uint32_t ClipboardOwner::atom(const QByteArray& name) {
  xcb_intern_atom_reply_t* reply =
      xcb_intern_atom_reply(connection_, xcb_intern_atom(connection_, 0, uint16_t(name.size()), name.constData()), nullptr);
  const uint32_t value = reply ? reply->atom : 0;
  std::free(reply);
  return value;
}

QByteArray ClipboardOwner::atomName(uint32_t value) {
  xcb_get_atom_name_reply_t* reply = xcb_get_atom_name_reply(connection_, xcb_get_atom_name(connection_, value), nullptr);
  QByteArray name;
  if (reply) name = QByteArray(xcb_get_atom_name_name(reply), xcb_get_atom_name_name_length(reply));
  std::free(reply);
  return name;
}

bool ClipboardOwner::offerFilledPicture(QSize size, QRgb colour) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(colour);
  QByteArray png;
  QBuffer buffer(&png);
  // The order matters: the PNG bytes exist only once save() has succeeded, and only then is the
  // clipboard taken.
  return buffer.open(QIODevice::WriteOnly) && image.save(&buffer, "PNG") && offer({{"image/png", png}});
}

bool ClipboardOwner::offer(const QMap<QByteArray, QByteArray>& data) {
  if (!window_) return false;
  data_ = data;
  requested_.clear();
  const uint32_t clipboard = atom("CLIPBOARD");
  // A server time, so that readers see a new owner.
  xcb_set_selection_owner(connection_, window_, clipboard, XCB_CURRENT_TIME);
  // Setting the owner returns no result, so the owner is read back to learn whether the claim
  // held.
  xcb_get_selection_owner_reply_t* reply =
      xcb_get_selection_owner_reply(connection_, xcb_get_selection_owner(connection_, clipboard), nullptr);
  const bool owned = reply && reply->owner == window_;
  std::free(reply);
  return owned;
}

void ClipboardOwner::serve() {
  if (!window_) return;
  while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
    // The mask drops the top bit, which marks events sent by another client.
    if ((event->response_type & 0x7f) == XCB_SELECTION_REQUEST) {
      const auto* request = reinterpret_cast<xcb_selection_request_event_t*>(event);
      const QByteArray target = atomName(request->target);
      requested_ << target;
      // The request is already recorded here, so requested() includes the one left without a
      // reply.
      if (unanswered_ == Unanswered::Next) {
        unanswered_ = Unanswered::Left;
        std::free(event);
        continue;
      }
      // Older requestors may name no property; the target atom then serves as one.
      const uint32_t property = request->property ? request->property : request->target;
      bool answered = true;
      if (target == "TARGETS") {
        std::vector<uint32_t> atoms{atom("TARGETS")};
        for (auto it = data_.cbegin(); it != data_.cend(); ++it) atoms.push_back(atom(it.key()));
        // Length counts 32-bit items, not bytes: offering only image/png gives 2, TARGETS and that
        // type.
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, request->requestor, property, XCB_ATOM_ATOM, 32,
                            uint32_t(atoms.size()), atoms.data());
      } else if (data_.contains(target)) {
        const QByteArray& bytes = data_[target];
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, request->requestor, property, request->target, 8,
                            uint32_t(bytes.size()), bytes.constData());
      } else {
        answered = false;
      }
      xcb_selection_notify_event_t notify{};
      notify.response_type = XCB_SELECTION_NOTIFY;
      notify.time = request->time;
      notify.requestor = request->requestor;
      notify.selection = request->selection;
      notify.target = request->target;
      // A property of none tells the requestor the conversion was refused, so it needn't wait for
      // a timeout.
      notify.property = answered ? property : XCB_NONE;
      xcb_send_event(connection_, 0, request->requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&notify));
    }
    std::free(event);
  }
  xcb_flush(connection_);
}

}  // namespace vex::test
