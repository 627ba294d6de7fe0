// The keyboard map of a capture window. Rules run in a fixed order and the
// first that takes a key ends its handling: Esc, the in-app shortcut slots
// (undo, redo, save, copy), the copy key of the corner-radius readout and the
// colour HUD, X (the active tool's next style, the next watermark, the
// whiteboard colour, or the other irregular sub-mode), moving and resizing the
// selection with the arrow keys and W A S D, and Delete.
#include "capture/overlay/overlay_window.h"

#include "annotation/editor/annotation_editor.h"
#include "annotation/hit_testing/whiteboard_viewport.h"
#include "app/hotkeys/shortcut_slots.h"
#include "capture/overlay/hud/mode_indicator_window.h"
#include "capture/overlay/overlay_seams.h"
#include "capture/overlay/overlay_view.h"
#include "capture/overlay/state/overlay_view_input_geometry.h"
#include "capture/selection/pen_path_selection.h"
#include "capture/selection/selection_chrome.h"
#include "platform/input/key_mapping.h"
#include "platform/base/system_log.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>

#include <array>

namespace vex::capture {

namespace {

constexpr uint16_t kKeyEscape = 53;
constexpr uint16_t kKeyX = 7;
constexpr uint16_t kKeyDelete = 51;
constexpr uint16_t kKeyForwardDelete = 117;
constexpr uint16_t kKeyLeft = 123;
constexpr uint16_t kKeyRight = 124;
constexpr uint16_t kKeyDown = 125;
constexpr uint16_t kKeyUp = 126;
constexpr uint32_t kCommandOptionControl =
    app::kCarbonCommandMask | app::kCarbonOptionMask | app::kCarbonControlMask;

// A store with nothing stored: every slot reads as its default.
class DefaultShortcutStore final : public app::ShortcutSettingsStore {
 public:
  std::optional<int64_t> storedInteger(const std::string&) const override { return std::nullopt; }
  std::optional<bool> storedBool(const std::string&) const override { return std::nullopt; }
  bool hasStoredValue(const std::string&) const override { return false; }
  void setInteger(const std::string&, int64_t) override {}
  void setBool(const std::string&, bool) override {}
  void removeValue(const std::string&) override {}
};

const app::ShortcutSettingsStore*& shortcutStoreSlot() {
  static const app::ShortcutSettingsStore* store = nullptr;
  return store;
}

const app::ShortcutSettingsStore& shortcutStore() {
  static const DefaultShortcutStore defaults;
  const app::ShortcutSettingsStore* store = shortcutStoreSlot();
  return store ? *store : defaults;
}

bool slotMatches(int slot, uint16_t keyCode, uint32_t mask) {
  const auto& store = shortcutStore();
  return app::inAppShortcutEnabled(store, slot) && app::inAppShortcutKeyCode(store, slot) == keyCode &&
         app::inAppShortcutModifiers(store, slot) == mask;
}

void switchIrregularSubMode(OverlayWindow& window, OverlayView& view) {
  auto& ws = window.state();
  window.setIrregularMode(ws.shape.irregularMode == kIrregularPen ? kIrregularFreehand : kIrregularPen);
  view.resetEdit(EditReset::IrregularSubMode);
  window.refreshSelectionDisplay();
  window.showIrregularModeIndicator();
  platform::logLine(QStringLiteral("异型截图切换到: %1")
                        .arg(ws.shape.irregularMode == kIrregularPen ? QStringLiteral("钢笔路径") : QStringLiteral("自由路径"))
                        .toStdString());
}

bool handleXKey(OverlayWindow& window, OverlayView& view) {
  auto& vs = view.state();
  const OverlayCollaborators seams = captureSeams(view);
  if (window.state().shape.currentMode == kModeWhiteboard && vs.whiteboard.configured) {
    vs.whiteboard.backgroundColor = vs.whiteboard.backgroundColor == 0xFFFFFFFFu ? 0xFF000000u : 0xFFFFFFFFu;
    seams.toolbar->toolStateChanged(view);
    seams.annotations->updateWhiteboardSnapshot(view);
    return true;
  }
  if (seams.toolbar->activeAction(view) == annotation::ToolbarActionId::Watermark) {
    seams.toolbar->cycleActiveWatermark(view);
    return true;
  }
  // A tool with styles to step through takes the key, with or without an editor.
  annotation::AnnotationEditor* editor = view.annotationEditor();
  switch (vs.tools.activeTool) {
    case annotation::kToolBadge:
      if (editor) editor->adjustStepBadgeShapeForDirection(1);
      return true;
    case annotation::kToolArrow:
      if (editor) editor->adjustArrowStyleForDirection(1);
      return true;
    case annotation::kToolLine:
      if (editor) editor->adjustLineStyleForDirection(1);
      return true;
    case annotation::kToolFrame:
    case annotation::kToolEllipse:
    case annotation::kToolSpotlightRect:
    case annotation::kToolSpotlightEllipse:
      if (editor) editor->adjustFrameStyleForDirection(1);
      return true;
    case annotation::kToolMosaic:
    case annotation::kToolEraser:
      if (editor) editor->toggleMosaicMode();
      return true;
    default: break;
  }
  if (window.state().shape.currentMode == kModeIrregular) switchIrregularSubMode(window, view);
  return true;
}

// The corner-radius readout's label, else the colour HUD's colour.
bool handleCopyKey(OverlayWindow& self) {
  for (OverlayWindow* w : OverlayWindow::openWindows()) {
    OverlayView* v = w->overlayView();
    if (!v) continue;
    const auto& readout = v->state().edit.cornerReadout();
    if (readout.visible && !readout.label.isEmpty()) {
      QClipboard* clipboard = QGuiApplication::clipboard();
      clipboard->clear();
      clipboard->setText(readout.label);
      self.modeIndicator()->showText(readout.label + QStringLiteral(" ✓"));
      captureSeams(*v).annotations->restartCornerReadoutTimer(*v);
      return true;
    }
    if (captureSeams(*v).colorPicker->handleCopyKey(*v)) return true;
  }
  return false;
}

}  // namespace

void setCaptureShortcutStore(const app::ShortcutSettingsStore* store) { shortcutStoreSlot() = store; }

int captureShortcutSlotForKey(const QKeyEvent& event) {
  const uint16_t keyCode = platform::macKeyCodeForKeyEvent(event).value_or(0xFFFF);
  const uint32_t mask = platform::carbonModifiersForQt(event.modifiers()) & app::kCarbonModifierMasks;
  for (const int slot : {0, 1, 3, 4})
    if (slotMatches(slot, keyCode, mask)) return slot;
  return -1;
}

bool OverlayWindow::keyDown(const QKeyEvent& event) {
  OverlayView* view = view_;
  if (!view) return false;
  const OverlayCollaborators seams = captureSeams(*view);
  auto& vs = view->state();
  auto& sel = vs.selection;
  const uint16_t keyCode = platform::macKeyCodeForKeyEvent(event).value_or(0xFFFF);
  const uint32_t mask = platform::carbonModifiersForQt(event.modifiers()) & app::kCarbonModifierMasks;
  const QString characters = event.text().toLower();

  // 1, 2: Esc.
  if (keyCode == kKeyEscape) {
    if (view->closeOpenPickerForEscape()) return true;
    if (vs.edit.interaction().annotationColorPicking) {
      view->endColorPicking();
    } else {
      closeAllOverlayWindows();
    }
    return true;
  }

  // 3: the in-app shortcut slots: undo, redo, save, copy (Delete is rule 5).
  // They act as the toolbar's buttons do, whatever tool, item or picker is
  // up: the first slot the key is decides.
  switch (captureShortcutSlotForKey(event)) {
    case 1:
      if (vs.model.redoHistory.isEmpty()) break;
      seams.toolbar->handleToolbarAction(*view, {annotation::ToolbarActionId::Redo});
      return true;
    case 0:
      if (vs.edit.live().isAnnotating || !vs.model.undoHistory.isEmpty() || vs.tools.activeTool != annotation::kToolNone) {
        seams.toolbar->handleToolbarAction(*view, {annotation::ToolbarActionId::Undo});
        return true;
      }
      if (undoPenPathAnchor(state_.shape, view->height())) {
        refreshSelectionDisplay();
        return true;
      }
      break;
    case 3:
      seams.toolbar->handleToolbarAction(*view, {annotation::ToolbarActionId::Save});
      return true;
    case 4:
      seams.toolbar->handleToolbarAction(*view, {annotation::ToolbarActionId::Copy});
      return true;
    default: break;
  }

  // 5: Delete and Forward Delete without Control, Option or Command.
  if ((keyCode == kKeyDelete || keyCode == kKeyForwardDelete) && !(mask & kCommandOptionControl)) {
    if (annotation::AnnotationEditor* editor = view->annotationEditor()) editor->deleteSelectedAnnotation();
    return true;
  }

  // 4a: the copy key.
  if (characters == QStringLiteral("c") && mask == 0 && !event.isAutoRepeat() && handleCopyKey(*this)) return true;

  // 4b: X.
  if (keyCode == kKeyX) return event.isAutoRepeat() ? true : handleXKey(*this, *view);

  // 4c: direction keys; W A S D stand for the arrows without Control, Option, Command.
  uint16_t direction = keyCode;
  if (!(mask & kCommandOptionControl)) {
    if (characters == QStringLiteral("w")) direction = kKeyUp;
    if (characters == QStringLiteral("s")) direction = kKeyDown;
    if (characters == QStringLiteral("a")) direction = kKeyLeft;
    if (characters == QStringLiteral("d")) direction = kKeyRight;
  }
  const bool isDirection = direction >= kKeyLeft && direction <= kKeyUp;
  const double dx = direction == kKeyLeft ? -1 : direction == kKeyRight ? 1 : 0;
  const double dy = direction == kKeyDown ? -1 : direction == kKeyUp ? 1 : 0;

  // 4d: nothing picked and no handle dragged: the arrows steer the colour HUD.
  const bool handleDrag = sel.isAdjustingSelection && sel.activeHandle >= 0 && sel.activeHandle <= 7;
  const bool nothingPicked = !sel.selectionSelected && sel.selectedEdge < 0 && sel.selectedCorner < 0;
  if (nothingPicked && !handleDrag && isDirection) {
    if (seams.colorPicker->isColorPickerHudVisible(*view)) seams.colorPicker->nudgeColorPickerPointerForDirection(*view, direction);
    return true;
  }

  // 4e: the part to change.
  const QRectF rect = state_.selectedRect();
  if (rect.isEmpty() && state_.shape.currentMode != kModeIrregular) return true;
  const int64_t handle = handleDrag ? sel.activeHandle : sel.selectedCorner >= 0 ? sel.selectedCorner : sel.selectedEdge;
  const bool resizing = (mask & app::kCarbonShiftMask) || handle >= 0;
  if (resizing && (state_.shape.currentMode == kModeIrregular || state_.shape.currentMode == kModeFixed)) return true;

  // 4f: the new rectangle.
  if (!isDirection) return false;
  QRectF next = rect;
  if (handle >= 0 && handle % 2 == 0) {
    next = resizeRectByHandle(handle, rect, dx, dy);
  } else if (handle >= 0) {
    const bool horizontalEdge = handle == 1 || handle == 5;
    if (horizontalEdge ? dy == 0 : dx == 0) return true;
    next = resizeRectByHandle(handle, rect, dx, dy);
  } else if (mask & app::kCarbonShiftMask) {
    // The bottom-left corner stays; left and down shrink, right and up grow.
    next = QRectF(rect.x(), rect.y(), rect.width() + dx, rect.height() + dy);
  } else {
    next.translate(dx, dy);
  }

  // 4g.
  if (!(next.width() > 1 && next.height() > 1)) return true;
  const QRectF bounds = view->viewBounds();
  if (resizing) {
    next = annotation::toQRectF(annotation::clampRectIntoBounds(annotation::toPlaneRect(next), annotation::toPlaneRect(bounds)));
    state_.setSelectedRect(next);
    clampCornerRadiiForCurrentShape(state_.shape, view->viewFrame());
    if (handleDrag) sel.adjustStartRect = next;
  } else {
    const QPointF origin = moveRectWithinBounds(rect, dx, dy, bounds);
    view->moveCompletedSelectionBy(origin - rect.topLeft());
  }

  // 4h.
  refreshSelectionDisplay();
  if (annotation::AnnotationEditor* editor = view->annotationEditor()) editor->scheduleDebouncedMosaicPreview();
  seams.toolbar->repositionToolbar(*view);
  if (handle >= 0) {
    if (handleDrag) sel.adjustStartPoint = annotation::toQPointF(selectionHandlePoints(annotation::toPlaneRect(state_.selectedRect()))[handle]);
    seams.colorPicker->moveCursorAndColorHudToResizeAnchor(*view, int(handle));
  }
  return true;
}

}  // namespace vex::capture
