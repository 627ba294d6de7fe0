// The toolbar window of each capture window, and switching tools on and off.
#include "toolbar/capture_toolbar_controller.h"

#include "annotation/editor/annotation_editor.h"
#include "app/text/localized_text.h"
#include "capture/overlay/annotation_bridge/overlay_annotation_bridge.h"
#include "capture/overlay/hud/mode_indicator_window.h"
#include "capture/overlay/overlay_canvas.h"
#include "capture/overlay/overlay_view.h"
#include "capture/overlay/overlay_window.h"
#include "capture/selection/selection_geometry.h"
#include "platform/screen/coordinate_spaces.h"
#include "platform/data/user_defaults.h"
#include "toolbar/toolbar_action_table.h"
#include "toolbar/toolbar_guide_text.h"
#include "toolbar/toolbar_window.h"
#include "toolbar/watermark_settings.h"
#include "toolbar/pickers/color_palette_window.h"
#include "toolbar/pickers/font_picker_window.h"
#include "toolbar/pickers/sticker_picker_window.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

namespace vex::toolbar {

using capture::annotationEditorForView;
using capture::OverlayView;
using capture::OverlayWindow;
namespace ann = vex::annotation;

namespace {

// These four share the frame selection and the Frame button, see activateAnnotationTool.
bool isFrameFamilyTool(int tool) {
  return tool == ann::kToolFrame || tool == ann::kToolEllipse || tool == ann::kToolSpotlightRect ||
         tool == ann::kToolSpotlightEllipse;
}

// Smart removal counts too: it is drawn with the mosaic tool in its modes 2 and 3, see
// selectEraserMode.
bool hasMosaicItems(const capture::OverlayViewState& s) {
  return std::any_of(s.model.annotations.cbegin(), s.model.annotations.cend(), [](const ann::AnnotationItem& item) {
    return item.kind == ann::AnnotationKind::Mosaic || item.kind == ann::AnnotationKind::SmartRemoval;
  });
}

// The kind of item a frame-family tool draws, used to tell whether the selected item fits a newly
// chosen tool. Tools outside the family give Other.
ann::AnnotationKind frameKindForTool(int tool) {
  switch (tool) {
    case ann::kToolFrame: return ann::AnnotationKind::Frame;
    case ann::kToolEllipse: return ann::AnnotationKind::Ellipse;
    case ann::kToolSpotlightRect: return ann::AnnotationKind::SpotlightRect;
    case ann::kToolSpotlightEllipse: return ann::AnnotationKind::SpotlightEllipse;
    default: return ann::AnnotationKind::Other;
  }
}

// Can still be null when no screen is connected, so callers check the result.
QScreen* screenOf(const OverlayWindow* window) {
  QScreen* screen = window ? window->targetScreen() : nullptr;
  return screen ? screen : QGuiApplication::primaryScreen();
}

// The toolbar and its open pickers and the selection with its marks, none
// of which the usage guide covers.
capture::UsageGuideSurroundings usageGuideSurroundingsOf(OverlayView& view, ToolbarWindow* toolbar) {
  capture::UsageGuideSurroundings around;
  around.selectionMarks = view.selectionMarksForHints();
  // The selection's marks are reported even without a toolbar; only the window frames depend on it
  // being visible.
  if (!toolbar || !toolbar->isVisible()) return around;
  around.keepClear.push_back(QRectF(toolbar->frameGeometry()));
  // The pickers are windows of their own, so the toolbar's frame does not include them.
  const QWidget* pickers[] = {toolbar->colorPaletteWindow(), toolbar->fontPickerWindow(), toolbar->stickerPickerWindow()};
  for (const QWidget* picker : pickers)
    if (picker && picker->isVisible()) around.keepClear.push_back(QRectF(picker->frameGeometry()));
  return around;
}

}  // namespace

// recognition and live get defaults, so recognition can be called without a check. The function
// services may stay empty; usageGuideEnabled, cachedImageForWatermarkPreset and
// watermarkAtCaptureStart test theirs and fall back to the shared settings.
CaptureToolbarController::CaptureToolbarController(CaptureToolbarServices services) : services_(std::move(services)) {
  if (!services_.recognition) services_.recognition = std::make_shared<ToolbarRecognitionTools>();
  if (!services_.live) services_.live = std::make_shared<ToolbarLiveCaptures>();
}

CaptureToolbarController::~CaptureToolbarController() {
  // The toolbar windows call back into this controller: they go with it
  // (a capture keeps its controller alive, so this finds only the toolbars of
  // captures opened with another one; none once the application is gone).
  if (!QCoreApplication::instance()) return;
  // Dropping the record is enough to close a toolbar, because the record's destructor does it.
  for (OverlayWindow* window : OverlayWindow::openWindows())
    if (capture::Capture* capture = window->capture()) capture->dropPart<CaptureRecord>();
}

namespace {

// A toolbar that goes calls nobody back: its capture may be gone already.
void closeDetached(ToolbarWindow* toolbar) {
  if (!toolbar) return;
  // The callbacks are cleared before close(), so that events sent while closing reach nobody.
  // deleteLater keeps the object alive until control is back in the event loop.
  toolbar->onAction = nullptr;
  toolbar->onPointerEntered = nullptr;
  toolbar->onPickerCommand = nullptr;
  toolbar->onStrokeSizeScroll = nullptr;
  toolbar->close();
  toolbar->deleteLater();
}

}  // namespace

// Whoever drops the record, or the capture holding it, thereby closes the toolbar.
CaptureToolbarController::CaptureRecord::~CaptureRecord() { closeDetached(toolbar); }

// Gives a record whenever the view has a capture. The const lookups below use findPart and can
// return null for a capture without a record.
CaptureToolbarController::CaptureRecord* CaptureToolbarController::record(const OverlayView& view) {
  capture::Capture* capture = view.capture();
  return capture ? &capture->part<CaptureRecord>() : nullptr;
}

const CaptureToolbarController::CaptureRecord* CaptureToolbarController::record(const OverlayView& view) const {
  const capture::Capture* capture = view.capture();
  return capture ? capture->findPart<CaptureRecord>() : nullptr;
}

const CaptureToolbarController::CaptureRecord* CaptureToolbarController::record(const OverlayWindow& window) {
  const capture::Capture* capture = window.capture();
  return capture ? capture->findPart<CaptureRecord>() : nullptr;
}

// The record holds a QPointer, so this is null both before a toolbar is made and after it is
// destroyed.
ToolbarWindow* CaptureToolbarController::toolbarOf(const OverlayView& view) const {
  const CaptureRecord* rec = record(view);
  return rec ? rec->toolbar.data() : nullptr;
}

QWidget* CaptureToolbarController::toolbarWidget(const OverlayWindow& window) const { return toolbarWindow(window); }

ToolbarWindow* CaptureToolbarController::toolbarWindow(const OverlayWindow& window) const {
  const CaptureRecord* rec = record(window);
  return rec ? rec->toolbar.data() : nullptr;
}

// Only hides the window. The toolbar, its callbacks and the record stay, so orderToolbarFront can
// bring it back, unlike after dismissToolbar.
void CaptureToolbarController::orderToolbarOut(OverlayWindow& window) {
  if (ToolbarWindow* toolbar = toolbarWindow(window)) toolbar->orderOut();
}

void CaptureToolbarController::orderToolbarFront(OverlayWindow& window) {
  if (ToolbarWindow* toolbar = toolbarWindow(window)) toolbar->orderFront();
}

// A service passed in takes precedence over the stored user default.
bool CaptureToolbarController::usageGuideEnabled() const {
  if (services_.usageGuideEnabled) return services_.usageGuideEnabled();
  return platform::UserDefaults::standard().boolForKey(QString::fromLatin1(kToolbarUsageGuideEnabledKey));
}

// Gives the keyboard back to the window being edited, and is the last step of switching tools
// because a click on the toolbar or a picker may have moved the focus.
void CaptureToolbarController::makeCaptureWindowKey(OverlayView& view) {
  OverlayWindow* window = view.parentWindow();
  if (!window) return;
  if (view.state().pinned.editingPinnedArtifact) {
    // A pin hosts the editor: the capture window stays hidden and the pin takes the keys.
    if (QWidget* host = view.window(); host && host != window && host->isVisible()) host->activateWindow();
  } else {
    window->orderFront(true);
  }
  // Raising the capture window must not bury its toolbar and open pickers.
  if (ToolbarWindow* toolbar = toolbarOf(view); toolbar && toolbar->isVisible()) toolbar->orderFront();
}

// The canvas is updated separately from the view, and there may be none.
void CaptureToolbarController::redrawCanvas(OverlayView& view) {
  if (auto* canvas = view.annotationCanvas()) canvas->update();
  view.update();
}

void CaptureToolbarController::showModeIndicatorText(OverlayView& view, const QString& text) {
  if (OverlayWindow* window = view.parentWindow()) window->modeIndicator()->showText(text);
}

// ---------------------------------------------------------------------------
// The toolbar window.

void CaptureToolbarController::showToolbar(OverlayView& view) {
  // Always builds a new toolbar, never reuses one. When the selection is too small or the
  // irregular path is not closed, the view ends up with no toolbar, the previous one included.
  OverlayWindow* window = view.parentWindow();
  if (!window) return;
  auto& ws = window->state();
  const bool irregular = ws.shape.currentMode == capture::kModeIrregular;
  if (irregular && (!ws.shape.irregularPath || !capture::pathIsClosedNonDegenerate(*ws.shape.irregularPath))) {
    dismissToolbar(view);
    return;
  }
  // The record has room for one toolbar, so the old one is closed before its pointer is replaced.
  // This also resets the sticker chosen with it.
  dismissToolbar(view);

  QRectF rect = ws.selectedRect();
  if (irregular) {
    // The path is in the view's top-left coordinates; the selection is y up.
    if (const auto box = ws.shape.irregularPath->controlPointBounds()) {
      // With a view 800 high and a box from (50, 100) to (250, 300), h is 200 and y becomes 800 -
      // 100 - 200 = 500, so the selection is (50, 500, 200, 200).
      const double h = box->maxY - box->minY;
      rect = QRectF(box->minX, view.viewBounds().height() - box->minY - h, box->maxX - box->minX, h);
      // Stored as the window's selection, so that code reading the selection later works with the
      // path's box.
      ws.setSelectedRect(rect);
    }
  }
  // Written as a negated comparison so that a NaN size is refused as well.
  if (!(rect.width() >= capture::kMinimumSelectionPoints && rect.height() >= capture::kMinimumSelectionPoints)) {
    dismissToolbar(view);
    return;
  }

  // Null when the view has no capture; then there is nowhere to keep a toolbar and none is made.
  CaptureRecord* rec = record(view);
  if (!rec) return;
  const QRectF frame = window->frameInScreenPoints();
  // Starts at the selection's lower right corner, as y points up here. This is provisional:
  // repositionToolbar below decides the place.
  auto* toolbar = new ToolbarWindow(QPointF(frame.x() + rect.right(), frame.y() + rect.y()));
  // Has to be set before the two state calls below, which reach the toolbar through the record and
  // would otherwise do nothing.
  rec->toolbar = toolbar;

  const auto& tools = view.state().tools;
  // A negative preferred index means the first sticker is marked.
  rec->markedStickerIndex = std::max<int64_t>(tools.preferredStickerIndex, 0);
  // The eraser button starts on the smart-removal mode kept from last time;
  // setting it tells the toolbar the whole tool state.
  setEraserMode(view, tools.mosaicMode >= 2 ? tools.mosaicMode - 1 : 0);
  setActiveAction(view, ToolbarActionId::None);

  // The callbacks may be invoked when the view is gone, hence the weak pointer. The controller
  // itself is captured plainly, which holds because its toolbars are closed and their callbacks
  // cleared when it is destroyed.
  QPointer<OverlayView> weakView(&view);
  toolbar->onPointerEntered = [weakView] {
    if (weakView) captureSeams(*weakView).colorPicker->hideColorPickerHud(*weakView);
  };
  toolbar->onAction = [this, weakView](ToolbarCommand command) {
    if (weakView) handleToolbarAction(*weakView, command);
  };
  toolbar->onPickerCommand = [this, weakView](const PickerCommand& command) {
    if (weakView) applyPickerCommand(*weakView, command);
  };
  toolbar->onStrokeSizeScroll = [this, weakView](ToolbarActionId action, bool precise, unsigned phase, bool option,
                                                 double delta) {
    if (!weakView) return;
    // With Option held the same scroll changes the opacity instead of the stroke size.
    if (option) {
      annotationEditorForView(*weakView).adjustOpacityForAction(action, delta, precise, int(phase));
    } else {
      annotationEditorForView(*weakView).adjustStrokeSizeForAction(action, delta, precise, int(phase));
    }
  };

  if (ws.shape.currentMode == capture::kModeWhiteboard && view.state().whiteboard.configured)
    toolbar->setWhiteboardControlsVisible(true);

  // Placed before it is shown, so it does not appear at the provisional corner first.
  repositionToolbar(view);
  toolbar->orderFront();
  // The toolbar may open under a resting pointer. The colour picker's display is then hidden here,
  // without waiting for the pointer to enter.
  if (toolbar->frameGeometry().contains(QCursor::pos())) captureSeams(view).colorPicker->hideColorPickerHud(view);
  makeCaptureWindowKey(view);
}

// May be called when there is no toolbar. The record itself stays, and with it the cached
// watermark images, so a toolbar shown later in the same capture can use them again; closeToolbar
// drops the record too.
void CaptureToolbarController::dismissToolbar(OverlayView& view) {
  OverlayWindow* window = view.parentWindow();
  if (!window) return;
  // The capture panel goes with the toolbar: left beside a long-image editor
  // its start, finish and direction items would act on a capture that is over.
  capture::captureSeams(*window).capturePanel->dismissCapturePanel(*window);
  capture::Capture* capture = view.capture();
  CaptureRecord* rec = capture ? capture->findPart<CaptureRecord>() : nullptr;
  if (!rec) return;
  // The record lets go of the toolbar before it is closed, so code that runs during the close
  // already finds none.
  QPointer<ToolbarWindow> toolbar = rec->toolbar;
  rec->toolbar.clear();
  rec->selectedStickerImage = QImage();
  rec->markedStickerIndex = 0;
  closeDetached(toolbar);
}

// dismissToolbar also takes the capture panel away, but needs a view. Dropping the record
// afterwards closes the toolbar of a window without one and frees the cached images.
void CaptureToolbarController::closeToolbar(OverlayWindow& window) {
  if (window.overlayView()) dismissToolbar(*window.overlayView());
  if (capture::Capture* capture = window.capture()) capture->dropPart<CaptureRecord>();
}

// To be called again when the selection or the capture window moves, since the toolbar does not
// follow by itself. It also tells the usage guide where the toolbar now is.
void CaptureToolbarController::repositionToolbar(OverlayView& view) {
  OverlayWindow* window = view.parentWindow();
  ToolbarWindow* toolbar = toolbarOf(view);
  if (!window || !toolbar) return;
  // While a pin is edited in place the capture window itself stands in for the selection.
  const QRectF selection = view.state().pinned.editingPinnedArtifact ? window->frameInScreenPoints()
                                                                     : view.selectedRectInScreenCoordinates();
  QScreen* screen = screenOf(window);
  if (!screen) return;
  // The available area is converted from Qt's global coordinates, because the selection is given
  // in screen coordinates and both must be in the same space.
  toolbar->placeBelowSelection(selection, platform::qtGlobalToScreenRect(QRectF(screen->availableGeometry())));
  keepUsageGuideClear(view);
}

// Reports the present frames to an indicator that exists already and does nothing otherwise. It
// has to follow a change of the toolbar's or a picker's place or visibility, or the guide would
// avoid the old frames.
void CaptureToolbarController::keepUsageGuideClear(OverlayView& view) {
  OverlayWindow* window = view.parentWindow();
  if (capture::ModeIndicatorWindow* indicator = window ? window->existingModeIndicator() : nullptr)
    indicator->setUsageGuideSurroundings(usageGuideSurroundingsOf(view, toolbarOf(view)));
}

void CaptureToolbarController::setColorPaletteVisible(OverlayView& view, bool visible) {
  if (ToolbarWindow* toolbar = toolbarOf(view)) toolbar->setColorPaletteVisible(visible);
  keepUsageGuideClear(view);
}

// Returns true when something was closed, so the caller can tell whether Esc is used up; false
// means there was no toolbar or no open picker.
bool CaptureToolbarController::closeOpenList(OverlayView& view) {
  ToolbarWindow* toolbar = toolbarOf(view);
  if (!toolbar) return false;
  if (pickerClosedByEscape(toolbar->openPickers()) == PickerClosedByEscape::VariantStrip) {
    // The strip is the active tool's own: Esc there leaves the tool, and its
    // palette and guide go with the strip; what was drawn stays.
    deactivateActiveTool(view);
  } else if (!toolbar->closeInnermostPicker()) {
    return false;
  }
  keepUsageGuideClear(view);
  return true;
}

void CaptureToolbarController::showWhiteboardControls(OverlayView& view) {
  ToolbarWindow* toolbar = toolbarOf(view);
  if (!toolbar) return;
  toolbar->setWhiteboardControlsVisible(true);
  showToolState(view);  // with the whiteboard's colour
}

// The action is the button that is lit, and is separate from activeTool. They can differ: smart
// removal runs kToolMosaic under the Eraser action, and the watermark has an action but no tool.
void CaptureToolbarController::setActiveAction(OverlayView& view, ToolbarActionId action) {
  view.state().tools.activeAction = action;
  showToolState(view);
}

// A sticker image counts only while its toolbar exists; without one the result is a null image.
QImage CaptureToolbarController::selectedStickerImage(const OverlayView& view) const {
  const CaptureRecord* rec = record(view);
  return rec && rec->toolbar ? rec->selectedStickerImage : QImage();
}

void CaptureToolbarController::setStickerPickerVisible(OverlayView& view, bool visible) {
  if (ToolbarWindow* toolbar = toolbarOf(view)) toolbar->setStickerPickerVisible(visible);
  keepUsageGuideClear(view);
}

ToolbarActionId CaptureToolbarController::activeAction(const OverlayView& view) const {
  return view.state().tools.activeAction;
}

// All four have to be asked: OCR and colour picking have flags of their own, and the watermark
// shows only in the active action.
bool CaptureToolbarController::hasActiveToolbarTool(const OverlayView& view) const {
  const auto& s = view.state();
  return s.tools.activeTool != ann::kToolNone || s.ocr.ocrToolActive || s.edit.interaction().annotationColorPicking ||
         activeAction(view) != ToolbarActionId::None;
}

// ---------------------------------------------------------------------------
// Tools.

void CaptureToolbarController::activateAnnotationTool(OverlayView& view, int tool) {
  auto& s = view.state();
  captureSeams(view).colorPicker->hideColorPickerHud(view);
  // Choosing the tool in use again puts it away. With OCR active the call is not taken as a
  // toggle.
  if (!s.ocr.ocrToolActive && tool == s.tools.activeTool) {
    deactivateActiveTool(view);
    return;
  }
  if (s.ocr.ocrToolActive) deactivateActiveTool(view);
  s.ocr.ocrToolActive = false;
  s.tools.activeTool = tool;

  const auto& items = s.edit.interaction();
  // The selected item stays selected only if the new tool draws its kind. With an ellipse
  // selected, the ellipse tool keeps it, while the frame tool lets it go. The index is checked
  // because it can be negative when nothing is selected.
  bool keepFrame = false;
  if (isFrameFamilyTool(tool) && items.selection.frame() >= 0 && items.selection.frame() < s.model.annotations.size())
    keepFrame = s.model.annotations[items.selection.frame()].kind == frameKindForTool(tool);
  s.edit.letGoOfOtherTools(tool, keepFrame);
  // Mosaic and smart-removal items may still need the preview, so it is dropped only when none is
  // left and the new tool is not the mosaic.
  if (tool != ann::kToolMosaic && !hasMosaicItems(s)) annotationEditorForView(view).invalidateMosaicPreview();

  // A tool that ends in the default case below sets no action, so this call is what tells the
  // toolbar about it.
  showToolState(view);
  ToolbarWindow* toolbar = toolbarOf(view);
  // Whether the colour palette opens at the end. It stays closed for the eraser, for stickers and
  // for the mosaic with pattern 0.
  bool colourSection = false;
  auto setAction = [this, &view](ToolbarActionId action) {
    setActiveAction(view, action);
  };
  switch (tool) {
    case ann::kToolArrow:
      setAction(ToolbarActionId::Arrow);
      colourSection = true;
      break;
    case ann::kToolLine:
      setAction(ToolbarActionId::Line);
      colourSection = true;
      break;
    case ann::kToolBrush:
      setAction(ToolbarActionId::Brush);
      colourSection = true;
      break;
    case ann::kToolMosaic:
      // Pattern 0 works from the preview; the patterns above 0 take a colour instead, so they open
      // the palette.
      if (s.tools.mosaicPattern == 0) annotationEditorForView(view).ensureMosaicPreview();
      setAction(ToolbarActionId::Mosaic);
      colourSection = s.tools.mosaicPattern > 0;
      break;
    case ann::kToolFrame:
    case ann::kToolEllipse:
      // A stored width below 1 is raised to 1; a wider one is kept.
      s.tools.frameStrokeWidth = std::max(1.0, s.tools.frameStrokeWidth);
      setAction(ToolbarActionId::Frame);
      colourSection = true;
      break;
    case ann::kToolEraser: {
      // Without a parent window the rectangle is null, and its centre is (0, 0).
      const QRectF sel = view.parentWindow() ? view.parentWindow()->state().selectedRect() : QRectF();
      annotationEditorForView(view).showEraserIndicatorAtPoint(sel.center());
      setAction(ToolbarActionId::Eraser);
      break;
    }
    case ann::kToolText:
      setAction(ToolbarActionId::Text);
      colourSection = true;
      break;
    case ann::kToolSticker:
      setAction(ToolbarActionId::Sticker);
      break;
    case ann::kToolBadge:
      setAction(ToolbarActionId::Badge);
      colourSection = true;
      break;
    // The spotlights light the Frame button too, but leave the frame's stroke width alone.
    case ann::kToolSpotlightRect:
    case ann::kToolSpotlightEllipse:
      setAction(ToolbarActionId::Frame);
      colourSection = true;
      break;
    default:
      break;
  }
  if (toolbar) toolbar->setColorPaletteVisible(colourSection);
  makeCaptureWindowKey(view);
}

// The common way out for drawing tools, OCR and the watermark, whichever is active. Items already
// drawn stay; only the tool, its panels and its palette go.
void CaptureToolbarController::deactivateActiveTool(OverlayView& view) {
  auto& s = view.state();
  // First, while the text tool is still the active one, so that text being typed is kept as an
  // item.
  annotationEditorForView(view).commitTextEditor();
  s.ocr.ocrToolActive = false;
  s.ocr.ocrTextSelecting = false;
  services_.recognition->closeOcrResultPanel(view);
  s.tools.activeTool = ann::kToolNone;
  s.edit.putToolAway();
  annotationEditorForView(view).resetAnnotationScrollAccumulators();

  // After the tool and OCR flags are cleared, so the toolbar is shown the final state.
  setActiveAction(view, ToolbarActionId::None);
  if (ToolbarWindow* toolbar = toolbarOf(view)) {
    toolbar->setColorPaletteVisible(false);
  }
  captureSeams(view).colorPicker->showInitialShortcutHud(view);
  view.setCursor(Qt::ArrowCursor);
  redrawCanvas(view);
  makeCaptureWindowKey(view);
}

// ---------------------------------------------------------------------------
// Watermark tool.

void CaptureToolbarController::activateWatermarkTool(OverlayView& view) {
  // The watermark is no annotation tool: activeTool stays kToolNone and only the action marks it
  // as active, so the toggle below tests the action.
  auto& s = view.state();
  captureSeams(view).colorPicker->hideColorPickerHud(view);
  ToolbarWindow* toolbar = toolbarOf(view);
  if (activeAction(view) == ToolbarActionId::Watermark) {
    deactivateActiveTool(view);
    return;
  }
  if (s.tools.activeTool != ann::kToolNone || s.ocr.ocrToolActive) deactivateActiveTool(view);
  // Repeated here for the case where no tool was active and deactivateActiveTool was not called.
  annotationEditorForView(view).commitTextEditor();
  s.tools.activeTool = ann::kToolNone;
  s.ocr.ocrToolActive = false;
  setActiveAction(view, ToolbarActionId::Watermark);
  if (toolbar) toolbar->setColorPaletteVisible(false);
  view.refreshSelectionOverlay();
  redrawCanvas(view);
  makeCaptureWindowKey(view);
}

// With 3 presets the index goes 0, 1, 2 and back to 0. A negative index counts as 0, so 1 follows.
// An index past the end also leads to 1, or to 0 when there is just one preset.
void CaptureToolbarController::cycleActiveWatermark(OverlayView& view) {
  if (activeAction(view) != ToolbarActionId::Watermark) return;
  const int64_t count = view.state().edit.watermark().presets.size();
  if (count < 1) return;
  const int64_t i = std::max<int64_t>(0, view.state().edit.watermark().presetIndex);
  int64_t next = i < count ? i + 1 : 1;
  if (next == count) next = 0;
  selectWatermarkPreset(view, next);
}

void CaptureToolbarController::selectWatermarkPreset(OverlayView& view, int64_t index) {
  const int64_t count = view.state().edit.watermark().presets.size();
  if (activeAction(view) != ToolbarActionId::Watermark) return;
  // A refused index leaves the toolbar, the preferences and the indicator as they were.
  if (!view.state().edit.pickWatermarkPreset(index)) return;
  showToolState(view);
  annotationEditorForView(view).persistToolbarPreferences();
  // The indicator counts from one: index 1 of 3 shows 2/3. The placeholders are replaced by name,
  // so a translation may put them in another order.
  showModeIndicatorText(view, app::localizedText(QStringLiteral("水印 %ld/%lu"))
                                  .replace(QStringLiteral("%ld"), QString::number(index + 1))
                                  .replace(QStringLiteral("%lu"), QString::number(count)));
  view.refreshSelectionOverlay();
  redrawCanvas(view);
}

QImage CaptureToolbarController::cachedImageForWatermarkPreset(const OverlayView& view,
                                                               const VexmoraWatermarkPreset& preset) {
  // Kind 0 is a text watermark and has no image.
  if (preset.kind == 0) return {};
  // Embedded image data is cached under the preset's identifier. The prefix keeps such a key apart
  // from the file paths used for the other presets.
  const QString key = !preset.editableImageData.isEmpty()
                          ? QStringLiteral(":editable-watermark:") + preset.identifier
                          : preset.imagePath;
  if (key.isEmpty()) return {};
  // Without a record the image is still loaded, just not kept.
  CaptureRecord* rec = record(view);
  if (rec) {
    const auto found = rec->watermarkImages.constFind(key);
    if (found != rec->watermarkImages.constEnd()) return found.value();
  }
  QImage image;
  // Embedded data comes first, then the loader passed in as a service, then the shared settings.
  if (!preset.editableImageData.isEmpty()) {
    image = QImage::fromData(preset.editableImageData);
  } else if (services_.newImageForPreset) {
    image = services_.newImageForPreset(preset);
  } else {
    image = VexmoraWatermarkSettings::sharedSettings().newImageForPreset(preset);
  }
  // A null image from a failed load is kept as well, so it is not tried again until the record is
  // dropped.
  if (rec) rec->watermarkImages.insert(key, image);
  return image;
}

// Returned by value, so the caller's flag and presets do not change when the settings are edited
// later.
std::pair<bool, QList<VexmoraWatermarkPreset>> CaptureToolbarController::watermarkAtCaptureStart() const {
  if (services_.watermarkAtCaptureStart) return services_.watermarkAtCaptureStart();
  auto& store = VexmoraWatermarkSettings::sharedSettings();
  return {store.isEnabled(), store.presets()};
}

// Changes only the mode the eraser button shows. Choosing the matching tool and mosaic mode is up
// to selectEraserMode.
void CaptureToolbarController::setEraserMode(OverlayView& view, int mode) {
  view.state().tools.eraserMode = mode;
  showToolState(view);
}

// The toolbar is handed the state and does not look it up, so code that changes the tool state has
// to end with this call. Without a toolbar it does nothing, which lets the state change while none
// is shown.
void CaptureToolbarController::showToolState(OverlayView& view) {
  const CaptureRecord* rec = record(view);
  ToolbarWindow* toolbar = rec ? rec->toolbar.data() : nullptr;
  if (!toolbar) return;
  const capture::OverlayViewState& s = view.state();
  ToolbarCaptureView shown;
  shown.watermarkPresetCount = s.edit.watermark().presets.size();
  shown.watermarkPresetIndex = s.edit.watermark().presetIndex;
  shown.markedStickerIndex = rec->markedStickerIndex;
  shown.whiteboardBackgroundColor = s.whiteboard.backgroundColor;
  shown.pinCommitMode = s.pinned.editingPinnedArtifact;
  shown.watermarkEnabled = s.edit.watermark().enabled;
  toolbar->showToolState(s.tools, shown);
  toolbar->update();
}

// One button covers two tools: mode 0 uses kToolEraser, the others use kToolMosaic with the Eraser
// action, which tells them from an ordinary mosaic. Modes out of range are ignored.
void CaptureToolbarController::selectEraserMode(OverlayView& view, int64_t mode) {
  // 0 is the plain eraser, 1 and 2 smart removal by smear or box (mosaic modes 2 and 3).
  if (mode < 0 || mode > 2) return;
  auto& tools = view.state().tools;
  setEraserMode(view, static_cast<int>(mode));
  if (mode == 0) {
    // Activating the running eraser again would switch it off, so this case ends here.
    if (tools.activeTool == ann::kToolEraser && tools.activeAction == ToolbarActionId::Eraser) return;
    // Same tool under another action: put away first, so that the activation below switches it on
    // and does not toggle it off.
    if (tools.activeTool == ann::kToolEraser) deactivateActiveTool(view);
    activateAnnotationTool(view, ann::kToolEraser);
    return;
  }
  const int wanted = mode == 1 ? 2 : 3;
  // The preferences are written only when the mode really changes.
  if (tools.mosaicMode != wanted) {
    tools.mosaicMode = wanted;
    annotationEditorForView(view).persistToolbarPreferences();
  }
  // Leaves an ordinary mosaic first, so that removal starts afresh. Going from smear to box keeps
  // the tool, as its action is Eraser already, and changes only the mosaic mode from 2 to 3.
  if (tools.activeTool == ann::kToolMosaic && tools.activeAction != ToolbarActionId::Eraser) deactivateActiveTool(view);
  if (tools.activeTool != ann::kToolMosaic) activateAnnotationTool(view, ann::kToolMosaic);
  // Has to follow the activation, which sets the Mosaic action for this tool.
  setActiveAction(view, ToolbarActionId::Eraser);
  setEraserMode(view, static_cast<int>(mode));
  // Activating the mosaic tool opens the palette when its pattern is above 0, so the palette is
  // closed again here.
  if (ToolbarWindow* toolbar = toolbarOf(view)) toolbar->setColorPaletteVisible(false);
}

// ---------------------------------------------------------------------------
// Usage guide.

void CaptureToolbarController::showUsageGuide(OverlayView& view, ToolbarActionId action) {
  if (!usageGuideEnabled()) return;
  OverlayWindow* window = view.parentWindow();
  if (!window) return;
  const auto entries = toolbarUsageGuide(action);
  // An action without guide entries also takes away a guide still showing for another tool.
  if (entries.empty()) {
    window->modeIndicator()->hideImmediately();
    return;
  }
  // The two lists run in parallel: the shortcut at an index belongs to the description at the same
  // index.
  QStringList descriptions, shortcuts;
  for (const auto& entry : entries) {
    descriptions << toolbarGuideEntryText(entry.text);
    shortcuts << toolbarGuideKeyText(entry.key);
  }
  captureSeams(view).colorPicker->hideColorPickerHud(view);
  // Set before the guide is shown, so it is placed clear of the toolbar and pickers from the
  // start.
  window->modeIndicator()->setUsageGuideSurroundings(usageGuideSurroundingsOf(view, toolbarOf(view)));
  window->modeIndicator()->showToolbarUsageDescriptions(descriptions, shortcuts);
}

// To be called once the action has taken effect. If the action is still active, its guide shows;
// if the press switched the tool off, the initial shortcut display comes back. Actions without a
// tool guide leave the display alone.
void CaptureToolbarController::refreshUsageGuideAfter(OverlayView& view, ToolbarActionId action) {
  if (!isToolbarGuideToolAction(action) || !usageGuideEnabled()) return;
  if (activeAction(view) == action) {
    showUsageGuide(view, action);
  } else {
    captureSeams(view).colorPicker->showInitialShortcutHud(view);
  }
}

}  // namespace vex::toolbar
