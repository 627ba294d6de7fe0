/*
 * Runs PinTextRecognition on a drawn picture of "Hello Vexmora", with FakePin as the host that
 * supplies the image and records what it is told. Recognition answers later, so the tests start
 * it, run events through waitUntil until systemRequestPending turns false, and only then read
 * regions, selection or panel. Region boxes are in image pixels while selection calls take view
 * points, so the drags convert between them with the fixture's half-size layer. The clipboard, the
 * settings and the engine pool belong to the whole process, so tests set up the state they rely
 * on.
 */
#include "ocr/pin/pin_text_recognition.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QElapsedTimer>
#include <QMenu>
#include <QFontMetrics>
#include <QPainter>
#include <QTemporaryDir>
#include <QThread>

#include "ocr/panel/ocr_panel_views.h"
#include "ocr/panel/ocr_result_panel.h"
#include "platform/text_recognition/tesseract_recognizer.h"
#include "platform/data/user_defaults.h"
#include "support/qt_app_fixture.h"
#include "translation/translation_settings.h"
#include "support/slowness.h"

namespace pin_text_recognition_test {

using namespace vex::ocr;

namespace {

// Runs the Qt event loop on the calling thread while it polls, so queued answers can arrive during
// the wait. The condition is tested before the clock, so one that already holds returns true at
// once; false means the scaled deadline passed.
bool waitUntil(const std::function<bool()>& condition, int milliseconds = 150000) {
  QElapsedTimer timer;
  timer.start();
  while (!condition()) {
    if (timer.elapsed() > vex::test::scaledDeadline(milliseconds)) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // processEvents returns early when nothing is queued; the short sleep keeps the wait from
    // using a whole core.
    QThread::msleep(2);
  }
  return true;
}

struct FakePin : PinOcrHost {
  QImage image;
  QRectF layer;
  QString identifier;
  QStringList attached;
  int copies = 0, layerChanges = 0;
  QWidget window;
  QImage pinImage() const override { return image; }
  // The interface method is const but hands out a mutable widget, hence the cast; the fake keeps
  // ownership.
  QWidget* pinWindow() const override { return const_cast<QWidget*>(&window); }
  QRectF pinFrameInScreenPoints() const override { return QRectF(100, 100, layer.width(), layer.height()); }
  QRectF imageLayerFrame() const override { return layer; }
  QString artifactIdentifier() const override { return identifier; }
  // Joins identifier and text, as in "ID-1:Hello Vexmora", so one comparison checks both values
  // and the number of calls.
  void attachSearchText(const QString& text, const QString& id) override { attached << id + ":" + text; }
  void showCopyFeedback(bool) override { ++copies; }
  void ocrSelectionLayersChanged() override { ++layerChanges; }
};

class PinTextRecognitionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vex::test::ensureApplication();
    ASSERT_TRUE(dir_.isValid());
    // The variable has to point at the temporary directory before resetStandard, so that settings
    // opened afterwards come from there and not from the user's own configuration.
    qputenv("XDG_CONFIG_HOME", dir_.path().toUtf8());
    vex::platform::UserDefaults::resetStandard();
    pin_.image = QImage(600, 120, QImage::Format_RGB32);
    pin_.image.fill(Qt::white);
    QPainter p(&pin_.image);
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(44);
    p.setFont(f);
    p.setPen(Qt::black);
    p.drawText(QPoint(30, 80), QStringLiteral("Hello Vexmora"));
    p.end();
    pin_.layer = QRectF(10, 20, 300, 60);  // the image shown at half size
    pin_.identifier = QStringLiteral("ID-1");
  }
  // Members are built in declaration order, before SetUp runs, and pin_ contains a QWidget, which
  // needs a running application. application_ must therefore stay declared above pin_.
  struct ApplicationFirst {
    ApplicationFirst() { vex::test::ensureApplication(); }
  } application_;
  QTemporaryDir dir_;
  FakePin pin_;
};

// With the 600x120 image in a 300x60 layer at (10, 20), view point (160, 50) gives ((160 - 10) *
// 2, (50 - 20) * 2) = (300, 60). The far corner (310, 80) still counts as inside. A point outside
// gives nothing unless clamping is on, which moves it to the nearest edge.
TEST_F(PinTextRecognitionTest, ViewPointsMapToImagePixels) {
  struct Case {
    QPointF view;
    bool clamp;
    std::optional<QPointF> image;
  } cases[] = {
      {{10, 20}, false, QPointF(0, 0)},          {{160, 50}, false, QPointF(300, 60)},
      {{310, 80}, false, QPointF(600, 120)},     {{400, 50}, false, std::nullopt},
      {{400, 50}, true, QPointF(600, 60)},       {{0, 0}, true, QPointF(0, 0)},
  };
  for (const Case& c : cases)
    EXPECT_EQ(pinViewPointToImagePoint(c.view, pin_.layer, pin_.image.size(), c.clamp), c.image)
        << c.view.x() << "," << c.view.y();
}

TEST_F(PinTextRecognitionTest, AutomaticOcrFillsSearchTextWithoutAPanel) {
  PinTextRecognition ocr(pin_);
  ocr.beginPinOcrRecognition(false);
  // Read before any event has run, so the request has to be marked as pending inside the call
  // itself.
  EXPECT_TRUE(ocr.systemRequestPending());
  ASSERT_TRUE(waitUntil([&] { return !ocr.systemRequestPending(); }));
  EXPECT_EQ(ocr.ocrSourceText(), "Hello Vexmora");
  EXPECT_EQ(pin_.attached, QStringList{"ID-1:Hello Vexmora"});
  EXPECT_EQ(ocr.ocrResultPanel(), nullptr);
  ASSERT_FALSE(ocr.ocrRegions().empty());

  // A drag from the first word to beyond the pin's right edge selects the whole line.
  const OcrBox first = ocr.ocrRegions().front().box;
  // Centre of the first box, halved for the display scale and moved by the layer's origin: a box
  // at x 30, 120 wide, has its centre at 90 and gives 10 + 45 = 55. No flip is needed, as y runs
  // the same way in both.
  const QPointF start(pin_.layer.x() + (first.x + first.width / 2) / 2, pin_.layer.y() + (first.y + first.height / 2) / 2);
  // This lands on image pixel (4, 4), in the white margin; a selection can start only on a region.
  EXPECT_FALSE(ocr.beginOcrTextSelectionAtViewPoint(QPointF(pin_.layer.x() + 2, pin_.layer.y() + 2)));
  ASSERT_TRUE(ocr.beginOcrTextSelectionAtViewPoint(start));
  ocr.updateOcrTextSelectionAtViewPoint(QPointF(start.x() + 1000, start.y()));
  ASSERT_TRUE(ocr.sweepViewRect());
  // The pointer went 1000 points too far, but the sweep rectangle stops at the layer's right edge,
  // 10 + 300 = 310.
  EXPECT_EQ(ocr.sweepViewRect()->right(), pin_.layer.right());
  ocr.endOcrTextSelection();
  // Ending the drag removes the sweep rectangle but keeps the selected regions for copying.
  EXPECT_FALSE(ocr.sweepViewRect());
  EXPECT_EQ(ocr.selectionViewRects().size(), ocr.ocrRegions().size());
  EXPECT_EQ(ocr.selectedOcrText(), "Hello Vexmora");
  ocr.copySelectedOcrText();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "Hello Vexmora");
  EXPECT_EQ(pin_.copies, 1);
  ocr.clearOcrTextSelection();
  EXPECT_EQ(ocr.selectedOcrText(), "");
  EXPECT_TRUE(ocr.selectionViewRects().empty());
}

TEST_F(PinTextRecognitionTest, PanelShowsProgressThenTheTextOrTheNoTextMessage) {
  struct Case {
    bool blank;
    QString shown;
    QStringList attached;
  } cases[] = {{false, "Hello Vexmora", {"ID-1:Hello Vexmora"}}, {true, "未识别到文字。", {}}};
  for (const Case& c : cases) {
    FakePin pin;
    pin.image = c.blank ? QImage(200, 80, QImage::Format_RGB32) : pin_.image;
    if (c.blank) pin.image.fill(Qt::white);
    pin.layer = QRectF(0, 0, 200, 80);
    pin.identifier = "ID-1";
    PinTextRecognition ocr(pin);
    ocr.recognizePinnedImage();
    ASSERT_TRUE(ocr.ocrResultPanel());
    // No event has run yet, so the panel must already exist with its progress text when
    // recognizePinnedImage returns.
    EXPECT_EQ(ocr.ocrResultPanel()->textView()->toPlainText(), "正在识别…");
    ASSERT_TRUE(waitUntil([&] { return !ocr.systemRequestPending(); }));
    EXPECT_EQ(ocr.ocrResultPanel()->textView()->toPlainText(), c.shown);
    // For the blank picture the list stays empty: the host is not called with an empty text.
    EXPECT_EQ(pin.attached, c.attached);
  }
}

TEST_F(PinTextRecognitionTest, NoIdentifierNoSearchTextAndClosingKeepsTheRegions) {
  pin_.identifier.clear();
  PinTextRecognition ocr(pin_);
  ocr.recognizePinnedImage();
  ASSERT_TRUE(waitUntil([&] { return !ocr.systemRequestPending(); }));
  EXPECT_TRUE(pin_.attached.isEmpty());
  // The regions belong to the recognition object and not to the panel, so copying all the text
  // still works once the panel is gone.
  ocr.ocrResultPanel()->closeFromUser();
  EXPECT_EQ(ocr.ocrResultPanel(), nullptr);
  EXPECT_FALSE(ocr.ocrRegions().empty());
  ocr.copyAllOcrText();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "Hello Vexmora");
}

TEST_F(PinTextRecognitionTest, TranslatingTheSelectionIntoItsOwnLanguageShowsItAsIs) {
  vex::translation::VexmoraTranslationSettings settings;
  settings.sourceLanguage = "en";
  settings.targetLanguage = "en";
  // save() gives a value that tests false on success. The languages must be stored before the
  // translation below reads them.
  ASSERT_FALSE(settings.save());
  PinTextRecognition ocr(pin_);
  ocr.beginPinOcrRecognition(false);
  ASSERT_TRUE(waitUntil([&] { return !ocr.systemRequestPending(); }));
  // The last region is "Vexmora". The drag stays 4 image pixels inside both ends of its box so
  // that it cannot touch the word before it.
  const OcrBox last = ocr.ocrRegions().back().box;
  ASSERT_TRUE(ocr.beginOcrTextSelectionAtViewPoint(
      QPointF(pin_.layer.x() + (last.x + 4) / 2, pin_.layer.y() + (last.y + last.height / 2) / 2)));
  ocr.updateOcrTextSelectionAtViewPoint(
      QPointF(pin_.layer.x() + (last.x + last.width - 4) / 2, pin_.layer.y() + (last.y + last.height / 2) / 2));
  ocr.endOcrTextSelection();
  ASSERT_EQ(ocr.selectedOcrText(), "Vexmora");
  ocr.translateSelectedOcrText();
  ASSERT_TRUE(ocr.ocrResultPanel());
  EXPECT_TRUE(ocr.ocrResultPanel()->translationMode());
  // Nothing is waited for after translateSelectedOcrText, so with equal languages the text has to
  // be in both views when the call returns.
  EXPECT_EQ(ocr.ocrResultPanel()->textView()->toPlainText(), "Vexmora");
  EXPECT_EQ(ocr.ocrResultPanel()->translationTextView()->toPlainText(), "Vexmora");
}

}  // namespace

namespace {

// Highlighting the pin menu's recognise row starts the recogniser's engines
// ahead of the click, as the capture's OCR button does.
TEST_F(PinTextRecognitionTest, HighlightingTheRecogniseRowStartsTheEngines) {
  // Engines may be left from earlier tests. A short quiet period lets them be freed, and the long
  // one is set again before the menu opens so that new engines are not freed before they are
  // counted.
  vex::platform::tesseractSetQuietPeriod(300);
  ASSERT_TRUE(waitUntil([] { return vex::platform::tesseractReadyEngineCount() == 0; }));
  vex::platform::tesseractSetQuietPeriod(90000);
  QMenu menu;
  menu.addAction(QStringLiteral("复制图片"));
  QAction* row = prepareRecognizerWhenHighlighted(menu.addAction(QStringLiteral("文字识别")));
  ASSERT_NE(row, nullptr);
  // popup returns at once, unlike exec, so the test can highlight the row itself. The row is never
  // triggered, so the engines can only come from the highlight.
  menu.popup(QPoint(100, 100));
  menu.setActiveAction(row);
  const int engines = vex::platform::tesseractEnginePoolSize();
  EXPECT_TRUE(waitUntil([&] { return vex::platform::tesseractReadyEngineCount() == engines; }));
}

}  // namespace

}  // namespace pin_text_recognition_test
