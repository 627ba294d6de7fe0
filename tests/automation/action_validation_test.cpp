/*
 * Checks which action requests are accepted before they are carried out. Small builders make a
 * request for one action, the with helper changes single fields of it, and a table pairs each
 * result with the verdict expected from validateActionRequest. Rows often come in pairs that sit
 * on either side of a limit or differ in one field, so a failing row points to one rule. Two
 * shorter tests call the range check for capture parameters and the absolute path check directly.
 * The requests are filled in by hand, so no parser takes part.
 */
#include "automation/action_validation.h"

#include <gtest/gtest.h>

#include <functional>

namespace action_validation_test {

using namespace vex::automation;

namespace {

// Valid as an item ID and as a request ID because its letters are lowercase; the table has the
// same digits in upper case as refused rows for both fields.
const std::string kId = "0123456789abcdef0123456789abcdef";

// Sets the action and leaves the other fields at their defaults, so a row's verdict depends on the
// action and on what the row changes. The action has to be set, because a fresh request is
// refused.
ActionRequest withAction(uint8_t action) {
  ActionRequest r;
  r.action = action;
  return r;
}

// Output 0 is the interactive one, which the table accepts for the whiteboard mode where gif and
// delay refuse other outputs. Size, sides and style keep their defaults until a row changes them.
ActionRequest capture(uint8_t mode, uint8_t output = 0) {
  ActionRequest r = withAction(1);
  r.capture.mode = mode;
  r.capture.output = output;
  return r;
}

// The number matters to the opacity and scale commands, and the other commands here leave it at 0.
// The target may be an ID or the word "all", though copy and save accept an ID only.
ActionRequest pins(uint8_t command, std::string target = kId, int32_t number = 0) {
  ActionRequest r = withAction(22);
  r.pinCommand = command;
  r.itemId = std::move(target);
  r.numericValue = number;
  return r;
}

// Fills in the input that the source calls for, so that a row can test the output and target rules
// without failing earlier for want of an image.
ActionRequest ocr(uint8_t source, uint8_t output, std::string target = {}) {
  ActionRequest r = withAction(32);
  r.ocrSource = source;
  r.ocrOutput = output;
  // Source 1 is identified by an item ID and must carry no path.
  if (source == 1) r.itemId = kId;
  // Source 2 takes exactly one path and no ID. Any other source gets neither, and the table
  // expects it to be refused.
  if (source == 2) r.paths = {"/tmp/a.png"};
  r.targetPath = std::move(target);
  return r;
}

// Both limits are always given, since a zero in either place is outside the accepted range: 1 to
// 365 days and 1 to 10000 entries.
ActionRequest historySettings(int32_t days, int32_t entries) {
  ActionRequest r = withAction(17);
  r.retentionDays = days;
  r.maximumEntries = entries;
  return r;
}

// Nothing is checked here, so empty lists, empty strings and relative paths reach the validator as
// the row wrote them.
ActionRequest pinPaths(std::vector<std::string> paths) {
  ActionRequest r = withAction(3);
  r.paths = std::move(paths);
  return r;
}

// 32 paths of the longest length plus one of `lastLength` bytes: 1048576
// bytes in all when lastLength is 32.
std::vector<std::string> bulkyPaths(size_t lastLength) {
  // Each of the 32 paths is as long as a single path may be, so only the total can be refused: 32
  // * 32767 = 1048544, and a last path of 32 bytes brings it to 1048576. With 33 bytes the total
  // is one over.
  std::vector<std::string> paths(32, std::string(32767, 'a'));
  paths.push_back(std::string(lastLength, 'a'));
  return paths;
}

// Takes the request by value and returns the changed copy, so a row can be written as one
// expression. The change has to take its argument by reference, or the edit would be lost.
template <typename F>
ActionRequest with(ActionRequest r, F change) {
  change(r);
  return r;
}

struct Case {
  // Printed when the row fails, since the verdicts alone are only true or false.
  const char* name;
  ActionRequest request;
  bool valid;
};

// Fields that belong to another action are not all treated alike. A status request may carry stray
// capture fields or a stray value and still pass, but a stray path, number, retention limit or OCR
// output makes it fail. Adding a field to the request therefore means deciding which of the two
// groups it joins.
TEST(ActionValidation, Table) {
  // Limits are inclusive, as the neighbouring rows show: 64 sides pass and 65 fail, opacity runs
  // from 10 to 100, and scale passes at 1000 and fails at 1001. Width and height go together, so 0
  // by 5 is refused. A target path must be absolute and at most 32767 bytes, while a pin path may
  // be relative. Some actions need a target, as history save does, some allow one, as status does,
  // and others refuse it, as about does.
  const Case cases[] = {
      // Schema, action, source, request id.
      {"fresh request", ActionRequest{}, false},
      {"status", withAction(24), true},
      {"schema 5", with(withAction(24), [](auto& r) { r.schemaVersion = 5; }), false},
      {"source url", with(withAction(24), [](auto& r) { r.source = 1; }), true},
      {"source 2", with(withAction(24), [](auto& r) { r.source = 2; }), false},
      {"request id", with(withAction(24), [](auto& r) { r.requestId = kId; }), true},
      {"upper-case request id",
       with(withAction(24), [](auto& r) { r.requestId = "0123456789ABCDEF0123456789ABCDEF"; }), false},
      {"unassigned action 25", withAction(25), true},
      {"action above 32", withAction(40), true},
      {"action above 32 with a path", with(withAction(40), [](auto& r) { r.paths = {"/a"}; }), false},

      // Target paths.
      {"status --to", with(withAction(24), [](auto& r) { r.targetPath = "/tmp/s.json"; }), true},
      {"relative target", with(withAction(24), [](auto& r) { r.targetPath = "tmp/s.json"; }), false},
      {"drive-letter target is relative on Linux",
       with(withAction(24), [](auto& r) { r.targetPath = "C:\\s.json"; }), false},
      {"double-backslash target is relative on Linux",
       with(withAction(24), [](auto& r) { r.targetPath = "\\\\server\\s.json"; }), false},
      {"target of 32767 bytes",
       with(withAction(24), [](auto& r) { r.targetPath = "/" + std::string(32766, 'a'); }), true},
      {"target of 32768 bytes",
       with(withAction(24), [](auto& r) { r.targetPath = "/" + std::string(32767, 'a'); }), false},
      {"about with a target", with(withAction(29), [](auto& r) { r.targetPath = "/tmp/a"; }), false},
      {"history save needs a target", with(withAction(12), [](auto& r) { r.itemId = kId; }), false},
      {"history save", with(withAction(12), [](auto& r) { r.itemId = kId; r.targetPath = "/tmp/a.png"; }), true},
      {"capture save without target", capture(0, 2), true},
      {"capture save with target", with(capture(0, 2), [](auto& r) { r.targetPath = "/tmp/a.png"; }), true},
      {"capture clipboard with target", with(capture(0, 1), [](auto& r) { r.targetPath = "/tmp/a.png"; }), false},

      // Capture parameters.
      {"fixed 64 sides 32768x1",
       with(capture(4), [](auto& r) { r.capture.sides = 64; r.capture.width = 32768; r.capture.height = 1; }), true},
      {"65 sides", with(capture(4), [](auto& r) { r.capture.sides = 65; }), false},
      {"2 sides", with(capture(4), [](auto& r) { r.capture.sides = 2; }), false},
      {"width 32769", with(capture(4), [](auto& r) { r.capture.width = 32769; r.capture.height = 5; }), false},
      {"width 0 height 5", with(capture(4), [](auto& r) { r.capture.height = 5; }), false},
      {"negative size", with(capture(4), [](auto& r) { r.capture.width = -5; r.capture.height = -5; }), false},
      {"mode 7", capture(7), false},
      {"output 5", capture(0, 5), false},
      {"long horizontal", with(capture(2), [](auto& r) { r.horizontal = true; }), true},
      {"rect horizontal", with(capture(0), [](auto& r) { r.horizontal = true; }), false},
      {"freehand irregular", with(capture(1), [](auto& r) { r.capture.irregularStyle = 1; }), true},
      {"freehand rect", with(capture(0), [](auto& r) { r.capture.irregularStyle = 1; }), false},
      {"size on rect", with(capture(0), [](auto& r) { r.capture.width = 10; r.capture.height = 10; }), false},
      {"gif clipboard", capture(3, 1), false},
      {"delay pin", capture(5, 3), false},
      {"whiteboard interactive", capture(6, 0), true},
      {"long clipboard", capture(2, 1), true},
      {"history output", capture(0, 4), true},
      {"capture fields of another action are not examined",
       with(withAction(24), [](auto& r) { r.capture.mode = 99; r.horizontal = true; }), true},
      {"value of another action is not examined", with(withAction(24), [](auto& r) { r.value = true; }), true},

      // Paths.
      {"pin-paths one", pinPaths({"/a"}), true},
      {"pin-paths none", pinPaths({}), false},
      {"pin-paths 256", pinPaths(std::vector<std::string>(256, "/a")), true},
      {"pin-paths 257", pinPaths(std::vector<std::string>(257, "/a")), false},
      {"pin-paths empty path", pinPaths({"/a", ""}), false},
      {"pin-paths 32768-byte path", pinPaths({std::string(32768, 'a')}), false},
      {"pin-paths totalling 1048576 bytes",
       pinPaths(bulkyPaths(32)), true},
      {"pin-paths totalling 1048577 bytes",
       pinPaths(bulkyPaths(33)), false},
      {"relative pin path passes here", pinPaths({"a.png"}), true},
      {"paths on status", with(withAction(24), [](auto& r) { r.paths = {"/a"}; }), false},

      // Item ids.
      {"history pin", with(withAction(10), [](auto& r) { r.itemId = kId; }), true},
      {"history pin without id", withAction(10), false},
      {"history pin all", with(withAction(10), [](auto& r) { r.itemId = "all"; }), false},
      {"history pin upper-case id",
       with(withAction(10), [](auto& r) { r.itemId = "0123456789ABCDEF0123456789ABCDEF"; }), false},
      {"id on about", with(withAction(29), [](auto& r) { r.itemId = kId; }), false},

      // Pins commands and tools.
      {"pins opacity all 10", pins(7, "all", 10), true},
      {"pins opacity all 100", pins(7, "all", 100), true},
      {"pins opacity all 9", pins(7, "all", 9), false},
      {"pins opacity all 101", pins(7, "all", 101), false},
      {"pins scale 1000", pins(8, kId, 1000), true},
      {"pins scale 1001", pins(8, kId, 1001), false},
      {"pins copy all", pins(10, "all"), false},
      {"pins copy id", pins(10), true},
      {"pins save all", with(pins(11, "all"), [](auto& r) { r.targetPath = "/tmp/p.png"; }), false},
      {"pins save id", with(pins(11), [](auto& r) { r.targetPath = "/tmp/p.png"; }), true},
      {"pins save without target", pins(11), false},
      {"pins close all", pins(1, "all"), true},
      {"pins command 0", pins(0, "all"), false},
      {"pins close ALL is not the word all", pins(1, "ALL"), false},
      {"pins close with a target", with(pins(1), [](auto& r) { r.targetPath = "/tmp/x"; }), false},
      {"tool 3", with(withAction(30), [](auto& r) { r.numericValue = 3; }), true},
      {"tool 0", withAction(30), false},
      {"tool 4", with(withAction(30), [](auto& r) { r.numericValue = 4; }), false},
      {"tool with a pin command", with(withAction(30), [](auto& r) { r.numericValue = 1; r.pinCommand = 1; }), false},
      {"numeric value on status", with(withAction(24), [](auto& r) { r.numericValue = 1; }), false},

      // Settings sections.
      {"settings 9", with(withAction(26), [](auto& r) { r.settingsSection = 9; }), true},
      {"settings 10", with(withAction(26), [](auto& r) { r.settingsSection = 10; }), false},
      {"settings 0", withAction(26), false},
      {"section on about", with(withAction(29), [](auto& r) { r.settingsSection = 1; }), false},

      // OCR.
      {"ocr history panel", ocr(1, 0), true},
      {"ocr history panel with target", ocr(1, 0, "/tmp/a.txt"), false},
      {"ocr history json without target", ocr(1, 3), false},
      {"ocr history text with target", ocr(1, 2, "/tmp/a.txt"), true},
      {"ocr path json", ocr(2, 3, "/tmp/a.json"), true},
      {"ocr path two paths", with(ocr(2, 0), [](auto& r) { r.paths.push_back("/b"); }), false},
      {"ocr history with a path", with(ocr(1, 0), [](auto& r) { r.paths = {"/a"}; }), false},
      {"ocr path with an id", with(ocr(2, 0), [](auto& r) { r.itemId = kId; }), false},
      {"ocr source 3", ocr(3, 0), false},
      {"ocr output 4", ocr(1, 4), false},
      {"ocr with retention days", with(ocr(1, 0), [](auto& r) { r.retentionDays = 7; }), false},
      {"ocr source on status", with(withAction(24), [](auto& r) { r.ocrOutput = 1; }), false},

      // History settings.
      {"history settings 365 10000", historySettings(365, 10000), true},
      {"history settings 1 1", historySettings(1, 1), true},
      {"history settings 366", historySettings(366, 10), false},
      {"history settings 0 days", historySettings(0, 10), false},
      {"history settings 10001", historySettings(7, 10001), false},
      {"retention days on status", with(withAction(24), [](auto& r) { r.retentionDays = 7; }), false},
  };
  // EXPECT rather than ASSERT, so one wrong verdict does not hide the rows after it.
  for (const auto& c : cases) EXPECT_EQ(validateActionRequest(c.request), c.valid) << c.name;
}

// The steps build on one another: each changes a single field of the same object, so the changed
// verdict can come only from that field.
TEST(ActionValidation, CaptureParametersInRange) {
  CaptureParameters p;
  // The defaults have to pass, since a request that leaves the capture fields alone depends on
  // them.
  EXPECT_TRUE(captureParametersInRange(p));
  // A width without a height is half a size and is refused.
  p.width = 1;
  EXPECT_FALSE(captureParametersInRange(p));
  // Completes the size at 1 by 1, the smallest one there is.
  p.height = 1;
  EXPECT_TRUE(captureParametersInRange(p));
  // The size is valid by now, so the refusal comes from the mode; 6 is the highest mode the table
  // accepts.
  p.mode = 7;
  EXPECT_FALSE(captureParametersInRange(p));
}

TEST(ActionValidation, OnlySlashStartsAnAbsolutePath) {
  EXPECT_TRUE(isAbsoluteAutomationPath("/"));
  // A second slash changes nothing, because the first character decides. The form with two
  // backslashes below is therefore refused.
  EXPECT_TRUE(isAbsoluteAutomationPath("//server/share"));
  EXPECT_FALSE(isAbsoluteAutomationPath(""));
  EXPECT_FALSE(isAbsoluteAutomationPath("C:/x"));
  EXPECT_FALSE(isAbsoluteAutomationPath("c:\\x"));
  EXPECT_FALSE(isAbsoluteAutomationPath("\\\\server\\x"));
  EXPECT_FALSE(isAbsoluteAutomationPath("./x"));
  // The tilde is not expanded to a home folder, so this counts as a relative path.
  EXPECT_FALSE(isAbsoluteAutomationPath("~/x"));
}

}  // namespace

}  // namespace action_validation_test
