/*
 * Listens for raw key presses on a separate X connection and calls back for each fresh press of
 * Esc. A socket notifier wakes readEvents when the connection has data; it drains the queue,
 * counts the matching presses and only then calls back. The open connection doubles as the sign
 * that the watch runs.
 */
#include "platform/escape_key_watch.h"

#include "platform/key_mapping.h"
#include "platform/raw_key_connection_x11.h"

#include <QSocketNotifier>

#include <xcb/xcb.h>
#include <xcb/xinput.h>

#include <cstdlib>

namespace vex::platform {

namespace {
constexpr uint32_t kEscapeMacKeyCode = 53;
}

struct EscapeKeyWatch::State {
  xcb_connection_t* connection = nullptr;
  uint8_t opcode = 0;
  uint32_t escapeKeycode = 0;
  std::unique_ptr<QSocketNotifier> notifier;
  std::function<void()> onEscape;
};

EscapeKeyWatch::EscapeKeyWatch() : state_(std::make_unique<State>()) {}

EscapeKeyWatch::~EscapeKeyWatch() { stop(); }

bool EscapeKeyWatch::running() const { return state_->connection != nullptr; }

bool EscapeKeyWatch::start(std::function<void()> onEscape) {
  // A second start replaces the first; if it then fails, no watch is left running.
  stop();
  // X key codes depend on the server, so the stored key position is translated at each start.
  const auto escape = xKeycodeForMacKeyCode(kEscapeMacKeyCode);
  if (!escape) return false;
  const RawKeyConnection raw = openRawKeyConnection(XCB_INPUT_XI_EVENT_MASK_RAW_KEY_PRESS);
  if (!raw.connection) return false;
  xcb_connection_t* c = raw.connection;
  state_->opcode = raw.opcode;
  state_->escapeKeycode = *escape;
  state_->connection = c;
  state_->onEscape = std::move(onEscape);
  state_->notifier = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(c), QSocketNotifier::Read);
  connect(state_->notifier.get(), &QSocketNotifier::activated, this, [this] { readEvents(); });
  return true;
}

void EscapeKeyWatch::stop() {
  // The notifier goes before the connection because it watches the descriptor that xcb_disconnect
  // closes. Stopping twice is harmless.
  state_->notifier.reset();
  if (state_->connection) xcb_disconnect(state_->connection);
  state_->connection = nullptr;
}

void EscapeKeyWatch::readEvents() {
  xcb_connection_t* c = state_->connection;
  if (!c) return;
  int presses = 0;
  while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
    // The mask strips the top bit, which marks events sent by another client.
    if ((event->response_type & 0x7f) == XCB_GE_GENERIC) {
      auto* ge = reinterpret_cast<xcb_ge_generic_event_t*>(event);
      // Extensions share the generic event type and number their own events, so the opcode must
      // match as well.
      if (ge->extension == state_->opcode && ge->event_type == XCB_INPUT_RAW_KEY_PRESS) {
        auto* raw = reinterpret_cast<xcb_input_raw_key_press_event_t*>(event);
        if (raw->detail == state_->escapeKeycode && !(raw->flags & XCB_INPUT_KEY_EVENT_FLAGS_KEY_REPEAT)) ++presses;
      }
    }
    std::free(event);
  }
  // A broken connection yields no more events: the watch ends, and presses counted in this round
  // are dropped.
  if (xcb_connection_has_error(c)) {
    stop();
    return;
  }
  // The callback may stop this watch: keep a copy.
  const auto onEscape = state_->onEscape;
  for (int i = 0; i < presses && onEscape; ++i) onEscape();
}

}  // namespace vex::platform
