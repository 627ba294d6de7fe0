// The program's text-card renderer when its web engine module cannot be
// loaded (missing, not a library, or a library without the engine's entry):
// each job ends at once in exactly one completion with the preparation
// failure in the UI language, the program carries on, and after a shutdown
// jobs are refused.
#include "pins/markdown/markdown_engine_loader.h"

#include "app/text/localized_text.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QLibraryInfo>
#include <QTemporaryDir>

namespace markdown_engine_loader_test {

using namespace vex::pins;

namespace {

struct Ended {
  int completions = 0;
  bool pictureNull = false;
  qint64 pageIndex = 0, pageCount = -1;
  QString error;
};

}  // namespace

TEST(MarkdownEngineLoader, AModuleThatDoesNotLoadFailsEachJobWithThePreparationFailure) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString notALibrary = dir.filePath(QStringLiteral("vexmora-markdown-engine.so"));
  {
    QFile file(notALibrary);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a shared object\n");
  }
  // A real shared library, but not the engine's: it has no entry to resolve.
  const QString withoutEntry = QLibraryInfo::path(QLibraryInfo::LibrariesPath) + QStringLiteral("/libQt6Core.so.6");
  ASSERT_TRUE(QFile::exists(withoutEntry));
  const QStringList cases[] = {
      {dir.filePath(QStringLiteral("missing/vexmora-markdown-engine.so"))},
      {notALibrary},
      {withoutEntry},
      {dir.filePath(QStringLiteral("missing.so")), notALibrary, withoutEntry},
  };
  vex::app::setUiLanguageIsEnglish(true);
  for (const QStringList& files : cases) {
    installMarkdownRenderer(files);
    const MarkdownRendererService& service = markdownRendererService();
    ASSERT_TRUE(service.renderSource);
    for (int job = 0; job < 2; ++job) {
      Ended ended;
      const bool accepted = service.renderSource(
          QStringLiteral("# Title"), 0, nullptr,
          [&ended](const QImage& picture, qint64 pageIndex, qint64 pageCount, std::shared_ptr<VexmoraPinTextLayout>,
                   const QString& error) {
            ++ended.completions;
            ended.pictureNull = picture.isNull();
            ended.pageIndex = pageIndex;
            ended.pageCount = pageCount;
            ended.error = error;
          });
      EXPECT_TRUE(accepted) << files.join(' ').toStdString();
      EXPECT_EQ(ended.completions, 1) << files.join(' ').toStdString();
      EXPECT_TRUE(ended.pictureNull);
      EXPECT_EQ(ended.pageIndex, -1);
      EXPECT_EQ(ended.pageCount, 0);
      EXPECT_EQ(ended.error.toStdString(), "Unable to prepare local Markdown render resources");
    }
    service.shutdown();
    int late = 0;
    EXPECT_FALSE(service.renderSource(QStringLiteral("# Title"), 0, nullptr,
                                      [&late](const QImage&, qint64, qint64, std::shared_ptr<VexmoraPinTextLayout>,
                                              const QString&) { ++late; }));
    EXPECT_EQ(late, 0);
  }
  vex::app::setUiLanguageIsEnglish(false);
}

}  // namespace markdown_engine_loader_test
