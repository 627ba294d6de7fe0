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
#include <QTest>
#include <numbers>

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

// The capture view stand-in: counts the keys that leak to it.
class CaptureViewStandIn : public QWidget {
 public:
  int keys = 0;
 protected:
  void keyPressEvent(QKeyEvent*) override { ++keys; }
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

namespace {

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
