/*
 * Decides whether a request from outside must be confirmed first, and prepares what can be shown
 * for it. externalRequestNeedsConsent sorts the requests, and ConsentState::decide combines its
 * answer with the grants kept under consentKey. preparePaths checks the paths and puts their
 * canonical forms into a copy of the request, while visibleText writes out characters that would
 * otherwise be hidden or misleading.
 */
#include "automation/action_consent.h"

#include "automation/request_path_check.h"
#include "automation/utf8_text.h"

namespace vex::automation {

namespace {

using A = AutomationAction;

bool isAction(const ActionRequest& r, A action) { return r.action == static_cast<uint8_t>(action); }

bool isSlash(char c) { return c == '/' || c == '\\'; }

bool takesInputPaths(const ActionRequest& r) {
  return isAction(r, A::PinPaths) ||
         (isAction(r, A::Ocr) && r.ocrSource == static_cast<uint8_t>(OcrSource::Path));
}

// Characters that show nothing of their own or move the text around them:
// the format characters (Cf, bidi embeddings, overrides and isolates among
// them) and the line and paragraph separators.
bool isInvisibleControl(char32_t c) {
  struct Range {
    char32_t first, last;
  };
  static constexpr Range kRanges[] = {
      {0x00AD, 0x00AD},   {0x0600, 0x0605},   {0x061C, 0x061C},   {0x06DD, 0x06DD},   {0x070F, 0x070F},
      {0x0890, 0x0891},   {0x08E2, 0x08E2},   {0x180E, 0x180E},   {0x200B, 0x200F},   {0x2028, 0x202E},
      {0x2060, 0x2064},   {0x2066, 0x206F},   {0xFEFF, 0xFEFF},   {0xFFF9, 0xFFFB},   {0x110BD, 0x110BD},
      {0x110CD, 0x110CD}, {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0001, 0xE0001},
      {0xE0020, 0xE007F},
  };
  for (const Range& r : kRanges)
    if (c >= r.first && c <= r.last) return true;
  return false;
}

// Writes a fixed number of digits, highest first, with leading zeros: 0x0A with 2 digits starts at
// shift 4 and gives "0a".
void appendHex(std::string& out, const char* prefix, uint32_t value, int digits) {
  static constexpr char kDigits[] = "0123456789abcdef";
  out += prefix;
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out += kDigits[(value >> shift) & 0xF];
}

}  // namespace

// Walks the text by code point and escapes what does not show. A backslash is doubled, so text
// that already holds a backslash and an "n" stays distinct from an escaped line feed.
std::string visibleText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    char32_t c = 0;
    const size_t length = decodeUtf8At(text, i, &c);
    if (length == 0) {
      appendHex(out, "\\x", static_cast<unsigned char>(text[i]), 2);
      ++i;
      continue;
    }
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F)) {
      // C1 controls too: U+0085 is a line break to some text layouts.
      appendHex(out, c < 0x80 ? "\\x" : "\\u", c, c < 0x80 ? 2 : 4);
    } else if (isInvisibleControl(c)) {
      if (c > 0xFFFF) appendHex(out, "\\U", c, 8);
      else appendHex(out, "\\u", c, 4);
    } else {
      out.append(text.substr(i, length));
    }
    i += length;
  }
  return out;
}

// Packs the action from bit 16 up, the pin command from bit 8 and the capture output at the
// bottom. Pin command 2 adds 512, well below the 65536 of one action step, so kinds do not collide
// and a grant for one capture output does not cover another.
uint32_t consentKey(const ActionRequest& r) {
  uint32_t key = static_cast<uint32_t>(r.action) << 16;
  if (isAction(r, A::Capture)) key += r.capture.output;
  if (isAction(r, A::Pins)) key += static_cast<uint32_t>(r.pinCommand) << 8;
  return key;
}

bool requestNamesPath(const ActionRequest& r) { return !r.targetPath.empty() || !r.paths.empty(); }

bool externalRequestNeedsConsent(const ActionRequest& r) {
  // An action number above 30 asks without being looked up, so it cannot slip into the default
  // below, which needs no consent.
  if (requestNamesPath(r) || r.action > 30) return true;
  switch (static_cast<A>(r.action)) {
    case A::Capture:
      return r.capture.output != static_cast<uint8_t>(AutomationOutput::Interactive);
    case A::Pins:
      return r.pinCommand == static_cast<uint8_t>(PinControlCommand::Close) ||
             r.pinCommand == static_cast<uint8_t>(PinControlCommand::Save);
    case A::SmartPaste:
    case A::LaunchAtLogin:
    case A::HistoryCopy:
    case A::HistorySave:
    case A::HistoryDelete:
    case A::HistoryClear:
    case A::HistoryEnable:
    case A::HistoryPause:
    case A::HistorySettings:
      return true;
    default:
      return false;
  }
}

bool isDeviceOrNetworkPath(std::string_view path) {
  // Either slash counts, also mixed: //host, \\host and /\host all match.
  if (path.size() >= 2 && isSlash(path[0]) && isSlash(path[1])) return true;
  return path == "/dev" || path.substr(0, 5) == "/dev/";
}

bool isSystemFolderPath(std::string_view path) {
  for (std::string_view folder : {std::string_view("/dev"), std::string_view("/proc"), std::string_view("/sys")}) {
    if (path == folder) return true;
    // The slash after the folder name is required: /proc/1 matches, /process does not.
    if (path.size() > folder.size() && path.substr(0, folder.size()) == folder && path[folder.size()] == '/') return true;
  }
  return false;
}

// Works on a copy and stops at the first refused path, returning that check's result and reason.
// shownPaths lists the input paths first and then the target.
PreparedPaths preparePaths(const ActionRequest& request) {
  PreparedPaths out;
  out.request = request;
  ActionRequest& r = out.request;
  auto refuse = [&out](const PathCheck& check) {
    out.result = check.result;
    out.reason = check.reason;
    return out;
  };
  // Raw device and network forms first, before anything touches the file system.
  if (isDeviceOrNetworkPath(r.targetPath)) return refuse(checkRequestOutputPath(r.targetPath));
  for (const std::string& path : r.paths)
    if (isDeviceOrNetworkPath(path)) return refuse(checkRequestInputPath(path, false));
  const bool inputs = takesInputPaths(r);
  const bool folderAllowed = isAction(r, A::PinPaths);
  for (std::string& path : r.paths) {
    // Paths the action does not read stay as written and are listed after the target by the last
    // loop.
    if (!inputs) continue;
    const PathCheck check = checkRequestInputPath(path, folderAllowed);
    if (check.result != 0) return refuse(check);
    path = check.canonical;
    out.shownPaths.push_back(path);
  }
  if (!r.targetPath.empty()) {
    const PathCheck check = checkRequestOutputPath(r.targetPath);
    if (check.result != 0) return refuse(check);
    r.targetPath = check.canonical;
    out.shownPaths.push_back(r.targetPath);
  }
  if (!inputs) {
    for (const std::string& path : r.paths) out.shownPaths.push_back(path);
  }
  return out;
}

ConsentState::Decision ConsentState::decide(const ActionRequest& request) const {
  if (!externalRequestNeedsConsent(request)) return Decision::NotNeeded;
  // A request naming a path asks every time: a grant never carries over to
  // another file.
  if (requestNamesPath(request)) return Decision::AskPath;
  // Reached only by requests without a path, so the grant is looked up by kind alone.
  return isGranted(consentKey(request)) ? Decision::AlreadyGranted : Decision::AskKind;
}

}  // namespace vex::automation
