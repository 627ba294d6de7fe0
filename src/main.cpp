#include "main/program_entry.h"
#include "pins/markdown/markdown_pin_renderer.h"

int main(int argc, char** argv) {
  // Only the program itself loads the web engine of text cards.
  vex::pins::installMarkdownRenderer();
  return vex::app::programMain(argc, argv, VEXMORA_VERSION);
}
