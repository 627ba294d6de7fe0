#pragma once
// What a global hot key does. The handler reads the registration's identifier
// and calls the command behind it; the commands belong to the capture, pin,
// history and desktop-tool code, which plug them in here. A command that is
// not plugged in does nothing.

#include <cstdint>
#include <functional>

namespace vex::app {

struct HotkeyActions {
  // Pending options of the next capture, then the capture itself.
  std::function<void(int64_t mode)> setPendingCaptureMode;
  std::function<void(int64_t irregularMode)> setPendingIrregularMode;
  std::function<void(int64_t sides)> setPendingFixedPolygonSides;
  std::function<void(bool)> setHasPendingInitialSelectionSize;
  std::function<void(int64_t mode)> triggerScreenshotWithMode;

  std::function<void()> triggerClipboardPin;
  std::function<void()> toggleHistoryDock;
  std::function<void(int64_t kind)> toggleDesktopTool;

  // The pin-group selector: open while it holds names.
  std::function<bool()> pinGroupSelectorIsOpen;
  std::function<bool()> pinGroupSelectorMainKeyDown;
  std::function<void(bool)> setPinGroupSelectorMainKeyDown;
  std::function<void()> beginPinGroupSelection;
  std::function<void()> advancePinGroupSelection;
  std::function<void()> commitPinGroupSelection;
  std::function<void()> selectNextPinGroup;
  std::function<void()> toggleCurrentPinGroupVisibility;

  // Esc, or the copy or save key, while a scrolling capture runs (the
  // registration's identifier says which).
  std::function<void(uint32_t hotkeyId)> endScrollingCapture;
};

// Handles one hot-key event; always reports it handled. pinGroupSelectModifiers
// is the select slot's stored modifier mask: without modifiers the release of
// the key commits the selection.
bool handleHotkeyEvent(uint32_t signature, uint32_t hotkeyId, bool pressed,
                       const HotkeyActions& actions, uint32_t pinGroupSelectModifiers);

}  // namespace vex::app
