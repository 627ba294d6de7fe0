#pragma once
// Pins whose files could not be written by the time the program quits (a
// full or read-only disk): a quit does not wait for room, so their records
// and the bytes of their unwritten files go to a private folder of their own,
// and the next start writes them into the pin-group folder and its manifest
// once the pin list is restored, off the main thread. One file per quit; the
// format is ours alone.

#include "pins/model/pin_manifest.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>
#include <vector>

namespace vex::pins {

// One pin as a quit parked it: its manifest record and the bytes of those of
// its files that had not reached the folder (by their names in the record).
struct ParkedPin {
  // Beside the manifest's keys, kParkedRecordReplacesKey may name the picture
  // the pin had come back from at the start of the run that parked it.
  QVariantMap record;
  QMap<QString, QByteArray> files;
};
struct ParkedPins {
  // The groups as the quit left them, so that a pin's group comes back too.
  std::vector<PinGroupRecord> groups;
  std::vector<ParkedPin> pins;
  // How many pins the quit parked: more than `pins` holds when the record
  // was cut short (the machine stopped while it was written).
  int expected = 0;
};

inline constexpr char kParkedRecordReplacesKey[] = "replaces";

QByteArray encodeParkedPins(const ParkedPins& parked);
// The pins of a record of ours that read whole (each pin stands alone, so a
// record cut short keeps every pin before the cut); none when the bytes are
// not ours or not even the record's head reads. Records of the first layout
// read whole or not at all.
std::optional<ParkedPins> decodeParkedPins(const QByteArray& bytes);

// Where records go, the first that can take them first: beside the user's
// data, else the cache folder (the data disk may be what is full).
QStringList pinQuitSpoolFolders();
// Writes the record as a new file in `folder` (0700, created when missing),
// through a temporary name, readable by the user alone. Its path, or empty
// with the reason in *error.
QString writeParkedPins(const QString& folder, const ParkedPins& parked, QString* error);
// The records waiting in `folder`, oldest first.
QStringList parkedPinsPaths(const QString& folder);

// How many pins a quit could not keep at all: noted where it can be, read
// by the next start and forgotten only once the user has been told.
bool notePinsLostAtQuit(int count);
int readPinsLostAtQuit();
void forgetPinsLostAtQuit(int told);

// Removes what a write of a record cut short by a kill left in the folders.
void removeLeftoverPinSpoolFiles();

}  // namespace vex::pins
