#include "automation/action_consent.h"

#include "automation/request_path_check.h"

namespace vex::automation {

namespace {

using A = AutomationAction;

bool isAction(const ActionRequest& r, A action) { return r.action == static_cast<uint8_t>(action); }

bool isSlash(char c) { return c == '/' || c == '\\'; }

bool takesInputPaths(const ActionRequest& r) {
  return isAction(r, A::PinPaths) ||
         (isAction(r, A::Ocr) && r.ocrSource == static_cast<uint8_t>(OcrSource::Path));
}

}  // namespace

uint32_t consentKey(const ActionRequest& r) {
  uint32_t key = static_cast<uint32_t>(r.action) << 16;
  if (isAction(r, A::Capture)) key += r.capture.output;
  if (isAction(r, A::Pins)) key += static_cast<uint32_t>(r.pinCommand) << 8;
  return key;
}

bool requestNamesPath(const ActionRequest& r) { return !r.targetPath.empty() || !r.paths.empty(); }

bool externalRequestNeedsConsent(const ActionRequest& r) {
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
  if (path.size() >= 2 && isSlash(path[0]) && isSlash(path[1])) return true;
  return path == "/dev" || path.substr(0, 5) == "/dev/";
}

bool isSystemFolderPath(std::string_view path) {
  for (std::string_view folder : {std::string_view("/dev"), std::string_view("/proc"), std::string_view("/sys")}) {
    if (path == folder) return true;
    if (path.size() > folder.size() && path.substr(0, folder.size()) == folder && path[folder.size()] == '/') return true;
  }
  return false;
}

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
  return isGranted(consentKey(request)) ? Decision::AlreadyGranted : Decision::AskKind;
}

}  // namespace vex::automation
