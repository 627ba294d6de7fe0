// The single entry for every toolbar action of a capture: buttons, pickers,
// the capture panel and the few keys and clicks that reuse an action.
#include "toolbar/capture_toolbar_controller.h"

#include "annotation/editor/annotation_editor.h"
#include "app/text/localized_text.h"
#include "capture/overlay/annotation_bridge/overlay_annotation_bridge.h"
#include "capture/overlay/hud/mode_indicator_window.h"
#include "capture/overlay/overlay_view.h"
#include "capture/output/device_shell.h"
#include "capture/overlay/overlay_window.h"
#include "toolbar/toolbar_action_table.h"
#include "toolbar/toolbar_window.h"

#include <QGuiApplication>

#include <algorithm>
#include <iterator>
#include <type_traits>
#include <variant>

namespace vex::toolbar {

using capture::annotationEditorForView;
using capture::OverlayView;
using capture::OverlayWindow;
namespace ann = vex::annotation;

namespace {

// Steps a setting to the entry after its present value and wraps at the end: with {3, 5, 10}, 5
// gives 10 and 10 gives 3. A value outside the list, such as 7, gives the fallback, which need not
// be the first entry.
int64_t nextInCycle(int64_t value, std::initializer_list<int64_t> cycle, int64_t fallback) {
  const auto* it = std::find(cycle.begin(), cycle.end(), value);
  if (it == cycle.end()) return fallback;
  ++it;
  return it == cycle.end() ? *cycle.begin() : *it;
}

}  // namespace

// What each action does. A handler answers true when it ends the dispatch
// (the capture closed or the action needs no usage-guide refresh).
struct ToolbarActionHandlers {
  using C = CaptureToolbarController;

  // Also the landing place for action codes beyond the table: handlerOf answers this row for them,
  // so an unknown code does nothing.
  static bool none(C&, OverlayView&, int64_t) { return false; }

  // Tools.
  static bool badge(C& c, OverlayView& v, int64_t) { return tool(c, v, ann::kToolBadge); }
  static bool arrow(C& c, OverlayView& v, int64_t) { return tool(c, v, ann::kToolArrow); }
  static bool line(C& c, OverlayView& v, int64_t) { return tool(c, v, ann::kToolLine); }
  // Pressing the button of the tool already in use turns it off, because activateAnnotationTool
  // toggles on an equal code. The strip is asked for in both cases.
  static bool tool(C& c, OverlayView& view, int toolCode) {
    c.activateAnnotationTool(view, toolCode);
    c.showVariantStrip(view);
    return false;
  }
  // Rectangle, ellipse and both spotlights share the frame button, so any of the four counts as
  // "on". Without this test a press during the ellipse would switch to the rectangle, since
  // activateAnnotationTool turns a tool off only for the same code.
  static bool frame(C& c, OverlayView& view, int64_t) {
    const int t = view.state().tools.activeTool;
    if (t == ann::kToolFrame || t == ann::kToolEllipse || t == ann::kToolSpotlightRect ||
        t == ann::kToolSpotlightEllipse) {
      c.deactivateActiveTool(view);
    } else {
      c.activateAnnotationTool(view, ann::kToolFrame);
    }
    c.showVariantStrip(view);
    return false;
  }
  static bool brush(C& c, OverlayView& view, int64_t) {
    c.activateAnnotationTool(view, ann::kToolBrush);
    return false;
  }
  // Smart removal runs as the mosaic tool with Eraser as the active action, so the tool code alone
  // cannot tell which button is on.
  static bool mosaic(C& c, OverlayView& view, int64_t) {
    auto& tools = view.state().tools;
    // Leaving smart removal first is what makes this press a switch to the plain mosaic. Otherwise
    // the activation below would see its own tool code again and turn the tool off.
    if (tools.activeTool == ann::kToolMosaic && tools.activeAction == ToolbarActionId::Eraser)
      c.deactivateActiveTool(view);
    // Modes 2 and 3 belong to the eraser's smart removal. The remainder folds them back to mosaic
    // modes, 2 to 0 and 3 to 1, and the result is persisted because the stored preference has
    // changed.
    if (tools.mosaicMode >= 2) {
      tools.mosaicMode %= 2;
      annotationEditorForView(view).persistToolbarPreferences();
    }
    c.activateAnnotationTool(view, ann::kToolMosaic);
    c.showVariantStrip(view);
    return false;
  }
  // Compares the action, not the tool code, because the eraser's smart variants are active under
  // the mosaic tool. Turning it on again goes back to the variant last kept in eraserMode.
  static bool eraser(C& c, OverlayView& view, int64_t) {
    const auto& tools = view.state().tools;
    if (tools.activeAction == ToolbarActionId::Eraser) {
      c.deactivateActiveTool(view);
    } else {
      c.selectEraserMode(view, tools.eraserMode);
      c.showVariantStrip(view);
    }
    return false;
  }
  static bool text(C& c, OverlayView& view, int64_t) {
    c.activateAnnotationTool(view, ann::kToolText);
    return false;
  }
  static bool sticker(C& c, OverlayView& view, int64_t) {
    c.activateAnnotationTool(view, ann::kToolSticker);
    // The activation may just have turned the tool off, on a second press, so the state is read
    // again and the picker opens only when the sticker tool is really on.
    if (view.state().tools.activeTool == ann::kToolSticker)
      if (ToolbarWindow* toolbar = c.toolbarOf(view)) toolbar->setStickerPickerVisible(true);
    return false;
  }
  static bool watermark(C& c, OverlayView& view, int64_t) {
    c.activateWatermarkTool(view);
    c.showVariantStrip(view);
    return false;
  }
  // Recognition and translation are one tool with a flag. Neither gets here in whiteboard mode, as
  // runToolbarAction stops both.
  static bool ocr(C& c, OverlayView& view, int64_t) {
    c.services_.recognition->activateOcrToolWithTranslationMode(view, false);
    return false;
  }
  static bool translate(C& c, OverlayView& view, int64_t) {
    c.services_.recognition->activateOcrToolWithTranslationMode(view, true);
    return false;
  }
  // By now runToolbarAction has committed an open text editor, so the undo works on annotations
  // that include the text just typed.
  static bool undo(C& c, OverlayView& view, int64_t) {
    annotationEditorForView(view).undoLastAnnotation();
    c.redrawCanvas(view);
    return false;
  }
  static bool redo(C& c, OverlayView& view, int64_t) {
    annotationEditorForView(view).redoLastAnnotation();
    c.redrawCanvas(view);
    return false;
  }

  // The capture's ends.
  static bool pin(C& c, OverlayView& view, int64_t) {
    OverlayWindow* window = view.parentWindow();
    // A window that holds a recorded GIF is not pinned; the press then has no effect beyond the
    // usage-guide refresh.
    if (!window || !window->state().recordedGIFPath.isEmpty()) return false;
    // The output's answer is passed on as the handler's own: true ends the dispatch, false lets
    // the usage guide refresh.
    return capture::generatePinAndClose(c.outputState(view), c.outputHooks(view));
  }
  static bool discard(C&, OverlayView& view, int64_t) {
    // A refused confirmation also answers true: the capture goes on unchanged, and the usage guide
    // is not refreshed.
    if (!view.confirmDiscardAnnotations()) return true;
    view.stopCaptureTimer();
    // Ends the whole capture, not just this view's window, so the view must not be touched after
    // this call.
    capture::closeAllOverlayWindows();
    return true;
  }
  // Answers true whatever came of the save, so nothing here relies on the view still being there
  // afterwards. Copy does the same.
  static bool save(C& c, OverlayView& view, int64_t) {
    c.saveFromToolbar(view);
    return true;
  }
  static bool copy(C& c, OverlayView& view, int64_t) {
    c.copyFromToolbar(view);
    return true;
  }

  // Device frames: the button toggles the strip, a cell picks a frame.
  static bool shell(C& c, OverlayView& view, int64_t) {
    OverlayWindow* window = view.parentWindow();
    // Must be read before deactivateActiveTool runs: the toggle depends on what was active when
    // the button was pressed.
    const bool wasActive = c.activeAction(view) == ToolbarActionId::Shell;
    c.deactivateActiveTool(view);
    if (window) window->modeIndicator()->hideImmediately();
    captureSeams(view).colorPicker->hideColorPickerHud(view);
    if (wasActive) return false;
    c.setActiveAction(view, ToolbarActionId::Shell);
    if (ToolbarWindow* toolbar = c.toolbarOf(view)) {
      toolbar->setVariantPickerVisible(true);
      toolbar->setColorPaletteVisible(false);
    }
    // Only a chosen frame, a style other than 0, makes the selection overlay need another refresh
    // here.
    if (view.state().tools.shellStyle != 0) view.refreshSelectionOverlay();
    return false;
  }
  // An index outside the range leaves the style, the stored preference and the message alone, but
  // still makes Shell the active action and shows the strip.
  static bool shellStyle(C& c, OverlayView& view, int64_t index) {
    auto& s = view.state();
    ToolbarWindow* toolbar = c.toolbarOf(view);
    OverlayWindow* window = view.parentWindow();
    if (index >= 0 && index < capture::kShellStyleCount) {
      // The range test above also makes this narrowing from 64 bits lossless. The state is written
      // first because showToolState and the overlay refresh read from it.
      s.tools.shellStyle = static_cast<int>(index);
      c.showToolState(view);
      annotationEditorForView(view).persistToolbarPreferences();
      view.refreshSelectionOverlay();
      view.update();
      // The device names are product names; a few have no translation and show as written.
      if (window) window->modeIndicator()->showText(app::localizedText(shellStyleDisplayName(index)));
    }
    captureSeams(view).colorPicker->hideColorPickerHud(view);
    c.setActiveAction(view, ToolbarActionId::Shell);
    if (toolbar) toolbar->setVariantPickerVisible(true);
    return false;
  }

  // The whiteboard.
  static bool whiteboardClear(C& c, OverlayView& view, int64_t) {
    // Only the part of the edit named by WhiteboardClear is reset. The canvas is redrawn
    // afterwards so that it shows the cleared state.
    view.resetEdit(capture::EditReset::WhiteboardClear);
    c.redrawCanvas(view);
    c.makeCaptureWindowKey(view);
    return true;
  }
  static bool whiteboardBackground(C& c, OverlayView& view, int64_t) {
    if (ToolbarWindow* toolbar = c.toolbarOf(view)) toolbar->toggleWhiteboardBackgroundPalette();
    return true;
  }

  // The pickers' choices arrive as typed commands (applyPickerCommand, below);
  // an action of theirs by its name alone carries no value and changes nothing.
  static bool pickerChoice(C&, OverlayView&, int64_t) { return false; }
  static bool annotationColorEyedropper(C& c, OverlayView& view, int64_t) {
    // Picking mode is switched on before the colour HUD is updated, so that the HUD is brought up
    // to date with picking already under way.
    view.state().edit.startPickingColor();
    if (ToolbarWindow* toolbar = c.toolbarOf(view)) toolbar->setColorPaletteVisible(false);
    captureSeams(view).colorPicker->updateColorPickerHud(view);
    return false;
  }

  // The pickers' choices, each applied to the tool state and then shown.
  static bool picked(C& c, OverlayView& view, const WhiteboardBackgroundPicked& choice) {
    view.state().whiteboard.backgroundColor = choice.argb;
    c.showToolState(view);
    // Shown at once, as the X key's switch of the colour is.
    captureSeams(view).annotations->updateWhiteboardSnapshot(view);
    return true;
  }
  static bool picked(C& c, OverlayView& view, const AnnotationColorPicked& choice) {
    // Without a toolbar window the colour is dropped and the tool state stays as it was.
    if (!c.toolbarOf(view)) return false;
    annotationEditorForView(view).applyAnnotationColor(choice.argb);
    c.showToolState(view);
    return false;
  }
  // Only the low nine bits of the mask count. A mask such as 0x200 becomes 0 after masking, and
  // the former choice stays. Preferences are persisted and the canvas redrawn even when no toolbar
  // is open.
  static bool picked(C& c, OverlayView& view, const MosaicColorsPicked& choice) {
    auto& tools = view.state().tools;
    if (c.toolbarOf(view)) {
      // At least one colour stays chosen.
      if (const uint32_t mask = choice.mask & 0x1FFu) tools.mosaicColorMask = mask;
      c.showToolState(view);
    }
    annotationEditorForView(view).persistToolbarPreferences();
    c.redrawCanvas(view);
    return false;
  }
  static bool picked(C& c, OverlayView& view, const TextStylePicked& choice) {
    if (!c.toolbarOf(view)) return false;
    annotationEditorForView(view).applyTextFontFamily(choice.family, choice.bold, choice.italic);
    c.showToolState(view);
    return false;
  }
  static bool picked(C& c, OverlayView& view, const StickerPicked& choice) {
    auto& tools = view.state().tools;
    // The record can outlive its toolbar, whose QPointer then reads null, and there is no record
    // once the capture has ended. In both cases the picture and index are ignored, while the steps
    // below still run.
    if (C::CaptureRecord* rec = c.record(view); rec && rec->toolbar) {
      rec->selectedStickerImage = choice.picture;
      // Negative indexes are raised to 0. The preferred index and the marked one are set together
      // here, unlike a StickerShown report, which moves only the mark.
      tools.preferredStickerIndex = std::max<int64_t>(choice.index, 0);
      rec->markedStickerIndex = tools.preferredStickerIndex;
      c.showToolState(view);
    }
    annotationEditorForView(view).persistToolbarPreferences();
    // The test matters because activating the sticker tool while it is on would turn it off, and
    // picking a second sticker must keep it on.
    if (tools.activeTool != ann::kToolSticker) c.activateAnnotationTool(view, ann::kToolSticker);
    c.makeCaptureWindowKey(view);
    return false;
  }

  // The capture panel.
  static bool panelChanged(C& c, OverlayView& view) {
    // The panel texts are brought up to date from here, so a handler has to write its new value
    // into the live state before it calls this.
    c.services_.live->updateCapturePanelTexts(view);
    return false;
  }
  static bool gifDuration(C& c, OverlayView& view, int64_t) {
    auto& live = view.state().live;
    live.gifDurationSeconds = nextInCycle(live.gifDurationSeconds, {3, 5, 10}, 3);
    return panelChanged(c, view);
  }
  // A rate that is not in the list goes to 10, the second entry, not to 5. From 30 the cycle wraps
  // to 5.
  static bool gifFps(C& c, OverlayView& view, int64_t) {
    auto& live = view.state().live;
    live.gifFrameRate = nextInCycle(live.gifFrameRate, {5, 10, 15, 20, 30}, 10);
    return panelChanged(c, view);
  }
  static bool longMode(C& c, OverlayView& view, int64_t) {
    auto& live = view.state().live;
    // The table does not mark this action as a panel item, so the running-capture test has to be
    // made here. The list pager refuses the switch too, because it works in manual mode.
    if (live.longCaptureActive || live.longListPager) return false;
    live.longCaptureManual = !live.longCaptureManual;
    return panelChanged(c, view);
  }
  // Goes round three states: vertical, horizontal, list pager, then vertical again. The pager and
  // horizontal flags are never both left set by these steps.
  static bool longDirection(C& c, OverlayView& view, int64_t) {
    auto& live = view.state().live;
    if (live.longCaptureActive) return false;
    if (live.longListPager) {
      live.longListPager = false;
      live.longScrollHorizontal = false;
    } else if (live.longScrollHorizontal) {
      live.longListPager = true;
      live.longScrollHorizontal = false;
      // The pager requires manual mode. Moving on to vertical does not change this flag, so manual
      // stays on until longMode switches it.
      live.longCaptureManual = true;
    } else {
      live.longScrollHorizontal = true;
    }
    return panelChanged(c, view);
  }
  static bool captureFinish(C& c, OverlayView& view, int64_t) {
    auto& panel = *c.services_.live;
    // Finishing with no long capture under way starts one first, so there is something to finish.
    // The row is not a panel item, since that gate would refuse it exactly while a long capture
    // runs.
    if (!view.state().live.longCaptureActive) panel.startLongCapture(view);
    panel.finishLongCapture(view);
    return false;
  }
  static bool captureStart(C& c, OverlayView& view, int64_t) {
    auto& panel = *c.services_.live;
    OverlayWindow* window = view.parentWindow();
    // The window is used without a null test, here and in delayValueChanged, because
    // runToolbarAction returns early for a view without one.
    switch (window->state().shape.currentMode) {
      case capture::kModeGif: panel.startGIFRecording(view); break;
      case capture::kModeLong: panel.startLongCapture(view); break;
      case capture::kModeDelay:
        // During a countdown the start button cancels it. This is why runToolbarAction lets
        // CaptureStart through while a delay is active and stops the other panel items.
        if (view.state().live.delayCaptureActive) {
          panel.cancelDelayedCapture(view);
        } else {
          panel.startDelayedCapture(view);
        }
        break;
      default: break;
    }
    return false;
  }
  static bool delayValueChanged(C& c, OverlayView& view, int64_t) {
    // The panel holds the edited value. It is copied into the live state, and only then are the
    // panel texts updated.
    view.state().live.delaySeconds = c.services_.live->capturePanelDelaySeconds(*view.parentWindow());
    return panelChanged(c, view);
  }
  static bool delayEditingBegan(C& c, OverlayView& view, int64_t) {
    c.showModeIndicatorText(view, app::localizedText(QStringLiteral("按回车键确认")));
    return false;
  }

  // Variant strip cells.
  static bool badgeShape(C& c, OverlayView& view, int64_t n) {
    annotationEditorForView(view).selectStepBadgeShape(n);
    return false;
  }
  static bool arrowStyle(C& c, OverlayView& view, int64_t n) {
    annotationEditorForView(view).selectArrowStyle(n);
    return false;
  }
  static bool lineStyle(C& c, OverlayView& view, int64_t n) {
    annotationEditorForView(view).selectLineStyle(n);
    return false;
  }
  static bool frameStyle(C& c, OverlayView& view, int64_t n) {
    // Activates only when the tool is not on yet: a repeated activation would turn the frame off
    // when the user just picks another style for it.
    if (view.state().tools.activeTool != ann::kToolFrame) c.activateAnnotationTool(view, ann::kToolFrame);
    c.showToolState(view);  // the frame button takes the rectangle
    annotationEditorForView(view).selectFrameStyle(n);
    return false;
  }
  static bool ellipseStyle(C& c, OverlayView& view, int64_t n) {
    if (view.state().tools.activeTool != ann::kToolEllipse) c.activateAnnotationTool(view, ann::kToolEllipse);
    c.showToolState(view);  // the frame button takes the ellipse
    // Ellipse cells go through the same style selection as rectangle cells, so the active tool has
    // to be set to the ellipse before this call.
    annotationEditorForView(view).selectFrameStyle(n);
    return false;
  }
  // Value 1 means the ellipse; any other value falls to the rectangle.
  static bool spotlightShape(C& c, OverlayView& view, int64_t n) {
    // Choosing the spotlight variant that is already active keeps it on,
    // like the frame and ellipse styles.
    const int tool = n == 1 ? ann::kToolSpotlightEllipse : ann::kToolSpotlightRect;
    if (view.state().tools.activeTool != tool) c.activateAnnotationTool(view, tool);
    c.showToolState(view);  // the frame button takes that spotlight
    return false;
  }
  static bool mosaicMode(C& c, OverlayView& view, int64_t n) {
    annotationEditorForView(view).selectMosaicMode(int(n));
    c.showToolState(view);
    return false;
  }
  static bool mosaicPattern(C& c, OverlayView& view, int64_t n) {
    annotationEditorForView(view).selectMosaicPattern(int(n));
    c.showToolState(view);
    // The palette follows the pattern now in the tool state, not n, so it agrees with what the
    // editor stored. Pattern 0 hides it and any higher one shows it.
    if (ToolbarWindow* toolbar = c.toolbarOf(view)) toolbar->setColorPaletteVisible(view.state().tools.mosaicPattern > 0);
    return false;
  }
  // Value 0 is the plain eraser. Values 1 and 2 are smart removal, which selectEraserMode runs as
  // the mosaic tool: 2, the box, becomes mosaic mode 3.
  static bool eraserMode(C& c, OverlayView& view, int64_t n) {
    c.selectEraserMode(view, n);
    return false;
  }
  static bool watermarkPreset(C& c, OverlayView& view, int64_t n) {
    c.selectWatermarkPreset(view, n);
    return false;
  }

};

namespace {

using A = ToolbarActionId;
using H = ToolbarActionHandlers;

// Plain function pointers let the whole table be a constant that the compiler can check. Rows that
// leave out the last field are not panel items.
struct HandlerRow {
  ToolbarActionId action;
  bool (*run)(CaptureToolbarController&, OverlayView&, int64_t value);
  // A capture-panel item: it counts only while the panel is up and idle.
  bool panelItem = false;
};

// One row an action, in the order of ToolbarActionId.
constexpr HandlerRow kHandlers[] = {
    {A::None, H::none},
    {A::Badge, H::badge},
    {A::Arrow, H::arrow},
    {A::Line, H::line},
    {A::Frame, H::frame},
    {A::Brush, H::brush},
    {A::Mosaic, H::mosaic},
    {A::Eraser, H::eraser},
    {A::Text, H::text},
    {A::Sticker, H::sticker},
    {A::Watermark, H::watermark},
    {A::Ocr, H::ocr},
    {A::Translate, H::translate},
    {A::Undo, H::undo},
    {A::Redo, H::redo},
    {A::Pin, H::pin},
    {A::Delete, H::discard},
    {A::Save, H::save},
    {A::Shell, H::shell},
    {A::Copy, H::copy},
    {A::WhiteboardClear, H::whiteboardClear},
    {A::WhiteboardBackground, H::whiteboardBackground},
    {A::WhiteboardBackgroundColorChanged, H::pickerChoice},
    {A::AnnotationColorChanged, H::pickerChoice},
    {A::MosaicColorsChanged, H::pickerChoice},
    {A::TextStyleChanged, H::pickerChoice},
    {A::AnnotationColorEyedropper, H::annotationColorEyedropper},
    {A::StickerSelected, H::pickerChoice},
    {A::GifDuration, H::gifDuration, true},
    {A::GifFps, H::gifFps, true},
    {A::LongMode, H::longMode},
    {A::LongDirection, H::longDirection, true},
    {A::CaptureFinish, H::captureFinish},
    {A::CaptureStart, H::captureStart, true},
    {A::DelayValueChanged, H::delayValueChanged, true},
    {A::DelayEditingBegan, H::delayEditingBegan, true},
    {A::BadgeShape, H::badgeShape},
    {A::ArrowStyle, H::arrowStyle},
    {A::LineStyle, H::lineStyle},
    {A::FrameStyle, H::frameStyle},
    {A::EllipseStyle, H::ellipseStyle},
    {A::SpotlightShape, H::spotlightShape},
    {A::MosaicMode, H::mosaicMode},
    {A::MosaicPattern, H::mosaicPattern},
    {A::EraserMode, H::eraserMode},
    {A::WatermarkPreset, H::watermarkPreset},
    {A::ShellStyle, H::shellStyle},
};

// handlerOf uses the action's number as the index, so a row out of place would run another
// action's handler. With the Undo and Redo rows swapped, the row's action no longer equals its
// index and the build stops.
constexpr bool rowsFollowTheEnum() {
  if (std::size(kHandlers) != size_t(annotation::kToolbarActionIdCount)) return false;
  for (size_t i = 0; i < std::size(kHandlers); ++i)
    if (size_t(kHandlers[i].action) != i) return false;
  return true;
}
static_assert(rowsFollowTheEnum(), "one handler for every action, in the order of ToolbarActionId");

// The cast to an unsigned type turns a negative code into a huge number, so the one comparison
// covers both ends. Out-of-range codes get row 0, which does nothing.
const HandlerRow& handlerOf(ToolbarActionId action) {
  const size_t i = size_t(action);
  return i < std::size(kHandlers) ? kHandlers[i] : kHandlers[0];
}

}  // namespace

// Does nothing for a view without a toolbar window, so handlers can call it without testing first.
void CaptureToolbarController::showVariantStrip(OverlayView& view) {
  if (ToolbarWindow* toolbar = toolbarOf(view)) toolbar->setVariantPickerVisible(true);
}

// Plain commands and typed picker choices both pass through here. The order matters: selection
// marks are cleared and text is committed before the panel and whiteboard gates, so a panel item
// that is then refused has still had those effects.
template <class Run>
void CaptureToolbarController::runToolbarAction(OverlayView& view, ToolbarActionId action, Run&& run) {
  using A = ToolbarActionId;
  if (action == A::None) return;
  OverlayWindow* window = view.parentWindow();
  if (!window) return;
  auto& sel = view.state().selection;
  // An edge or corner of -1 means none is selected. The overlay is refreshed only if something
  // really was selected.
  if (sel.selectionSelected || sel.selectedEdge >= 0 || sel.selectedCorner >= 0) {
    sel.selectionSelected = false;
    sel.selectedEdge = -1;
    sel.selectedCorner = -1;
    view.refreshSelectionOverlay();
  }
  // Outputs need every open edit finished so the result contains it. Text and TextStyleChanged
  // leave the text editor open, so that a new font can apply to text still being typed; the
  // remaining actions commit it.
  if (action == A::Copy || action == A::Save || action == A::Pin)
    annotationEditorForView(view).finishEditsForOutput();
  else if (action != A::Text && action != A::TextStyleChanged)
    annotationEditorForView(view).commitTextEditor();

  const auto& live = view.state().live;
  if (handlerOf(action).panelItem) {
    if (!services_.live->hasCapturePanel(*window) || live.longCaptureActive || live.gifCaptureActive) return;
    // While a delayed capture counts down, its settings stay fixed. Only CaptureStart passes, and
    // it cancels the countdown.
    if (live.delayCaptureActive && action != A::CaptureStart) return;
  }
  if (window->state().shape.currentMode == capture::kModeWhiteboard &&
      (action == A::Ocr || action == A::Translate))
    return;

  // The handler may close the capture and destroy the view. The QPointer then reads null and the
  // refresh is skipped, even if the handler answered false.
  QPointer<OverlayView> guard(&view);
  const bool ended = run();
  if (!ended && guard) refreshUsageGuideAfter(view, action);
}

// The command is captured by value and the view by reference. That is enough because the handler
// runs before this call returns.
void CaptureToolbarController::handleToolbarAction(OverlayView& view, ToolbarCommand command) {
  runToolbarAction(view, command.action, [this, &view, command] { return dispatch(view, command); });
}

void CaptureToolbarController::applyPickerCommand(OverlayView& view, const PickerCommand& command) {
  std::visit(
      [this, &view](const auto& choice) {
        using Choice = std::decay_t<decltype(choice)>;
        // A reload report skips runToolbarAction, so a grid that merely reloads does not commit
        // open text or clear the selected edge. There is no picked overload for it, which is why
        // the branch is settled at compile time.
        if constexpr (std::is_same_v<Choice, StickerShown>) {
          // Not a choice: the grid's mark and picture after a reload.
          CaptureRecord* rec = record(view);
          if (!rec || !rec->toolbar) return;
          // A report without a picture keeps the one already recorded; only the mark moves.
          if (choice.picture) rec->selectedStickerImage = *choice.picture;
          rec->markedStickerIndex = std::max<int64_t>(choice.index, 0);
          showToolState(view);
        } else {
          // The choice's type gives the action for the gates and selects the picked overload. A
          // new kind of choice therefore needs both an action in PickerCommandAction and its own
          // overload.
          runToolbarAction(view, PickerCommandAction{}(choice),
                           [this, &view, &choice] { return ToolbarActionHandlers::picked(*this, view, choice); });
        }
      },
      command);
}

// Answers true when the entry ends the dispatch (no usage-guide refresh).
bool CaptureToolbarController::dispatch(OverlayView& view, ToolbarCommand command) {
  // Picker actions that arrive this way carry no choice and change nothing; real choices go
  // through applyPickerCommand.
  return handlerOf(command.action).run(*this, view, command.value);
}

// State and hooks are built afresh for each press, so the output works from the view as it is now,
// after finishEditsForOutput has run.
void CaptureToolbarController::copyFromToolbar(OverlayView& view) {
  capture::copyFromToolbar(outputState(view), outputHooks(view));
}

void CaptureToolbarController::saveFromToolbar(OverlayView& view) {
  capture::saveFromToolbar(outputState(view), outputHooks(view));
}

}  // namespace vex::toolbar
