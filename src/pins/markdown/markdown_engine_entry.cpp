// The web engine module's one exported function (see markdown_engine_module.h).

#include "pins/markdown/markdown_engine_module.h"
#include "pins/markdown/webengine_markdown_engine.h"

#include <type_traits>

using vex::pins::markdown::MarkdownEngine;
using vex::pins::markdown::MarkdownEngineHooks;

// Makes the engine on the first call that passes the check and returns that same one from then on;
// the hooks of later calls are ignored. A refused call returns null before anything is set up, so
// a later call with the right version can still make it.
extern "C" __attribute__((visibility("default"))) MarkdownEngine* vexmoraMarkdownEngine(int interfaceVersion,
                                                                                       const MarkdownEngineHooks* hooks) {
  if (interfaceVersion != vex::pins::markdown::kMarkdownEngineInterfaceVersion || !hooks) return nullptr;
  static MarkdownEngine* engine = [hooks] {
    vex::pins::markdown::prepareMarkdownEngineOnLoad(hooks->toolkitOpenGL);
    return new vex::pins::markdown::WebEngineMarkdownEngine(*hooks);
  }();
  return engine;
}

static_assert(std::is_same_v<decltype(&vexmoraMarkdownEngine), vex::pins::markdown::MarkdownEngineEntry>,
              "the entry has the type the program calls it through");
