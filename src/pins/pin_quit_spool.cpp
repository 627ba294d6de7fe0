/*
 * Packs pins and the bytes of their unwritten files into one record, keeps records as files in
 * spool folders and reads them back. A record is an eight-byte magic followed by frames, each a
 * four-byte length and a binary property list: first the head with groups and pin count, then the
 * pins. The decoder picks its reader by the magic and reports both the pins it could read and the
 * number expected, so that the caller can work out how many were lost. Pins that could not be
 * parked at all are only counted, in a separate note.
 */
#include "pins/pin_quit_spool.h"

#include "platform/base/lost_at_quit_note.h"
#include "platform/base/user_folders.h"
#include "platform/data/property_list.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vex::pins {

namespace {

// The record's first bytes: ours, and of this layout. The first layout
// held every pin in one property list (a record cut short lost them all);
// the second holds one frame per pin.
constexpr char kMagicWhole[] = "VXPINQ1\n";
// decodeParkedPins chooses the reader by these bytes, so another frame layout needs another magic,
// with the readers for the earlier ones kept.
constexpr char kMagic[] = "VXPINQ2\n";
// Used both to name records and to list them: with another suffix, records already on disk would
// no longer be found.
constexpr char kRecordSuffix[] = ".parked";
constexpr char kLostNoteName[] = ".pins-lost-at-quit";

}  // namespace

namespace {

QVariantList groupVariants(const std::vector<PinGroupRecord>& groups) {
  QVariantList out;
  for (const PinGroupRecord& g : groups)
    out.append(QVariantMap{{QStringLiteral("name"), g.name}, {QStringLiteral("lockSizes"), g.lockSizes}});
  return out;
}

// The files map is written even when it is empty, because parkedPinFrom refuses an entry without
// one.
QVariantMap pinVariant(const ParkedPin& pin) {
  QVariantMap files;
  for (auto it = pin.files.begin(); it != pin.files.end(); ++it) files.insert(it.key(), it.value());
  return QVariantMap{{QStringLiteral("record"), pin.record}, {QStringLiteral("files"), files}};
}

std::optional<ParkedPin> parkedPinFrom(const QVariant& entry) {
  if (entry.typeId() != QMetaType::QVariantMap) return std::nullopt;
  const QVariantMap pin = entry.toMap();
  const QVariant record = pin.value(QStringLiteral("record"));
  const QVariant files = pin.value(QStringLiteral("files"));
  if (record.typeId() != QMetaType::QVariantMap || files.typeId() != QMetaType::QVariantMap) return std::nullopt;
  ParkedPin out;
  out.record = record.toMap();
  const QVariantMap named = files.toMap();
  for (auto it = named.begin(); it != named.end(); ++it) {
    // The restore joins these names to the pin folder's path and writes there, so a name must pass
    // the store's own check and not begin with a dot. One bad name or value refuses the whole pin,
    // as a pin without one of its files would be incomplete.
    if (it.value().typeId() != QMetaType::QByteArray || !isStoreOwnedPinFileName(it.key()) ||
        it.key().startsWith(QLatin1Char('.')))
      return std::nullopt;
    out.files.insert(it.key(), it.value().toByteArray());
  }
  return out;
}

void appendFrame(QByteArray& out, const QByteArray& frame) {
  const quint32 n = quint32(frame.size());
  // The length goes out highest byte first, whatever the machine's byte order: 300 becomes 0, 0,
  // 1, 44. nextFrame puts it together in the same order.
  const char length[4] = {char(n >> 24), char(n >> 16), char(n >> 8), char(n)};
  out.append(length, 4);
  out.append(frame);
}

// The records of the first layout: whole, or nothing.
std::optional<ParkedPins> decodeWholeRecord(const QByteArray& bytes) {
  const auto root = platform::readPropertyList(bytes.mid(qsizetype(std::strlen(kMagicWhole))));
  if (!root || root->typeId() != QMetaType::QVariantMap) return std::nullopt;
  const QVariantMap map = root->toMap();
  const QVariant groups = map.value(QStringLiteral("groups"));
  const QVariant pins = map.value(QStringLiteral("pins"));
  if (groups.typeId() != QMetaType::QVariantList || pins.typeId() != QMetaType::QVariantList) return std::nullopt;
  ParkedPins parked;
  parked.groups = pinGroupsFromVariants(groups.toList());
  for (const QVariant& entry : pins.toList()) {
    auto pin = parkedPinFrom(entry);
    if (!pin) return std::nullopt;
    parked.pins.push_back(std::move(*pin));
  }
  // This layout stores no count, so the number read is taken as the number expected and no pin is
  // reported as cut.
  parked.expected = int(parked.pins.size());
  return parked;
}

}  // namespace

QByteArray encodeParkedPins(const ParkedPins& parked) {
  // One frame for the groups and the number of pins, then one per pin: a
  // record cut while it was written keeps every pin before the cut.
  const auto head = platform::writeBinaryPropertyList(QVariantMap{
      {QStringLiteral("groups"), groupVariants(parked.groups)}, {QStringLiteral("count"), qint64(parked.pins.size())}});
  // An empty array stands for failure, which is unambiguous because a finished record holds at
  // least the magic.
  if (!head) return {};
  QByteArray out(kMagic);
  appendFrame(out, *head);
  for (const ParkedPin& pin : parked.pins) {
    const auto frame = platform::writeBinaryPropertyList(pinVariant(pin));
    // A single pin that cannot be encoded fails the whole record; writeParkedPins then writes
    // nothing and reports an error.
    if (!frame) return {};
    appendFrame(out, *frame);
  }
  return out;
}

std::optional<ParkedPins> decodeParkedPins(const QByteArray& bytes) {
  if (bytes.startsWith(kMagicWhole)) return decodeWholeRecord(bytes);
  if (!bytes.startsWith(kMagic)) return std::nullopt;
  qsizetype at = qsizetype(std::strlen(kMagic));
  // The next frame's bytes; none at the end or where the record was cut.
  auto nextFrame = [&bytes, &at]() -> std::optional<QByteArray> {
    // The position never passes the end, so the difference is not negative; fewer than four bytes
    // cannot hold a length.
    if (bytes.size() - at < 4) return std::nullopt;
    const uchar* p = reinterpret_cast<const uchar*>(bytes.constData() + at);
    const quint32 length = (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | quint32(p[3]);
    // With 10 bytes left, 4 go to the length and a frame may take up to 6; a length of 7 means a
    // cut. The position then stays put, so later calls return nothing as well and the pin loop
    // ends.
    if (qint64(length) > qint64(bytes.size() - at - 4)) return std::nullopt;
    const QByteArray frame = bytes.mid(at + 4, qsizetype(length));
    at += 4 + qsizetype(length);
    return frame;
  };
  const auto head = nextFrame();
  const auto headRoot = head ? platform::readPropertyList(*head) : std::nullopt;
  if (!headRoot || headRoot->typeId() != QMetaType::QVariantMap) return std::nullopt;
  const QVariantMap map = headRoot->toMap();
  const QVariant groups = map.value(QStringLiteral("groups"));
  const auto count = platform::plistNumber(map.value(QStringLiteral("count")));
  // The upper bound keeps the conversion to int below in range, and a count outside it makes the
  // whole record unreadable.
  if (groups.typeId() != QMetaType::QVariantList || !count || !(*count >= 0 && *count <= 1e6)) return std::nullopt;
  ParkedPins parked;
  parked.groups = pinGroupsFromVariants(groups.toList());
  parked.expected = int(*count);
  while (const auto frame = nextFrame()) {
    // A frame that does not read costs its own pin only.
    const auto root = platform::readPropertyList(*frame);
    if (!root) continue;
    if (auto pin = parkedPinFrom(*root)) parked.pins.push_back(std::move(*pin));
  }
  // If the head says 5 and 3 pins read, expected stays 5 and the caller counts 2 as lost. It is
  // raised when more pins read than the head announced, so expected is never below the number of
  // pins.
  parked.expected = std::max(parked.expected, int(parked.pins.size()));
  return parked;
}

QStringList pinQuitSpoolFolders() {
  QStringList folders;
  const QString data = platform::userDataFolder();
  // A folder the platform cannot name is left out, so the list may hold one entry or none.
  if (!data.isEmpty()) folders << data + QStringLiteral("/PinSpool");
  const QString cache = platform::userCacheFolder();
  if (!cache.isEmpty()) folders << cache + QStringLiteral("/pin-quit-spool");
  return folders;
}

QString writeParkedPins(const QString& folder, const ParkedPins& parked, QString* error) {
  const QByteArray bytes = encodeParkedPins(parked);
  if (bytes.isEmpty()) {
    if (error) *error = QStringLiteral("the pins could not be encoded");
    return {};
  }
  if (!platform::ensurePrivateFolder(folder)) {
    // errno may be zero after a failure that set none; EIO then stands in, so that the message
    // does not read as success.
    if (error) *error = QStringLiteral("%1: %2").arg(folder, QString::fromLocal8Bit(std::strerror(errno ? errno : EIO)));
    return {};
  }
  // Named by the time, so that the oldest is finished first.
  const QString path = folder + QStringLiteral("/pins-%1-%2%3")
                                    .arg(QDateTime::currentMSecsSinceEpoch(), 15, 10, QLatin1Char('0'))
                                    .arg(::getpid())
                                    .arg(QLatin1String(kRecordSuffix));
  // The path is returned only once the replacement has succeeded, so a caller holding one can
  // count the pins as parked.
  return platform::replaceFilePrivately(path, bytes, error) ? path : QString();
}

QStringList parkedPinsPaths(const QString& folder) {
  const QDir dir(folder);
  // Sorting by name gives the order of time because writeParkedPins pads the milliseconds to 15
  // digits: without the zeros, 1000 would sort before 999.
  QStringList names = dir.entryList({QStringLiteral("pins-*") + QLatin1String(kRecordSuffix)}, QDir::Files, QDir::Name);
  QStringList paths;
  for (const QString& name : names) paths << dir.filePath(name);
  return paths;
}

// Writing, reading and forgetting must use the same note name, or a count noted at a quit would
// not be found at the next start.
bool notePinsLostAtQuit(int count) {
  return platform::addToLostAtQuitNote(QString::fromLatin1(kLostNoteName), count);
}

int readPinsLostAtQuit() { return platform::readLostAtQuitNote(QString::fromLatin1(kLostNoteName)); }

void forgetPinsLostAtQuit(int told) { platform::forgetToldLostAtQuit(QString::fromLatin1(kLostNoteName), told); }

void removeLeftoverPinSpoolFiles() {
  // Goes through every candidate folder, since a record may have been started in either.
  for (const QString& folder : pinQuitSpoolFolders()) platform::removeLeftoverTemporaryFiles(folder);
}

}  // namespace vex::pins
