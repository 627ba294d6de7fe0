/*
 * Keeps one table that ties each self-test's name to its mode and its moment in the launch, and
 * searches it in both directions. Both lookups walk the table from the top and return the first
 * match, so names and modes should stay unique.
 */
#include "selftest/self_test_catalog.h"

#include <array>

namespace vex::selftest {

namespace {

// The size is written out: an extra row fails to compile, while a missing one would leave an entry
// with an empty name, which an empty value would then select.
constexpr std::array<SelfTestEntry, 18> kSelfTests{{
    {"single-instance", SelfTestMode::SingleInstance, SelfTestStart::InsteadOfHotkeySetup},
    {"tray", SelfTestMode::Tray, SelfTestStart::InsteadOfHotkeySetup},
    {"selection", SelfTestMode::Selection, SelfTestStart::InsteadOfHotkeySetup},
    {"ui-recognition", SelfTestMode::UiRecognition, SelfTestStart::InsteadOfHotkeySetup},
    {"pin", SelfTestMode::Pin, SelfTestStart::AfterLaunch},
    {"markdown", SelfTestMode::Markdown, SelfTestStart::AfterLaunch},
    {"cancel", SelfTestMode::Cancel, SelfTestStart::AfterLaunch},
    {"whiteboard-memory", SelfTestMode::WhiteboardMemory, SelfTestStart::AfterLaunch},
    {"perf", SelfTestMode::Perf, SelfTestStart::OneSecondAfterLaunch},
    {"tray-memory", SelfTestMode::TrayMemory, SelfTestStart::AfterLaunch},
    {"help", SelfTestMode::Help, SelfTestStart::AfterLaunch},
    {"help-window", SelfTestMode::HelpWindow, SelfTestStart::AfterLaunch},
    {"settings-window", SelfTestMode::SettingsWindow, SelfTestStart::AfterLaunch},
    {"desktop-tools", SelfTestMode::DesktopTools, SelfTestStart::AfterLaunch},
    {"desktop-memory", SelfTestMode::DesktopMemory, SelfTestStart::AfterLaunch},
    {"desktop-visual", SelfTestMode::DesktopVisual, SelfTestStart::AfterLaunch},
    {"hdr-capture", SelfTestMode::HdrCapture, SelfTestStart::NextTurnAfterLaunch},
    // Lists every text a shown window cuts, in the UI language in use.
    {"text-fit", SelfTestMode::TextFit, SelfTestStart::AfterLaunch},
}};

}  // namespace

// The entry is returned by copy; its name still points at a string literal, so it stays valid for
// the whole run.
std::optional<SelfTestEntry> selfTestNamed(std::string_view value) {
  for (const SelfTestEntry& entry : kSelfTests)
    if (entry.name == value) return entry;
  return std::nullopt;
}

// Gives an empty view for a mode that has no row in the table.
std::string_view selfTestName(SelfTestMode mode) {
  for (const SelfTestEntry& entry : kSelfTests)
    if (entry.mode == mode) return entry.name;
  return {};
}

}  // namespace vex::selftest
