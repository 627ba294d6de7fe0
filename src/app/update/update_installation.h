#pragma once
// Installing a verified update package (a .tar.xz of the install tree) into
// the folder that holds the running program. Runs off the main thread: it
// unpacks, checks, copies and renames, and starts the relaunch helper.

#include <QString>

#include <optional>

namespace vex::app {

// The install tree of a program at <tree>/bin/vexmora: only a dedicated
// folder that holds share/vexmora/VERSION, never a shared prefix.
std::optional<QString> installTreeForProgram(const QString& programPath);

// The user can replace the tree: it and its parent folder are writable.
bool isWritableInstallTree(const QString& tree);

// A fresh private folder (mode 0700) for one download; empty on failure.
QString makeUpdateWorkFolder();

// The unpacked tree in the folder that passes the version check: its
// share/vexmora/VERSION equals the version and its bin/vexmora --help-json runs.
enum class UnpackResult { Ok, UnpackFailed, VersionMismatch };
UnpackResult unpackAndCheckPackage(const QString& packageFile, const QString& unpackFolder,
                                   const QString& expectedVersion, QString* unpackedTree);

struct SwapResult {
  bool ok = false;
  QString backupTree;  // the old tree, kept until the new program runs
  QString error;       // not localised; a fixed table text
};
// Copies the unpacked tree beside the install tree and swaps it in by renames.
SwapResult swapInstallTree(const QString& unpackedTree, const QString& installTree);

// Starts the detached helper: it waits until the process pid has ended,
// starts the new program and removes the old tree once that program runs.
bool startRelaunchHelper(const QString& installTree, qint64 pid, const QString& backupTree);

// A copy of the package in the folder under a name that does not exist yet;
// the path, or empty on failure.
QString keepPackageCopy(const QString& packageFile, const QString& folder, const QString& fileName);

// Removes a folder and everything in it.
void removeFolderTree(const QString& folder);

}  // namespace vex::app
