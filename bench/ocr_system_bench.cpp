// System text recognition on a dense 1920x1080 screenshot of mixed Chinese and
// English text: the pool of engines started ahead of time (as the program does
// when the pointer reaches a capture's OCR button), then the first recognition and
// the median of later runs; the text is checked against a single engine's.
// Run: QT_QPA_PLATFORM=offscreen build/bench_ocr_system [runs]

#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "platform/tesseract_recognizer.h"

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

  std::vector<double> times;
  bool sameText = true;
  size_t lines = 0;
  for (int r = 0; r < runs; ++r) {
    t0 = Clock::now();
    auto outcome = vex::platform::tesseractRecognize(image);
    times.push_back(ms(t0));
    lines = outcome.lines.size();
    if (outcome.lines.size() != reference.lines.size()) sameText = false;
    for (size_t i = 0; sameText && i < outcome.lines.size(); ++i)
      sameText = outcome.lines[i].text == reference.lines[i].text;
  }
  std::vector<double> sorted = times;
  std::sort(sorted.begin(), sorted.end());
  std::printf("engine start (%s): %.0f ms; one engine reads the screenshot in %.0f ms (%zu lines)\n",
              languages.c_str(), startMs, singleMs, reference.lines.size());
  std::printf("the pool of %d engines started ahead of time in %.0f ms\n", engines, poolMs);
  std::printf("with the pool: first recognition %.0f ms, median of %d %.0f ms (%zu lines, %s text and order)\n",
              times.front(), runs, sorted[sorted.size() / 2], lines, sameText ? "the same" : "DIFFERENT");
  return sameText ? 0 : 1;
}
