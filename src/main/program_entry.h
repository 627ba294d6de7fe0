#pragma once

#include <QStringList>

#include <string>

namespace vex::app {

// Absolute time (seconds) taken first thing in programMain.
double processLaunchTime();

// kCliHelpFormatText / kCliHelpFormatJson when the arguments are exactly one
// "--help" / "--help-json" (byte comparison), else 0.
int helpFormatForArguments(int argc, const char* const* argv);

// Writes the document to the descriptor. True only when every byte was
// written and, for a pipe, taken by its reader: a reader that goes away
// first (`vexmora --help | head -c1`) counts as a failed write.
bool writeHelpDocument(int fileDescriptor, const std::string& document);

// Strict UTF-8 (no overlong forms, surrogates or code points above U+10FFFF).
bool isValidUtf8(const char* text);

struct StartupArguments {
  QStringList arguments;      // argv[1..] in order, the undecodable ones left out
  bool hasInvalidArgument = false;
};
StartupArguments decodeStartupArguments(int argc, const char* const* argv);

// The process entry behind main(); version is the program's version text.
int programMain(int argc, char** argv, const char* version);

}  // namespace vex::app
