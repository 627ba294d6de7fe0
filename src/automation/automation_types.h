#pragma once
// The small numbered vocabularies that automation shares with the capture and
// pin code. The numbers travel in requests, pending capture options and
// property lists, so they are fixed here once; callers store the plain number
// and use these names to read it.

#include <cstdint>

namespace vex::automation {

// How a capture selects its region. Modes Rect, Irregular, Fixed and Whiteboard
// work on a frozen snapshot taken before the capture window is shown.
enum class CaptureMode : uint8_t {
  Rect = 0,
  Irregular = 1,   // freehand or pen path
  Long = 2,        // scrolling capture
  Gif = 3,
  Fixed = 4,       // regular polygon of 3 to 64 sides
  Delay = 5,       // timed capture
  Whiteboard = 6,
};
inline constexpr uint8_t kCaptureModeCount = 7;

// The capture's own numbering of the irregular styles. Automation requests
// number them the other way round (see IrregularStyle) and convert when the
// capture starts.
enum class IrregularMode : uint8_t {
  Freehand = 0,
  PenPath = 1,  // the default
};

// The irregular style as an automation request carries it.
enum class IrregularStyle : uint8_t {
  Pen = 0,
  Freehand = 1,
};

constexpr IrregularMode irregularModeForStyle(uint8_t irregularStyle) {
  return irregularStyle == static_cast<uint8_t>(IrregularStyle::Freehand) ? IrregularMode::Freehand
                                                                           : IrregularMode::PenPath;
}

// What a capture does with its result when it finishes.
enum class AutomationOutput : uint8_t {
  Interactive = 0,  // the toolbar decides
  Clipboard = 1,
  Save = 2,
  Pin = 3,
  History = 4,  // recorded in the history only
};
inline constexpr uint8_t kAutomationOutputCount = 5;

// The control commands a pin accepts from automation.
enum class PinControlCommand : uint8_t {
  Close = 1,
  Passthrough = 2,
  RotateRight = 3,
  RotateLeft = 4,
  Rotate180 = 5,
  Mirror = 6,
  Opacity = 7,  // numeric value 10..100 (percent)
  Scale = 8,    // numeric value 10..1000 (percent)
  Reset = 9,
  Copy = 10,
  Save = 11,
};

// Action ids of automation schema 6. Id 25 is not assigned.
enum class AutomationAction : uint8_t {
  Capture = 1,
  PinClipboard = 2,
  PinPaths = 3,
  RestorePins = 4,
  SmartPaste = 5,
  LaunchAtLogin = 6,
  HistoryOpen = 7,
  HistoryList = 8,
  HistoryLatest = 9,
  HistoryPin = 10,
  HistoryCopy = 11,
  HistorySave = 12,
  HistoryDelete = 13,
  HistoryClear = 14,
  HistoryEnable = 15,  // value: enable = true, disable = false
  HistoryPause = 16,   // value: pause = true, resume = false
  HistorySettings = 17,
  HistoryDockShow = 18,
  HistoryDockHide = 19,
  HistoryDockToggle = 20,
  PinsList = 21,
  Pins = 22,
  Capabilities = 23,
  Status = 24,
  SettingsOpen = 26,
  Preferences = 27,
  Help = 28,
  About = 29,
  Tool = 30,
  Quit = 31,
  Ocr = 32,
};

inline constexpr uint8_t kHighestAutomationAction = 32;

// The id a request stores for an action or a pin command.
constexpr uint8_t idOf(AutomationAction action) { return static_cast<uint8_t>(action); }
constexpr uint8_t idOf(PinControlCommand command) { return static_cast<uint8_t>(command); }

// The answer to an automation request.
enum class AutomationResult : int32_t {
  Success = 0,
  Accepted = 1,  // the work goes on after the answer
  InvalidArguments = 2,
  Busy = 3,
  NotFound = 4,
  PermissionDenied = 5,  // also: declined by the user
  Unsupported = 6,
  ResourceLimitExceeded = 7,
  ExecutionFailed = 8,
};

// The number an answer carries for a result.
constexpr int resultCode(AutomationResult result) { return static_cast<int>(result); }

// The exit status of a second instance that forwarded a request: success and
// accepted both exit 0, codes 2 to 7 exit as themselves, anything else 1.
constexpr int exitCodeForAutomationResult(int result) {
  if (result == 0 || result == 1) return 0;
  if (result >= 2 && result <= 7) return result;
  return 1;
}

// The settings pages automation can open.
enum class AutomationSettingsSection : uint8_t {
  CaptureHotkey = 1,
  PinHotkey = 2,
  Permissions = 3,
  History = 4,
  General = 5,
  Ocr = 6,
  Personalization = 7,
  Translation = 8,
  About = 9,
};

// Where the image of an automation OCR request comes from.
enum class OcrSource : uint8_t {
  History = 1,  // the history item named by itemId
  Path = 2,     // the single entry of paths
};

// Where an automation OCR request delivers the text.
enum class OcrOutput : uint8_t {
  Panel = 0,
  Clipboard = 1,
  Text = 2,  // a UTF-8 text file at targetPath
  Json = 3,  // a JSON result document at targetPath
};

}  // namespace vex::automation
