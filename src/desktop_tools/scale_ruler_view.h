#pragma once
// The scale ruler: anchors clicked over the live desktop form a polyline whose
// segments and total are labelled in the chosen unit; a HUD at the lower left
// shows a scale bar, the unit, DPI and colour chips and the palette.

#include <QCursor>

#include "desktop_tools/desktop_tool_view.h"
#include "desktop_tools/scale_ruler_model.h"

class QMenu;

namespace vex::desktop_tools {

class VexmoraScaleRulerView final : public VexmoraDesktopToolView {
 public:
  VexmoraScaleRulerView(const QSize& size, double dpi, QWidget* parent = nullptr);

  ScaleRulerState& state() { return state_; }
  const ScaleRulerState& state() const { return state_; }
  void setWorkAreaBottomInset(double inset);
  void setWindowsInFront(const std::vector<QRectF>& widgetRects) override;

  // View points (y up) <-> widget points.
  QPointF toWidget(Vec2 viewPoint) const;
  Vec2 toView(const QPointF& widgetPoint) const;
  QRectF toWidgetRect(const Box& viewRect) const;

  // The menus as built for the chips (shown by a click; built here for tests too).
  QMenu* buildUnitMenu();
  QMenu* buildDpiMenu();
  void selectUnit(int unit);
  void selectDpi(double dpi);
  void beginDpiEdit();
  void teardownResources() override;

 protected:
  void drawToolOverlay(QPainter& p) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void drawHud(QPainter& p);
  void drawPalette(QPainter& p);
  double lengthLabelWidth(const QString& text) const;
  void drawRotatedLengthLabel(QPainter& p, const QString& text, Vec2 centre, double angle);
  void updateCursorAtPoint(Vec2 p);
  void popUpMenu(QMenu* menu, const Box& chip);

  ScaleRulerState state_;
  QCursor measureCursor_;
};

// The ruler's cursor in a colour: a short bar with end bars and a ring.
QCursor makeRulerCursor(uint32_t argb);

}  // namespace vex::desktop_tools
