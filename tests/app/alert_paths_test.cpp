// Paths in an alert's detail: a name too wide for any alert is cut in its
// middle, its start and end kept; everything that fits stays as given.
#include "app/alert_titles.h"
#include "support/qt_app_fixture.h"

#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QStringList>

namespace vex::app {
namespace alert_paths_test {
namespace {

TEST(AlertPaths, ANameWiderThanTheRoomIsCutInItsMiddleKeepingItsEnd) {
  test::ensureApplication();
  const QFontMetricsF metrics(QGuiApplication::font());
  const double room = metrics.horizontalAdvance(QString(40, QLatin1Char('m')));
  const QString longName = QStringLiteral("start-") + QString(245, QLatin1Char('m')) + QStringLiteral(".png");
  const QString longFolder = QString(120, QLatin1Char('f'));
  struct Case {
    const char* what;
    QString lines;
    QStringList keptLines;  // the lines that stay as given (empty: none)
  };
  const Case cases[] = {
      {"short paths", QStringLiteral("/home/u/a.png\n/tmp/b.json"), {"/home/u/a.png", "/tmp/b.json"}},
      {"a long name", QStringLiteral("/home/u/") + longName, {}},
      {"a long folder and a long name", QStringLiteral("/") + longFolder + QStringLiteral("/") + longName, {}},
      {"one long line among short ones", QStringLiteral("/tmp/a.png\n/home/u/") + longName, {"/tmp/a.png"}},
      {"nothing", QString(), {""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QStringList given = c.lines.split(QLatin1Char('\n'));
    const QStringList shown = pathPartsElidedInTheMiddle(c.lines, metrics, room).split(QLatin1Char('\n'));
    ASSERT_EQ(shown.size(), given.size());
    for (qsizetype i = 0; i < given.size(); ++i) {
      if (c.keptLines.contains(given[i])) {
        EXPECT_EQ(shown[i], given[i]);
        continue;
      }
      const QStringList givenParts = given[i].split(QLatin1Char('/'));
      const QStringList shownParts = shown[i].split(QLatin1Char('/'));
      ASSERT_EQ(shownParts.size(), givenParts.size()) << shown[i].toStdString();
      for (qsizetype p = 0; p < givenParts.size(); ++p) {
        const QString& part = givenParts[p];
        if (metrics.horizontalAdvance(part) <= room) {
          EXPECT_EQ(shownParts[p], part);
          continue;
        }
        // Cut in the middle: the start and the end of the name stay, and it fits.
        EXPECT_TRUE(shownParts[p].contains(QChar(0x2026))) << shownParts[p].toStdString();
        EXPECT_TRUE(shownParts[p].startsWith(part.left(3))) << shownParts[p].toStdString();
        EXPECT_TRUE(shownParts[p].endsWith(part.right(3))) << shownParts[p].toStdString();
        EXPECT_LE(metrics.horizontalAdvance(shownParts[p]), room);
      }
    }
  }
}

}  // namespace
}  // namespace alert_paths_test
}  // namespace vex::app
