/*
 * Parks history entries in files of their own, one per entry, and reads them back.
 * writeQuitSpoolRecord streams a magic number, a version, the entry's fields, its picture, its
 * editable source and an end mark; readQuitSpoolRecord takes them in exactly that order, so both
 * must change together. A picture travels as PNG bytes, raw rows or packed blocks, and a source
 * equal to the picture as a mere reference to it. quitSpoolRecordPaths finds the records by name,
 * oldest first. Entries that were lost are counted in a separate note.
 */
#include "history/history_quit_spool.h"

#include "history/history_entry_format.h"
#include "history/history_park_codec.h"
#include "platform/base/lost_at_quit_note.h"
#include "platform/base/user_folders.h"

#include <QColorSpace>
#include <QDataStream>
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

#include <string_view>
#include <vector>

namespace vex::history {

namespace {

constexpr quint32 kMagic = 0x56585351;  // "VXSQ"
// Version 1 (the first release) parked pictures as raw pixels; version 2
// parks them packed (history_park_codec.h). Both are read.
constexpr quint32 kVersion = 2;
constexpr quint32 kRawVersion = 1;
constexpr quint32 kEnd = 0x454E4421;    // "END!"
constexpr char kRecordSuffix[] = ".entry";
constexpr char kLostNoteName[] = ".history-lost-at-quit";
// A picture larger than this is no picture of ours.
constexpr qint64 kRawPictureLimit = qint64(2) << 30;

// kSameAsPicture: an editable source with the very pixels of the entry's
// picture (a capture without annotations), parked once.
enum PictureKind : quint8 { kNoPicture = 0, kPngPicture = 1, kRawPicture = 2, kPackedPicture = 3, kSameAsPicture = 4 };

// Writer and reader must set the same stream version: it fixes how Qt types are laid out,
// whichever Qt 6 the program runs with.
QDataStream::Version streamVersion() { return QDataStream::Qt_6_0; }

// Writes one kind byte and then what that kind needs. PNG bytes win over raw pixels when both are
// there, and with neither the kind byte stands alone. `picture` is given only for the source.
void writePicture(QDataStream& out, const QByteArray& png, const QImage& raw, QuitSpoolPacking packing,
                  const QImage* picture = nullptr) {
  // The reference is used in packed records only; a raw record writes the source out in full.
  if (picture && png.isEmpty() && packing == QuitSpoolPacking::Packed && !raw.isNull() && raw == *picture) {
    out << quint8(kSameAsPicture);
    return;
  }
  if (!png.isEmpty()) {
    out << quint8(kPngPicture) << png;
    return;
  }
  if (raw.isNull()) {
    out << quint8(kNoPicture);
    return;
  }
  const qint64 bytesPerLine = raw.bytesPerLine();
  // The line length is written along with the size, because an image made later with the same
  // width and format may pad its lines differently.
  out << quint8(packing == QuitSpoolPacking::Raw ? kRawPicture : kPackedPicture) << qint32(raw.width()) << qint32(raw.height()) << qint32(raw.format())
      << bytesPerLine << double(raw.devicePixelRatio()) << qint32(raw.dotsPerMeterX())
      << qint32(raw.dotsPerMeterY()) << raw.colorSpace().iccProfile() << qint64(raw.sizeInBytes());
  if (packing == QuitSpoolPacking::Raw) {
    // A failed stream, as on a full disk, ends the loop early; the caller finds out from the
    // stream's status.
    for (int row = 0; row < raw.height() && out.status() == QDataStream::Ok; ++row)
      out.writeRawData(reinterpret_cast<const char*>(raw.constScanLine(row)), int(bytesPerLine));
    return;
  }
  // Blocks of whole rows, each packed on its own.
  const size_t rowsPerBlock = parkedRowsPerBlock(size_t(bytesPerLine));
  // Reused for each block, so its memory is not allocated anew every time.
  std::vector<char> packed;
  // An image of 3840 x 2160 with 15360 bytes per line has 273 rows per block: seven full blocks
  // cover 1911 rows and the eighth takes the last 249.
  for (int row = 0; row < raw.height() && out.status() == QDataStream::Ok; row += int(rowsPerBlock)) {
    const int rows = int(std::min<qint64>(qint64(rowsPerBlock), raw.height() - row));
    // One view can span several rows because a QImage keeps its lines in one buffer, bytesPerLine
    // apart.
    const std::string_view block(reinterpret_cast<const char*>(raw.constScanLine(row)), size_t(rows * bytesPerLine));
    const ParkedBlockKind kind = packParkedBlock(block, packed);
    out << quint8(kind) << qint32(rows) << quint32(packed.size());
    out.writeRawData(packed.data(), int(packed.size()));
  }
}

// The pixels of a raw (version 1) picture: the rows one after the other.
bool readRawRows(QDataStream& in, QImage& image, qint64 bytesPerLine) {
  // readPicture has made sure that a line of the image has room for bytesPerLine bytes.
  for (int y = 0; y < image.height(); ++y) {
    if (in.readRawData(reinterpret_cast<char*>(image.scanLine(y)), int(bytesPerLine)) != bytesPerLine) return false;
  }
  return true;
}

// The pixels of a packed picture: blocks of whole rows until every row is there.
bool readPackedRows(QDataStream& in, QImage& image, qint64 bytesPerLine) {
  std::vector<char> packed, rows;
  int row = 0;
  while (row < image.height()) {
    quint8 kind = 0;
    qint32 count = 0;
    quint32 size = 0;
    in >> kind >> count >> size;
    // A count above the rows left would write past the image, and one of zero or less would never
    // bring the loop to its end.
    if (in.status() != QDataStream::Ok || count <= 0 || count > image.height() - row) return false;
    const qint64 rawSize = qint64(count) * bytesPerLine;
    // Packing never grows a block: anything larger is no block of ours.
    if (qint64(size) > rawSize) return false;
    packed.resize(size);
    if (size > 0 && in.readRawData(packed.data(), int(size)) != int(size)) return false;
    const std::string_view block(packed.data(), packed.size());
    // With equal line lengths the block unpacks straight into the image. Otherwise the image's
    // lines are longer, as readPicture refuses shorter ones, and each row is copied to its own
    // start.
    if (image.bytesPerLine() == bytesPerLine) {
      if (!unpackParkedBlock(kind, block, reinterpret_cast<char*>(image.scanLine(row)), size_t(rawSize))) return false;
    } else {
      rows.resize(size_t(rawSize));
      if (!unpackParkedBlock(kind, block, rows.data(), size_t(rawSize))) return false;
      for (int y = 0; y < count; ++y) {
        std::memcpy(image.scanLine(row + y), rows.data() + qint64(y) * bytesPerLine, size_t(bytesPerLine));
      }
    }
    row += count;
  }
  return true;
}

// Fills either `png` or `raw`, or neither for kNoPicture, which still counts as success: the
// caller decides whether a picture was required.
bool readPicture(QDataStream& in, QByteArray* png, QImage* raw, const QImage* picture = nullptr) {
  quint8 kind = 0;
  in >> kind;
  if (kind == kNoPicture) return in.status() == QDataStream::Ok;
  if (kind == kSameAsPicture) {
    // The reference needs pixels that were already read, so it fails for the first picture of a
    // record and for a source whose picture was parked as PNG.
    if (in.status() != QDataStream::Ok || !picture || picture->isNull()) return false;
    *raw = *picture;
    return true;
  }
  if (kind == kPngPicture) {
    in >> *png;
    // An empty PNG is refused, since the caller takes empty bytes to mean that there is none.
    return in.status() == QDataStream::Ok && !png->isEmpty();
  }
  if (kind != kRawPicture && kind != kPackedPicture) return false;
  qint32 width = 0, height = 0, format = 0, dpmX = 0, dpmY = 0;
  qint64 bytesPerLine = 0, size = 0;
  double ratio = 1;
  QByteArray icc;
  in >> width >> height >> format >> bytesPerLine >> ratio >> dpmX >> dpmY >> icc >> size;
  // The numbers must agree with each other before an image is made from them: 50 lines of 400
  // bytes need a size of exactly 20000.
  if (in.status() != QDataStream::Ok || width <= 0 || height <= 0 || format <= QImage::Format_Invalid ||
      format >= QImage::NImageFormats || bytesPerLine <= 0 || size <= 0 || size > kRawPictureLimit ||
      size != bytesPerLine * qint64(height)) {
    return false;
  }
  QImage image(width, height, QImage::Format(format));
  // The rows are copied at their stored length, so an image with shorter lines would be overrun.
  if (image.isNull() || image.bytesPerLine() < bytesPerLine) return false;
  if (!(kind == kRawPicture ? readRawRows(in, image, bytesPerLine) : readPackedRows(in, image, bytesPerLine)))
    return false;
  // These are set only where a usable value was stored; otherwise the new image keeps its
  // defaults.
  if (!icc.isEmpty()) image.setColorSpace(QColorSpace::fromIccProfile(icc));
  if (ratio > 0) image.setDevicePixelRatio(ratio);
  if (dpmX > 0) image.setDotsPerMeterX(dpmX);
  if (dpmY > 0) image.setDotsPerMeterY(dpmY);
  *raw = std::move(image);
  return true;
}

}  // namespace

// The data folder comes before the cache folder. One the platform cannot name is left out, so the
// list may be empty.
QStringList historyQuitSpoolFolders() {
  QStringList folders;
  const QString data = platform::userDataFolder();
  if (!data.isEmpty()) folders << data + QStringLiteral("/HistorySpool");
  const QString cache = platform::userCacheFolder();
  if (!cache.isEmpty()) folders << cache + QStringLiteral("/history-quit-spool");
  return folders;
}

QString writeQuitSpoolRecord(const QString& folder, const QuitSpoolRecord& record, QString* error,
                             QuitSpoolPacking packing) {
  // The stem becomes the file's name and is what the reader checks the record by.
  if (record.entry.stem.empty()) {
    if (error) *error = QStringLiteral("no entry");
    return {};
  }
  if (!platform::ensurePrivateFolder(folder)) {
    // EIO stands in when errno is 0, or the message would report a success.
    if (error) *error = QStringLiteral("%1: %2").arg(folder, QString::fromLocal8Bit(std::strerror(errno ? errno : EIO)));
    return {};
  }
  // The same stem gives the same path, so parking an entry again replaces its earlier record.
  const QString path = folder + QLatin1Char('/') + QString::fromStdString(record.entry.stem) +
                       QLatin1String(kRecordSuffix);
  const bool written = platform::replaceFilePrivately(
      path,
      [&](QFileDevice& file) {
        QDataStream out(&file);
        out.setVersion(streamVersion());
        const EncodedHistoryEntry& e = record.entry;
        // The version follows from the packing. Optional fields go as a flag and their bytes, so
        // that one that is present but empty comes back as present.
        out << kMagic << (packing == QuitSpoolPacking::Raw ? kRawVersion : kVersion) << QByteArray::fromStdString(e.stem)
            << e.identifier << e.meta << bool(e.content) << e.content.value_or(QByteArray()) << bool(e.edit)
            << e.edit.value_or(QByteArray()) << e.contentSourceText << record.searchText << e.hasEditableDocument;
        writePicture(out, e.png, record.rawImage, packing);
        // The picture is offered for comparison only when it is itself parked as pixels: the
        // reader can resolve the reference from rawImage, not from PNG bytes.
        writePicture(out, e.sourcePng, record.rawSource, packing, e.png.isEmpty() ? &record.rawImage : nullptr);
        // Written last, so a record cut short lacks it and is refused when read.
        out << kEnd;
        return out.status() == QDataStream::Ok;
      },
      error);
  return written ? path : QString();
}

// Gives a complete record or nothing: any mismatch on the way drops what was read so far.
std::optional<QuitSpoolRecord> readQuitSpoolRecord(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  QDataStream in(&file);
  in.setVersion(streamVersion());
  quint32 magic = 0, version = 0;
  in >> magic >> version;
  if (magic != kMagic || (version != kVersion && version != kRawVersion)) return std::nullopt;
  QuitSpoolRecord record;
  EncodedHistoryEntry& e = record.entry;
  QByteArray stem, content, edit;
  bool hasContent = false, hasEdit = false;
  in >> stem >> e.identifier >> e.meta >> hasContent >> content >> hasEdit >> edit >> e.contentSourceText >>
      record.searchText >> e.hasEditableDocument;
  // Checked before the fields are used, as a stream that ran out leaves them empty or zero.
  if (in.status() != QDataStream::Ok) return std::nullopt;
  e.stem = stem.toStdString();
  const auto parsed = parseHistoryStem(e.stem);
  // The identifier is stored twice, inside the stem and by itself, and the two must agree. An
  // entry without meta bytes is refused as well.
  if (!parsed || QString::fromStdString(parsed->identifier) != e.identifier || e.meta.isEmpty()) return std::nullopt;
  if (hasContent) e.content = content;
  if (hasEdit) e.edit = edit;
  if (!readPicture(in, &e.png, &record.rawImage)) return std::nullopt;
  // The picture is required of every record, the source only of one marked as having an editable
  // document.
  if (e.png.isEmpty() && record.rawImage.isNull()) return std::nullopt;
  // Must come after the picture, whose pixels a reference copies.
  if (!readPicture(in, &e.sourcePng, &record.rawSource, &record.rawImage)) return std::nullopt;
  if (e.hasEditableDocument && e.sourcePng.isEmpty() && record.rawSource.isNull()) return std::nullopt;
  quint32 end = 0;
  in >> end;
  if (in.status() != QDataStream::Ok || end != kEnd) return std::nullopt;
  return record;
}

// Goes by the file names alone and opens nothing, so a path listed here may still fail to read. A
// missing folder gives an empty list.
QStringList quitSpoolRecordPaths(const QString& folder) {
  struct Found {
    qint64 created;
    QString path;
  };
  std::vector<Found> found;
  const QDir dir(folder);
  for (const QString& name : dir.entryList({QStringLiteral("*") + QLatin1String(kRecordSuffix)}, QDir::Files)) {
    // The suffix is cut off to get the stem; files whose stem does not parse are passed over and
    // stay where they are.
    const auto parsed = parseHistoryStem(name.chopped(int(std::strlen(kRecordSuffix))).toStdString());
    if (!parsed) continue;
    found.push_back({parsed->createdUnixMilliseconds, dir.filePath(name)});
  }
  // Ordered by the creation time in the stem, not the file's own time. Entries of the same
  // millisecond keep the order in which the folder listed them.
  std::stable_sort(found.begin(), found.end(), [](const Found& a, const Found& b) { return a.created < b.created; });
  QStringList paths;
  for (const Found& f : found) paths << f.path;
  return paths;
}

// This and the two functions below must use the same note name, or a count noted here would not be
// found again.
bool noteEntriesLostAtQuit(int count) {
  return platform::addToLostAtQuitNote(QString::fromLatin1(kLostNoteName), count);
}

int readEntriesLostAtQuit() { return platform::readLostAtQuitNote(QString::fromLatin1(kLostNoteName)); }

void forgetEntriesLostAtQuit(int told) { platform::forgetToldLostAtQuit(QString::fromLatin1(kLostNoteName), told); }

void removeLeftoverQuitSpoolFiles() {
  // Covers both possible folders, as either may have been written to.
  for (const QString& folder : historyQuitSpoolFolders()) platform::removeLeftoverTemporaryFiles(folder);
}

}  // namespace vex::history
