#pragma once
// The seam between the program and its Markdown renderer: the program's entry
// installs the renderer (Qt WebEngine), so that code and tests that link the
// rest of the program do not load the web engine. Without an installed
// renderer every job is refused.

#include "history/content/pin_content.h"

#include <QImage>
#include <QString>

#include <functional>
#include <memory>

class QScreen;

namespace vex::pins {

using history::VexmoraPinTextLayout;

// The picture (null on failure), page index (-1 on failure), page count (0 on
// failure), the laid-out text (may be null) and the failure text (empty on
// success; Chinese, shown through the UI-text table).
using MarkdownRenderCompletion = std::function<void(const QImage& picture, qint64 pageIndex, qint64 pageCount,
                                                    std::shared_ptr<VexmoraPinTextLayout> layout, const QString& error)>;

struct MarkdownRendererService {
  std::function<void()> prepareBeforeApplication;
  std::function<bool(const QString& text, int renderMode, QScreen* screen, MarkdownRenderCompletion completion)>
      renderSource;
  std::function<void()> shutdown;
};

MarkdownRendererService& markdownRendererService();

}  // namespace vex::pins
