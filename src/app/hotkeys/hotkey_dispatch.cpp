/*
 * Maps one hot-key event to the plugged-in command behind it. Releases are dealt with first and
 * matter only to the pin-group selector; presses go by signature, then by identifier. No state is
 * kept here: whether the selector is open or its key is down is asked through the actions each
 * time.
 */
#include "app/hotkeys/hotkey_dispatch.h"

#include "app/hotkeys/shortcut_slots.h"

namespace vex::app {

namespace {

template <typename F, typename... Args>
void call(const F& f, Args&&... args) {
  if (f) f(std::forward<Args>(args)...);
}

// A question that is not plugged in counts as "no".
template <typename F>
bool ask(const F& f) {
  return f && f();
}

// The pending options have to be set before the trigger, which starts the capture they are meant
// for.
void startCapture(const HotkeyActions& a, int64_t mode, bool penPath) {
  call(a.setPendingCaptureMode, mode);
  call(a.setHasPendingInitialSelectionSize, false);
  if (penPath) call(a.setPendingIrregularMode, int64_t{1});
  call(a.setPendingFixedPolygonSides, int64_t{4});
  call(a.triggerScreenshotWithMode, mode);
}

}  // namespace

bool handleHotkeyEvent(uint32_t signature, uint32_t hotkeyId, bool pressed,
                       const HotkeyActions& a, uint32_t pinGroupSelectModifiers) {
  if (!pressed) {
    if (hotkeyId == 13) {
      call(a.setPinGroupSelectorMainKeyDown, false);
      // With modifiers the selection is committed when they are let go instead.
      if (pinGroupSelectModifiers == 0 && ask(a.pinGroupSelectorIsOpen)) call(a.commitPinGroupSelection);
    }
    return true;
  }

  // Checked before the switch, which would otherwise read these identifiers as ordinary slots.
  if (signature == kLongCaptureEscSignature) {
    call(a.endScrollingCapture, hotkeyId);
    return true;
  }

  switch (hotkeyId) {
    case 1: startCapture(a, 0, false); break;
    case 2: startCapture(a, 1, true); break;   // freeform, pen path
    case 3: startCapture(a, 2, false); break;  // scrolling
    case 4: startCapture(a, 4, false); break;  // fixed shape
    case 5: startCapture(a, 3, false); break;  // GIF
    case 6: call(a.triggerClipboardPin); break;
    case 7: call(a.toggleHistoryDock); break;
    case 8: startCapture(a, 5, false); break;  // timed
    case 9:
    case 10:
    case 11:
    // Identifiers 9 to 12 become tool kinds 0 to 3.
    case 12: call(a.toggleDesktopTool, int64_t(hotkeyId) - 9); break;
    case 13:
      if (!ask(a.pinGroupSelectorIsOpen)) {
        call(a.beginPinGroupSelection);
      } else if (!ask(a.pinGroupSelectorMainKeyDown)) {
        // A held key repeats its press: only a new press advances.
        call(a.setPinGroupSelectorMainKeyDown, true);
        call(a.advancePinGroupSelection);
      }
      break;
    case 14: call(a.selectNextPinGroup); break;
    case 15: call(a.toggleCurrentPinGroupVisibility); break;
    default: break;  // the settings window's trial registration among others
  }
  return true;
}

}  // namespace vex::app
