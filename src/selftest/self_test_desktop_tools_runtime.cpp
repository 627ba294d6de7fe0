// The "desktop-tools" diagnostic: free-standing tool views checked for their
// opening geometry, then the scale ruler, the caliper and the angle measure
// opened for real on the screen under the pointer and driven with synthetic
// mouse events.

#include "selftest/self_test_runner.h"

#include "desktop_tools/angle_measure_view.h"
#include "desktop_tools/caliper_view.h"
#include "desktop_tools/desktop_tools_manager.h"
#include "desktop_tools/scale_ruler_view.h"
#include "selftest/self_test_lines.h"
#include "selftest/self_test_output.h"

#include <QApplication>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

#include <cmath>

namespace vex::selftest {

namespace {

using namespace desktop_tools;

// The limit itself still passes: near(10, 10.5, 0.5) is true. A NaN on either side fails.
bool near(double a, double b, double tolerance) { return std::fabs(a - b) <= tolerance; }

// Press (and, when asked, release) of the left button at a widget point.
void sendLeftMouse(QWidget* view, QPointF widgetPoint, bool release) {
  // sendEvent() delivers before it returns, so callers can read the view's state on the next line.
  // The buttons argument describes the state after the event: left is held for the press, none for
  // the release.
  const QPointF global = view->mapToGlobal(widgetPoint);
  QMouseEvent press(QEvent::MouseButtonPress, widgetPoint, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(view, &press);
  if (!release) return;
  QMouseEvent up(QEvent::MouseButtonRelease, widgetPoint, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(view, &up);
}

// The distance expected between the hint box and the bottom of the screen: the part the work area
// leaves free there, plus a margin of 12. An inset of 40 gives 52; without a screen only the 12
// remain.
double expectedHintInset(const VexmoraDesktopPanel* panel) {
  QScreen* screen = panel && panel->screen() ? panel->screen() : QGuiApplication::primaryScreen();
  return (screen ? VexmoraDesktopTools::workAreaBottomInset(screen) : 0) + 12;
}

// A panel without a screen passes, as there is nothing to compare it with.
bool panelCoversItsScreen(const VexmoraDesktopPanel* panel) {
  const QScreen* screen = panel->screen();
  return !screen || panel->geometry() == screen->geometry();
}

bool layerHasPanelScale(VexmoraDesktopToolView* view, const VexmoraDesktopPanel* panel) {
  const QImage& layer = view->renderLayer();
  return !layer.isNull() && near(layer.devicePixelRatio(), panel->devicePixelRatioF(), 0.01);
}

// Every result starts as failed or zero, so a check that returns early leaves its remaining
// findings counted as failures.
struct DesktopToolsFindings {
  bool views = false, rulerSingle = false, scaleOK = false, scaleInteractive = false, caliperSingle = false;
  bool caliperScale = false, caliperPixels = false, caliperAligned = false, caliperDrag = false, angle = false;
  bool empty = false;
  bool scaleKey = false, responder = false, ignoresMouse = false, acceptsMouseMoved = false;
  unsigned long liveAnchors = 0;
  double rulerDpi = 0;
  unsigned long anchors = 0;
  double caliperLong = 0, caliperShort = 0;
  long unit = 0;
  unsigned long windows = 0;
};

// Builds two views without showing them and looks at their opening state. They live on the stack,
// so the figures are copied into the findings before they go.
void checkFreeStandingViews(DesktopToolsFindings& f) {
  VexmoraScaleRulerView ruler(QSize(760, 126), 96);
  VexmoraCaliperView caliper(QSize(900, 700), 96, 700);
  const CaliperModel& m = caliper.state().model;
  f.rulerDpi = ruler.state().dpi;
  f.anchors = ruler.state().anchors.size();
  f.caliperLong = m.longLength;
  f.caliperShort = m.shortLength;
  f.unit = caliper.state().unit;
  // The caliper's view runs y down, so its short arm points down when this is positive.
  f.views = ruler.state().anchors.empty() && m.longLength > m.shortLength && ruler.state().dpi == 96 &&
            caliper.state().unit == RulerUnitPixel && m.shortLength * std::cos(m.angle) > 0;
}

// Expects no other tool to be open, since openCount() has to be exactly 1 once the ruler is up.
void checkScaleRuler(DesktopToolsFindings& f) {
  auto& tools = VexmoraDesktopTools::sharedTools();
  tools.toggleTool(DesktopToolScaleRuler);
  f.rulerSingle = tools.isToolVisible(DesktopToolScaleRuler) && tools.openCount() == 1;
  VexmoraDesktopPanel* panel = tools.panel(DesktopToolScaleRuler);
  auto* ruler = panel ? dynamic_cast<VexmoraScaleRulerView*>(panel->contentView()) : nullptr;
  if (!ruler) return;
  f.scaleKey = panel->isActiveWindow();
  f.responder = panel->focusWidget() == ruler;
  f.ignoresMouse = panel->testAttribute(Qt::WA_TransparentForMouseEvents);
  f.acceptsMouseMoved = ruler->hasMouseTracking();
  // The ruler's hint box is measured upwards from the bottom edge, so its y is compared with the
  // inset directly. The caliper's box runs the other way and needs a conversion.
  const Box hud = ScaleRulerLayout::hudRect(ruler->state());
  f.scaleOK = f.responder && !f.ignoresMouse && f.acceptsMouseMoved && panelCoversItsScreen(panel) &&
              layerHasPanelScale(ruler, panel) && near(hud.y, expectedHintInset(panel), 0.5);
  // One full click in the middle of the view has to leave exactly one anchor; zero would mean that
  // the click did not arrive.
  sendLeftMouse(ruler, QPointF(ruler->width() / 2.0, ruler->height() / 2.0), true);
  f.liveAnchors = ruler->state().anchors.size();
  f.scaleInteractive = f.scaleOK && f.liveAnchors == 1;
}

// Relies on the ruler still being open from checkScaleRuler: opening the caliper has to replace
// it, leaving one open tool. It also reads f.views, so checkFreeStandingViews must have run.
void checkCaliper(DesktopToolsFindings& f) {
  auto& tools = VexmoraDesktopTools::sharedTools();
  tools.toggleTool(DesktopToolCaliper);
  f.caliperSingle = tools.isToolVisible(DesktopToolCaliper) && !tools.isToolVisible(DesktopToolScaleRuler) &&
                    tools.openCount() == 1;
  VexmoraDesktopPanel* panel = tools.panel(DesktopToolCaliper);
  auto* caliper = panel ? dynamic_cast<VexmoraCaliperView*>(panel->contentView()) : nullptr;
  if (!caliper) return;
  f.caliperScale = layerHasPanelScale(caliper, panel);
  const Box hud = CaliperLayout::hudRect(caliper->state());
  // On a smaller view the pixel test is skipped, which leaves caliperPixels false and so fails the
  // alignment too.
  if (caliper->width() >= 80 && caliper->height() >= 160) {
    // The hint panel drawn the right way up: its row shows, the mirrored row is empty.
    QImage bitmap(caliper->size(), QImage::Format_ARGB32_Premultiplied);
    // The bitmap has one pixel per view unit whatever the panel's scale, so hint box coordinates
    // can be used as pixel positions.
    bitmap.fill(Qt::transparent);
    {
      // The inner scope ends the painter before the pixels are read.
      QPainter painter(&bitmap);
      painter.drawImage(QRectF(QPointF(0, 0), QSizeF(caliper->size())), caliper->renderLayer());
    }
    // Samples a point 14 in from the left of the hint box at half its height, and the same column
    // mirrored top to bottom. In a bitmap 700 high, y = 660 has its mirror at 700 - 1 - 660 = 39.
    // A picture drawn upside down would swap the two results.
    const int x = int(std::lround(hud.x + 14));
    const int y = int(std::lround(hud.y + hud.height / 2));
    const int mirrored = bitmap.height() - 1 - y;
    f.caliperPixels = bitmap.valid(x, y) && bitmap.valid(x, mirrored) && qAlpha(bitmap.pixel(x, y)) != 0 &&
                      qAlpha(bitmap.pixel(x, mirrored)) == 0;
  }
  // Panels of X11 tools have no title bar to drag: they are never movable.
  f.caliperAligned = f.views && f.caliperPixels && f.caliperScale && panelCoversItsScreen(panel) &&
                     near(caliper->height() - hud.maxY(), expectedHintInset(panel), 0.5);

  // The drag is tested on the state itself, without mouse events: the fields for a grip on the
  // body are filled in by hand.
  CaliperState& s = caliper->state();
  // A copy, because the drag changes s.model and the result is compared with the old origin.
  const CaliperModel before = s.model;
  const double w = before.width, a = before.angle;
  s.dragMode = CaliperGripBody;
  // The grip point lies two widths along the caliper and half a width across it, turned by the
  // caliper's angle. With w = 40 and angle 0 the offset from the origin is (80, 20).
  s.dragStart = before.origin + Vec2{2 * w * std::cos(a) - 0.5 * w * std::sin(a), 2 * w * std::sin(a) + 0.5 * w * std::cos(a)};
  s.dragOrigin = before.origin;
  // A body drag must shift the origin by as much as the pointer moved, here 43 and 29, each within
  // half a unit.
  caliperUpdateDrag(s, s.dragStart + Vec2{43, 29});
  s.dragMode = CaliperGripNone;
  f.caliperDrag = near(s.model.origin.x - before.origin.x, 43, 0.5) &&
                  near(s.model.origin.y - before.origin.y, 29, 0.5) && s.dragMode == CaliperGripNone;
}

// Each early return leaves f.angle false, and with it the whole verdict.
void checkAngleMeasure(DesktopToolsFindings& f) {
  auto& tools = VexmoraDesktopTools::sharedTools();
  tools.toggleTool(DesktopToolAngleMeasure);
  VexmoraDesktopPanel* panel = tools.panel(DesktopToolAngleMeasure);
  auto* angle = panel ? dynamic_cast<VexmoraAngleMeasureView*>(panel->contentView()) : nullptr;
  if (!angle || !panel->isVisible() || angle->snapshotImage().isNull()) return;
  // The scale only matters for a view that draws into a canvas of its own; one without a canvas is
  // let through.
  if (angle->hasRenderCanvas() && !layerHasPanelScale(angle, panel)) return;
  // View points run y up from the bottom left.
  const Vec2 centre{angle->width() / 2.0, angle->height() / 2.0};
  // In a view of 800 by 600 the two points are (320, 300) and (480, 390); toWidget() turns them
  // into the widget's coordinates for the events.
  const QPointF first = angle->toWidget(centre + Vec2{-80, 0});
  const QPointF second = angle->toWidget(centre + Vec2{80, 90});
  // The real pointer may be elsewhere, so an enter event is sent for cursorInside() to report
  // true.
  QEnterEvent enter(first, first, angle->mapToGlobal(first));
  QCoreApplication::sendEvent(angle, &enter);
  // Two presses without a release have to give a single round holding both points.
  sendLeftMouse(angle, first, false);
  sendLeftMouse(angle, second, false);
  angle->repaint();
  const auto& rounds = angle->state().rounds;
  f.angle = angle->cursorInside() && rounds.size() == 1 && rounds.front().size() == 2;
}

// The caliperAligned figure printed here also needs the drag to have worked; the separate
// caliperDrag figure tells the two apart. Arguments match the format by position, so a new field
// has to be added in both places.
std::string detailLine(const DesktopToolsFindings& f, bool runtime) {
  return formatInCLocale(
      "[VexmoraSelfTest] desktop-tools detail geometry=%d views=%d runtime=%d empty=%d scaleInteractive=%d "
      "caliperAligned=%d caliperScale=%d caliperPixels=%d caliperDrag=%d scaleKey=%d responder=%d mouse=%d/%d "
      "liveAnchors=%lu rulerDpi=%.1f anchors=%lu caliper=%.1f/%.1f unit=%ld angle=%d windows=%lu\n",
      1, f.views, runtime, f.empty, f.scaleInteractive, f.caliperDrag && f.caliperAligned, f.caliperScale,
      f.caliperPixels, f.caliperDrag, f.scaleKey, f.responder, f.ignoresMouse, f.acceptsMouseMoved, f.liveAnchors,
      f.rulerDpi, f.anchors, f.caliperLong, f.caliperShort, f.unit, f.angle, f.windows);
}

}  // namespace

// The order matters: the free-standing views come first because the caliper check uses their
// result, and the ruler comes before the caliper that has to replace it. After closing everything
// the open count must be 0. The detail line is written only on failure, and the process ends here
// with 0 or 1 as its exit code.
void SelfTestRunner::runDesktopToolsSelfTest() {
  DesktopToolsFindings f;
  checkFreeStandingViews(f);
  checkScaleRuler(f);
  checkCaliper(f);
  checkAngleMeasure(f);
  auto& tools = VexmoraDesktopTools::sharedTools();
  tools.closeAllTools();
  f.windows = tools.openCount();
  f.empty = f.windows == 0;
  const bool runtime =
      f.caliperAligned && f.angle && f.caliperDrag && f.scaleInteractive && f.rulerSingle && f.caliperSingle;
  // Whether the ruler's panel was the active window (scaleKey) is reported in the detail line but
  // does not decide the verdict.
  const bool ok = f.empty && runtime && f.views;
  if (!ok) writeSelfTestText(detailLine(f, runtime));
  writeSelfTestText(formatInCLocale("[VexmoraSelfTest] desktop-tools=%s\n", okOrFailed(ok)));
  exitSelfTestProcess(ok ? 0 : 1);
}

}  // namespace vex::selftest
