#include "platform/x11/input/global_hotkeys_x11.h"

#include "platform/input/key_event_time.h"
#include "platform/input/key_mapping.h"
#include "platform/x11/input/raw_key_connection_x11.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QSocketNotifier>
#include <QTimer>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xinput.h>
// xkb.h names a field "explicit", a C++ keyword.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

namespace vex::platform {

namespace {

// How long a held key's release waits for the press that would pair it.
constexpr int kRepeatPairWaitMs = 30;

constexpr uint16_t kAllKeyModifiers = XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_LOCK | XCB_MOD_MASK_CONTROL |
                                      XCB_MOD_MASK_1 | XCB_MOD_MASK_2 | XCB_MOD_MASK_3 |
                                      XCB_MOD_MASK_4 | XCB_MOD_MASK_5;

constexpr uint8_t kBadValue = 2;
constexpr uint8_t kBadAccess = 10;

// Stored key codes name key positions; the key mapping turns them into the
// X keycodes of the same positions on every layout.
std::optional<uint8_t> xKeycodeForKeyCode(uint32_t keyCode) {
  const std::optional<uint32_t> xKeycode = xKeycodeForMacKeyCode(keyCode);
  if (!xKeycode || *xKeycode < 8 || *xKeycode > 255) return std::nullopt;
  return static_cast<uint8_t>(*xKeycode);
}

int32_t statusForError(const xcb_generic_error_t* error) {
  if (!error) return kHotkeyStatusOk;
  if (error->error_code == kBadAccess) return kHotkeyStatusExists;
  if (error->error_code == kBadValue) return kHotkeyStatusParamError;
  return kHotkeyStatusServerError;
}

}  // namespace

std::unique_ptr<GlobalHotkeys> createX11GlobalHotkeys() {
  if (auto x11 = X11GlobalHotkeys::open()) return x11;
  return std::make_unique<UnavailableGlobalHotkeys>();
}

std::unique_ptr<X11GlobalHotkeys> X11GlobalHotkeys::open(const char* displayName,
                                                         bool detectableAutoRepeat) {
  if (!displayName && !std::getenv("DISPLAY")) return nullptr;
  int screenNumber = 0;
  xcb_connection_t* connection = xcb_connect(displayName, &screenNumber);
  if (!connection || xcb_connection_has_error(connection)) {
    if (connection) xcb_disconnect(connection);
    return nullptr;
  }
  xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection));
  for (int i = 0; i < screenNumber && it.rem; ++i) xcb_screen_next(&it);
  if (!it.rem) {
    xcb_disconnect(connection);
    return nullptr;
  }
  return std::unique_ptr<X11GlobalHotkeys>(new X11GlobalHotkeys(connection, it.data->root, detectableAutoRepeat));
}

X11GlobalHotkeys::X11GlobalHotkeys(xcb_connection_t* connection, uint32_t root,
                                   bool detectableAutoRepeat)
    : connection_(connection), root_(root) {
  keySymbols_ = xcb_key_symbols_alloc(connection_);
  enableXkb(detectableAutoRepeat);
  readModifierMasks();
  xinputOpcode_ = selectRawKeyEvents(
      connection_, root_, XCB_INPUT_XI_EVENT_MASK_RAW_KEY_PRESS | XCB_INPUT_XI_EVENT_MASK_RAW_KEY_RELEASE);
  notifier_ = new QSocketNotifier(xcb_get_file_descriptor(connection_), QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, [this] { processPendingEvents(); });
  repeatPairWait_ = new QTimer(this);
  repeatPairWait_->setSingleShot(true);
  repeatPairWait_->setInterval(kRepeatPairWaitMs);
  connect(repeatPairWait_, &QTimer::timeout, this, [this] { processPendingEvents(); });
  xcb_flush(connection_);
}

X11GlobalHotkeys::~X11GlobalHotkeys() {
  for (const auto& [ref, reg] : registrations_) {
    if (reg.grabbed) ungrab(reg.xKeycode, reg.xModifiers);
  }
  if (keySymbols_) xcb_key_symbols_free(keySymbols_);
  free(heldBackRelease_);
  xcb_flush(connection_);
  xcb_disconnect(connection_);
}

void X11GlobalHotkeys::enableXkb(bool detectableAutoRepeat) {
  const xcb_query_extension_reply_t* ext = xcb_get_extension_data(connection_, &xcb_xkb_id);
  if (!ext || !ext->present) return;
  xcb_xkb_use_extension_reply_t* use = xcb_xkb_use_extension_reply(
      connection_, xcb_xkb_use_extension(connection_, XCB_XKB_MAJOR_VERSION, XCB_XKB_MINOR_VERSION),
      nullptr);
  if (!use) return;
  xkbAvailable_ = use->supported;
  free(use);
  if (!xkbAvailable_) return;
  xkbFirstEvent_ = ext->first_event;

  // Held keys must not produce synthetic releases between repeats: a release
  // ends the pin-group selection.
  const uint32_t flag = XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT;
  const uint32_t wanted = detectableAutoRepeat ? flag : 0;
  xcb_xkb_per_client_flags_reply_t* flags = xcb_xkb_per_client_flags_reply(
      connection_,
      xcb_xkb_per_client_flags(connection_, XCB_XKB_ID_USE_CORE_KBD, flag, wanted, 0, 0, 0),
      nullptr);
  if (flags) {
    detectableAutoRepeat_ = (flags->value & flag) != 0;
    free(flags);
  }

  const uint16_t events = XCB_XKB_EVENT_TYPE_NEW_KEYBOARD_NOTIFY | XCB_XKB_EVENT_TYPE_MAP_NOTIFY;
  xcb_xkb_select_events(connection_, XCB_XKB_ID_USE_CORE_KBD, events, 0, events, 0xff, 0xff,
                        nullptr);
}

void X11GlobalHotkeys::readModifierMasks() {
  ModifierMasks masks;
  xcb_get_modifier_mapping_reply_t* reply =
      xcb_get_modifier_mapping_reply(connection_, xcb_get_modifier_mapping(connection_), nullptr);
  if (reply) {
    const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(reply);
    const int perModifier = reply->keycodes_per_modifier;
    bool foundAlt = false, foundNumLock = false, foundSuper = false;
    ModifierMasks found{0, 0, 0};
    // Mod1..Mod5 are the modifiers whose meaning depends on the keymap.
    for (int modifier = 3; modifier < 8; ++modifier) {
      for (int i = 0; i < perModifier; ++i) {
        const xcb_keycode_t code = codes[modifier * perModifier + i];
        if (!code) continue;
        for (int column = 0; column < 2; ++column) {
          const xcb_keysym_t sym = xcb_key_symbols_get_keysym(keySymbols_, code, column);
          const uint16_t bit = static_cast<uint16_t>(1u << modifier);
          if (sym == 0xff7f) {  // Num_Lock
            found.numLock |= bit;
            foundNumLock = true;
          } else if (sym == 0xffe9 || sym == 0xffea) {  // Alt_L, Alt_R
            found.alt |= bit;
            foundAlt = true;
          } else if (sym == 0xffeb || sym == 0xffec) {  // Super_L, Super_R
            found.super |= bit;
            foundSuper = true;
          }
        }
      }
    }
    free(reply);
    // Take the lowest bit only: a grab needs one concrete modifier state.
    auto lowest = [](uint16_t m) { return static_cast<uint16_t>(m & (~m + 1)); };
    if (foundAlt) masks.alt = lowest(found.alt);
    if (foundNumLock) masks.numLock = lowest(found.numLock);
    if (foundSuper) masks.super = lowest(found.super);
  }
  masks_ = masks;
}

uint16_t X11GlobalHotkeys::xModifiersFor(uint32_t carbonModifiers) const {
  uint16_t mods = 0;
  if (carbonModifiers & kCarbonCommand) mods |= XCB_MOD_MASK_CONTROL;
  if (carbonModifiers & kCarbonShift) mods |= XCB_MOD_MASK_SHIFT;
  if (carbonModifiers & kCarbonOption) mods |= masks_.alt;
  if (carbonModifiers & kCarbonControl) mods |= masks_.super;
  return mods;
}

std::vector<uint16_t> X11GlobalHotkeys::lockVariants() const {
  std::vector<uint16_t> variants = {0, XCB_MOD_MASK_LOCK};
  if (masks_.numLock && masks_.numLock != XCB_MOD_MASK_LOCK) {
    variants.push_back(masks_.numLock);
    variants.push_back(static_cast<uint16_t>(masks_.numLock | XCB_MOD_MASK_LOCK));
  }
  return variants;
}

int32_t X11GlobalHotkeys::grab(uint8_t xKeycode, uint16_t xModifiers) {
  const std::vector<uint16_t> variants = lockVariants();
  std::vector<xcb_void_cookie_t> cookies;
  for (uint16_t lock : variants) {
    cookies.push_back(xcb_grab_key_checked(connection_, 0, root_, xModifiers | lock, xKeycode,
                                           XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
  }
  int32_t status = kHotkeyStatusOk;
  std::vector<uint16_t> taken;
  for (size_t i = 0; i < cookies.size(); ++i) {
    xcb_generic_error_t* error = xcb_request_check(connection_, cookies[i]);
    if (error) {
      if (status == kHotkeyStatusOk) status = statusForError(error);
      free(error);
    } else {
      taken.push_back(variants[i]);
    }
  }
  if (status != kHotkeyStatusOk) {
    // All or nothing: a half-grabbed key would fire with some lock states only.
    for (uint16_t lock : taken) xcb_ungrab_key(connection_, xKeycode, root_, xModifiers | lock);
    xcb_flush(connection_);
  }
  scheduleDrain();
  return status;
}

void X11GlobalHotkeys::ungrab(uint8_t xKeycode, uint16_t xModifiers) {
  for (uint16_t lock : lockVariants()) xcb_ungrab_key(connection_, xKeycode, root_, xModifiers | lock);
}

int32_t X11GlobalHotkeys::registerHotkey(uint32_t keyCode, uint32_t carbonModifiers,
                                         GlobalHotkeyId id, GlobalHotkeyRef* ref) {
  if (ref) *ref = 0;
  if (xcb_connection_has_error(connection_)) return kHotkeyStatusParamError;
  const std::optional<uint8_t> xKeycode = xKeycodeForKeyCode(keyCode);
  if (!xKeycode) return kHotkeyStatusParamError;
  const uint16_t xModifiers = xModifiersFor(carbonModifiers);
  // The server lets one client grab the same combination twice, silently; a
  // second registration of ours must fail the way another client's would.
  for (const auto& [existingRef, reg] : registrations_) {
    if (reg.grabbed && reg.xKeycode == *xKeycode && reg.xModifiers == xModifiers) {
      return kHotkeyStatusExists;
    }
  }
  const int32_t status = grab(*xKeycode, xModifiers);
  if (status != kHotkeyStatusOk) return status;
  const GlobalHotkeyRef newRef = nextRef_++;
  registrations_[newRef] = Registration{keyCode, carbonModifiers, id, *xKeycode, xModifiers, true};
  if (ref) *ref = newRef;
  return kHotkeyStatusOk;
}

int32_t X11GlobalHotkeys::unregisterHotkey(GlobalHotkeyRef ref) {
  auto it = registrations_.find(ref);
  if (it == registrations_.end()) return kHotkeyStatusInvalid;
  if (it->second.grabbed) ungrab(it->second.xKeycode, it->second.xModifiers);
  for (auto held = heldKeys_.begin(); held != heldKeys_.end();) {
    held = held->second == it->second.id ? heldKeys_.erase(held) : std::next(held);
  }
  registrations_.erase(it);
  xcb_flush(connection_);
  return kHotkeyStatusOk;
}

void X11GlobalHotkeys::setEventHandler(EventHandler handler) { handler_ = std::move(handler); }

void X11GlobalHotkeys::keyboardMappingChanged() {
  // Grabs name key positions, which no mapping moves; only the modifier bits
  // of Alt, Super and NumLock may have. A notice that left them in place (the
  // first key of another keyboard, XTest's among them, is one) keeps every
  // grab: dropping them even for a moment lets a hot key pressed right then
  // go to the focused window instead.
  const ModifierMasks before = masks_;
  readModifierMasks();
  // Its round trips may have carried a hot key pressed right after the notice
  // into xcb's queue (a first key of another keyboard, then the hot key).
  scheduleDrain();
  if (masks_ == before) return;
  // Moved: drop every grab made under the old bits, then grab again under the new ones.
  const ModifierMasks after = masks_;
  masks_ = before;
  for (auto& [ref, reg] : registrations_) {
    if (reg.grabbed) ungrab(reg.xKeycode, reg.xModifiers);
    reg.grabbed = false;
  }
  masks_ = after;
  for (auto& [ref, reg] : registrations_) {
    reg.xModifiers = xModifiersFor(reg.carbonModifiers);
    reg.grabbed = grab(reg.xKeycode, reg.xModifiers) == kHotkeyStatusOk;
  }
  heldKeys_.clear();
  ++regrabCount_;
}

void X11GlobalHotkeys::scheduleDrain() {
  // Replies read while waiting for a request can carry events into xcb's
  // queue, where the socket notifier no longer sees them.
  if (drainScheduled_) return;
  drainScheduled_ = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        drainScheduled_ = false;
        processPendingEvents();
      },
      Qt::QueuedConnection);
}

void X11GlobalHotkeys::processPendingEvents() {
  if (xcb_connection_has_error(connection_)) {
    notifier_->setEnabled(false);
    return;
  }
  // Read the whole batch first: a repeat without detectable auto-repeat is a
  // release and a press sent together, and only the pair tells it apart.
  std::vector<xcb_generic_event_t*> fresh;
  while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) fresh.push_back(event);
  processEvents(std::move(fresh));
  xcb_flush(connection_);
}

void X11GlobalHotkeys::processEvents(std::vector<xcb_generic_event_t*> fresh) {
  std::vector<xcb_generic_event_t*> batch;
  xcb_generic_event_t* waitedFor = heldBackRelease_;
  if (heldBackRelease_) batch.push_back(heldBackRelease_);
  heldBackRelease_ = nullptr;
  repeatPairWait_->stop();
  batch.insert(batch.end(), fresh.begin(), fresh.end());
  for (size_t i = 0; i < batch.size(); ++i) {
    if (i + 1 < batch.size() && isRepeatPair(batch[i], batch[i + 1])) {
      ++i;  // the key stays held: neither half reaches the handler
      ++ignoredRepeatCount_;
      continue;
    }
    if (i + 1 == batch.size() && batch[i] != waitedFor && mayBeFirstHalfOfRepeat(batch[i])) {
      heldBackRelease_ = batch[i];
      batch[i] = nullptr;
      repeatPairWait_->start();
      continue;
    }
    handleEvent(batch[i]);
  }
  for (xcb_generic_event_t* event : batch) free(event);
}

bool X11GlobalHotkeys::mayBeFirstHalfOfRepeat(const void* event) const {
  if (detectableAutoRepeat_) return false;
  const auto* release = static_cast<const xcb_key_release_event_t*>(event);
  return (release->response_type & 0x7f) == XCB_KEY_RELEASE && heldKeys_.count(release->detail) != 0;
}

bool X11GlobalHotkeys::isRepeatPair(const void* first, const void* second) const {
  // With detectable auto-repeat a real release and a new press may share a
  // millisecond; only the server's synthetic pairs need this test.
  if (!mayBeFirstHalfOfRepeat(first)) return false;
  const auto* release = static_cast<const xcb_key_release_event_t*>(first);
  const auto* press = static_cast<const xcb_key_press_event_t*>(second);
  // The server stamps the two halves one after the other: a busy server
  // can put a millisecond between them, never a person's release and press.
  return (press->response_type & 0x7f) == XCB_KEY_PRESS && release->detail == press->detail &&
         uint32_t(press->time - release->time) <= 1;
}

void X11GlobalHotkeys::noteRawKeyEvent(const void* event) {
  const auto* raw = static_cast<const xcb_input_raw_key_press_event_t*>(event);
  if (raw->detail > 255) return;
  const auto keycode = static_cast<uint8_t>(raw->detail);
  if (raw->event_type == XCB_INPUT_RAW_KEY_RELEASE) {
    rawPressTimes_.erase(keycode);
  } else if (!(raw->flags & XCB_INPUT_KEY_EVENT_FLAGS_KEY_REPEAT)) {
    // A press of a key already down repeats it: the first press keeps its time.
    rawPressTimes_.emplace(keycode, raw->time);
    if (raw->time != rawPressMillisecond_) rawPressesThisMillisecond_.clear();
    rawPressMillisecond_ = raw->time;
    rawPressesThisMillisecond_.push_back(keycode);
  }
}

bool X11GlobalHotkeys::repeatsAHeldKey(uint32_t nativeKeycode, uint32_t time) {
  if (nativeKeycode > 255) return false;
  // The server reports a key's raw press to this connection before it
  // reports the key to the window: what has arrived by now holds that press.
  processPendingEvents();
  return repeatsAPressSeenElsewhere(static_cast<uint8_t>(nativeKeycode), time);
}

bool X11GlobalHotkeys::repeatsAPressSeenElsewhere(uint8_t keycode, uint32_t time) const {
  if (!xinputOpcode_) return false;
  const auto pressed = rawPressTimes_.find(keycode);
  // The raw event of a press comes just before the grab's event for it, with
  // the same time; a key without a raw press is one this connection never saw
  // go down, left as it was.
  return pressed != rawPressTimes_.end() && pressed->second != time;
}

void X11GlobalHotkeys::handleEvent(const void* rawEvent) {
  const auto* event = static_cast<const xcb_generic_event_t*>(rawEvent);
  const uint8_t type = event->response_type & 0x7f;

  if (type == XCB_GE_GENERIC && xinputOpcode_) {
    const auto* ge = static_cast<const xcb_ge_generic_event_t*>(rawEvent);
    if (ge->extension == xinputOpcode_ &&
        (ge->event_type == XCB_INPUT_RAW_KEY_PRESS || ge->event_type == XCB_INPUT_RAW_KEY_RELEASE)) {
      noteRawKeyEvent(rawEvent);
    }
    return;
  }

  if (type == XCB_KEY_PRESS || type == XCB_KEY_RELEASE) {
    const auto* key = reinterpret_cast<const xcb_key_press_event_t*>(event);
    std::optional<GlobalHotkeyId> id;
    if (type == XCB_KEY_PRESS) {
      // A held key repeats its press: the hot key fires once per real press.
      // That press may have gone to a window that had the keyboard then (a
      // capture window that has closed since): its repeats are no new press.
      if (heldKeys_.count(key->detail) || repeatsAPressSeenElsewhere(key->detail, key->time)) {
        ++ignoredRepeatCount_;
        return;
      }
      const uint16_t state =
          key->state & kAllKeyModifiers & ~(XCB_MOD_MASK_LOCK | masks_.numLock);
      for (const auto& [ref, reg] : registrations_) {
        if (reg.grabbed && reg.xKeycode == key->detail && reg.xModifiers == state) id = reg.id;
      }
      if (id) heldKeys_[key->detail] = *id;
    } else {
      // While the grab holds the keyboard the server sends the key's raw
      // release to no one: the release the grab reports ends the press too.
      rawPressTimes_.erase(key->detail);
      auto held = heldKeys_.find(key->detail);
      if (held != heldKeys_.end()) {
        id = held->second;
        heldKeys_.erase(held);
      }
    }
    if (id && handler_) {
      // What the hot key opens tells the keys typed before it by this moment.
      KeyMoment moment{key->time, {}};
      if (type == XCB_KEY_PRESS && rawPressMillisecond_ == key->time) {
        // The hot key's own raw press is the last of them.
        std::vector<uint8_t> earlier = rawPressesThisMillisecond_;
        const auto own = std::find(earlier.rbegin(), earlier.rend(), key->detail);
        if (own != earlier.rend()) earlier.erase(std::next(own).base(), earlier.end());
        moment.earlierInSameMillisecond.assign(earlier.begin(), earlier.end());
      }
      const HandledHotkeyTime handling(std::move(moment));
      handler_(*id, type == XCB_KEY_PRESS ? GlobalHotkeyEventKind::Pressed
                                          : GlobalHotkeyEventKind::Released);
    }
    return;
  }

  if (type == XCB_MAPPING_NOTIFY) {
    auto* mapping = reinterpret_cast<xcb_mapping_notify_event_t*>(const_cast<xcb_generic_event_t*>(event));
    xcb_refresh_keyboard_mapping(keySymbols_, mapping);
    if (mapping->request != XCB_MAPPING_POINTER) keyboardMappingChanged();
    return;
  }

  if (xkbAvailable_ && type == xkbFirstEvent_) {
    // Byte 1 of every XKB event is its XKB type.
    const uint8_t xkbType = reinterpret_cast<const uint8_t*>(event)[1];
    if (xkbType == XCB_XKB_NEW_KEYBOARD_NOTIFY || xkbType == XCB_XKB_MAP_NOTIFY) {
      xcb_key_symbols_free(keySymbols_);
      keySymbols_ = xcb_key_symbols_alloc(connection_);
      keyboardMappingChanged();
    }
  }
}

}  // namespace vex::platform
