// The inline editor widget on its own: keys and input-method text reach the
// text and never the capture view behind it, pastes are plain text, and
// clicks are taken only inside the rotated box away from the handles.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QGraphicsScene>
#include <QMimeData>
#include <QMouseEvent>
#include <QTest>
#include <functional>
#include <numbers>
#include <vector>

#include "annotation/editor/inline_text_editor_widget.h"
#include "annotation/render/text_fonts.h"
#include "support/slowness.h"

using namespace vex::annotation;

namespace {

class WidgetEnvironment : public testing::Environment {
 public:
  void SetUp() override {
    if (!QApplication::instance()) app_ = new QApplication(argc_, argv_);
  }
 private:
  int argc_ = 1;
  char name_[16] = "editor_test";
  char* argv_[2] = {name_, nullptr};
  QApplication* app_ = nullptr;
};
testing::Environment* const kWidgetEnvironment = testing::AddGlobalTestEnvironment(new WidgetEnvironment);

// The capture view stand-in: counts the keys and presses that reach it.
class CaptureViewStandIn : public QWidget {
 public:
  int keys = 0;
  std::vector<QPoint> presses;
 protected:
  void keyPressEvent(QKeyEvent*) override { ++keys; }
  void mousePressEvent(QMouseEvent* event) override { presses.push_back(event->position().toPoint()); }
};

class InlineEditorWidgetTest : public testing::Test {
 protected:
  InlineEditorWidgetTest() {
    view.resize(400, 300);
    view.show();
    editor = new InlineTextEditorWidget(&view);
    editor->onTextEdited = [this](const QString& t) { edits.append(t); };
    editor->onCancel = [this] { ++cancels; };
    editor->applyLayout({QPointF(200, 150), QSizeF(100, 40), 18, 1, 0}, 300, 1);
    editor->focusAtEnd();
  }
  void key(int code, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = {}) {
    QKeyEvent press(QEvent::KeyPress, code, modifiers, text);
    QApplication::sendEvent(editor, &press);
    QKeyEvent release(QEvent::KeyRelease, code, modifiers, text);
    QApplication::sendEvent(editor, &release);
  }
  void typeText(const QString& text) {
    for (QChar c : text) key(c.isLetter() ? Qt::Key_A + (c.toLower().unicode() - 'a') : Qt::Key_unknown, {}, c);
  }
  CaptureViewStandIn view;
  InlineTextEditorWidget* editor = nullptr;
  QStringList edits;
  int cancels = 0;
};

// Pixels of `shown` close to `colour`.
QRect inkOf(const QImage& shown, QColor colour, QRect within = {}) {
  QRect ink;
  const QRect area = within.isNull() ? shown.rect() : within & shown.rect();
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) {
      const QColor c = shown.pixelColor(x, y);
      if (std::abs(c.red() - colour.red()) < 60 && std::abs(c.green() - colour.green()) < 60 &&
          std::abs(c.blue() - colour.blue()) < 60 && c.alpha() > 200)
        ink |= QRect(x, y, 1, 1);
    }
  return ink;
}


}  // namespace

TEST_F(InlineEditorWidgetTest, CaptureKeysTypeIntoTheTextAndUndoStaysInIt) {
  typeText("xwasdc");
  key(Qt::Key_Return, {}, "\r");
  typeText("ok");
  EXPECT_EQ(editor->text(), "xwasdc\nok");
  EXPECT_EQ(edits.last(), "xwasdc\nok");
  key(Qt::Key_Backspace, {}, "\b");
  EXPECT_EQ(editor->text(), "xwasdc\no");
  key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(editor->text(), "xwasdc\nok");
  key(Qt::Key_Delete);
  key(Qt::Key_Escape);
  EXPECT_EQ(cancels, 1);
  EXPECT_EQ(view.keys, 0);
}

// The host's shortcuts (the capture's copy, save, undo and redo) go on to the
// host when the text has no use for them, and stay with the text when it has:
// text selected to copy, typing to undo or redo.
TEST_F(InlineEditorWidgetTest, HostShortcutsGoOnToTheHostUnlessTheTextUsesThem) {
  editor->isHostShortcut = [](const QKeyEvent& e) {
    const bool ctrl = e.modifiers() & Qt::ControlModifier;
    return ctrl && (e.key() == Qt::Key_C || e.key() == Qt::Key_S || e.key() == Qt::Key_Z);
  };
  QApplication::clipboard()->setText(QStringLiteral("before"));
  struct Case {
    const char* name;
    std::function<void()> before;
    int key;
    Qt::KeyboardModifiers modifiers;
    bool toTheHost;
  };
  const Case cases[] = {
      {"copy with nothing typed", [] {}, Qt::Key_C, Qt::ControlModifier, true},
      {"save with nothing typed", [] {}, Qt::Key_S, Qt::ControlModifier, true},
      {"undo with nothing typed", [] {}, Qt::Key_Z, Qt::ControlModifier, true},
      {"redo with nothing undone", [] {}, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, true},
      {"save while typing", [&] { typeText("ab"); }, Qt::Key_S, Qt::ControlModifier, true},
      {"copy with the caret after the text", [] {}, Qt::Key_C, Qt::ControlModifier, true},
      {"copy with text selected", [&] { key(Qt::Key_Home, Qt::ShiftModifier); }, Qt::Key_C, Qt::ControlModifier, false},
      {"undo of typing", [&] { key(Qt::Key_End); }, Qt::Key_Z, Qt::ControlModifier, false},
      {"redo of the undone typing", [] {}, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, false},
      {"a letter the host does not know", [] {}, Qt::Key_X, Qt::NoModifier, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.before();
    const int before = view.keys;
    key(c.key, c.modifiers, c.modifiers == Qt::NoModifier ? QStringLiteral("x") : QString());
    EXPECT_EQ(view.keys - before, c.toTheHost ? 1 : 0);
  }
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("ab")) << "the selected text was copied";
  EXPECT_EQ(editor->text(), QStringLiteral("abx")) << "undo and redo of the typing stayed in the text";
}

// The letters are drawn whole wherever they are, the reach of the item's
// handles included (only the clicks there are the capture view's): a line of
// full blocks shows as one solid bar.
TEST_F(InlineEditorWidgetTest, LettersUnderTheHandlesReachAreDrawnWhole) {
  view.setStyleSheet(QStringLiteral("background: white;"));
  view.setAutoFillBackground(true);
  editor->setTextColor(Qt::black);
  for (int i = 0; i < 8; ++i) key(Qt::Key_unknown, {}, QString(QChar(0x2588)));
  editor->applyLayout({QPointF(200, 150), QSizeF(140, 20), 18, 1, 0}, 300, 1);
  editor->scene()->clearFocus();  // no caret in the picture
  const QImage shown = view.grab(editor->geometry()).toImage();
  const QRect ink = inkOf(shown, Qt::black);
  ASSERT_GT(ink.width(), 60);
  ASSERT_GT(ink.height(), 8);
  int gaps = 0;
  for (int y = ink.top() + 2; y <= ink.bottom() - 2; ++y)
    for (int x = ink.left() + 2; x <= ink.right() - 2; ++x) gaps += qGray(shown.pixel(x, y)) > 128;
  EXPECT_EQ(gaps, 0) << "the blocks show holes";
}

// A press in a handle's reach is the capture view's, at its place in the
// view; a press inside the text places the caret there.
TEST_F(InlineEditorWidgetTest, PressesInAHandlesReachGoToTheCaptureView) {
  typeText("abcdefgh");
  editor->applyLayout({QPointF(200, 150), QSizeF(100, 40), 18, 1, 0}, 300, 1);
  // The top-centre handle lies 4 pt above the frame's top edge (y 130): (200, 126).
  const QPoint handle(200, 132), text(158, 137);
  QTest::mouseClick(editor->viewport(), Qt::LeftButton, {}, editor->viewport()->mapFrom(&view, handle));
  ASSERT_EQ(view.presses.size(), 1u);
  EXPECT_EQ(view.presses[0], handle);
  QTest::mouseClick(editor->viewport(), Qt::LeftButton, {}, editor->viewport()->mapFrom(&view, text));
  EXPECT_EQ(view.presses.size(), 1u) << "a press on the text reached the view";
  key(Qt::Key_unknown, {}, QStringLiteral("|"));
  EXPECT_NE(editor->text(), QStringLiteral("abcdefgh|")) << "the caret stayed at the end";
}

TEST_F(InlineEditorWidgetTest, PastesArePlainText) {
  auto* mime = new QMimeData;
  mime->setHtml("<b>bold</b> and <i>more</i>");
  mime->setText("bold and more");
  QApplication::clipboard()->setMimeData(mime);
  key(Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(editor->text(), "bold and more");
}

TEST_F(InlineEditorWidgetTest, InputMethodCompositionAndCommit) {
  QInputMethodEvent composing("zhong", {});
  QApplication::sendEvent(editor, &composing);
  EXPECT_TRUE(editor->isComposing());
  EXPECT_EQ(editor->text(), "");
  QInputMethodEvent commit;
  commit.setCommitString(QString::fromUtf8("中文"));
  QApplication::sendEvent(editor, &commit);
  EXPECT_FALSE(editor->isComposing());
  EXPECT_EQ(editor->text(), QString::fromUtf8("中文"));
  EXPECT_EQ(edits.last(), QString::fromUtf8("中文"));
}

TEST_F(InlineEditorWidgetTest, ClicksOnlyInsideTheRotatedBoxAwayFromHandles) {
  // A 100 x 40 frame at (200, 150) y up, i.e. (200, 150) in a 300 high widget too,
  // turned a quarter turn: 40 wide and 100 high on the screen.
  editor->applyLayout({QPointF(200, 150), QSizeF(100, 40), 18, 1, std::numbers::pi / 2}, 300, 1);
  const QRegion region = editor->clickRegion().translated(editor->geometry().topLeft());
  struct Case { QPoint at; bool takes; };
  for (const Case& c : {Case{{200, 150}, true}, Case{{200, 125}, true}, Case{{230, 150}, false},
                        Case{{185, 102}, false} /* a handle's reach */, Case{{216, 103}, false}}) {
    EXPECT_EQ(region.contains(c.at), c.takes) << c.at.x() << "," << c.at.y();
  }
}

TEST_F(InlineEditorWidgetTest, TheTextIsDrawnThroughTheItemsRotation) {
  editor->setTextColor(Qt::black);
  typeText("xxxxxxxxxxxx");
  // The same text laid flat, then a quarter turn: its ink turns from a wide band to a tall one.
  auto inkBounds = [&](double rotation) {
    editor->applyLayout({QPointF(200, 150), QSizeF(160, 30), 18, 1, rotation}, 300, 1);
    const QImage shown = view.grab(editor->geometry()).toImage();
    QRect ink;
    for (int y = 0; y < shown.height(); ++y)
      for (int x = 0; x < shown.width(); ++x)
        if (qGray(shown.pixel(x, y)) < 80) ink |= QRect(x, y, 1, 1);
    return ink;
  };
  const QRect flat = inkBounds(0), turned = inkBounds(std::numbers::pi / 2);
  ASSERT_FALSE(flat.isEmpty());
  ASSERT_FALSE(turned.isEmpty());
  EXPECT_GT(flat.width(), 2 * flat.height());
  EXPECT_GT(turned.height(), 2 * turned.width());
}


TEST_F(InlineEditorWidgetTest, TextTakesItsColourWhileTheCaretIsBlack) {
  view.setStyleSheet(QStringLiteral("background: white;"));
  view.setAutoFillBackground(true);
  QFont font = editor->font();
  font.setPixelSize(28);
  editor->setTextFont(font);
  editor->setTextColor(QColor(255, 0, 0));
  typeText("ab");
  key(Qt::Key_Return, {}, "\r");
  typeText("c");
  // The colour holds for text typed after it was set, on a new line too.
  editor->setTextColor(QColor(0, 0, 255));
  typeText("d");
  editor->applyLayout({QPointF(200, 150), QSizeF(160, 80), 28, 1, 0}, 300, 1);
  QImage shown;
  // The caret blinks: wait for a frame that shows it.
  const bool caretSeen = QTest::qWaitFor(
      [&] {
        shown = view.grab(editor->geometry()).toImage();
        return !inkOf(shown, Qt::black).isEmpty();
      },
      vex::test::scaledDeadline(15000));
  EXPECT_TRUE(caretSeen) << "no black caret";
  EXPECT_TRUE(inkOf(shown, QColor(255, 0, 0)).isEmpty()) << "the text took the new colour";
  const QRect blue = inkOf(shown, QColor(0, 0, 255));
  ASSERT_FALSE(blue.isEmpty());
  EXPECT_GT(blue.height(), 40) << "both lines are drawn in the text's colour";
  const QRect caret = inkOf(shown, Qt::black);
  EXPECT_LE(caret.width(), 4) << "only the caret is black";
  // Undo takes back typing, never the colour.
  key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(editor->text(), QStringLiteral("ab\nc"));
}

TEST_F(InlineEditorWidgetTest, ShearSlantsEachLineAboutItsBaseline) {
  QFont font = editor->font();
  font.setPixelSize(40);
  font.setItalic(false);
  editor->setTextFont(font);
  editor->setTextColor(QColor(0, 0, 0));
  typeText("l");
  key(Qt::Key_Return, {}, "\r");
  typeText("l");
  editor->applyLayout({QPointF(200, 150), QSizeF(120, 110), 40, 1, 0}, 300, 1);
  // How far the top of each line's stroke lies right of its foot.
  const auto slants = [&](double shear) {
    editor->setTextShear(shear);
    editor->scene()->clearFocus();  // no caret in the picture
    const QImage shown = view.grab(editor->geometry()).toImage();
    const QRect ink = inkOf(shown, Qt::black);
    std::vector<int> result;
    const int half = ink.top() + ink.height() / 2;
    for (QRect band : {QRect(0, ink.top(), shown.width(), half - ink.top()),
                       QRect(0, half, shown.width(), ink.bottom() - half + 1)}) {
      const QRect line = inkOf(shown, Qt::black, band);
      const QRect top = inkOf(shown, Qt::black, QRect(0, line.top(), shown.width(), 4));
      const QRect foot = inkOf(shown, Qt::black, QRect(0, line.bottom() - 3, shown.width(), 4));
      result.push_back(top.center().x() - foot.center().x());
      result.push_back(foot.center().x());
    }
    return result;
  };
  const std::vector<int> upright = slants(0), slanted = slants(kSyntheticItalicShear);
  ASSERT_EQ(slanted.size(), 4u);
  EXPECT_LE(std::abs(upright[0]), 1);
  EXPECT_GE(slanted[0], 4) << "the first line leans right";
  EXPECT_GE(slanted[2], 4) << "the second line leans right";
  // Both lines keep their feet where they stand: the slant is about each baseline.
  EXPECT_LE(std::abs(slanted[1] - slanted[3]), 2);
  EXPECT_LE(std::abs(slanted[1] - upright[1]), 3);
}

// The editor's text breaks where its line breaker says, whatever its own
// width: the lines show on the screen and the caret keys walk them.
TEST_F(InlineEditorWidgetTest, TheTextBreaksIntoTheLinesItsBreakerGives) {
  view.setStyleSheet(QStringLiteral("background: white;"));
  view.setAutoFillBackground(true);
  editor->setTextColor(Qt::black);
  editor->applyLayout({QPointF(200, 150), QSizeF(300, 120), 18, 1, 0}, 300, 1);
  // Breaks after every space, as a narrow box would.
  const auto afterSpaces = [](const QString& paragraph) {
    std::vector<WrappedLine> lines{{0, 0}};
    for (qsizetype i = 0; i < paragraph.size(); ++i) {
      ++lines.back().length;
      if (paragraph.at(i) == QLatin1Char(' ') && i + 1 < paragraph.size()) lines.push_back({i + 1, 0});
    }
    return lines;
  };
  const auto bands = [&] {
    editor->scene()->clearFocus();  // no caret in the picture
    const QImage shown = view.grab(editor->geometry()).toImage();
    int count = 0;
    bool inked = false;
    for (int y = 0; y < shown.height(); ++y) {
      bool row = false;
      for (int x = 0; x < shown.width() && !row; ++x) row = qGray(shown.pixel(x, y)) < 100;
      if (row && !inked) ++count;
      inked = row;
    }
    editor->focusAtEnd();
    return count;
  };
  struct Case {
    const char* what;
    std::function<std::vector<WrappedLine>(const QString&)> breaker;
    int lines;
  } const cases[] = {
      {"no breaker: a line a paragraph", nullptr, 1},
      {"a break after each word", afterSpaces, 3},
  };
  typeText("aaaa aaaa aaaa");
  for (const Case& c : cases) {
    editor->setLineBreaker(c.breaker);
    EXPECT_EQ(bands(), c.lines) << c.what;
  }
  // Up from the end of the last line reaches the end of the middle one.
  key(Qt::Key_Up);
  typeText("x");
  EXPECT_EQ(editor->text(), "aaaa aaaax aaaa");
}
