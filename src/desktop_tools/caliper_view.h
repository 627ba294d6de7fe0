#pragma once
// The caliper: an L-square over the live desktop (view y down) that moves,
// lengthens and turns with snapping, changes opacity by wheel and shows a
// magnifier along the hovered arm.

#include "desktop_tools/caliper_model.h"
#include "desktop_tools/desktop_tool_view.h"

class QMenu;

namespace vex::desktop_tools {

class VexmoraCaliperView final : public VexmoraDesktopToolView {
 public:
  VexmoraCaliperView(const QSize& size, double dpi, double screenHeight, QWidget* parent = nullptr);

  CaliperState& state() { return state_; }
  const CaliperState& state() const { return state_; }
  void setWorkAreaBottomInset(double inset);
  void setWindowsInFront(const std::vector<QRectF>& widgetRects) override;
  QMenu* buildUnitMenu();
  QMenu* buildDpiMenu();
  void selectUnit(int unit);
  void selectDpi(double dpi);
  void teardownResources() override;

 protected:
  void drawToolOverlay(QPainter& p) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void leaveEvent(QEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void noteSnap(bool snapped);
  void hoverAt(Vec2 p);
  void drawHud(QPainter& p);
  // Caliper drawing (caliper_drawing.cpp).
  void drawArm(QPainter& p, bool longArm);
  void drawJunctionUnit(QPainter& p);
  void drawAlignmentGuide(QPainter& p);
  void drawHoverFeedback(QPainter& p);
  void drawMagnifier(QPainter& p, bool longArm);
  void withArmTransform(QPainter& p, bool longArm, const std::function<void()>& draw);

  CaliperState state_;
};

}  // namespace vex::desktop_tools
