// The desktop-tool diagnostics: each tool opened and closed by another route
// while the footprint is watched ("desktop-memory"), and one tool's overlay
// written as a picture for a person to look at ("desktop-visual").

#include "selftest/self_test_runner.h"

#include "desktop_tools/desktop_tool_view.h"
#include "desktop_tools/desktop_tools_manager.h"
#include "platform/base/process_memory.h"
#include "selftest/self_test_files.h"
#include "selftest/self_test_lines.h"
#include "selftest/self_test_output.h"
#include "selftest/self_test_verdicts.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include <array>
#include <cmath>

namespace vex::selftest {

namespace {

using desktop_tools::VexmoraDesktopTools;

struct DesktopMemoryStep {
  int kind;
  const char* tool;
  int route;  // closeToolForRuntimeProbe: 0 toggle, 1 the view's close handler, 2 close the panel
  const char* routeName;
};
// The route number selects the case in closeToolForRuntimeProbe, while the route name only goes
// into the report line. The two have to be kept in step by hand.
constexpr std::array<DesktopMemoryStep, 3> kDesktopMemorySteps{{
    {1, "scale-ruler", 1, "view-callback"},
    {2, "caliper", 2, "window-delegate"},
    {3, "angle-measure", 0, "toggle"},
}};

// repaint() paints at once, where update() would wait for the event loop, and sync() brings the
// window system up to date. The footprint read later thus includes what drawing the tool costs.
void forceDisplayForRuntimeProbe(int kind) {
  auto* panel = VexmoraDesktopTools::sharedTools().panel(kind);
  if (!panel) return;
  if (auto* view = panel->contentView()) {
    view->setNeedsDisplay();
    view->repaint();
  }
  panel->repaint();
  QGuiApplication::sync();
}

// Route 0 counts on the tool being open, because the same toggle is also what opens it.
void closeToolForRuntimeProbe(int kind, int route) {
  auto& tools = VexmoraDesktopTools::sharedTools();
  auto* panel = tools.panel(kind);
  if (!panel) return;
  switch (route) {
    case 0:
      tools.toggleTool(kind);
      break;
    case 1:
      // With no close handler set the tool simply stays open, which the step's later
      // isToolVisible() reading shows.
      if (auto* view = panel->contentView(); view && view->onClose) view->onClose();
      break;
    default:
      panel->close();
      break;
  }
}

// The tool's overlay as drawn on the panel, in device pixels of the panel's scale.
bool writeRenderedToolForRuntimeProbe(int kind, const QString& path) {
  auto* panel = VexmoraDesktopTools::sharedTools().panel(kind);
  if (!panel || path.isEmpty()) return false;
  desktop_tools::VexmoraDesktopToolView* view = panel->contentView();
  if (!view) return false;
  // A ratio that is not finite or lies below 1 would give a useless image size, so the screen's
  // ratio stands in, and 1 when that is no better.
  double scale = panel->devicePixelRatioF();
  if (!std::isfinite(scale) || scale < 1) {
    const QScreen* screen = panel->screen();
    scale = screen && screen->devicePixelRatio() >= 1 ? screen->devicePixelRatio() : 1;
  }
  // Rounded to whole device pixels: at scale 1.5 a view of 301 by 101 gives 451.5 by 151.5, hence
  // an image of 452 by 152.
  QImage image(QSize(int(std::lround(scale * view->width())), int(std::lround(scale * view->height()))),
               QImage::Format_ARGB32_Premultiplied);
  if (image.isNull()) return false;
  // Set before painting, so that the painter works in the view's own units and the picture fills
  // the larger image. The fill is needed because a new QImage holds undefined pixels.
  image.setDevicePixelRatio(scale);
  image.fill(Qt::transparent);
  if (view->hasRenderCanvas()) {
    QPainter painter(&image);
    painter.drawImage(QRectF(QPointF(0, 0), QSizeF(view->size())), view->renderLayer());
  } else {
    view->render(&image);  // a tool drawn straight on its view: its whole picture
  }
  return writePngExclusively(path, image);
}

}  // namespace

// Open tools are closed before the baseline is read; otherwise their memory would count as part of
// it and hide growth.
void SelfTestRunner::runDesktopMemorySelfTest() {
  VexmoraDesktopTools::sharedTools().closeAllTools();
  state_.desktopMemoryPassed = true;
  state_.desktopMemoryIndex = 0;
  state_.desktopMemoryBaseline = platform::memoryFootprintBytes();
  runNextDesktopMemorySelfTest();
}

// Runs one step per call and calls itself again from the inner timer, so steps never overlap:
// open, wait a second, measure, close, wait three seconds, measure again. Three steps take about
// twelve seconds. The baseline dates from before the first step, so memory that one tool leaves
// behind also counts against the next.
void SelfTestRunner::runNextDesktopMemorySelfTest() {
  if (state_.desktopMemoryIndex >= kDesktopMemorySteps.size()) {
    writeSelfTestText(formatInCLocale("[VexmoraSelfTest] desktop-memory=%s\n", okOrFailed(state_.desktopMemoryPassed)));
    terminate();
    return;
  }
  // Copied, so the timer callbacks can carry the step by value.
  const DesktopMemoryStep step = kDesktopMemorySteps[state_.desktopMemoryIndex];
  VexmoraDesktopTools::sharedTools().toggleTool(step.kind);
  forceDisplayForRuntimeProbe(step.kind);
  after(1000, [this, step] {
    const uint64_t open = platform::memoryFootprintBytes();
    closeToolForRuntimeProbe(step.kind, step.route);
    after(3000, [this, step, open] {
      const uint64_t final = platform::memoryFootprintBytes();
      const uint64_t baseline = state_.desktopMemoryBaseline;
      const bool ok =
          desktopMemoryToolPasses(VexmoraDesktopTools::sharedTools().isToolVisible(step.kind), baseline, final);
      // A failed step spoils the final verdict but does not stop the remaining ones, so each tool
      // gets its line.
      state_.desktopMemoryPassed = state_.desktopMemoryPassed && ok;
      writeSelfTestText(desktopMemoryToolLine(step.tool, ok, step.routeName, baseline, open, final));
      // Must come before the next call, which would otherwise repeat the same step.
      ++state_.desktopMemoryIndex;
      runNextDesktopMemorySelfTest();
    });
  });
}

void SelfTestRunner::runDesktopVisualSelfTest() {
  const QString tool = qEnvironmentVariable("VEXMORA_SELF_TEST_TOOL");
  // Any other value, an unset variable included, selects the caliper. The name is derived from the
  // kind, so the report tells which tool was really opened.
  const int kind = tool == QLatin1String("scale-ruler") ? 1 : tool == QLatin1String("angle-measure") ? 3 : 2;
  const char* name = kind == 1 ? "scale-ruler" : kind == 3 ? "angle-measure" : "caliper";
  VexmoraDesktopTools::sharedTools().toggleTool(kind);
  after(1000, [kind, name] {
    forceDisplayForRuntimeProbe(kind);
    const QString output = qEnvironmentVariable("VEXMORA_SELF_TEST_OUTPUT");
    const bool written = !output.isEmpty() && writeRenderedToolForRuntimeProbe(kind, output);
    writeSelfTestText(desktopVisualLine(written ? "ok" : "ready", name, output.toStdString()));
  });
  // Counted from the same moment as the timer above, so the tool stays on screen for about four
  // seconds after the picture has been handled.
  after(5000, [this] {
    VexmoraDesktopTools::sharedTools().closeAllTools();
    terminate();
  });
}

}  // namespace vex::selftest
