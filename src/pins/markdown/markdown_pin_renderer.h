#pragma once
// The one text-card renderer of the process: it typesets Markdown, code and
// formulas on a Qt WebEngine page off the screen and photographs it. Jobs
// queue (one runs, three wait); each ends in exactly one completion on the
// main thread, unless the renderer is shut down first. The page's engine is
// made on the first job and released one second after the queue drains.

#include "pins/pin_content.h"

#include <QImage>
#include <QString>

#include <functional>
#include <memory>

class QScreen;

namespace vex::pins {

namespace markdown {
class MarkdownRenderQueue;
class WebEnginePageHost;
}  // namespace markdown

class VexmoraMarkdownPinRenderer {
 public:
  // The picture (null on failure), page index (-1 on failure), page count (0
  // on failure), the laid-out text (may be null) and the failure text (empty
  // on success; Chinese, shown through the UI-text table).
  using Completion = std::function<void(const QImage& picture, qint64 pageIndex, qint64 pageCount,
                                        std::shared_ptr<VexmoraPinTextLayout> layout, const QString& error)>;

  static VexmoraMarkdownPinRenderer& sharedRenderer();

  bool renderSource(const QString& text, int renderMode, QScreen* screen, Completion completion);
  void shutdown();
  bool isShuttingDown() const;

 private:
  VexmoraMarkdownPinRenderer();
  std::unique_ptr<markdown::WebEnginePageHost> host_;
};

// Must run before the application object exists: the page's URL scheme, the
// engine's sandbox and GPU switches, and shared OpenGL contexts.
void prepareMarkdownRendererBeforeApplication();

}  // namespace vex::pins
