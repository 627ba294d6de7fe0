/*
 * Judges a filled ActionRequest by the rules of its action and answers with the first broken rule
 * in English, or an empty text when all hold. actionRequestProblem leads: it checks the fields
 * common to all actions, then the target path by the rule from targetRuleFor, then calls the
 * helpers for capture, paths, ID and pin command, and ends with settings, OCR and history fields.
 * Many fields an action does not use must keep their zero or empty default, so a stray value is
 * refused rather than ignored. The request is not changed and the file system is not consulted.
 */
#include "automation/action_validation.h"

#include <string>

namespace vex::automation {

namespace {

using A = AutomationAction;

enum class TargetRule { Required, Optional, Forbidden };

// The rule can depend on a second field, not just the action: OCR needs a target for text and JSON
// but refuses one for other outputs. Actions without a case take no target, so a new action that
// writes a file needs its own entry here.
TargetRule targetRuleFor(const ActionRequest& r) {
  switch (static_cast<A>(r.action)) {
    case A::HistorySave:
      return TargetRule::Required;
    case A::Pins:
      return r.pinCommand == idOf(PinControlCommand::Save) ? TargetRule::Required : TargetRule::Forbidden;
    case A::Ocr:
      return (r.ocrOutput == static_cast<uint8_t>(OcrOutput::Text) ||
              r.ocrOutput == static_cast<uint8_t>(OcrOutput::Json))
                 ? TargetRule::Required
                 : TargetRule::Forbidden;
    case A::Capture:
      // A saving capture may leave the target out; any other capture output refuses one.
      return r.capture.output == static_cast<uint8_t>(AutomationOutput::Save) ? TargetRule::Optional
                                                                              : TargetRule::Forbidden;
    case A::HistoryList:
    case A::PinsList:
    case A::Capabilities:
    case A::Status:
      return TargetRule::Optional;
    default:
      return TargetRule::Forbidden;
  }
}

// Each rule answers an empty text when it holds, else what is wrong.
using Problem = std::string;

// Keeps a long outside value from filling the message: beyond 80 bytes it is cut and an ellipsis
// added.
std::string shown(std::string_view value) {
  constexpr size_t kShown = 80;
  if (value.size() <= kShown) return std::string(value);
  return std::string(value.substr(0, kShown)) + "…";
}

Problem captureProblem(const CaptureParameters& c, bool horizontal) {
  if (c.mode >= kCaptureModeCount) return "unsupported capture mode";
  // Holds for every capture mode, not just fixed; the default of 4 passes.
  if (c.sides < 3 || c.sides > 64) return "polygon sides must be 3 to 64, not " + std::to_string(c.sides);
  if (c.width < 0 || c.width > 32768 || c.height < 0 || c.height > 32768)
    return "capture width and height must be 1 to 32768";
  // Zero stands for "no size", so 0 by 0 passes here while 800 by 0 is refused.
  if ((c.width == 0) != (c.height == 0)) return "capture width and height must be given together";
  if (c.output >= kAutomationOutputCount) return "unsupported capture output";
  if (horizontal && c.mode != static_cast<uint8_t>(CaptureMode::Long)) return "horizontal requires long capture";
  if (c.irregularStyle != 0 && c.mode != static_cast<uint8_t>(CaptureMode::Irregular))
    return "irregular option requires irregular capture";
  // Width and height are now both zero or both positive, so testing the width alone covers the
  // height.
  if (c.width != 0 && c.mode != static_cast<uint8_t>(CaptureMode::Fixed)) return "shape options require fixed capture";
  // These three modes can be started only with interactive output; a request to save, copy or pin
  // their result is refused.
  const bool interactiveOnlyMode = c.mode == static_cast<uint8_t>(CaptureMode::Gif) ||
                                   c.mode == static_cast<uint8_t>(CaptureMode::Delay) ||
                                   c.mode == static_cast<uint8_t>(CaptureMode::Whiteboard);
  if (c.width == 0 && interactiveOnlyMode && c.output != static_cast<uint8_t>(AutomationOutput::Interactive)) {
    return "capture mode only supports interactive output";
  }
  return {};
}

Problem pathsProblem(const ActionRequest& r) {
  if (r.action == idOf(A::PinPaths)) {
    if (r.paths.empty() || r.paths.size() > kMaximumPinPaths) return "pin-paths takes 1 to 256 paths";
    size_t total = 0;
    for (const auto& path : r.paths) {
      if (path.empty()) return "paths must not be empty";
      if (path.size() > kMaximumPathBytes) return "a path is longer than 32767 bytes";
      // Count and single lengths are bounded by now, so the sum cannot overflow. The total is the
      // tighter limit for long paths: 32 paths of 32767 bytes make 1048544 and pass, 33 make
      // 1081311 and fail.
      total += path.size();
    }
    if (total > kMaximumPinPathBytesTotal) return "the paths are longer than 1048576 bytes in all";
    return {};
  }
  if (r.action == idOf(A::Ocr) && r.ocrSource == static_cast<uint8_t>(OcrSource::Path)) {
    if (r.paths.size() != 1) return "ocr path takes one image path";
    if (r.paths[0].empty()) return "paths must not be empty";
    if (r.paths[0].size() > kMaximumPathBytes) return "a path is longer than 32767 bytes";
    return {};
  }
  // Reached by every other request, OCR from history included, since that names its picture by ID.
  if (!r.paths.empty()) return "this request takes no paths";
  return {};
}

Problem itemIdProblem(const ActionRequest& r) {
  const A action = static_cast<A>(r.action);
  // Actions that work on one stored item or on pins. An action missing from this list is refused
  // as soon as it carries an ID.
  const bool required = action == A::HistoryPin || action == A::HistoryCopy || action == A::HistorySave ||
                        action == A::HistoryDelete || action == A::Pins ||
                        (action == A::Ocr && r.ocrSource == static_cast<uint8_t>(OcrSource::History));
  if (!required) return r.itemId.empty() ? Problem() : Problem("this request takes no ID");
  if (r.itemId.empty()) return "an ID is required";
  // "all" is compared exactly and counts only for pins, so "ALL" or a history action with "all" is
  // refused.
  if (isLowercaseHexId(r.itemId) || (action == A::Pins && r.itemId == "all")) return {};
  return std::string(action == A::Pins ? "not a pin identifier: " : "not a history identifier: ") + shown(r.itemId) +
         " (IDs are 32 lowercase hexadecimal characters" + (action == A::Pins ? ", or all)" : ")");
}

// numericValue is read by action: a tool number from 1 to 3 for Tool, a percentage for pin opacity
// and scale. Actions other than Tool and Pins must leave it and pinCommand at 0.
Problem pinCommandProblem(const ActionRequest& r) {
  if (r.action == idOf(A::Tool)) {
    return r.pinCommand == 0 && r.numericValue >= 1 && r.numericValue <= 3 ? Problem() : Problem("unknown desktop tool");
  }
  if (r.action == idOf(A::Pins)) {
    if (r.pinCommand == 0) return "unknown pins subcommand";
    // The ID was already accepted by itemIdProblem, which allows "all" for any pins command; these
    // two work on a single pin.
    if (r.itemId == "all" && (r.pinCommand == idOf(PinControlCommand::Copy) ||
                              r.pinCommand == idOf(PinControlCommand::Save))) {
      return "pins copy and save take one pin identifier, not all";
    }
    if (r.pinCommand == idOf(PinControlCommand::Opacity) && (r.numericValue < 10 || r.numericValue > 100))
      return "pin opacity must be 10 to 100, not " + std::to_string(r.numericValue);
    if (r.pinCommand == idOf(PinControlCommand::Scale) && (r.numericValue < 10 || r.numericValue > 1000))
      return "pin scale must be 10 to 1000, not " + std::to_string(r.numericValue);
    return {};
  }
  return r.pinCommand == 0 && r.numericValue == 0 ? Problem() : Problem("this request takes no value");
}

}  // namespace

// Looks at the first byte only, so "~/a.png" and "shots/a.png" both count as relative.
bool isAbsoluteAutomationPath(std::string_view path) { return !path.empty() && path.front() == '/'; }

// Tests mode, sides and size alone, without the rules that tie them to output or style. The same
// bounds stand in captureProblem, so a change to one must be made in both.
bool captureParametersInRange(const CaptureParameters& c) {
  if (c.mode >= kCaptureModeCount) return false;
  if (c.sides < 3 || c.sides > 64) return false;
  if (c.width < 0 || c.width > 32768 || c.height < 0 || c.height > 32768) return false;
  return (c.width == 0) == (c.height == 0);
}

// Asks the function that words the problem, so the yes-or-no answer and the message cannot
// disagree.
bool validateActionRequest(const ActionRequest& r) { return actionRequestProblem(r).empty(); }

std::string actionRequestProblem(const ActionRequest& r) {
  // The order matters only for which rule speaks first; every rule must hold.
  if (r.schemaVersion != kActionSchemaVersion) return "unsupported action schema";
  // A fresh request has action 0, so one whose action was never set is refused here.
  if (r.action == 0 || (r.source != kSourceCommandLine && r.source != kSourceUrlScheme)) return "unknown action";
  if (!r.requestId.empty() && !isLowercaseHexId(r.requestId)) return "not a request identifier";
  if (r.targetPath.size() > kMaximumPathBytes) return "Output paths must be at most 32767 bytes";

  // Settles only whether a target may or must be present; its form is checked after the switch for
  // every action that has one.
  switch (targetRuleFor(r)) {
    case TargetRule::Required:
      if (r.targetPath.empty()) return "an output path (--to) is required";
      break;
    case TargetRule::Optional:
      break;
    case TargetRule::Forbidden:
      if (!r.targetPath.empty()) return "this request takes no output path (--to)";
      break;
  }
  if (!r.targetPath.empty() && !isAbsoluteAutomationPath(r.targetPath))
    return "Output paths must be absolute: " + shown(r.targetPath);

  if (r.action == idOf(A::Capture)) {
    // Capture fields are judged for captures only; other actions do not have them examined.
    if (Problem p = captureProblem(r.capture, r.horizontal); !p.empty()) return p;
  }
  if (Problem p = pathsProblem(r); !p.empty()) return p;
  if (Problem p = itemIdProblem(r); !p.empty()) return p;
  if (Problem p = pinCommandProblem(r); !p.empty()) return p;

  // The range matches the numbers given by parseSettingsSectionWord. Every other action must leave
  // the section at 0.
  if (r.action == idOf(A::SettingsOpen)) {
    if (r.settingsSection < 1 || r.settingsSection > 9) return "unknown settings section";
  } else if (r.settingsSection != 0) {
    return "this request takes no settings section";
  }

  // OCR is finished inside this block, because the check after it demands zero in the very fields
  // OCR uses.
  if (r.action == idOf(A::Ocr)) {
    if (r.ocrSource != static_cast<uint8_t>(OcrSource::History) &&
        r.ocrSource != static_cast<uint8_t>(OcrSource::Path)) {
      return "ocr source must be history or path";
    }
    if (r.ocrOutput > static_cast<uint8_t>(OcrOutput::Json)) return "unsupported OCR output";
    if (r.ocrOutput <= static_cast<uint8_t>(OcrOutput::Clipboard) && !r.targetPath.empty())
      return "OCR output panel and clipboard take no output path (--to)";
    if (r.retentionDays != 0 || r.maximumEntries != 0) return "this request takes no history settings";
    return {};
  }
  if (r.ocrSource != 0 || r.ocrOutput != 0) return "this request takes no OCR options";

  // Both numbers are needed: a limit left at its default of 0 is below the minimum of 1 and is
  // refused. For other actions the same two fields must be 0.
  if (r.action == idOf(A::HistorySettings)) {
    if (r.retentionDays < 1 || r.retentionDays > 365)
      return "history retention days must be 1 to 365, not " + std::to_string(r.retentionDays);
    if (r.maximumEntries < 1 || r.maximumEntries > 10000)
      return "history entry limit must be 1 to 10000, not " + std::to_string(r.maximumEntries);
    return {};
  }
  if (r.retentionDays != 0 || r.maximumEntries != 0) return "this request takes no history settings";
  return {};
}

}  // namespace vex::automation
