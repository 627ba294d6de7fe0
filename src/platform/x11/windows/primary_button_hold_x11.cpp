#include "platform/x11/windows/primary_button_hold_x11.h"

#include <QCursor>
#include <QMetaObject>
#include <QObject>
#include <QSocketNotifier>
#include <QWindow>

#include <xcb/xcb.h>
#include <xcb/xinput.h>

#include <cmath>
#include <cstdlib>

#include "platform/x11/input/raw_key_connection_x11.h"

namespace vex::platform {

namespace {

struct PointerState {
  bool held = false;
  QPoint root;  // root-window pixels
};

std::optional<PointerState> queryPointer(xcb_connection_t* c) {
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  xcb_query_pointer_reply_t* reply = xcb_query_pointer_reply(c, xcb_query_pointer(c, root), nullptr);
  if (!reply) return std::nullopt;
  const PointerState state{(reply->mask & XCB_KEY_BUT_MASK_BUTTON_1) != 0, QPoint(reply->root_x, reply->root_y)};
  std::free(reply);
  return state;
}

// Raw motion and button releases arrive in the order the server made them,
// so a release tells whether any motion came before it, however late the
// program reads them: a click whose pointer moves on only after the release
// stays a click.
class X11PrimaryButtonHold final : public QObject, public PrimaryButtonHold {
 public:
  X11PrimaryButtonHold(xcb_connection_t* c, uint8_t opcode, bool moved,
                       std::function<void(const PrimaryButtonRelease&)> released)
      : c_(c), opcode_(opcode), moved_(moved), released_(std::move(released)) {
    notifier_ = new QSocketNotifier(xcb_get_file_descriptor(c_), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] { readEvents(); });
    // Events read with the pointer's answer wait in the connection's queue,
    // where the socket no longer tells of them.
    QMetaObject::invokeMethod(this, [this] { readEvents(); }, Qt::QueuedConnection);
  }
  ~X11PrimaryButtonHold() override {
    delete notifier_;
    if (c_) xcb_disconnect(c_);
  }

 private:
  void readEvents() {
    if (ended_) return;
    bool released = false;
    while (xcb_generic_event_t* event = xcb_poll_for_event(c_)) {
      if ((event->response_type & 0x7f) == XCB_GE_GENERIC && !released) {
        const auto* ge = reinterpret_cast<const xcb_ge_generic_event_t*>(event);
        if (ge->extension == opcode_ && ge->event_type == XCB_INPUT_RAW_MOTION) moved_ = true;
        if (ge->extension == opcode_ && ge->event_type == XCB_INPUT_RAW_BUTTON_RELEASE &&
            reinterpret_cast<const xcb_input_raw_button_release_event_t*>(event)->detail == 1) {
          released = true;
        }
      }
      std::free(event);
    }
    if (!released && !xcb_connection_has_error(c_)) return;
    ended_ = true;
    // Once let go, nothing more is followed: the connection goes at once,
    // or every motion of the pointer would pile up unread on it until the
    // owner lets this object go.
    notifier_->setEnabled(false);
    xcb_disconnect(c_);
    c_ = nullptr;
    // The pointer as the release left it, in the toolkit's global
    // coordinates (it maps each screen's pixels by that screen's scale).
    const QPointF global = QCursor::pos();
    // The callback may end this object: keep a copy.
    const auto released_copy = released_;
    released_copy({global, moved_});
  }

  xcb_connection_t* c_;
  uint8_t opcode_;
  bool moved_;
  bool ended_ = false;
  std::function<void(const PrimaryButtonRelease&)> released_;
  QSocketNotifier* notifier_ = nullptr;
};

}  // namespace

std::unique_ptr<PrimaryButtonHold> followX11PrimaryButtonHold(
    QWindow* window, const QPointF& pressGlobal, std::function<void(const PrimaryButtonRelease&)> released) {
  if (!window) return nullptr;
  const RawKeyConnection raw =
      openRawKeyConnection(XCB_INPUT_XI_EVENT_MASK_RAW_MOTION | XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_RELEASE);
  if (!raw.connection) return nullptr;
  // Asked after the events were chosen: a release after this answer comes
  // as an event.
  const std::optional<PointerState> now = queryPointer(raw.connection);
  if (!now || !now->held) {
    xcb_disconnect(raw.connection);
    return nullptr;
  }
  const double ratio = window->devicePixelRatio() > 0 ? window->devicePixelRatio() : 1;
  const QPoint press(int(std::lround(pressGlobal.x() * ratio)), int(std::lround(pressGlobal.y() * ratio)));
  return std::make_unique<X11PrimaryButtonHold>(raw.connection, raw.opcode, now->root != press,
                                                std::move(released));
}

}  // namespace vex::platform
