/*
 * Joins the program's renderer interface to the WebEngine engine: renderSource() converts the text
 * and screen into an engine job, and the engine's outcome goes back through deliverRenderOutcome()
 * to the caller's completion. All callers share one renderer and thus one engine.
 * prepareMarkdownRendererBeforeApplication() has to come earlier than all of this, before the
 * application object.
 */
#include "pins/markdown/markdown_pin_renderer.h"

#include "pins/markdown/markdown_engine_environment.h"
#include "pins/markdown/markdown_engine_hooks.h"
#include "pins/markdown/markdown_render_job.h"
#include "pins/markdown/webengine_markdown_engine.h"
#include "platform/backend/display_backend.h"


namespace vex::pins {

VexmoraMarkdownPinRenderer::VexmoraMarkdownPinRenderer()
    : engine_(std::make_unique<markdown::WebEngineMarkdownEngine>(markdown::markdownEngineHooks())) {}

VexmoraMarkdownPinRenderer& VexmoraMarkdownPinRenderer::sharedRenderer() {
  // Allocated once and never deleted, so no static destructor tears the engine down at process
  // exit; shutdown() is the explicit way to end it.
  static VexmoraMarkdownPinRenderer* renderer = new VexmoraMarkdownPinRenderer();
  return *renderer;
}

bool VexmoraMarkdownPinRenderer::renderSource(const QString& text, int renderMode, QScreen* screen,
                                              Completion completion) {
  // Without a completion nobody could receive the result, so no job is queued. Otherwise the
  // return value is the engine's own answer.
  if (!completion) return false;
  const markdown::MarkdownJobSource source = markdown::markdownJobSource(text, screen);
  return engine_->renderSource(source.utf8, source.lossless, renderMode, source.screenScale,
                               [completion = std::move(completion)](const markdown::RenderOutcome& outcome) {
                                 markdown::deliverRenderOutcome(outcome, completion);
                               });
}

void VexmoraMarkdownPinRenderer::shutdown() { engine_->shutdown(); }

bool VexmoraMarkdownPinRenderer::isShuttingDown() const { return engine_->shuttingDown(); }

void prepareMarkdownRendererBeforeApplication() {
  // Asked once so that both preparation steps work from the same answer.
  const bool toolkitOpenGL = platform::displayBackend().toolkitDrawsWithOpenGL();
  markdown::prepareMarkdownEngineEnvironment(toolkitOpenGL);
  markdown::prepareMarkdownEngineOnLoad(toolkitOpenGL);
}

}  // namespace vex::pins
