#pragma once
// What becomes of an entry's file set whose picture or meta file is damaged
// or gone: a capture the user made is never deleted while a whole picture of
// it is left. The decision is plain logic; the picture is made again from the
// editable source with its edit drawn over it where the set has them.

#include <QByteArray>
#include <QImage>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vex::history {

// What the clean-up found of one set, by the name of its <stem>.png.
struct HistorySetCondition {
  bool pictureExists = false;  // <stem>.png is a regular file
  bool pictureReads = false;   // and decodes
  bool entryListed = false;    // its meta file passes every rule
  bool sourceReads = false;    // <stem>.source.png decodes
  bool sourceExists = false;   // <stem>.source.png is a regular file (whether it decodes or not)
};

enum class HistorySetRepair {
  Keep,              // nothing to mend
  RebuildMeta,       // a new meta file from the picture
  RebuildPicture,    // a new picture from the editable source (and a new meta file when it is not listed)
  SetAside,          // neither picture nor source reads: its files go aside, never deleted
  LeaveToCleanup,    // neither picture nor source at all: an interrupted write, the clean-up takes it
};

HistorySetRepair decideHistorySetRepair(const HistorySetCondition& condition);

// The entry's picture made again from its editable source: the source with
// the annotations and watermark of the edit file drawn over it, as the
// capture drew them; the source alone where the edit file is missing, cannot
// be read or holds nothing to draw. Null only without a source.
QImage renderHistoryPictureFromSource(const QImage& source, const std::optional<QByteArray>& editFile);

// Tests: the mends' writes of the files `fails` names fail as on a full disk
// (an empty function: none fail).
void failHistoryRepairWritesForTesting(std::function<bool(const std::string& name)> fails);

}  // namespace vex::history
