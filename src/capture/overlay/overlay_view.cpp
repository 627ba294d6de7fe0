/*
 * Builds a capture's view out of stacked surfaces and keeps them in step with one editing state.
 * The view itself paints the snapshot or the whiteboard, the canvas above it calls back for the
 * annotations, and the chrome host on top calls back for dimming, border and size label. A changed
 * selection goes through refreshSelectionOverlay(), which places the canvas before it schedules
 * the paints. Toolbar, HUD, text editor and recognition are reached through the capture's seams.
 * Teardown can run ahead of the destructor, so later code has to cope with a null canvas, preview
 * layer or session.
 */
#include "capture/overlay/overlay_view.h"
#include "annotation/editor/annotation_editor.h"

#include "annotation/render/annotation_renderer.h"
#include "annotation/model/toolbar_preferences_file.h"
#include "annotation/render/edit_session_snapshot.h"
#include "annotation/render/render_mapping.h"
#include "app/text/localized_text.h"
#include "capture/overlay/overlay_canvas.h"
#include "capture/overlay/overlay_seams.h"
#include "capture/overlay/overlay_window.h"
#include "capture/overlay/hud/hint_placement.h"
#include "capture/overlay/hud/mode_indicator_window.h"
#include "capture/selection/selection_chrome_painter.h"
#include "platform/screen/coordinate_spaces.h"
#include "platform/base/process_memory.h"

#include <QBackingStore>
#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QPalette>
#include <QScreen>

#include <algorithm>

namespace vex::capture {

namespace {

// Lightness runs from 0 to 255 and is split in the middle: a grey of 32 counts as dark, one of 240
// as light.
bool darkAppearance() {
  // A dark window colour in the application palette is the dark appearance.
  return QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
}


}  // namespace

OverlayView::OverlayView(OverlayWindow* parentWindow, const QRectF& frame, const QImage& desktopSnapshot,
                         const OverlayCollaborators& seams)
    : QWidget(parentWindow), parentWindow_(parentWindow), snapshot_(desktopSnapshot) {
  // The toolbar lends the shared watermark settings: on or off, and a copy of the presets.
  const auto [watermarkEnabled, watermarkPresets] = seams.toolbar->watermarkAtCaptureStart();
  state_ = makeInitialOverlayViewState(annotation::readToolbarPreferencesFile(), watermarkEnabled, watermarkPresets,
                                       darkAppearance());
  // Opened once state_ is filled and before the canvas is made, so an implementation finds the
  // tools and items in place but must not expect a canvas yet.
  editSession_ = seams.annotations->openEditSession(*this);
  setGeometry(frame.toAlignedRect());
  // Tells Qt not to clear the view before a paint. That holds only with a snapshot, which covers
  // the whole view; without one the view has transparent parts to show.
  setAttribute(Qt::WA_OpaquePaintEvent, !snapshot_.isNull());
  // Moves without a pressed button arrive only with tracking on; highlighting under the pointer
  // depends on them.
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);

  whiteboardContentView_ = new VexmoraWhiteboardContentView(this);
  whiteboardContentView_->setGeometry(rect());
  annotationCanvas_ = new VexmoraAnnotationCanvasView(whiteboardContentView_);
  annotationCanvas_->setOverlayView(this);
  // Made after the whiteboard container, so Qt stacks it above the canvas: border and dimming lie
  // over the annotations.
  chromeHostView_ = new VexmoraLayerHostView(this, [this](QPainter& p) { paintSelectionChrome(p); });
  chromeHostView_->setGeometry(rect());
  shellPreviewLayer_ = std::make_unique<ShellPreviewLayer>();
  refreshSelectionOverlay();
}

OverlayView::~OverlayView() { teardownResources(); }

// Null just lets the current session go. The first release in a turn of the event loop queues the
// clearing and later ones join the same list: two swaps in a row queue one call that frees both
// sessions. If the view dies first, Qt drops the queued call and the list goes with the view.
void OverlayView::setEditSession(std::unique_ptr<AnnotationEditSession> session) {
  if (editSession_) {
    editSession_->release();
    if (releasedEditSessions_.empty())
      QMetaObject::invokeMethod(this, [this] { releasedEditSessions_.clear(); }, Qt::QueuedConnection);
    releasedEditSessions_.push_back(std::move(editSession_));
  }
  editSession_ = std::move(session);
}

// Opens a session on demand, but not while a released one still waits to be freed: a caller deep
// inside an editor call then gets that old editor instead of starting a new session. Null when the
// seams offer no editor, so callers must check.
annotation::AnnotationEditor* OverlayView::annotationEditor() {
  if (!editSession_ && releasedEditSessions_.empty())
    editSession_ = captureSeams(*this).annotations->openEditSession(*this);
  AnnotationEditSession* session = editSession_ ? editSession_.get() : releasedEditSession();
  return session ? &session->editor() : nullptr;
}

OverlayWindow* OverlayView::parentWindow() const { return parentWindow_.data(); }

// The capture counts only while this view is its current one; a view that is not gets null even
// though its window still has a capture.
Capture* OverlayView::capture() const {
  Capture* c = parentWindow_ ? parentWindow_->capture() : nullptr;
  return c && &c->view() == this ? c : nullptr;
}

QRectF OverlayView::viewBounds() const { return QRectF(0, 0, width(), height()); }

QPointF OverlayView::viewPointForWidgetPoint(QPointF widgetPoint) const {
  return platform::widgetPointToView(widgetPoint, height());
}

QRectF OverlayView::widgetRectForViewRect(const QRectF& viewRect) const {
  return platform::viewRectToWidget(viewRect, height());
}

QPointF OverlayView::flipPointToCG(QPointF viewPoint) const { return flipPointToTopLeft(viewPoint, height()); }

// View and screen points both have y up, so a shift is enough. topLeft() is the corner with the
// smallest coordinates: with the window's frame at (1920, 0), a selection at (100, 50) lands at
// (2020, 50).
QRectF OverlayView::selectedRectInScreenCoordinates() const {
  if (!parentWindow_) return {};
  return parentWindow_->state().selectedRect().translated(parentWindow_->frameInScreenPoints().topLeft());
}

QRectF OverlayView::convertScreenRectToView(const QRectF& displayRect) const {
  if (!parentWindow_ || !parentWindow_->targetScreen()) return {};
  const QRectF frame = parentWindow_->frameInScreenPoints();
  const QRectF bounds = platform::qtGlobalToDisplayRect(QRectF(parentWindow_->targetScreen()->geometry()));
  return screenRectToViewRect(displayRect, frame, bounds).value_or(QRectF());
}

// Undoes the pan, then the zoom: with offset (100, 50) and scale 2, view point (300, 250) is
// document point (100, 100). A scale of zero or less counts as 1, which avoids a division by zero.
// Outside the whiteboard both spaces are the same.
QPointF OverlayView::documentPointForViewPoint(QPointF viewPoint) const {
  if (!state_.whiteboard.configured) return viewPoint;
  const double s = state_.whiteboard.scale > 0 ? state_.whiteboard.scale : 1.0;
  return (viewPoint - state_.whiteboard.viewportOffset) / s;
}

void OverlayView::layoutAnnotationCanvas() {
  if (!annotationCanvas_ || !parentWindow_) return;
  annotationCanvas_->setViewFrame(toQRectF(annotationCanvasFrame(chromeInput())));
}

// Compares first and leaves the canvas alone when its frame is the same, unlike
// layoutAnnotationCanvas(), which sets it every time.
void OverlayView::layoutAnnotationCanvasIfNeeded() {
  if (!annotationCanvas_ || !parentWindow_) return;
  const QRectF frame = toQRectF(annotationCanvasFrame(chromeInput()));
  if (frame != annotationCanvas_->viewFrame()) annotationCanvas_->setViewFrame(frame);
}

// To be called after a change to what the selection shows. The updates only schedule paints, so
// several calls in one turn merge into one paint, while canvas and preview are already in place
// when it runs.
void OverlayView::refreshSelectionOverlay() {
  layoutAnnotationCanvas();
  updateShellChromePreview();
  if (chromeHostView_) chromeHostView_->update();
  update();
  // The usage guide steps aside from the selection as it changes.
  if (ModeIndicatorWindow* indicator = parentWindow_ ? parentWindow_->existingModeIndicator() : nullptr)
    indicator->setSelectionMarks(selectionMarksForHints());
}

// The rectangles hints should keep clear of, in Qt global coordinates. An edited pin claims its
// whole window, the whiteboard claims nothing, and otherwise the selection and its size label
// count.
std::vector<QRectF> OverlayView::selectionMarksForHints() const {
  if (!parentWindow_) return {};
  const QRectF frame = parentWindow_->frameInScreenPoints();
  if (state_.pinned.editingPinnedArtifact) return {platform::screenRectToQtGlobal(frame)};
  if (state_.whiteboard.configured) return {};  // the board is the whole screen, hints lie on it
  const auto toGlobal = [&](const PlaneRect& viewRect) {
    return platform::screenRectToQtGlobal(toQRectF(viewRect).translated(frame.topLeft()));
  };
  const auto box = [](const QRectF& r) { return HintBox{r.x(), r.y(), r.width(), r.height()}; };
  const SelectionChromeInput input = chromeInput();
  SelectionMarks marks;
  const auto& live = state_.live;
  const PlaneRect selected = input.shape.selectedRect;
  // A live capture's rectangle is already in screen points, so it is converted directly; the
  // selection below is in view points and first needs the window's origin added.
  if ((live.gifCaptureActive || live.longCaptureActive) && !live.liveCaptureRect.isEmpty()) {
    marks.selection = box(platform::screenRectToQtGlobal(live.liveCaptureRect));
  } else if (input.shape.isDragging || selected.hasMinimumSize(2)) {
    // The drag's rectangle, or the selection (not a window under the pointer).
    const PlaneRect shown = selectionChromeRect(input);
    if (shown.hasMinimumSize(2)) marks.selection = box(toGlobal(shown.standardized()));
  }
  const SelectionReadout readout = selectionReadoutContent(input);
  // Without a selection mark the label is left out too, as when the chrome only highlights a
  // window under the pointer.
  if (readout.visible && !marks.selection.empty()) {
    const QString text = selectionReadoutText(readout);
    if (const auto label = selectionReadoutFrameForView(readout, text, PlaneSize{double(width()), double(height())}))
      marks.sizeLabel = box(toGlobal(*label));
  }
  std::vector<QRectF> out;
  for (const HintBox& b : selectionKeepClear(marks)) out.emplace_back(b.x, b.y, b.width, b.height);
  return out;
}

// The children follow no Qt layout and are sized by hand. The canvas frame counts y from the
// bottom, so a new height moves it within the widget even when the selection stays put.
void OverlayView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (whiteboardContentView_) whiteboardContentView_->setGeometry(rect());
  if (chromeHostView_) chromeHostView_->setGeometry(rect());
  layoutAnnotationCanvas();
  // The preview layer has the view's size.
  updateShellChromePreview();
}

void OverlayView::paintEvent(QPaintEvent* event) {
  // A new window's backing store is screen-sized and untouched: its pages are
  // mapped in one go before the first paint writes every one of them.
  // A paint into a hint's picture of what lies under it is not the window's own.
  const bool ownPaint = !paintingForBackdrop_;
  if (ownPaint && snapshotPaints_ == 0 && window() && window()->backingStore()) {
    QPaintDevice* device = window()->backingStore()->paintDevice();
    if (device && device->devType() == QInternal::Image) {
      const auto* image = static_cast<const QImage*>(device);
      // constBits() does not detach, so the address is that of the store's own pixels and not of a
      // fresh copy.
      platform::prefaultWritableMemoryInHugePages(const_cast<uchar*>(image->constBits()), size_t(image->sizeInBytes()));
    }
  }
  QPainter p(this);
  const QRect dirty = event->rect();
  if (!snapshot_.isNull()) {
    // The snapshot holds device pixels; drawn into the whole view it lands one
    // image pixel per device pixel. Where those are the view's own pixels it is
    // drawn at its place rather than into a rectangle: the same pixels, copied
    // row by row instead of going through the painter's scaling path.
    if (snapshot_.size() == size() && snapshot_.devicePixelRatio() == 1.0 &&
        p.deviceTransform().type() <= QTransform::TxTranslate) {
      p.drawImage(QPointF(0, 0), snapshot_);
    } else {
      // Taken on scaled screens, for example when a 3840 x 2160 snapshot fills a 1920 x 1080 view
      // at ratio 2.
      p.drawImage(QRectF(rect()), snapshot_);
    }
  } else {
    // Source mode replaces what is there. Drawing transparent in the usual mode would change
    // nothing and leave the previous picture standing.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.fillRect(dirty, Qt::transparent);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
  }
  if (state_.whiteboard.configured) {
    // The board is filled opaque whatever the top byte of the stored colour holds, so the snapshot
    // underneath cannot show through.
    p.fillRect(dirty, QColor::fromRgb(state_.whiteboard.backgroundColor | 0xFF000000u));
    // The source image where the viewport puts it (view y up, widget y down).
    if (!resources_.whiteboardSourceImage.isNull()) {
      const QRectF v = whiteboardSourceViewRect();
      p.setRenderHint(QPainter::SmoothPixmapTransform);
      // The flip takes the rectangle's upper edge: in a view 600 high, y 100 with height 50 has
      // its bottom() at 150 and starts at widget y 450.
      p.drawImage(QRectF(v.x(), height() - v.bottom(), v.width(), v.height()), resources_.whiteboardSourceImage);
    }
  }
  // The count tells the prefault above and wholeScreenDimBeforeFirstPaint() that the first real
  // paint is over. The callback runs on every such paint, not just the first, and while the
  // painter is still open.
  if (ownPaint && !snapshot_.isNull()) {
    ++snapshotPaints_;
    if (snapshotPainted_) snapshotPainted_(this);
  }
}

// grab() paints the view and its children before it returns, so the flag covers exactly those
// paints. They do not count as the window's first paint and do not reach the snapshot callback.
QImage OverlayView::grabForBackdrop(const QRect& viewRect) {
  paintingForBackdrop_ = true;
  QImage picture = grab(viewRect).toImage();
  paintingForBackdrop_ = false;
  return picture;
}

// Gives a colour only while one flat tone describes the dimming of the coming first paint: a
// frozen snapshot, no usable selection, no whiteboard and nothing painted yet. Every other case
// gives nullopt.
std::optional<QColor> OverlayView::wholeScreenDimBeforeFirstPaint() const {
  if (snapshot_.isNull() || snapshotPaints_ > 0 || !parentWindow_ || state_.whiteboard.configured) return std::nullopt;
  const auto& windowState = parentWindow_->state();
  if (!modeNeedsFrozenSnapshot(windowState.shape.currentMode) || selectionIsUsable(windowState.selectedRect()))
    return std::nullopt;
  const SelectionChrome chrome = buildSelectionChrome(chromeInput());
  // One subpath: the view's bounds with no hole (no highlighted window yet).
  const auto& elements = chrome.dimPath.elements();
  // Each subpath begins with one MoveTo. A highlighted window cuts a hole and makes the count 2,
  // and a flat colour would then darken that window as well.
  const auto subpaths = std::count_if(elements.begin(), elements.end(), [](const auto& e) {
    return e.type == annotation::PathElementType::MoveTo;
  });
  if (chrome.dimAlpha <= 0 || subpaths != 1) return std::nullopt;
  return QColor::fromRgbF(0, 0, 0, chrome.dimAlpha);
}

void OverlayView::paintSelectionChrome(QPainter& p) {
  if (!parentWindow_) return;
  const SelectionChromeInput input = chromeInput();
  SelectionChrome chrome = buildSelectionChrome(input);
  // The device frame's live preview lies over the dimming and under the border.
  SelectionChrome dimOnly;
  // The chrome is painted in two passes so that the device frame fits between them; the first
  // carries the dimming alone.
  dimOnly.dimPath = chrome.dimPath;
  dimOnly.dimAlpha = chrome.dimAlpha;
  dimOnly.borderVisible = false;
  vex::capture::paintSelectionChrome(p, dimOnly, height());
  if (shellPreviewLayer_ && !shellPreviewLayer_->hidden) p.drawImage(QPointF(0, 0), shellPreviewLayer_->contents);
  // Left in, the dimming would be applied twice: at alpha 0.4 the picture would keep 36 percent of
  // its brightness instead of 60.
  chrome.dimPath.clear();
  vex::capture::paintSelectionChrome(p, chrome, height());
  // Painted before the readout so the size label stays on top, and before the early return so that
  // a hidden label does not suppress the highlight.
  captureSeams(*this).textRecognition->paintOcrTextHighlight(*this, p);
  const SelectionReadout readout = selectionReadoutContent(input);
  if (!readout.visible) return;
  const QString text = selectionReadoutText(readout);
  if (const auto frame = selectionReadoutFrameForView(readout, text, PlaneSize{double(width()), double(height())}))
    paintSelectionReadout(p, text, *frame, height());
}

// The returned options hold a callback bound to this view, so they must not outlive it. Without a
// parent window the selection and mode keep their defaults.
annotation::SnapshotOptions OverlayView::snapshotOptions(annotation::SnapshotTarget target, double backingScale) {
  annotation::SnapshotOptions options;
  options.target = target;
  if (parentWindow_) {
    options.selectedRect = parentWindow_->state().selectedRect();
    options.captureMode = static_cast<int>(parentWindow_->state().shape.currentMode);
  }
  options.backingScale = backingScale;
  // Decoded once per capture, in the toolbar's cache.
  options.watermarkImage = [this](const annotation::VexmoraWatermarkPreset& preset) {
    return captureSeams(*this).toolbar->cachedImageForWatermarkPreset(*this, preset);
  };
  return options;
}

// Called with the canvas's painter. The snapshot is first gathered from the view's state and then
// completed by the annotation seam, so the seam sees the items already in it.
void OverlayView::drawAnnotationPreviewInContext(QPainter& p, QPointF offset) {
  if (!parentWindow_) return;
  annotation::RenderSnapshot snapshot = annotation::editSessionSnapshot(
      state_.model.annotations, state_.tools, state_.edit,
      snapshotOptions(annotation::SnapshotTarget::Screen, devicePixelRatioF()));
  captureSeams(*this).annotations->completeRenderSnapshot(*this, snapshot);

  std::optional<annotation::VectorPath> clip;
  const auto& whiteboard = state_.whiteboard;
  if (whiteboard.configured) {
    // Items live in document points; the canvas shows them zoomed and panned,
    // clipped to the part of the document the view shows.
    const QRectF r(documentPointForViewPoint(QPointF(0, 0)), documentPointForViewPoint(QPointF(width(), height())));
    // The clip is in document points because the painter is scaled before it is used. For an 800 x
    // 600 view with offset (100, 0) and scale 2 it runs from (-50, 0) to (350, 300).
    annotation::VectorPath path;
    path.moveTo({r.left(), r.top()});
    path.lineTo({r.right(), r.top()});
    path.lineTo({r.right(), r.bottom()});
    path.lineTo({r.left(), r.bottom()});
    path.closeSubpath();
    clip = path;
  } else {
    clip = createSelectionPathInViewCoordinates(shapeState());
  }
  // Without a selection path nothing is drawn, rather than drawing unclipped.
  if (!clip) return;
  p.save();
  // The flip needs the height of the surface being painted: the canvas can be smaller than this
  // view, whose height would shift every item.
  annotation::beginYUpPainting(p, p.device() ? p.device()->height() : 0);
  if (whiteboard.configured && whiteboard.scale > 0) p.scale(whiteboard.scale, whiteboard.scale);
  annotation::drawAnnotationPreview(p, offset, snapshot, clip);
  p.restore();
}

void OverlayView::stopCaptureTimer() { captureSeams(*this).capturePanel->stopLiveModes(*this); }

// While a colour is being picked the toolbar is not even asked, so Esc ends the picking and leaves
// an open list alone.
bool OverlayView::closeOpenPickerForEscape() {
  return !state_.edit.interaction().annotationColorPicking && captureSeams(*this).toolbar->closeOpenList(*this);
}

// Each press undoes one level: an open list, then colour picking, then the capture itself. The key
// always counts as taken. Nothing of the view is used after the windows are closed, since that may
// end it.
bool OverlayView::dismissCaptureOverlayForEscape() {
  if (closeOpenPickerForEscape()) return true;
  if (state_.edit.interaction().annotationColorPicking) {
    endColorPicking();
  } else {
    closeAllOverlayWindows();
  }
  return true;
}

void OverlayView::endColorPicking() {
  // Picking ends in the state first, so the HUD and the toolbar find it over when they are called.
  state_.edit.stopPickingColor();
  const OverlayCollaborators seams = captureSeams(*this);
  seams.colorPicker->hideColorPickerHud(*this);
  seams.toolbar->setColorPaletteVisible(*this, true);
}

// True means the caller may go on. The question covers the annotations of every open capture
// window, and this view is checked separately in case its window is not among them.
bool OverlayView::confirmDiscardAnnotations() {
  bool any = !state_.model.annotations.isEmpty();
  for (OverlayWindow* w : OverlayWindow::openWindows())
    if (w->overlayView() && !w->overlayView()->state().model.annotations.isEmpty()) any = true;
  if (!any) return true;
  const int response = runDiscardAnnotationsAlert();
  if (parentWindow_) parentWindow_->orderFront(true);
  // Only this response is consent; anything else keeps the annotations. The window has been raised
  // again by then in either case.
  return response == 1000;
}

int runDiscardAnnotationsAlert() {
  auto alert = makeOverlayAlert(app::localizedText(QStringLiteral("丢弃标注")),
                                app::localizedText(QStringLiteral("当前标注尚未保存，确定要丢弃吗？")),
                                {app::localizedText(QStringLiteral("丢弃")), app::localizedText(QStringLiteral("取消"))});
  return runOverlayAlert(alert.get());
}

// A refused question leaves everything as it was. The question is asked only if this view has
// annotations; those on other screens alone do not trigger it.
void OverlayView::resetToInitialCaptureState() {
  if (!state_.model.annotations.isEmpty() && !confirmDiscardAnnotations()) return;
  const OverlayCollaborators seams = captureSeams(*this);
  if (parentWindow_ && parentWindow_->state().shape.currentMode == kModeWhiteboard) releaseWhiteboardSource(*this);
  seams.textRecognition->closeOcrResultPanel(*this);
  // Raised so that an answer to an earlier recognition can be told from a current one; the hover
  // generation below works the same way.
  state_.ocr.ocrGeneration += 1;
  seams.hover->cancelPendingRequest(*this);
  HoverHighlightState& hover = state_.recognition.highlight;
  hover.highlightedRect = {};
  hover.recognitionTargetWindowRect = {};
  hover.recognitionTargetProcessIdentifier = 0;
  hover.recognitionTargetWindowIdentifier = 0;
  hover.pending = {};
  hover.recognitionStabilityGeneration += 1;
  hover.lastRecognitionTime = 0;
  resetEdit(EditReset::InitialCapture);
  state_.ocr.ocrToolActive = false;
  state_.ocr.translationToolRequested = false;
  state_.ocr.ocrTextSelecting = false;
  state_.edit.stopPickingColor();
  state_.edit.cancelItemBeingDrawn();
  seams.colorPicker->hideColorPickerHud(*this);
  refreshSelectionOverlay();
  // The HUD is updated only after the selection is cleared and the overlay laid out again, so it
  // reads the new state.
  seams.colorPicker->updateColorPickerHud(*this);
  if (parentWindow_) parentWindow_->orderFront(true);
}

// The rule for the given reset decides how far it goes. Annotations are cleared in every case; the
// toolbar and the open text editor go only when the selection does, and the editor is cancelled
// before the items it may be working on disappear.
void OverlayView::resetEdit(EditReset reset) {
  const EditResetRule& rule = editResetRule(reset);
  const OverlayCollaborators seams = captureSeams(*this);
  if (rule.selection) {
    if (parentWindow_) resetSelectionState(parentWindow_->state(), state_.selection, rule);
    seams.toolbar->dismissToolbar(*this);
    seams.textEditor->cancelTextEditor(*this);
  }
  clearAnnotationsForNewSelection(state_, rule.tool);
  if (rule.mosaicPreview)
    if (annotation::AnnotationEditor* editor = annotationEditor()) editor->invalidateMosaicPreview();
}

// Runs at an explicit teardown and again from the destructor, so each step has to bear repeating.
// Live modes are stopped before their resources are released.
void OverlayView::teardownResources() {
  const OverlayCollaborators seams = captureSeams(*this);
  ++teardownCount_;
  endPinnedEditingForTeardown(*this);
  seams.textRecognition->closeOcrResultPanel(*this);
  seams.hover->cancelPendingRequest(*this);
  seams.textEditor->cancelTextEditor(*this);
  stopCaptureTimer();
  // The reference is given back once per view; a second teardown must not release one that belongs
  // to another view.
  if (!escapeReferenceReturned_) {
    escapeReferenceReturned_ = true;
    releaseEscapeMonitorReference();
  }
  releaseLongCaptureResources(*this);
  state_.live.gifCaptureActive = false;
  state_.live.delayCaptureActive = false;
  setAttribute(Qt::WA_TransparentForMouseEvents, false);
  releaseGifCapture(*this);
  releaseWhiteboardSource(*this);
  state_.model.annotations.clear();
  state_.model.clearAnnotationHistory();
  // The session is told at once but stays alive until the next turn, because an editor call may be
  // what led here.
  setEditSession(nullptr);
  state_.edit.dropStrokesBeingDrawn();
  seams.colorPicker->hideColorPickerHud(*this);
  // The snapshot's pixels belong to the window; the view only drops its reference.
  snapshot_ = QImage();
  // paintSelectionChrome() tests this pointer, so a late paint simply leaves the device frame out.
  shellPreviewLayer_.reset();
  // The canvas drops its link to this view before it is deleted, and the cleared pointer makes a
  // second run and later layout calls skip it. The other child widgets are left to Qt's parent
  // ownership.
  if (annotationCanvas_) {
    annotationCanvas_->releaseRenderResources();
    delete annotationCanvas_;
    annotationCanvas_ = nullptr;
  }
}

}  // namespace vex::capture

// The meta-object code of this file's classes, compiled with it: no unit of its own.
#include "moc_overlay_view.cpp"
