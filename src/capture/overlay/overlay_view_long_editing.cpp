// Long-image editing on the capture view: the capture window shrinks to the
// captured region and shows one window's worth of the long image, which the
// wheel scrolls; annotations live on the visible part and move with it.
#include "capture/overlay/state/long_editing_viewport.h"
#include "capture/overlay/overlay_canvas.h"
#include "capture/overlay/overlay_seams.h"
#include "capture/overlay/overlay_view.h"
#include "capture/overlay/overlay_window.h"

#include "capture/grab/screen_capture.h"
#include "platform/base/system_log.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QWheelEvent>

#include <cmath>

namespace vex::capture {

namespace {

// A wheel notch scrolls as many lines as the desktop asks for; a line is this many points.
constexpr double kWheelLinePoints = 16.0;
// The scroller's value runs over this many steps from the document's start to its end.
constexpr int kScrollerSteps = 10000;
// Thickness of the scroller when the style names none.
constexpr int kScrollerFallbackThickness = 14;

}  // namespace

QImage OverlayView::captureLiveSelectionImage() {
  const QRectF rect = selectedRectInScreenCoordinates();
  hideOverlayWindows();
  // The windows must really be gone from the screen before it is read.
  QEventLoop settle;
  QTimer::singleShot(100, &settle, &QEventLoop::quit);
  settle.exec();
  QImage image = captureScreenRect(rect);
  if (image.isNull()) {
    platform::logLine(QStringLiteral("选区截图失败: rect={{%1, %2}, {%3, %4}}")
                          .arg(rect.x())
                          .arg(rect.y())
                          .arg(rect.width())
                          .arg(rect.height())
                          .toStdString());
    reshowOverlayWindowsAfterCapture();
  }
  return image;
}

bool OverlayView::beginLongImageEditing(const QImage& image) {
  auto& live = state_.live;
  if (image.isNull() || !selectionIsUsable(live.liveCaptureRect) || !parentWindow_) return false;
  auto& r = resources_;
  if (!r.snapshotHostView) {
    auto* host = new VexmoraLayerHostView(this, [this](QPainter& p) {
      const QImage& longImage = resources_.longEditingImage;
      if (!state_.live.longEditingActive || longImage.isNull() || !parentWindow_) return;
      const QRectF selection = parentWindow_->state().selectedRect();
      const QRectF contents =
          longEditingContentsRect(state_.live.longEditingScrollOffset, state_.live.longEditingDocumentSize,
                                  selection.size());
      const QRectF source = longEditingSourcePixels(contents, QSizeF(longImage.size()));
      // The shown part is stretched over the selection (the document may be shorter than it).
      p.setRenderHint(QPainter::SmoothPixmapTransform);
      p.drawImage(widgetRectForViewRect(selection), longImage, source);
    });
    host->setGeometry(rect());
    host->lower();  // below every chrome and canvas view
    host->show();
    r.snapshotHostView = host;
  }
  if (!r.snapshotHostView) return false;

  for (OverlayWindow* other : OverlayWindow::openWindows())
    if (other != parentWindow_) other->closeCapture();
  parentWindow_->setFrameInScreenPoints(live.liveCaptureRect);
  QSizeF viewSize = size();
  if (state_.pinned.editingPinnedArtifact && state_.pinned.pinnedEditingLogicalSize.width() > 0 &&
      state_.pinned.pinnedEditingLogicalSize.height() > 0) {
    viewSize = state_.pinned.pinnedEditingLogicalSize;
    resize(viewSize.toSize());
  }
  r.snapshotHostView->setGeometry(rect());
  parentWindow_->state().setSelectedRect(viewBounds());

  const double ppp = longEditingPixelsPerPoint(QSizeF(image.size()), viewSize, live.longScrollHorizontal,
                                               parentWindow_->devicePixelRatioF());
  r.longEditingImage = image;
  live.longEditingPixelsPerPoint = ppp;
  live.longEditingDocumentSize = longEditingDocumentSize(QSizeF(image.size()), ppp,
                                                         state_.pinned.pinnedEditingLogicalSize,
                                                         state_.pinned.editingPinnedArtifact);
  // A vertical image opens at its top; offsets grow upwards from the bottom.
  live.longEditingScrollOffset =
      longEditingInitialOffset(live.longEditingDocumentSize, parentWindow_->state().selectedRect().size(),
                               live.longScrollHorizontal);
  live.longEditingActive = true;

  updateLongEditingViewport();
  refreshSelectionOverlay();
  auto& toolbar = *captureSeams(*this).toolbar;
  toolbar.showToolbar(*this);
  return live.longEditingActive && toolbar.hasToolbarWindow(*this);
}

void OverlayView::updateLongEditingViewport() {
  const auto& live = state_.live;
  if (!live.longEditingActive || resources_.longEditingImage.isNull() || live.longEditingDocumentSize.isEmpty()) return;
  if (resources_.snapshotHostView) resources_.snapshotHostView->update();
  updateLongEditingScroller();
  if (annotationCanvas_) annotationCanvas_->setNeedsDisplay(true);
}

void OverlayView::updateLongEditingScroller() {
  auto* bar = qobject_cast<QScrollBar*>(resources_.longEditingScroller.data());
  const auto& live = state_.live;
  if (state_.pinned.editingPinnedArtifact) {
    // Inside its pin the document has the pin's size: nothing to scroll.
    if (bar) bar->deleteLater();
    resources_.longEditingScroller = nullptr;
    return;
  }
  const QRectF selection = parentWindow_ ? parentWindow_->state().selectedRect() : QRectF();
  if (!live.longEditingActive || !selectionIsUsable(selection)) {
    if (bar) bar->hide();
    return;
  }
  const bool horizontal = live.longScrollHorizontal;
  if (!bar) {
    bar = new QScrollBar(horizontal ? Qt::Horizontal : Qt::Vertical, this);
    bar->setObjectName(QStringLiteral("longEditingScroller"));
    bar->setRange(0, kScrollerSteps);
    bar->setFocusPolicy(Qt::NoFocus);
    connect(bar, &QAbstractSlider::actionTriggered, this, [this](int action) { longEditingScrollerChanged(action); });
    resources_.longEditingScroller = bar;
  }
  bar->setOrientation(horizontal ? Qt::Horizontal : Qt::Vertical);
  int thickness = bar->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, bar);
  if (thickness <= 0) thickness = kScrollerFallbackThickness;
  const QRect edge = widgetRectForViewRect(selection).toAlignedRect();
  bar->setGeometry(horizontal ? QRect(edge.left(), edge.bottom() + 1 - thickness, edge.width(), thickness)
                              : QRect(edge.right() + 1 - thickness, edge.top(), thickness, edge.height()));
  const LongEditingScrollerState s =
      longEditingScrollerState(live.longEditingScrollOffset, live.longEditingDocumentSize, selection.size(), horizontal);
  if (!s.enabled) {
    bar->setEnabled(false);
    bar->hide();
    return;
  }
  const QSignalBlocker block(bar);
  // The page step sets the knob's share of the track.
  const double share = std::clamp(s.knobProportion, 0.0, 0.999);
  bar->setPageStep(std::max(1, int(std::lround(kScrollerSteps * share / (1.0 - share)))));
  bar->setValue(int(std::lround(s.value * kScrollerSteps)));
  bar->setEnabled(true);
  bar->show();
  bar->raise();
}

void OverlayView::longEditingScrollerChanged(int sliderAction) {
  auto* bar = qobject_cast<QScrollBar*>(resources_.longEditingScroller.data());
  const auto& live = state_.live;
  if (!bar || !live.longEditingActive || !parentWindow_) return;
  captureSeams(*this).textEditor->commitTextEditor(*this);
  LongEditingScrollerPart part = LongEditingScrollerPart::Knob;
  if (sliderAction == QAbstractSlider::SliderPageStepSub) part = LongEditingScrollerPart::PageTowardsStart;
  if (sliderAction == QAbstractSlider::SliderPageStepAdd) part = LongEditingScrollerPart::PageTowardsEnd;
  const double value = double(bar->sliderPosition()) / kScrollerSteps;
  applyLongEditingScrollOffset(longEditingOffsetForScroller(live.longEditingScrollOffset, part, value,
                                                            live.longEditingDocumentSize,
                                                            parentWindow_->state().selectedRect().size(),
                                                            live.longScrollHorizontal));
  // The slider goes where the offset went, not where the press alone would put it.
  const LongEditingScrollerState s = longEditingScrollerState(
      live.longEditingScrollOffset, live.longEditingDocumentSize, parentWindow_->state().selectedRect().size(),
      live.longScrollHorizontal);
  const QSignalBlocker block(bar);
  bar->setSliderPosition(int(std::lround(s.value * kScrollerSteps)));
}

void OverlayView::applyLongEditingScrollOffset(QPointF offset) {
  auto& live = state_.live;
  if (!live.longEditingActive || !parentWindow_) return;
  const QPointF clamped =
      clampLongEditingOffset(offset, live.longEditingDocumentSize, parentWindow_->state().selectedRect().size());
  if (clamped == live.longEditingScrollOffset) {
    updateLongEditingScroller();
    return;
  }
  const QPointF moveBy = live.longEditingScrollOffset - clamped;
  live.longEditingScrollOffset = clamped;
  // The annotations sit on the image: they travel with it.
  state_.model.offsetAnnotationsByDelta(moveBy);
  updateLongEditingViewport();
  refreshSelectionOverlay();
}

void OverlayView::scrollLongEditingViewportWithEvent(const QWheelEvent& event) {
  const auto& live = state_.live;
  if (!live.longEditingActive || !parentWindow_ || event.phase() == Qt::ScrollMomentum) return;
  // An open text stays where it was typed: the edit ends before the image moves.
  captureSeams(*this).textEditor->commitTextEditor(*this);
  // Touchpads give points; a wheel notch scrolls the desktop's line count.
  const QPointF points = !event.pixelDelta().isNull()
                             ? QPointF(event.pixelDelta())
                             : QPointF(event.angleDelta()) / 120.0 * QApplication::wheelScrollLines() * kWheelLinePoints;
  const double delta = live.longScrollHorizontal && std::abs(points.x()) > 0.0001 ? points.x() : points.y();
  applyLongEditingScrollOffset(longEditingOffsetAfterWheel(live.longEditingScrollOffset, delta, live.longScrollHorizontal,
                                                           live.longEditingDocumentSize,
                                                           parentWindow_->state().selectedRect().size()));
}

void OverlayView::hideSelectionChromeLayers() {
  if (chromeHostView_) chromeHostView_->hide();
}

}  // namespace vex::capture
