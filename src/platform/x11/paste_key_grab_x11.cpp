#include "platform/x11/paste_key_grab_x11.h"

#include "platform/x11/clipboard_change_count_x11.h"
#include "platform/x11/selection_reader_x11.h"

#include <QSocketNotifier>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xinput.h>
#include <xcb/xtest.h>

#include <cstdlib>
#include <cstring>

namespace vex::platform {

namespace {

constexpr xcb_keysym_t kNumLockKeysym = 0xff7f;

// The modifier bit NumLock sets in this keymap (Mod2 on most, not on all);
// 0 when no modifier carries it.
uint16_t numLockModifierMask(xcb_connection_t* c, xcb_key_symbols_t* symbols) {
  xcb_keycode_t* numLock = xcb_key_symbols_get_keycode(symbols, kNumLockKeysym);
  if (!numLock) return 0;
  uint16_t mask = 0;
  if (xcb_get_modifier_mapping_reply_t* map =
          xcb_get_modifier_mapping_reply(c, xcb_get_modifier_mapping(c), nullptr)) {
    const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(map);
    const int perModifier = map->keycodes_per_modifier;
    for (int modifier = 0; modifier < 8 && !mask; ++modifier) {
      for (int i = 0; i < perModifier && !mask; ++i) {
        const xcb_keycode_t code = codes[modifier * perModifier + i];
        for (const xcb_keycode_t* k = numLock; code && *k != XCB_NO_SYMBOL; ++k) {
          if (*k == code) mask = uint16_t(1u << modifier);
        }
      }
    }
    std::free(map);
  }
  std::free(numLock);
  return mask;
}

xcb_atom_t internAtom(xcb_connection_t* c, const char* name) {
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
  const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
  std::free(reply);
  return atom;
}

QByteArray readProperty(xcb_connection_t* c, xcb_window_t window, xcb_atom_t atom, xcb_atom_t type) {
  xcb_get_property_reply_t* reply =
      xcb_get_property_reply(c, xcb_get_property(c, 0, window, atom, type, 0, 4096), nullptr);
  QByteArray value;
  if (reply && reply->type != XCB_ATOM_NONE) {
    value = QByteArray(static_cast<const char*>(xcb_get_property_value(reply)), xcb_get_property_value_length(reply));
  }
  std::free(reply);
  return value;
}

}  // namespace

X11PasteKeyGrab::X11PasteKeyGrab() {
  poll_.setInterval(200);
  connect(&poll_, &QTimer::timeout, this, &X11PasteKeyGrab::refresh);
}

X11PasteKeyGrab::~X11PasteKeyGrab() { stop(); }

bool X11PasteKeyGrab::start() {
  if (connection_) return true;
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  if (!c || xcb_connection_has_error(c)) {
    if (c) xcb_disconnect(c);
    return false;
  }
  connection_ = c;
  root_ = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  if (!loadKeymap()) {
    stop();
    return false;
  }
  presses_ = {};
  presses_.setRawEventsVisible(selectRawKeyEvents());
  reader_ = makeX11SelectionReader();
  notifier_ = new QSocketNotifier(xcb_get_file_descriptor(c), QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, &X11PasteKeyGrab::readEvents);
  focus_ = {};
  clipboardCount_ = -2;
  poll_.start();
  refresh();
  return true;
}

bool X11PasteKeyGrab::loadKeymap() {
  keycodeV_ = keycodeControl_ = 0;
  numLockMask_ = 0;
  xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(connection_);
  if (!symbols) return false;
  if (xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, 'v')) {
    keycodeV_ = codes[0];
    std::free(codes);
  }
  if (xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, 0xffe3)) {
    keycodeControl_ = codes[0];
    std::free(codes);
  }
  numLockMask_ = numLockModifierMask(connection_, symbols);
  xcb_key_symbols_free(symbols);
  return keycodeV_ && keycodeControl_;
}

bool X11PasteKeyGrab::selectRawKeyEvents() {
  inputOpcode_ = 0;
  const xcb_query_extension_reply_t* ext = xcb_get_extension_data(connection_, &xcb_input_id);
  if (!ext || !ext->present) return false;
  // Raw events reach a client whatever is grabbed only from version 2.1 on.
  xcb_input_xi_query_version_reply_t* version =
      xcb_input_xi_query_version_reply(connection_, xcb_input_xi_query_version(connection_, 2, 2), nullptr);
  const bool usable = version && (version->major_version > 2 || (version->major_version == 2 && version->minor_version >= 1));
  std::free(version);
  if (!usable) return false;
  struct {
    xcb_input_event_mask_t head;
    uint32_t mask;
  } mask{{XCB_INPUT_DEVICE_ALL_MASTER, 1}, XCB_INPUT_XI_EVENT_MASK_RAW_KEY_PRESS};
  xcb_generic_error_t* error =
      xcb_request_check(connection_, xcb_input_xi_select_events_checked(connection_, root_, 1, &mask.head));
  if (error) {
    std::free(error);
    return false;
  }
  inputOpcode_ = ext->major_opcode;
  return true;
}

void X11PasteKeyGrab::stop() {
  poll_.stop();
  if (!connection_) return;
  setGrabbed(false);
  // A round trip: the keys are free when this returns, for whoever grabs
  // them next (a new grab of ours included).
  std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
  delete notifier_;
  notifier_ = nullptr;
  reader_.reset();
  xcb_disconnect(connection_);
  connection_ = nullptr;
}

PasteFocus X11PasteKeyGrab::currentFocus() {
  PasteFocus focus;
  xcb_connection_t* c = connection_;
  xcb_get_input_focus_reply_t* reply = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
  if (!reply) return focus;
  const xcb_window_t focused = reply->focus;
  std::free(reply);
  focus.window = WindowHandle(focused);
  if (focused == XCB_NONE || focused == XCB_INPUT_FOCUS_POINTER_ROOT || focused == root_) return focus;
  // Up from the focused window to the first one that names its application.
  static const xcb_atom_t wmClassAtom = XCB_ATOM_WM_CLASS;
  xcb_window_t client = XCB_NONE;
  xcb_window_t window = focused;
  for (int depth = 0; depth < 16 && window && window != root_; ++depth) {
    const QByteArray wmClass = readProperty(c, window, wmClassAtom, XCB_ATOM_STRING);
    if (!wmClass.isEmpty()) {
      const QList<QByteArray> parts = wmClass.split('\0');
      client = window;
      focus.client = WindowHandle(client);
      focus.wmInstance = parts.value(0);
      focus.wmClass = parts.value(1);
      break;
    }
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr);
    window = tree ? tree->parent : 0;
    std::free(tree);
  }
  if (!client) return focus;
  const xcb_atom_t utf8 = internAtom(c, "UTF8_STRING");
  focus.title = QString::fromUtf8(readProperty(c, client, internAtom(c, "_NET_WM_NAME"), utf8));
  if (focus.title.isEmpty()) focus.title = QString::fromLocal8Bit(readProperty(c, client, XCB_ATOM_WM_NAME, XCB_ATOM_STRING));
  const QByteArray types = readProperty(c, client, internAtom(c, "_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM);
  const xcb_atom_t desktop = internAtom(c, "_NET_WM_WINDOW_TYPE_DESKTOP");
  for (qsizetype i = 0; i + 4 <= types.size(); i += 4) {
    xcb_atom_t type;
    std::memcpy(&type, types.constData() + i, 4);
    if (type == desktop) focus.desktop = true;
  }
  const QByteArray pid = readProperty(c, client, internAtom(c, "_NET_WM_PID"), XCB_ATOM_CARDINAL);
  if (pid.size() >= 4) {
    uint32_t value;
    std::memcpy(&value, pid.constData(), 4);
    focus.pid = value;
  }
  return focus;
}

void X11PasteKeyGrab::refresh() {
  if (!connection_ || replaying_) return;
  const PasteFocus focus = currentFocus();
  const int64_t count = x11ClipboardChangeCount();
  if (!(focus == focus_ && count == clipboardCount_) || offerUnanswered_ || grabIncomplete_) {
    focus_ = focus;
    clipboardCount_ = count;
    offerUnanswered_ = false;
    setGrabbed(wantsGrab && wantsGrab(focus_));
  }
  // The replies above may have brought a key press into the connection's
  // queue, where the socket no longer announces it: answer it now, since the
  // keyboard is frozen until it is answered.
  readEvents();
}

std::optional<bool> X11PasteKeyGrab::clipboardOffersImage(int milliseconds) {
  if (!reader_) return false;
  const auto targets = reader_->targets(std::chrono::milliseconds(milliseconds));
  if (!targets) {
    offerUnanswered_ = true;
    return std::nullopt;
  }
  bool image = false;
  for (const QByteArray& target : *targets) {
    if (target == "text/uri-list" || target == "x-special/gnome-copied-files") return false;
    if (target.startsWith("image/")) image = true;
  }
  return image;
}

void X11PasteKeyGrab::setGrabbed(bool grabbed) {
  if (!connection_ || (grabbed == grabbed_ && !(grabbed && grabIncomplete_))) return;
  grabbed_ = grabbed;
  grabIncomplete_ = false;
  if (!grabbed) presses_.grabReleased();
  // CapsLock and NumLock in every combination: a grab names its modifiers exactly.
  const uint16_t lockVariants[] = {0, XCB_MOD_MASK_LOCK, numLockMask_, uint16_t(XCB_MOD_MASK_LOCK | numLockMask_)};
  const size_t variants = numLockMask_ ? 4 : 2;
  xcb_void_cookie_t grabs[4];
  for (size_t i = 0; i < variants; ++i) {
    const uint16_t variant = lockVariants[i];
    const uint16_t modifiers = XCB_MOD_MASK_CONTROL | variant;
    if (grabbed) {
      grabs[i] = xcb_grab_key_checked(connection_, 1, root_, modifiers, keycodeV_, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_SYNC);
    } else {
      xcb_ungrab_key(connection_, keycodeV_, root_, modifiers);
    }
  }
  xcb_flush(connection_);
  if (!grabbed) return;
  // Another client may hold a combination for a moment (a program that
  // grabs and lets go, or an old connection of ours the server has not
  // closed yet): what was refused is asked for again on the next poll.
  for (size_t i = 0; i < variants; ++i) {
    if (xcb_generic_error_t* error = xcb_request_check(connection_, grabs[i])) {
      grabIncomplete_ = true;
      std::free(error);
    }
  }
}

void X11PasteKeyGrab::readEvents() {
  if (!connection_) return;
  while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
    const uint8_t type = event->response_type & 0x7f;
    if (type == XCB_MAPPING_NOTIFY) {
      // Another keymap: the keys (and NumLock's modifier) are grabbed anew.
      const bool wasGrabbed = grabbed_;
      setGrabbed(false);
      if (!loadKeymap()) {
        std::free(event);
        stop();
        return;
      }
      setGrabbed(wasGrabbed);
    } else if (type == XCB_GE_GENERIC) {
      // The keyboard's own presses: the server's auto-repeat gives none, so
      // a grabbed press without one at its time is a repeat.
      const auto* ge = reinterpret_cast<xcb_ge_generic_event_t*>(event);
      if (inputOpcode_ && ge->extension == inputOpcode_ && ge->event_type == XCB_INPUT_RAW_KEY_PRESS) {
        const auto* raw = reinterpret_cast<xcb_input_raw_key_press_event_t*>(event);
        if (raw->detail == keycodeV_) presses_.physicalPress(raw->time);
      }
    } else if (type == XCB_KEY_RELEASE) {
      const auto* key = reinterpret_cast<xcb_key_release_event_t*>(event);
      if (key->detail == keycodeV_) presses_.keptRelease(key->time);
    } else if (type == XCB_KEY_PRESS) {
      const auto* key = reinterpret_cast<xcb_key_press_event_t*>(event);
      bool keep = false;
      if (key->detail == keycodeV_) {
        keep = presses_.press(key->time, replaying_, [this] {
                 // The focus as it is now: a click may have moved it since the last poll.
                 focus_ = currentFocus();
                 return takePaste && takePaste(focus_);
               }) == PasteKeyAction::Keep;
      }
      // Kept: the keyboard stays ours until the key is released, so its
      // key-up goes nowhere else. Replayed: the focused window gets the press.
      xcb_allow_events(connection_, keep ? XCB_ALLOW_ASYNC_KEYBOARD : XCB_ALLOW_REPLAY_KEYBOARD, key->time);
      xcb_flush(connection_);
    }
    std::free(event);
  }
  if (xcb_connection_has_error(connection_)) stop();
}

void X11PasteKeyGrab::replayPaste() {
  if (!connection_ || replaying_) return;
  replaying_ = true;
  const bool wasGrabbed = grabbed_;
  setGrabbed(false);
  xcb_test_fake_input(connection_, XCB_KEY_PRESS, keycodeControl_, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
  xcb_test_fake_input(connection_, XCB_KEY_PRESS, keycodeV_, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
  xcb_test_fake_input(connection_, XCB_KEY_RELEASE, keycodeV_, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
  xcb_test_fake_input(connection_, XCB_KEY_RELEASE, keycodeControl_, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
  // A round trip: the server has delivered the posted keys before the grab returns.
  std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
  QTimer::singleShot(0, this, [this] { readEvents(); });
  QTimer::singleShot(50, this, [this, wasGrabbed] {
    replaying_ = false;
    if (wasGrabbed && connection_) setGrabbed(wantsGrab && wantsGrab(focus_));
  });
}

}  // namespace vex::platform
