#pragma once
// The angle measure over a frozen image of the display: rounds of a vertex
// and rays, nested coloured arcs with their angles, a crosshair and a 10x
// magnifier. A right click ends a round and never closes the tool.

#include "desktop_tools/angle_measure_model.h"
#include "desktop_tools/desktop_tool_view.h"

namespace vex::desktop_tools {

class VexmoraAngleMeasureView final : public VexmoraDesktopToolView {
 public:
  VexmoraAngleMeasureView(const QSize& size, const QImage& image, QWidget* parent = nullptr);

  AngleMeasureState& state() { return state_; }
  double imagePixelsPerPoint() const { return imagePixelsPerPoint_; }
  const QImage& snapshotImage() const { return snapshot_; }
  bool cursorInside() const { return cursorInside_; }
  void setCursorPoint(Vec2 viewPoint, bool inside);
  void teardownResources() override;

  QPointF toWidget(Vec2 viewPoint) const;
  Vec2 toView(const QPointF& widgetPoint) const;

 protected:
  void drawToolOverlay(QPainter& p) override;
  void rightMouseDown(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void drawRound(QPainter& p, const AngleRound& round, bool preview);

  AngleMeasureState state_;
  QImage snapshot_;
  double imagePixelsPerPoint_ = 1;
  Vec2 cursorPoint_;
  bool cursorInside_ = false;
};

}  // namespace vex::desktop_tools
