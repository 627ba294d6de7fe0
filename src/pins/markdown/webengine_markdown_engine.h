#pragma once
// The text-card engine on Qt WebEngine: the job queue with its page host
// behind the interface the program calls, in the module or linked in.

#include "pins/markdown/markdown_engine_module.h"
#include "pins/markdown/webengine_page_host.h"

namespace vex::pins::markdown {

class WebEngineMarkdownEngine final : public MarkdownEngine {
 public:
  explicit WebEngineMarkdownEngine(MarkdownEngineHooks hooks) : host_(std::move(hooks)) {}
  bool renderSource(const std::string& sourceUtf8, bool sourceLossless, int renderMode,
                    std::function<double()> screenScale, RenderCompletion completion) override {
    return host_.queue().renderSource(sourceUtf8, sourceLossless, renderMode, std::move(screenScale),
                                      std::move(completion));
  }
  void shutdown() override { host_.queue().shutdown(); }
  bool shuttingDown() const override { return host_.queue().shuttingDown(); }

 private:
  WebEnginePageHost host_;
};

// What the engine needs settled before its first page is made: the page's URL
// scheme, and Qt Quick, which composes the engine's view, drawing in software
// unless the toolkit draws with OpenGL. Once, before the application object
// when the engine is linked in, or as the module is loaded.
void prepareMarkdownEngineOnLoad(bool toolkitOpenGL);

}  // namespace vex::pins::markdown
