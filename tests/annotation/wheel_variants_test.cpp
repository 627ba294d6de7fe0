// The wheel's size and opacity adjusters and the style variants of badges,
// arrows, lines and the frame family, with their clamps, steps and cycles.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "annotation/editor/annotation_editor.h"
#include "annotation/fake_annotation_host.h"
#include "annotation/model/toolbar_preferences_file.h"
#include "app/text/localized_text.h"
#include "support/edit_session_test_access.h"

namespace wheel_variants_test {

using namespace vex::annotation;

namespace {

// Fixture for the editor tests here. Members are built top to bottom and destroyed in reverse, so
// the host exists before the editor that is handed it, and the temporary folder outlives both.
class WheelTest : public testing::Test {
 protected:
  WheelTest() : editor(host) {
    // The variable belongs to the whole process and stays set after the test; the next fixture
    // overwrites it with its own folder. Tests of this fixture must therefore not run in parallel
    // threads.
    qputenv("XDG_CACHE_HOME", (home.path() + "/cache").toUtf8());
    host.selection = QRectF(0, 0, 400, 300);
  }
  // The UI language is global state. Resetting it here also covers a test that an ASSERT ended
  // early, so the Chinese texts expected elsewhere still match.
  ~WheelTest() override { vex::app::setUiLanguageIsEnglish(false); }
  // Hands out a reference into the model's list without a range check: the index must exist, and
  // the reference should not be kept across a call that may change the list.
  const AnnotationItem& item(qint64 i) { return editor.model.annotations[i]; }
  // Sends a wheel event that is not precise and has phase 0, so the size of the delta does not
  // matter: one call is one step, up for 1 and down for -1.
  void notch(const char* action, int direction = 1) {
    editor.adjustStrokeSizeForAction(actionNamed(action), direction, false, 0);
  }
  void opacityNotch(const char* action, int direction = 1) {
    editor.adjustOpacityForAction(actionNamed(action), direction, false, 0);
  }
  QTemporaryDir home;
  FakeHost host;
  AnnotationEditor editor;
};

// Builds a stored item of the frame family with a stroke width of 1 and no "opacity" key; the
// opacity test relies on that absence to see that a plain frame was left alone.
AnnotationItem frame(const char* kind) {
  return storedItem(QVariantMap{{"tool", kind}, {"start", pointDictionary({10, 10})}, {"end", pointDictionary({100, 100})}, {"strokeWidth", 1.0}});
}

TEST(WheelSteps, PreciseDeltasAccumulateAndNotchesStepOnce) {
  struct Event { double delta; bool precise; int phase; int steps; double after; };
  // clearOnNotch decides what an imprecise notch does to a pending remainder: with true it goes to
  // 0, with false it stays, as the 0.5 of the badge row does. The notch gives one step either way.
  struct Case { const char* name; bool clearOnNotch; double start; std::vector<Event> events; };
  const Case cases[] = {
      {"precise 3, 3, 3", true, 0, {{3, true, 0, 0, 0.75}, {3, true, 0, 1, 0.5}, {3, true, 0, 1, 0.25}}},
      {"reversal drops the remainder", true, 0.5, {{-3, true, 0, 0, -0.75}}},
      {"began starts again", true, 0.5, {{3, true, 1, 0, 0.75}}},
      {"momentum only clears", true, 0.5, {{30, true, 16, 0, 0}}},
      {"ended only clears", true, 0.5, {{30, false, 8, 0, 0}}},
      {"tiny delta", true, 0.5, {{0.00001, true, 0, 0, 0.5}}},
      {"notch clears", true, 0.5, {{-2, false, 0, -1, 0}}},
      {"badge notch keeps", false, 0.5, {{2, false, 0, 1, 0.5}}},
  };
  for (const Case& c : cases) {
    // Declared outside the event loop because the remainder has to carry over from one event of a
    // case to the next.
    double accumulator = c.start;
    for (const Event& e : c.events) {
      EXPECT_EQ(annotationWheelSteps(accumulator, e.delta, e.precise, e.phase, c.clearOnNotch), e.steps) << c.name;
      // The remainder is checked after each event, not just the steps, since an error in it would
      // show up as a wrong step count only some events later.
      EXPECT_DOUBLE_EQ(accumulator, e.after) << c.name;
    }
  }
}

// Each row starts one tool value, turns one notch and checks value and text. The step depends on
// the tool: 1 for strokes and text, 2 for the mosaic and eraser diameters, 0.1 for the sticker's
// opacity. At a limit the value stays (line at 24, brush at 1) but the text still appears.
TEST_F(WheelTest, SizeTableClampsStepsAndTexts) {
  struct Case { const char* action; double ToolState::*value; double start; int direction; double expected; const char* text; };
  const Case cases[] = {
      {"arrow", &ToolState::arrowStrokeWidth, 3, 1, 4, "笔触大小 4 pt"},
      {"line", &ToolState::lineStrokeWidth, 24, 1, 24, "笔触大小 24 pt"},
      {"brush", &ToolState::brushStrokeWidth, 1, -1, 1, "笔触大小 1 pt"},
      {"frame", &ToolState::frameStrokeWidth, 2, -1, 1, "笔触大小 1 pt"},
      {"mosaic", &ToolState::mosaicBrushDiameter, 78, 1, 80, "笔触大小 80 pt"},
      {"eraser", &ToolState::eraserDiameter, 10, -1, 8, "笔触大小 8 pt"},
      {"text", &ToolState::textFontSize, 18, 1, 19, "字号 19 pt"},
      {"sticker", &ToolState::stickerOpacity, 0.5, -1, 0.4, "贴纸透明度 40%"},
  };
  for (const Case& c : cases) {
    // Without this, value(0) below would return the text of the first row for all later rows.
    host.messages.clear();
    editor.tools.*c.value = c.start;
    notch(c.action, c.direction);
    // Compared with a tolerance because 0.1 has no exact binary form, so the sticker's step need
    // not land on the double nearest 0.4.
    EXPECT_NEAR(editor.tools.*c.value, c.expected, 1e-9) << c.action;
    EXPECT_EQ(host.messages.value(0), c.text) << c.action;
  }
  // The text row left the font size at 19 and the sticker row does not touch it, so this notch
  // reaches 20 and shows the English wording.
  vex::app::setUiLanguageIsEnglish(true);
  host.messages.clear();
  notch("text");
  EXPECT_EQ(host.messages.value(0), "Font size 20 pt");
}

TEST_F(WheelTest, SpotlightsGoDownToZeroAndClampedNotchesKeepTheRedoHistory) {
  editor.model.annotations = {frame("spotlightRect"), frame("frame")};
  editor.tools.frameStrokeWidth = 1;
  // With a picked frame the lower limit depends on the item's kind: the spotlight may go from 1 to
  // 0, while the plain frame further down may not.
  EditSessionTestAccess::interaction(editor).selection.select(SelectedItem::Frame, 0);
  notch("frame", -1);
  // The fallback of -1 keeps a missing width apart from a stored 0.
  EXPECT_DOUBLE_EQ(itemNumberOr(item(0), "strokeWidth", -1), 0);
  EXPECT_EQ(editor.model.undoHistory.size(), 1);

  EditSessionTestAccess::interaction(editor).selection.select(SelectedItem::Frame, 1);
  // Set again so that the second half starts at the plain frame's limit, whatever the first notch
  // left in the tool value.
  editor.tools.frameStrokeWidth = 1;
  // A placeholder redo entry. A notch that recorded a change would drop it, so its survival shows
  // that the clamped notch recorded nothing.
  editor.model.redoHistory.append(AnnotationTransaction::addition({}));
  notch("frame", -1);  // a plain frame stops at 1: nothing changes
  EXPECT_DOUBLE_EQ(itemNumberOr(item(1), "strokeWidth", -1), 1);
  EXPECT_EQ(editor.model.undoHistory.size(), 1);
  EXPECT_EQ(editor.model.redoHistory.size(), 1);
}

TEST_F(WheelTest, WatermarkSizeOnlyWhileItsActionIsActive) {
  // A remainder of 0.75 plus a precise delta of 3 would make 1.5, enough for a step. While the
  // watermark action is inactive the scale must stay at 1, and the remainder is cleared so that it
  // cannot add to a later gesture.
  EditSessionTestAccess::interaction(editor).wheel.watermark = 0.75;
  editor.adjustStrokeSizeForAction(ToolbarActionId::Watermark, 3, true, 0);
  EXPECT_DOUBLE_EQ(editor.session().watermark().scale, 1);
  EXPECT_DOUBLE_EQ(editor.session().interaction().wheel.watermark, 0);
  editor.tools.activeAction = ToolbarActionId::Watermark;
  // With the action active one notch adds 0.1 to the scale, which the message shows as a
  // percentage.
  notch("watermark");
  EXPECT_NEAR(editor.session().watermark().scale, 1.1, 1e-9) << "the scale the watermark is drawn with";
  EXPECT_EQ(host.messages.value(0), "水印大小 110%");
}

TEST_F(WheelTest, TextSizeWhileEditingAndOnASelectedText) {
  editor.model.annotations = {storedItem(QVariantMap{{"tool", "text"}, {"text", "abc"}, {"center", pointDictionary({100, 100})},
                                             {"width", 60.0}, {"height", 30.0}, {"rotationRadians", 0.0},
                                             {"fontSize", 18.0}})};
  EditSessionTestAccess::interaction(editor).selection.selectText(0);
  editor.tools.textFontSize = 18;
  notch("text");
  notch("text");
  notch("text");
  // Notches are not merged: three of them leave three undo records, one for each size from 19 to
  // 21.
  ASSERT_EQ(editor.model.undoHistory.size(), 3);
  const TextBox box = textBoxGeometry(item(0));
  EXPECT_DOUBLE_EQ(box.fontSize, 21);
  // The top-left corner (70, 115) stays.
  EXPECT_NEAR(box.centerX - box.width / 2, 70, 1e-9);
  // The box's centerY has the opposite sign of the stored one, hence the minus. At the start the
  // top edge is 100 + 30 / 2 = 115 and the left edge 100 - 60 / 2 = 70; a larger font must move
  // the centre so that both stay put.
  EXPECT_NEAR(-box.centerY + box.height / 2, 115, 1e-9);

  // From here the notch works on the text being edited: its size goes from 21 to 22, but no undo
  // record is added while the editor is open.
  editor.openTextEditorForAnnotation(item(0), 0);
  notch("text");
  EXPECT_DOUBLE_EQ(itemNumberOr(*editor.session().interaction().editingTextAnnotation(), "fontSize", 0), 22);
  EXPECT_EQ(editor.model.undoHistory.size(), 3);
}

// With a spotlight tool active and nothing picked, the frame action changes the opacity of all
// spotlights. From 0.7 the notches give 0.8, 0.9 and again 0.9, the upper limit, so the third one
// leaves no record.
TEST_F(WheelTest, OpacityStepsAndTheirRecords) {
  editor.tools.spotlightOpacity = 0.7;
  editor.tools.activeTool = kToolSpotlightRect;
  editor.model.annotations = {frame("spotlightRect"), frame("spotlightEllipse"), frame("frame")};
  opacityNotch("frame");
  // Adding 0.1 to 0.7 in doubles lands just below 0.8, and EXPECT_EQ allows no tolerance, so the
  // result has to be rounded to the step.
  EXPECT_EQ(editor.tools.spotlightOpacity, 0.8);  // exactly, not 0.7999...
  opacityNotch("frame");
  opacityNotch("frame");
  EXPECT_EQ(editor.tools.spotlightOpacity, 0.9);
  EXPECT_EQ(itemNumberOr(item(1), "opacity", 0), 0.9);
  EXPECT_FALSE(stored(item(2)).contains("opacity"));
  EXPECT_EQ(host.messages.last(), "遮罩透明度 90%");
  // Every spotlight changed in one record each time, none on the last notch.
  EXPECT_EQ(editor.model.undoHistory.size(), 2);
  EXPECT_EQ(editor.model.undoHistory[0].changes.size(), 2);

  const int records = editor.model.undoHistory.size();
  // Neither the eraser nor the mosaic has an opacity to record, so the history keeps its length.
  opacityNotch("eraser");
  opacityNotch("mosaic");
  EXPECT_EQ(editor.model.undoHistory.size(), records);

  // An arrow and its caption change together and one undo puts both back.
  editor.model = AnnotationModel{};
  AnnotationItem arrow = storedItem(QVariantMap{{"tool", "arrow"}, {"start", pointDictionary({10, 10})}, {"end", pointDictionary({90, 10})}});
  editor.model.appendAnnotationAndRecord(arrow);
  // The caption is made from the item in the model, not from the local arrow, so the arrow has to
  // be appended first.
  editor.model.appendAnnotationAndRecord(editor.model.createLinkedCaptionForOwner(item(0), editor.tools));
  EditSessionTestAccess::interaction(editor).selection.clear(SelectedItem::Frame);
  EditSessionTestAccess::interaction(editor).selection.select(SelectedItem::Arrow, 0);
  opacityNotch("arrow", -1);
  // The arrow was stored without an opacity, which counts as 1, so one notch down gives 0.9.
  EXPECT_DOUBLE_EQ(itemNumberOr(item(0), "opacity", 0), 0.9);
  EXPECT_DOUBLE_EQ(itemNumberOr(item(1), "opacity", 0), 0.9);
  EXPECT_EQ(host.messages.last(), "标注透明度 90%");
  editor.undoLastAnnotation();
  EXPECT_DOUBLE_EQ(itemNumberOr(item(0), "opacity", 1), 1);
  // The fallback is 0 here, so the caption must really hold a 1 again; for the arrow above, a
  // missing opacity is accepted as well.
  EXPECT_DOUBLE_EQ(itemNumberOr(item(1), "opacity", 0), 1);
}

// A picked item decides the action before the active tool does: a picked arrow wins over the badge
// tool. The tool counts when nothing is picked, and with neither the result equals the action of
// an empty name.
TEST_F(WheelTest, ActiveWheelActionPrefersThePickedItem) {
  struct Case { SelectedItem kind; qint64 index; int tool; const char* action; };
  editor.model.annotations = {frame("ellipse"), frame("spotlightEllipse"),
                              storedItem(QVariantMap{{"tool", "arrow"}}), storedItem(QVariantMap{{"tool", "line"}}),
                              storedItem(QVariantMap{{"tool", "sticker"}})};
  // The index has to name an item that fits the picked kind. Arrow with index 3 finds a line and
  // Line with 99 finds nothing, so both give no action; a sticker is picked through the Text kind.
  const Case cases[] = {
      {SelectedItem::Frame, 0, kToolNone, "frame"}, {SelectedItem::Frame, 1, kToolNone, "frame"},
      {SelectedItem::Arrow, 2, kToolNone, "arrow"}, {SelectedItem::Arrow, 2, kToolBadge, "arrow"},
      {SelectedItem::Line, 3, kToolNone, "line"},
      {SelectedItem::Arrow, 3, kToolNone, ""},  // wrong kind passed over
      {SelectedItem::Line, 99, kToolNone, ""}, {SelectedItem::Text, 4, kToolNone, "sticker"},
      {SelectedItem::None, kNoIndex, kToolBadge, "badge"}, {SelectedItem::None, kNoIndex, kToolSpotlightRect, "frame"},
      {SelectedItem::None, kNoIndex, kToolNone, ""},
  };
  for (const Case& c : cases) {
    EditSessionTestAccess::interaction(editor).selection.select(c.kind, c.index);
    editor.tools.activeTool = c.tool;
    EXPECT_EQ(editor.activeAnnotationWheelAction(), actionNamed(c.action)) << c.action;
  }
}

TEST_F(WheelTest, BadgeSizeStepsAndShapeCycle) {
  editor.model.annotations = {storedItem(QVariantMap{{"tool", "badge"}, {"annotationId", 3u}, {"center", pointDictionary({50, 50})},
                                             {"width", 49.6}, {"height", 40.0}, {"badgeShape", 3}})};
  EditSessionTestAccess::interaction(editor).selection.selectText(0);
  editor.tools.stepBadgeShape = 3;
  // Changing the shape keeps the height and recomputes the width: the label is 1.24 times as wide
  // as high, 40 * 1.24 = 49.6, and the circle is as wide as it is high.
  editor.selectStepBadgeShape(0);  // label to circle: 40 x 40
  EXPECT_DOUBLE_EQ(itemNumberOr(item(0), "width", 0), 40);
  EXPECT_EQ(host.messages.last(), "圆形");
  editor.selectStepBadgeShape(3);  // and back: 49.6 x 40
  EXPECT_NEAR(itemNumberOr(item(0), "width", 0), 49.6, 1e-9);
  EXPECT_DOUBLE_EQ(itemNumberOr(item(0), "height", 0), 40);
  // Asserted first, because the next line dereferences the result.
  ASSERT_TRUE(readToolbarPreferencesFile());
  EXPECT_EQ(readToolbarPreferencesFile()->badgeShape, 3);
  const int records = editor.model.undoHistory.size();
  const int texts = host.messages.size();
  editor.selectStepBadgeShape(3);  // the current value: nothing at all
  // Outside the shapes 0 to 8, so it is ignored just like the current value: no record and no
  // text.
  editor.selectStepBadgeShape(9);
  EXPECT_EQ(editor.model.undoHistory.size(), records);
  EXPECT_EQ(host.messages.size(), texts);

  struct Step { int from; int direction; int to; };
  // The cycle does not follow the numbers: 0 is followed by 4, then 1, and 8 closes the ring back
  // to 0. An unknown value such as 42 steps to 0.
  for (const Step& s : {Step{0, -1, 8}, Step{8, 1, 0}, Step{0, 1, 4}, Step{4, 1, 1}, Step{7, 1, 8}, Step{42, 1, 0}}) {
    // With no badge picked, a step changes just the tool's own shape.
    EditSessionTestAccess::interaction(editor).selection.clear(SelectedItem::Text);
    editor.tools.stepBadgeShape = s.from;
    editor.adjustStepBadgeShapeForDirection(s.direction);
    EXPECT_EQ(editor.tools.stepBadgeShape, s.to) << s.from;
  }

  EditSessionTestAccess::interaction(editor).selection.selectText(0);
  editor.tools.stepBadgeShape = 0;
  editor.model.annotations[0] = withStored(editor.model.annotations[0], "badgeShape", 0);
  struct Size { double from; int steps; double to; double font; bool shown; };
  // The size stops at 96, and the font is half the size: 96 gives 48, 16 gives 8. Unlike the
  // stroke sizes, a notch at the limit shows no text, so the middle row's font is not checked.
  for (const Size& s : {Size{94, 1, 96, 48, true}, Size{96, 1, 96, 48, false}, Size{20, -1, 16, 8, true}}) {
    host.messages.clear();
    editor.tools.stepBadgeSize = s.from;
    editor.adjustStepBadgeSizeBySteps(s.steps);
    EXPECT_DOUBLE_EQ(editor.tools.stepBadgeSize, s.to);
    EXPECT_EQ(!host.messages.isEmpty(), s.shown);
    if (s.shown) {
      EXPECT_DOUBLE_EQ(itemNumberOr(item(0), "fontSize", 0), s.font);
      EXPECT_EQ(host.messages.value(0), QString("徽章大小 %1 pt").arg(s.to));
    }
  }
}

TEST_F(WheelTest, ArrowLineAndFrameVariantsStepAndApply) {
  editor.model.annotations = {storedItem(QVariantMap{{"tool", "arrow"}}), storedItem(QVariantMap{{"tool", "line"}}), frame("ellipse")};
  EditSessionTestAccess::interaction(editor).selection.select(SelectedItem::Arrow, 0);
  editor.tools.arrowStyle = 0;
  editor.adjustArrowStyleForDirection(-1);
  // Styles run from 0 to 11 and wrap round, so one step back from 0 gives 11, on the tool and on
  // the picked arrow alike.
  EXPECT_EQ(editor.tools.arrowStyle, 11);
  EXPECT_EQ(itemInteger(item(0), "arrowStyle"), 11);
  EXPECT_EQ(host.messages.last(), "虚线映射箭头");
  editor.tools.arrowStyle = 12;  // out of range counts as 0
  editor.adjustArrowStyleForDirection(1);
  EXPECT_EQ(editor.tools.arrowStyle, 1);

  EditSessionTestAccess::interaction(editor).selection.select(SelectedItem::Line, 1);
  editor.tools.activeTool = kToolLine;
  // The unfinished line has to exist before the style step, since it is what keeps the step away
  // from the picked line.
  editor.beginOrAppendLineAtPoint({5, 5});  // drawing: the style changes, the selected line does not
  editor.adjustLineStyleForDirection(1);
  EXPECT_EQ(editor.tools.lineStyle, 1);
  EXPECT_FALSE(stored(item(1)).contains("lineStyle"));
  editor.finishLineDrawing();

  // With a dashed ellipse, the next variant is the spotlight rectangle tool, with no name shown.
  editor.tools.activeTool = kToolEllipse;
  editor.tools.ellipseStyle = 1;
  const int texts = host.messages.size();
  editor.adjustFrameStyleForDirection(1);
  // Moving on to another tool goes through the host, which records the request; value(0) is the
  // first such request in this test.
  EXPECT_EQ(host.activated.value(0), kToolSpotlightRect);
  EXPECT_EQ(host.messages.size(), texts);
  // A solid ellipse steps to the dashed one on the selected ellipse.
  editor.tools.ellipseStyle = 0;
  EditSessionTestAccess::interaction(editor).selection.select(SelectedItem::Frame, 2);
  editor.adjustFrameStyleForDirection(1);
  EXPECT_EQ(editor.tools.ellipseStyle, 1);
  EXPECT_EQ(itemInteger(item(2), "frameStyle"), 1);
  EXPECT_EQ(host.messages.last(), "虚线圆形框");
}

}  // namespace
}  // namespace wheel_variants_test
