/* Stands in for a packaged vexmora: answers --help-json, and otherwise notes
   its process id in <tree>/started and stays until it is ended. */
#include <libgen.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc == 2 && strcmp(argv[1], "--help-json") == 0) {
    puts("{}");
    return 0;
  }
  char self[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return 1;
  self[n] = 0;
  char marker[PATH_MAX + 16];
  snprintf(marker, sizeof marker, "%s/../started", dirname(self));
  FILE* f = fopen(marker, "w");
  if (!f) return 1;
  fprintf(f, "%ld\n", (long)getpid());
  fclose(f);
  for (int i = 0; i < 600; ++i) sleep(1);
  return 0;
}
