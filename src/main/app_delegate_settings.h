#pragma once
// The settings window as the delegate sees it.

#include <cstdint>

#include "automation/automation_types.h"

namespace vex::app {

class AppDelegate;
struct SettingsServices;

// Registers the settings window's entries (tray item, permission page,
// shortcut recording requests) with the delegate.
void installSettingsWindow(AppDelegate& delegate);

// What automation's "settings open SECTION", "preferences" and "about" do.
// Each opens its page and answers Accepted; a section outside 1..9 answers
// InvalidArguments, and a window that is not installed Unsupported.
automation::AutomationResult openSettingsSectionForAutomation(const SettingsServices& settings, uint8_t section);
automation::AutomationResult openPreferencesForAutomation(const SettingsServices& settings);
automation::AutomationResult openAboutForAutomation(const SettingsServices& settings);

}  // namespace vex::app
