/*
 * Exercises the handling of text recognition requests, from accepting one to delivering its
 * result. The recogniser is replaced by hooks that store the completion callback, so a test
 * decides when an answer arrives, or whether it arrives at all. AutomationOcrRequests runs one
 * request at a time: recognize returns a result code at once, and the outcome reaches a file, the
 * clipboard, a panel or a feedback message later. Timeouts and picture files depend on the Qt
 * event loop, so those tests create the application object first and run events while they wait.
 */
#include "automation/automation_ocr_request.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <algorithm>

#include "support/slowness.h"

namespace automation_ocr_request_test {

using namespace vex::automation;

namespace {

// Qt allows one application object per process, so the tests share this one. QCoreApplication
// keeps referring to argc and argv for as long as it lives, which is why they are static as well.
QCoreApplication& application() {
  static int argc = 1;
  static char name[] = "automation_ocr_request_test";
  static char* argv[] = {name, nullptr};
  static QCoreApplication app(argc, argv);
  return app;
}

// Runs the event loop until the condition holds and returns false once the scaled deadline has
// passed. The condition is tested before the clock, so one that already holds succeeds without
// handling any event.
bool waitFor(const std::function<bool()>& condition, int milliseconds = 20000) {
  QDeadlineTimer deadline(vex::test::scaledDeadline(milliseconds));
  while (!condition()) {
    if (deadline.hasExpired()) return false;
    // Timers and queued calls of this thread run only in here; sleeping instead would keep the
    // awaited change from happening.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

// Two limits apply together: neither side may exceed 32768, and the area may not exceed 67108864
// pixels. That area is 8192 * 8192 and also 32768 * 2048, so both of those pass, while one more
// row or column fails. The image 32769 by 1 is tiny in area and is refused for its side alone.
TEST(AutomationOcrLimits, ImageSizes) {
  const struct {
    int64_t width, height;
    bool allowed;
  } cases[] = {{32768, 2048, true}, {32768, 2049, false}, {32769, 1, false}, {1, 32768, true},
               {0, 10, false},     {10, 0, false},        {8192, 8192, true}, {8193, 8192, false}};
  for (const auto& c : cases) EXPECT_EQ(ocrImageSizeAllowed(c.width, c.height), c.allowed) << c.width << "x" << c.height;
}

// A recogniser the test answers by hand.
struct Fixture {
  // One callback for each time the recogniser was started, oldest first. Calling an entry plays
  // the part of the recogniser finishing, and the entry stays in place so that it can be called a
  // second time.
  std::vector<std::function<void(AutomationOcrAnswer)>> pending;
  // The cancel flag handed over with the callback at the same index; sharing it lets a test see
  // when the request sets it.
  std::vector<std::shared_ptr<std::atomic<bool>>> cancels;
  std::vector<QString> feedback;
  std::vector<QString> panel;
  // Stays empty until something is copied, so copying an empty text could still be told from
  // copying nothing.
  std::optional<QString> copied;
  // The folder and the files written into it are removed when the fixture is destroyed.
  QTemporaryDir folder;

  // The hooks hold a pointer to this fixture, so it has to outlive the requests object that uses
  // them. The tests declare the fixture first, and it is therefore destroyed last.
  AutomationOcrHooks hooks() {
    AutomationOcrHooks h;
    h.recognize = [this](const QImage&, std::shared_ptr<std::atomic<bool>> cancel,
                         std::function<void(AutomationOcrAnswer)> done) {
      pending.push_back(std::move(done));
      cancels.push_back(std::move(cancel));
    };
    // Knows a single ID and reports any other as not found, which is how the unknown item case is
    // produced.
    h.loadHistoryImage = [](const QString& id) -> std::optional<QImage> {
      if (id != QStringLiteral("0123456789abcdef0123456789abcdef")) return std::nullopt;
      QImage image(40, 20, QImage::Format_RGB32);
      image.fill(Qt::white);
      return image;
    };
    h.showPanelText = [this](const QString& text) { panel.push_back(text); };
    h.copyText = [this](const QString& text) {
      copied = text;
      return true;
    };
    // Stores the message as the user would read it, with the argument in place of %@. A null
    // argument means there is none, and replace works in place, so it is given a copy of the text.
    h.showFeedback = [this](const QString& text, const QString& argument) {
      feedback.push_back(argument.isNull() ? text : QString(text).replace(QStringLiteral("%@"), argument));
    };
    return h;
  }

  std::string path(const char* name) const { return (folder.path() + QLatin1Char('/') + QLatin1String(name)).toStdString(); }
  QByteArray read(const char* name) const {
    QFile file(QString::fromStdString(path(name)));
    // The marker keeps a file that was never written apart from one that is empty.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
  }
};

ActionRequest fromHistory(OcrOutput output, std::string target = {}) {
  ActionRequest r;
  r.action = static_cast<uint8_t>(AutomationAction::Ocr);
  r.ocrSource = static_cast<uint8_t>(OcrSource::History);
  r.itemId = "0123456789abcdef0123456789abcdef";
  r.ocrOutput = static_cast<uint8_t>(output);
  r.targetPath = std::move(target);
  return r;
}

AutomationOcrAnswer recognized(std::string text) {
  AutomationOcrAnswer a;
  a.ok = true;
  a.text = std::move(text);
  // Empty text gets no region, as when a recogniser finds nothing. That makes the "no text"
  // message reachable with a successful answer.
  if (!a.text.empty()) a.regions.push_back({a.text, "", 0, 0.25, 0.5, 0.5, 0.25});
  return a;
}

TEST(AutomationOcrRequest, OneAtATimeAndEachOutput) {
  application();
  Fixture f;
  ASSERT_TRUE(f.folder.isValid());
  AutomationOcrRequests requests(f.hooks());

  // 1 is the code for an accepted request, and 3, on the next line, the code for one refused
  // because another is still running.
  EXPECT_EQ(requests.recognize(fromHistory(OcrOutput::Json, f.path("a.json"))), 1);
  EXPECT_EQ(requests.recognize(fromHistory(OcrOutput::Panel)), 3);
  // The refused request must not have reached the recogniser, so just one callback is waiting.
  ASSERT_EQ(f.pending.size(), 1u);
  f.pending[0](recognized("Hi \"x\""));
  EXPECT_FALSE(requests.active());
  EXPECT_EQ(f.read("a.json"),
            "{\"version\":1,\"source\":\"0123456789abcdef0123456789abcdef\",\"text\":\"Hi \\\"x\\\"\",\"regions\":["
            "{\"text\":\"Hi \\\"x\\\"\",\"line\":0,\"separator\":\"\",\"x\":0.250000,\"y\":0.500000,"
            "\"width\":0.500000,\"height\":0.250000}]}\n");
  EXPECT_EQ(f.feedback.back(), QStringLiteral("文字识别结果已保存"));

  // A late second completion of the same request changes nothing.
  f.pending[0](recognized("again"));
  EXPECT_EQ(f.feedback.size(), 1u);

  // Reuses the requests object, so each row also shows that the previous request was fully
  // released. The second row names a.json, written at the start of this test: an existing target
  // is reported as a failure and not overwritten. The last row succeeds with empty text and goes
  // to the panel without any feedback.
  const struct {
    OcrOutput output;
    const char* target;
    std::string text;
    QString feedback;  // empty: none
  } cases[] = {
      {OcrOutput::Text, "b.txt", "第一行\n2", QStringLiteral("文字识别结果已保存")},
      {OcrOutput::Text, "a.json", "x", QStringLiteral("保存文字识别结果失败")},  // exists: left as it was
      {OcrOutput::Clipboard, nullptr, "copied", QStringLiteral("识别文字已复制")},
      {OcrOutput::Panel, nullptr, "", QString()},
  };
  for (const auto& c : cases) {
    // Counting from here shows whether this row added a message, which back() alone could not,
    // since an older one may still be there.
    const size_t before = f.feedback.size();
    ASSERT_EQ(requests.recognize(fromHistory(c.output, c.target ? f.path(c.target) : std::string())), 1);
    // The newest callback belongs to this row; the earlier ones have been answered.
    f.pending.back()(recognized(c.text));
    if (c.feedback.isEmpty()) {
      EXPECT_EQ(f.feedback.size(), before);
    } else {
      ASSERT_EQ(f.feedback.size(), before + 1);
      EXPECT_EQ(f.feedback.back(), c.feedback);
    }
  }
  EXPECT_EQ(f.read("b.txt"), QByteArray("第一行\n2"));  // no byte-order mark, no final line feed
  // Still the JSON of the first request, so the refused text output did not touch the file.
  EXPECT_TRUE(f.read("a.json").startsWith("{\"version\":1"));
  EXPECT_EQ(f.copied, QStringLiteral("copied"));
  ASSERT_EQ(f.panel.size(), 1u);
  // An empty result still opens the panel, with a notice in place of the text.
  EXPECT_EQ(f.panel[0], QStringLiteral("未识别到文字。"));
}

TEST(AutomationOcrRequest, AFailureWritesTheErrorDocument) {
  application();
  Fixture f;
  AutomationOcrRequests requests(f.hooks());
  ASSERT_EQ(requests.recognize(fromHistory(OcrOutput::Json, f.path("e.json"))), 1);
  // Only the error is filled in, and ok keeps its default, which the request has to treat as a
  // failure.
  AutomationOcrAnswer failed;
  failed.error = "引擎不可用";
  f.pending[0](failed);
  // Whoever waits for the file gets a document even though recognition failed, with the reason in
  // its error key.
  EXPECT_EQ(f.read("e.json"), "{\"version\":1,\"source\":\"0123456789abcdef0123456789abcdef\",\"text\":\"\","
                              "\"regions\":[],\"error\":\"引擎不可用\"}\n");
  EXPECT_EQ(f.feedback.back(), QStringLiteral("文字识别失败：引擎不可用"));
}

TEST(AutomationOcrRequest, ARecogniserThatNeverAnswersIsCancelledAndStaysBusyUntilItStops) {
  application();
  Fixture f;
  AutomationOcrRequests requests(f.hooks());
  // Lowers the floor of the time limit to 200 ms, so that the timeout comes well inside the wait
  // below.
  requests.setMinimumTimeoutForTesting(std::chrono::milliseconds(200));
  ASSERT_EQ(requests.recognize(fromHistory(OcrOutput::Json, f.path("t.json"))), 1);
  // The request raises this flag when its time is up. The recogniser is never answered before
  // that, so nothing else could end the wait.
  ASSERT_TRUE(waitFor([&] { return f.cancels[0]->load(); }));
  EXPECT_EQ(f.feedback.back(), QStringLiteral("文字识别失败：文字识别超时"));
  EXPECT_TRUE(f.read("t.json").endsWith(",\"regions\":[],\"error\":\"文字识别超时\"}\n"));
  // The worker has not let go yet: no second job is started beside it.
  EXPECT_EQ(requests.recognize(fromHistory(OcrOutput::Panel)), 3);
  AutomationOcrAnswer cancelled;
  cancelled.error = "cancelled";
  // Even an answer that comes too late matters, because it shows that the worker has stopped and
  // frees the slot for the next request.
  f.pending[0](cancelled);
  EXPECT_FALSE(requests.active());
  EXPECT_EQ(f.feedback.size(), 1u);  // the late answer is not delivered
  EXPECT_EQ(requests.recognize(fromHistory(OcrOutput::Panel)), 1);
}

TEST(AutomationOcrRequest, SourcesThatCannotBeRead) {
  application();
  Fixture f;
  AutomationOcrRequests requests(f.hooks());
  // One pixel wider than the largest side allowed, yet small as a file, so the refusal comes from
  // the dimensions.
  QImage big(32769, 1, QImage::Format_RGB32);
  big.fill(Qt::black);
  ASSERT_TRUE(big.save(QString::fromStdString(f.path("wide.png"))));
  // Named like a picture but holding plain text, so the name alone must not be enough for
  // acceptance.
  QFile text(QString::fromStdString(f.path("notes.png")));
  ASSERT_TRUE(text.open(QIODevice::WriteOnly));
  text.write("not an image");
  text.close();
  // A named pipe exists and has a path, but opening it for reading would normally block until a
  // writer appears. The request has to recognise it as something other than a regular file.
  ASSERT_EQ(::mkfifo(f.path("fifo").c_str(), 0600), 0);

  ActionRequest r;
  r.action = static_cast<uint8_t>(AutomationAction::Ocr);
  r.ocrSource = static_cast<uint8_t>(OcrSource::Path);
  // Each kind of refusal has a code: 7 for too large, 4 for missing or not a picture, 5 for the
  // pipe and 2 for a number of paths other than one. The last two rows name files that do not
  // exist and still give 2, so the count is checked first.
  const struct {
    std::vector<std::string> paths;
    int result;
  } cases[] = {
      {{f.path("wide.png")}, 7}, {{f.path("notes.png")}, 4}, {{f.path("none.png")}, 4},
      {{f.path("fifo")}, 5},     {{}, 2},                     {{f.path("a"), f.path("b")}, 2},
  };
  for (const auto& c : cases) {
    r.paths = c.paths;
    EXPECT_EQ(requests.recognize(r), c.result) << (c.paths.empty() ? "" : c.paths[0]);
  }
  ActionRequest unknown = fromHistory(OcrOutput::Panel);
  unknown.itemId = "ffffffffffffffffffffffffffffffff";
  EXPECT_EQ(requests.recognize(unknown), 4);
  // A refusal must neither start the recogniser nor leave the object busy, or later requests would
  // be turned away with 3.
  EXPECT_TRUE(f.pending.empty());
  EXPECT_FALSE(requests.active());
}

// The picture file is read and decoded off the main thread: the request is
// answered before the recogniser sees any pixels, and a file whose body does
// not decode ends as a recognition failure, not with a half-read picture.
TEST(AutomationOcrRequest, APictureFileIsDecodedAfterTheAnswer) {
  application();
  Fixture f;
  std::vector<QImage> images;
  AutomationOcrHooks hooks = f.hooks();
  // Replaces the fixture's hook to keep the pixels as well. The cancel flag is dropped, so cancels
  // stays empty in this test.
  hooks.recognize = [&](const QImage& image, std::shared_ptr<std::atomic<bool>>,
                        std::function<void(AutomationOcrAnswer)> done) {
    images.push_back(image);
    f.pending.push_back(std::move(done));
  };
  AutomationOcrRequests requests(hooks);
  QImage picture(300, 200, QImage::Format_RGB32);
  picture.fill(Qt::white);
  // A single red pixel on white shows that the real content arrived, not just an image of the
  // right size.
  picture.setPixel(7, 9, qRgb(255, 0, 0));
  ASSERT_TRUE(picture.save(QString::fromStdString(f.path("page.png"))));
  QFile whole(QString::fromStdString(f.path("page.png")));
  ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
  const QByteArray bytes = whole.readAll();
  // The header whole, the compressed pixels damaged (their checksum no longer holds).
  QByteArray damaged = bytes;
  // IDAT is the type name of the PNG chunk that holds the compressed pixels. A result of -1 would
  // make the loop below damage the header instead, hence the check that follows.
  const qsizetype pixels = damaged.indexOf("IDAT");
  ASSERT_GT(pixels, 0);
  // Skips the four letters of the name and the two bytes of the zlib header, then overwrites up to
  // 34 bytes. The last 12 bytes of the file are the closing IEND chunk and are left alone.
  for (qsizetype i = pixels + 6; i < std::min(pixels + 40, damaged.size() - 12); ++i) damaged[i] = char(0x55);
  QFile cut(QString::fromStdString(f.path("cut.png")));
  ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
  cut.write(damaged);
  cut.close();

  ActionRequest r;
  r.action = static_cast<uint8_t>(AutomationAction::Ocr);
  r.ocrSource = static_cast<uint8_t>(OcrSource::Path);
  r.ocrOutput = static_cast<uint8_t>(OcrOutput::Panel);
  r.paths = {f.path("page.png")};
  ASSERT_EQ(requests.recognize(r), 1);
  // No events have been handled since the call, so the pixels cannot have been passed on yet.
  EXPECT_TRUE(images.empty()) << "decoded before the request was answered";
  EXPECT_TRUE(requests.active());
  // The request counts as running while the file is still being decoded, before the recogniser is
  // involved.
  EXPECT_EQ(requests.recognize(r), 3);
  ASSERT_TRUE(waitFor([&] { return !images.empty(); }));
  EXPECT_EQ(images[0].size(), QSize(300, 200));
  EXPECT_EQ(images[0].pixel(7, 9), qRgb(255, 0, 0));
  f.pending[0](recognized("page"));
  EXPECT_FALSE(requests.active());
  EXPECT_EQ(f.panel, std::vector<QString>{QStringLiteral("page")});

  r.paths = {f.path("cut.png")};
  // Accepted, because the header is intact and the damage shows only when the pixels are decoded.
  ASSERT_EQ(requests.recognize(r), 1);
  // No callback is answered here: the request has to end by itself once decoding fails.
  ASSERT_TRUE(waitFor([&] { return !requests.active(); }));
  // Still the one image from the first request, so the damaged picture never reached the
  // recogniser.
  EXPECT_EQ(images.size(), 1u);
  ASSERT_FALSE(f.feedback.empty());
  EXPECT_EQ(f.feedback.back(), QStringLiteral("文字识别失败：图片无法解码"));
}

}  // namespace

}  // namespace automation_ocr_request_test
