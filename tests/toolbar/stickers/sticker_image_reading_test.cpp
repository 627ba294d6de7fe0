// The sticker reader decodes within its own budget and leaves Qt's
// process-wide allocation limit alone: decodes on other threads rely on it.
#include "toolbar/stickers/sticker_image_reading.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>

#include <atomic>
#include <thread>

namespace sticker_image_reading_test {

using namespace vex::toolbar;

namespace {

TEST(StickerImageReading, DecodingNeverChangesTheProcessWideLimit) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  // 6000 x 6000 decodes to 137 MiB: above the limit set below, inside the sticker caps.
  QImage picture(6000, 6000, QImage::Format_RGB32);
  picture.fill(qRgb(30, 160, 90));
  const QString large = folder.filePath(QStringLiteral("large.png"));
  ASSERT_TRUE(picture.save(large));
  const QString small = folder.filePath(QStringLiteral("small.png"));
  ASSERT_TRUE(picture.copy(0, 0, 64, 32).save(small));

  const int limit = 100;
  QImageReader::setAllocationLimit(limit);
  std::atomic<bool> done{false};
  std::thread reader([&] {
    for (int i = 0; i < 3; ++i) readStickerPicture(large);
    done = true;
  });
  int changed = 0;
  while (!done) changed += QImageReader::allocationLimit() != limit;
  reader.join();
  EXPECT_EQ(changed, 0) << "a decode raised the limit every other decode relies on";
  EXPECT_EQ(QImageReader::allocationLimit(), limit);

  const StickerRead read = readStickerPicture(small);
  EXPECT_EQ(read.failure, StickerReadFailure::None);
  EXPECT_EQ(read.image.size(), QSize(64, 32));
}

}  // namespace

}  // namespace sticker_image_reading_test
