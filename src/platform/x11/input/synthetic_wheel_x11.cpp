// XTest wheel notches and the forward-only wheel guard (an XInput 2 synchronous
// passive grab of the wheel buttons, answered on its own connection and thread).
#include "platform/x11/input/synthetic_wheel_x11.h"

#include "platform/x11/own_xcb_connection.h"

#include <xcb/xcb.h>
#include <xcb/xinput.h>
#include <xcb/xtest.h>

#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

namespace vex::platform {

namespace {

std::atomic<int> postedNotches{0};
// Only a running guard takes notches off the count, so only then is it kept.
std::atomic<int> runningGuards{0};

class XTestWheel final : public SyntheticWheel {
 public:
  // The process's wheel lives until the quit: its connection closes with it.
  ~XTestWheel() override {
    std::lock_guard lock(mutex_);
    closeOwnXcbConnection(connection_);
  }

  bool warpPointer(int x, int y) override {
    std::lock_guard lock(mutex_);
    OwnXcbConnection* own = ensureOwnXcbConnection(connection_);
    if (!own) return false;
    // A fake motion, not a warp: toolkits that watch XInput 2 see it as the user's.
    xcb_void_cookie_t c = xcb_test_fake_input_checked(own->connection, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME,
                                                      own->root, int16_t(x), int16_t(y), 0);
    xcb_generic_error_t* error = xcb_request_check(own->connection, c);
    const bool ok = !error;
    std::free(error);
    return ok;
  }

  bool postNotches(int x, int y, WheelDirection direction, int notches) override {
    if (notches < 1) return false;
    if (!warpPointer(x, y)) return false;
    std::lock_guard lock(mutex_);
    OwnXcbConnection* own = ensureOwnXcbConnection(connection_);
    if (!own) return false;
    const auto button = uint8_t(direction);
    // Counted before they leave, so a guard never sees one of ours uncounted.
    notePostedWheelNotches(notches);
    xcb_void_cookie_t last{};
    for (int i = 0; i < notches; ++i) {
      xcb_test_fake_input(own->connection, XCB_BUTTON_PRESS, button, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
      last = xcb_test_fake_input_checked(own->connection, XCB_BUTTON_RELEASE, button, XCB_CURRENT_TIME, XCB_NONE, 0,
                                         0, 0);
    }
    xcb_generic_error_t* error = xcb_request_check(own->connection, last);
    const bool ok = !error;
    std::free(error);
    return ok;
  }

  bool activateWindow(WindowHandle handle) override {
    const auto window = static_cast<xcb_window_t>(handle.number());
    if (!window) return false;
    std::lock_guard lock(mutex_);
    OwnXcbConnection* own = ensureOwnXcbConnection(connection_);
    if (!own) return false;
    xcb_connection_t* c = own->connection;
    if (windowManagerRunning(c, own->root)) {
      const xcb_atom_t active = atom(c, "_NET_ACTIVE_WINDOW");
      if (!active) return false;
      xcb_client_message_event_t event{};
      event.response_type = XCB_CLIENT_MESSAGE;
      event.format = 32;
      event.window = window;
      event.type = active;
      event.data.data32[0] = 2;  // from a pager-like tool: the manager does not second-guess it
      event.data.data32[1] = XCB_CURRENT_TIME;
      const xcb_void_cookie_t sent = xcb_send_event_checked(
          c, 0, own->root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
          reinterpret_cast<const char*>(&event));
      xcb_generic_error_t* error = xcb_request_check(c, sent);
      const bool ok = !error;
      std::free(error);
      return ok;
    }
    const xcb_void_cookie_t focused =
        xcb_set_input_focus_checked(c, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
    xcb_generic_error_t* error = xcb_request_check(c, focused);
    const bool ok = !error;
    std::free(error);
    return ok;
  }

 private:
  static xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t a = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return a;
  }
  // A manager that follows the EWMH names its check window on the root.
  static bool windowManagerRunning(xcb_connection_t* c, xcb_window_t root) {
    const xcb_atom_t check = atom(c, "_NET_SUPPORTING_WM_CHECK");
    if (!check) return false;
    xcb_get_property_reply_t* reply =
        xcb_get_property_reply(c, xcb_get_property(c, 0, root, check, XCB_ATOM_WINDOW, 0, 1), nullptr);
    const bool running = reply && xcb_get_property_value_length(reply) >= 4;
    std::free(reply);
    return running;
  }

  std::mutex mutex_;
  OwnXcbConnection connection_;
};

constexpr uint8_t kWheelButtons[] = {4, 5, 6, 7};

class XInputWheelGuard final : public ForwardWheelGuard {
 public:
  XInputWheelGuard(const WheelGuardRegion& region, std::function<void()> forward)
      : region_(region), forward_(std::move(forward)) {
    if (!std::getenv("DISPLAY") || pipe(wake_) != 0) return;
    int screenNumber = 0;
    c_ = xcb_connect(nullptr, &screenNumber);
    if (!c_ || xcb_connection_has_error(c_)) return;
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c_));
    for (int i = 0; i < screenNumber && it.rem; ++i) xcb_screen_next(&it);
    if (!it.rem) return;
    root_ = it.data->root;
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c_, &xcb_input_id);
    if (!ext || !ext->present) return;
    opcode_ = ext->major_opcode;
    xcb_input_xi_query_version_reply_t* version =
        xcb_input_xi_query_version_reply(c_, xcb_input_xi_query_version(c_, 2, 2), nullptr);
    const bool xi2 = version && version->major_version >= 2;
    std::free(version);
    if (!xi2 || !grabAll()) return;
    active_ = true;
    runningGuards.fetch_add(1);
    thread_ = std::thread([this] { run(); });
  }

  ~XInputWheelGuard() override {
    // The grab goes first, while the thread still answers a press it froze;
    // the round trip makes sure the server let go before the guard is over,
    // so that a notch right after it reaches the window under the pointer.
    if (c_ && active_) {
      const uint32_t anyModifier = XCB_INPUT_MODIFIER_MASK_ANY;
      for (uint8_t b : kWheelButtons)
        xcb_input_xi_passive_ungrab_device(c_, root_, b, XCB_INPUT_DEVICE_ALL_MASTER, 1, XCB_INPUT_GRAB_TYPE_BUTTON,
                                           &anyModifier);
      std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
    }
    if (thread_.joinable()) {
      const char byte = 1;
      (void)!write(wake_[1], &byte, 1);
      thread_.join();
    }
    // A press that came before the ungrab and that the thread did not reach
    // is still frozen: it gets its answer now.
    if (c_ && active_) handlePendingPresses();
    if (active_ && runningGuards.fetch_sub(1) == 1) postedNotches.store(0);
    if (c_) xcb_disconnect(c_);
    for (int fd : wake_)
      if (fd >= 0) close(fd);
  }

  bool active() const override { return active_; }

 private:
  bool grabAll() {
    const uint32_t mask = XCB_INPUT_XI_EVENT_MASK_BUTTON_PRESS | XCB_INPUT_XI_EVENT_MASK_BUTTON_RELEASE;
    const uint32_t anyModifier = XCB_INPUT_MODIFIER_MASK_ANY;
    for (uint8_t b : kWheelButtons) {
      auto* reply = xcb_input_xi_passive_grab_device_reply(
          c_,
          xcb_input_xi_passive_grab_device(c_, XCB_CURRENT_TIME, root_, XCB_NONE, b, XCB_INPUT_DEVICE_ALL_MASTER, 1, 1,
                                           XCB_INPUT_GRAB_TYPE_BUTTON, XCB_INPUT_GRAB_MODE_22_SYNC,
                                           XCB_INPUT_GRAB_MODE_22_ASYNC, XCB_INPUT_GRAB_OWNER_NO_OWNER, &mask,
                                           &anyModifier),
          nullptr);
      // A modifier combination that failed is held by another client.
      const bool ok = reply && reply->num_modifiers == 0;
      std::free(reply);
      if (!ok) return false;
    }
    xcb_flush(c_);
    return true;
  }

  bool insideRegion(double x, double y) const {
    return x >= region_.x && y >= region_.y && x < region_.x + region_.width && y < region_.y + region_.height;
  }

  void handlePress(const xcb_input_button_press_event_t* e) {
    const double x = e->root_x / 65536.0, y = e->root_y / 65536.0;
    const uint8_t forwardButton = region_.horizontal ? uint8_t(WheelDirection::Right) : uint8_t(WheelDirection::Down);
    bool pass = true;
    bool report = false;
    // Outside the region every notch passes; one there must not use up the
    // count of ours still on their way into it.
    if (insideRegion(x, y) && !takePostedWheelNotch()) {
      pass = e->detail == forwardButton;
      report = pass;
    }
    // Replay hands the press on as if no grab existed; async keeps it (and its release) with us.
    xcb_input_xi_allow_events(c_, e->time, e->deviceid,
                              pass ? XCB_INPUT_EVENT_MODE_REPLAY_DEVICE : XCB_INPUT_EVENT_MODE_ASYNC_DEVICE, 0, root_);
    xcb_flush(c_);
    if (report && forward_) forward_();
  }

  void handlePendingPresses() {
    while (xcb_generic_event_t* event = xcb_poll_for_event(c_)) {
      if ((event->response_type & 0x7f) == XCB_GE_GENERIC) {
        auto* ge = reinterpret_cast<xcb_ge_generic_event_t*>(event);
        if (ge->extension == opcode_ && ge->event_type == XCB_INPUT_BUTTON_PRESS)
          handlePress(reinterpret_cast<xcb_input_button_press_event_t*>(event));
      }
      std::free(event);
    }
  }

  void run() {
    pollfd fds[2] = {{xcb_get_file_descriptor(c_), POLLIN, 0}, {wake_[0], POLLIN, 0}};
    for (;;) {
      handlePendingPresses();
      if (xcb_connection_has_error(c_)) return;
      if (poll(fds, 2, -1) < 0) continue;
      if (fds[1].revents & POLLIN) return;
    }
  }

  WheelGuardRegion region_;
  std::function<void()> forward_;
  xcb_connection_t* c_ = nullptr;
  xcb_window_t root_ = 0;
  uint8_t opcode_ = 0;
  bool active_ = false;
  int wake_[2] = {-1, -1};
  std::thread thread_;
};

}  // namespace

void notePostedWheelNotches(int notches) {
  if (notches > 0 && runningGuards.load() > 0) postedNotches.fetch_add(notches);
}

bool takePostedWheelNotch() {
  int n = postedNotches.load();
  while (n > 0)
    if (postedNotches.compare_exchange_weak(n, n - 1)) return true;
  return false;
}

std::unique_ptr<SyntheticWheel> createX11SyntheticWheel() { return std::make_unique<XTestWheel>(); }

std::unique_ptr<ForwardWheelGuard> startX11ForwardWheelGuard(const WheelGuardRegion& region,
                                                             std::function<void()> forward) {
  return std::make_unique<XInputWheelGuard>(region, std::move(forward));
}

}  // namespace vex::platform
