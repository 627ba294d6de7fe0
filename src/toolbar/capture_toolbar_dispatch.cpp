// The single entry for every toolbar action of a capture: buttons, pickers,
// the capture panel and the few keys and clicks that reuse an action.
#include "toolbar/capture_toolbar_controller.h"

#include "app/text/localized_text.h"
#include "capture/overlay/hud/mode_indicator_window.h"
#include "capture/overlay/overlay_view.h"
#include "capture/overlay/overlay_window.h"
#include "toolbar/toolbar_window.h"

#include <QGuiApplication>

#include <array>
#include <string_view>

namespace vex::toolbar {

using capture::OverlayView;
using capture::OverlayWindow;
using capture::overlayCollaborators;
namespace ann = vex::annotation;

namespace {

constexpr char kGuidePrefix[] = "__toolbar-selected-";

bool is(const QString& action, const char* name) { return action == QLatin1String(name); }

int64_t nextInCycle(int64_t value, std::initializer_list<int64_t> cycle, int64_t fallback) {
  const auto* it = std::find(cycle.begin(), cycle.end(), value);
  if (it == cycle.end()) return fallback;
  ++it;
  return it == cycle.end() ? *cycle.begin() : *it;
}

}  // namespace

int64_t variantNumberAfterPrefix(const QString& action, int prefixLength) {
  // Leading digits count (as a C integer conversion reads them); anything else is 0.
  const QString rest = action.mid(prefixLength).trimmed();
  int end = 0;
  if (end < rest.size() && (rest[end] == u'-' || rest[end] == u'+')) ++end;
  while (end < rest.size() && rest[end].isDigit() && rest[end].unicode() < 128) ++end;
  bool ok = false;
  const qint64 n = rest.left(end).toLongLong(&ok);
  return ok ? n : 0;
}

void CaptureToolbarController::showVariantStrip(OverlayView& view) {
  if (ToolbarWindow* toolbar = toolbarOf(view)) toolbar->setVariantPickerVisible(true);
}

void CaptureToolbarController::handleToolbarAction(OverlayView& view, const QString& action) {
  if (action.startsWith(QLatin1String(kGuidePrefix))) {
    showUsageGuide(view, action.mid(int(sizeof(kGuidePrefix)) - 1));
    return;
  }
  OverlayWindow* window = view.parentWindow();
  if (!window) return;
  auto& sel = view.state().selection;
  if (sel.selectionSelected || sel.selectedEdge >= 0 || sel.selectedCorner >= 0) {
    sel.selectionSelected = false;
    sel.selectedEdge = -1;
    sel.selectedCorner = -1;
    view.refreshSelectionOverlay();
  }
  if (!is(action, "text") && !is(action, "text-style-changed")) services_.editor->commitTextEditor(view);

  // The capture panel's own items only count while its panel is up and idle.
  static const std::array<const char*, 6> kPanelActions = {"gif-duration",        "gif-fps",
                                                           "delay-editing-began", "delay-value-changed",
                                                           "long-direction",      "capture-start"};
  const bool panelAction =
      std::any_of(kPanelActions.begin(), kPanelActions.end(), [&](const char* a) { return is(action, a); });
  const auto& live = view.state().live;
  if (panelAction) {
    if (!services_.live->hasCapturePanel(*window) || live.longCaptureActive || live.gifCaptureActive) return;
    if (live.delayCaptureActive && !is(action, "capture-start")) return;
  }
  if (window->state().currentMode == capture::kModeWhiteboard && (is(action, "ocr") || is(action, "translate")))
    return;

  QPointer<OverlayView> guard(&view);
  const bool ended = dispatch(view, action);
  if (!ended && guard) refreshUsageGuideAfter(view, action);
}

bool CaptureToolbarController::dispatchCapturePanel(OverlayView& view, const QString& action) {
  auto& live = view.state().live;
  OverlayWindow* window = view.parentWindow();
  auto& panel = *services_.live;
  if (is(action, "gif-duration")) {
    live.gifDurationSeconds = nextInCycle(live.gifDurationSeconds, {3, 5, 10}, 3);
  } else if (is(action, "gif-fps")) {
    live.gifFrameRate = nextInCycle(live.gifFrameRate, {5, 10, 15, 20, 30}, 10);
  } else if (is(action, "long-mode")) {
    if (live.longCaptureActive || live.longListPager) return true;
    live.longCaptureManual = !live.longCaptureManual;
  } else if (is(action, "long-direction")) {
    if (live.longCaptureActive) return true;
    if (live.longListPager) {
      live.longListPager = false;
      live.longScrollHorizontal = false;
    } else if (live.longScrollHorizontal) {
      live.longListPager = true;
      live.longScrollHorizontal = false;
      live.longCaptureManual = true;
    } else {
      live.longScrollHorizontal = true;
    }
  } else if (is(action, "capture-finish")) {
    if (!live.longCaptureActive) panel.startLongCapture(view);
    panel.finishLongCapture(view);
    return true;
  } else if (is(action, "capture-start")) {
    switch (window->state().currentMode) {
      case capture::kModeGif: panel.startGIFRecording(view); break;
      case capture::kModeLong: panel.startLongCapture(view); break;
      case capture::kModeDelay:
        if (live.delayCaptureActive) {
          panel.cancelDelayedCapture(view);
        } else {
          panel.startDelayedCapture(view);
        }
        break;
      default: break;
    }
    return true;
  } else if (is(action, "delay-value-changed")) {
    live.delaySeconds = panel.capturePanelDelaySeconds(*window);
  } else if (is(action, "delay-editing-began")) {
    showModeIndicatorText(view, app::localizedText(QStringLiteral("按回车键确认")));
    return true;
  } else {
    return false;
  }
  panel.updateCapturePanelTexts(view);
  return true;
}

bool CaptureToolbarController::dispatchVariant(OverlayView& view, const QString& action) {
  auto& s = view.state();
  auto& editor = *services_.editor;
  ToolbarWindow* toolbar = toolbarOf(view);
  auto number = [&](const char* prefix) -> std::optional<int64_t> {
    if (!action.startsWith(QLatin1String(prefix))) return std::nullopt;
    return variantNumberAfterPrefix(action, int(std::string_view(prefix).size()));
  };
  if (auto n = number("badge-shape-")) {
    editor.selectStepBadgeShape(view, *n);
  } else if (auto n = number("arrow-style-")) {
    editor.selectArrowStyle(view, *n);
  } else if (auto n = number("line-style-")) {
    editor.selectLineStyle(view, *n);
  } else if (auto n = number("frame-style-")) {
    if (s.tools.activeTool != ann::kToolFrame) activateAnnotationTool(view, ann::kToolFrame);
    if (toolbar) {
      toolbar->setFrameShapeEllipse(false);
      toolbar->setFrameShapeSpotlight(false);
    }
    editor.selectFrameStyle(view, *n);
  } else if (auto n = number("ellipse-style-")) {
    if (s.tools.activeTool != ann::kToolEllipse) activateAnnotationTool(view, ann::kToolEllipse);
    if (toolbar) {
      toolbar->setFrameShapeEllipse(true);
      toolbar->setFrameShapeSpotlight(false);
    }
    editor.selectFrameStyle(view, *n);
  } else if (auto n = number("spotlight-shape-")) {
    // Choosing the spotlight variant that is already active keeps it on,
    // like the frame and ellipse styles.
    const int tool = *n == 1 ? ann::kToolSpotlightEllipse : ann::kToolSpotlightRect;
    if (s.tools.activeTool != tool) activateAnnotationTool(view, tool);
    if (toolbar) {
      toolbar->setFrameShapeSpotlight(true);
      toolbar->setFrameShapeEllipse(false);
      toolbar->setSpotlightShapeEllipse(*n == 1);
    }
  } else if (auto n = number("mosaic-mode-")) {
    editor.selectMosaicMode(view, *n);
  } else if (auto n = number("mosaic-pattern-")) {
    editor.selectMosaicPattern(view, *n);
  } else if (auto n = number("eraser-mode-")) {
    editor.selectEraserMode(view, *n);
  } else if (auto n = number("watermark-preset-")) {
    selectWatermarkPreset(view, *n);
  } else {
    return false;
  }
  return true;
}

void CaptureToolbarController::dispatchShell(OverlayView& view, const QString& action) {
  auto& s = view.state();
  ToolbarWindow* toolbar = toolbarOf(view);
  OverlayWindow* window = view.parentWindow();
  auto& hud = *overlayCollaborators().colorPicker;
  if (is(action, "shell")) {
    const bool wasActive = activeAction(view) == QStringLiteral("shell");
    deactivateActiveTool(view);
    if (window) window->modeIndicator()->hideImmediately();
    hud.hideColorPickerHud(view);
    if (wasActive) return;
    setActiveAction(view, QStringLiteral("shell"));
    if (toolbar) {
      toolbar->setVariantPickerVisible(true);
      toolbar->setColorPaletteVisible(false);
    }
    if (s.tools.shellStyle != 0) view.refreshSelectionOverlay();
    return;
  }
  const int64_t index = shellStyleForActionName(action);
  if (index >= 0) {
    s.tools.shellStyle = static_cast<int>(index);
    if (toolbar) toolbar->setShellStyle(index);
    services_.editor->persistToolbarPreferences(view);
    view.refreshSelectionOverlay();
    view.update();
    // The device names are product names; a few have no translation and show as written.
    if (window) window->modeIndicator()->showText(app::localizedText(shellStyleDisplayName(index)));
  }
  hud.hideColorPickerHud(view);
  setActiveAction(view, QStringLiteral("shell"));
  if (toolbar) toolbar->setVariantPickerVisible(true);
}

// Answers true when the entry ends the dispatch (no usage-guide refresh).
bool CaptureToolbarController::dispatch(OverlayView& view, const QString& action) {
  auto& s = view.state();
  auto& editor = *services_.editor;
  OverlayWindow* window = view.parentWindow();
  ToolbarWindow* toolbar = toolbarOf(view);

  if (is(action, "whiteboard-clear")) {
    view.resetEdit(capture::EditReset::WhiteboardClear);
    redrawCanvas(view);
    makeCaptureWindowKey(view);
    return true;
  }
  if (is(action, "whiteboard-background")) {
    if (toolbar) toolbar->toggleWhiteboardBackgroundPalette();
    editor.applyWhiteboardViewportTransform(view);
    return true;
  }
  if (is(action, "whiteboard-background-color-changed")) {
    if (toolbar) s.whiteboard.backgroundColor = toolbar->whiteboardBackgroundColor();
    editor.updateWhiteboardSnapshot(view);
    return true;
  }
  if (dispatchCapturePanel(view, action)) return false;
  if (is(action, "annotation-color-changed")) {
    if (toolbar) editor.applyAnnotationColor(view, toolbar->annotationColor());
    return false;
  }
  if (is(action, "mosaic-colors-changed")) {
    if (toolbar) s.tools.mosaicColorMask = toolbar->mosaicColorMask();
    editor.persistToolbarPreferences(view);
    redrawCanvas(view);
    return false;
  }
  if (is(action, "text-style-changed")) {
    if (toolbar) editor.applyTextFontFamily(view, toolbar->textFontFamily(), toolbar->textBold(), toolbar->textItalic());
    return false;
  }
  if (is(action, "annotation-color-eyedropper")) {
    s.edit.interaction.annotationColorPicking = true;
    if (toolbar) toolbar->setColorPaletteVisible(false);
    overlayCollaborators().colorPicker->updateColorPickerHud(view);
    return false;
  }
  if (dispatchVariant(view, action)) return false;

  if (is(action, "delete")) {
    if (!view.confirmDiscardAnnotations()) return true;
    view.stopCaptureTimer();
    capture::closeAllOverlayWindows();
    return true;
  }
  if (is(action, "badge") || is(action, "arrow") || is(action, "line")) {
    activateAnnotationTool(view, is(action, "badge") ? ann::kToolBadge
                                 : is(action, "arrow") ? ann::kToolArrow
                                                       : ann::kToolLine);
    showVariantStrip(view);
    return false;
  }
  if (is(action, "brush")) {
    activateAnnotationTool(view, ann::kToolBrush);
    return false;
  }
  if (is(action, "mosaic")) {
    if (s.tools.activeTool == ann::kToolMosaic && s.tools.activeAction == QStringLiteral("eraser"))
      deactivateActiveTool(view);
    if (s.tools.mosaicMode >= 2) {
      s.tools.mosaicMode %= 2;
      editor.persistToolbarPreferences(view);
    }
    activateAnnotationTool(view, ann::kToolMosaic);
    showVariantStrip(view);
    return false;
  }
  if (is(action, "frame")) {
    const int t = s.tools.activeTool;
    if (t == ann::kToolFrame || t == ann::kToolEllipse || t == ann::kToolSpotlightRect ||
        t == ann::kToolSpotlightEllipse) {
      deactivateActiveTool(view);
    } else {
      activateAnnotationTool(view, ann::kToolFrame);
    }
    showVariantStrip(view);
    return false;
  }
  if (is(action, "eraser")) {
    if (s.tools.activeAction == QStringLiteral("eraser")) {
      deactivateActiveTool(view);
    } else {
      editor.selectEraserMode(view, s.tools.eraserMode);
      showVariantStrip(view);
    }
    return false;
  }
  if (is(action, "text")) {
    activateAnnotationTool(view, ann::kToolText);
    return false;
  }
  if (is(action, "sticker")) {
    activateAnnotationTool(view, ann::kToolSticker);
    if (s.tools.activeTool == ann::kToolSticker && toolbar) toolbar->setStickerPickerVisible(true);
    return false;
  }
  if (is(action, "sticker-selected")) {
    if (toolbar) s.tools.preferredStickerIndex = toolbar->selectedStickerIndex();
    editor.persistToolbarPreferences(view);
    if (s.tools.activeTool != ann::kToolSticker) activateAnnotationTool(view, ann::kToolSticker);
    makeCaptureWindowKey(view);
    return false;
  }
  if (is(action, "shell") || action.startsWith(QLatin1String("shell-"))) {
    dispatchShell(view, action);
    return false;
  }
  if (is(action, "watermark")) {
    activateWatermarkTool(view);
    showVariantStrip(view);
    return false;
  }
  if (is(action, "ocr") || is(action, "translate")) {
    services_.recognition->activateOcrToolWithTranslationMode(view, is(action, "translate"));
    return false;
  }
  if (is(action, "undo") || is(action, "redo")) {
    if (is(action, "undo")) {
      editor.undoLastAnnotation(view);
    } else {
      editor.redoLastAnnotation(view);
    }
    redrawCanvas(view);
    return false;
  }
  if (is(action, "pin")) {
    if (!window || !window->state().recordedGIFPath.isEmpty()) return false;
    return capture::generatePinAndClose(outputState(view), outputHooks(view));
  }
  if (is(action, "copy")) {
    copyFromToolbar(view);
    return true;
  }
  if (is(action, "save")) {
    saveFromToolbar(view);
    return true;
  }
  return false;
}

void CaptureToolbarController::copyFromToolbar(OverlayView& view) {
  capture::copyFromToolbar(outputState(view), outputHooks(view));
}

void CaptureToolbarController::saveFromToolbar(OverlayView& view) {
  capture::saveFromToolbar(outputState(view), outputHooks(view));
}

}  // namespace vex::toolbar
