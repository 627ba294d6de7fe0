#pragma once
// The program's text-card renderer: the engine is loaded from its module on
// the first job (see markdown_engine_module.h). Before that nothing of the
// web engine is mapped; a module that cannot be loaded fails each job with
// the renderer's preparation failure, and the program carries on.

#include "pins/markdown/markdown_renderer_service.h"

#include <QStringList>

namespace vex::pins {

// Puts the renderer behind markdownRendererService(), loading the module from
// the first of these files that loads (none given: markdownEngineModuleFiles()).
void installMarkdownRenderer(QStringList moduleFiles = {});
// The module's files where the program looks for it: in its modules folder
// when installed, beside the executable in the build tree.
QStringList markdownEngineModuleFiles();

}  // namespace vex::pins
