/*
 * Shows one line of text in a small top-level window that takes no input, placed clear of other
 * controls where there is room. showTipText stores the text and item, gathers the rectangles to
 * avoid, gets a frame from toolbarTipFrame and checks the result before showing it. Both stored
 * values outlive that call: painting draws the text, and the hint callback tests the item again
 * when it runs.
 */
#include "toolbar/toolbar_tip_window.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

#include <cmath>

#include "annotation/render/text_fonts.h"
#include "app/text/text_fit_report.h"
#include "capture/overlay/hud/capture_window_roles.h"
#include "platform/windows/window_role.h"
#include "platform/windows/window_stacking.h"
#include "toolbar/toolbar_geometry.h"

namespace vex::toolbar {

namespace {
QFont tipFont(const QPaintDevice* device) { return annotation::fontForDevice(annotation::systemFont(12, false), device); }
}  // namespace

ToolbarTipWindow::ToolbarTipWindow()
    : QWidget(nullptr, Qt::ToolTip | Qt::WindowDoesNotAcceptFocus | Qt::WindowTransparentForInput) {
  platform::setWindowRole(this, platform::WindowRole::Hint);
  platform::WindowStacking::instance().keepAtLevel(this, capture::kCaptureHintLevel);
  setAttribute(Qt::WA_TranslucentBackground);
  setAttribute(Qt::WA_ShowWithoutActivating);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  resize(10, 22);
  // A tip that would cover another control (a picker opened over its place)
  // hides; it may lie over the control whose item it describes.
  capture::CaptureWindows::instance().addHint(this, capture::CaptureWindows::HintRank::Tip, [this] {
    if (isVisible() && capture::CaptureWindows::instance().covers(this, QRectF(geometry()), item_.center())) hide();
  });
}

double ToolbarTipWindow::widthForText(const QString& text) {
  // Measured on the reference device, so no window is needed yet. An advance of 40.2 gives 41 + 18
  // = 59.
  const QFontMetricsF metrics(tipFont(annotation::referenceTextDevice()));
  return std::ceil(metrics.horizontalAdvance(text)) + 18;
}

void ToolbarTipWindow::showTipText(const QString& text, const QRectF& item, const std::vector<QRectF>& openPanels) {
  if (text.isEmpty()) {
    hide();
    return;
  }
  text_ = text;
  item_ = item;
  QScreen* screen = QGuiApplication::screenAt(item.center().toPoint());
  if (!screen) screen = QGuiApplication::primaryScreen();
  // With no screen at all, an area reaching 10,000 units past the item on each side keeps the
  // placement and the check below working.
  const QRectF visible = screen ? QRectF(screen->availableGeometry()) : QRectF(item.adjusted(-1e4, -1e4, 1e4, 1e4));
  // Below the item, or above it where an open panel or the guide is below.
  std::vector<QRectF> avoid = openPanels;
  for (const QRectF& taken : capture::CaptureWindows::instance().takenBefore(this))
    if (!taken.contains(item.center())) avoid.push_back(taken);
  const QRectF frame = toolbarTipFrame(item, widthForText(text), visible, avoid);
  // Rounds outward to whole units. The checks below therefore use the geometry as set, which can
  // be slightly larger than the computed frame.
  setGeometry(frame.toAlignedRect());
  // A tip with no free place on the monitor stays away.
  if (!visible.contains(QRectF(geometry())) ||
      capture::CaptureWindows::instance().covers(this, QRectF(geometry()), item_.center())) {
    hide();
    return;
  }
  update();
  show();
  raise();
}

void ToolbarTipWindow::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath bubble;
  bubble.addRoundedRect(QRectF(rect()), 5, 5);
  p.fillPath(bubble, QColor::fromRgbF(0.1f, 0.1f, 0.1f, 0.92f));
  // Keeps text wider than the bubble from running over its rounded corners.
  p.setClipPath(bubble);
  p.setPen(Qt::white);
  p.setFont(tipFont(this));
  p.drawText(QRectF(rect()), Qt::AlignCenter | Qt::TextSingleLine, text_);
  app::reportDrawnText(QStringLiteral("toolbar-tip"), p.font(), QRectF(rect()), Qt::AlignCenter | Qt::TextSingleLine,
                       text_);
}

}  // namespace vex::toolbar
