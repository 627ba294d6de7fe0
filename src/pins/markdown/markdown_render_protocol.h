#pragma once
// What the text-card page and the program say to each other, Qt-free: the
// page's messages ("layout", "ready", "scrolled", "error", four fields split
// by "|"), the glyph records of a laid-out page, the checks of a page size,
// the page template's placeholders, and the failure texts of a render.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vex::pins::markdown {

// One laid-out piece of text: 40 bytes, native byte order, as stored in a
// text layout's glyph data. Geometry in page units, y down from the page top.
struct PinGlyphRecord {
  int32_t location = 0;  // UTF-16 units into the layout text
  int32_t length = 0;    // UTF-16 units, at least 1
  double x = 0, y = 0, width = 0, height = 0;
};
static_assert(sizeof(PinGlyphRecord) == 40);

inline constexpr std::size_t kMaximumLayoutUnits = 4000;
inline constexpr std::size_t kMaximumLayoutRecords = 4000;
inline constexpr std::size_t kMaximumMessageUnits = 524288;
inline constexpr uint64_t kMaximumRecordField = 10000000;
inline constexpr std::size_t kMaximumSourceBytes = 1048576;

struct PageLayout {
  std::u16string text;
  std::vector<PinGlyphRecord> records;
  double width = 0, height = 0;  // set when the page reports "ready"
};

struct PageMessage {
  std::u16string kind;
  std::u16string a, b;
};

// A message of the running job (token), or nothing when it is malformed,
// too long or of another job.
std::optional<PageMessage> parsePageMessage(std::u16string_view body, uint64_t token);
// The "layout" message's text (Base64 of UTF-8) and records; nothing when any
// record breaks a rule (the whole layout is then dropped).
std::optional<PageLayout> parseLayoutFields(std::u16string_view base64Text, std::u16string_view records);
// The "error" message's text, or "未知错误" when it is empty or undecodable.
std::string pageErrorText(std::u16string_view base64Text);
// The same text, or nothing when it is empty or undecodable.
std::optional<std::string> decodedPageErrorText(std::u16string_view base64Text);
// An integer field of a message (surrounding white space allowed).
std::optional<int64_t> parseIntegerField(std::u16string_view field);

enum class PageSizeCheck { Valid, TooTall, Invalid };
// A page of width a and height b shown on a screen of backing scale s: a from
// 100 to 2048, b from 1 to max(512, floor(8192 / s)); a scale below 1 counts as 1.
PageSizeCheck checkPageSize(int64_t width, int64_t height, double scale);

// The page with the text (UTF-8), its render mode and the job's token filled in.
std::string fillPageTemplate(std::string_view pageTemplate, std::string_view sourceUtf8, int renderMode,
                             uint64_t token);

std::string base64Encode(std::string_view bytes);
std::optional<std::string> base64Decode(std::u16string_view text);
// UTF-8 to UTF-16, nothing for invalid UTF-8.
std::optional<std::u16string> utf8ToUtf16(std::string_view bytes);
std::string utf16ToUtf8(std::u16string_view text);

// Failure texts of a render (shown through the UI-text table).
namespace failure {
inline constexpr const char* kPrepare = "无法准备本地 Markdown 渲染资源";
inline constexpr const char* kCreatePage = "无法创建 Markdown 渲染页面";
inline constexpr const char* kTimedOut = "Markdown 渲染超时";
inline constexpr const char* kLayoutFailed = "Markdown 或 LaTeX 排版失败";
inline constexpr const char* kTooTall = "文本排版后过高，无法安全生成单张贴图，请缩短内容后重试";
inline constexpr const char* kInvalidSize = "Markdown 返回了无效排版尺寸";
inline constexpr const char* kScroll = "无法滚动 Markdown 渲染页面";
inline constexpr const char* kSnapshot = "WKWebView 无法生成 Markdown 快照";
inline constexpr const char* kReadSnapshot = "无法读取 Markdown 快照";
inline constexpr const char* kProcessExited = "Markdown 渲染进程意外退出";
}  // namespace failure

}  // namespace vex::pins::markdown
