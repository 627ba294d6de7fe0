/*
 * Fills the engine's hooks with program functions that hide the page's view and write log lines,
 * and with the OpenGL answer as it stands at the call.
 */
#include "pins/markdown/markdown_engine_hooks.h"

#include "platform/backend/display_backend.h"
#include "platform/base/system_log.h"
#include "platform/windows/window_role.h"

namespace vex::pins::markdown {

MarkdownEngineHooks markdownEngineHooks() {
  MarkdownEngineHooks hooks;
  hooks.hideView = [](QWidget* view) { platform::setWindowRole(view, platform::WindowRole::HiddenHelper); };
  hooks.logLine = [](const std::string& line) { platform::logRaw(line); };
  hooks.toolkitOpenGL = platform::displayBackend().toolkitDrawsWithOpenGL();
  return hooks;
}

}  // namespace vex::pins::markdown
