#pragma once
// The drawing surfaces of a capture view. None of them takes the pointer, so
// every press reaches the overlay view beneath them.
// - VexmoraLayerHostView paints one layer of chrome (a paint function) over
//   the whole view.
// - VexmoraWhiteboardContentView is the container the whiteboard zooms and pans;
//   it keeps the zoom as a plain 2 x 2 transform.
// - VexmoraAnnotationCanvasView covers the selection (plus its margin) and asks
//   its overlay view to draw the annotations shifted by its own origin.

#include <QPointer>
#include <QTransform>
#include <QWidget>

#include <functional>

class QPainter;

namespace vex::capture {

class OverlayView;

// The pixel density the canvas draws at: the window's backing scale (else the
// screen's, else 1), at least 1, times the larger column length of the
// container's transform when that is a positive finite number.
double canvasContentsScale(double windowScale, double screenScale, const QTransform* containerTransform);
// Whether a new density differs enough (0.001) to redraw.
bool contentsScaleNeedsUpdate(double current, double wanted);

class VexmoraLayerHostView final : public QWidget {
 public:
  using PaintFunction = std::function<void(QPainter&)>;
  VexmoraLayerHostView(QWidget* parent, PaintFunction paint);
  void setPaintFunction(PaintFunction paint) { paint_ = std::move(paint); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  PaintFunction paint_;
};

class VexmoraWhiteboardContentView final : public QWidget {
 public:
  explicit VexmoraWhiteboardContentView(QWidget* parent);
  const QTransform& layerTransform() const { return transform_; }
  void setLayerTransform(const QTransform& transform);

 private:
  QTransform transform_;
};

class VexmoraAnnotationCanvasView final : public QWidget {
 public:
  explicit VexmoraAnnotationCanvasView(QWidget* parent);

  void setOverlayView(OverlayView* view);
  OverlayView* overlayView() const { return overlayView_; }
  // The canvas's frame in the overlay view's coordinates (points, y up).
  void setViewFrame(const QRectF& viewFrame);
  QRectF viewFrame() const { return viewFrame_; }

  double contentsScale() const { return contentsScale_; }
  // Recomputes the density from the window, the screen and the container's zoom.
  void synchronizeNativeContentsScale();
  void setNeedsDisplay(bool needed);
  void setNeedsDisplayInRect(const QRectF& canvasRect);  // canvas coordinates, y up
  // Drops the overlay view link and the backing surface at once.
  void releaseRenderResources();
  bool released() const { return released_; }
  uint64_t drawCount() const { return drawCount_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QPointer<OverlayView> overlayView_;
  QRectF viewFrame_;
  double contentsScale_ = 1;
  bool released_ = false;
  uint64_t drawCount_ = 0;
};

}  // namespace vex::capture
