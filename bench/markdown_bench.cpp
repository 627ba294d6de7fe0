// The Markdown self-test source typeset into a text-card picture with the
// engine warm (its first job has run, and each job starts within the idle
// second, so the page is kept). Run by hand under a display:
//   scripts/with-display build/markdown_bench
// Prints the median and the slowest run in milliseconds; never fails on time.
#include "pins/markdown/markdown_pin_renderer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScreen>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace vex::pins;
using namespace vex::history;

namespace {

// One job from its call to its completion; a negative time when it failed.
double renderOnce(const QString& source) {
  bool done = false, ok = false;
  QElapsedTimer clock;
  clock.start();
  const bool accepted = VexmoraMarkdownPinRenderer::sharedRenderer().renderSource(
      source, 0, QGuiApplication::primaryScreen(),
      [&](const QImage& picture, qint64, qint64, std::shared_ptr<VexmoraPinTextLayout>, const QString& error) {
        done = true;
        ok = !picture.isNull() && error.isEmpty();
      });
  while (accepted && !done && clock.elapsed() < 60000) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
  return ok ? double(clock.nsecsElapsed()) / 1e6 : -1;
}

}  // namespace

int main(int argc, char** argv) {
  prepareMarkdownRendererBeforeApplication();
  QApplication app(argc, argv);
  const QString source = QString::fromUtf8(
      "# Markdown 自检\n\n- [x] GFM\n\n$$E=mc^2$$\n\n```cpp\nint main() { return 0; }\n```");
  const double cold = renderOnce(source);
  std::vector<double> warm;
  for (int i = 0; i < 15; ++i) {
    const double ms = renderOnce(source);
    if (ms < 0) {
      std::fprintf(stderr, "render failed\n");
      return 1;
    }
    warm.push_back(ms);
  }
  std::sort(warm.begin(), warm.end());
  std::printf("markdown self-test source, first job (engine start): %.1f ms\n", cold);
  std::printf("markdown self-test source, engine warm: median %.1f ms, slowest %.1f ms (goal < 1000 ms)\n",
              warm[warm.size() / 2], warm.back());
  VexmoraMarkdownPinRenderer::sharedRenderer().shutdown();
  return 0;
}
