#include "main/program_entry.h"
#include "main/termination_signals.h"
#include "pins/markdown/markdown_engine_loader.h"

int main(int argc, char** argv) {
  // First of all: a SIGTERM at any later moment of the launch ends the
  // resident with exit 0 instead of killing it half-way.
  vex::app::installTerminationSignalHandler();
  // Only the program itself loads the web engine of text cards, from its
  // module and only for the first text card.
  vex::pins::installMarkdownRenderer();
  return vex::app::programMain(argc, argv, VEXMORA_VERSION, VEXMORA_BUILD_VERSION);
}
