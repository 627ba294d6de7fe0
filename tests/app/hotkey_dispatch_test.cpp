/*
 * Checks how a hotkey event, given as signature, id and pressed or released, turns into commands.
 * Each test hands handleHotkeyEvent a set of callbacks from a Recorder, which logs the commands as
 * text and plays the part of the pin group selector by keeping its open and key-down flags. Tests
 * then compare the joined log, so both the commands and their order count. Id 13 depends on state
 * left by earlier events, so its tests send several events through one Recorder.
 */
#include "app/hotkeys/hotkey_dispatch.h"

#include "app/hotkeys/shortcut_slots.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace hotkey_dispatch_test {

using namespace vex::app;

namespace {

// Records every command as text, in order.
struct Recorder {
  std::vector<std::string> calls;
  bool selectorOpen = false;
  bool mainKeyDown = false;

  // The callbacks hold this Recorder's address, directly or through their copy of rec, so it must
  // outlive the returned actions and must not be moved meanwhile.
  HotkeyActions actions() {
    HotkeyActions a;
    auto rec = [this](std::string s) { calls.push_back(std::move(s)); };
    a.setPendingCaptureMode = [=](int64_t m) { rec("mode=" + std::to_string(m)); };
    a.setPendingIrregularMode = [=](int64_t m) { rec("irregular=" + std::to_string(m)); };
    a.setPendingFixedPolygonSides = [=](int64_t s) { rec("sides=" + std::to_string(s)); };
    a.setHasPendingInitialSelectionSize = [=](bool b) { rec(b ? "initial=yes" : "initial=no"); };
    a.triggerScreenshotWithMode = [=](int64_t m) { rec("capture " + std::to_string(m)); };
    a.triggerClipboardPin = [=] { rec("pin"); };
    a.toggleHistoryDock = [=] { rec("history"); };
    a.toggleDesktopTool = [=](int64_t k) { rec("tool " + std::to_string(k)); };
    a.pinGroupSelectorIsOpen = [this] { return selectorOpen; };
    a.pinGroupSelectorMainKeyDown = [this] { return mainKeyDown; };
    a.setPinGroupSelectorMainKeyDown = [this](bool b) { mainKeyDown = b; };
    // Opening flips the flag that pinGroupSelectorIsOpen reports, so the next press of id 13 finds
    // an open selector and advances it.
    a.beginPinGroupSelection = [this, rec] { selectorOpen = true; rec("begin"); };
    a.advancePinGroupSelection = [=] { rec("advance"); };
    a.commitPinGroupSelection = [this, rec] { selectorOpen = false; rec("commit"); };
    a.selectNextPinGroup = [=] { rec("next group"); };
    a.toggleCurrentPinGroupVisibility = [=] { rec("toggle group"); };
    a.endScrollingCapture = [=](uint32_t id) { rec("end scrolling " + std::to_string(id)); };
    return a;
  }
};

// The separator goes in only once s has text, so an empty log gives "", which is what the table
// rows without a command expect.
std::string joined(const std::vector<std::string>& v) {
  std::string s;
  for (const auto& x : v) s += (s.empty() ? "" : ", ") + x;
  return s;
}

// Ids and capture modes don't run in step: id 4 starts mode 4 while id 5 starts mode 3. The
// pending settings must come before the capture command. An id without a command, such as 16,
// still returns true.
TEST(HotkeyDispatch, EachIdentifierRunsItsCommand) {
  struct Case {
    uint32_t signature, id;
    const char* calls;
  } cases[] = {
      {kHotkeySignature, 1, "mode=0, initial=no, sides=4, capture 0"},
      {kHotkeySignature, 2, "mode=1, initial=no, irregular=1, sides=4, capture 1"},
      {kHotkeySignature, 3, "mode=2, initial=no, sides=4, capture 2"},
      {kHotkeySignature, 4, "mode=4, initial=no, sides=4, capture 4"},
      {kHotkeySignature, 5, "mode=3, initial=no, sides=4, capture 3"},
      {kHotkeySignature, 6, "pin"},
      {kHotkeySignature, 7, "history"},
      {kHotkeySignature, 8, "mode=5, initial=no, sides=4, capture 5"},
      {kHotkeySignature, 9, "tool 0"},
      {kHotkeySignature, 12, "tool 3"},
      {kHotkeySignature, 14, "next group"},
      {kHotkeySignature, 15, "toggle group"},
      {kHotkeyValidationSignature, kHotkeyValidationId, ""},
      {kHotkeySignature, 16, ""},
      // Esc, copy and save of a scrolling capture: the capture tells them apart.
      {kLongCaptureEscSignature, 1, "end scrolling 1"},
      {kLongCaptureEscSignature, 2, "end scrolling 2"},
      {kLongCaptureEscSignature, 6, "end scrolling 6"},
      // The id alone decides for every other signature.
      {kHotkeyValidationSignature, 6, "pin"},
  };
  for (const Case& c : cases) {
    // A fresh Recorder for each row keeps one row's calls out of the next comparison.
    Recorder r;
    EXPECT_TRUE(handleHotkeyEvent(c.signature, c.id, true, r.actions(), 0x1200));
    EXPECT_EQ(joined(r.calls), c.calls) << "id " << c.id;
    Recorder released;
    handleHotkeyEvent(c.signature, c.id, false, released.actions(), 0x1200);
    EXPECT_TRUE(released.calls.empty()) << "releases only matter for id 13";
  }
}

// The key-down flag separates a new press from auto-repeat. The opening press must leave it false,
// or the second press would pass for a repeat. The release clears it, so the last press counts
// again: five events give one begin and two advances.
TEST(HotkeyDispatch, PinGroupSelectorHeldKeyAdvancesOncePerPress) {
  Recorder r;
  const HotkeyActions a = r.actions();
  handleHotkeyEvent(kHotkeySignature, 13, true, a, 0x1200);   // opens
  handleHotkeyEvent(kHotkeySignature, 13, true, a, 0x1200);   // first press while open: advances
  handleHotkeyEvent(kHotkeySignature, 13, true, a, 0x1200);   // auto-repeat: ignored
  handleHotkeyEvent(kHotkeySignature, 13, false, a, 0x1200);  // release with modifiers: no commit
  EXPECT_FALSE(r.mainKeyDown);
  handleHotkeyEvent(kHotkeySignature, 13, true, a, 0x1200);   // new press advances
  EXPECT_EQ(joined(r.calls), "begin, advance, advance");
  EXPECT_TRUE(r.selectorOpen);
}

// With modifiers 0 there is no modifier release to wait for, so letting go of the key itself
// commits. The commit closes the selector, which is why the second release adds nothing.
TEST(HotkeyDispatch, PinGroupSelectorWithoutModifiersCommitsOnRelease) {
  Recorder r;
  const HotkeyActions a = r.actions();
  handleHotkeyEvent(kHotkeySignature, 13, true, a, 0);
  handleHotkeyEvent(kHotkeySignature, 13, false, a, 0);
  EXPECT_EQ(joined(r.calls), "begin, commit");
  handleHotkeyEvent(kHotkeySignature, 13, false, a, 0);  // closed: nothing to commit
  EXPECT_EQ(joined(r.calls), "begin, commit");
}

TEST(HotkeyDispatch, MissingCommandsDoNothing) {
  // No callback is set here, so the dispatcher has to check each one before calling it, including
  // the state queries used for id 13.
  HotkeyActions none;
  for (uint32_t id = 1; id <= 15; ++id) {
    EXPECT_TRUE(handleHotkeyEvent(kHotkeySignature, id, true, none, 0));
    EXPECT_TRUE(handleHotkeyEvent(kHotkeySignature, id, false, none, 0));
  }
}

}  // namespace

}  // namespace hotkey_dispatch_test
