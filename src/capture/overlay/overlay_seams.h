#pragma once
// The collaborators a capture view calls but does not own: the toolbar and
// the outputs, hover recognition with the element recogniser, the colour-picker
// HUD and the shortcut guide, the capture panel of the live modes, the inline
// text editor, and the annotation interaction of the editor. Each is one small
// interface; the subsystem that builds it puts its implementation into the
// one OverlayCollaborators value the program assembles at start-up and hands
// to every capture it opens. A member left as it is keeps the null
// implementation below, which answers "not handled" and changes nothing.

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "annotation/model/toolbar_action.h"
#include "annotation/model/watermark_preset.h"

class QKeyEvent;
class QPainter;
class QWheelEvent;
class QWidget;

namespace vex::annotation {
class AnnotationEditor;
struct RenderSnapshot;
}

namespace vex::capture {

class OverlayView;
class OverlayWindow;

// The floating toolbar of a capture and its action dispatch.
class CaptureToolbar {
 public:
  virtual ~CaptureToolbar() = default;
  virtual void showToolbar(OverlayView&) {}
  virtual void dismissToolbar(OverlayView&) {}
  virtual void repositionToolbar(OverlayView&) {}
  virtual void handleToolbarAction(OverlayView&, annotation::ToolbarCommand command) { (void)command; }
  virtual bool hasActiveToolbarTool(const OverlayView&) const { return false; }
  virtual annotation::ToolbarActionId activeAction(const OverlayView&) const { return {}; }
  virtual void deactivateActiveTool(OverlayView&) {}
  virtual void setColorPaletteVisible(OverlayView&, bool visible) { (void)visible; }
  virtual void closeToolbar(OverlayWindow&) {}
  // Closes the innermost open picker of the toolbar (the font list, the
  // colour grid, the sticker grid, the variant strip); false when none was
  // open. Esc closes such a picker only, as in every drop-down.
  virtual bool closeOpenList(OverlayView&) { return false; }
  // The capture window of this view has its toolbar window (shown by showToolbar).
  virtual bool hasToolbarWindow(const OverlayView&) const { return false; }
  // The toolbar's window of a capture window, none when it has none (a pin
  // that hosts the capture's editor places it).
  virtual QWidget* toolbarWidget(const OverlayWindow&) const { return nullptr; }
  // The toolbar of a capture window leaves the screen while the window is
  // hidden for a grab or an alert, and comes back with it.
  virtual void orderToolbarOut(OverlayWindow&) {}
  virtual void orderToolbarFront(OverlayWindow&) {}
  // The X key while the watermark action is active: the next preset.
  virtual void cycleActiveWatermark(OverlayView&) {}
  // Shows the toolbar's whiteboard controls, with the whiteboard's background colour.
  virtual void showWhiteboardControls(OverlayView&) {}
  // The view's tool state, or what the toolbar shows of the capture (the
  // whiteboard's background colour, ...), changed: the toolbar is told it again.
  virtual void toolStateChanged(OverlayView&) {}
  // Highlights an action in the tool state and shows it on the toolbar.
  virtual void setActiveAction(OverlayView&, annotation::ToolbarActionId action) { (void)action; }
  // Switches to an annotation tool as its toolbar button does.
  virtual void activateAnnotationTool(OverlayView&, int tool) { (void)tool; }
  // The sticker chosen in the toolbar (null when none) and its picker.
  virtual QImage selectedStickerImage(const OverlayView&) const { return {}; }
  virtual void setStickerPickerVisible(OverlayView&, bool visible) { (void)visible; }
  // The personal watermark a new capture starts with: whether it is on and a
  // copy of the presets of the shared watermark settings.
  virtual std::pair<bool, QList<annotation::VexmoraWatermarkPreset>> watermarkAtCaptureStart() const { return {}; }
  // The decoded picture of an image preset, decoded once per capture; null
  // for text presets and pictures that do not decode.
  virtual QImage cachedImageForWatermarkPreset(const OverlayView&, const annotation::VexmoraWatermarkPreset&) { return {}; }
};

// Delivering a finished capture (copy, save, pin, history) or, for the
// interactive output, showing the toolbar.
class CaptureOutput {
 public:
  virtual ~CaptureOutput() = default;
  virtual void completeAutomationOutput(OverlayView&) {}
  // A finished scrolling capture's long image sent to an AutomationOutput
  // (1 copy, 2 save, 3 pin, 4 history); `done` reports whether it arrived
  // (the history answers later). On success the capture windows close.
  virtual void deliverLongCapture(OverlayView&, const QImage& image, int64_t output, std::function<void(bool)> done) {
    (void)image; (void)output;
    if (done) done(false);
  }
};

// Highlighting the window or interface element under the pointer.
class HoverRecognition {
 public:
  virtual ~HoverRecognition() = default;
  virtual void mouseMoved(OverlayView&, QPointF documentPoint) { (void)documentPoint; }
  // The element recogniser's pending request is dropped.
  virtual void cancelPendingRequest(OverlayView&) {}
  // The window of another application under the pointer, in view
  // coordinates; empty when there is none.
  virtual QRectF windowViewRectUnderPointer(OverlayView&) { return {}; }
  // The diagnostics' probe: the window of another application under a point
  // (Qt global coordinates) and the element the view's recogniser finds in
  // it, answered with the owner's process id and both rectangles in global
  // display coordinates (0 and empty rectangles when there is nothing).
  using DebugRecognitionCompletion =
      std::function<void(int32_t processIdentifier, QRectF windowRect, QRectF elementRect)>;
  virtual void debugRecognizeUIElementAtScreenLocation(OverlayView&, QPointF qtGlobalPoint,
                                                       DebugRecognitionCompletion completion) {
    (void)qtGlobalPoint;
    if (completion) completion(0, {}, {});
  }
};

// The colour HUD beside the pointer and the shortcut guide.
class ColorPickerHud {
 public:
  virtual ~ColorPickerHud() = default;
  virtual void hideColorPickerHud(OverlayView&) {}
  virtual void updateColorPickerHud(OverlayView&) {}
  // True when the HUD took the wheel event (Shift held: the crosshair tone).
  virtual bool handleAppearanceScrollEvent(OverlayView&, const QWheelEvent&) { return false; }
  virtual void showInitialShortcutHud(OverlayView&) {}
  // The copy key: true when the HUD put its colour on the clipboard (hex,
  // then RGB on a quick second press); false leaves the key to other rules.
  virtual bool handleCopyKey(OverlayView&) { return false; }
  // The HUD is on screen with a colour (arrow keys then move the pointer).
  virtual bool isColorPickerHudVisible(const OverlayView&) const { return false; }
  // Arrow key codes 123 left, 124 right, 125 down, 126 up move the pointer
  // and the HUD by one device pixel.
  virtual void nudgeColorPickerPointerForDirection(OverlayView&, int keyCode) { (void)keyCode; }
  // Puts the pointer and the HUD on selection handle 0..7.
  virtual void moveCursorAndColorHudToResizeAnchor(OverlayView&, int handleIndex) { (void)handleIndex; }
};

// The panel of the timed, GIF and scrolling captures and the live modes.
class CapturePanel {
 public:
  virtual ~CapturePanel() = default;
  virtual void showCapturePanel(OverlayWindow&) {}
  virtual void dismissCapturePanel(OverlayWindow&) {}
  virtual void closeCapturePanel(OverlayWindow&) {}
  virtual void stopLiveModes(OverlayView&) {}  // timers, monitors, recorder of a live mode
  // A GIF recorder of this view, if any, finishes its file and is dropped.
  virtual void finishGifRecording(OverlayView&) {}
};

// The inline editor of text items.
class InlineTextEditor {
 public:
  virtual ~InlineTextEditor() = default;
  virtual bool isOpen(const OverlayView&) const { return false; }
  virtual void cancelTextEditor(OverlayView&) {}
  virtual void commitTextEditor(OverlayView&) {}
  // Places the open editor again over its text (after a zoom or a pan).
  virtual void updateTextEditorHeight(OverlayView&) {}
  // An input method is composing text in the editor (its candidate window is
  // up): no capture window is raised meanwhile.
  virtual bool isComposing(const OverlayView&) const { return false; }
  // The capture view holds the keyboard grab: while the editor is open the
  // view hands every key to it. True when the editor took the key.
  virtual bool forwardKeyEvent(OverlayView&, QKeyEvent* event) { (void)event; return false; }
  // The open editor's text has a use for the key now (a selection to copy,
  // typing to undo): a shortcut of the capture stays with the text then.
  virtual bool usesKey(const OverlayView&, const QKeyEvent& event) const { (void)event; return false; }
};

// What the annotation interaction keeps for one capture view: its editor over
// the view's items, tools and edit session. The view owns it from its making
// to its teardown and calls the editor directly (OverlayView::annotationEditor).
// An editor call may be what ends the capture (a key that closes it while a
// text is edited), so a session let go is told so at once and freed only on
// the next turn of the event loop, or with the view.
class AnnotationEditSession {
 public:
  virtual ~AnnotationEditSession() = default;
  // The view let it go: nothing it does from now on reaches the view.
  virtual void release() {}
  virtual annotation::AnnotationEditor& editor() = 0;
};

// The pointer work of the annotation editor inside the selection that is more
// than one call of the editor, and the making of a view's edit session.
class AnnotationInteraction {
 public:
  virtual ~AnnotationInteraction() = default;
  // True when the drag continued an item interaction.
  virtual bool continueItemDrag(OverlayView&, QPointF documentPoint) { (void)documentPoint; return false; }
  virtual void beginAnnotation(OverlayView&, QPointF documentPoint) { (void)documentPoint; }
  // The release of a press the editor started (hit testing of the items).
  virtual bool handleMouseUp(OverlayView&, QPointF documentPoint) { (void)documentPoint; return false; }
  virtual void closeOcrResultPanel(OverlayView&) {}
  // A key the capture window's keyboard map left to the standard handling.
  virtual bool keyDown(OverlayView&, const QKeyEvent&) { return false; }
  // The pointer moving without a button: which handle of the picked item it is over.
  virtual void pointerMoved(OverlayView&, QPointF documentPoint) { (void)documentPoint; }
  // Adds to the view's drawing what only the editor holds (mosaic previews,
  // the corner-radius read-out, decoded watermark images).
  virtual void completeRenderSnapshot(const OverlayView&, annotation::RenderSnapshot&) {}
  // The edit session of a new view (none: the view has no editor).
  virtual std::unique_ptr<AnnotationEditSession> openEditSession(OverlayView&) { return nullptr; }
  // A changed whiteboard background: the view drawn again and the mosaic
  // previews made anew over it.
  virtual void updateWhiteboardSnapshot(OverlayView&) {}
  // The corner-radius readout stays 3 s more after its label was copied.
  virtual void restartCornerReadoutTimer(OverlayView&) {}
  // The outline of the mosaic brush (or the eraser) at a document point inside
  // the selection, and its removal when the pointer leaves for something else.
  virtual void showBrushIndicator(OverlayView&, QPointF documentPoint, bool eraser) { (void)documentPoint; (void)eraser; }
  virtual void clearBrushIndicator(OverlayView&) {}
};

// Text recognition over the selection: the OCR result panel, the drag that
// selects recognised text and its highlight.
class CaptureTextRecognition {
 public:
  virtual ~CaptureTextRecognition() = default;
  virtual void closeOcrResultPanel(OverlayView&) {}
  virtual void updateOcrTextHighlight(OverlayView&) {}
  virtual void finishOcrTextSelection(OverlayView&) {}
  // Drawn over the selection chrome (widget coordinates, y down).
  virtual void paintOcrTextHighlight(OverlayView&, QPainter&) {}
  // The capture holds the keyboard: keys meant for the result panel go there.
  virtual bool handlePanelKey(OverlayView&, const QKeyEvent&) { return false; }
  // A press on the capture view: keys are the capture's again.
  virtual void viewPressed(OverlayView&) {}
  virtual bool panelContainsScreenPoint(const OverlayView&, QPointF screenPoint) const {
    (void)screenPoint;
    return false;
  }
};

// The wheel of a scrolling capture that waits for the user's first scroll,
// and the outputs asked for while one runs.
class ScrollingCaptureInput {
 public:
  virtual ~ScrollingCaptureInput() = default;
  // Deltas in the wheel's sign (negative turns towards the end). True when taken.
  virtual bool handleManualWheel(OverlayView&, double deltaX, double deltaY) {
    (void)deltaX; (void)deltaY;
    return false;
  }
  // Ends the running capture and copies, saves or pins the long image so
  // far. False when none runs.
  virtual bool finishWith(OverlayView&, annotation::ToolbarActionId output) {
    (void)output;
    return false;
  }
};

struct OverlayCollaborators {
  std::shared_ptr<CaptureToolbar> toolbar = std::make_shared<CaptureToolbar>();
  std::shared_ptr<CaptureOutput> output = std::make_shared<CaptureOutput>();
  std::shared_ptr<HoverRecognition> hover = std::make_shared<HoverRecognition>();
  std::shared_ptr<ColorPickerHud> colorPicker = std::make_shared<ColorPickerHud>();
  std::shared_ptr<CapturePanel> capturePanel = std::make_shared<CapturePanel>();
  std::shared_ptr<InlineTextEditor> textEditor = std::make_shared<InlineTextEditor>();
  std::shared_ptr<AnnotationInteraction> annotations = std::make_shared<AnnotationInteraction>();
  std::shared_ptr<CaptureTextRecognition> textRecognition = std::make_shared<CaptureTextRecognition>();
  std::shared_ptr<ScrollingCaptureInput> scrollingCapture = std::make_shared<ScrollingCaptureInput>();
};

// The seams of the capture a view or a window shows, kept from its start to
// its end; once it is over, the null implementations, which change nothing.
// A function that may end the capture midway holds a copy, not the reference.
const OverlayCollaborators& captureSeams(const OverlayView& view);
const OverlayCollaborators& captureSeams(const OverlayWindow& window);

}  // namespace vex::capture
