#include "automation/action_url_parser.h"

#include <vector>

#include "automation/action_arguments_parser.h"
#include "automation/utf8_text.h"

namespace vex::automation {

namespace {

struct QueryItem {
  std::string key;
  std::string value;
};

// Answers -1 for a character that is not a hexadecimal digit, which the decoder takes as a broken
// escape.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Takes an unsigned byte so that UTF-8 bytes from 0x80 up do not turn negative and count as below
// 0x20.
bool isControlByte(unsigned char byte) { return byte < 0x20 || byte == 0x7F; }

// The argument list a URL stands for, or the message that refuses it.
struct Rewritten {
  std::vector<std::string> arguments;
  // Empty means success, so a refusal needs a message that is not empty.
  std::string error;
};

Rewritten refuse(std::string_view message) { return Rewritten{{}, std::string(message)}; }

bool routeIs(const std::vector<std::string>& segments, std::string_view first, std::string_view second) {
  return segments.size() == 2 && isWord(segments[0], first) && isWord(segments[1], second);
}

void appendOption(std::vector<std::string>& arguments, std::string name, std::string value) {
  arguments.push_back(std::move(name));
  arguments.push_back(std::move(value));
}

// `segments` must hold at least one entry, since front() is read at once. Route words ignore ASCII
// case, but query keys are compared exactly: "Path=" is not "path=".
Rewritten completeFromQuery(std::vector<std::string> segments, const std::vector<QueryItem>& items) {
  Rewritten out;
  // Copied rather than moved, because `first` and the route tests below still read `segments`.
  out.arguments = segments;
  auto& args = out.arguments;
  const std::string& first = segments.front();

  if (isWord(first, "capture")) {
    for (const auto& item : items) {
      // On the command line this is a flag without a value: "horizontal=on" adds "--horizontal",
      // "horizontal=off" adds nothing.
      if (item.key == "horizontal") {
        const auto on = parseBooleanWord(item.value);
        if (!on) return refuse("invalid horizontal value");
        if (*on) args.push_back("--horizontal");
      } else {
        // Other keys are passed on unchecked, so "sides=6" becomes "--sides" "6" and
        // parseActionArguments decides whether the option exists.
        appendOption(args, "--" + item.key, item.value);
      }
    }
    return out;
  }
  if (isWord(first, "pin-paths")) {
    // Paths keep their order in the URL, and repeated ones are kept.
    for (const auto& item : items) {
      if (item.key != "path") return refuse("pin-paths only accepts path");
      args.push_back(item.value);
    }
    return out;
  }
  if (isWord(first, "smart-paste") || isWord(first, "launch-at-login")) {
    if (items.size() != 1 || items[0].key != "enabled") return refuse("setting URL requires enabled");
    args.push_back(items[0].value);
    return out;
  }
  // The remaining routes may stand without a query. With one, they must match a case below or
  // reach the refusal at the end.
  if (items.empty()) return out;

  if (routeIs(segments, "history", "settings") && items.size() == 2) {
    // Two items and two flags together mean each key comes exactly once: "days=1&days=2" fails at
    // its second item.
    bool days = false, entries = false;
    for (const auto& item : items) {
      if (item.key == "days" && !days) {
        appendOption(args, "--days", item.value);
        days = true;
      } else if (item.key == "maxEntries" && !entries) {
        appendOption(args, "--max-entries", item.value);
        entries = true;
      } else {
        return refuse("unexpected history settings query");
      }
    }
    return out;
  }
  if (routeIs(segments, "history", "save") && items.size() == 2) {
    std::string id, to;
    for (const auto& item : items) {
      std::string* slot = item.key == "id" ? &id : item.key == "to" ? &to : nullptr;
      if (!slot || !slot->empty()) return refuse("unexpected history save query");
      *slot = item.value;
    }
    // Also catches a repeated key whose first value was empty: "id=&id=x" passes the loop but
    // leaves `to` empty.
    if (id.empty() || to.empty()) return refuse("incomplete history save query");
    // The ID goes before the option whatever the order in the query: "to=/a&id=x" adds "x" "--to"
    // "/a".
    args.push_back(id);
    appendOption(args, "--to", to);
    return out;
  }
  if ((routeIs(segments, "history", "pin") || routeIs(segments, "history", "copy") ||
       routeIs(segments, "history", "delete")) &&
      items.size() == 1 && items[0].key == "id") {
    args.push_back(items[0].value);
    return out;
  }
  // For pins save the third segment is the pin's ID, already among the arguments, so the query may
  // add only the target.
  const bool listRoute = routeIs(segments, "history", "list") || routeIs(segments, "pins", "list") ||
                         (segments.size() == 3 && isWord(segments[0], "pins") && isWord(segments[1], "save")) ||
                         (segments.size() == 1 && (isWord(first, "capabilities") || isWord(first, "status")));
  if (listRoute && items.size() == 1 && items[0].key == "to") {
    appendOption(args, "--to", items[0].value);
    return out;
  }
  if (isWord(first, "ocr")) {
    // Optionals tell a missing key from an empty value: "output=" counts as given, so a second
    // "output" is refused, and the empty value is passed on.
    std::optional<std::string> path, output, to;
    for (const auto& item : items) {
      std::optional<std::string>* slot = item.key == "path"     ? &path
                                         : item.key == "output" ? &output
                                         : item.key == "to"     ? &to
                                                                : nullptr;
      if (!slot || slot->has_value()) return refuse("unexpected OCR query");
      *slot = item.value;
    }
    if (segments.size() == 2 && isWord(segments[1], "path")) {
      if (!path || path->empty()) return refuse("OCR path URL requires path");
      // Added before the options so that it directly follows "ocr" "path". The history form has
      // its ID as third segment and must not carry a path.
      args.push_back(*path);
    } else if (!(segments.size() == 3 && isWord(segments[1], "history") && !path)) {
      return refuse("invalid OCR URL source");
    }
    if (output) appendOption(args, "--output", *output);
    if (to) appendOption(args, "--to", *to);
    return out;
  }
  return refuse("unexpected URL query");
}

}  // namespace

std::optional<std::string> percentDecodeUrlComponent(std::string_view text, bool plusIsSpace) {
  std::string decoded;
  decoded.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned char byte = static_cast<unsigned char>(text[i]);
    if (byte == '%') {
      // An escape needs three characters counting the "%", so a trailing "%4" is refused before
      // text[i + 2] is read.
      if (text.size() - i < 3) return std::nullopt;
      const int high = hexValue(text[i + 1]);
      const int low = hexValue(text[i + 2]);
      if (high < 0 || low < 0) return std::nullopt;
      // "%2F" gives 2 * 16 + 15 = 47, which is "/". Decoded bytes are not scanned again: "%2541"
      // becomes "%41", not "A".
      byte = static_cast<unsigned char>(high * 16 + low);
      i += 2;
    } else if (byte == '+' && plusIsSpace) {
      byte = ' ';
    }
    // Tested after decoding, so "%0A" is refused just like a raw line feed.
    if (isControlByte(byte)) return std::nullopt;
    decoded.push_back(static_cast<char>(byte));
  }
  // Escapes can spell any byte sequence; the rest of the program handles
  // text, so a component must decode to UTF-8 as command-line arguments must.
  if (!isValidUtf8(decoded)) return std::nullopt;
  return decoded;
}

ActionOutcome parseActionURL(std::string_view url) {
  static constexpr std::string_view kScheme = "vexmora://";
  // The scheme matches in either case. A raw "#" is refused anywhere, so one that belongs to a
  // value must be written "%23".
  if (url.size() < kScheme.size() || !isWord(url.substr(0, kScheme.size()), kScheme) ||
      url.size() > kMaximumUrlBytes || url.find('#') != std::string_view::npos) {
    return makeActionError("invalid vexmora URL");
  }
  const std::string_view rest = url.substr(kScheme.size());
  const size_t questionMark = rest.find('?');
  // Without a "?" the position is npos and substr takes all of `rest`.
  const std::string_view route = rest.substr(0, questionMark);
  if (route.empty() || route.find_first_of("@:") != std::string_view::npos) {
    return makeActionError("invalid vexmora URL route");
  }

  std::vector<std::string> segments;
  for (std::string_view raw : splitAtSeparator(route, '/')) {
    // Empty pieces are dropped, so "history//list/" gives the same two segments as "history/list".
    if (raw.empty()) continue;
    // In the route "+" stays a plus; only query keys and values read it as a space.
    auto decoded = percentDecodeUrlComponent(raw, false);
    if (!decoded) return makeActionError("invalid URL route encoding");
    segments.push_back(std::move(*decoded));
  }

  std::vector<QueryItem> items;
  if (questionMark != std::string_view::npos) {
    // A bare "?" or a trailing "&" yields an empty piece and is refused, unlike an extra slash in
    // the route.
    for (std::string_view raw : splitAtSeparator(rest.substr(questionMark + 1), '&')) {
      if (raw.empty()) return makeActionError("empty URL query item");
      // Only the first "=" separates, so "to=/a=b" has the value "/a=b".
      const size_t equals = raw.find('=');
      if (equals == std::string_view::npos || equals == 0) return makeActionError("invalid URL query item");
      auto key = percentDecodeUrlComponent(raw.substr(0, equals), true);
      auto value = percentDecodeUrlComponent(raw.substr(equals + 1), true);
      if (!key || !value) return makeActionError("invalid URL query encoding");
      items.push_back({std::move(*key), std::move(*value)});
    }
  }

  // A route such as "/" leaves no segments; this must be caught before completeFromQuery reads the
  // first one.
  if (segments.empty()) return makeActionError("missing URL action");

  Rewritten rewritten = completeFromQuery(std::move(segments), items);
  if (!rewritten.error.empty()) return makeActionError(rewritten.error);

  ActionOutcome outcome = parseActionArguments(rewritten.arguments);
  // Set after parsing, because a fresh request carries the command line as its source.
  if (outcome.kind == OutcomeKind::Action || outcome.kind == OutcomeKind::Help) {
    outcome.request.source = kSourceUrlScheme;
  }
  return outcome;
}

}  // namespace vex::automation
