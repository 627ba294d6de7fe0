// vexmora-manual-page <version> <date> <output>: writes the manual page
// vexmora(1) for the install (a build tool, not installed).
#include "tools/manual_page.h"

#include <cstdio>
#include <fstream>

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: vexmora-manual-page <version> <date> <output>\n");
    return 2;
  }
  std::ofstream out(argv[3], std::ios::binary | std::ios::trunc);
  out << vex::tools::buildManualPage(argv[1], argv[2]);
  out.close();
  if (!out) {
    std::fprintf(stderr, "vexmora-manual-page: cannot write %s\n", argv[3]);
    return 1;
  }
  return 0;
}
