/*
 * Draws known lines of text, sends them through recognizeWithSystemRecognizer, and checks the
 * text, items, boxes, line numbers and errors that come back. The recogniser answers through a
 * callback, which recognize turns into a plain return value by running a local event loop. The
 * engine pool outlives single tests, so those that need it empty shorten the quiet period, wait
 * for a count of zero and then set the long period again before going on.
 */
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTimer>

#include <functional>

#include "ocr/text_recognition.h"
#include "platform/text_recognition/tesseract_recognizer.h"
#include "support/slowness.h"

using namespace vex::ocr;

namespace {

// Font rendering and the event loops need an application object. GoogleTest calls SetUp before the
// first test and TearDown after the last, so one object serves them all.
class QtEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    // QGuiApplication keeps references to argc and argv for its whole life, so they are static and
    // not locals of SetUp.
    static int argc = 1;
    static char name[] = "test";
    static char* argv[] = {name, nullptr};
    app_ = new QGuiApplication(argc, argv);
  }
  void TearDown() override { delete app_; }
  QGuiApplication* app_ = nullptr;
};
// Registered during static initialisation, which comes before RUN_ALL_TESTS as GoogleTest
// requires. GoogleTest takes ownership of the environment and deletes it.
const auto* const gEnvironment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

// Black text on white, one line per entry, at a size Tesseract reads well.
QImage renderLines(const std::vector<QString>& lines, int width = 900) {
  // Each line takes 90 rows and 40 are added: one line gives 130 rows, eight give 760. The last
  // baseline is always 50 rows above the bottom edge, which leaves room for descenders.
  QImage image(width, 90 * static_cast<int>(lines.size()) + 40, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  QFont font("Noto Sans CJK SC");
  font.setPixelSize(48);
  painter.setFont(font);
  painter.setPen(Qt::black);
  for (size_t i = 0; i < lines.size(); ++i) painter.drawText(30, 80 + 90 * static_cast<int>(i), lines[i]);
  return image;
}

// Sleeps without running Qt events, so it suits only conditions that can change without any event
// being delivered on this thread, such as the engine count.
bool waitUntil(const std::function<bool()>& condition, int milliseconds) {
  QElapsedTimer timer;
  timer.start();
  while (!condition()) {
    if (timer.elapsed() > vex::test::scaledDeadline(milliseconds)) return false;
    QThread::msleep(20);
  }
  return true;
}

// After a timeout the generation is 0 and both optionals are empty, so a missing answer fails the
// checks for a result.
struct Received {
  uint64_t generation = 0;
  std::optional<OcrResult> result;
  std::optional<RecognitionError> error;
};

// Starts one recognition and blocks until its callback ends the loop. The fixed generation 42
// should come back unchanged, which ties the answer to its request.
Received recognize(const QImage& image, const OcrBox& target, bool readingOrder) {
  Received received;
  QEventLoop loop;
  recognizeWithSystemRecognizer(image, target, 42, readingOrder,
                                [&](uint64_t g, std::optional<OcrResult> r, std::optional<RecognitionError> e) {
                                  received = {g, std::move(r), std::move(e)};
                                  loop.quit();
                                });
  // Bounds the wait at two minutes, so a lost answer fails the test instead of hanging it.
  QTimer::singleShot(120000, &loop, &QEventLoop::quit);
  loop.exec();
  return received;
}

TEST(SystemRecognition, EnglishWordsBecomeOneItemEach) {
  // The other expectations rest on both languages being there, so a missing one stops the test
  // here with a clear cause.
  ASSERT_EQ(vex::platform::tesseractLanguages(), "chi_sim+eng");
  const QImage image = renderLines({"Hello World"});
  // The target rectangle sets the unit of the returned boxes: given the image's own size, they are
  // in pixels.
  Received r = recognize(image, {0, 0, static_cast<double>(image.width()), static_cast<double>(image.height())}, true);
  EXPECT_EQ(r.generation, 42u);
  ASSERT_FALSE(r.error) << r.error->message;
  ASSERT_TRUE(r.result);
  EXPECT_EQ(r.result->fullText, "Hello World");
  ASSERT_EQ(r.result->items.size(), 2u);
  EXPECT_EQ(r.result->items[0].text, "Hello");
  EXPECT_EQ(r.result->items[0].separator, "");
  EXPECT_EQ(r.result->items[1].text, "World");
  // The separator is what goes before an item when texts are joined: "" + "Hello" + " " + "World"
  // gives the full text.
  EXPECT_EQ(r.result->items[1].separator, " ");
  // Boxes are in the target rectangle with the origin at the bottom left:
  // the text sits near the top of the image, so high y values.
  EXPECT_GT(r.result->items[0].box.y, image.height() * 0.3);
  EXPECT_LT(r.result->items[0].box.x, r.result->items[1].box.x);
}

TEST(SystemRecognition, ChineseGivesOneItemPerCharacterAndLinesInReadingOrder) {
  const QImage image = renderLines({"中文识别", "Second line"});
  // A unit target gives boxes as fractions of the picture, so they should lie between 0 and 1; the
  // upper check allows a little rounding.
  Received r = recognize(image, {0, 0, 1, 1}, true);
  ASSERT_FALSE(r.error);
  ASSERT_TRUE(r.result);
  EXPECT_EQ(r.result->fullText, "中文识别\nSecond line");
  ASSERT_GE(r.result->items.size(), 6u);
  EXPECT_EQ(r.result->items[0].text, "中");
  EXPECT_EQ(r.result->items[3].text, "别");
  EXPECT_EQ(r.result->items[3].line, 0);
  EXPECT_EQ(r.result->items[4].text, "Second");
  EXPECT_EQ(r.result->items[4].line, 1);
  for (const auto& item : r.result->items) {
    EXPECT_GE(item.box.x, 0);
    EXPECT_LE(item.box.maxX(), 1.0001);
  }
  EXPECT_EQ(ocrJoinedText(r.result->items, {2, 3, 4}), "识别\nSecond");
}

TEST(SystemRecognition, ATallPictureIsReadInBandsWithLinesInPlaceAndOrder) {
  const std::vector<QString> lines = {"Alpha one", "Bravo two", "Charlie three", "Delta four",
                                      "Echo five", "Foxtrot six", "Golf seven", "Hotel eight"};
  const QImage image = renderLines(lines);
  // The pool started ahead of time: every engine is ready before any recognition asks for one.
  vex::platform::tesseractPrepareEngines();
  const int engines = vex::platform::tesseractEnginePoolSize();
  ASSERT_GT(engines, 0);
  ASSERT_TRUE(waitUntil([&] { return vex::platform::tesseractReadyEngineCount() == engines; }, 150000));
  Received r = recognize(image, {0, 0, static_cast<double>(image.width()), static_cast<double>(image.height())}, false);
  ASSERT_FALSE(r.error);
  ASSERT_TRUE(r.result);
  QStringList expected;
  for (const QString& line : lines) expected << line;
  EXPECT_EQ(QString::fromStdString(r.result->fullText), expected.join('\n'));
  // Each line's words sit at that line's height in the whole picture (y up).
  for (const auto& item : r.result->items) {
    ASSERT_TRUE(item.line.has_value()) << item.text;
    const double baselineRow = 80 + 90 * static_cast<double>(*item.line);  // rows down from the top
    // Boxes count y upwards from the bottom, so the centre is subtracted from the height to get a
    // row counted from the top.
    const double centreRow = image.height() - (item.box.y + item.box.height / 2);
    EXPECT_NEAR(centreRow, baselineRow - 18, 24) << item.text << " on line " << *item.line;
  }
}

// Engines still starting when a recognition begins take bands as soon as they
// are up; the text and its order are those of the engines started beforehand.
TEST(SystemRecognition, EnginesStartingDuringARecognitionJoinIt) {
  const std::vector<QString> lines = {"Alpha one", "Bravo two", "Charlie three", "Delta four",
                                      "Echo five", "Foxtrot six", "Golf seven", "Hotel eight"};
  // Empties the pool left by earlier tests. The long period must be back before the engines are
  // prepared, or they could be freed again while the test still counts them.
  vex::platform::tesseractSetQuietPeriod(300);
  ASSERT_TRUE(waitUntil([] { return vex::platform::tesseractReadyEngineCount() == 0; }, 150000));
  vex::platform::tesseractSetQuietPeriod(90000);
  // Not followed by a wait, unlike in the test above, so the recognition can begin while engines
  // are still starting.
  vex::platform::tesseractPrepareEngines();
  const QImage image = renderLines(lines);
  Received r = recognize(image, {0, 0, 1, 1}, false);
  ASSERT_FALSE(r.error) << r.error->message;
  ASSERT_TRUE(r.result);
  QStringList expected;
  for (const QString& line : lines) expected << line;
  EXPECT_EQ(QString::fromStdString(r.result->fullText), expected.join('\n'));
  const int engines = vex::platform::tesseractEnginePoolSize();
  EXPECT_TRUE(waitUntil([&] { return vex::platform::tesseractReadyEngineCount() == engines; }, 150000));
  // Once all are up, the same picture reads the same.
  const Received again = recognize(image, {0, 0, 1, 1}, false);
  ASSERT_TRUE(again.result);
  EXPECT_EQ(again.result->fullText, r.result->fullText);
}

// Engines unused for the quiet period are freed; the next recognition starts one again.
TEST(SystemRecognition, QuietEnginesAreFreedAndStartAgainWhenNeeded) {
  vex::platform::tesseractSetQuietPeriod(300);
  vex::platform::tesseractPrepareEngines();
  EXPECT_TRUE(waitUntil([] { return vex::platform::tesseractReadyEngineCount() == 0; }, 150000));
  // Without the long period the engine started for the next recognition could be freed before the
  // last check counts it.
  vex::platform::tesseractSetQuietPeriod(90000);
  const Received r = recognize(renderLines({QStringLiteral("Hello again")}), OcrBox{0, 0, 1, 1}, true);
  ASSERT_TRUE(r.result.has_value());
  EXPECT_EQ(r.result->fullText, "Hello again");
  EXPECT_GE(vex::platform::tesseractReadyEngineCount(), 1);
}

// Finding no text counts as success: the result is present but empty, and the error stays unset.
TEST(SystemRecognition, BlankImageGivesEmptyResultNotAnError) {
  QImage blank(200, 100, QImage::Format_RGB32);
  blank.fill(Qt::white);
  Received r = recognize(blank, {0, 0, 200, 100}, true);
  ASSERT_FALSE(r.error);
  ASSERT_TRUE(r.result);
  EXPECT_EQ(r.result->fullText, "");
  EXPECT_TRUE(r.result->items.empty());
}

}  // namespace

namespace {

// A recognition whose cancel flag is set stops with an error (before it
// starts, or through the engine's progress monitor while it runs), and the
// engine reads the next image normally afterwards.
TEST(SystemRecognitionCancel, ACancelledRecognitionAnswersAnErrorAndTheEngineGoesOn) {
  // Thirty lines make a picture 2740 rows high, enough work for a cancel after 150 ms to arrive
  // while reading is under way.
  std::vector<QString> page;
  for (int i = 0; i < 30; ++i) page.push_back(QStringLiteral("Line %1 of a long page to read").arg(i));
  const QImage image = renderLines(page);
  // With 0 the flag is already set when the call is made; with 150 a timer sets it later.
  for (const int delayMs : {0, 150}) {
    auto cancel = std::make_shared<std::atomic<bool>>(delayMs == 0);
    Received received;
    // Tells a real answer from the two-minute timeout, which ends the same loop.
    bool done = false;
    QEventLoop loop;
    recognizeWithSystemRecognizer(image, OcrBox{0, 0, 1, 1}, 7, false, cancel,
                                  [&](uint64_t g, std::optional<OcrResult> r, std::optional<RecognitionError> e) {
                                    received = {g, std::move(r), std::move(e)};
                                    done = true;
                                    loop.quit();
                                  });
    // The lambda holds its own share of the flag, so the flag outlives this pass of the loop even
    // if the timer fires late.
    if (delayMs > 0) QTimer::singleShot(delayMs, [cancel] { cancel->store(true); });
    QTimer::singleShot(120000, &loop, &QEventLoop::quit);
    loop.exec();
    ASSERT_TRUE(done) << delayMs;
    EXPECT_EQ(received.generation, 7u);
    ASSERT_TRUE(received.error.has_value()) << delayMs;
    EXPECT_EQ(received.error->message, "文字识别已取消");
  }
  const Received next = recognize(renderLines({QStringLiteral("Hello Vexmora")}), OcrBox{0, 0, 1, 1}, true);
  ASSERT_TRUE(next.result.has_value());
  EXPECT_NE(next.result->fullText.find("Vexmora"), std::string::npos) << next.result->fullText;
}

}  // namespace
