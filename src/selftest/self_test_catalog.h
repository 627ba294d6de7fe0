#pragma once
// The diagnostics a user or packager can run with VEXMORA_SELF_TEST=<name>:
// which name selects which test, and when in the launch it starts. Plain
// logic, no Qt.

#include <optional>
#include <string_view>

namespace vex::selftest {

enum class SelfTestMode {
  SingleInstance,
  Tray,
  Selection,
  UiRecognition,
  Pin,
  Markdown,
  Cancel,
  WhiteboardMemory,
  Perf,
  TrayMemory,
  Help,
  HelpWindow,
  SettingsWindow,
  DesktopTools,
  DesktopMemory,
  DesktopVisual,
  HdrCapture,
  TextFit,
};

enum class SelfTestStart {
  InsteadOfHotkeySetup,  // at the end of launch, before hot keys are registered
  AfterLaunch,           // after a normal launch
  OneSecondAfterLaunch,
  NextTurnAfterLaunch,  // on the next turn of the main loop
};

struct SelfTestEntry {
  std::string_view name;
  SelfTestMode mode;
  SelfTestStart start;
};

// Exact, case-sensitive names; any other value runs no test.
std::optional<SelfTestEntry> selfTestNamed(std::string_view value);
std::string_view selfTestName(SelfTestMode mode);

}  // namespace vex::selftest
