#pragma once
// A text-card job between the program and the engine: the text as the
// engine takes it, with the backing scale of the target screen, and the
// finished job handed to the program's completion (the picture, its page, the
// laid-out text and, on failure, the failure text in the UI language).

#include "pins/markdown/markdown_render_queue.h"
#include "pins/markdown/markdown_renderer_service.h"

#include <functional>
#include <string>

class QScreen;

namespace vex::pins::markdown {

struct MarkdownJobSource {
  std::string utf8;
  // False when the text has no lossless UTF-8 form (the engine refuses it).
  bool lossless = false;
  // Read when the page's size arrives; 1 once the screen is gone.
  std::function<double()> screenScale;
};

MarkdownJobSource markdownJobSource(const QString& text, QScreen* screen);
void deliverRenderOutcome(const RenderOutcome& outcome, const MarkdownRenderCompletion& completion);

}  // namespace vex::pins::markdown
