// System text recognition on a dense 1920x1080 screenshot of mixed Chinese and
// English text: the one-time engine start and the median of later runs (the
// first run also starts the other engines of the pool).
// Run: QT_QPA_PLATFORM=offscreen build/bench_ocr_system [runs]

#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <chrono>
#include <cstdio>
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
  auto start = Clock::now();
  const std::string languages = vex::platform::tesseractLanguages();
  const double startMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();

  std::vector<double> times;
  size_t lines = 0;
  for (int r = 0; r < runs; ++r) {
    auto t0 = Clock::now();
    auto outcome = vex::platform::tesseractRecognize(image);
    times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    lines = outcome.lines.size();
  }
  // The first recognition still warms caches; report the later ones.
  std::vector<double> later(times.begin() + 1, times.end());
  std::sort(later.begin(), later.end());
  std::printf("engine start (%s): %.0f ms; %d engines read the bands\n", languages.c_str(), startMs,
              vex::platform::tesseractEnginePoolSize());
  std::printf("first recognition: %.0f ms\n", times.front());
  std::printf("median of later recognitions (%zu runs, %zu lines found): %.0f ms\n", later.size(), lines,
              later[later.size() / 2]);
  return 0;
}
