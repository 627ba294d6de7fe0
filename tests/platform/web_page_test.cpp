// Opening a web page through the desktop's opener (xdg-open), with stand-in
// openers on PATH: a page that cannot open is reported, at once when there
// is no opener and afterwards when it found no browser, but not when the
// application quits while the opener still runs.
#include "platform/desktop/file_manager.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <sys/stat.h>

namespace web_page_test {

namespace {

QCoreApplication& application() {
  static int argc = 1;
  static char name[] = "web_page_test";
  static char* argv[] = {name, nullptr};
  static QCoreApplication* app = new QCoreApplication(argc, argv);
  return *app;
}

// Runs the events until `done` or 20 s; whether it came.
bool waitFor(const std::function<bool()>& done) {
  QElapsedTimer clock;
  clock.start();
  while (!done() && clock.elapsed() < 20000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QThread::msleep(5);
  }
  return done();
}

TEST(WebPage, APageThatCannotOpenIsReported) {
  application();
  const QByteArray path = qgetenv("PATH");
  struct Case {
    const char* name;
    const char* opener;  // the stand-in xdg-open's script; none: no opener at all
    bool started;
    bool failed;
  } cases[] = {
      {"no opener", nullptr, false, false},
      {"no browser", "exit 3", true, true},
      {"killed", "kill -9 $$", true, true},
      {"opened", "exit 0", true, false},
  };
  for (const Case& c : cases) {
    QTemporaryDir bin;
    ASSERT_TRUE(bin.isValid());
    const QString asked = bin.filePath(QStringLiteral("asked"));
    if (c.opener) {
      QFile script(bin.filePath(QStringLiteral("xdg-open")));
      ASSERT_TRUE(script.open(QIODevice::WriteOnly));
      script.write("#!/bin/sh\nprintf '%s' \"$1\" > '" + asked.toUtf8() + "'\n" + c.opener + "\n");
      script.close();
      ::chmod(QFile::encodeName(script.fileName()).constData(), 0700);
    }
    qputenv("PATH", QFile::encodeName(bin.path()));
    bool failed = false;
    const QUrl url(QStringLiteral("https://vexmora.example/legal?page=terms&x=1"));
    const bool started = vex::platform::openWebPage(url, [&failed] { failed = true; });
    qputenv("PATH", path);
    EXPECT_EQ(started, c.started) << c.name;
    // Every opener has ended and gone once none is left.
    EXPECT_TRUE(waitFor([] { return QCoreApplication::instance()->findChildren<QProcess*>().isEmpty(); })) << c.name;
    EXPECT_EQ(failed, c.failed) << c.name;
    if (c.opener) {
      QFile written(asked);
      ASSERT_TRUE(written.open(QIODevice::ReadOnly)) << c.name;
      EXPECT_EQ(written.readAll(), url.toString(QUrl::FullyEncoded).toUtf8()) << c.name << ": the address is one argument";
    }
  }
}

// Without a desktop the opener runs the browser itself and ends with it. At
// quit the application deletes an opener that still runs, which kills it:
// whoever asked may be gone by then, and that end says nothing of the page.
TEST(WebPage, AnOpenerStillRunningAtQuitReportsNothing) {
  application();
  QTemporaryDir bin;
  ASSERT_TRUE(bin.isValid());
  QFile script(bin.filePath(QStringLiteral("xdg-open")));
  ASSERT_TRUE(script.open(QIODevice::WriteOnly));
  // PATH holds only the stand-in: the sleep is named in full.
  script.write("#!/bin/sh\nexec /bin/sleep 60\n");
  script.close();
  ::chmod(QFile::encodeName(script.fileName()).constData(), 0700);
  const QByteArray path = qgetenv("PATH");
  qputenv("PATH", QFile::encodeName(bin.path()));
  bool failed = false;
  const bool started =
      vex::platform::openWebPage(QUrl(QStringLiteral("https://vexmora.example/legal")), [&failed] { failed = true; });
  qputenv("PATH", path);
  ASSERT_TRUE(started);
  QTimer::singleShot(0, QCoreApplication::instance(), [] { QCoreApplication::quit(); });
  QCoreApplication::exec();
  // What the application's end does to its children.
  const QList<QProcess*> running = QCoreApplication::instance()->findChildren<QProcess*>();
  ASSERT_EQ(running.size(), 1);
  delete running.front();
  EXPECT_FALSE(failed);
}

}  // namespace

}  // namespace web_page_test
