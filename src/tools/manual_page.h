#pragma once
// The manual page vexmora(1), in man(7) markup, made from the program's own
// tables: the command reference behind --help (its usage and documentation
// options as --help prints them, the commands, exit codes and notes), the
// default shortcuts, the files the program writes and the environment it
// reads. The build writes it, so it never tells anything the program does not.

#include <string>

namespace vex::tools {

// version as the package names it; date as YYYY-MM-DD (the release's date).
std::string buildManualPage(const std::string& version, const std::string& date);

// Text as man(7) prints it literally: backslashes, hyphens and a leading
// control character escaped.
std::string roffText(const std::string& text);

}  // namespace vex::tools
