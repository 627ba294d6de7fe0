/*
 * Joins relative input paths in an argument list to a working folder, purely as text: the disk is
 * not consulted, so ".." and links stay in the result. absolutizeInputPaths chooses between a lone
 * URL, "--url" with a URL, and command words. URLs go to absolutizeUrl, which splits them,
 * rewrites the raw components that hold paths and joins the pieces again. Arguments that fit none
 * of these forms come back as they were.
 */
#include "automation/input_path_forwarding.h"

#include "automation/action_request.h"
#include "automation/action_url_parser.h"

namespace vex::automation {

namespace {

// An empty path does not count as relative; joining it would turn it into the folder itself.
bool isRelative(std::string_view path) { return !path.empty() && path.front() != '/'; }

// The folder must not be empty, since back() needs a character; absolutizeInputPaths checks this
// first. "/" and "a.png" give "/a.png", "/home/u" and "a.png" give "/home/u/a.png".
std::string joined(std::string_view folder, std::string_view path) {
  std::string result(folder);
  if (result.back() != '/') result.push_back('/');
  result.append(path);
  return result;
}

void absolutizeInPlace(std::string& path, std::string_view folder) {
  if (isRelative(path)) path = joined(folder, path);
}

std::string joinParts(const std::vector<std::string>& parts, char separator) {
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i) out.push_back(separator);
    out += parts[i];
  }
  return out;
}

// A raw URL component holding a relative path becomes the encoded absolute
// path; one that does not decode is left for the parser to refuse.
void absolutizeComponent(std::string& raw, bool plusIsSpace, std::string_view folder) {
  const auto decoded = percentDecodeUrlComponent(raw, plusIsSpace);
  if (!decoded || !isRelative(*decoded)) return;
  // The slashes are encoded too, so the path stays one segment: "a%20b.png" in "/tmp" becomes
  // "%2Ftmp%2Fa%20b.png".
  raw = percentEncodeUrlComponent(joined(folder, *decoded));
}

std::string absolutizeUrl(std::string_view url, std::string_view folder) {
  static constexpr std::string_view kScheme = "vexmora://";
  if (url.size() < kScheme.size() || !isWord(url.substr(0, kScheme.size()), kScheme)) return std::string(url);
  if (url.find('#') != std::string_view::npos) return std::string(url);

  const std::string_view rest = url.substr(kScheme.size());
  const size_t questionMark = rest.find('?');
  std::vector<std::string> pieces;
  for (std::string_view piece : splitAtSeparator(rest.substr(0, questionMark), '/')) pieces.emplace_back(piece);

  // Positions of the segments the parser will see (empty ones are dropped).
  std::vector<size_t> segments;
  // Empty pieces stay in the list so that joining restores doubled slashes: "pin-paths//a.png" has
  // its segments at 0 and 2.
  for (size_t i = 0; i < pieces.size(); ++i) {
    if (!pieces[i].empty()) segments.push_back(i);
  }
  if (segments.empty()) return std::string(url);
  // A segment that does not decode yields an empty word, which names no command, so the URL is
  // returned unchanged.
  auto segmentWord = [&](size_t k) -> std::string {
    const auto decoded = percentDecodeUrlComponent(pieces[segments[k]], false);
    return decoded ? *decoded : std::string();
  };
  const std::string command = segmentWord(0);
  const bool pinPaths = isWord(command, "pin-paths");
  const bool ocr = isWord(command, "ocr");
  if (!pinPaths && !ocr) return std::string(url);

  if (pinPaths) {
    for (size_t k = 1; k < segments.size(); ++k) absolutizeComponent(pieces[segments[k]], false, folder);
  } else if (segments.size() >= 3 && isWord(segmentWord(1), "path")) {
    absolutizeComponent(pieces[segments[2]], false, folder);
  }

  // The prefix is copied from the URL, not from kScheme, to keep it as it was given.
  std::string result(url.substr(0, kScheme.size()));
  result += joinParts(pieces, '/');
  if (questionMark == std::string_view::npos) return result;

  std::vector<std::string> items;
  for (std::string_view item : splitAtSeparator(rest.substr(questionMark + 1), '&')) items.emplace_back(item);
  // For either command, an item whose decoded key is exactly "path" is rewritten, its key left as
  // spelt. Here "+" means a space, unlike in the segments above: "path=my+pic.png" in "/tmp"
  // becomes "path=%2Ftmp%2Fmy%20pic.png".
  for (auto& item : items) {
    const size_t equals = item.find('=');
    if (equals == std::string::npos || equals == 0) continue;
    const auto key = percentDecodeUrlComponent(std::string_view(item).substr(0, equals), true);
    if (!key || *key != "path") continue;
    std::string value = item.substr(equals + 1);
    absolutizeComponent(value, true, folder);
    item = item.substr(0, equals + 1) + value;
  }
  result.push_back('?');
  result += joinParts(items, '&');
  return result;
}

}  // namespace

std::string percentEncodeUrlComponent(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    // char may be signed; without the cast a byte above 0x7F could index kHex with a negative
    // number. 0xC3 gives "%C3".
    const unsigned char byte = static_cast<unsigned char>(c);
    const bool unreserved = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                            (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' ||
                            byte == '~';
    if (unreserved) {
      out.push_back(c);
    } else {
      out.push_back('%');
      out.push_back(kHex[byte >> 4]);
      out.push_back(kHex[byte & 0x0F]);
    }
  }
  return out;
}

std::vector<std::string> absolutizeInputPaths(const std::vector<std::string>& arguments,
                                              std::string_view workingFolder) {
  std::vector<std::string> result = arguments;
  // A relative folder could not make a path absolute, and the code below reads result[0], so the
  // list must not be empty.
  if (workingFolder.empty() || workingFolder.front() != '/' || result.empty()) return result;

  // The same routing the resident instance applies to what it receives.
  if (result.size() == 1 && result[0].find("://") != std::string::npos) {
    result[0] = absolutizeUrl(result[0], workingFolder);
    return result;
  }
  if (result.size() == 2 && result[0] == "--url") {
    result[1] = absolutizeUrl(result[1], workingFolder);
    return result;
  }
  if (isWord(result[0], "pin-paths")) {
    for (size_t i = 1; i < result.size(); ++i) absolutizeInPlace(result[i], workingFolder);
  } else if (isWord(result[0], "ocr") && result.size() >= 3 && isWord(result[1], "path")) {
    absolutizeInPlace(result[2], workingFolder);
  }
  return result;
}

}  // namespace vex::automation
