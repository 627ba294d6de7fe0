#pragma once
// What stands between an outside request and its action: refusing device and
// network paths, making every named path canonical, and deciding whether the
// user must allow the request first. Standard C++ and POSIX only.

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "automation/action_request.h"

namespace vex::automation {

// The kind of a request for consent: every capture output and every pins
// command is a kind of its own, every other action one kind.
uint32_t consentKey(const ActionRequest& request);

// The request names a file or folder to read or write.
bool requestNamesPath(const ActionRequest& request);

// Whether an outside request must be allowed by the user.
bool externalRequestNeedsConsent(const ActionRequest& request);

// The raw form of a path that is refused outright: beginning with two
// characters each "/" or "\", beginning with "/dev/", or exactly "/dev".
bool isDeviceOrNetworkPath(std::string_view path);

// A canonical path inside /dev, /proc or /sys.
bool isSystemFolderPath(std::string_view canonicalPath);

// The paths of a request made canonical and judged, before anyone is asked:
// inputs through checkRequestInputPath (a regular file, or a folder for
// pin-paths), the target through checkRequestOutputPath. `result` is 0 when
// the request may go on; otherwise the refusal's result code and `reason`
// its English reason.
struct PreparedPaths {
  int result = 0;
  std::string reason;
  ActionRequest request;  // paths and targetPath replaced by their canonical forms
  std::vector<std::string> shownPaths;  // what the user is asked about
};
PreparedPaths preparePaths(const ActionRequest& request);

// `text` (UTF-8) as a person must read it in a question about it: every
// character that would not show as itself is written as an escape, so that
// a crafted name can neither break a line nor turn the text around nor hide
// a part of it. Control characters as \n, \t, \r or \xHH; format, bidi
// and line-separator characters as \uHHHH (\UHHHHHHHH beyond the first
// plane); bytes that are not UTF-8 as \xHH; the backslash itself as \\.
std::string visibleText(std::string_view text);

// The kinds the user allowed in this run (never saved) and the decision.
class ConsentState {
 public:
  enum class Decision : uint8_t { NotNeeded, AlreadyGranted, AskKind, AskPath };
  // For an outside request whose paths were prepared.
  Decision decide(const ActionRequest& request) const;
  void grant(const ActionRequest& request) { granted_.insert(consentKey(request)); }
  bool isGranted(uint32_t key) const { return granted_.count(key) != 0; }
  void clear() { granted_.clear(); }

 private:
  std::set<uint32_t> granted_;
};

}  // namespace vex::automation
