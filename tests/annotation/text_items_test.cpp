// Texts, badges and stickers: placing them, the inline editor's edit state,
// the handles of a picked item and deleting.
#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QTemporaryDir>
#include <cmath>
#include <limits>

#include "annotation/editor/annotation_editor.h"
#include "annotation/fake_annotation_host.h"
#include "annotation/editor/text_editing_rules.h"
#include "support/edit_session_test_access.h"

namespace text_items_test {

using namespace vex::annotation;

namespace {

// Each test gets its own fake host, editor and cache directory. Points passed to the editor and
// read back from items count y upwards, while a TextBox counts it downwards, so the tests negate y
// whenever they go from one to the other.
class TextItemsTest : public testing::Test {
 protected:
  TextItemsTest() : editor(host) {
    // The variable belongs to the whole process and keeps its value after the test, while
    // QTemporaryDir deletes the directory with the fixture. Each fixture therefore sets it anew.
    qputenv("XDG_CACHE_HOME", (home.path() + "/cache").toUtf8());
    // The refusal tests compare the host's messages word for word with Chinese texts, so the
    // language must not depend on the machine running them.
    qputenv("LANGUAGE", "zh_CN");
  }
  // The reference points into the live list, so read it again after a step that adds, removes or
  // replaces items.
  const AnnotationItem& item(qint64 i) { return editor.model.annotations[i]; }
  // The result is dereferenced unchecked, so the item must have a centre. The point has the same
  // y-up coordinates as a click and can be passed straight back as a press on the item's body.
  QPointF centre(qint64 i) { return *itemPoint(item(i), "center"); }
  // Typing has two halves. The commit takes its text from the host, and textDidChange makes the
  // editor refit the box as it would after a keystroke. With only the first the box keeps its old
  // size until the commit.
  void type(const QString& text) {
    host.typed = text;
    editor.textDidChange(text);
  }
  // A committed text at a point, selected afterwards.
  void addText(QPointF at, const QString& text) {
    // The point must be clear of existing texts, since a press on the body of one reopens it
    // instead of starting a new one.
    editor.tools.activeTool = kToolText;
    ASSERT_TRUE(editor.handleTextMouseDownAtPoint(at));
    type(text);
    editor.commitTextEditor();
  }
  // Members are destroyed in reverse order, so the editor goes before the host it refers to, and
  // both go before the directory.
  QTemporaryDir home;
  FakeHost host;
  AnnotationEditor editor;
};

TEST(TextEditingRules, CapNeverSplitsASurrogatePair) {
  const QString face = QString::fromUtf8("\xF0\x9F\x98\x80");  // one code point, two UTF-16 units
  struct Case { QString text; qsizetype cap; QString kept; };
  // Caps count UTF-16 units, not characters. "ab" and the face take four units, so a cap of 3
  // would leave half a pair behind and the result drops to two units. The last case shows that
  // this may leave nothing at all.
  const Case cases[] = {
      {"abcdef", 4, "abcd"},
      {"ab" + face + "cd", 3, "ab"},       // the cut would fall inside the pair
      {"ab" + face + "cd", 4, "ab" + face},
      {"abc", 3, "abc"},
      {face, 1, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(capTextLength(c.text, c.cap), c.kept) << c.text.toStdString() << " " << c.cap;
  // The arguments are the present length, the units replaced and the units inserted. Reaching the
  // cap exactly is allowed: cap - 1 + 1 fits, cap + 1 does not, and replacing two units by two at
  // the cap leaves the length as it was.
  EXPECT_FALSE(textEditWouldExceedCap(kTextLengthCap - 1, 0, 1));
  EXPECT_TRUE(textEditWouldExceedCap(kTextLengthCap, 0, 1));
  EXPECT_FALSE(textEditWouldExceedCap(kTextLengthCap, 2, 2));
}

TEST(TextEditingRules, EditorLayoutScalesWithTheWhiteboard) {
  const TextBox box{100, -50, 60, 40, -0.5, 18};
  // At scale 1 the 60 x 40 box gives a 50 x 32 frame, 5 less on each side and 4 less at top and
  // bottom. Scale 2 doubles the frame and the font, but the centre passed in comes back unscaled.
  struct Case { double scale; QSizeF frame; double font; };
  for (const Case& c : {Case{1, {50, 32}, 18}, Case{2, {100, 64}, 36}}) {
    const InlineEditorLayout layout = inlineEditorLayout(box, {7, 9}, c.scale);
    EXPECT_EQ(layout.frameSize, c.frame);
    EXPECT_DOUBLE_EQ(layout.fontSize, c.font);
    // The inset adds one unit a side at scale 1. With the 5 the frame already leaves, text starts
    // 6 from the box's edge, which makes the 12 that the wrapping test below takes off a box's
    // width.
    EXPECT_DOUBLE_EQ(layout.containerInset, c.scale);
    EXPECT_DOUBLE_EQ(layout.rotationRadians, 0.5);  // the item's own rotation
    EXPECT_EQ(layout.centre, QPointF(7, 9));
  }
}

TEST(TextEditingRules, ResizedBoxKeepsItsTopLeftCornerWhateverTheRotation) {
  // With no rotation the corner is at (70, -70), so growing to 90 x 70 has to move the centre from
  // (100, -50) to (115, -35). With a rotation the same shift must be turned along with the box, or
  // the corner drifts.
  for (double rotation : {0.0, 0.7, -2.0}) {
    const TextBox box{100, -50, 60, 40, rotation, 18};
    const TextBox grown = resizeTextBoxKeepingTopLeft(box, 90, 70);
    // Handle 1 is the top-left corner. Despite its name the function returns a position that
    // includes the box's centre, so the two results can be compared directly.
    const QPointF before = textHandleOffset(box, 1), after = textHandleOffset(grown, 1);
    EXPECT_NEAR(before.x(), after.x(), 1e-9);
    EXPECT_NEAR(before.y(), after.y(), 1e-9);
  }
}

TEST(TextEditingRules, AWidthLimitRunsFromTheTopLeftCornerToTheAreasEdge) {
  const double unlimited = std::numeric_limits<double>::infinity();
  const QRectF area(0, 0, 300, 200);  // y down
  // The limit is measured along the text's own direction. Turned a quarter, the box at (100, 100)
  // has its first corner at (114, 76) and its lines run down, leaving 200 - 76 = 124. Upside down,
  // the corner is at (124, 114) and the lines run left to 0, again 124.
  struct Case {
    const char* what;
    TextBox box;
    double limit;
  } const cases[] = {
      {"upright, from the left edge to the right", {60, 30, 48, 28, 0, 18}, 300 - 36},
      {"near the right edge: at least an empty text's width", {300, 30, 48, 28, 0, 18}, 48},
      {"a corner outside the area has no limit", {340, 30, 48, 28, 0, 18}, unlimited},
      {"turned a quarter: down to the bottom", {100, 100, 48, 28, M_PI / 2, 18}, 200 - 76},
      {"upside down: back to the left edge", {100, 100, 48, 28, M_PI, 18}, 124},
  };
  for (const Case& c : cases) {
    const double limit = textBoxWidthLimit(c.box, area);
    // Infinity needs its own branch: the difference of two infinities is not a number, so
    // EXPECT_NEAR would fail even on the right answer.
    if (std::isinf(c.limit))
      EXPECT_TRUE(std::isinf(limit)) << c.what << ": " << limit;
    else
      EXPECT_NEAR(limit, c.limit, 1e-9) << c.what;
  }
}

TEST_F(TextItemsTest, NewTextBoxesFollowTheWorkingRect) {
  // The initial box is at most 200 x 56, and in a small selection each side is the selection's
  // less 12: 70 x 45 gives 58 x 33. The refused selections would leave 47 in width or 27 in
  // height, just under the 48 x 28 box used for an empty text above.
  struct Case { QRectF selection; QPointF click; bool opens; double leftEdge; QSizeF initial; };
  const Case cases[] = {
      {{0, 0, 300, 100}, {20, 50}, true, 20, {200, 56}},
      {{0, 0, 300, 100}, {290, 50}, true, 300 - 48, {200, 56}},  // 48 pt inside the right edge
      {{50, 0, 300, 100}, {30, 50}, true, 50, {200, 56}},        // raised to the left edge
      {{0, 0, 70, 45}, {10, 20}, true, 10, {58, 33}},
      {{0, 0, 59, 100}, {20, 50}, false, 0, {}},
      {{0, 0, 100, 39}, {20, 20}, false, 0, {}},
  };
  for (const Case& c : cases) {
    // The editor refers to this same host object, so assigning a new value clears the messages and
    // the recorded editor of the previous case without rebuilding the editor.
    host = FakeHost{};
    host.selection = c.selection;
    // A case that opened an editor never commits or cancels it, so the edit state is reset here
    // before the next click.
    EditSessionTestAccess::interaction(editor) = InteractionState{};
    editor.beginTextAnnotationAtPoint(c.click);
    EXPECT_EQ(editor.session().interaction().textEditorOpen(), c.opens);
    if (!c.opens) {
      ASSERT_EQ(host.messages.size(), 1);
      EXPECT_EQ(host.messages[0], "选区过小，无法添加文字");
      continue;
    }
    // The editor is shown on the initial box ...
    ASSERT_TRUE(host.openedEditor);
    // The host recorded the item at the moment it was asked to show the editor, so this still has
    // the size from before the fit. The edited item read below has the size after it.
    EXPECT_EQ(QSizeF(itemNumberOr(*host.openedEditor, "width", 0), itemNumberOr(*host.openedEditor, "height", 0)),
              c.initial);
    // ... and at once fits it to the empty text, keeping the left edge.
    const TextBox box = textBoxGeometry(*editor.session().interaction().editingTextAnnotation());
    const QSizeF empty = measureTextBlock("", "", false, false, editor.tools.textFontSize);
    EXPECT_DOUBLE_EQ(box.width, 48);
    EXPECT_DOUBLE_EQ(box.height, empty.height());
    EXPECT_NEAR(box.centerX - box.width / 2, c.leftEdge, 1e-9);
    // A new text is not in the list while it is being typed, so it has no index until a commit
    // appends it.
    EXPECT_EQ(editor.session().interaction().editingTextIndex(), kNoIndex);
  }
}

TEST_F(TextItemsTest, TextCommitsAppendOnlyNonEmptyTextsAndRecordOnlyChanges) {
  editor.tools.activeTool = kToolText;
  editor.handleTextMouseDownAtPoint({20, 150});
  editor.commitTextEditor();  // empty: nothing
  EXPECT_TRUE(editor.model.annotations.isEmpty());
  EXPECT_TRUE(editor.model.undoHistory.isEmpty());

  addText({20, 150}, "one\ntwo");
  ASSERT_EQ(editor.model.annotations.size(), 1);
  EXPECT_EQ(itemString(item(0), "text"), "one\ntwo");
  EXPECT_NE(itemIdentifier(item(0)), 0u);
  EXPECT_EQ(editor.model.undoHistory.size(), 1);
  // The two-line box grew downward from its top-left corner.
  const TextBox box = textBoxGeometry(item(0));
  // The first box was centred on the click at y 150 and was 56 high, which puts its top at 178. In
  // y-up coordinates the top is the negated centre plus half the height.
  EXPECT_NEAR(-box.centerY + box.height / 2, 150 + 28, 1e-9);  // the top edge of the first 56 pt box stays

  // Reopened by a click on its body, committed unchanged: no record.
  editor.tools.activeTool = kToolNone;
  // No tool is active here, so the press itself has to recognise the text, switch to the text tool
  // and open the item.
  ASSERT_TRUE(editor.handleTextMouseDownAtPoint(centre(0)));
  EXPECT_EQ(editor.tools.activeTool, kToolText);
  EXPECT_EQ(editor.session().interaction().editingTextIndex(), 0);
  editor.commitTextEditor();
  EXPECT_EQ(editor.model.undoHistory.size(), 1);

  // Emptied and committed: the item keeps its text, and no record.
  editor.handleTextMouseDownAtPoint(centre(0));
  type("");
  editor.commitTextEditor();
  EXPECT_EQ(itemString(item(0), "text"), "one\ntwo");
  EXPECT_EQ(editor.model.undoHistory.size(), 1);

  // Changed: one modify record.
  editor.handleTextMouseDownAtPoint(centre(0));
  type("three");
  editor.commitTextEditor();
  EXPECT_EQ(itemString(item(0), "text"), "three");
  EXPECT_EQ(editor.model.undoHistory.last().kind, TransactionKind::Modify);
}

TEST_F(TextItemsTest, CommitFindsItsItemByIdentifierAndDropsAVanishedOne) {
  // The two texts lie 90 apart in height, so the second click misses the first text's box and
  // starts a new one.
  addText({20, 150}, "first");
  addText({20, 60}, "second");
  editor.handleTextMouseDownAtPoint(centre(1));
  ASSERT_EQ(editor.session().interaction().editingTextIndex(), 1);
  type("edited");
  // The list changes under the open editor: the first text goes.
  editor.model.annotations.removeAt(0);
  // The edit was opened at index 1, and after the removal the list holds only index 0. A commit
  // that trusted the old index would miss the item, so it has to look up the identifier.
  editor.commitTextEditor();
  ASSERT_EQ(editor.model.annotations.size(), 1);
  EXPECT_EQ(itemString(item(0), "text"), "edited");
  EXPECT_EQ(editor.session().interaction().selection.text(), 0);
  // The record must carry the index where the item was found, not the one it was opened at, or an
  // undo would aim past the end.
  EXPECT_EQ(editor.model.undoHistory.last().changes[0].index, 0);

  editor.handleTextMouseDownAtPoint(centre(0));
  type("lost");
  const int records = editor.model.undoHistory.size();
  editor.model.annotations.clear();
  editor.commitTextEditor();
  EXPECT_TRUE(editor.model.annotations.isEmpty());
  // With its item gone, the edit is dropped: nothing is appended as a new text and nothing is
  // recorded, but the editor still closes.
  EXPECT_EQ(editor.model.undoHistory.size(), records);
  EXPECT_FALSE(editor.session().interaction().textEditorOpen());
}

// What the capture window finds of the edit while the editor tells it of
// one: the item being edited is set before the window hears of the tool's new
// style, the editor counts as open only from then on and until its widget is
// gone, on a commit as on a cancel.
TEST(InlineEditorOrder, TheWindowSeesTheItemBeforeTheEditorOpensAndTheEditorOpenUntilItsWidgetGoes) {
  // Each override notes the edit state before it passes the call on to the fake, so a finding
  // shows what the window could see on entry to the call.
  struct WatchingHost : FakeHost {
    const AnnotationEditor* editor = nullptr;
    QStringList seen;
    // What the window finds at each call, a repeat of the same finding once.
    void note(const char* call) {
      // The pointer is null until the editor has been built and assigned to it below, so the
      // editor's constructor must not call one of the overridden functions.
      const InteractionState& in = editor->session().interaction();
      const QString found = QStringLiteral("%1 open=%2 item=%3 at=%4")
                  .arg(call)
                  .arg(in.textEditorOpen())
                  .arg(in.editingTextAnnotation() != nullptr)
                  .arg(in.editingTextIndex() == kNoIndex ? QStringLiteral("-") : QString::number(in.editingTextIndex()));
      // Only neighbouring repeats are folded. The editor may report the tool state several times
      // in a row without changing the expected text, but a changed flag or index still adds a
      // line.
      if (seen.isEmpty() || seen.last() != found) seen << found;
    }
    void toolStateChanged() override { note("tools"); }
    void presentInlineTextEditor(const AnnotationItem& item) override {
      note("present");
      FakeHost::presentInlineTextEditor(item);
    }
    void dismissInlineTextEditor() override {
      note("dismiss");
      FakeHost::dismissInlineTextEditor();
    }
  };
  QTemporaryDir home;
  qputenv("XDG_CACHE_HOME", (home.path() + "/cache").toUtf8());
  WatchingHost host;
  AnnotationEditor editor(host);
  host.editor = &editor;
  editor.tools.activeTool = kToolText;
  ASSERT_TRUE(editor.handleTextMouseDownAtPoint({20, 150}));
  // Only the host's text is set, without textDidChange. The commit still appends an item, which
  // shows that it asks the host for the text.
  host.typed = QStringLiteral("one");
  editor.commitTextEditor();
  EXPECT_EQ(host.seen.join('\n').toStdString(),
            "tools open=0 item=1 at=-\npresent open=1 item=1 at=-\ndismiss open=1 item=1 at=-");

  // Clearing the list also clears the finding that the next one is compared with, so the second
  // edit starts its own sequence.
  host.seen.clear();
  ASSERT_TRUE(editor.handleTextMouseDownAtPoint(*itemPoint(editor.model.annotations[0], "center")));
  editor.cancelTextEditor();
  // Reopening an existing text reports the tools twice: once before an item is set, then again
  // with item 0 in place. The editor still counts as closed both times.
  EXPECT_EQ(host.seen.join('\n').toStdString(),
            "tools open=0 item=0 at=-\ntools open=0 item=1 at=0\npresent open=1 item=1 at=0\ndismiss open=1 item=1 at=0");
}

TEST_F(TextItemsTest, EmptiedCaptionIsWrittenBackAndCancelWritesNothing) {
  editor.tools.activeTool = kToolBadge;
  ASSERT_TRUE(editor.handleTextMouseDownAtPoint({100, 100}));
  // One click with the badge tool adds two items, the badge at 0 and its caption at 1, and opens
  // the caption for typing straight away.
  ASSERT_EQ(editor.model.annotations.size(), 2);
  type("note");
  editor.commitTextEditor();
  EXPECT_EQ(itemString(item(1), "text"), "note");
  editor.openTextEditorForAnnotation(item(1), 1);
  type("");
  editor.commitTextEditor();
  EXPECT_EQ(itemString(item(1), "text"), "");  // a caption may be empty
  EXPECT_EQ(editor.model.undoHistory.last().kind, TransactionKind::Modify);

  editor.openTextEditorForAnnotation(item(1), 1);
  type("typed then cancelled");
  // The count is taken after typing and before the cancel, so it would catch a record written by
  // the cancel itself.
  const int records = editor.model.undoHistory.size();
  editor.cancelTextEditor();
  EXPECT_EQ(itemString(item(1), "text"), "");
  EXPECT_EQ(editor.model.undoHistory.size(), records);
  EXPECT_FALSE(host.openedEditor);
}

// The caption a new arrow or badge opens with costs no undo of its own while
// its text is the one it came with: committed as it is (the editor has fitted
// its box to the text meanwhile), one undo takes back the item and its
// caption, and one redo brings both back as they were committed. A typed
// caption is an edit of its own.
TEST_F(TextItemsTest, OneUndoTakesBackANewArrowOrBadgeWithItsUntouchedCaption) {
  // The last field tells the two behaviours apart. With 0 the first undo removes both items, while
  // with 2 it only takes back the typed text and a second undo removes the items.
  struct Case {
    const char* name;
    int tool;
    QString typed;  // the caption as committed
    int itemsAfterOneUndo;
  };
  const Case cases[] = {
      {"badge, caption left empty", kToolBadge, "", 0},
      {"arrow, caption left empty", kToolArrow, "", 0},
      {"badge, caption typed", kToolBadge, "note", 2},
      {"arrow, caption typed", kToolArrow, "note", 2},
  };
  host.selection = QRectF(0, 0, 400, 400);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh model also empties the undo history, so an undo in this case cannot reach a record
    // of the previous one.
    editor.model = AnnotationModel{};
    editor.tools.activeTool = c.tool;
    if (c.tool == kToolBadge) {
      ASSERT_TRUE(editor.handleTextMouseDownAtPoint({100, 100}));
    } else {
      // An arrow gets its caption when the drag finishes, where a badge gets it on the press. Both
      // paths end with two items and an open editor.
      editor.beginAnnotationAtPoint({60, 60});
      editor.updateAnnotationAtPoint({120, 100});
      editor.finishAnnotationAtPoint({200, 150});
    }
    ASSERT_EQ(editor.model.annotations.size(), 2);
    ASSERT_TRUE(host.openedEditor) << "the caption opens for typing";
    if (!c.typed.isEmpty()) type(c.typed);
    editor.commitTextEditor();
    // This copy is independent of the model, so the undo and redo below leave it unchanged.
    const QList<AnnotationItem> committed = editor.model.annotations;
    // A new text box starts 200 wide in a selection this large. Checking that the width has
    // changed makes sure the case really covers a refitted box, the change that could wrongly
    // become an undo step.
    ASSERT_NE(textBoxGeometry(committed[1]).width, 200) << "the editor fitted the caption's box";

    editor.undoLastAnnotation();
    EXPECT_EQ(editor.model.annotations.size(), c.itemsAfterOneUndo);
    if (c.itemsAfterOneUndo == 0) {
      editor.redoLastAnnotation();
      // Whole items are compared, so a redo that restored the caption with its unfitted 200-wide
      // box would fail here.
      EXPECT_EQ(editor.model.annotations, committed);
    } else {
      EXPECT_EQ(itemString(item(1), "text"), "");
      editor.undoLastAnnotation();
      EXPECT_TRUE(editor.model.annotations.isEmpty());
    }
  }
}

TEST_F(TextItemsTest, BadgeSizesAndRefusals) {
  // The badge shrinks to fit the selection: a step size of 40 in a height of 30 gives 30. Shape 3
  // is 1.24 times as wide as high, so there the width is 37.2, and a width of 19 would allow a
  // height of only about 15.3. A height of 0 marks a refusal.
  struct Case { double stepSize; QRectF selection; int shape; double height; double width; };
  const Case cases[] = {
      {40, {0, 0, 100, 30}, 0, 30, 30},
      {40, {0, 0, 100, 30}, 3, 30, 37.2},
      {24, {0, 0, 19, 100}, 0, 19, 19},
      {24, {0, 0, 19, 100}, 3, 0, 0},  // 19 / 1.24 < 16: refused
  };
  for (const Case& c : cases) {
    editor.model = AnnotationModel{};
    host.messages.clear();
    host.selection = c.selection;
    editor.tools.stepBadgeSize = c.stepSize;
    editor.tools.stepBadgeShape = c.shape;
    editor.addStepBadgeAtPoint(c.selection.center());
    if (c.height == 0) {
      EXPECT_TRUE(editor.model.annotations.isEmpty());
      EXPECT_EQ(host.messages.value(0), "选区过小，无法添加步骤徽章");
      continue;
    }
    ASSERT_EQ(editor.model.annotations.size(), 2);
    EXPECT_NEAR(itemNumberOr(item(0), "height", 0), c.height, 1e-9);
    EXPECT_NEAR(itemNumberOr(item(0), "width", 0), c.width, 1e-9);
    EXPECT_DOUBLE_EQ(itemNumberOr(item(0), "fontSize", 0), std::max(c.height / 2, 8.0));
    // The caption points to its badge through the badge's identifier, not its index, so the link
    // holds when the list shifts.
    EXPECT_EQ(itemIdentifier(item(1), "captionOwnerId"), itemIdentifier(item(0)));
    EXPECT_EQ(editor.session().interaction().editingTextIndex(), 1);  // the caption is open for typing
    EXPECT_EQ(editor.session().interaction().selection.text(), 1);
    editor.cancelTextEditor();
  }
  // One undo takes badge and caption away together.
  editor.undoLastAnnotation();
  EXPECT_TRUE(editor.model.annotations.isEmpty());
}

TEST_F(TextItemsTest, StickersScaleToTheSelectionOrOpenThePicker) {
  editor.tools.activeTool = kToolSticker;
  // The host has no sticker yet, so the press only asks for the picker and must not add an item.
  editor.addStickerAtPoint({50, 50});
  EXPECT_TRUE(host.stickerPicker);
  EXPECT_TRUE(editor.model.annotations.isEmpty());

  // The pixels are left uninitialised, since only the image's size matters here. At 2 to 1 it
  // comes out as 120 x 60, and keeping it inside the selection moves the centre from (5, 395) to
  // (60, 370).
  host.sticker = QImage(500, 250, QImage::Format_ARGB32_Premultiplied);
  host.selection = QRectF(0, 0, 400, 400);
  editor.tools.stickerOpacity = 0.6;
  editor.addStickerAtPoint({5, 395});  // clamped inside
  ASSERT_EQ(editor.model.annotations.size(), 1);
  EXPECT_DOUBLE_EQ(itemNumberOr(item(0), "width", 0), 120);
  EXPECT_DOUBLE_EQ(itemNumberOr(item(0), "height", 0), 60);
  EXPECT_EQ(centre(0), QPointF(60, 370));
  EXPECT_DOUBLE_EQ(itemNumberOr(item(0), "opacity", 0), 0.6);
  EXPECT_EQ(editor.session().interaction().selection.text(), 0);

  host.selection = QRectF(0, 0, 43, 200);
  editor.addStickerAtPoint({20, 20});
  EXPECT_EQ(editor.model.annotations.size(), 1);
  // value(0) gives an empty string when there is no message, so a missing refusal fails the
  // comparison instead of reading past the list. Being the first message, it also shows that the
  // earlier presses gave none.
  EXPECT_EQ(host.messages.value(0), "选区过小，无法添加贴纸");
}

TEST_F(TextItemsTest, HandlesOfAPickedBadge) {
  host.selection = QRectF(0, 0, 400, 400);
  editor.tools.stepBadgeSize = 40;
  editor.tools.activeTool = kToolBadge;
  editor.handleTextMouseDownAtPoint({200, 200});
  editor.commitTextEditor();
  // Creating the badge leaves its caption selected, so the badge must be picked explicitly for its
  // handles to take the presses below.
  EditSessionTestAccess::interaction(editor).selection.selectText(0);
  // Badge box 40 x 40 around (200, 200): handle 5 (bottom-left) duplicates.
  ASSERT_TRUE(editor.handleTextMouseDownAtPoint({180, 180}));
  ASSERT_EQ(editor.model.annotations.size(), 4);
  EXPECT_EQ(centre(2), QPointF(216, 184));  // 16 pt right, 16 pt down
  // The copied caption must belong to the copied badge. If it kept the old owner, both captions
  // would hang on the first badge.
  EXPECT_EQ(itemIdentifier(item(3), "captionOwnerId"), itemIdentifier(item(2)));
  EXPECT_EQ(editor.session().interaction().selection.text(), 2);
  editor.undoLastAnnotation();  // one undo: both copies
  EXPECT_EQ(editor.model.annotations.size(), 2);

  // Handle 4 (top-right) deletes badge and caption, caption recorded first.
  EditSessionTestAccess::interaction(editor).selection.selectText(0);
  ASSERT_TRUE(editor.handleTextMouseDownAtPoint({220, 220}));
  EXPECT_TRUE(editor.model.annotations.isEmpty());
  // Each index is the one the item had when it was removed. Taking out the caption at 1 first
  // leaves the badge's 0 valid, and putting them back in reverse order rebuilds the list.
  const QList<RemovedAnnotation> removed = editor.model.undoHistory.last().removed;
  ASSERT_EQ(removed.size(), 2);
  EXPECT_EQ(removed[0].index, 1);
  EXPECT_EQ(removed[1].index, 0);
  editor.undoLastAnnotation();
  EXPECT_EQ(editor.model.annotations.size(), 2);
  EXPECT_EQ(itemKind(item(0)), "badge");

  // A body press on an unselected badge picks it and starts a move; the drag moves it.
  EditSessionTestAccess::interaction(editor) = InteractionState{};
  editor.tools.activeTool = kToolNone;
  ASSERT_TRUE(editor.handleTextMouseDownAtPoint({205, 195}));
  EXPECT_EQ(editor.tools.activeTool, kToolBadge);
  EXPECT_EQ(editor.session().interaction().activeTextHandle(), 2);
  // The drag is relative to where the press landed. The pointer goes 10 right and 5 down, so the
  // centre goes from (200, 200) to (210, 195) and does not jump to the pointer.
  editor.updateTextInteractionAtPoint({215, 190});
  editor.finishTextInteraction();
  EXPECT_EQ(centre(0), QPointF(210, 195));
}

TEST_F(TextItemsTest, DeleteHandleOfTheOpenEditor) {
  addText({20, 150}, "kept");
  editor.handleTextMouseDownAtPoint(centre(0));
  type("as typed");
  // The box comes from the item being edited, not from the list, because typing has already
  // refitted it and its handles have moved with it.
  const TextBox box = textBoxGeometry(*editor.session().interaction().editingTextAnnotation());
  const QPointF handle4 = textHandleOffset(box, 4);
  ASSERT_TRUE(editor.handleTextMouseDownAtPoint({handle4.x(), -handle4.y()}));
  EXPECT_TRUE(editor.model.annotations.isEmpty());
  EXPECT_FALSE(editor.session().interaction().textEditorOpen());
  editor.undoLastAnnotation();
  ASSERT_EQ(editor.model.annotations.size(), 1);
  // The deletion takes the text as it stood in the editor, so the undo brings back the uncommitted
  // typing instead of "kept".
  EXPECT_EQ(itemString(item(0), "text"), "as typed");

  // A new, never committed text leaves no record.
  const int records = editor.model.undoHistory.size();
  editor.tools.activeTool = kToolText;
  editor.handleTextMouseDownAtPoint({20, 40});
  type("x");
  const TextBox fresh = textBoxGeometry(*editor.session().interaction().editingTextAnnotation());
  const QPointF h = textHandleOffset(fresh, 4);
  editor.handleTextMouseDownAtPoint({h.x(), -h.y()});
  // The one item is the text restored by the undo above. Deleting the new text only closes its
  // editor, since it never entered the list.
  EXPECT_EQ(editor.model.annotations.size(), 1);
  EXPECT_EQ(editor.model.undoHistory.size(), records);
}

TEST_F(TextItemsTest, DeleteSelectedAnnotationRefusalsAndArrowCaptions) {
  editor.tools.activeTool = kToolArrow;
  editor.beginAnnotationAtPoint({20, 20});
  editor.finishAnnotationAtPoint({120, 80});
  ASSERT_EQ(editor.model.annotations.size(), 2);
  EXPECT_FALSE(editor.deleteSelectedAnnotation());  // the caption editor is open
  editor.commitTextEditor();
  // The caption is still selected after its commit. It is cleared so that the arrow is the only
  // selected item and the deletion has to find the caption through it.
  EditSessionTestAccess::interaction(editor).selection.clear(SelectedItem::Text);
  EditSessionTestAccess::interaction(editor).selection.select(SelectedItem::Arrow, 0);
  // A redo entry is planted by hand so that there is something for the deletion to clear. An old
  // redo step must not be applied to a list that has since changed.
  editor.model.redoHistory.append(AnnotationTransaction::addition({}));
  EXPECT_TRUE(editor.deleteSelectedAnnotation());
  EXPECT_TRUE(editor.model.annotations.isEmpty());  // the caption went too
  EXPECT_TRUE(editor.model.redoHistory.isEmpty());
  EditSessionTestAccess::interaction(editor).selection.select(SelectedItem::Frame, 5);  // past the end
  EXPECT_FALSE(editor.deleteSelectedAnnotation());
  editor.tools.activeTool = kToolLine;
  editor.beginOrAppendLineAtPoint({10, 10});
  EXPECT_FALSE(editor.deleteSelectedAnnotation());
}

TEST_F(TextItemsTest, TheEndsOfASelectedArrowWinOverATextBoxBeneath) {
  addText({100, 100}, "under");
  const TextBox box = textBoxGeometry(item(0));
  // A quarter of the width left of the centre lies on the text's body, so without the arrow this
  // press would open the text.
  const QPointF inside(box.centerX - box.width / 4, -box.centerY);
  // The arrow is appended directly, without an undo record. Its start lies on the pressed point
  // and its end is 150 right and 60 up, well away from the press.
  editor.model.annotations.append(storedItem(QVariantMap{{"tool", "arrow"}, {"start", pointDictionary(inside)},
                                                 {"end", pointDictionary(inside + QPointF(150, 60))}}));
  EditSessionTestAccess::interaction(editor).selection.clear(SelectedItem::Text);
  EditSessionTestAccess::interaction(editor).selection.select(SelectedItem::Arrow, 1);
  // The text handler must decline the press by returning false, which leaves it to the arrow
  // handler. Handle 1 is the arrow's start.
  EXPECT_FALSE(editor.handleTextMouseDownAtPoint(inside));
  EXPECT_TRUE(editor.handleArrowMouseDownAtPoint(inside));
  EXPECT_EQ(editor.session().interaction().activeArrowHandle(), 1);
  // Not selected, the arrow loses the same press to the text.
  EditSessionTestAccess::interaction(editor) = InteractionState{};
  EXPECT_TRUE(editor.handleTextMouseDownAtPoint(inside));
  EXPECT_EQ(editor.session().interaction().editingTextIndex(), 0);
}

TEST_F(TextItemsTest, OpeningAnEditorOnTheWhiteboardShowsItsControls) {
  for (int mode : {0, 6}) {
    host.mode = mode;
    host.whiteboardControlShows = 0;
    // An ASSERT inside addText returns only from that helper, so this wrapper is needed to end the
    // test when the helper fails.
    ASSERT_NO_FATAL_FAILURE(addText({20, 150}, "x"));
    ASSERT_FALSE(editor.model.annotations.isEmpty());
    editor.openTextEditorForAnnotation(item(editor.model.annotations.size() - 1), editor.model.annotations.size() - 1);
    EXPECT_EQ(host.whiteboardControlShows, mode == 6 ? 1 : 0) << mode;
    editor.cancelTextEditor();
  }
}

// Texts typed at the left of the selection, in its middle and near its right
// edge: every line stays inside the selection, the box keeps its top-left
// corner, a text that fits keeps its one line, and opening it again shows the
// same lines.
TEST_F(TextItemsTest, TypedTextsWrapAtTheSelectionsRightEdgeAndKeepTheirLinesWhenEditedAgain) {
  const QString sentence = "Every typed word stays inside the picture when a sentence runs past the right edge today";
  struct Case {
    const char* what;
    double clickX;
    QString text;
    bool oneLine;
  } const cases[] = {
      {"a short text at the left", 10, "edge text here", true},
      {"a short text in the middle", 130, "edge text here", true},
      {"a short text 30 pt inside the edge", 270, "edge text here", false},
      {"a sentence of fifteen words", 10, sentence, false},
      {"a sentence in the middle", 150, sentence, false},
      {"Chinese", 150, QString::fromUtf8("直接复制测试直接复制测试直接复制测试"), false},
      {"Chinese and English", 150, QString::fromUtf8("直接复制测试 copy now 直接复制测试 and more words"), false},
      {"two paragraphs", 100, sentence + "\nshort", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    host = FakeHost{};
    host.selection = QRectF(0, 0, 300, 200);
    EditSessionTestAccess::interaction(editor) = InteractionState{};
    editor.model.annotations.clear();
    editor.tools.activeTool = kToolText;
    ASSERT_TRUE(editor.handleTextMouseDownAtPoint({c.clickX, 100}));
    // A click closer than 48 to the right edge is moved left, since even an empty box needs that
    // width. A click at 270 therefore starts at 252, and with 12 of padding its lines have just 36
    // to fit in.
    const double left = std::min(c.clickX, 300.0 - 48);
    type(c.text);
    const TextBox typed = textBoxGeometry(*editor.session().interaction().editingTextAnnotation());
    EXPECT_NEAR(typed.centerX - typed.width / 2, left, 1e-9) << "the text starts where it was clicked";
    EXPECT_LE(typed.centerX + typed.width / 2, 300.0) << "the box passes the selection's right edge";
    // Measured without a width limit, this is the size the text would have with only its own line
    // breaks, the yardstick for whether wrapping took place.
    const QSizeF unwrapped = measureTextBlock(c.text, "", false, false, typed.fontSize);
    if (c.oneLine) {
      EXPECT_EQ(QSizeF(typed.width, typed.height), unwrapped) << "a text that fits is not wrapped";
    } else {
      EXPECT_GT(typed.height, unwrapped.height()) << "a text past the edge takes more lines";
    }
    // The lines every part of the program draws: each inside the box's room.
    const QFontMetricsF metrics(fontForTextAnnotation("", false, false, typed.fontSize),
                                const_cast<QPaintDevice*>(referenceTextDevice()));
    std::vector<std::vector<WrappedLine>> lines;
    for (const QString& paragraph : c.text.split('\n')) {
      lines.push_back(textBoxLines(paragraph, "", false, false, typed.fontSize, typed.width));
      // Line starts count from the beginning of the paragraph, not of the whole text. Trailing
      // spaces are cut off before measuring because they may hang past the edge, and the 12 is the
      // padding of both sides together.
      for (const WrappedLine& line : lines.back())
        EXPECT_LE(metrics.horizontalAdvance(withoutTrailingSpaces(QStringView(paragraph).sliced(line.start, line.length)).toString()),
                  typed.width - 12);
    }
    editor.commitTextEditor();
    ASSERT_EQ(editor.model.annotations.size(), 1);
    // Edited again: the same box, so the same lines.
    ASSERT_TRUE(editor.handleTextMouseDownAtPoint({typed.centerX, -typed.centerY}));
    ASSERT_TRUE(editor.session().interaction().textEditorOpen());
    const TextBox again = textBoxGeometry(*editor.session().interaction().editingTextAnnotation());
    // The size must match exactly. A box that came back even slightly narrower could break a line
    // earlier and change the text's layout each time it is opened.
    EXPECT_EQ(QSizeF(again.width, again.height), QSizeF(typed.width, typed.height));
    EXPECT_NEAR(again.centerX, typed.centerX, 1e-9);
    EXPECT_NEAR(again.centerY, typed.centerY, 1e-9);
    editor.commitTextEditor();
  }
}

}  // namespace
}  // namespace text_items_test
