#include "toolbar/toolbar_action_table.h"

#include <algorithm>
#include <array>

namespace vex::toolbar {

namespace {

constexpr std::array<ToolbarAction, kToolbarActionCount> kActions{{
    {"badge", "步骤徽章"},
    {"arrow", "箭头"},
    {"line", "直线"},
    {"frame", "框选"},
    {"brush", "画笔"},
    {"mosaic", "马赛克"},
    {"eraser", "橡皮擦"},
    {"text", "文字"},
    {"sticker", "贴纸"},
    {"watermark", "水印"},
    {"ocr", "文字识别"},
    {"translate", "翻译"},
    {"undo", "撤销"},
    {"redo", "重做"},
    {"pin", "贴图"},
    {"delete", "销毁"},
    {"save", "保存"},
    {"shell", "带壳"},
    {"copy", "复制"},
}};

constexpr std::array<ToolbarAction, 2> kWhiteboardActions{{
    {"whiteboard-clear", "清空画布"},
    {"whiteboard-background", "背景色"},
}};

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

constexpr std::string_view kGuideToolActions[] = {"badge",   "arrow",   "line",      "frame",
                                                  "brush",   "mosaic",  "eraser",    "text",
                                                  "sticker", "watermark", "ocr",     "translate"};

}  // namespace

std::span<const ToolbarAction> toolbarActionTable() { return kActions; }
std::span<const ToolbarAction> whiteboardToolbarActions() { return kWhiteboardActions; }

std::optional<ToolbarAction> toolbarActionWithId(std::string_view id) {
  for (const auto& row : kActions)
    if (row.id == id) return row;
  for (const auto& row : kWhiteboardActions)
    if (row.id == id) return row;
  return std::nullopt;
}

uint32_t normalizedToolbarVisibleMask(std::optional<int64_t> stored) {
  if (!stored) return kToolbarAllItemsMask;
  uint32_t v = static_cast<uint32_t>(static_cast<uint64_t>(*stored) & 0xFFFFFFFFu);
  if (v & 0x100000u) v = (v & 0xFu) | (((v >> 5) & 0x3FFFu) << 4);
  if ((v & 0x3FFFFu) != 0 && (v & 0x40000u) == 0) v |= 0x20000u;
  return (v & kToolbarAllItemsMask) | kToolbarAlwaysShownMask;
}

std::vector<ToolbarAction> visibleToolbarItemsForMask(uint32_t mask, bool whiteboard) {
  std::vector<ToolbarAction> items;
  items.reserve(kToolbarActionCount + 2);
  if (whiteboard) items.insert(items.end(), kWhiteboardActions.begin(), kWhiteboardActions.end());
  for (int i = 0; i < kToolbarActionCount; ++i) {
    if (!(mask & (1u << i))) continue;
    if (whiteboard && (kActions[i].id == "ocr" || kActions[i].id == "translate")) continue;
    items.push_back(kActions[i]);
  }
  return items;
}

std::span<const ToolbarUsageGuideEntry> toolbarUsageGuide(std::string_view action) {
  for (const auto& row : kGuide)
    if (row.action == action) return row.entries;
  return {};
}

bool isToolbarGuideToolAction(std::string_view action) {
  return std::find(std::begin(kGuideToolActions), std::end(kGuideToolActions), action) !=
         std::end(kGuideToolActions);
}

}  // namespace vex::toolbar
