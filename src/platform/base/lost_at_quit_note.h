#pragma once
// A count of what a quit could not keep (history entries, pins), left for the
// next start to tell the user: one small file of the user's alone per kind,
// beside the user's data, else in the cache folder, outside the spool folders
// that may be what could not be written.

#include <QByteArray>
#include <QString>

namespace vex::platform {

// Writes `bytes` to `path` through a new temporary file of the user's alone
// (mode 0600, never through a link), synced before it takes the name: a write
// cut short leaves what was there. `error` gets the path and the reason.
bool replaceFilePrivately(const QString& path, const QByteArray& bytes, QString* error = nullptr);

// Adds `count` to the note called `noteName`. False when neither folder took it.
bool addToLostAtQuitNote(const QString& noteName, int count);
// The counts noted so far, summed; the notes are gone afterwards.
int takeLostAtQuitNote(const QString& noteName);

}  // namespace vex::platform
