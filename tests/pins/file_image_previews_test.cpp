// Copied files: sizes are read, picture files are taken out as images of
// their own, everything else stays in the list.
#include "pins/file_image_previews.h"

#include "support/qt_app_fixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace file_image_previews_test {

using namespace vex::pins;
using namespace vex::history;

namespace {

TEST(FileImagePreviews, PicturesBecomeImagesAndTheRestStaysListed) {
  vex::test::ensureApplication();
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QImage red(30, 20, QImage::Format_RGB32);
  red.fill(Qt::red);
  ASSERT_TRUE(red.save(dir.filePath(QStringLiteral("a.png"))));
  // The two pictures differ in size, so the checks below can tell which file each preview came
  // from.
  ASSERT_TRUE(red.scaled(10, 10).save(dir.filePath(QStringLiteral("b.jpg"))));
  QFile text(dir.filePath(QStringLiteral("notes.txt")));
  ASSERT_TRUE(text.open(QIODevice::WriteOnly) && text.write("hello") == 5);
  text.close();
  QFile fake(dir.filePath(QStringLiteral("fake.png")));
  // Has a picture's suffix but no picture data. It must stay in the list, so the name alone does
  // not decide.
  ASSERT_TRUE(fake.open(QIODevice::WriteOnly) && fake.write("not a picture") > 0);
  fake.close();
  ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder")));
  QList<QUrl> urls;
  // The order fixes the indices used below: 1 is the 5-byte text, 2 the folder, 4 the fake picture
  // and 5 the missing file.
  for (const char* name : {"a.png", "notes.txt", "folder", "b.jpg", "fake.png", "missing.png"})
    urls << QUrl::fromLocalFile(dir.filePath(QLatin1String(name)));
  auto content = makeFilePinContent(urls);
  ASSERT_TRUE(content);
  fillFilePinDetails(*content);
  ASSERT_EQ(content->fileSizes.size(), 6);
  EXPECT_EQ(content->fileSizes[1], 5);
  EXPECT_EQ(content->fileSizes[2], kPinFileSizeFolder);
  EXPECT_EQ(content->fileSizes[5], kPinFileSizeUnknown);
  const auto previews = extractImageFilePreviews(*content);
  ASSERT_EQ(previews.size(), 2u);
  EXPECT_EQ(previews[0].image.size(), QSize(30, 20));
  EXPECT_EQ(previews[0].content.fileURLs, QList<QUrl>{urls[0]});
  EXPECT_EQ(previews[1].image.size(), QSize(10, 10));
  EXPECT_EQ(content->fileURLs, (QList<QUrl>{urls[1], urls[2], urls[4], urls[5]}));
  // Sizes run parallel to the URLs, so taking out two of six files must drop their sizes too and
  // leave four.
  EXPECT_EQ(content->fileSizes.size(), 4);
  // More than 16 files are not split.
  QList<QUrl> many;
  // The same real picture 17 times: each could be taken out, so only the count prevents it.
  // Repeated URLs are kept, not merged.
  for (int i = 0; i < 17; ++i) many << urls[0];
  auto big = makeFilePinContent(many);
  ASSERT_TRUE(big);
  fillFilePinDetails(*big);
  EXPECT_TRUE(extractImageFilePreviews(*big).empty());
  EXPECT_EQ(big->fileURLs.size(), 17);
}

}  // namespace

}  // namespace file_image_previews_test
