#include "automation/action_validation.h"

namespace vex::automation {

namespace {

using A = AutomationAction;

enum class TargetRule { Required, Optional, Forbidden };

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

bool captureRulesHold(const CaptureParameters& c, bool horizontal) {
  if (!captureParametersInRange(c)) return false;
  if (c.output >= kAutomationOutputCount) return false;
  if (horizontal && c.mode != static_cast<uint8_t>(CaptureMode::Long)) return false;
  if (c.irregularStyle != 0 && c.mode != static_cast<uint8_t>(CaptureMode::Irregular)) return false;
  if (c.width != 0 && c.mode != static_cast<uint8_t>(CaptureMode::Fixed)) return false;
  const bool interactiveOnlyMode = c.mode == static_cast<uint8_t>(CaptureMode::Gif) ||
                                   c.mode == static_cast<uint8_t>(CaptureMode::Delay) ||
                                   c.mode == static_cast<uint8_t>(CaptureMode::Whiteboard);
  if (c.width == 0 && interactiveOnlyMode && c.output != static_cast<uint8_t>(AutomationOutput::Interactive)) {
    return false;
  }
  return true;
}

bool pathsRulesHold(const ActionRequest& r) {
  if (r.action == idOf(A::PinPaths)) {
    if (r.paths.empty() || r.paths.size() > kMaximumPinPaths) return false;
    size_t total = 0;
    for (const auto& path : r.paths) {
      if (path.empty() || path.size() > kMaximumPathBytes) return false;
      total += path.size();
    }
    return total <= kMaximumPinPathBytesTotal;
  }
  if (r.action == idOf(A::Ocr) && r.ocrSource == static_cast<uint8_t>(OcrSource::Path)) {
    return r.paths.size() == 1 && !r.paths[0].empty() && r.paths[0].size() <= kMaximumPathBytes;
  }
  return r.paths.empty();
}

bool itemIdRulesHold(const ActionRequest& r) {
  const A action = static_cast<A>(r.action);
  const bool required = action == A::HistoryPin || action == A::HistoryCopy || action == A::HistorySave ||
                        action == A::HistoryDelete || action == A::Pins ||
                        (action == A::Ocr && r.ocrSource == static_cast<uint8_t>(OcrSource::History));
  if (!required) return r.itemId.empty();
  if (r.itemId.empty()) return false;
  return isLowercaseHexId(r.itemId) || (action == A::Pins && r.itemId == "all");
}

bool pinCommandRulesHold(const ActionRequest& r) {
  if (r.action == idOf(A::Tool)) return r.pinCommand == 0 && r.numericValue >= 1 && r.numericValue <= 3;
  if (r.action == idOf(A::Pins)) {
    if (r.pinCommand == 0) return false;
    if (r.itemId == "all" && (r.pinCommand == idOf(PinControlCommand::Copy) ||
                              r.pinCommand == idOf(PinControlCommand::Save))) {
      return false;
    }
    if (r.pinCommand == idOf(PinControlCommand::Opacity)) return r.numericValue >= 10 && r.numericValue <= 100;
    if (r.pinCommand == idOf(PinControlCommand::Scale)) return r.numericValue >= 10 && r.numericValue <= 1000;
    return true;
  }
  return r.pinCommand == 0 && r.numericValue == 0;
}

}  // namespace

bool isAbsoluteAutomationPath(std::string_view path) { return !path.empty() && path.front() == '/'; }

bool captureParametersInRange(const CaptureParameters& c) {
  if (c.mode >= kCaptureModeCount) return false;
  if (c.sides < 3 || c.sides > 64) return false;
  if (c.width < 0 || c.width > 32768 || c.height < 0 || c.height > 32768) return false;
  return (c.width == 0) == (c.height == 0);
}

bool validateActionRequest(const ActionRequest& r) {
  // The order matters only for which rule rejects first; every rule must hold.
  if (r.schemaVersion != kActionSchemaVersion) return false;
  if (r.action == 0 || (r.source != kSourceCommandLine && r.source != kSourceUrlScheme)) return false;
  if (!r.requestId.empty() && !isLowercaseHexId(r.requestId)) return false;
  if (r.targetPath.size() > kMaximumPathBytes) return false;

  switch (targetRuleFor(r)) {
    case TargetRule::Required:
      if (r.targetPath.empty()) return false;
      break;
    case TargetRule::Optional:
      break;
    case TargetRule::Forbidden:
      if (!r.targetPath.empty()) return false;
      break;
  }
  if (!r.targetPath.empty() && !isAbsoluteAutomationPath(r.targetPath)) return false;

  if (r.action == idOf(A::Capture) && !captureRulesHold(r.capture, r.horizontal)) return false;
  if (!pathsRulesHold(r)) return false;
  if (!itemIdRulesHold(r)) return false;
  if (!pinCommandRulesHold(r)) return false;

  if (r.action == idOf(A::SettingsOpen)) {
    if (r.settingsSection < 1 || r.settingsSection > 9) return false;
  } else if (r.settingsSection != 0) {
    return false;
  }

  if (r.action == idOf(A::Ocr)) {
    if (r.ocrSource != static_cast<uint8_t>(OcrSource::History) &&
        r.ocrSource != static_cast<uint8_t>(OcrSource::Path)) {
      return false;
    }
    if (r.ocrOutput > static_cast<uint8_t>(OcrOutput::Json)) return false;
    if (r.ocrOutput <= static_cast<uint8_t>(OcrOutput::Clipboard) && !r.targetPath.empty()) return false;
    return r.retentionDays == 0 && r.maximumEntries == 0;
  }
  if (r.ocrSource != 0 || r.ocrOutput != 0) return false;

  if (r.action == idOf(A::HistorySettings)) {
    return r.retentionDays >= 1 && r.retentionDays <= 365 && r.maximumEntries >= 1 &&
           r.maximumEntries <= 10000;
  }
  return r.retentionDays == 0 && r.maximumEntries == 0;
}

}  // namespace vex::automation
