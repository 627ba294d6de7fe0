// Pictures parked at a quit: the block packing on its own, records written
// packed that come back exact and take a fraction of the raw bytes, and a
// record the first release wrote with raw pixels, still read.

#include "history/history_park_codec.h"
#include "history/history_quit_spool.h"

#include "history_test_support.h"

#include <gtest/gtest.h>

#include <QColorSpace>
#include <QFileInfo>

#include <random>
#include <string>
#include <vector>

namespace history_park_codec_test {

using namespace vex::history;
using namespace vex::history::testing;

namespace {

// Takes the low eight bits of each generator output. The sequence of mt19937 is fixed by the C++
// standard, so a seed gives the same bytes on each run and a failure can be repeated.
std::string noiseBytes(size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = char(random());
  return bytes;
}

TEST(ParkedBlocks, EveryBlockComesBackExactlyAndOnlyShrinkingOnesArePacked) {
  struct Case {
    const char* name;
    std::string raw;
    ParkedBlockKind kind;
  };
  std::string screenLike;
  // Each row is 2000 equal bytes and 48 noisy ones, 2048 in all, so 512 rows make 1 MiB. The row
  // number seeds the noise, so one row's edge is no copy of another's. Only 512 * 48 = 24576
  // bytes, about 2%, resist packing.
  for (int row = 0; row < 512; ++row) screenLike += std::string(2000, char(row % 7)) + noiseBytes(48, unsigned(row));
  const Case cases[] = {
      {"one byte", "x", ParkedBlockKind::Stored},
      {"noise", noiseBytes(100000, 1), ParkedBlockKind::Stored},
      {"flat block", std::string(kParkedBlockBytes, '\x7f'), ParkedBlockKind::Lz4},
      {"flat rows with noisy edges", screenLike, ParkedBlockKind::Lz4},
  };
  // Shared by the cases on purpose: packing has to replace what the previous case left. Bytes kept
  // from "one byte" would make the stored noise block one byte too long, and unpacking would
  // refuse it.
  std::vector<char> packed;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(packParkedBlock(c.raw, packed), c.kind);
    if (c.kind == ParkedBlockKind::Lz4) {
      // For the 1 MiB of rows this means fewer than 262144 bytes. Stored blocks skip the check,
      // since they are not meant to shrink.
      EXPECT_LT(packed.size(), c.raw.size() / 4);
    }
    std::string back(c.raw.size(), '\0');
    ASSERT_TRUE(unpackParkedBlock(uint8_t(c.kind), std::string_view(packed.data(), packed.size()), back.data(),
                                  back.size()));
    // Compared inside EXPECT_TRUE so that a mismatch does not print up to a megabyte of raw bytes,
    // as EXPECT_EQ would.
    EXPECT_TRUE(back == c.raw);
  }
}

TEST(ParkedBlocks, ADamagedBlockIsRefused) {
  const std::string raw(10000, 'a');
  std::vector<char> packed;
  // An assertion, because the cases below cut and relabel these bytes as an LZ4 block; with a
  // stored block they would test something else.
  ASSERT_EQ(packParkedBlock(raw, packed), ParkedBlockKind::Lz4);
  const std::string lz4(packed.begin(), packed.end());
  struct Case {
    const char* name;
    uint8_t kind;
    std::string packed;
    size_t rawSize;
  };
  // Apart from the empty and the noise block, each case spoils one thing: the kind, the length of
  // the block or the size asked for. A block must give exactly the size asked for, so 10001 and
  // 9999 are both refused for one that holds 10000.
  const Case cases[] = {
      {"unknown kind", 7, lz4, raw.size()},
      {"stored block of another size", uint8_t(ParkedBlockKind::Stored), raw.substr(1), raw.size()},
      {"packed block cut short", uint8_t(ParkedBlockKind::Lz4), lz4.substr(0, lz4.size() - 3), raw.size()},
      {"packed block for more bytes than it holds", uint8_t(ParkedBlockKind::Lz4), lz4, raw.size() + 1},
      {"packed block for fewer bytes than it holds", uint8_t(ParkedBlockKind::Lz4), lz4, raw.size() - 1},
      {"empty packed block", uint8_t(ParkedBlockKind::Lz4), std::string(), raw.size()},
      {"noise as a packed block", uint8_t(ParkedBlockKind::Lz4), noiseBytes(300, 9), raw.size()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The 64 spare bytes are not in the size passed on, so a decoder that ran slightly over would
    // still write into this buffer.
    std::string out(c.rawSize + 64, '\0');
    EXPECT_FALSE(unpackParkedBlock(c.kind, c.packed, out.data(), c.rawSize));
  }
}

// Builds a record as a quit would hold it before any PNG exists: entry.png stays empty and the
// pixels travel in rawImage and rawSource. A null source means no editable document, so the flag
// and the edit bytes follow it together.
QuitSpoolRecord recordOf(const QImage& picture, const QImage& source) {
  const auto artifact = artifactAt(0, picture);
  QuitSpoolRecord record;
  record.entry.stem = makeHistoryStem(artifact->captureMetadata().createdUnixMilliseconds,
                                      artifact->captureMetadata().identifier);
  record.entry.identifier = artifact->identifier();
  record.entry.meta = "schema=1\n";
  record.entry.hasEditableDocument = !source.isNull();
  if (!source.isNull()) record.entry.edit = QByteArray("edit bytes");
  record.rawImage = picture;
  record.rawSource = source;
  return record;
}

TEST(PackedQuitRecords, PicturesComeBackExactlyInAFractionOfTheirRawBytes) {
  // Has to come before the folder is asked for, as it points HOME and the XDG folders at the
  // temporary place.
  TemporaryHome home;
  const QString folder = historyQuitSpoolFolders().first();
  // A desktop-like picture: flat areas with a little detail, several blocks long.
  QImage desktop = flatImage(1920, 1080, QColor(40, 90, 160));
  // Twenty white pixels on a diagonal, from (100, 100) to (860, 860).
  for (int y = 100; y < 900; y += 40) desktop.setPixel(y, y, 0xFFFFFFFFu);
  // A row of 13 RGB888 pixels is 39 bytes, which QImage pads to 40, so the padding has to be
  // handled on the way out and back.
  QImage small = noiseImage(13, 7, 3).convertToFormat(QImage::Format_RGB888);
  small.setColorSpace(QColorSpace::DisplayP3);
  struct Case {
    const char* name;
    QImage picture;
    QImage source;
    double largestShare;  // of the raw bytes (a tiny picture is mostly its header and colour profile)
  };
  const Case cases[] = {
      {"full-screen desktop", desktop, QImage(), 0.05},
      {"desktop with another editable source", desktop, desktop.copy(0, 0, 1000, 700), 0.05},
      {"desktop whose editable source is the same picture, parked once", desktop, desktop, 0.025},
      {"noise stays whole", noiseImage(300, 200, 5), QImage(), 1.01},
      {"rows padded to 4 bytes, another colour space", small, small, 10.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QString error;
    const QString path = writeQuitSpoolRecord(folder, recordOf(c.picture, c.source), &error);
    ASSERT_FALSE(path.isEmpty()) << error.toStdString();
    const qint64 raw = c.picture.sizeInBytes() + (c.source.isNull() ? 0 : c.source.sizeInBytes());
    // The 512 bytes are a fixed allowance on top of the share. The desktop alone has 8294400 raw
    // bytes and may take 414720 + 512. With itself as source the raw size doubles but the share
    // halves, so the limit is the same and the second picture has to cost next to nothing.
    EXPECT_LE(double(QFileInfo(path).size()), c.largestShare * double(raw) + 512) << QFileInfo(path).size();
    const auto back = readQuitSpoolRecord(path);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->rawImage, c.picture);
    EXPECT_EQ(back->rawImage.colorSpace(), c.picture.colorSpace());
    // Without a source this also checks that a null image comes back null.
    EXPECT_EQ(back->rawSource, c.source);
    QFile::remove(path);
  }
}

TEST(PackedQuitRecords, ARecordOfTheFirstReleaseWithRawPixelsIsStillRead) {
  // Written by the first release's quit: a 21 x 13 picture and a 9 x 5
  // editable source, both as raw pixels.
  const auto back = readQuitSpoolRecord(QStringLiteral(HISTORY_FIXTURES_DIR "/raw-parked-record-0123.entry"));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->entry.stem, "1700000000123_0123456789abcdef0123456789abcdef");
  EXPECT_EQ(back->entry.identifier, QStringLiteral("0123456789abcdef0123456789abcdef"));
  EXPECT_TRUE(back->entry.meta.startsWith("schema=1\nid=0123456789abcdef0123456789abcdef\n"));
  EXPECT_EQ(back->entry.edit, QByteArray("edit bytes"));
  EXPECT_TRUE(back->entry.hasEditableDocument);
  // Reading does not encode the pixels: they come back in rawImage, and the PNG stays empty.
  EXPECT_TRUE(back->entry.png.isEmpty());
  EXPECT_EQ(back->searchText, QStringLiteral("旧的暂存记录"));
  // The fixture's pixels are worked out again from a formula. Both loops set every pixel, since a
  // new QImage starts uninitialised, and alpha 255 keeps premultiplying from changing the colours.
  QImage picture(21, 13, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < 13; ++y)
    for (int x = 0; x < 21; ++x) picture.setPixel(x, y, qRgba(x * 12, y * 19, (x * y) % 256, 255));
  QImage source(9, 5, QImage::Format_RGB888);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 9; ++x) source.setPixel(x, y, qRgb(255 - x * 20, y * 50, 77));
  source.setColorSpace(QColorSpace::SRgb);
  EXPECT_EQ(back->rawImage, picture);
  EXPECT_EQ(back->rawSource, source);
  EXPECT_EQ(back->rawSource.colorSpace(), QColorSpace(QColorSpace::SRgb));
}

}  // namespace

}  // namespace history_park_codec_test
