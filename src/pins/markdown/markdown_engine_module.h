#pragma once
// The seam between the program and its web engine module: the text-card
// engine (Qt WebEngine, a large library with many relocations) is a module
// of its own that the program loads only when the first text card is made,
// so that a launch neither maps nor relocates it. The module exports one C
// function that makes the engine; the program hands it what the module must
// not do itself (its own copies of the program's static libraries would be
// other instances than the program's): giving the page's view its window
// role and writing the log.

#include "pins/markdown/markdown_render_queue.h"

#include <functional>
#include <string>

class QWidget;

namespace vex::pins::markdown {

struct MarkdownEngineHooks {
  // Makes the page's view a hidden helper window of the program.
  std::function<void(QWidget* view)> hideView;
  std::function<void(const std::string& line)> logLine;
  // The toolkit draws with OpenGL (the user named a GL integration of its).
  bool toolkitOpenGL = false;
};

// The engine's job queue, as the program sees it: one job runs and three
// wait; each ends in exactly one completion on the main thread, unless the
// engine is shut down first.
class MarkdownEngine {
 public:
  virtual ~MarkdownEngine() = default;
  virtual bool renderSource(const std::string& sourceUtf8, bool sourceLossless, int renderMode,
                            std::function<double()> screenScale, RenderCompletion completion) = 0;
  virtual void shutdown() = 0;
  virtual bool shuttingDown() const = 0;
};

// Bumped whenever the classes above change, so that a module left from
// another build is refused rather than called with other layouts.
inline constexpr int kMarkdownEngineInterfaceVersion = 1;
// extern "C" MarkdownEngine* vexmoraMarkdownEngine(int interfaceVersion, const MarkdownEngineHooks* hooks):
// the one engine of the process (made on the first call), or null for
// another interface version.
inline constexpr char kMarkdownEngineEntry[] = "vexmoraMarkdownEngine";
using MarkdownEngineEntry = MarkdownEngine* (*)(int interfaceVersion, const MarkdownEngineHooks* hooks);
// The module's file, where the program's modules are (program_module.h).
inline constexpr char kMarkdownEngineModuleFile[] = "vexmora-markdown-engine.so";

}  // namespace vex::pins::markdown
