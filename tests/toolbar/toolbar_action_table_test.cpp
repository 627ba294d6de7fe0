/*
 * Checks the toolbar's table of actions and the layers that read it: command names, the mask of
 * visible buttons, and the usage guide. A button's place in the table is also its bit in the mask,
 * so bit 0 is the badge and bit 18 is copy, and the expected lists below rest on that order.
 * Stored settings are normalised to a mask, and the mask then picks rows from the table. The
 * standard user defaults and the UI language outlive a test, so the tests that change them put
 * them back.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/temporary_home.h"
#include "app/text/localized_text.h"
#include "platform/data/user_defaults.h"
#include "toolbar/toolbar_action_table.h"
#include "toolbar/toolbar_guide_text.h"
#include "toolbar/toolbar_visible_items.h"

namespace vex::toolbar {

namespace toolbar_action_table_test {
namespace {

std::vector<std::string> ids(const std::vector<ToolbarAction>& items) {
  std::vector<std::string> out;
  for (const auto& item : items) out.emplace_back(item.id);
  return out;
}

TEST(ToolbarActionTable, RowsAreTheStoredBitsInToolbarOrder) {
  const std::vector<std::string> expected = {"badge", "arrow", "line",  "frame", "brush", "mosaic", "eraser",
                                             "text",  "sticker", "watermark", "ocr", "translate", "undo",
                                             "redo",  "pin",   "delete", "save",  "shell", "copy"};
  auto table = toolbarActionTable();
  ASSERT_EQ(table.size(), 19u);
  for (size_t i = 0; i < table.size(); ++i) EXPECT_EQ(table[i].id, expected[i]) << i;
  EXPECT_EQ(table[3].label, "框选");
  EXPECT_EQ(table[15].label, "销毁");
  EXPECT_EQ(table[17].label, "带壳");
  // This row is found by its id although it is not one of the 19 buttons; "confirm" is an icon
  // name with no action row behind it.
  EXPECT_EQ(toolbarActionWithId("whiteboard-background")->label, "背景色");
  EXPECT_FALSE(toolbarActionWithId("confirm"));
}

// Every name the program used before actions had a type reads back as the
// same command and is written as the same bytes: buttons, pickers, the
// capture panel and the variant strip's numbered names.
TEST(ToolbarActionTable, EveryNameReadsAndWritesAsBefore) {
  using A = ToolbarActionId;
  struct Case {
    const char* name;
    ToolbarCommand command;
  };
  // The shell styles are written as words and still carry a number: shell-notch-phone-dark is
  // style 6 and shell-none is style 0, while plain "shell" is the button itself.
  const Case cases[] = {
      {"badge", {A::Badge}},
      {"copy", {A::Copy}},
      {"shell", {A::Shell}},
      {"whiteboard-clear", {A::WhiteboardClear}},
      {"whiteboard-background", {A::WhiteboardBackground}},
      {"whiteboard-background-color-changed", {A::WhiteboardBackgroundColorChanged}},
      {"annotation-color-changed", {A::AnnotationColorChanged}},
      {"mosaic-colors-changed", {A::MosaicColorsChanged}},
      {"text-style-changed", {A::TextStyleChanged}},
      {"annotation-color-eyedropper", {A::AnnotationColorEyedropper}},
      {"sticker-selected", {A::StickerSelected}},
      {"gif-duration", {A::GifDuration}},
      {"gif-fps", {A::GifFps}},
      {"long-mode", {A::LongMode}},
      {"long-direction", {A::LongDirection}},
      {"capture-finish", {A::CaptureFinish}},
      {"capture-start", {A::CaptureStart}},
      {"delay-value-changed", {A::DelayValueChanged}},
      {"delay-editing-began", {A::DelayEditingBegan}},
      {"badge-shape-4", {A::BadgeShape, 4}},
      {"arrow-style-11", {A::ArrowStyle, 11}},
      {"line-style-0", {A::LineStyle, 0}},
      {"frame-style-1", {A::FrameStyle, 1}},
      {"ellipse-style-1", {A::EllipseStyle, 1}},
      {"spotlight-shape-1", {A::SpotlightShape, 1}},
      {"mosaic-mode-1", {A::MosaicMode, 1}},
      {"mosaic-pattern-5", {A::MosaicPattern, 5}},
      {"eraser-mode-2", {A::EraserMode, 2}},
      {"watermark-preset-12", {A::WatermarkPreset, 12}},
      {"shell-none", {A::ShellStyle, 0}},
      {"shell-notch-phone-dark", {A::ShellStyle, 6}},
      {"shell-rounded-card", {A::ShellStyle, 17}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(toolbarCommandNamed(c.name), c.command) << c.name;
    EXPECT_EQ(toolbarCommandName(c.command), c.name) << c.name;
  }
  // Each action has its own name, and the button rows are the same rows.
  for (int i = 1; i < annotation::kToolbarActionIdCount; ++i) {
    // The values from 1 up to the count have to be a run without gaps, each with a row that names
    // the same action, so an action added to the enum needs its row too.
    const ToolbarAction& row = toolbarActionRow(ToolbarActionId(i));
    EXPECT_EQ(int(row.action), i) << row.id;
    EXPECT_FALSE(row.id.empty()) << i;
    for (int j = 1; j < i; ++j) EXPECT_NE(toolbarActionName(ToolbarActionId(j)), row.id) << i << " " << j;
  }
  for (const ToolbarAction& button : toolbarActionTable()) EXPECT_EQ(toolbarActionRow(button.action), button);
  for (const ToolbarAction& button : whiteboardToolbarActions()) EXPECT_EQ(toolbarActionRow(button.action), button);
  EXPECT_EQ(toolbarActionName(A::None), "");
}

// A name no action has is no command (callers ignore it); a numbered name's
// number reads as a C integer conversion reads it.
TEST(ToolbarActionTable, UnknownNamesAndNumbersThatAreNoNumbers) {
  using A = ToolbarActionId;
  // Matching is exact, down to case and trailing spaces. An unknown word after "shell-" is
  // refused, unlike a bad number after "badge-shape-", which the next table reads as 0.
  for (const char* unknown : {"", "no-such-action", "Copy", "copy ", "shell-no-such-frame", "__toolbar-selected-arrow",
                              "ellipse", "spotlight", "confirm"})
    EXPECT_FALSE(toolbarCommandNamed(unknown)) << unknown;
  struct Case {
    const char* name;
    int64_t value;
  };
  // What follows the prefix is read as far as it makes a number: "3x" gives 3, "--2" leaves "-2"
  // and gives -2, and too many digits give 0. A negative value reaches the command as it is.
  const Case numbers[] = {{"badge-shape-", 0},   {"badge-shape-x", 0},  {"badge-shape-3x", 3},
                          {"badge-shape- 7", 7}, {"badge-shape--2", -2}, {"badge-shape-+5", 5},
                          {"badge-shape-99999999999999999999", 0}};
  for (const Case& c : numbers) EXPECT_EQ(toolbarCommandNamed(c.name), (ToolbarCommand{A::BadgeShape, c.value})) << c.name;
}

struct MaskCase {
  std::optional<int64_t> stored;
  uint32_t mask;
  std::vector<std::string> items;
};

TEST(ToolbarVisibleItems, StoredValuesNormaliseAsTheSettingsWindowShowsThem) {
  const std::vector<std::string> all = ids(visibleToolbarItemsForMask(0x7FFFF, false));
  ASSERT_EQ(all.size(), 19u);
  // Delete (0x8000) and copy (0x40000) are in each expected mask, so even a stored 0 becomes
  // 0x48000. Shell (0x20000) joins in nonzero rows such as 1, where the copy bit is missing: 1 +
  // 0x8000 + 0x20000 + 0x40000 = 0x68001. In 0x40001 the copy bit is already there, and shell
  // stays hidden.
  const std::vector<MaskCase> cases = {
      {std::nullopt, 0x7FFFF, all},
      {0, 0x48000, {"delete", "copy"}},
      {1, 0x68001, {"badge", "delete", "shell", "copy"}},
      {0x40001, 0x48001, {"badge", "delete", "copy"}},
      {0x10003F, 0x6801F, {"badge", "arrow", "line", "frame", "brush", "delete", "shell", "copy"}},
      {0x37FFF, 0x7FFFF, all},
      {0x7FFFF, 0x7FFFF, all},
      {-1, 0x7FFFF, all},
      // Bits above 18 carry nothing.
      {0x80000 | 0x2, 0x68002, {"arrow", "delete", "shell", "copy"}},
  };
  for (const auto& c : cases) {
    const uint32_t mask = normalizedToolbarVisibleMask(c.stored);
    EXPECT_EQ(mask, c.mask) << (c.stored ? *c.stored : -999);
    EXPECT_EQ(ids(visibleToolbarItemsForMask(mask, false)), c.items);
  }
}

TEST(ToolbarVisibleItems, WhiteboardPutsItsRowsFirstAndDropsRecognition) {
  auto items = ids(visibleToolbarItemsForMask(0x7FFFF, true));
  // The count stays at 19: two whiteboard buttons come in, and ocr and translate go out.
  ASSERT_EQ(items.size(), 19u);
  EXPECT_EQ(items[0], "whiteboard-clear");
  EXPECT_EQ(items[1], "whiteboard-background");
  EXPECT_EQ(items[2], "badge");
  for (const auto& id : items) {
    EXPECT_NE(id, "ocr");
    EXPECT_NE(id, "translate");
  }
  EXPECT_EQ(ids(visibleToolbarItemsForMask(0x48000, true)),
            (std::vector<std::string>{"whiteboard-clear", "whiteboard-background", "delete", "copy"}));
}

TEST(ToolbarVisibleItems, ReadsTheUserDefaultsAtEveryCall) {
  // The temporary home is declared first, so it is still in place at the last reset, and the
  // standard defaults are not left holding this test's values for the next one.
  test::TemporaryHome home;
  platform::UserDefaults::resetStandard();
  auto& defaults = platform::UserDefaults::standard();
  EXPECT_EQ(visibleToolbarItems(false).size(), 19u);
  defaults.registerDefaults({{kToolbarVisibleItemsKey, qint64(0x7FFFF)}});
  defaults.setInteger(kToolbarVisibleItemsKey, 1);
  EXPECT_EQ(ids(visibleToolbarItems(false)), (std::vector<std::string>{"badge", "delete", "shell", "copy"}));
  defaults.setInteger(kToolbarVisibleItemsKey, 0x40001);
  EXPECT_EQ(storedToolbarVisibleMask(), 0x48001u);
  // A value of the wrong type reads as the registered default.
  defaults.setObject(kToolbarVisibleItemsKey, QStringLiteral("all"));
  EXPECT_EQ(storedToolbarVisibleMask(), 0x7FFFFu);
  platform::UserDefaults::resetStandard();
}

TEST(ToolbarUsageGuide, EntriesPerActionAndNoneForShell) {
  auto badge = toolbarUsageGuide("badge");
  ASSERT_EQ(badge.size(), 4u);
  EXPECT_EQ(badge[2].key, "⌥+滚轮");
  EXPECT_EQ(badge[2].text, "调整标注透明度（最低 30%）");
  EXPECT_EQ(toolbarUsageGuide("line").size(), 5u);
  EXPECT_EQ(toolbarUsageGuide("redo")[0].key, "⌘+⇧+Z");
  EXPECT_EQ(toolbarUsageGuide("copy")[1].text, "快速复制选区");
  EXPECT_TRUE(toolbarUsageGuide("shell").empty());
  EXPECT_TRUE(toolbarUsageGuide("whiteboard-clear").empty());
  // 18 of the 19 rows have a guide; shell is the one without. Undo is counted among them, yet it
  // is no tool action, so the two questions have separate answers.
  int withGuide = 0;
  for (const auto& row : toolbarActionTable()) withGuide += toolbarUsageGuide(row.id).empty() ? 0 : 1;
  EXPECT_EQ(withGuide, 18);
  EXPECT_TRUE(isToolbarGuideToolAction("translate"));
  EXPECT_FALSE(isToolbarGuideToolAction("undo"));
  EXPECT_FALSE(isToolbarGuideToolAction("shell"));
}


TEST(ToolbarUsageGuide, KeysShowLinuxNamesInBothLanguages) {
  // The guide stores keys as Mac symbols, and this function turns them into Linux names part by
  // part: ⌘+⇧+Z becomes Ctrl+Shift+Z. Words such as 滚轮 change with the UI language, the modifier
  // names do not.
  EXPECT_EQ(toolbarGuideKeyText(toolbarUsageGuide("redo")[0].key), QString("Ctrl+Shift+Z"));
  EXPECT_EQ(toolbarGuideKeyText(toolbarUsageGuide("undo")[0].key), QString("Ctrl+Z"));
  EXPECT_EQ(toolbarGuideKeyText("Esc"), QString("Esc"));
  app::setUiLanguageIsEnglish(true);
  EXPECT_EQ(toolbarGuideKeyText(toolbarUsageGuide("badge")[2].key), QString("Alt+Scroll Wheel"));
  EXPECT_EQ(toolbarGuideKeyText(toolbarUsageGuide("badge")[0].key), QString("Click"));
  EXPECT_EQ(toolbarGuideEntryText(toolbarUsageGuide("badge")[0].text), QString("Place a step badge"));
  // The language is shared by the whole process, so it goes back to Chinese here; the checks above
  // use EXPECT, which lets the test run on to this line after a failure.
  app::setUiLanguageIsEnglish(false);
  EXPECT_EQ(toolbarGuideKeyText(toolbarUsageGuide("badge")[2].key), QString("Alt+滚轮"));
}

}  // namespace
}  // namespace toolbar_action_table_test

}  // namespace vex::toolbar
