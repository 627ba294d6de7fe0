// Recognised text on a real pin under Xvfb: recognition fills the pin's text
// and its history search text, a drag over the words selects them (also on
// a pin turned upside down), Ctrl+C copies the selection before the image,
// and the context menu offers exactly the rows that fit the pin.
#include "app/text/localized_text.h"
#include "ocr/pin/pin_text_recognition.h"
#include "pins/pin_window_fixture.h"
#include "platform/data/user_defaults.h"

#include <QAction>
#include <QClipboard>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace pin_window_ocr_test {

using namespace vex::pins;
using namespace vex::history;
using namespace vex::pins::fixture;

namespace {

// Expected titles pass through the same lookup as localised text, so a comparison holds whichever
// language that lookup returns.
QString t(const char* chinese) { return vex::app::localizedText(QString::fromUtf8(chinese)); }

// "Hello Vexmora" in black on white; "Hello" spans about x 30..150, y 48..80.
QImage textImage() {
  QImage image(600, 120, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  QPainter p(&image);
  QFont f(QStringLiteral("DejaVu Sans"));
  // A pixel size, unlike a point size, doesn't vary with the screen's DPI. The drags below rely on
  // fixed word positions.
  f.setPixelSize(44);
  p.setFont(f);
  p.setPen(Qt::black);
  // The point is the left end of the baseline, so the letters stand above y 80.
  p.drawText(QPoint(30, 80), QStringLiteral("Hello Vexmora"));
  return image;
}

// Separators are skipped, so the indexes the tests pass to mid() count real rows only.
QStringList menuTitles(PinWindow* pin) {
  QMenu* menu = pin->contextMenu();
  QStringList titles;
  for (QAction* a : menu->actions()) {
    if (!a->isSeparator()) titles << a->text();
  }
  // The titles are string copies and outlive the menu and its actions.
  delete menu;
  return titles;
}

class PinWindowOcrTest : public PinWindowFixture {
 protected:
  // The order matters: the environment variable is set before the defaults are reset, and the base
  // SetUp empties the hooks, so hooks installed before it would be lost.
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    qputenv("XDG_CONFIG_HOME", dir_.path().toUtf8());
    vex::platform::UserDefaults::resetStandard();
    PinWindowFixture::SetUp();
    PinStore& store = PinStore::shared();
    // The hooks capture this fixture; the base TearDown clears them while its members still exist.
    store.hooks().attachSearchText = [this](const QString& text, const QString& id) { attached << id + ':' + text; };
    store.hooks().noteOwnClipboardWrite = [this] { ++ownWrites; };
  }

  // Returns null when the pin is refused or no text arrives before the deadline. In the second
  // case the pin stays open until TearDown closes it.
  PinWindow* recognisedPin() {
    PinWindow* pin = PinWindow::initWithImage(textImage(), {300, 400, 600, 120});
    if (!pin) return nullptr;
    pin->orderFront(false);
    pin->beginPinOcrRecognition(false);
    if (!waitFor([pin] { return !pin->ocrSourceText().isEmpty(); }, 60000)) return nullptr;
    return pin;
  }

  // `at` is in widget coordinates, and `buttons` is what remains held after the event, hence none
  // on a release.
  static void mouse(PinWindow* pin, QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
    QMouseEvent event(type, at, pin->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(pin, &event);
  }
  static void dragAcross(PinWindow* pin, QPointF from, QPointF to) {
    mouse(pin, QEvent::MouseButtonPress, from, Qt::LeftButton);
    mouse(pin, QEvent::MouseMove, (from + to) / 2, Qt::LeftButton);
    mouse(pin, QEvent::MouseMove, to, Qt::LeftButton);
    mouse(pin, QEvent::MouseButtonRelease, to, Qt::NoButton);
  }
  static void ctrlC(PinWindow* pin) {
    QKeyEvent event(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier);
    QCoreApplication::sendEvent(pin, &event);
  }

  QTemporaryDir dir_;
  // One "identifier:text" entry per call of the hook.
  QStringList attached;
  int ownWrites = 0;
};

TEST_F(PinWindowOcrTest, RecognitionFillsTheTextAndAnAttachedSearchTextWithoutAPanel) {
  PinWindow* pin = recognisedPin();
  ASSERT_NE(pin, nullptr);
  EXPECT_TRUE(pin->ocrSourceText().contains(QStringLiteral("Hello"))) << pin->ocrSourceText().toStdString();
  ASSERT_EQ(attached.size(), 1);
  EXPECT_EQ(attached.first(), pin->identifier() + ':' + pin->ocrSourceText());
  EXPECT_EQ(pin->textRecognition().ocrResultPanel(), nullptr);
  // Recognised text: "复制全部文本" appears; no selection yet, so no selection rows.
  const QStringList titles = menuTitles(pin);
  // Saving in fifth place, straight after copying all text, shows that no selection row slipped in
  // between.
  EXPECT_EQ(titles.mid(0, 5),
            (QStringList{t("复制图片"), t("再次编辑"), t("文字识别"), t("复制全部文本"), t("保存图片...")}));
}

TEST_F(PinWindowOcrTest, ADragOverTheWordsSelectsThemAndCtrlCCopiesTheSelection) {
  PinWindow* pin = recognisedPin();
  ASSERT_NE(pin, nullptr);
  // The image starts inside the pin's margin, so image points are offset from this rectangle's
  // corner. The pin is shown at the image's own size, so (40, 64) falls inside "Hello".
  const QRectF image = pin->imageRectInWidget();
  const PinRect frameBefore = pin->frame();
  // From inside "Hello" to inside "Hello": the word alone, and the pin stays put.
  dragAcross(pin, image.topLeft() + QPointF(40, 64), image.topLeft() + QPointF(130, 64));
  // The drag covers only x 40 to 130 of a word spanning about 30 to 150, yet the whole word is
  // selected.
  EXPECT_EQ(pin->selectedOcrText(), QStringLiteral("Hello"));
  EXPECT_EQ(pin->frame(), frameBefore);
  // Emptied first, so that the text found below can only come from this Ctrl+C.
  QGuiApplication::clipboard()->clear();
  ctrlC(pin);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("Hello"));
  EXPECT_EQ(ownWrites, 1);
  EXPECT_EQ(menuTitles(pin).mid(2, 4),
            (QStringList{t("文字识别"), t("复制所选文本"), t("翻译所选文本"), t("复制全部文本")}));

  // A press off the text drops the selection; Ctrl+C copies the image again.
  mouse(pin, QEvent::MouseButtonPress, image.topLeft() + QPointF(300, 110), Qt::LeftButton);
  mouse(pin, QEvent::MouseButtonRelease, image.topLeft() + QPointF(300, 110), Qt::NoButton);
  EXPECT_EQ(pin->selectedOcrText(), QString());
  ctrlC(pin);
  // The clipboard last held text alone, so an image here proves that the second copy took the
  // other path.
  EXPECT_FALSE(QGuiApplication::clipboard()->image().isNull());
}

TEST_F(PinWindowOcrTest, OnAPinTurnedUpsideDownTheDragFindsTheSameWord) {
  PinWindow* pin = recognisedPin();
  ASSERT_NE(pin, nullptr);
  QKeyEvent half(QEvent::KeyPress, Qt::Key_I, Qt::NoModifier);
  QCoreApplication::sendEvent(pin, &half);
  // The mirrored points below are right only at exactly 180 degrees.
  ASSERT_EQ(pin->state().currentRotation, 180);
  // QRectF's bottomRight is the true corner, left + width, so no pixel correction is needed.
  const QRectF image = pin->imageRectInWidget();
  // Image point (x, y) now shows at (right - x, bottom - y).
  dragAcross(pin, image.bottomRight() - QPointF(40, 64), image.bottomRight() - QPointF(130, 64));
  EXPECT_EQ(pin->selectedOcrText(), QStringLiteral("Hello"));
}

TEST_F(PinWindowOcrTest, MenuRowsFollowThePinnedFiles) {
  struct Case {
    const char* name;
    QList<QUrl> files;
    QList<qint64> sizes;
    QStringList present, absent;
  };
  const QString folder = dir_.path();
  // The files lie in different folders, and neither has to exist because the content is filled in
  // by hand.
  const QUrl a = QUrl::fromLocalFile(folder + "/a.txt"), b = QUrl::fromLocalFile(folder + "/sub/b.txt");
  const Case cases[] = {
      {"one folder", {QUrl::fromLocalFile(folder)}, {kPinFileSizeFolder},
       {t("复制完整路径"), t("打开"), t("在文件夹中显示")}, {t("打开方式..."), t("打开全部所在目录")}},
      {"two files", {a, b}, {3, 4}, {t("复制完整路径"), t("打开全部所在目录")}, {t("打开"), t("在文件夹中显示")}},
  };
  for (const Case& c : cases) {
    VexmoraPinContentData content;
    content.kind = kPinContentFileList;
    content.fileURLs = c.files;
    // Sizes pair with the URLs by index.
    content.fileSizes = c.sizes;
    QImage card(200, 100, QImage::Format_ARGB32_Premultiplied);
    card.fill(Qt::gray);
    PinWindow* pin = PinWindow::initWithImage(card, {100, 100, 200, 100}, content);
    ASSERT_NE(pin, nullptr) << c.name;
    const QStringList titles = menuTitles(pin);
    for (const QString& title : c.present) EXPECT_TRUE(titles.contains(title)) << c.name << ' ' << title.toStdString();
    // contains() compares whole titles, so the longer "打开全部所在目录" doesn't count as "打开".
    for (const QString& title : c.absent) EXPECT_FALSE(titles.contains(title)) << c.name << ' ' << title.toStdString();
    EXPECT_TRUE(titles.contains(t("文字识别"))) << c.name;
    pin->closePin();
  }
}

TEST(PinContainingFolders, ParentsInFirstSeenOrderWithoutRepeats) {
  const QList<QUrl> files{QUrl::fromLocalFile("/a/x"), QUrl::fromLocalFile("/b/y"), QUrl::fromLocalFile("/a/z"),
                          QUrl(QStringLiteral("https://example.com/f")), QUrl::fromLocalFile("/c/d/")};
  // "/a/z" repeats "/a" and is dropped, the web address has no local folder and is skipped, and
  // "/c/d/" gives "/c" despite its trailing slash.
  EXPECT_EQ(containingFolders(files), (QStringList{"/a", "/b", "/c"}));
  EXPECT_TRUE(containingFolders({}).isEmpty());
}

}  // namespace

}  // namespace pin_window_ocr_test
