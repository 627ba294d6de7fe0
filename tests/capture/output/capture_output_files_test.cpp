#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "app/text/localized_text.h"
#include "capture/output/capture_output_files.h"

#include <sys/stat.h>

namespace capture_output_files_test {

using namespace vex::capture;

namespace {

QByteArray readAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeText(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

// Only the named files: no temporary names left behind.
QStringList entries(const QString& folder) {
  return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

}  // namespace

TEST(CaptureOutputFiles, PngRoundTripsAtEveryLevel) {
  QImage image(40, 30, QImage::Format_RGBA8888_Premultiplied);
  image.fill(Qt::transparent);
  image.setPixelColor(3, 4, QColor(10, 200, 30));
  for (int level : {-1, 0, 1, 6, 9}) {
    const QByteArray png = encodePng(image, level);
    ASSERT_TRUE(png.startsWith("\x89PNG")) << level;
    const QImage back = QImage::fromData(png, "PNG");
    EXPECT_EQ(back.size(), image.size());
    EXPECT_EQ(back.pixelColor(3, 4), QColor(10, 200, 30));
    EXPECT_EQ(back.pixelColor(0, 0).alpha(), 0);
  }
  EXPECT_TRUE(encodePng(QImage()).isEmpty());
}

TEST(CaptureOutputFiles, ConfirmedFileIsReplacedWhole) {
  QTemporaryDir folder;
  const QString path = folder.filePath("shot.png");
  writeText(path, "old contents");
  CaptureOutputError error;
  ASSERT_TRUE(writeFileReplacingAtomically(path, "new", &error)) << error.message.toStdString();
  EXPECT_EQ(readAll(path), "new");
  EXPECT_EQ(entries(folder.path()), QStringList{"shot.png"});
}

TEST(CaptureOutputFiles, AutomationTargetIsWrittenButNeverOverwritten) {
  QTemporaryDir folder;
  const QString path = folder.filePath("auto.png");
  CaptureOutputError error;
  ASSERT_TRUE(writeFileWithoutOverwriting(path, "first", &error)) << error.message.toStdString();
  EXPECT_EQ(readAll(path), "first");
  EXPECT_EQ(entries(folder.path()), QStringList{"auto.png"});

  EXPECT_FALSE(writeFileWithoutOverwriting(path, "second", &error));
  EXPECT_EQ(error.code, 4);
  EXPECT_EQ(error.domain, QString::fromLatin1(kCaptureOutputErrorDomain));
  EXPECT_EQ(readAll(path), "first");
  EXPECT_EQ(entries(folder.path()), QStringList{"auto.png"});

  // A dangling symbolic link is an existing name too: nothing is written through it.
  const QString link = folder.filePath("link.png");
  ASSERT_TRUE(QFile::link(folder.filePath("elsewhere.png"), link));
  EXPECT_FALSE(writeFileWithoutOverwriting(link, "x", &error));
  EXPECT_FALSE(QFile::exists(folder.filePath("elsewhere.png")));
}

TEST(CaptureOutputFiles, UnwritableFoldersFailWithoutLeftovers) {
  QTemporaryDir folder;
  writeText(folder.filePath("plain-file"), "x");
  // Missing folder, a file used as a folder, and a folder no one may create files in.
  for (const QString& path : {folder.filePath("missing/shot.png"), folder.filePath("plain-file/shot.png"),
                              QStringLiteral("/proc/vexmora-shot.png")}) {
    CaptureOutputError error;
    EXPECT_FALSE(writeFileWithoutOverwriting(path, "png", &error)) << path.toStdString();
    EXPECT_FALSE(error.message.isEmpty());
    EXPECT_FALSE(writeFileReplacingAtomically(path, "png", &error)) << path.toStdString();
  }
  EXPECT_EQ(entries(folder.path()), QStringList{"plain-file"});
  EXPECT_FALSE(writeFileWithoutOverwriting(QString(), "png"));
}

// A failed save says where, in the UI language, whichever way the file was
// to be written (a replaced file as much as a new one).
TEST(CaptureOutputFiles, FailuresSayWhereInTheUiLanguage) {
  QTemporaryDir folder;
  writeText(folder.filePath("plain-file"), "x");
  using Write = bool (*)(const QString&, const QByteArray&, CaptureOutputError*);
  const struct {
    const char* name;
    Write write;
  } writes[] = {{"replacing", &writeFileReplacingAtomically}, {"without overwriting", &writeFileWithoutOverwriting}};
  const struct {
    bool english;
    const char* prefix;
    const char* afterFolder;
  } languages[] = {{false, "无法在 ", " 中创建文件："}, {true, "Cannot create a file in ", ": "}};
  for (const auto& language : languages) {
    vex::app::setUiLanguageIsEnglish(language.english);
    for (const auto& write : writes) {
      for (const QString& inside : {folder.filePath("missing"), folder.filePath("plain-file"), QStringLiteral("/proc")}) {
        SCOPED_TRACE(std::string(write.name) + " in " + inside.toStdString() + (language.english ? " (en)" : " (zh)"));
        CaptureOutputError error;
        EXPECT_FALSE(write.write(inside + QStringLiteral("/shot.png"), "png", &error));
        EXPECT_TRUE(error.message.startsWith(QString::fromUtf8(language.prefix) + inside +
                                             QString::fromUtf8(language.afterFolder)))
            << error.message.toStdString();
      }
    }
  }
  vex::app::setUiLanguageIsEnglish(false);
}

// In the Chinese UI a failure is Chinese throughout, the system's reason too,
// whatever language the process's locale speaks: only the path stays as it is.
TEST(CaptureOutputFiles, FailuresInTheChineseUiHoldNoEnglish) {
  QTemporaryDir folder;
  writeText(folder.filePath("plain-file"), "x");
  vex::app::setUiLanguageIsEnglish(false);
  for (const QString& inside : {folder.filePath("missing"), folder.filePath("plain-file"), QStringLiteral("/proc")}) {
    for (const auto write : {&writeFileReplacingAtomically, &writeFileWithoutOverwriting}) {
      SCOPED_TRACE(inside.toStdString());
      CaptureOutputError error;
      EXPECT_FALSE(write(inside + QStringLiteral("/shot.png"), "png", &error));
      const QString outsideThePath = QString(error.message).remove(inside + QStringLiteral("/shot.png")).remove(inside);
      EXPECT_FALSE(outsideThePath.contains(QRegularExpression(QStringLiteral("[A-Za-z]"))))
          << error.message.toStdString();
    }
  }
}

namespace {

// Sets the process's umask for one scope.
class ScopedUmask {
 public:
  explicit ScopedUmask(mode_t mask) : previous_(::umask(mask)) {}
  ~ScopedUmask() { ::umask(previous_); }

 private:
  mode_t previous_;
};

mode_t modeOf(const QString& path) {
  struct stat st{};
  return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : mode_t(-1);
}

}  // namespace

TEST(CaptureOutputFiles, NewFilesFollowTheUmaskAndReplacedOnesKeepTheirMode) {
  struct Case {
    mode_t umask;
    mode_t expected;
  };
  for (const Case c : {Case{022, 0644}, Case{077, 0600}, Case{002, 0664}, Case{027, 0640}}) {
    SCOPED_TRACE(testing::Message() << "umask 0" << std::oct << c.umask);
    const ScopedUmask scoped(c.umask);
    QTemporaryDir folder;
    EXPECT_EQ(userFileMode(), c.expected);
    const QString confirmed = folder.filePath("confirmed.png"), automation = folder.filePath("automation.png");
    ASSERT_TRUE(writeFileReplacingAtomically(confirmed, "png"));
    ASSERT_TRUE(writeFileWithoutOverwriting(automation, "png"));
    EXPECT_EQ(modeOf(confirmed), c.expected);
    EXPECT_EQ(modeOf(automation), c.expected);
    // A file the user chose to replace keeps the mode they gave it.
    ASSERT_TRUE(QFile::setPermissions(confirmed, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
    ASSERT_TRUE(writeFileReplacingAtomically(confirmed, "new png"));
    EXPECT_EQ(modeOf(confirmed), mode_t(0604));
  }
}

namespace {

int refuseLinkPermission(const char*, const char*) {
  errno = EPERM;
  return -1;
}
int refuseLinkUnsupported(const char*, const char*) {
  errno = ENOTSUP;
  return -1;
}
// The disk fills after the first bytes of "full.png" itself (its temporary
// file beside it is written whole).
ssize_t writeThenDiskFull(int fd, const void* data, size_t size) {
  const QString path = QFile::symLinkTarget(QStringLiteral("/proc/self/fd/%1").arg(fd));
  if (!path.endsWith(QStringLiteral("/full.png"))) return ::write(fd, data, size);
  if (QFileInfo(path).size() == 0) return ::write(fd, data, std::min<size_t>(size, 3));
  errno = ENOSPC;
  return -1;
}

// Restores the real calls whatever the test's outcome.
struct FileCallsScope {
  explicit FileCallsScope(CaptureFileCalls calls) : previous(setCaptureFileCallsForTesting(calls)) {}
  ~FileCallsScope() { setCaptureFileCallsForTesting(previous); }
  CaptureFileCalls previous;
};

}  // namespace

// FAT, exFAT and many network and FUSE mounts refuse hard links: the target is
// still created, still never replaced, and never left half-written.
TEST(CaptureOutputFiles, AutomationTargetOnAFileSystemWithoutLinks) {
  const struct {
    const char* name;
    int (*link)(const char*, const char*);
  } cases[] = {{"EPERM", refuseLinkPermission}, {"ENOTSUP", refuseLinkUnsupported}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir folder;
    const QString path = folder.filePath("usb.png");
    CaptureFileCalls calls;
    calls.link = c.link;
    FileCallsScope scope(calls);
    CaptureOutputError error;
    ASSERT_TRUE(writeFileWithoutOverwriting(path, "first", &error)) << error.message.toStdString();
    EXPECT_EQ(readAll(path), "first");
    EXPECT_EQ(entries(folder.path()), QStringList{"usb.png"});

    EXPECT_FALSE(writeFileWithoutOverwriting(path, "second", &error));
    EXPECT_EQ(error.code, 4);
    EXPECT_EQ(readAll(path), "first");

    const QString link = folder.filePath("link.png");
    ASSERT_TRUE(QFile::link(folder.filePath("elsewhere.png"), link));
    EXPECT_FALSE(writeFileWithoutOverwriting(link, "x", &error));
    EXPECT_FALSE(QFile::exists(folder.filePath("elsewhere.png")));
    EXPECT_EQ(entries(folder.path()), QStringList{"usb.png"});  // the dangling link is no file

    // A disk that fills mid-write leaves no partial file under the name.
    calls.write = writeThenDiskFull;
    FileCallsScope full(calls);
    EXPECT_FALSE(writeFileWithoutOverwriting(folder.filePath("full.png"), "0123456789", &error));
    EXPECT_EQ(error.code, 3);
    EXPECT_FALSE(QFileInfo::exists(folder.filePath("full.png")));
    EXPECT_EQ(entries(folder.path()), QStringList{"usb.png"});
  }
}

}  // namespace capture_output_files_test
