#pragma once
// What the program lends the text-card engine (see markdown_engine_module.h),
// made from the program's own platform services.

#include "pins/markdown/markdown_engine_module.h"

namespace vex::pins::markdown {

MarkdownEngineHooks markdownEngineHooks();

}  // namespace vex::pins::markdown
