// The capture's state and the plain rules of its input: defaults of a new
// capture, corner radii per shape, frozen pixel spans, initial selections,
// resizing and the corner-radius wheel, the pin shortcut's busy rule and the
// custom side-count and size inputs.
#include "capture/overlay/capture_triggers.h"
#include "app/hotkeys/shortcut_slots.h"
#include "support/memory_shortcut_store.h"
#include "capture/overlay/state/edit_reset.h"
#include "capture/overlay/state/overlay_view_input_geometry.h"
#include "capture/overlay/state/overlay_view_state.h"

#include <QKeyEvent>
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <limits>
#include <type_traits>
#include <utility>
#include "support/edit_session_test_access.h"

namespace vex::capture {
namespace overlay_state_test {
namespace {

constexpr qint64 kNotFound = std::numeric_limits<qint64>::max();

TEST(OverlayViewState, NewCaptureStartsEmptyWithDefaultStyles) {
  const OverlayViewState v = makeInitialOverlayViewState(std::nullopt, false, {}, false);
  EXPECT_TRUE(v.model.annotations.isEmpty());
  EXPECT_TRUE(v.model.undoHistory.isEmpty());
  EXPECT_TRUE(v.model.redoHistory.isEmpty());
  EXPECT_EQ(v.model.nextAnnotationID, 1u);
  EXPECT_EQ(v.tools.activeTool, 0);
  EXPECT_EQ(v.tools.annotationColor, 0xFFFF2E1Fu);
  EXPECT_EQ(v.tools.mosaicColorMask, 511u);
  EXPECT_EQ(v.selection.activeHandle, 0);
  EXPECT_EQ(v.selection.selectedEdge, -1);
  EXPECT_EQ(v.selection.selectedCorner, -1);
  EXPECT_EQ(v.selection.activePenAnchorIndex, -1);
  EXPECT_EQ(v.selection.hoveredCornerIndex, -1);
  EXPECT_EQ(v.selection.cornerScrollTarget, -1);
  for (qint64 index : {v.edit.interaction().selection.arrow(), v.edit.interaction().hoveredArrowIndex, v.edit.interaction().selection.line(),
                       v.edit.interaction().activeLineAnchorIndex(), v.edit.interaction().lineContinuationIndex(), v.edit.interaction().selection.frame(),
                       v.edit.interaction().selection.text(), v.edit.interaction().editingTextIndex(), v.edit.interaction().lineCanvasScrollTarget})
    EXPECT_EQ(index, kNotFound);
  EXPECT_EQ(v.edit.interaction().activeFrameCorner(), -1);
  EXPECT_EQ(v.edit.interaction().frameCanvasScrollTarget, -1);
  EXPECT_DOUBLE_EQ(v.tools.spotlightOpacity, 0.7);
  EXPECT_DOUBLE_EQ(v.live.delaySeconds, 2);
  EXPECT_EQ(v.live.gifDurationSeconds, 3);
  EXPECT_EQ(v.live.gifFrameRate, 10);
  EXPECT_DOUBLE_EQ(v.whiteboard.scale, 1);
  EXPECT_EQ(v.whiteboard.backgroundColor, 0xFFFFFFFFu);
  EXPECT_EQ(makeInitialOverlayViewState(std::nullopt, false, {}, true).whiteboard.backgroundColor, 0xFF000000u);
}

TEST(OverlayViewState, PreferencesClampShellStyleAndWatermarkIndex) {
  struct Case {
    int32_t shell;
    int32_t watermarkIndex;
    int presets;
    int expectedShell;
    int64_t expectedIndex;
  };
  const Case cases[] = {{18, 5, 2, 0, 1}, {17, 5, 0, 17, 0}, {-1, 1, 2, 0, 1}, {3, 0, 3, 3, 0}};
  for (const Case& c : cases) {
    annotation::ToolbarPreferencesRecord record;
    record.shellStyle = c.shell;
    record.watermarkPresetIndex = c.watermarkIndex;
    record.annotationColor = static_cast<int32_t>(0xFF00FF00u);
    QList<annotation::VexmoraWatermarkPreset> presets(c.presets);
    const OverlayViewState v = makeInitialOverlayViewState(record, true, presets, false);
    EXPECT_EQ(v.tools.shellStyle, c.expectedShell) << c.shell;
    EXPECT_EQ(v.edit.watermark().presetIndex, c.expectedIndex) << c.watermarkIndex << " of " << c.presets;
    EXPECT_EQ(v.tools.annotationColor, 0xFF00FF00u);
    EXPECT_TRUE(v.edit.watermark().enabled);
    EXPECT_EQ(v.edit.watermark().presets.size(), c.presets);
  }
}

TEST(OverlayWindowState, CornerRadiiFollowTheShape) {
  struct Case {
    int64_t mode, irregular, sides;
    size_t anchors;
    size_t expected;
  };
  const Case cases[] = {{kModeRect, 1, 4, 0, 4},     {kModeGif, 1, 4, 0, 4},  {kModeDelay, 1, 4, 0, 4},
                        {kModeFixed, 1, 7, 0, 7},    {kModeIrregular, 1, 4, 3, 3}, {kModeIrregular, 0, 4, 3, 0},
                        {kModeLong, 1, 4, 0, 0},     {kModeWhiteboard, 1, 4, 0, 0}};
  for (const Case& c : cases) {
    OverlayWindowState w;
    w.shape.irregularAnchorPoints.assign(c.anchors, annotation::PlanePoint{});
    w.shape.irregularMode = c.irregular;
    setFixedPolygonSides(w, c.sides);
    setCurrentMode(w, c.mode);
    EXPECT_EQ(w.shape.cornerRadii.size(), c.expected) << "mode " << c.mode;
    for (double r : w.shape.cornerRadii) EXPECT_EQ(r, 0.0);
  }
}

// The selection's half of each reset: every reset but the whiteboard's clear
// drops the selection, its gesture, corner wheel and radii; a new selection in
// another mode leaves the stored irregular shape as it was.
TEST(EditReset, WhatEachResetClearsOfTheSelection) {
  const auto dirty = [](int64_t mode) {
    OverlayWindowState w;
    w.shape.currentMode = mode;
    w.shape.irregularMode = kIrregularPen;
    w.shape.fixedPolygonSides = 6;
    w.setSelectedRect(QRectF(10, 10, 100, 80));
    w.shape.irregularAnchorPoints = {{10, 10}, {50, 10}, {30, 40}};
    annotation::VectorPath path;
    path.moveTo({10, 10});
    path.lineTo({50, 10});
    w.shape.irregularPath = path;
    w.shape.irregularPathClosed = true;
    w.shape.cornerRadii = {3, 4, 5};
    SelectionEditingState s;
    s.isDragging = s.isAdjustingSelection = s.selectionSelected = s.isDraggingPenAnchor = true;
    s.activeHandle = 3;
    s.selectedEdge = 1;
    s.selectedCorner = 2;
    s.activePenAnchorIndex = 1;
    s.hoveredCornerIndex = 2;
    s.cornerScrollAccumulator = 0.5;
    s.cornerScrollTarget = 2;
    s.cornerScrollDirection = 1;
    return std::pair{w, s};
  };
  const auto describe = [](const OverlayWindowState& w, const SelectionEditingState& s) {
    std::ostringstream o;
    o << "rect=" << (w.selectedRect().isNull() ? "-" : "kept") << " gesture=" << s.isDragging << s.isAdjustingSelection
      << s.selectionSelected << s.isDraggingPenAnchor << " handle=" << s.activeHandle << "," << s.selectedEdge << ","
      << s.selectedCorner << "," << s.activePenAnchorIndex << " corner=" << s.hoveredCornerIndex << ","
      << s.cornerScrollTarget << "," << s.cornerScrollAccumulator << " shape=" << w.shape.irregularAnchorPoints.size()
      << w.shape.irregularPath.has_value() << w.shape.irregularPathClosed << " radii=" << w.shape.cornerRadii.size();
    return o.str();
  };
  struct Row {
    EditReset reset;
    int64_t mode;
    std::string after;
  };
  const std::string untouched = "rect=kept gesture=1111 handle=3,1,2,1 corner=2,2,0.5 shape=311 radii=3";
  const Row rows[] = {
      {EditReset::InitialCapture, kModeRect, "rect=- gesture=0000 handle=-1,-1,-1,-1 corner=-1,-1,0 shape=000 radii=4"},
      {EditReset::InitialCapture, kModeIrregular,
       "rect=- gesture=0000 handle=-1,-1,-1,-1 corner=-1,-1,0 shape=000 radii=0"},
      {EditReset::NewSelection, kModeRect, "rect=- gesture=0000 handle=-1,-1,-1,-1 corner=-1,-1,0 shape=311 radii=4"},
      {EditReset::NewSelection, kModeFixed, "rect=- gesture=0000 handle=-1,-1,-1,-1 corner=-1,-1,0 shape=311 radii=6"},
      {EditReset::NewSelection, kModeIrregular,
       "rect=- gesture=0000 handle=-1,-1,-1,-1 corner=-1,-1,0 shape=000 radii=0"},
      {EditReset::IrregularSubMode, kModeIrregular,
       "rect=- gesture=0000 handle=-1,-1,-1,-1 corner=-1,-1,0 shape=000 radii=0"},
      {EditReset::WhiteboardClear, kModeWhiteboard, untouched},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << "reset " << int(row.reset) << " mode " << row.mode);
    auto [w, s] = dirty(row.mode);
    EXPECT_EQ(describe(w, s), untouched);
    resetSelectionState(w, s, editResetRule(row.reset));
    EXPECT_EQ(describe(w, s), row.after);
  }
}

TEST(OverlayWindowState, PolygonSidesOutsideThreeToSixtyFourBecomeFour) {
  const std::pair<int64_t, int64_t> cases[] = {{2, 4}, {65, 4}, {3, 3}, {64, 64}, {-5, 4}};
  for (auto [given, stored] : cases) {
    OverlayWindowState w;
    setCurrentMode(w, kModeFixed);
    setFixedPolygonSides(w, given);
    EXPECT_EQ(w.shape.fixedPolygonSides, stored);
    EXPECT_EQ(w.shape.cornerRadii.size(), static_cast<size_t>(stored));
  }
}

TEST(OverlayWindowState, TimedCaptureKeepsItsRadiiAsRectangle) {
  OverlayWindowState w;
  setCurrentMode(w, kModeDelay);
  w.shape.cornerRadii = {3, 4, 5, 6};
  transitionDelayedCaptureToFrozenRectMode(w);
  EXPECT_EQ(w.shape.currentMode, kModeRect);
  EXPECT_EQ(w.shape.cornerRadii, (std::vector<double>{3, 4, 5, 6}));
  w.shape.cornerRadii = {1};
  transitionDelayedCaptureToFrozenRectMode(w);
  EXPECT_EQ(w.shape.cornerRadii, (std::vector<double>{0, 0, 0, 0}));
}

// The rectangle is read as a copy; writing to that copy must not compile, so
// every change goes through setSelectedRect.
static_assert(!std::is_assignable_v<decltype(std::declval<OverlayWindowState&>().selectedRect()), QRectF>);

TEST(OverlayWindowState, SelectionRectIsStoredNormalisedAndWithoutEmptyRemnants) {
  struct Case {
    const char* name;
    QRectF written;
    QRectF read;
  };
  const Case cases[] = {
      {"ordinary", QRectF(10, 20, 300, 200), QRectF(10, 20, 300, 200)},
      {"dragged leftwards and down", QRectF(310, 220, -300, -200), QRectF(10, 20, 300, 200)},
      {"no width keeps no position", QRectF(40, 50, 0, 80), QRectF()},
      {"no height keeps no position", QRectF(40, 50, 80, 0), QRectF()},
      {"the null rectangle", QRectF(), QRectF()},
  };
  for (const Case& c : cases) {
    OverlayWindowState w;
    w.setSelectedRect(QRectF(1, 2, 3, 4));
    w.setSelectedRect(c.written);
    EXPECT_EQ(w.selectedRect(), c.read) << c.name;
    EXPECT_EQ(w.shape.selectedRect, annotation::toPlaneRect(c.read)) << c.name;
  }
}

TEST(OverlayWindowState, FrozenPixelSpans) {
  const QRectF frame(100, 50, 1440, 900);  // global screen points, y up
  // 2x screen: a 10 x 10 pt rectangle at the window's top-left gives 20 x 20 pixels of the first rows.
  auto span = frozenPixelSpanForScreenRect(QRectF(100, 940, 10, 10), frame, QSize(2880, 1800));
  ASSERT_TRUE(span);
  EXPECT_EQ(*span, (PixelSpan{0, 0, 20, 20}));
  // Partly outside: only the inside pixels.
  span = frozenPixelSpanForScreenRect(QRectF(1500, 40, 100, 20), frame, QSize(1440, 900));
  ASSERT_TRUE(span);
  EXPECT_EQ(*span, (PixelSpan{1400, 890, 1440, 900}));
  EXPECT_FALSE(frozenPixelSpanForScreenRect(QRectF(200, 200, 1.5, 10), frame, QSize(1440, 900)));
  EXPECT_FALSE(frozenPixelSpanForScreenRect(QRectF(0, 0, 50, 20), frame, QSize(1440, 900)));
  EXPECT_FALSE(frozenPixelSpanForScreenRect(QRectF(200, 200, NAN, 10), frame, QSize(1440, 900)));
  EXPECT_FALSE(frozenPixelSpanForScreenRect(QRectF(200, 200, 10, 10), frame, QSize(0, 900)));
}

TEST(OverlayWindowState, InitialSelections) {
  OverlayWindowState w;
  w.hasInitialSelectionSize = true;
  w.initialSelectionSize = QSizeF(1, 300);
  EXPECT_FALSE(initialSelectionRect(w, QSizeF(1440, 900)));
  w.initialSelectionSize = QSizeF(16, 9);
  w.selectionRatioWidth = 16;
  w.selectionRatioHeight = 9;
  auto r = initialSelectionRect(w, QSizeF(1440, 900));
  ASSERT_TRUE(r);
  EXPECT_DOUBLE_EQ(r->width(), 864);
  EXPECT_DOUBLE_EQ(r->height(), 486);
  EXPECT_DOUBLE_EQ(r->x(), 288);
  EXPECT_DOUBLE_EQ(r->y(), 207);
  w.selectionRatioWidth = w.selectionRatioHeight = 0;
  w.initialSelectionSize = QSizeF(5000, 200);
  r = initialSelectionRect(w, QSizeF(1440, 900));
  ASSERT_TRUE(r);
  EXPECT_EQ(*r, QRectF(0, 350, 1440, 200));
  w.hasInitialSelectionSize = false;
  EXPECT_FALSE(initialSelectionRect(w, QSizeF(1440, 900)));
}

// The tray's sizes name pixels: on a screen of any scale the selection
// covers exactly that many whole pixels of the frozen picture, centred on the
// pixel grid; the same size in points (automation) is taken as points.
TEST(OverlayWindowState, InitialSelectionsInPixelsCoverThatManyPixels) {
  struct Case {
    const char* name;
    QSizeF size;
    bool inPixels;
    double scale;
    QSizeF window;   // points
    QRect pixels;    // expected, in pixels of the picture (x, y up from the bottom)
  } cases[] = {
      {"512 px at scale 2", {512, 512}, true, 2, {960, 540}, {704, 284, 512, 512}},
      {"512 px at scale 1", {512, 512}, true, 1, {1920, 1080}, {704, 284, 512, 512}},
      {"odd 511 x 257 px at scale 2", {511, 257}, true, 2, {960, 540}, {704, 411, 511, 257}},
      {"511 px at scale 1.5", {511, 300}, true, 1.5, {1280, 720}, {704, 390, 511, 300}},
      {"wider than the screen at scale 2", {5000, 200}, true, 2, {960, 540}, {0, 440, 1920, 200}},
      {"512 pt at scale 2", {512, 512}, false, 2, {960, 540}, {448, 28, 1024, 1024}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OverlayWindowState w;
    w.hasInitialSelectionSize = true;
    w.initialSelectionSize = c.size;
    w.initialSelectionSizeInPixels = c.inPixels;
    const auto r = initialSelectionRect(w, c.window, c.scale);
    ASSERT_TRUE(r);
    const QRectF px(r->x() * c.scale, r->y() * c.scale, r->width() * c.scale, r->height() * c.scale);
    EXPECT_NEAR(px.x(), c.pixels.x(), 1e-9);
    EXPECT_NEAR(px.y(), c.pixels.y(), 1e-9);
    EXPECT_NEAR(px.width(), c.pixels.width(), 1e-9);
    EXPECT_NEAR(px.height(), c.pixels.height(), 1e-9);
  }
  // A ratio has no unit: it shapes the selection whatever the flag says.
  OverlayWindowState ratio;
  ratio.hasInitialSelectionSize = true;
  ratio.initialSelectionSize = QSizeF(16, 9);
  ratio.selectionRatioWidth = 16;
  ratio.selectionRatioHeight = 9;
  ratio.initialSelectionSizeInPixels = true;
  const auto r = initialSelectionRect(ratio, QSizeF(1440, 900), 2);
  ASSERT_TRUE(r);
  EXPECT_EQ(*r, QRectF(288, 207, 864, 486));
}

TEST(OverlayViewRules, PinShortcutIsRefusedWhileBusy) {
  OverlayWindowState w;
  OverlayViewState v;
  w.setSelectedRect(QRectF(0, 0, 100, 100));
  EXPECT_FALSE(captureBusyForPinShortcut(w, v));
  w.shape.currentMode = kModeIrregular;
  EXPECT_TRUE(captureBusyForPinShortcut(w, v));  // an open pen path
  w.shape.irregularPathClosed = true;
  EXPECT_FALSE(captureBusyForPinShortcut(w, v));
  annotation::EditSessionTestAccess::live(v.edit).isAnnotating = true;
  EXPECT_TRUE(captureBusyForPinShortcut(w, v));
  annotation::EditSessionTestAccess::live(v.edit).isAnnotating = false;
  v.live.gifCaptureActive = true;
  EXPECT_TRUE(captureBusyForPinShortcut(w, v));
  v.live.gifCaptureActive = false;
  w.setSelectedRect(QRectF(0, 0, 1, 100));
  EXPECT_TRUE(captureBusyForPinShortcut(w, v));
}

TEST(OverlayInputGeometry, EdgeBandAroundTheSelection) {
  const QRectF sel(100, 100, 300, 200);  // top edge at y 300
  struct Case {
    QPointF point;
    int64_t edge;
  };
  const Case cases[] = {
      {{250, 308}, 1},   // 8 pt above the top edge
      {{250, 309}, -1},  // 9 pt above: outside the band
      {{92, 308}, 1},    // 8 outside top and left: top wins (earlier, equal distance)
      {{93, 308}, 7},    // 7 outside left, 8 outside top: left is closer
      {{405, 200}, 3},
      {{250, 95}, 5},
  };
  for (const Case& c : cases) EXPECT_EQ(selectionEdgeAtPoint(c.point, sel), c.edge) << c.point.x() << "," << c.point.y();
  EXPECT_EQ(selectionEdgeAtPoint({0, 0}, QRectF()), -1);
}

TEST(OverlayInputGeometry, ResizeNeverFlips) {
  const QRectF r(100, 100, 300, 200);
  EXPECT_EQ(resizeRectByHandle(7, r, 500, 0), QRectF(398, 100, 2, 200));   // left past the right edge
  EXPECT_EQ(resizeRectByHandle(3, r, -500, 0), QRectF(100, 100, 2, 200));  // right past the left edge
  EXPECT_EQ(resizeRectByHandle(1, r, 0, -500), QRectF(100, 100, 300, 2));  // top below the bottom
  EXPECT_EQ(resizeRectByHandle(5, r, 0, 500), QRectF(100, 298, 300, 2));   // bottom above the top
  EXPECT_EQ(resizeRectByHandle(2, r, 10, 20), QRectF(100, 100, 310, 220));
  EXPECT_EQ(resizeRectByHandle(6, r, -10, -20), QRectF(90, 80, 310, 220));
}

TEST(OverlayInputGeometry, RatioResizeStopsAtEightPoints) {
  const QRectF bounds(0, 0, 1440, 900);
  const QRectF start(100, 100, 320, 180);
  // Corner 4 (bottom-right) dragged towards the opposite corner.
  const QRectF candidate = resizeRectByHandle(4, start, -400, 300);
  const QRectF r = resizeRectByHandleWithRatio(4, 16, 9, start, candidate, bounds);
  EXPECT_EQ(r.width(), 14);
  EXPECT_EQ(r.height(), 8);
  EXPECT_EQ(r.x(), 100);         // anchored at the start's left edge
  EXPECT_EQ(r.y() + 8, 280);     // and its top edge
  // The room limits the width, then the height follows the ratio.
  const QRectF wide = resizeRectByHandleWithRatio(3, 16, 9, start, QRectF(100, 100, 2000, 180), bounds);
  EXPECT_EQ(wide.width(), 1340);
  EXPECT_EQ(wide.height(), std::round(1340 / (16.0 / 9.0)));
}

TEST(OverlayInputGeometry, MoveStaysInsideTheBounds) {
  const QRectF bounds(0, 0, 1000, 800);
  EXPECT_EQ(moveRectWithinBounds(QRectF(100, 100, 200, 100), 2000, -500, bounds), QPointF(800, 0));
  EXPECT_EQ(moveRectWithinBounds(QRectF(100, 100, 200, 100), 10, 20, bounds), QPointF(110, 120));
  EXPECT_EQ(moveRectWithinBounds(QRectF(100, 100, 2000, 100), 10, 20, bounds), QPointF(0, 120));
  EXPECT_EQ(moveRectWithinBounds(QRectF(100, 100, 20, 10), 10, 20, QRectF()), QPointF(0, 0));
}

TEST(OverlayInputGeometry, CornerRadiusWheel) {
  SelectionEditingState s;
  std::vector<double> radii(4, 0.0);
  // One notch of a wheel: 2 pt.
  int64_t steps = cornerWheelSteps(s, {1, 1, false, false, false, false});
  applyCornerRadiusSteps(radii, 1, steps);
  EXPECT_EQ(radii, (std::vector<double>{0, 2, 0, 0}));
  // One touchpad event of delta 10: two steps, 0.5 kept.
  s = {};
  steps = cornerWheelSteps(s, {1, 10, true, false, true, false});
  EXPECT_EQ(steps, 2);
  EXPECT_DOUBLE_EQ(s.cornerScrollAccumulator, 0.5);
  applyCornerRadiusSteps(radii, 1, steps);
  EXPECT_EQ(radii[1], 6);
  // The same gesture in the other direction starts over.
  steps = cornerWheelSteps(s, {1, -2, true, false, false, false});
  EXPECT_EQ(steps, 0);
  EXPECT_DOUBLE_EQ(s.cornerScrollAccumulator, -0.5);
  // All corners together; never below zero.
  applyCornerRadiusSteps(radii, kAllCornersTarget, -2);
  EXPECT_EQ(radii, (std::vector<double>{0, 2, 0, 0}));
  // Momentum and the end of a gesture reset.
  cornerWheelSteps(s, {1, 3, true, true, false, false});
  EXPECT_EQ(s.cornerScrollTarget, -1);
  EXPECT_EQ(s.cornerScrollAccumulator, 0);
}

TEST(OverlayViewState, ScreenRectToViewRect) {
  // A 2x-ish display: display bounds in points twice the frame size.
  const auto r = screenRectToViewRect(QRectF(100, 50, 200, 100), QRectF(0, 0, 1000, 500), QRectF(0, 0, 1000, 500));
  ASSERT_TRUE(r);
  EXPECT_EQ(*r, QRectF(100, 350, 200, 100));
  EXPECT_FALSE(screenRectToViewRect(QRectF(0, 0, 0, 10), QRectF(0, 0, 10, 10), QRectF(0, 0, 10, 10)));
  EXPECT_FALSE(screenRectToViewRect(QRectF(0, 0, 5, 10), QRectF(0, 0, 10, 10), QRectF(0, 0, INFINITY, 10)));
  EXPECT_EQ(flipPointToTopLeft(QPointF(10, 30), 100), QPointF(10, 70));
}

TEST(CaptureTriggerInput, PolygonSidesAndCustomSizes) {
  EXPECT_EQ(parsePolygonSides(QStringLiteral("  12 \n")), 12);
  for (const char* bad : {"2", "65", "12a", "", "   ", "1 2"}) EXPECT_FALSE(parsePolygonSides(QString::fromUtf8(bad))) << bad;
  const auto size = parseCustomSize(QStringLiteral("0512"), QStringLiteral("512"));
  ASSERT_TRUE(size);
  EXPECT_EQ(size->first, 512);
  EXPECT_EQ(size->second, 512);
  EXPECT_FALSE(parseCustomSize(QStringLiteral("5 12"), QStringLiteral("512")));
  EXPECT_FALSE(parseCustomSize(QStringLiteral("1"), QStringLiteral("512")));
  EXPECT_FALSE(parseCustomSize(QStringLiteral("20001"), QStringLiteral("512")));
  EXPECT_TRUE(parseCustomSize(QStringLiteral("2"), QStringLiteral("20000")));
}

// Keys a capture window holds go to the hot-key handler: a held capture key
// starts one capture, however often it repeats, and hands over its release.
TEST(CaptureTriggerInput, HeldHotKeyInTheCaptureWindowFiresOnce) {
  app::MemoryShortcutStore store;
  std::vector<std::pair<uint32_t, bool>> delivered;
  const auto forward = makeCaptureHotkeyForwarder(
      store, [&](uint32_t, uint32_t id, bool pressed) { delivered.emplace_back(id, pressed); });
  const auto key = [](QEvent::Type type, bool repeat) {
    // Super+Shift+A, the region capture's default; A is X keycode 38.
    return QKeyEvent(type, Qt::Key_A, Qt::MetaModifier | Qt::ShiftModifier, 38, 'a', 0, QStringLiteral("A"), repeat);
  };
  EXPECT_TRUE(forward(key(QEvent::KeyPress, false), true));
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(forward(key(QEvent::KeyPress, true), true)) << "a repeat went elsewhere";
  EXPECT_TRUE(forward(key(QEvent::KeyRelease, false), false));
  const uint32_t capture = app::hotkeyIdentifierForSlot(0);
  EXPECT_EQ(delivered, (std::vector<std::pair<uint32_t, bool>>{{capture, true}, {capture, false}}));
}

// The first repeats a new capture window gets of a held hot key whose press
// an earlier window had look like presses to the toolkit: the server's record
// of the held key tells them apart, and they start nothing.
TEST(CaptureTriggerInput, RepeatsOfAPressAnEarlierWindowHadStartNothing) {
  app::MemoryShortcutStore store;
  std::vector<std::pair<uint32_t, bool>> delivered;
  // The key went down at server time 1000 and is still held.
  const auto repeatsAHeldKey = [](uint32_t keycode, uint32_t time) { return keycode == 38 && time != 1000; };
  const auto forward = makeCaptureHotkeyForwarder(
      store, [&](uint32_t, uint32_t id, bool pressed) { delivered.emplace_back(id, pressed); }, repeatsAHeldKey);
  // A press of Super+Shift+A stamped with the server's time.
  const auto pressAt = [&](uint32_t time) {
    QKeyEvent event(QEvent::KeyPress, Qt::Key_A, Qt::MetaModifier | Qt::ShiftModifier, 38, 'a', 0, QStringLiteral("A"),
                    false);
    event.setTimestamp(time);
    return forward(event, true);
  };
  EXPECT_TRUE(pressAt(1000));
  for (const uint32_t time : {1090u, 1100u, 1110u}) EXPECT_TRUE(pressAt(time)) << "a repeat went elsewhere";
  EXPECT_TRUE(forward(QKeyEvent(QEvent::KeyRelease, Qt::Key_A, Qt::MetaModifier | Qt::ShiftModifier, 38, 'a', 0,
                                QStringLiteral("A")),
                      false));
  const uint32_t capture = app::hotkeyIdentifierForSlot(0);
  EXPECT_EQ(delivered, (std::vector<std::pair<uint32_t, bool>>{{capture, true}, {capture, false}}));
}

}  // namespace
}  // namespace overlay_state_test
}  // namespace vex::capture
