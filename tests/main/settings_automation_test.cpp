// What automation's settings entries open: each section reaches its page or
// recorder, out-of-range sections are refused, and a missing window answers
// unsupported instead of pretending.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "main/app_delegate_services.h"
#include "main/app_delegate_settings.h"

namespace settings_automation_test {

namespace {

using vex::automation::AutomationResult;

// Keeps what the settings entry points call, as strings in the order of the calls. The callbacks
// from services() hold a pointer to this object, so it has to stay alive, and at the same address,
// for as long as they can be called.
struct Recorder {
  std::vector<std::string> calls;
  vex::app::SettingsServices services() {
    vex::app::SettingsServices s;
    s.showSettingsSection = [this](int tab, bool capture, bool clipboard) {
      // A flag that is set adds its word, so a plain "tab 0" in the table also proves that capture
      // and clipboard were both false.
      calls.push_back("tab " + std::to_string(tab) + (capture ? " capture" : "") + (clipboard ? " clipboard" : ""));
    };
    s.showHotkeySetting = [this] { calls.push_back("record capture"); };
    s.showClipboardHotkeySetting = [this] { calls.push_back("record pin"); };
    s.showPermissionWindow = [this] { calls.push_back("permissions"); };
    s.showAbout = [this] { calls.push_back("about"); };
    return s;
  }
};

TEST(SettingsAutomation, EachSectionOpensItsPage) {
  struct Row {
    int section;
    AutomationResult result;
    const char* call;  // nullptr: nothing opened
  };
  // 0 and 10 lie just outside the accepted range of 1 to 9. Sections are not tab numbers: 4 and 5
  // both open tab 0, and 7 opens tab 3.
  const Row rows[] = {
      {0, AutomationResult::InvalidArguments, nullptr}, {1, AutomationResult::Accepted, "record capture"},
      {2, AutomationResult::Accepted, "record pin"},    {3, AutomationResult::Accepted, "permissions"},
      {4, AutomationResult::Accepted, "tab 0"},         {5, AutomationResult::Accepted, "tab 0"},
      {6, AutomationResult::Accepted, "tab 1"},         {7, AutomationResult::Accepted, "tab 3"},
      {8, AutomationResult::Accepted, "tab 4"},         {9, AutomationResult::Accepted, "tab 5"},
      {10, AutomationResult::InvalidArguments, nullptr},
  };
  for (const Row& row : rows) {
    Recorder recorder;
    EXPECT_EQ(vex::app::openSettingsSectionForAutomation(recorder.services(), uint8_t(row.section)), row.result)
        << row.section;
    // Comparing the whole list catches extra calls too: a refused section must leave it empty, an
    // accepted one must add exactly one entry.
    EXPECT_EQ(recorder.calls, row.call ? std::vector<std::string>{row.call} : std::vector<std::string>{}) << row.section;
  }
}

TEST(SettingsAutomation, PreferencesRecordsTheCaptureShortcutAndAboutOpensItsTab) {
  Recorder recorder;
  EXPECT_EQ(vex::app::openPreferencesForAutomation(recorder.services()), AutomationResult::Accepted);
  EXPECT_EQ(vex::app::openAboutForAutomation(recorder.services()), AutomationResult::Accepted);
  EXPECT_EQ(recorder.calls, (std::vector<std::string>{"record capture", "about"}));
  // No callback is set here. Section 8 is accepted in the table above, so Unsupported comes from
  // the missing callback and not from the range check.
  const vex::app::SettingsServices none;
  EXPECT_EQ(vex::app::openAboutForAutomation(none), AutomationResult::Unsupported);
  EXPECT_EQ(vex::app::openSettingsSectionForAutomation(none, 8), AutomationResult::Unsupported);
  EXPECT_EQ(vex::app::openPreferencesForAutomation(none), AutomationResult::Unsupported);
}

}  // namespace

}  // namespace settings_automation_test
