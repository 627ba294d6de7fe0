/*
 * Decides what wheel and modifier input means for the overlay: whether it changes opacity, which
 * scroll phase it belongs to and how far it zooms the whiteboard. It also holds the toggle of the
 * pinned colour picker and the comparison behind the cleanup of a pending GIF. Only the colour
 * picker rule changes state, in the ColorPickerState passed to it.
 */
#include "capture/overlay/state/overlay_wheel_rules.h"

#include "annotation/hit_testing/whiteboard_viewport.h"

#include <QDir>
#include <QFileInfo>

#include <array>

namespace vex::capture {

bool isOpacityWheelAction(annotation::ToolbarActionId action) {
  using annotation::ToolbarActionId;
  static constexpr std::array<ToolbarActionId, 8> actions = {
      ToolbarActionId::Badge, ToolbarActionId::Arrow, ToolbarActionId::Line,    ToolbarActionId::Brush,
      ToolbarActionId::Frame, ToolbarActionId::Text,  ToolbarActionId::Sticker, ToolbarActionId::Watermark};
  for (const ToolbarActionId a : actions)
    if (a == action) return true;
  return false;
}

bool opacityWheelApplies(bool altHeld, bool pointerInsideSelection, annotation::ToolbarActionId activeAction) {
  return altHeld && pointerInsideSelection && isOpacityWheelAction(activeAction);
}

int wheelPhaseBits(int qtScrollPhase) {
  switch (qtScrollPhase) {
    case 1: return kWheelPhaseBegan;      // Qt::ScrollBegin
    case 2: return kWheelPhaseChanged;    // Qt::ScrollUpdate
    case 3: return kWheelPhaseEnded;      // Qt::ScrollEnd
    // Momentum is reported as cancelled rather than changed, so scrolling that coasts on does not
    // read as further movement.
    case 4: return kWheelPhaseCancelled;  // Qt::ScrollMomentum
    default: return 0;                    // Qt::NoScrollPhase: a wheel notch
  }
}

double whiteboardZoomDelta(double delta, bool precise) {
  return precise ? delta / annotation::kWhiteboardPreciseDeltaDivisor : delta;
}

// Toggles on the press, not while the key is held or on release. Down, down, up, down returns
// true, none, none, false when the picker starts disabled. An empty result means nothing changed,
// which differs from false, meaning just switched off.
std::optional<bool> pinnedColorPickerFlagsChanged(ColorPickerState& state, bool editingPinnedArtifact,
                                                  bool optionDown) {
  if (!editingPinnedArtifact) return std::nullopt;
  const bool wasDown = state.pinnedColorPickerOptionDown;
  state.pinnedColorPickerOptionDown = optionDown;
  if (!optionDown || wasDown) return std::nullopt;
  state.pinnedColorPickerEnabled = !state.pinnedColorPickerEnabled;
  return state.pinnedColorPickerEnabled;
}

PendingGifCleanup pendingGifCleanup(const QString& pendingPath, const QString& recordedPath) {
  if (pendingPath.isEmpty()) return {};
  if (recordedPath.isEmpty()) return {true, false};
  // The same file may be named by two spellings of its path.
  const auto canonical = [](const QString& path) { return QDir::cleanPath(QFileInfo(path).absoluteFilePath()); };
  const bool same = canonical(pendingPath) == canonical(recordedPath);
  return same ? PendingGifCleanup{true, true} : PendingGifCleanup{};
}

}  // namespace vex::capture
