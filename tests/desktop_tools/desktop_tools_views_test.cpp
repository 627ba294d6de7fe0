// The desktop tools' windows on a real X server: the manager's panels, the
// labels the tools draw for synthetic input, and the render layer read back.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QScreen>
#include <QThread>
#include <QWheelEvent>

#include <cmath>
#include <functional>
#include <memory>

#include "app/shared_text_widgets.h"
#include "desktop_tools/angle_measure_view.h"
#include "desktop_tools/caliper_view.h"
#include "desktop_tools/desktop_tools_manager.h"
#include "desktop_tools/scale_ruler_view.h"
#include "desktop_tools/whiteboard_view.h"
#include "support/slowness.h"

namespace vex::desktop_tools {

namespace desktop_tools_views_test {
namespace {

// Qt allows one application object per process and keeps references to argc and argv, so these are
// statics that live as long as it does. It is built on the first call, which must come before any
// widget is made.
QApplication& application() {
  static int argc = 1;
  static char name[] = "desktop_tools_views_test";
  static char* argv[] = {name, nullptr};
  static QApplication app(argc, argv);
  return app;
}

// Windows are shown and resized by the X server in its own time, so tests poll while running the
// event loop. The condition is tested before the clock, so one that already holds returns true at
// once without handling events. The deadline is stretched by scaledDeadline for slow machines.
bool waitFor(const std::function<bool()>& done, int milliseconds = 20000) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > vex::test::scaledDeadline(milliseconds)) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(5);
  }
  return true;
}

// The event is delivered by sendEvent, so the handler has finished when this returns and the state
// can be checked on the next line. The type can be changed to a double click, which Qt delivers in
// place of the second press.
void press(QWidget* w, QPointF at, Qt::MouseButton button = Qt::LeftButton, QEvent::Type type = QEvent::MouseButtonPress) {
  QMouseEvent event(type, at, w->mapToGlobal(at), button, button, Qt::NoModifier);
  QApplication::sendEvent(w, &event);
}
// The held buttons are empty here, since at a release the button that went up no longer counts as
// held.
void release(QWidget* w, QPointF at, Qt::MouseButton button = Qt::LeftButton) {
  QMouseEvent event(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), button, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(w, &event);
}
// A move has no button of its own; what is held goes in the last argument. Leaving it out means a
// hover, and during a drag it looks like a release that never arrived.
void move(QWidget* w, QPointF at, Qt::MouseButtons buttons = Qt::NoButton) {
  QMouseEvent event(QEvent::MouseMove, at, w->mapToGlobal(at), Qt::NoButton, buttons, Qt::NoModifier);
  QApplication::sendEvent(w, &event);
}
void click(QWidget* w, QPointF at, Qt::MouseButton button = Qt::LeftButton) {
  press(w, at, button);
  release(w, at, button);
}
// Sends the press alone, with no matching key release.
void key(QWidget* w, int k, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = {}) {
  QKeyEvent event(QEvent::KeyPress, k, mods, text);
  QApplication::sendEvent(w, &event);
}

// Reads the tool's own drawing, not the screen, so a backdrop does not count. The point is in
// widget coordinates, y down, and is scaled to image pixels by the layer's device pixel ratio. It
// must lie inside the view, since QImage::pixel gives no usable result beyond the image.
int alphaAt(VexmoraDesktopToolView& view, QPointF widgetPoint) {
  const QImage& layer = view.renderLayer();
  const double s = layer.devicePixelRatio();
  return qAlpha(layer.pixel(static_cast<int>(widgetPoint.x() * s), static_cast<int>(widgetPoint.y() * s)));
}

// Runs each test against the one shared tools manager, with the screen grab and memory relief
// hooks replaced by counters. Captures thus have a known plain colour and tests can tell when a
// grab took place. Tests that need a particular compositor answer or whiteboard hook set it
// themselves after SetUp.
class DesktopToolsViews : public ::testing::Test {
 protected:
  void SetUp() override {
    application();
    // The manager outlives every fixture, so hooks from an earlier test, which captured that
    // test's fixture or locals, are dropped before a tool can call them.
    tools().setHooks({});
    // The attempt is counted even when the grab is told to fail. The image has one pixel per point
    // of the screen geometry, which later makes imagePixelsPerPoint equal 1.
    tools().hooks().grabScreen = [this](QScreen* screen) -> std::optional<QImage> {
      ++grabs_;
      if (failGrab_) return std::nullopt;
      QImage image(screen->geometry().size(), QImage::Format_ARGB32_Premultiplied);
      image.fill(QColor(40, 120, 200));
      return image;
    };
    tools().hooks().scheduleMemoryRelief = [this] { ++reliefs_; };
  }
  // The order matters: closing may post deferred deletions, and processEvents does not carry those
  // out by itself, so they are flushed explicitly afterwards.
  void TearDown() override {
    tools().closeAllTools();
    QCoreApplication::processEvents();
    // Closed panels go now, not when the application is torn down at exit.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  static VexmoraDesktopTools& tools() { return VexmoraDesktopTools::sharedTools(); }

  int grabs_ = 0;
  int reliefs_ = 0;
  bool failGrab_ = false;
};

// Follows one manager through opening, replacing, toggling off, a failed grab and a close from
// outside. After each step the open count must match what is on screen, with at most one tool
// open.
TEST_F(DesktopToolsViews, ManagerKeepsOnePanelCoveringTheScreen) {
  QScreen* screen = QGuiApplication::primaryScreen();
  tools().toggleTool(DesktopToolCaliper);
  ASSERT_TRUE(waitFor([] { return tools().isToolVisible(DesktopToolCaliper); }));
  VexmoraDesktopPanel* panel = tools().panel(DesktopToolCaliper);
  ASSERT_TRUE(panel);
  // Being visible does not mean the final geometry has arrived, so it is waited for separately.
  EXPECT_TRUE(waitFor([&] { return panel->geometry() == screen->geometry(); }));
  ASSERT_TRUE(panel->contentView());
  EXPECT_EQ(panel->contentView()->geometry(), QRect(QPoint(0, 0), screen->geometry().size()));
  // Opening the ruler closes the caliper first.
  tools().toggleTool(DesktopToolScaleRuler);
  EXPECT_EQ(tools().openCount(), 1u);
  EXPECT_FALSE(tools().isToolVisible(DesktopToolCaliper));
  ASSERT_TRUE(waitFor([] { return tools().isToolVisible(DesktopToolScaleRuler); }));
  // Toggling a visible tool closes it and opens nothing.
  tools().toggleTool(DesktopToolScaleRuler);
  EXPECT_EQ(tools().openCount(), 0u);
  // At least one relief for the caliper that was replaced and one for the ruler that was toggled
  // off.
  EXPECT_GE(reliefs_, 2);
  // The angle measure needs the frozen image: without one nothing opens.
  failGrab_ = true;
  tools().toggleTool(DesktopToolAngleMeasure);
  EXPECT_EQ(tools().openCount(), 0u);
  failGrab_ = false;
  tools().toggleTool(DesktopToolAngleMeasure);
  ASSERT_TRUE(waitFor([] { return tools().isToolVisible(DesktopToolAngleMeasure); }));
  // Closed by the window system: forgotten and torn down.
  VexmoraDesktopPanel* angle = tools().panel(DesktopToolAngleMeasure);
  // A QPointer turns null if the view is deleted, so the check after the close proves that the
  // view is still alive then and can be asked whether it was torn down.
  QPointer<VexmoraDesktopToolView> view = angle->contentView();
  angle->close();
  EXPECT_EQ(tools().openCount(), 0u);
  ASSERT_TRUE(view);
  EXPECT_TRUE(view->tornDown());
  EXPECT_FALSE(view->onClose);
  tools().closeAllTools();  // nothing open: harmless
  EXPECT_EQ(tools().openCount(), 0u);
}

// The inset is the screen's bottom edge minus the work area's. With both bars the work area ends
// at 30 + 882 = 912, so 982 - 912 = 70, and the top bar adds nothing. An empty work area counts as
// no panel rather than as a full-height inset. The frame starts at x = 1920 to cover a second
// monitor.
TEST(DesktopToolsScreens, WorkAreaInsetIsTheBottomPanelOnly) {
  const QRect frame(1920, 0, 1512, 982);
  const struct {
    QRect workArea;
    double inset;
  } cases[] = {{QRect(1920, 0, 1512, 912), 70},   // a bottom panel 70 high
               {QRect(1990, 0, 1442, 982), 0},    // a panel on the side
               {QRect(1920, 30, 1512, 952), 0},   // a top bar
               {QRect(1920, 30, 1512, 882), 70},  // both
               {QRect(), 0}};
  for (const auto& c : cases) EXPECT_EQ(VexmoraDesktopTools::workAreaBottomInset(frame, c.workArea), c.inset);
}

// Without a compositor a window cannot be see-through, so the tool shows a grabbed image of the
// screen behind its drawing. With one the panel is translucent and no grab is made.
TEST_F(DesktopToolsViews, LengthToolsShowAStillScreenOnlyWithoutACompositor) {
  for (bool compositor : {false, true}) {
    tools().hooks().compositorRunning = [compositor] { return compositor; };
    for (int kind : {DesktopToolScaleRuler, DesktopToolCaliper}) {
      // The counter runs on through the whole test, so each opening is measured as a difference.
      const int grabsBefore = grabs_;
      tools().toggleTool(kind);
      ASSERT_TRUE(waitFor([&] { return tools().isToolVisible(kind); }));
      VexmoraDesktopPanel* panel = tools().panel(kind);
      EXPECT_EQ(panel->contentView()->backdrop().isNull(), compositor) << kind;
      EXPECT_EQ(panel->testAttribute(Qt::WA_TranslucentBackground), compositor) << kind;
      EXPECT_EQ(grabs_ - grabsBefore, compositor ? 0 : 1) << kind;
      // The tool's own layer stays transparent where it draws nothing.
      EXPECT_EQ(alphaAt(*panel->contentView(), QPointF(1900, 10)), 0);
      tools().closeAllTools();
    }
  }
}

// In the angle measure a right click ends the current round, so there the tool must still be open
// and Esc is sent as well. The view pointer is used after the click only in that branch, where its
// panel has not been closed.
TEST_F(DesktopToolsViews, EscClosesEveryToolAndRightClickClosesAllButTheAngleMeasure) {
  for (int kind : {DesktopToolScaleRuler, DesktopToolCaliper, DesktopToolAngleMeasure, DesktopToolWhiteboard}) {
    tools().toggleTool(kind);
    ASSERT_TRUE(waitFor([&] { return tools().isToolVisible(kind); })) << kind;
    VexmoraDesktopToolView* view = tools().panel(kind)->contentView();
    click(view, QPointF(900, 500), Qt::RightButton);
    if (kind == DesktopToolAngleMeasure) {
      EXPECT_TRUE(tools().isToolVisible(kind));
      key(view, Qt::Key_Escape);
    }
    EXPECT_FALSE(tools().isToolVisible(kind)) << kind;
    EXPECT_EQ(tools().openCount(), 0u);
  }
}

TEST_F(DesktopToolsViews, RulerLabelsTwoAnchorsAtTheScreensDpi) {
  QScreen* screen = QGuiApplication::primaryScreen();
  const QSizeF mm = screen->physicalSize();
  const QRect g = screen->geometry();
  // The expected value is the mean of the horizontal and vertical densities, computed from the
  // screen's reported size in millimetres. The label texts below are built from it, so the test
  // first insists on a density within 36 to 2400.
  const double dpi = (g.width() * 25.4 / mm.width() + g.height() * 25.4 / mm.height()) / 2;
  ASSERT_TRUE(dpi >= 36 && dpi <= 2400) << dpi;
  EXPECT_NEAR(VexmoraDesktopTools::screenDpiForScreen(screen), dpi, 1e-9);
  tools().toggleTool(DesktopToolScaleRuler);
  ASSERT_TRUE(waitFor([] { return tools().isToolVisible(DesktopToolScaleRuler); }));
  auto* ruler = static_cast<VexmoraScaleRulerView*>(tools().panel(DesktopToolScaleRuler)->contentView());
  // The clicks are 96 points apart, so the label reads 96 x 25.4 / dpi: 25.4 mm on a 96 DPI
  // screen.
  click(ruler, QPointF(500, 400));
  click(ruler, QPointF(596, 400));
  ASSERT_EQ(ruler->state().anchors.size(), 2u);
  // Widget y 400 is view y H - 400.
  EXPECT_EQ(ruler->state().anchors[0].y, g.height() - 400);
  const RulerOverlayLabels labels = rulerLabels(ruler->state(), ruler->width(), ruler->height());
  ASSERT_EQ(labels.segments.size(), 1u);
  const std::string expected = formatFixed(96 * 25.4 / dpi, 1) + " mm";  // 10 to 100 mm: one decimal
  EXPECT_EQ(labels.segments[0].text, expected);
  // The label box is drawn 17 pt above the line; the free desktop stays transparent.
  EXPECT_GT(alphaAt(*ruler, QPointF(548, 400 - 17)), 150);
  EXPECT_EQ(alphaAt(*ruler, QPointF(1500, 200)), 0);
  // The HUD is at the lower left in both y-up and y-down tools.
  EXPECT_GT(alphaAt(*ruler, QPointF(30, g.height() - 20)), 150);
  EXPECT_EQ(alphaAt(*ruler, QPointF(30, 20)), 0);
  // Dragging the second anchor lengthens the line and adds nothing.
  press(ruler, QPointF(596, 400));
  move(ruler, QPointF(692, 400), Qt::LeftButton);
  release(ruler, QPointF(692, 400));
  ASSERT_EQ(ruler->state().anchors.size(), 2u);
  EXPECT_EQ(rulerLabels(ruler->state(), ruler->width(), ruler->height()).segments[0].text,
            formatFixed(192 * 25.4 / dpi, 1) + " mm");
}

// The cases share one ruler and run in order: 120 is accepted, then 144 with its leading space
// ignored, and the refused texts must each leave 144 in place. They cover a letter inside the
// number, values just outside the 36 to 2400 range or below it, and trailing letters.
TEST_F(DesktopToolsViews, InlineDpiEditorCommitsOnlyValidValues) {
  tools().toggleTool(DesktopToolScaleRuler);
  ASSERT_TRUE(waitFor([] { return tools().isToolVisible(DesktopToolScaleRuler); }));
  auto* ruler = static_cast<VexmoraScaleRulerView*>(tools().panel(DesktopToolScaleRuler)->contentView());
  // The chip's rectangle is in the ruler's y-up view, so it is converted to widget coordinates
  // first.
  const QPointF chip = ruler->toWidgetRect(ScaleRulerLayout::dpiRect(ruler->state())).center() - QPointF(20, 0);
  const struct {
    const char* typed;
    double dpi;
  } cases[] = {{"120", 120}, {" 144", 144}, {"12o", 144}, {"30", 144}, {"2401", 144}, {"120abc", 144}};
  for (const auto& c : cases) {
    // A real double click arrives as press, release, double click, release; this first click
    // supplies the opening half and must not open the editor alone.
    click(ruler, chip);
    EXPECT_FALSE(ruler->inlineEditField()) << "one click opens nothing";
    press(ruler, chip, Qt::LeftButton, QEvent::MouseButtonDblClick);
    release(ruler, chip);
    app::VexmoraInlineEditField* field = ruler->inlineEditField();
    ASSERT_TRUE(field) << c.typed;
    field->setText(QString::fromUtf8(c.typed));
    // Return closes the editor whether or not the text was accepted, so the two results are
    // checked separately.
    key(field, Qt::Key_Return);
    EXPECT_FALSE(ruler->inlineEditField());
    EXPECT_EQ(ruler->state().dpi, c.dpi) << c.typed;
  }
  click(ruler, chip);
  press(ruler, chip, Qt::LeftButton, QEvent::MouseButtonDblClick);
  ASSERT_TRUE(ruler->inlineEditField());
  ruler->inlineEditField()->setText(QStringLiteral("200"));
  // The key goes to the field, not the ruler. A valid 200 is discarded, which shows that Esc
  // cancels instead of committing.
  key(ruler->inlineEditField(), Qt::Key_Escape);
  EXPECT_FALSE(ruler->inlineEditField());
  EXPECT_EQ(ruler->state().dpi, 144);
  EXPECT_TRUE(tools().isToolVisible(DesktopToolScaleRuler)) << "Esc in the editor leaves the tool open";
}

TEST_F(DesktopToolsViews, CaliperDrawsFlippedArmsAndTurnsByItsGrip) {
  tools().toggleTool(DesktopToolCaliper);
  ASSERT_TRUE(waitFor([] { return tools().isToolVisible(DesktopToolCaliper); }));
  auto* caliper = static_cast<VexmoraCaliperView*>(tools().panel(DesktopToolCaliper)->contentView());
  // This is a reference to the view's live state, so the checks below see what the events changed
  // without fetching it again.
  CaliperState& s = caliper->state();
  const QSize size = caliper->size();
  // y down: the short arm hangs below the corner, the HUD sits at the bottom.
  const Vec2 o = s.model.origin;
  EXPECT_GT(alphaAt(*caliper, QPointF(o.x + s.model.width / 2, o.y + s.model.shortLength - 10)), 150);
  EXPECT_EQ(alphaAt(*caliper, QPointF(o.x + s.model.width / 2, o.y - 30)), 0);
  EXPECT_GT(alphaAt(*caliper, QPointF(30, size.height() - 20)), 150);
  EXPECT_EQ(alphaAt(*caliper, QPointF(30, 20)), 0);
  // Drag the long arm's rotation grip to 3 degrees below the horizontal: it snaps.
  const double gripAlong = s.model.longLength - 10;
  const QPointF grip(o.x + gripAlong, o.y + s.model.width / 2);
  press(caliper, grip);
  ASSERT_EQ(s.dragMode, CaliperGripLongRotate);
  // Only the direction from the corner matters when turning; the distance of 400 is arbitrary.
  // Three degrees is close enough to horizontal to snap to 0 and show the guide, while 15 degrees
  // is kept as it is.
  const double r = 400, a = 3 * M_PI / 180;
  move(caliper, QPointF(o.x + r * std::cos(a), o.y + r * std::sin(a)), Qt::LeftButton);
  EXPECT_EQ(s.model.angle, 0);
  EXPECT_TRUE(s.guideVisible);
  const double b = 15 * M_PI / 180;
  move(caliper, QPointF(o.x + r * std::cos(b), o.y + r * std::sin(b)), Qt::LeftButton);
  EXPECT_NEAR(s.model.angle, 15 * M_PI / 180, 1e-9);
  // A lost release: the next move without buttons ends the drag.
  move(caliper, QPointF(200, 200));
  EXPECT_EQ(s.dragMode, CaliperGripNone);
  EXPECT_TRUE(waitFor([&] { return !s.guideVisible; }, 10000)) << "the guide hides after 0.7 s";
  // Wheel over an arm changes the opacity.
  const Vec2 onLong = s.model.origin + caliperLongDirection(s.model) * 200 + caliperShortDirection(s.model) * 20;
  // An angle delta of 120 is one wheel notch in Qt. The pixel delta is empty, so this is treated
  // as a plain wheel, and one step takes the opening 92 to 97.
  QWheelEvent wheel(QPointF(onLong.x, onLong.y), caliper->mapToGlobal(QPointF(onLong.x, onLong.y)), QPoint(),
                    QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(caliper, &wheel);
  EXPECT_EQ(s.opacityPercent, 97);
}

// The menus are built but never shown; triggering their actions runs the same handlers without a
// popup waiting for input. The unique_ptr deletes each menu at the end of the test.
TEST_F(DesktopToolsViews, UnitAndDpiMenusOfTheLengthTools) {
  tools().toggleTool(DesktopToolCaliper);
  ASSERT_TRUE(waitFor([] { return tools().isToolVisible(DesktopToolCaliper); }));
  auto* caliper = static_cast<VexmoraCaliperView*>(tools().panel(DesktopToolCaliper)->contentView());
  const double detected = caliper->state().detectedDpi;
  std::unique_ptr<QMenu> units(caliper->buildUnitMenu());
  const QList<QAction*> unitItems = units->actions();
  ASSERT_EQ(unitItems.size(), 9);
  EXPECT_EQ(unitItems[0]->text(), QStringLiteral("毫米 / Millimeter (mm)"));
  EXPECT_TRUE(unitItems[8]->isChecked());  // the caliper opens in px
  // Switching from pixels to inches brings in the DPI chip, which explains the HUD width of 400
  // checked next.
  unitItems[4]->trigger();
  EXPECT_EQ(caliper->state().unit, RulerUnitInch);
  EXPECT_EQ(CaliperLayout::hudRect(caliper->state()).width, 400);
  std::unique_ptr<QMenu> dpis(caliper->buildDpiMenu());
  QList<QAction*> dpiItems = dpis->actions();
  ASSERT_EQ(dpiItems.size(), 12);  // current display, separator, ten presets
  EXPECT_TRUE(dpiItems[0]->isEnabled());
  EXPECT_FALSE(dpiItems[0]->isCheckable());
  // Entry 0 is the current display and entry 1 the separator, so presets start at index 2 and
  // index 7 is the sixth of them.
  EXPECT_EQ(dpiItems[7]->text(), QStringLiteral("168 DPI"));
  dpiItems[7]->trigger();
  EXPECT_EQ(caliper->state().dpi, 168);
  dpiItems[0]->trigger();  // back to the display's own value
  EXPECT_EQ(caliper->state().dpi, detected);

  // Opening the ruler closes the caliper, so the caliper pointer is not used from here on.
  tools().toggleTool(DesktopToolScaleRuler);
  ASSERT_TRUE(waitFor([] { return tools().isToolVisible(DesktopToolScaleRuler); }));
  auto* ruler = static_cast<VexmoraScaleRulerView*>(tools().panel(DesktopToolScaleRuler)->contentView());
  ruler->state().paletteVisible = true;
  std::unique_ptr<QMenu> rulerUnits(ruler->buildUnitMenu());
  rulerUnits->actions()[8]->trigger();
  EXPECT_EQ(ruler->state().unit, RulerUnitPixel);
  EXPECT_FALSE(ruler->state().paletteVisible) << "choosing a unit hides the palette";
  std::unique_ptr<QMenu> rulerDpis(ruler->buildDpiMenu());
  EXPECT_FALSE(rulerDpis->actions()[0]->isEnabled()) << "the ruler's first DPI item only informs";
  rulerDpis->actions()[2]->trigger();
  EXPECT_EQ(ruler->state().dpi, 72);
}

TEST_F(DesktopToolsViews, AngleMeasureDrawsArcsOverTheFrozenImage) {
  tools().toggleTool(DesktopToolAngleMeasure);
  ASSERT_TRUE(waitFor([] { return tools().isToolVisible(DesktopToolAngleMeasure); }));
  auto* angle = static_cast<VexmoraAngleMeasureView*>(tools().panel(DesktopToolAngleMeasure)->contentView());
  EXPECT_EQ(angle->backdrop().pixelColor(10, 10), QColor(40, 120, 200));
  EXPECT_EQ(angle->imagePixelsPerPoint(), 1);
  // The rays leave the vertex at 30 and 150 degrees, with y subtracted because widget coordinates
  // grow downwards. The sweep between them is 120 degrees, and the label gives the angle between
  // the two lines, 180 - 120 = 60.
  click(angle, QPointF(800, 600));  // vertex
  click(angle, QPointF(800 + 200 * std::cos(M_PI / 6), 600 - 200 * std::sin(M_PI / 6)));
  click(angle, QPointF(800 - 200 * std::cos(M_PI / 6), 600 - 200 * std::sin(M_PI / 6)));
  click(angle, QPointF(800, 600), Qt::RightButton);
  ASSERT_EQ(angle->state().rounds.size(), 1u);
  const AngleRound& round = angle->state().rounds[0];
  // A round stores its vertex first and the ray points after it, while angleArcs wants them apart.
  std::vector<Vec2> rays(round.begin() + 1, round.end());
  const auto arcs = angleArcs(round[0], rays);
  ASSERT_EQ(arcs.size(), 1u);
  EXPECT_EQ(arcs[0].label, "\xE2\x88\xA0" "1  60.00\xC2\xB0 / 1.0472 rad");
  // The arc of radius 34 crosses straight above the vertex (widget y up is smaller).
  EXPECT_GT(alphaAt(*angle, QPointF(800, 600 - 34)), 100);
  EXPECT_EQ(alphaAt(*angle, QPointF(800, 600 + 34)), 0);
  // The round was already ended, so undo takes back its second ray and makes it active again,
  // leaving the vertex and one ray.
  key(angle, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(angle->state().rounds[0].size(), 2u);
  EXPECT_EQ(angle->state().activeRound, 0);
}

// Uses an image that is black except for one red pixel, so a row order that is upside down, or an
// offset of a single pixel, would show black at the centre of the magnifier.
TEST_F(DesktopToolsViews, AngleMagnifierShowsTheImageRowsTopDown) {
  const QSize size = QGuiApplication::primaryScreen()->geometry().size();
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::black);
  image.setPixelColor(300, 200, Qt::red);  // widget (300, 200): view y = H - 200
  VexmoraAngleMeasureView view(size, image);
  // The half points aim at the middle of the red pixel: view y H - 200.5 is widget y 200.5, inside
  // row 200.
  view.setCursorPoint({300.5, size.height() - 200.5}, true);
  const Box m = angleMagnifierRect({300.5, size.height() - 200.5}, size.width(), size.height());
  // The magnifier's centre block (10 x 10 pt per pixel) is the red pixel; y flipped to the widget.
  const QImage& layer = view.renderLayer();
  const double s = layer.devicePixelRatio();
  // The box is 150 wide and shows 15 pixels, 10 points each, so the middle block reaches 5 points
  // either side of the centre. An offset of 3 stays within it, and the offset of 30 further down
  // is three pixels away.
  const QPointF centre(m.x + 75 + 3, size.height() - (m.y + 75) + 3);  // inside the block, beside the cross
  const QColor shown = layer.pixelColor(static_cast<int>(centre.x() * s), static_cast<int>(centre.y() * s));
  EXPECT_GT(shown.red(), 200) << shown.name().toStdString();
  EXPECT_LT(shown.green(), 60);
  const QColor outside = layer.pixelColor(static_cast<int>((m.x + 75 + 30) * s),
                                          static_cast<int>((size.height() - (m.y + 75) + 30) * s));
  EXPECT_LT(outside.red(), 60) << "only one pixel is red";
}

TEST_F(DesktopToolsViews, CaliperMagnifierGoesBelowTheArmAtTheTopEdge) {
  VexmoraCaliperView caliper(QSize(1920, 1080), 96, 1080);
  CaliperState& s = caliper.state();
  // The arm covers y 10 to 70. Above it the circle's centre would be at 10 - 51 = -41, off the
  // view, so it has to go below.
  s.model = {{200, 10}, 800, 300, 60, 0};
  move(&caliper, QPointF(600, 40));
  ASSERT_EQ(s.hoverArm, CaliperArmLong);
  // The circle of radius 43 sits 51 pt past the inner edge: around y = 10 + 60 + 51.
  EXPECT_GT(alphaAt(caliper, QPointF(600 + 30, 121)), 150);
  // With the arm at y 500 there is room: the centre lies at 500 - 51 = 449 and the top of the
  // circle at 406. The sample is 30 beside the centre, within the radius of 43.
  s.model.origin = {200, 500};
  move(&caliper, QPointF(600, 530));
  EXPECT_GT(alphaAt(caliper, QPointF(600 + 30, 449)), 150) << "above the arm where there is room";
  EXPECT_EQ(alphaAt(caliper, QPointF(600 + 30, 500 + 60 + 51)), 0);
}

TEST_F(DesktopToolsViews, WhiteboardPenStrokesUndoAndToolbar) {
  const QSize size = QGuiApplication::primaryScreen()->geometry().size();
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::gray);
  // The view is built directly, without the manager, with the source image and the board both
  // covering the full screen.
  VexmoraWhiteboardView board(size, image, QRectF(QPointF(0, 0), size), QRectF(QPointF(0, 0), size), false, {});
  const Box bar = whiteboardToolbarRect(size.width());
  // Gives the middle of a toolbar cell in widget coordinates. Cells are 62 wide, and the bar's
  // rectangle is y up, so its y is taken from the view height.
  const auto cell = [&](int i) { return QPointF(bar.x + 62 * i + 31, size.height() - (bar.y + 22)); };
  click(&board, cell(1));  // pen
  EXPECT_EQ(board.state().mode, 1);
  click(&board, cell(4));  // black/white: a toolbar click in pen mode starts no stroke
  EXPECT_TRUE(board.state().strokes.empty());
  EXPECT_EQ(board.state().backgroundColor, 0xFF000000u);
  press(&board, QPointF(100, 100));
  move(&board, QPointF(200, 150), Qt::LeftButton);
  release(&board, QPointF(200, 150));
  click(&board, QPointF(400, 400));  // one point: drawn by nothing, undone by one Ctrl+Z
  ASSERT_EQ(board.state().strokes.size(), 2u);
  // Strokes are stored y up, so widget y 150 is kept as H - 150.
  EXPECT_EQ(board.state().strokes[0][1], (Vec2{200, size.height() - 150.0}));
  key(&board, Qt::Key_Z);  // Z alone does nothing of its own
  EXPECT_EQ(board.state().strokes.size(), 2u);
  key(&board, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(board.state().strokes.size(), 1u);
  key(&board, Qt::Key_X);
  EXPECT_EQ(board.state().backgroundColor, 0xFFFFFFFFu);
  // Move mode: the image and the stroke move together.
  click(&board, cell(0));
  press(&board, QPointF(800, 500));
  move(&board, QPointF(850, 450), Qt::LeftButton);
  release(&board, QPointF(850, 450));
  // The pointer went 50 right and 50 up, so the image's origin becomes (50, 50), and the stroke
  // point moves from (200, H - 150) to (250, H - 100).
  EXPECT_EQ(board.state().sourceRect.x, 50);
  EXPECT_EQ(board.state().sourceRect.y, 50);  // y up: dragged up
  EXPECT_EQ(board.state().strokes[0][1], (Vec2{250, size.height() - 100.0}));
  // The composed image leaves the toolbar out: the white background shows below the moved image.
  const QImage composed = board.copyComposedImage();
  // The sampled point is where a toolbar cell sits on screen. It lies in the strip of 50 that the
  // image left free when it moved up, so white there means that neither the bar nor the image was
  // drawn.
  const double s = composed.devicePixelRatio();
  EXPECT_EQ(composed.pixelColor(static_cast<int>(cell(8).x() * s), static_cast<int>(cell(8).y() * s)),
            QColor(Qt::white));
}

// Saving and pinning are driven through hooks, so no dialog opens and no file is written. The
// hooks capture this test's locals by reference, which lets pinSucceeds change the outcome between
// two pins of the same board.
TEST_F(DesktopToolsViews, WhiteboardPinClosesOnlyWhenThePinWasMade) {
  bool pinSucceeds = false;
  QRectF pinnedFrame;
  QString failure;
  tools().hooks().whiteboard.pinImage = [&](const QImage& image, const QRectF& frame) {
    pinnedFrame = frame;
    EXPECT_FALSE(image.isNull());
    return pinSucceeds;
  };
  tools().hooks().whiteboard.chooseSavePath = [](const QString& proposed) -> std::optional<QString> {
    EXPECT_EQ(proposed, QStringLiteral("Vexmora-Desktop.png"));
    return QStringLiteral("/nonexistent-folder/out.png");
  };
  // The write's reason reaches the failure notice.
  QString written;
  tools().hooks().whiteboard.writePng = [&](const QImage& image, const QString& path, QString* reason) {
    EXPECT_FALSE(image.isNull());
    written = path;
    if (reason) *reason = QStringLiteral("no such folder");
    return false;
  };
  bool failed = false;
  tools().hooks().whiteboard.showSaveFailure = [&](const QString& reason) {
    failed = true;
    failure = reason;
  };
  tools().toggleTool(DesktopToolWhiteboard);
  ASSERT_TRUE(waitFor([] { return tools().isToolVisible(DesktopToolWhiteboard); }));
  auto* board = static_cast<VexmoraWhiteboardView*>(tools().panel(DesktopToolWhiteboard)->contentView());
  const QImage composed = board->copyComposedImage();
  // The composed image is in device pixels, so the view's size is multiplied by its pixel ratio.
  // The colour checked next is the one the fixture's fake grab was filled with.
  EXPECT_EQ(composed.size(), board->size() * board->devicePixelRatioF());
  EXPECT_EQ(composed.pixelColor(10, 10), QColor(40, 120, 200));
  // Action 6 saves: it asks for a path, writes, and on failure passes the writer's reason to the
  // notice. Action 7 pins, and closes the tool only when the hook returns true, so the drawing is
  // not lost to a failed pin.
  board->performToolbarAction(6);
  EXPECT_EQ(written, QStringLiteral("/nonexistent-folder/out.png"));
  EXPECT_TRUE(failed);
  EXPECT_EQ(failure, QStringLiteral("no such folder"));
  board->performToolbarAction(7);
  EXPECT_TRUE(tools().isToolVisible(DesktopToolWhiteboard)) << "a failed pin keeps the drawing";
  EXPECT_GT(pinnedFrame.width(), 0);
  pinSucceeds = true;
  board->performToolbarAction(7);
  EXPECT_FALSE(tools().isToolVisible(DesktopToolWhiteboard));
}

}  // namespace
}  // namespace desktop_tools_views_test

}  // namespace vex::desktop_tools
