// Caret text selection on a text pin under Xvfb: a drag over the laid-out
// pieces selects their text, the highlight covers them, Ctrl+C and the menu
// copy the selection, and pins without a usable layout select nothing.
#include "app/text/localized_text.h"
#include "pins/markdown/markdown_render_protocol.h"
#include "pins/pin_window_fixture.h"

#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <functional>

namespace vex::pins {
namespace pin_window_text_selection_test {

using history::VexmoraPinTextLayout;
using history::classifyPinText;
namespace {

using fixture::waitFor;

// "ab\ncd" on a 200 x 100 page: two lines of two 40 x 30 pieces, away from the edges.
std::shared_ptr<VexmoraPinTextLayout> twoLineLayout(QSizeF pageSize = {200, 100}) {
  const markdown::PinGlyphRecord records[] = {
      {0, 1, 20, 20, 40, 30}, {1, 1, 60, 20, 40, 30}, {3, 1, 20, 60, 40, 30}, {4, 1, 60, 60, 40, 30}};
  auto layout = std::make_shared<VexmoraPinTextLayout>();
  layout->text = QStringLiteral("ab\ncd");
  layout->glyphData = QByteArray(reinterpret_cast<const char*>(records), sizeof(records));
  layout->sourceSize = pageSize;
  return layout;
}

class PinTextSelectionTest : public fixture::PinWindowFixture {
 protected:
  void SetUp() override {
    PinWindowFixture::SetUp();
    PinStore::shared().hooks().writeClipboardText = [this](const QString& text) {
      copied << text;
      return true;
    };
  }

  // A text pin whose page is shown at twice its size (400 x 200 points).
  PinWindow* makeTextPin(std::shared_ptr<VexmoraPinTextLayout> layout) {
    auto content = classifyPinText(QStringLiteral("ab\ncd"));
    if (!content) return nullptr;
    content->textLayout = std::move(layout);
    QImage page(400, 200, QImage::Format_ARGB32_Premultiplied);
    page.fill(Qt::white);
    PinWindow* pin = PinWindow::initWithImage(page, {300, 300, 400, 200}, content);
    if (pin) pin->orderFront(false);
    return pin;
  }

  // Widget point of a page point.
  static QPointF at(PinWindow* pin, double u, double v) {
    const QRectF image = pin->imageRectInWidget();
    return {image.left() + u * image.width() / 200, image.top() + v * image.height() / 100};
  }

  static void mouse(PinWindow* pin, QEvent::Type type, QPointF p, Qt::MouseButtons buttons) {
    QMouseEvent event(type, p, pin->mapToGlobal(p), Qt::LeftButton, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(pin, &event);
  }

  QStringList copied;
};

TEST_F(PinTextSelectionTest, ADragSelectsWholePiecesThatAreHighlightedAndCopied) {
  PinWindow* pin = makeTextPin(twoLineLayout());
  ASSERT_NE(pin, nullptr);
  ASSERT_TRUE(waitFor([&] { return pin->isVisible(); }));
  ASSERT_TRUE(pin->textLayoutIsValid());
  const PinRect frame = pin->frame();

  // From the left half of "a" to the right half of "b".
  mouse(pin, QEvent::MouseButtonPress, at(pin, 25, 35), Qt::LeftButton);
  EXPECT_TRUE(pin->state().textSelectionActive);
  mouse(pin, QEvent::MouseMove, at(pin, 95, 35), Qt::LeftButton);
  mouse(pin, QEvent::MouseButtonRelease, at(pin, 95, 35), Qt::NoButton);
  EXPECT_FALSE(pin->state().textSelectionActive);
  EXPECT_EQ(pin->selectedText(), QStringLiteral("ab"));
  EXPECT_EQ(pin->frame(), frame) << "the drag moved the pin";
  const std::vector<QRectF> rects = pin->textSelectionRects();
  ASSERT_EQ(rects.size(), 2u);
  EXPECT_EQ(rects[0], QRectF(at(pin, 20, 20), QSizeF(80, 60)));

  // A drag beyond the picture runs to the nearest piece: the whole text.
  mouse(pin, QEvent::MouseButtonPress, at(pin, 25, 35), Qt::LeftButton);
  mouse(pin, QEvent::MouseMove, at(pin, 250, 150), Qt::LeftButton);
  mouse(pin, QEvent::MouseButtonRelease, at(pin, 250, 150), Qt::NoButton);
  EXPECT_EQ(pin->selectedText(), QStringLiteral("ab\ncd"));
  EXPECT_EQ(pin->textSelectionRects().size(), 4u);

  // A Ctrl-press that becomes a drag of 3 pt or more on the text selects
  // from where it started, and still leaves the pin in place.
  pin->clearTextSelection();
  auto ctrlMouse = [pin](QEvent::Type type, QPointF p, Qt::MouseButtons buttons) {
    QMouseEvent event(type, p, pin->mapToGlobal(p), Qt::LeftButton, buttons, Qt::ControlModifier);
    QCoreApplication::sendEvent(pin, &event);
  };
  ctrlMouse(QEvent::MouseButtonPress, at(pin, 65, 35), Qt::LeftButton);
  EXPECT_TRUE(pin->selectedText().isEmpty());
  ctrlMouse(QEvent::MouseMove, at(pin, 66, 35), Qt::LeftButton);  // under 3 pt: still a click
  EXPECT_FALSE(pin->state().textSelectionActive);
  ctrlMouse(QEvent::MouseMove, at(pin, 95, 35), Qt::LeftButton);
  ctrlMouse(QEvent::MouseButtonRelease, at(pin, 95, 35), Qt::NoButton);
  EXPECT_EQ(pin->selectedText(), QStringLiteral("b"));
  EXPECT_EQ(pin->frame(), frame) << "the Ctrl-drag moved the pin";
  EXPECT_TRUE(PinStore::shared().layoutSelection().empty()) << "the drag toggled the layout selection";
  mouse(pin, QEvent::MouseButtonPress, at(pin, 25, 35), Qt::LeftButton);
  mouse(pin, QEvent::MouseMove, at(pin, 250, 150), Qt::LeftButton);
  mouse(pin, QEvent::MouseButtonRelease, at(pin, 250, 150), Qt::NoButton);

  // The menu offers the selection; Ctrl+C copies it, not the whole source.
  QMenu* menu = pin->contextMenu();
  ASSERT_FALSE(menu->actions().isEmpty());
  EXPECT_EQ(menu->actions().first()->text(), app::localizedText(QStringLiteral("复制所选文本")));
  delete menu;
  QKeyEvent copy(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier);
  QCoreApplication::sendEvent(pin, &copy);
  EXPECT_EQ(copied, QStringList{QStringLiteral("ab\ncd")});

  // Cleared: nothing selected, nothing highlighted, the whole source copied.
  pin->clearTextSelection();
  EXPECT_TRUE(pin->selectedText().isEmpty());
  EXPECT_TRUE(pin->textSelectionRects().empty());
  EXPECT_TRUE(pin->copyOriginalImage());
  EXPECT_EQ(copied.last(), QStringLiteral("ab\ncd"));
  QMenu* plain = pin->contextMenu();
  EXPECT_EQ(plain->actions().first()->text(), app::localizedText(QStringLiteral("复制文本")));
  delete plain;
}

TEST_F(PinTextSelectionTest, NoSelectionWithoutAUsableLayoutOrOnAThumbnail) {
  // A layout that arrived after the page's size has no size: not usable.
  PinWindow* sizeless = makeTextPin(twoLineLayout({0, 0}));
  ASSERT_NE(sizeless, nullptr);
  EXPECT_FALSE(sizeless->textLayoutIsValid());
  EXPECT_FALSE(sizeless->beginTextSelectionAtViewPoint(at(sizeless, 25, 35)));

  QImage image(200, 100, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::gray);
  PinWindow* picture = PinWindow::initWithImage(image, {100, 100, 200, 100});
  ASSERT_NE(picture, nullptr);
  EXPECT_FALSE(picture->beginTextSelectionAtViewPoint(picture->imageRectInWidget().center()));
  EXPECT_TRUE(picture->selectedText().isEmpty());

  PinWindow* text = makeTextPin(twoLineLayout());
  ASSERT_NE(text, nullptr);
  // A press beside the picture (in the margin) starts nothing.
  EXPECT_FALSE(text->beginTextSelectionAtViewPoint(QPointF(2, 2)));
  ASSERT_TRUE(text->toggleThumbnailAtViewPoint(at(text, 25, 35)));
  EXPECT_FALSE(text->beginTextSelectionAtViewPoint(text->imageRectInWidget().center()));
}

}  // namespace
}  // namespace pin_window_text_selection_test
}  // namespace vex::pins
