#include "main/program_entry.h"
#include "main/termination_signals.h"
#include "pins/markdown/markdown_engine_loader.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

int main(int argc, char** argv) {
  // First of all: a SIGTERM at any later moment of the launch ends the
  // resident with exit 0 instead of killing it half-way.
  vex::app::installTerminationSignalHandler();
  // Only the program itself loads the web engine of text cards, from its
  // module and only for the first text card.
  vex::pins::installMarkdownRenderer();
  const int status = vex::app::programMain(argc, argv, VEXMORA_VERSION, VEXMORA_BUILD_VERSION);
#if defined(__SANITIZE_ADDRESS__)
  // A sanitized build looks for leaks here, once everything of ours is
  // released and the libraries' threads are parked, rather than at exit,
  // where it stops them while some may be ending (its tracer then crashed).
  __lsan_do_leak_check();
#endif
  return status;
}
