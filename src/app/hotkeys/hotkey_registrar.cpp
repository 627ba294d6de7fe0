/*
 * Keeps the system-wide key grabs in step with the stored shortcut settings. Each register call
 * compares what a slot holds with what is stored, leaves a match alone, and otherwise releases the
 * old grab and takes the new one. Every grab goes through take and release, which record the
 * combination behind each reference in held_; that record is what makes the comparison possible.
 * Key events travel the other way, from the platform's handler to handleHotkeyEvent with the
 * actions given at set-up.
 */
#include "app/hotkeys/hotkey_registrar.h"

#include "app/shell_services.h"

namespace vex::app {

using platform::GlobalHotkeyEventKind;
using platform::GlobalHotkeyId;
using platform::GlobalHotkeyRef;

namespace {

constexpr int kRegionSlot = static_cast<int>(HotkeySlot::Region);
constexpr int kClipboardSlot = static_cast<int>(HotkeySlot::Clipboard);
constexpr int kHistorySlot = static_cast<int>(HotkeySlot::History);
constexpr int kPinGroupSelectSlot = static_cast<int>(HotkeySlot::PinGroupSelect);
// Must list only slots that modeRefForSlot knows, since the loops over it use the returned pointer
// without a null check.
constexpr int kModeSlots[] = {1, 2, 3, 6, 7, 8, 9, 10, 11, 12, 13, 14};

template <typename F, typename... Args>
void call(const F& f, Args&&... args) {
  if (f) f(std::forward<Args>(args)...);
}

}  // namespace

HotkeyRegistrar::HotkeyRegistrar(platform::GlobalHotkeys& hotkeys, ShortcutSettingsStore& store,
                                 HotkeyRegistrarHooks hooks)
    : hotkeys_(hotkeys), store_(store), hooks_(std::move(hooks)) {}

// The event handler captures this object, so it has to be taken out before the object is gone.
HotkeyRegistrar::~HotkeyRegistrar() {
  unregisterGlobalHotkeys();
  unregisterModeHotkeys();
  hotkeys_.setEventHandler({});
}

void HotkeyRegistrar::setupHotKeyHandler(HotkeyActions actions) {
  actions_ = std::move(actions);
  // The select slot's modifiers are read from the store at each event, so a changed setting counts
  // without installing the handler again.
  hotkeys_.setEventHandler([this](GlobalHotkeyId id, GlobalHotkeyEventKind kind) {
    handleHotkeyEvent(id.signature, id.id, kind == GlobalHotkeyEventKind::Pressed, actions_,
                      hotkeySlotModifiers(store_, kPinGroupSelectSlot));
  });
}

bool HotkeyRegistrar::registerGlobalHotkey() {
  return registerReportedSlot(kRegionSlot, hotKeyRef_, false);
}

bool HotkeyRegistrar::registerClipboardHotkey() {
  return registerReportedSlot(kClipboardSlot, clipboardHotKeyRef_, true);
}

// Shared by the region and clipboard slots, which show their shortcut in a menu item and report
// failures to the user. True means the slot now matches its settings, a disabled slot included.
bool HotkeyRegistrar::registerReportedSlot(int slot, GlobalHotkeyRef& ref, bool clipboard) {
  const auto clearItem = [&] {
    call(clipboard ? hooks_.clearClipboardShortcutMenuItem : hooks_.clearRectShortcutMenuItem);
  };
  if (!hotkeySlotEnabled(store_, slot)) {
    if (ref) release(ref);
    ref = 0;
    clearItem();
    return true;
  }
  const uint32_t keyCode = hotkeySlotKeyCode(store_, slot);
  const uint32_t modifiers = hotkeySlotModifiers(store_, slot);
  const auto showOnTray = [&] {
    call(clipboard ? hooks_.updateClipboardShortcutMenuItem : hooks_.updateRectShortcutMenuItem, keyCode,
         modifiers);
  };
  // Returning early avoids a release and a new grab, between which another program could take the
  // combination. The menu item is still refreshed.
  if (holdsStoredCombination(ref, slot)) {
    showOnTray();
    return true;
  }
  // Ctrl+V would take paste away from every application.
  const bool modifiersStored = store_.hasStoredValue(modifiersKey(hotkeySlotPrefix(slot)));
  if (modifiersStored && keyCode == kKeyCodeV && modifiers == kCarbonCommandMask) {
    // A grab held from before stays in force here, so its menu item is cleared only when there is
    // none.
    if (!ref) clearItem();
    reportHotkeyRegistrationFailure(clipboard, platform::kHotkeyStatusParamError);
    return false;
  }
  if (ref) {
    const int32_t status = release(ref);
    // If the old grab cannot be released, its reference is kept and no new one is tried, so the
    // slot never loses track of a grab it may still hold.
    if (status != platform::kHotkeyStatusOk) {
      reportHotkeyRegistrationFailure(clipboard, status);
      return false;
    }
    ref = 0;
  }
  GlobalHotkeyRef newRef = 0;
  int32_t status = take(keyCode, modifiers, {kHotkeySignature, hotkeyIdentifierForSlot(slot)}, &newRef);
  if (status == platform::kHotkeyStatusOk && newRef) {
    ref = newRef;
    showOnTray();
    return true;
  }
  // Success without a reference counts as a failure, and gets an error code so that the report
  // does not show a success status.
  if (status == platform::kHotkeyStatusOk) status = platform::kHotkeyStatusParamError;
  clearItem();
  reportHotkeyRegistrationFailure(clipboard, status);
  return false;
}

// The log gets the status number; the user sees one message whatever the status was.
void HotkeyRegistrar::reportHotkeyRegistrationFailure(bool clipboard, int32_t status) {
  const QString name = clipboard ? QStringLiteral("贴图") : QStringLiteral("截图");
  shellLog(name + QStringLiteral("快捷键注册失败，OSStatus=") + QString::number(status));
  call(hooks_.showFeedbackOnMainScreen,
       shellLocalizedFormat(QStringLiteral("%@快捷键已被占用，请重新设置"), {shellLocalizedText(name)}));
}

bool HotkeyRegistrar::registerHistoryHotkey() {
  if (hotkeySlotEnabled(store_, kHistorySlot) && holdsStoredCombination(historyHotKeyRef_, kHistorySlot)) return true;
  if (historyHotKeyRef_) {
    const int32_t status = release(historyHotKeyRef_);
    if (status != platform::kHotkeyStatusOk) {
      shellLog(QStringLiteral("历史 Dock 快捷键注销失败，OSStatus=") + QString::number(status));
      return false;
    }
    historyHotKeyRef_ = 0;
  }
  // Tested only after the release above, so that switching the slot off gives up its grab.
  if (!hotkeySlotEnabled(store_, kHistorySlot)) return true;
  const uint32_t keyCode = hotkeySlotKeyCode(store_, kHistorySlot);
  const uint32_t modifiers = hotkeySlotModifiers(store_, kHistorySlot);
  GlobalHotkeyRef newRef = 0;
  int32_t status = take(keyCode, modifiers, {kHotkeySignature, hotkeyIdentifierForSlot(kHistorySlot)}, &newRef);
  if (status == platform::kHotkeyStatusOk && newRef) {
    historyHotKeyRef_ = newRef;
    return true;
  }
  if (status == platform::kHotkeyStatusOk) status = platform::kHotkeyStatusParamError;
  shellLog(QStringLiteral("历史 Dock 快捷键注册失败，OSStatus=") + QString::number(status));
  call(hooks_.showFeedbackOnMainScreen,
       shellLocalizedFormat(QStringLiteral("历史快捷键 %@ 已被占用"),
                            {shortcutDisplayString(keyCode, modifiers)}));
  return false;
}

// Slots map to neighbouring array places: slot 10 is desktopToolHotKeyRefs_[2], slot 13 is
// pinGroupHotKeyRefs_[1]. The region, clipboard and history slots have fields of their own and are
// not found here.
GlobalHotkeyRef* HotkeyRegistrar::modeRefForSlot(int slot) {
  switch (slot) {
    case 1: return &modeHotKeyRefs_[0];
    case 2: return &modeHotKeyRefs_[1];
    case 3: return &modeHotKeyRefs_[2];
    case 6: return &modeHotKeyRefs_[3];
    case 7: return &delayHotKeyRef_;
    case 8: case 9: case 10: case 11: return &desktopToolHotKeyRefs_[slot - 8];
    case 12: case 13: case 14: return &pinGroupHotKeyRefs_[slot - 12];
    default: return nullptr;
  }
}

void HotkeyRegistrar::registerModeHotkeys() {
  // First every grab that no longer fits its slot goes, so that one slot may
  // take the combination another just gave up.
  for (int slot : kModeSlots) {
    GlobalHotkeyRef* ref = modeRefForSlot(slot);
    // Grabs that still fit are left untouched. If two slots swap combinations, neither fits, so
    // both go in this pass and both are free for the next.
    if (!*ref || (hotkeySlotEnabled(store_, slot) && holdsStoredCombination(*ref, slot))) continue;
    release(*ref);
    *ref = 0;
  }
  for (int slot : kModeSlots) {
    GlobalHotkeyRef* ref = modeRefForSlot(slot);
    if (*ref || !hotkeySlotEnabled(store_, slot)) continue;
    GlobalHotkeyRef newRef = 0;
    // A failure here is neither logged nor shown; the reference stays 0, so the next call tries
    // the slot again.
    const int32_t status = take(hotkeySlotKeyCode(store_, slot), hotkeySlotModifiers(store_, slot),
                                {kHotkeySignature, hotkeyIdentifierForSlot(slot)}, &newRef);
    *ref = status == platform::kHotkeyStatusOk ? newRef : 0;
  }
}

void HotkeyRegistrar::unregisterModeHotkeys() {
  for (int slot : kModeSlots) {
    GlobalHotkeyRef* ref = modeRefForSlot(slot);
    if (*ref) release(*ref);
    *ref = 0;
  }
}

void HotkeyRegistrar::unregisterGlobalHotkeys() {
  // Covers the trial grab too, but not the mode slots, which unregisterModeHotkeys releases.
  for (GlobalHotkeyRef* ref : {&hotKeyRef_, &clipboardHotKeyRef_, &historyHotKeyRef_, &hotkeyValidationRef_}) {
    if (*ref) release(*ref);
    *ref = 0;
  }
}

// Grabs a combination on trial and hands back the platform's status. Any earlier trial is dropped
// first, and the separate signature and identifier tell its events from those of real slots.
int32_t HotkeyRegistrar::registerValidationHotkey(uint32_t keyCode, uint32_t carbonModifiers) {
  unregisterValidationHotkey();
  return take(keyCode, carbonModifiers, {kHotkeyValidationSignature, kHotkeyValidationId}, &hotkeyValidationRef_);
}

void HotkeyRegistrar::unregisterValidationHotkey() {
  if (hotkeyValidationRef_) release(hotkeyValidationRef_);
  hotkeyValidationRef_ = 0;
}

int32_t HotkeyRegistrar::take(uint32_t keyCode, uint32_t modifiers, GlobalHotkeyId id, GlobalHotkeyRef* ref) {
  const int32_t status = hotkeys_.registerHotkey(keyCode, modifiers, id, ref);
  // Records what was actually granted; the store may change later, and the difference is what
  // shows a grab to be out of date.
  if (status == platform::kHotkeyStatusOk && *ref) held_[*ref] = {keyCode, modifiers};
  return status;
}

int32_t HotkeyRegistrar::release(GlobalHotkeyRef ref) {
  const int32_t status = hotkeys_.unregisterHotkey(ref);
  // After a failed release the record stays, as the grab may still be in force.
  if (status == platform::kHotkeyStatusOk) held_.erase(ref);
  return status;
}

// Compares the recorded grab with the settings as they are now. A zero or unknown reference never
// matches.
bool HotkeyRegistrar::holdsStoredCombination(GlobalHotkeyRef ref, int slot) const {
  const auto it = ref ? held_.find(ref) : held_.end();
  return it != held_.end() && it->second.keyCode == hotkeySlotKeyCode(store_, slot) &&
         it->second.modifiers == hotkeySlotModifiers(store_, slot);
}

GlobalHotkeyRef HotkeyRegistrar::refForSlot(int slot) const {
  if (slot == kRegionSlot) return hotKeyRef_;
  if (slot == kClipboardSlot) return clipboardHotKeyRef_;
  if (slot == kHistorySlot) return historyHotKeyRef_;
  // The cast only lets a const method reuse the lookup; nothing is written through the pointer. An
  // unknown slot gives 0, the same as a slot without a grab.
  GlobalHotkeyRef* ref = const_cast<HotkeyRegistrar*>(this)->modeRefForSlot(slot);
  return ref ? *ref : 0;
}

}  // namespace vex::app
