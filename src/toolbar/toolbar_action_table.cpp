/*
 * Holds the action table and the lookups built on it. The enum value of an action is its index in
 * the table, which a compile-time check enforces, and the toolbar and whiteboard buttons are two
 * contiguous slices of it. A stored mask is first normalised and then turned into buttons, bit i
 * selecting row i of the toolbar slice. Commands travel to text and back through the same rows,
 * while the usage guide is a separate list keyed by action name. The returned views point at
 * static data and stay valid for the whole run.
 */
#include "toolbar/toolbar_action_table.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <string>

#include "capture/output/device_shell.h"

namespace vex::toolbar {

namespace {

using Id = ToolbarActionId;

// Every action, in the order of ToolbarActionId. Rows 1..19 are the toolbar's
// buttons in toolbar order, 20 and 21 the whiteboard's.
constexpr std::array<ToolbarAction, annotation::kToolbarActionIdCount> kAll{{
    {"", "", Id::None, ""},
    {"badge", "步骤徽章", Id::Badge, "badge"},
    {"arrow", "箭头", Id::Arrow, "arrow"},
    {"line", "直线", Id::Line, "line"},
    {"frame", "框选", Id::Frame, "frame"},
    {"brush", "画笔", Id::Brush, "brush"},
    {"mosaic", "马赛克", Id::Mosaic, "mosaic"},
    {"eraser", "橡皮擦", Id::Eraser, "eraser"},
    {"text", "文字", Id::Text, "text"},
    {"sticker", "贴纸", Id::Sticker, "sticker"},
    {"watermark", "水印", Id::Watermark, "watermark"},
    {"ocr", "文字识别", Id::Ocr, "ocr"},
    {"translate", "翻译", Id::Translate, "translate"},
    {"undo", "撤销", Id::Undo, "undo"},
    {"redo", "重做", Id::Redo, "redo"},
    {"pin", "贴图", Id::Pin, "pin"},
    {"delete", "销毁", Id::Delete, "delete"},
    {"save", "保存", Id::Save, "save"},
    {"shell", "带壳", Id::Shell, "shell"},
    {"copy", "复制", Id::Copy, "copy"},
    {"whiteboard-clear", "清空画布", Id::WhiteboardClear, "whiteboard-clear"},
    {"whiteboard-background", "背景色", Id::WhiteboardBackground, "whiteboard-background"},
    {"whiteboard-background-color-changed", "", Id::WhiteboardBackgroundColorChanged, ""},
    {"annotation-color-changed", "", Id::AnnotationColorChanged, ""},
    {"mosaic-colors-changed", "", Id::MosaicColorsChanged, ""},
    {"text-style-changed", "", Id::TextStyleChanged, ""},
    {"annotation-color-eyedropper", "", Id::AnnotationColorEyedropper, ""},
    {"sticker-selected", "", Id::StickerSelected, ""},
    {"gif-duration", "", Id::GifDuration, ""},
    {"gif-fps", "", Id::GifFps, ""},
    {"long-mode", "", Id::LongMode, ""},
    {"long-direction", "", Id::LongDirection, ""},
    {"capture-finish", "", Id::CaptureFinish, ""},
    {"capture-start", "", Id::CaptureStart, ""},
    {"delay-value-changed", "", Id::DelayValueChanged, ""},
    {"delay-editing-began", "", Id::DelayEditingBegan, ""},
    {"badge-shape-", "徽章形状", Id::BadgeShape, "badge", true},
    {"arrow-style-", "箭头样式", Id::ArrowStyle, "arrow", true},
    {"line-style-", "直线样式", Id::LineStyle, "line", true},
    {"frame-style-", "", Id::FrameStyle, "frame", true},
    {"ellipse-style-", "", Id::EllipseStyle, "ellipse", true},
    {"spotlight-shape-", "", Id::SpotlightShape, "spotlight", true},
    {"mosaic-mode-", "", Id::MosaicMode, "mosaic", true},
    {"mosaic-pattern-", "", Id::MosaicPattern, "mosaic", true},
    {"eraser-mode-", "", Id::EraserMode, "eraser", true},
    {"watermark-preset-", "水印预设", Id::WatermarkPreset, "watermark", true},
    // A device frame is named by its identifier ("shell-none" ..), not a number.
    {"shell-", "", Id::ShellStyle, "shell"},
}};

// toolbarActionRow() indexes by enum value, so a row out of place would hand out another action's
// name and icon. A forgotten row is caught too: the array's tail would be filled with None, whose
// value 0 does not match its index.
constexpr bool rowsFollowTheEnum() {
  for (size_t i = 0; i < kAll.size(); ++i)
    if (int(kAll[i].action) != int(i)) return false;
  return true;
}
static_assert(rowsFollowTheEnum(), "kAll lists the actions in the order of ToolbarActionId");

// Badge has the value 1, so bit i of the visibility mask belongs to enum value i + 1: "badge" is
// bit 0 and "copy", value 19, is bit 18. The assertion below fails if an action is added between
// them without raising the button count.
constexpr size_t kFirstButton = size_t(Id::Badge);
constexpr size_t kFirstWhiteboardButton = size_t(Id::WhiteboardClear);
static_assert(size_t(Id::Copy) + 1 - kFirstButton == kToolbarActionCount);

// Moving a row inside this slice changes which button each stored bit means, so masks already
// saved would show different buttons.
const std::span<const ToolbarAction> kActions{kAll.data() + kFirstButton, size_t(kToolbarActionCount)};
const std::span<const ToolbarAction> kWhiteboardActions{kAll.data() + kFirstWhiteboardButton, 2};

constexpr char kOpacityHint[] = "调整标注透明度（最低 30%）";

constexpr ToolbarUsageGuideEntry kBadge[] = {
    {"单击", "放置步骤徽章"}, {"滚轮", "调整徽章大小"}, {"⌥+滚轮", kOpacityHint}, {"X", "切换徽章类型"}};
constexpr ToolbarUsageGuideEntry kArrow[] = {
    {"拖动", "绘制箭头"}, {"滚轮", "调整箭头笔触"}, {"⌥+滚轮", kOpacityHint}, {"X", "切换箭头类型"}};
constexpr ToolbarUsageGuideEntry kLine[] = {{"左键", "添加线段节点"},
                                            {"右键", "结束线段绘制"},
                                            {"滚轮", "调整线宽 / 节点弧度"},
                                            {"⌥+滚轮", kOpacityHint},
                                            {"X", "切换 5 种线型"}};
constexpr ToolbarUsageGuideEntry kFrame[] = {{"拖动", "绘制框选 / 聚光区域"},
                                             {"滚轮", "调整描边粗细 / 矩形圆角"},
                                             {"⌥+滚轮", "调整标注或遮罩透明度"},
                                             {"X", "切换 6 种框选类型"}};
constexpr ToolbarUsageGuideEntry kBrush[] = {
    {"拖动", "绘制自由线条"}, {"滚轮", "调整画笔粗细"}, {"⌥+滚轮", kOpacityHint}};
constexpr ToolbarUsageGuideEntry kMosaic[] = {
    {"拖动", "涂抹当前效果"}, {"滚轮", "调整作用范围"}, {"X", "切换马赛克涂抹 / 框选"}};
constexpr ToolbarUsageGuideEntry kEraser[] = {
    {"拖动", "普通擦除 / 智能擦除"}, {"滚轮", "调整擦除范围"}, {"X", "切换 3 种擦除方式"}};
constexpr ToolbarUsageGuideEntry kText[] = {
    {"单击", "添加或编辑文字"}, {"滚轮", "调整文字字号"}, {"⌥+滚轮", kOpacityHint}};
constexpr ToolbarUsageGuideEntry kSticker[] = {
    {"单击", "选择并放置贴纸"}, {"滚轮", "调整贴纸透明度"}, {"⌥+滚轮", kOpacityHint}};
constexpr ToolbarUsageGuideEntry kWatermark[] = {{"单击", "启用或选择水印"},
                                                 {"滚轮", "调整水印大小"},
                                                 {"⌥+滚轮", "调整水印透明度（最低 30%）"},
                                                 {"X", "切换水印预设"}};
constexpr ToolbarUsageGuideEntry kOcr[] = {{"单击", "识别当前完整选区"}, {"再次单击", "退出文字选择"}};
constexpr ToolbarUsageGuideEntry kTranslate[] = {{"单击", "先识别文字再翻译"}, {"再次单击", "退出翻译"}};
constexpr ToolbarUsageGuideEntry kUndo[] = {{"⌘+Z", "撤销最近一次标注"}};
constexpr ToolbarUsageGuideEntry kRedo[] = {{"⌘+⇧+Z", "恢复最近一次撤销"}};
constexpr ToolbarUsageGuideEntry kPin[] = {{"单击", "把当前截图固定为桌面贴图"}};
constexpr ToolbarUsageGuideEntry kDelete[] = {{"Esc", "放弃当前截图"}};
constexpr ToolbarUsageGuideEntry kSave[] = {{"单击", "保存当前截图"}};
constexpr ToolbarUsageGuideEntry kCopy[] = {{"单击", "复制截图并结束"}, {"双击选区", "快速复制选区"}};

// Pairs an action name with its hints. The name must match the table's id exactly; a misspelt one
// would compile and merely leave that action without a guide.
struct GuideRow {
  std::string_view action;
  std::span<const ToolbarUsageGuideEntry> entries;
};
constexpr GuideRow kGuide[] = {
    {"badge", kBadge},   {"arrow", kArrow},         {"line", kLine},     {"frame", kFrame},
    {"brush", kBrush},   {"mosaic", kMosaic},       {"eraser", kEraser}, {"text", kText},
    {"sticker", kSticker}, {"watermark", kWatermark}, {"ocr", kOcr},     {"translate", kTranslate},
    {"undo", kUndo},     {"redo", kRedo},           {"pin", kPin},       {"delete", kDelete},
    {"save", kSave},     {"copy", kCopy},
};

// Narrower than the guide above: "undo", "redo", "pin", "delete", "save" and "copy" have hints but
// are not in this list.
constexpr std::string_view kGuideToolActions[] = {"badge",   "arrow",   "line",      "frame",
                                                  "brush",   "mosaic",  "eraser",    "text",
                                                  "sticker", "watermark", "ocr",     "translate"};

}  // namespace

std::span<const ToolbarAction> toolbarActionTable() { return kActions; }
std::span<const ToolbarAction> whiteboardToolbarActions() { return kWhiteboardActions; }

// Searches only the 21 button rows, by exact, case-sensitive name. Picker events such as "gif-fps"
// and prefixes such as "badge-shape-" give nullopt here, although toolbarCommandNamed() knows
// them.
std::optional<ToolbarAction> toolbarActionWithId(std::string_view id) {
  for (const auto& row : kActions)
    if (row.id == id) return row;
  for (const auto& row : kWhiteboardActions)
    if (row.id == id) return row;
  return std::nullopt;
}

namespace {

// Leading digits count, after blanks and one sign, as a C integer conversion
// reads them; text that is no number gives 0.
int64_t leadingInteger(std::string_view rest) {
  size_t i = 0;
  while (i < rest.size() && (rest[i] == ' ' || (rest[i] >= '\t' && rest[i] <= '\r'))) ++i;
  bool negative = false;
  // Consumes at most one sign, so "-12abc" gives -12, while "+-3" stops at the second sign and
  // gives 0.
  if (i < rest.size() && (rest[i] == '-' || rest[i] == '+')) negative = rest[i++] == '-';
  int64_t n = 0;
  bool any = false;
  for (; i < rest.size() && rest[i] >= '0' && rest[i] <= '9'; ++i) {
    any = true;
    // Tested before multiplying, since signed overflow is undefined. With n at 922337203685477580,
    // a following 7 still fits and yields INT64_MAX, while an 8 returns 0. The lowest int64_t
    // value reads as 0 too, because its magnitude is collected as a positive number first.
    if (n > (INT64_MAX - (rest[i] - '0')) / 10) return 0;  // out of range reads as no number
    n = n * 10 + (rest[i] - '0');
  }
  if (!any) return 0;
  return negative ? -n : n;
}

}  // namespace

// Running the result through again changes nothing: bit 18 is then set and bit 20 clear, so
// neither conversion below applies a second time. A stored 0 gives 0x48000, just "delete" and
// "copy".
uint32_t normalizedToolbarVisibleMask(std::optional<int64_t> stored) {
  if (!stored) return kToolbarAllItemsMask;
  // Only the low 32 bits count; a negative number is taken by its two's complement bits.
  uint32_t v = static_cast<uint32_t>(static_cast<uint64_t>(*stored) & 0xFFFFFFFFu);
  // Bits 0..3 stay, bit 4 is dropped and bits 5..18 move down by one. 0x100020, with bits 20 and 5
  // set, becomes 0x10. The marker bit itself falls outside the 14 bits kept.
  if (v & 0x100000u) v = (v & 0xFu) | (((v >> 5) & 0x3FFFu) << 4);
  // Must run after the shift, which never leaves bit 18 set, so a converted mask that is not empty
  // gains "shell" here: 0x10 becomes 0x20010 and finally 0x68010. A mask that already has bit 18
  // is left alone, which lets a user's choice to hide "shell" last.
  if ((v & 0x3FFFFu) != 0 && (v & 0x40000u) == 0) v |= 0x20000u;
  return (v & kToolbarAllItemsMask) | kToolbarAlwaysShownMask;
}

// The mask is used as given; "delete" and "copy" appear only if their bits are set, so normalise
// it first. For 0x48000 with whiteboard the result is the two whiteboard buttons, then "delete"
// and "copy".
std::vector<ToolbarAction> visibleToolbarItemsForMask(uint32_t mask, bool whiteboard) {
  std::vector<ToolbarAction> items;
  items.reserve(kToolbarActionCount + 2);
  if (whiteboard) items.insert(items.end(), kWhiteboardActions.begin(), kWhiteboardActions.end());
  for (int i = 0; i < kToolbarActionCount; ++i) {
    if (!(mask & (1u << i))) continue;
    // Skipped even when their bits are set, so the same stored mask serves both modes without
    // being altered.
    if (whiteboard && (kActions[i].id == "ocr" || kActions[i].id == "translate")) continue;
    items.push_back(kActions[i]);
  }
  return items;
}

// Matches the button's own name; a variant prefix such as "arrow-style-" finds nothing and gives
// an empty span.
std::span<const ToolbarUsageGuideEntry> toolbarUsageGuide(std::string_view action) {
  for (const auto& row : kGuide)
    if (row.action == action) return row.entries;
  return {};
}

std::span<const ToolbarUsageGuideEntry> toolbarUsageGuide(ToolbarActionId action) {
  if (action == Id::None) return {};
  return toolbarUsageGuide(toolbarActionName(action));
}

bool isToolbarGuideToolAction(std::string_view action) {
  return std::find(std::begin(kGuideToolActions), std::end(kGuideToolActions), action) !=
         std::end(kGuideToolActions);
}

bool isToolbarGuideToolAction(ToolbarActionId action) {
  return action != Id::None && isToolbarGuideToolAction(toolbarActionName(action));
}

// A value beyond the table falls back to the empty None row, so the reference is valid for
// whatever number was cast to the enum.
const ToolbarAction& toolbarActionRow(ToolbarActionId action) {
  const size_t i = size_t(action);
  return i < kAll.size() ? kAll[i] : kAll[0];
}

std::string_view toolbarActionName(ToolbarActionId action) { return toolbarActionRow(action).id; }

// Inverse of toolbarCommandNamed() for the names it produces. The value of an action that is
// neither numbered nor a device frame is dropped: Copy with value 5 is still "copy".
std::string toolbarCommandName(const ToolbarCommand& command) {
  const ToolbarAction& row = toolbarActionRow(command.action);
  // Has to come before the general cases: this row is not marked numbered, so it would otherwise
  // yield the bare "shell-" and lose the chosen frame.
  if (command.action == Id::ShellStyle) return std::string(capture::shellStyleIdentifier(command.value));
  if (row.numbered) return std::string(row.id) + std::to_string(command.value);
  return std::string(row.id);
}

// Takes the first row that fits. Plain names must match in full, numbered ones by prefix, so
// "badge" and "badge-shape-3" reach different actions. "badge-shape-3x" is accepted as 3 and
// "badge-shape-" as 0; whether such a value makes sense is not checked here.
std::optional<ToolbarCommand> toolbarCommandNamed(std::string_view name) {
  if (name.empty()) return std::nullopt;
  for (const ToolbarAction& row : kAll) {
    if (row.action == Id::None) continue;
    if (row.action == Id::ShellStyle) {
      // The frame lookup judges the whole name, so an unknown "shell-" name ends as nullopt, not
      // as value 0.
      if (const auto style = capture::shellStyleForIdentifier(name)) return ToolbarCommand{Id::ShellStyle, *style};
      continue;
    }
    if (!row.numbered) {
      if (row.id == name) return ToolbarCommand{row.action, 0};
      continue;
    }
    // substr() shortens its count when the name is shorter than the prefix, so the comparison just
    // fails without throwing.
    if (name.substr(0, row.id.size()) != row.id) continue;
    return ToolbarCommand{row.action, leadingInteger(name.substr(row.id.size()))};
  }
  return std::nullopt;
}

}  // namespace vex::toolbar
