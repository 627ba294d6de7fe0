/*
 * Paints over a capture through child widgets that let the mouse through: one runs a paint
 * function it was given, one holds a zoom and pan transform, and one has the overlay view draw the
 * annotations. The canvas remembers its frame untransformed; placing it maps that frame through
 * the container's transform, converts it to widget coordinates and checks the contents scale
 * again. A new transform on the container therefore places its direct child canvases anew.
 */
#include "capture/overlay/overlay_canvas.h"

#include "capture/overlay/overlay_view.h"
#include "platform/screen/coordinate_spaces.h"

#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace vex::capture {

namespace {
bool positiveFinite(double v) { return std::isfinite(v) && v > 0; }
}  // namespace

double canvasContentsScale(double windowScale, double screenScale, const QTransform* t) {
  double s = windowScale;
  // The floor of 1 applies before the zoom, which may still take the result lower: scale 2 at zoom
  // 1.5 gives 3, scale 1 at zoom 0.5 gives 0.5.
  if (!positiveFinite(s)) s = positiveFinite(screenScale) ? screenScale : 1.0;
  s = std::max(s, 1.0);
  if (t) {
    // Lengths rather than m11 and m22 alone, so rotation does not hide the zoom: a quarter turn at
    // zoom 2 has m11 = 0 but still measures 2.
    const double zoom = std::max(std::hypot(t->m11(), t->m21()), std::hypot(t->m12(), t->m22()));
    if (positiveFinite(zoom)) s *= zoom;
  }
  return s;
}

bool contentsScaleNeedsUpdate(double current, double wanted) { return std::fabs(current - wanted) >= 0.001; }

VexmoraLayerHostView::VexmoraLayerHostView(QWidget* parent, PaintFunction paint)
    : QWidget(parent), paint_(std::move(paint)) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_NoSystemBackground);
  setAttribute(Qt::WA_TranslucentBackground);
}

void VexmoraLayerHostView::paintEvent(QPaintEvent*) {
  if (!paint_) return;
  QPainter p(this);
  paint_(p);
}

VexmoraWhiteboardContentView::VexmoraWhiteboardContentView(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_NoSystemBackground);
}

void VexmoraWhiteboardContentView::setLayerTransform(const QTransform& transform) {
  // Stored before the loop, because each canvas reads the container's transform while it is
  // placed.
  transform_ = transform;
  // The canvas is placed through the transform (see setViewFrame).
  for (auto* canvas : findChildren<VexmoraAnnotationCanvasView*>(Qt::FindDirectChildrenOnly))
    canvas->setViewFrame(canvas->viewFrame());
  update();
}

VexmoraAnnotationCanvasView::VexmoraAnnotationCanvasView(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_NoSystemBackground);
  setGeometry(0, 0, 0, 0);
}

void VexmoraAnnotationCanvasView::setOverlayView(OverlayView* view) {
  overlayView_ = view;
  // Attaching a view ends the released state; passing null leaves it as it was.
  released_ = (view == nullptr) && released_;
}

void VexmoraAnnotationCanvasView::setViewFrame(const QRectF& viewFrame) {
  viewFrame_ = viewFrame;
  if (!parentWidget()) return;
  // Inside the whiteboard's content view the frame is in document points: it
  // shows where the zoom and pan put it (view = document x scale + offset).
  QRectF shown = viewFrame;
  if (const auto* container = dynamic_cast<const VexmoraWhiteboardContentView*>(parentWidget()))
    shown = container->layerTransform().mapRect(viewFrame);
  const QRectF widgetRect = platform::viewRectToWidget(shown, parentWidget()->height());
  // Rounds outwards so that fractional edges are not cut off: 10.4 to 20.2 becomes 10 to 21.
  setGeometry(widgetRect.toAlignedRect());
  synchronizeNativeContentsScale();
  update();
}

void VexmoraAnnotationCanvasView::synchronizeNativeContentsScale() {
  // A child widget usually has no native window of its own, so the top-level one serves; before
  // that exists the window scale is 0, which canvasContentsScale takes as unknown.
  QWindow* window = windowHandle() ? windowHandle() : (this->window() ? this->window()->windowHandle() : nullptr);
  const double windowScale = window ? window->devicePixelRatio() : 0.0;
  QScreen* screen = window && window->screen() ? window->screen() : QGuiApplication::primaryScreen();
  const double screenScale = screen ? screen->devicePixelRatio() : 0.0;
  const auto* container = dynamic_cast<const VexmoraWhiteboardContentView*>(parentWidget());
  const double wanted = canvasContentsScale(windowScale, screenScale, container ? &container->layerTransform() : nullptr);
  if (!contentsScaleNeedsUpdate(contentsScale_, wanted)) return;
  contentsScale_ = wanted;
  update();
}

void VexmoraAnnotationCanvasView::setNeedsDisplay(bool needed) {
  if (needed) update();
}

void VexmoraAnnotationCanvasView::setNeedsDisplayInRect(const QRectF& canvasRect) {
  update(platform::viewRectToWidget(canvasRect, height()).toAlignedRect());
}

void VexmoraAnnotationCanvasView::releaseRenderResources() {
  overlayView_ = nullptr;
  released_ = true;
  viewFrame_ = QRectF();
  // Qt hides a widget whose parent changes, and the old parent no longer deletes it.
  setParent(nullptr);
  setGeometry(0, 0, 0, 0);
}

void VexmoraAnnotationCanvasView::paintEvent(QPaintEvent* event) {
  if (!overlayView_ || released_) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  // No clearing: the canvas shares the window's backing store, and the view
  // beneath has just painted the frozen image there.
  (void)event;
  ++drawCount_;
  // The origin is that of the untransformed frame, so inside a whiteboard container it stays in
  // document points whatever the zoom.
  overlayView_->drawAnnotationPreviewInContext(p, viewFrame_.topLeft());
}

}  // namespace vex::capture
