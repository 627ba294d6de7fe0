#pragma once

#include <QStringList>

#include <optional>
#include <string>

namespace vex::app {

// Absolute time (seconds) taken first thing in programMain.
double processLaunchTime();

// kCliHelpFormatText / kCliHelpFormatJson when the arguments are exactly one
// "--help" or "-h" / "--help-json" (byte comparison), else 0.
int helpFormatForArguments(int argc, const char* const* argv);

// Writes the whole document to the descriptor, blocking until it is taken
// into the pipe or file (never until a reader has read it). False when a
// write fails: a pipe whose reader is gone, a full disk, a closed descriptor.
bool writeHelpDocument(int fileDescriptor, const std::string& document);

// The document on standard output: 0, or 1 with "vexmora: cannot write
// <what>: <reason>" on standard error when it cannot be written whole.
int printDocument(const std::string& document, const char* what);

struct StartupArguments {
  QStringList arguments;      // argv[1..] in order, the undecodable ones left out
  bool hasInvalidArgument = false;
};
StartupArguments decodeStartupArguments(int argc, const char* const* argv);

// The arguments are exactly one "--version".
bool isVersionRequest(int argc, const char* const* argv);

// Why the command line can start nothing: an argument that is not UTF-8, or
// `arguments` (the decoded ones, as they would be run) that do not parse as
// a request. None for a request, and for no arguments at all.
std::optional<std::string> commandLineRefusal(int argc, const char* const* argv, const QStringList& arguments);

// The process entry behind main(); version is the program's release version
// (what updates compare), buildVersion the version of this build, as its
// package names it (the release, or a snapshot after it), which --version prints.
int programMain(int argc, char** argv, const char* version, const char* buildVersion);

}  // namespace vex::app
