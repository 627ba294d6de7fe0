// The reused pixel buffers of screen-sized grabs: a buffer comes back to the
// pool only when the last copy of its image is gone, is handed to the next
// image of the same size, never to another size, and the pool keeps no more
// idle buffers than its limit.
#include "platform/screen/screen_grab_buffers.h"

#include <gtest/gtest.h>

#include <sys/mman.h>

#include <cerrno>
#include <climits>
#include <thread>

namespace vex::platform {
namespace screen_grab_buffers_test {
namespace {

const QSize kScreen(2000, 1000);  // 8 MB: pooled
const QSize kPortrait(1000, 2000);

// Whether the page at the address is still mapped into this process.
bool mapped(const void* address) {
  unsigned char resident = 0;
  const bool answered = mincore(const_cast<void*>(address), 4096, &resident) == 0;
  return answered || errno != ENOMEM;
}

class ScreenImagePool : public ::testing::Test {
 protected:
  void SetUp() override {
    releaseSpareScreenImages();
    setSpareScreenImageLimit(1);
  }
  void TearDown() override {
    releaseSpareScreenImages();
    setSpareScreenImageLimit(1);
  }
};

TEST_F(ScreenImagePool, AnImageWhoseLastCopyIsGoneLendsItsBufferToTheNextOfItsSize) {
  QImage first = acquireScreenImage(kScreen);
  ASSERT_FALSE(first.isNull());
  EXPECT_EQ(first.format(), QImage::Format_ARGB32_Premultiplied);
  EXPECT_EQ(first.size(), kScreen);
  EXPECT_EQ(first.bytesPerLine(), kScreen.width() * 4);
  first.fill(qRgb(200, 10, 10));
  const uchar* buffer = first.constBits();

  QImage copy = first;
  first = QImage();
  EXPECT_EQ(spareScreenImageCount(), 0u) << "a copy still shows the pixels";
  EXPECT_EQ(copy.pixel(1999, 999), qRgb(200, 10, 10));
  // Writing to one of two copies detaches it; the pooled pixels stay as they were.
  QImage writer = copy;
  writer.setPixel(0, 0, qRgb(0, 0, 255));
  EXPECT_EQ(copy.pixel(0, 0), qRgb(200, 10, 10));
  EXPECT_NE(writer.constBits(), buffer);
  writer = QImage();
  copy = QImage();
  EXPECT_EQ(spareScreenImageCount(), 1u);

  QImage other = acquireScreenImage(kPortrait);  // same byte count, other shape
  EXPECT_NE(other.constBits(), buffer);
  EXPECT_EQ(spareScreenImageCount(), 1u);
  QImage next = acquireScreenImage(kScreen);
  EXPECT_EQ(next.constBits(), buffer);
  EXPECT_EQ(spareScreenImageCount(), 0u);
  // Still fully writable.
  next.fill(Qt::white);
  EXPECT_EQ(next.pixel(1999, 999), qRgb(255, 255, 255));
}

TEST_F(ScreenImagePool, IdleBuffersNeverExceedTheLimit) {
  struct Case {
    const char* name;
    size_t limit;
    int imagesFreed;
    size_t idleAfter;
  } cases[] = {
      {"one screen", 1, 3, 1},
      {"three screens", 3, 2, 2},
      {"three screens, four images", 3, 4, 3},
      {"no spares", 0, 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    releaseSpareScreenImages();
    setSpareScreenImageLimit(c.limit);
    std::vector<QImage> images;
    for (int i = 0; i < c.imagesFreed; ++i) images.push_back(acquireScreenImage(i % 2 ? kPortrait : kScreen));
    for (const QImage& image : images) ASSERT_FALSE(image.isNull());
    images.clear();
    EXPECT_EQ(spareScreenImageCount(), c.idleAfter);
  }
  // Lowering the limit frees the surplus at once; the release frees the rest.
  setSpareScreenImageLimit(3);
  {
    std::vector<QImage> three{acquireScreenImage(kScreen), acquireScreenImage(kScreen), acquireScreenImage(kScreen)};
  }
  ASSERT_EQ(spareScreenImageCount(), 3u);
  setSpareScreenImageLimit(1);
  EXPECT_EQ(spareScreenImageCount(), 1u);
  releaseSpareScreenImages();
  EXPECT_EQ(spareScreenImageCount(), 0u);
}

// A buffer is kept idle only while spares are asked for. Once the spares are
// released, a buffer whose image was still alive is unmapped the moment that
// image goes, and so is every buffer of a grab nobody asked spares for (the
// desktop tools): nothing waits, idle, for a release that already happened.
TEST_F(ScreenImagePool, ABufferIsKeptOnlyWhileSparesAreAskedFor) {
  const struct {
    const char* name;
    bool sparesAskedFor;
    bool releasedWhileAlive;
    bool kept;
  } cases[] = {
      {"spares asked for", true, false, true},
      {"spares released while the image was alive", true, true, false},
      {"no spares asked for since the last release", false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    releaseSpareScreenImages();
    if (c.sparesAskedFor) setSpareScreenImageLimit(1);
    QImage image = acquireScreenImage(kScreen);
    ASSERT_FALSE(image.isNull());
    image.fill(Qt::green);
    const uchar* buffer = image.constBits();
    if (c.releasedWhileAlive) releaseSpareScreenImages();
    ASSERT_TRUE(mapped(buffer));
    image = QImage();
    EXPECT_EQ(spareScreenImageCount(), c.kept ? 1u : 0u);
    EXPECT_EQ(mapped(buffer), c.kept) << "the buffer must be unmapped at once when it is not kept";
  }
  // A kept buffer goes with the release.
  releaseSpareScreenImages();
  setSpareScreenImageLimit(1);
  const uchar* buffer = acquireScreenImage(kScreen).constBits();
  ASSERT_TRUE(mapped(buffer));
  releaseSpareScreenImages();
  EXPECT_FALSE(mapped(buffer));
}

TEST_F(ScreenImagePool, TheLastCopyMayGoOnAnotherThread) {
  QImage image = acquireScreenImage(kScreen);
  const uchar* buffer = image.constBits();
  std::thread worker([moved = std::move(image)]() mutable { moved = QImage(); });
  worker.join();
  EXPECT_EQ(spareScreenImageCount(), 1u);
  EXPECT_EQ(acquireScreenImage(kScreen).constBits(), buffer);
}

TEST_F(ScreenImagePool, SmallAndImpossibleSizes) {
  {
    QImage small = acquireScreenImage(QSize(200, 100));
    ASSERT_FALSE(small.isNull());
    EXPECT_EQ(small.format(), QImage::Format_ARGB32_Premultiplied);
  }
  EXPECT_EQ(spareScreenImageCount(), 0u) << "small images stay out of the pool";
  EXPECT_TRUE(acquireScreenImage(QSize()).isNull());
  EXPECT_TRUE(acquireScreenImage(QSize(-5, 100)).isNull());
  EXPECT_TRUE(acquireScreenImage(QSize(INT_MAX, 2)).isNull());  // a line longer than QImage allows
}

}  // namespace
}  // namespace screen_grab_buffers_test
}  // namespace vex::platform
