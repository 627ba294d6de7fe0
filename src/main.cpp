#include "main/program_entry.h"

int main(int argc, char** argv) { return vex::app::programMain(argc, argv, VEXMORA_VERSION); }
