// The inline editor widget on its own: keys and input-method text reach the
// text and never the capture view behind it, pastes are plain text, and
// clicks are taken only inside the rotated box away from the handles.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <numbers>

#include "annotation/inline_text_editor_widget.h"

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
