#pragma once
// The text-card renderer linked into the process (tests and benchmarks; the
// program loads the same engine from its module, see
// markdown_engine_loader.h): it typesets Markdown, code and formulas on a Qt
// WebEngine page off the screen and photographs it. Jobs queue (one runs,
// three wait); each ends in exactly one completion on the main thread, unless
// the renderer is shut down first. The page's engine is made on the first job
// and released one second after the queue drains.

#include "pins/markdown/markdown_renderer_service.h"
#include "history/content/pin_content.h"

#include <QImage>
#include <QString>

#include <functional>
#include <memory>

class QScreen;

namespace vex::pins {

namespace markdown {
class WebEngineMarkdownEngine;
}  // namespace markdown

class VexmoraMarkdownPinRenderer {
 public:
  using Completion = MarkdownRenderCompletion;

  static VexmoraMarkdownPinRenderer& sharedRenderer();

  bool renderSource(const QString& text, int renderMode, QScreen* screen, Completion completion);
  void shutdown();
  bool isShuttingDown() const;

 private:
  VexmoraMarkdownPinRenderer();
  std::unique_ptr<markdown::WebEngineMarkdownEngine> engine_;
};

// Must run before the application object exists: the page's URL scheme, the
// engine's sandbox and GPU switches, and how the engine's view composes.
void prepareMarkdownRendererBeforeApplication();

}  // namespace vex::pins
