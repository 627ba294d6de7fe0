#pragma once
// A count of what a quit could not keep (history entries, pins), left for the
// next start to tell the user: one small file of the user's alone per kind.
// A tiny note fits where a picture does not, so it goes to the first place
// that takes it: beside the user's data, the cache folder, the config folder,
// then $XDG_RUNTIME_DIR (outside the spool folders that may be what could not
// be written). The count stays until the user has been told of it.

#include "platform/base/private_files.h"

#include <QString>
#include <QStringList>

namespace vex::platform {

// Where the note called `noteName` may be, in the order they are tried.
QStringList lostAtQuitNotePaths(const QString& noteName);

// Adds `count` to the note. False when no place took it.
bool addToLostAtQuitNote(const QString& noteName, int count);
// The counts noted so far, summed over every place; the notes stay.
int readLostAtQuitNote(const QString& noteName);
// Takes `told` off the notes once the user has been told of that many;
// what was added meanwhile stays.
void forgetToldLostAtQuit(const QString& noteName, int told);

}  // namespace vex::platform
