// Paths in texts wrap between their parts only: where the joiners go, and how
// a line of a given width breaks the text a save failure shows.

#include "app/text/path_line_breaks.h"

#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QTextLayout>

namespace vex::app {

namespace path_line_breaks_test {
namespace {

// '|' marks an invisible word joiner.
QString marked(const QString& text) { return QString(text).replace(QChar(0x2060), QLatin1Char('|')); }

TEST(PathLineBreaks, JoinsEveryPartOfAPathButAfterItsSlashes) {
  const struct {
    const char* text;
    const char* joined;
  } cases[] = {
      {"无法在 /a-b/c.d 中创建文件", "无法在 /a|-|b|/c|.|d 中创建文件"},
      {"Cannot write ~/x-y/z: No space", "Cannot write ~|/x|-|y|/z|: No space"},
      {"/p/q：没有那个文件-或目录", "/p|/q：没有那个文件-或目录"},
      {"/p/q，然后 /r", "/p|/q，然后 /r"},
      {"a/b-c and https://x-y.z/w", "a/b-c and https://x-y.z/w"},
      {"no path at all", "no path at all"},
      {"", ""},
  };
  for (const auto& c : cases) {
    const QString once = pathsBreakingOnlyBetweenParts(QString::fromUtf8(c.text));
    EXPECT_EQ(marked(once), QString::fromUtf8(c.joined)) << c.text;
    // The shown text is the same, what a copy takes is the text as given,
    // and the joiners are put in once.
    EXPECT_EQ(withoutWordJoiners(once), QString::fromUtf8(c.text));
    EXPECT_EQ(pathsBreakingOnlyBetweenParts(once), once) << c.text;
  }
}

// The lines a word-wrapping label makes of the text at `width`.
QStringList lines(const QString& text, qreal width) {
  QTextLayout layout(text, QGuiApplication::font());
  QTextOption option;
  option.setWrapMode(QTextOption::WordWrap);
  layout.setTextOption(option);
  layout.beginLayout();
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) line.setLineWidth(width);
  layout.endLayout();
  QStringList result;
  for (int i = 0; i < layout.lineCount(); ++i)
    result << text.mid(layout.lineAt(i).textStart(), layout.lineAt(i).textLength()).remove(QChar(0x2060));
  return result;
}

TEST(PathLineBreaks, ALongPathWrapsAfterASlashNeverInsideAName) {
  int argc = 1;
  char name[] = "path_line_breaks_test";
  char* argv[] = {name, nullptr};
  QGuiApplication application(argc, argv);
  const QString path = QStringLiteral("/home/someone/Pictures/Screenshots/very-long-folder-name/another.dir");
  const QString text = QStringLiteral("无法在 %1 中创建文件：没有那个文件或目录").arg(path);
  const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
  const QFontMetricsF metrics(QGuiApplication::font());
  // Narrow enough that the path takes several lines, wide enough for its longest name.
  for (const qreal width : {metrics.horizontalAdvance(QStringLiteral("very-long-folder-name/")) + 4,
                            metrics.horizontalAdvance(QStringLiteral("Pictures/Screenshots/very-long-")), qreal(260)}) {
    SCOPED_TRACE(width);
    const QStringList shown = lines(pathsBreakingOnlyBetweenParts(text), width);
    EXPECT_GT(shown.size(), 2);
    EXPECT_EQ(shown.join(QString()), text);
    // Every line that ends inside the path ends at a slash.
    qsizetype at = 0;
    for (const QString& line : shown.mid(0, shown.size() - 1)) {
      at += line.size();
      const qsizetype pathStart = text.indexOf(path), pathEnd = pathStart + path.size();
      if (at > pathStart && at < pathEnd) {
        EXPECT_EQ(text[at - 1], QLatin1Char('/')) << "a line ends in a name: " << line.toStdString();
      }
    }
    for (const QString& part : parts) EXPECT_TRUE(shown.join(QLatin1Char('\n')).contains(part)) << part.toStdString();
  }
}

}  // namespace
}  // namespace path_line_breaks_test

}  // namespace vex::app
