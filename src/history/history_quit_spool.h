#pragma once
// Entries left unwritten when the program quits: a quit does not wait for the
// PNG encoder, so what is still queued (or waits for a full or read-only
// folder) goes to a private folder of its own as it is, pictures as packed
// pixels (or as PNG bytes when they are encoded already), and the next start
// finishes the entries from there. One record file per entry; the format is
// ours alone.

#include "history/history_write_jobs.h"

#include <QImage>
#include <QString>
#include <QStringList>

#include <optional>

namespace vex::history {

struct QuitSpoolRecord {
  // The entry's files; `png` and `sourcePng` are empty where the raw pixels
  // below stand in for them.
  EncodedHistoryEntry entry;
  QImage rawImage;
  QImage rawSource;
  // Search text attached before the entry reached the folder.
  QString searchText;
};

// Where records go, the first that can take them first: beside the user's
// data (not the history folder, whose disk may be what is full), else the
// cache folder.
QStringList historyQuitSpoolFolders();

// How raw pictures go into a record: packed (history_park_codec.h), as the
// program writes them, or as the raw pixels the first release wrote (kept to
// compare the two, and still read).
enum class QuitSpoolPacking { Packed, Raw };

// Writes the record as <stem>.entry in `folder` (0700, created when missing),
// through a temporary name, readable by the user alone (0600). The path of
// the record, or empty with the reason in *error.
QString writeQuitSpoolRecord(const QString& folder, const QuitSpoolRecord& record, QString* error,
                             QuitSpoolPacking packing = QuitSpoolPacking::Packed);

// Reads a record back, packed or raw; empty when the file is not a whole
// record of ours.
std::optional<QuitSpoolRecord> readQuitSpoolRecord(const QString& path);

// The records waiting in `folder`, oldest entry first.
QStringList quitSpoolRecordPaths(const QString& folder);

// How many entries a quit could not keep at all: noted in the first place
// that takes the note, read by the next start and forgotten only once the
// user has been told.
bool noteEntriesLostAtQuit(int count);
int readEntriesLostAtQuit();
void forgetEntriesLostAtQuit(int told);

// Removes what a write of a record cut short by a kill left in the folders.
void removeLeftoverQuitSpoolFiles();

}  // namespace vex::history
