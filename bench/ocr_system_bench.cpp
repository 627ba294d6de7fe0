// System text recognition on a dense 1920x1080 screenshot of mixed Chinese and
// English text: the pool of engines started ahead of time (as the program does
// when the pointer reaches a capture's OCR button), then the first recognition and
// the median of later runs, and a recognition asked for together with the
// pool's start; the text is checked against a single engine's.
// Run: QT_QPA_PLATFORM=offscreen build/bench_ocr_system [runs]

#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/resource.h>

#include "platform/text_recognition/tesseract_recognizer.h"

namespace {

// The one-minute load average: the medians mean little without it.
std::string loadAverage() {
  std::ifstream file("/proc/loadavg");
  std::string oneMinute;
  file >> oneMinute;
  return oneMinute.empty() ? "?" : oneMinute;
}

// Processor time of the whole process (every engine's thread), in ms.
double processorMs() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto ms = [](const timeval& t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
  return ms(usage.ru_utime) + ms(usage.ru_stime);
}

}  // namespace

int main(int argc, char** argv) {
  int qtArgc = 1;
  QGuiApplication app(qtArgc, argv);
  const int runs = argc > 1 ? std::max(2, atoi(argv[1])) : 5;

  QImage image(1920, 1080, QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    QPainter painter(&image);
    QFont font("Noto Sans CJK SC");
    font.setPixelSize(22);
    painter.setFont(font);
    painter.setPen(Qt::black);
    const QString lines[] = {
        QStringLiteral("截图工具会冻结屏幕，让用户选择区域并添加标注。 Capture freezes every screen first."),
        QStringLiteral("The history keeps entries newest first, 搜索文字保存在每个条目里。 Retention 30 days."),
        QStringLiteral("外部识别服务通过 HTTP 接收 PNG 图片，返回 JSON 结果。 Regions carry boxes and lines."),
    };
    int i = 0;
    for (int y = 30; y < 1070; y += 34) painter.drawText(20, y, lines[i++ % 3]);
  }

  using Clock = std::chrono::steady_clock;
  auto ms = [](Clock::time_point since) {
    return std::chrono::duration<double, std::milli>(Clock::now() - since).count();
  };
  // One engine alone: the reference text and reading order.
  auto start = Clock::now();
  const std::string languages = vex::platform::tesseractLanguages();
  const double startMs = ms(start);
  auto t0 = Clock::now();
  const auto reference = vex::platform::tesseractRecognize(image);
  const double singleMs = ms(t0);

  start = Clock::now();
  vex::platform::tesseractPrepareEngines();
  const int engines = vex::platform::tesseractEnginePoolSize();
  while (vex::platform::tesseractReadyEngineCount() < engines)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  const double poolMs = ms(start);

  const std::string loadBefore = loadAverage();
  std::vector<double> times, processor;
  bool sameText = true;
  size_t lines = 0;
  auto sameAsReference = [&](const vex::platform::TesseractOutcome& outcome) {
    bool same = outcome.lines.size() == reference.lines.size();
    for (size_t i = 0; same && i < outcome.lines.size(); ++i) same = outcome.lines[i].text == reference.lines[i].text;
    return same;
  };
  for (int r = 0; r < runs; ++r) {
    t0 = Clock::now();
    const double cpu0 = processorMs();
    auto outcome = vex::platform::tesseractRecognize(image);
    times.push_back(ms(t0));
    processor.push_back(processorMs() - cpu0);
    lines = outcome.lines.size();
    sameText = sameText && sameAsReference(outcome);
  }

  // A click right after the pointer reached the button: the pool is told to
  // start and the recognition follows at once, the engines joining as they come up.
  vex::platform::tesseractSetQuietPeriod(100);
  while (vex::platform::tesseractReadyEngineCount() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  vex::platform::tesseractSetQuietPeriod(90000);
  t0 = Clock::now();
  vex::platform::tesseractPrepareEngines();
  const auto atOnce = vex::platform::tesseractRecognize(image);
  const double atOnceMs = ms(t0);
  sameText = sameText && sameAsReference(atOnce);
  auto median = [](std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
  };
  std::printf("engine start (%s): %.0f ms; one engine reads the screenshot in %.0f ms (%zu lines)\n",
              languages.c_str(), startMs, singleMs, reference.lines.size());
  std::printf("the pool of %d engines started ahead of time in %.0f ms\n", engines, poolMs);
  std::printf("with the pool: first recognition %.0f ms, median of %d %.0f ms (%zu lines, %s text and order)\n",
              times.front(), runs, median(times), lines, sameText ? "the same" : "DIFFERENT");
  std::printf("recognition asked for together with the pool's start: %.0f ms (%s text and order)\n", atOnceMs,
              sameAsReference(atOnce) ? "the same" : "DIFFERENT");
  std::printf("processor time of one recognition (all engines): median %.0f ms; load average %s before, %s after\n",
              median(processor), loadBefore.c_str(), loadAverage().c_str());
  return sameText ? 0 : 1;
}
