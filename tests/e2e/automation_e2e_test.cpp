// Automation for real: the vexmora binary resident on a private Xvfb (without
// a window manager and under openbox); requests come from separate `vexmora`
// processes and from a vexmora:// link opened with xdg-open. The consent
// alert is answered with XTest keys, the capture's selection is dragged with
// XTest, and the results are read as a user would: files on disk, compared
// with the screen's picture, and the requesting process's exit status.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

#include "e2e/automation_e2e_fixture.h"
#include "support/slowness.h"

namespace vex::test {
namespace automation_e2e_test {
namespace {

TEST_P(AutomationEndToEnd, CaptureSavePinsListRefusalsAndQuit) {
  ASSERT_NO_FATAL_FAILURE(setPatternBackground());
  ASSERT_NO_FATAL_FAILURE(startResident());

  // A capture saved to a file: consent first, then the selection by hand.
  const QString shot = file("shot.png");
  auto capture = request({"capture", "--mode", "rect", "--output", "save", "--to", shot});
  ASSERT_NO_FATAL_FAILURE(answerConsent(true));
  EXPECT_EQ(exitStatus(*capture), 0) << capture->readAll().toStdString();
  ASSERT_TRUE(waitFor([&] { return !captureWindows().empty(); }, 30000)) << "no capture window";
  const QRect selection(QPoint(301, 187), QSize(257, 163));
  screen().movePointer(selection.x(), selection.y());
  drag(selection);
  QImage saved;
  ASSERT_TRUE(waitFor([&] { return QFileInfo::exists(shot) && saved.load(shot, "PNG"); }, 30000))
      << "no PNG at " << shot.toStdString();
  EXPECT_EQ(saved.size(), selection.size());
  const Difference difference = compareWithPattern(saved, selection.topLeft());
  EXPECT_EQ(difference.count, 0) << difference.first;
  // Ended, not only hidden: the capture hides itself while it writes the file.
  ASSERT_TRUE(waitUntilCaptureEnded()) << "the capture stayed open";

  // The capture was recorded in the history: listed into a file and saved as a copy.
  QString entryPng;
  ASSERT_TRUE(waitFor(
      [&] {
        // The entry's own PNG is named <milliseconds>_<identifier>.png.
        static const QRegularExpression stem(QStringLiteral("^[1-9][0-9]{0,17}_[0-9a-f]{32}\\.png$"));
        QStringList pngs;
        for (const QString& name : QDir(historyFolder()).entryList({QStringLiteral("*.png")}, QDir::Files))
          if (stem.match(name).hasMatch()) pngs << name;
        if (pngs.size() != 1) return false;
        entryPng = historyFolder() + QLatin1Char('/') + pngs.first();
        return true;
      },
      30000))
      << "no history entry";
  const QString identifier = QFileInfo(entryPng).completeBaseName().section(QLatin1Char('_'), 1);
  const QString historyList = file("history.json");
  auto listed = request({"history", "list", "--to", historyList});
  ASSERT_NO_FATAL_FAILURE(answerConsent(true));
  EXPECT_EQ(exitStatus(*listed), 0);
  const QByteArray historyDocument = readAll(historyList);
  EXPECT_TRUE(historyDocument.startsWith("{\"version\":1,\"items\":[{\"id\":\"" + identifier.toUtf8() + "\","))
      << historyDocument.toStdString();
  EXPECT_TRUE(historyDocument.endsWith("\"path\":\"" + entryPng.toUtf8() + "\"}]}\n")) << historyDocument.toStdString();
  const QString copy = file("copy.png");
  auto saveCopy = request({"history", "save", identifier, "--to", copy});
  ASSERT_NO_FATAL_FAILURE(answerConsent(true));
  EXPECT_EQ(exitStatus(*saveCopy), 0);
  EXPECT_EQ(readAll(copy), readAll(entryPng));
  // An existing target is never replaced: refused at once, before anyone is
  // asked, saying why (8 exits as 1).
  const QByteArray shotBytes = readAll(shot);
  auto saveOver = request({"history", "save", identifier, "--to", shot});
  EXPECT_EQ(exitStatus(*saveOver), 1);
  EXPECT_EQ(saveOver->readAll(), "vexmora: output target already exists: " + shot.toUtf8() + "\n");
  EXPECT_EQ(readAll(shot), shotBytes);

  // Deleting an entry asks for consent and then confirms the deletion itself.
  auto deleted = request({"history", "delete", identifier});
  ASSERT_NO_FATAL_FAILURE(answerConsent(true));
  ASSERT_NO_FATAL_FAILURE(answerAlert(alertTitled({QStringLiteral("Vexmora")}), true));
  EXPECT_EQ(exitStatus(*deleted), 0);
  EXPECT_TRUE(waitFor([&] { return !QFileInfo::exists(entryPng); }, 30000)) << "the entry is still there";
  // Clearing has its own confirmation; declined, it answers 5.
  auto cleared = request({"history", "clear"});
  ASSERT_NO_FATAL_FAILURE(answerConsent(true));
  ASSERT_NO_FATAL_FAILURE(answerAlert(alertTitled({QStringLiteral("Vexmora")}), false));
  EXPECT_EQ(exitStatus(*cleared), 5);

  // The saved picture pinned, and the pins listed into a file.
  auto pin = request({"pin-paths", shot});
  ASSERT_NO_FATAL_FAILURE(answerConsent(true));
  EXPECT_EQ(exitStatus(*pin), 0) << pin->readAll().toStdString();
  const QString list = file("pins.json");
  auto pins = request({"pins", "list", "--to", list});
  ASSERT_NO_FATAL_FAILURE(answerConsent(true));
  EXPECT_EQ(exitStatus(*pins), 0);
  const QByteArray document = readAll(list);
  EXPECT_TRUE(document.startsWith("{\"version\":1,\"items\":[{\"id\":\"")) << document.toStdString();
  EXPECT_EQ(document.count("\"id\":"), 1) << document.toStdString();
  EXPECT_TRUE(document.endsWith("\"mirrored\":false,\"mousePassthrough\":false}]}\n")) << document.toStdString();

  // An existing target is never replaced: refused at once (8 exits as 1).
  auto again = request({"pins", "list", "--to", list});
  EXPECT_EQ(exitStatus(*again), 1);
  EXPECT_EQ(again->readAll(), "vexmora: output target already exists: " + list.toUtf8() + "\n");
  EXPECT_EQ(readAll(list), document);

  // A declined request answers 5 and does nothing.
  const QString status = file("status.json");
  auto declined = request({"status", "--to", status});
  ASSERT_NO_FATAL_FAILURE(answerConsent(false));
  EXPECT_EQ(exitStatus(*declined), 5);
  EXPECT_FALSE(QFileInfo::exists(status));

  // A device as input is refused without asking.
  auto device = request({"ocr", "path", "/dev/zero", "--output", "text", "--to", file("zero.txt")});
  EXPECT_EQ(exitStatus(*device), 5);
  EXPECT_FALSE(QFileInfo::exists(file("zero.txt")));

  // Quitting asks, answers, then the resident ends by itself.
  auto quit = request({"quit"});
  ASSERT_NO_FATAL_FAILURE(answerConsent(true));
  EXPECT_EQ(exitStatus(*quit), 0);
  EXPECT_TRUE(waitForResidentExit(30000)) << "vexmora still runs after quit";
}

// Black text on white, large enough for the recogniser.
bool renderText(const QString& path, const QString& text) {
  QProcess render;
  render.start(QStringLiteral(TEXT_IMAGE_BINARY), {path, text});
  return render.waitForFinished(vex::test::scaledDeadline(60000)) && render.exitStatus() == QProcess::NormalExit && render.exitCode() == 0;
}

TEST_P(AutomationEndToEnd, LinkThroughXdgOpenAndTextRecognitionToFiles) {
  ASSERT_NO_FATAL_FAILURE(setPatternBackground());
  ASSERT_NO_FATAL_FAILURE(startResident());

  // vexmora:// links open this vexmora (registered in the test's own XDG folders).
  QProcess registration;
  registration.setProcessEnvironment(environment());
  registration.start(QStringLiteral(VEXMORA_SOURCE_DIR "/scripts/register-url-scheme"), {QStringLiteral(VEXMORA_BINARY)});
  ASSERT_TRUE(registration.waitForFinished(vex::test::scaledDeadline(60000)));
  ASSERT_EQ(registration.exitCode(), 0) << registration.readAll().toStdString();
  QProcessEnvironment linkEnvironment = environment();
  for (const char* name : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID"})
    linkEnvironment.remove(QLatin1String(name));
  linkEnvironment.insert(QStringLiteral("BROWSER"), QStringLiteral("false"));
  const QString capabilities = file("capabilities.json");
  QProcess link;
  link.setProcessEnvironment(linkEnvironment);
  link.start(QStringLiteral("xdg-open"), {QStringLiteral("vexmora://capabilities?to=") + capabilities});
  ASSERT_TRUE(link.waitForStarted(vex::test::scaledDeadline(10000)));
  ASSERT_NO_FATAL_FAILURE(answerConsent(true));
  ASSERT_TRUE(waitFor([&] { return QFileInfo(capabilities).size() > 0; }, 30000));
  const QByteArray written = readAll(capabilities);
  EXPECT_TRUE(written.startsWith("{\"version\":1,\"appVersion\":\"")) << written.toStdString();
  EXPECT_TRUE(written.contains("\"actionSchema\":6,\"platform\":\"Linux\",\"capabilities\":{\"capture\":true,"));
  EXPECT_TRUE(written.endsWith("\"accessibilityPermission\":true}}\n"));
  // xdg-open runs the linked vexmora to its end: the request ended by itself.
  EXPECT_TRUE(link.waitForFinished(vex::test::scaledDeadline(30000))) << "the vexmora of the link did not end";
  EXPECT_EQ(link.exitStatus(), QProcess::NormalExit);

  // Text recognition of an image file, to a text file and to a JSON document.
  const QString scan = file("scan.png");
  ASSERT_TRUE(renderText(scan, QStringLiteral("Hello Vexmora")));
  const QString text = file("scan.txt");
  auto toText = request({"ocr", "path", scan, "--output", "text", "--to", text});
  ASSERT_NO_FATAL_FAILURE(answerConsent(true));
  EXPECT_EQ(exitStatus(*toText), 0);
  ASSERT_TRUE(waitFor([&] { return QFileInfo(text).size() > 0; }, 90000)) << "no recognised text";
  const QByteArray recognised = readAll(text);
  EXPECT_TRUE(recognised.contains("Hello") && recognised.contains("Vexmora")) << recognised.toStdString();
  EXPECT_FALSE(recognised.endsWith('\n'));

  const QString json = file("scan.json");
  // The document names the image as the request gave it; the file read is the canonical one.
  const QString asTyped = homePath() + QStringLiteral("/./scan.png");
  std::unique_ptr<QProcess> toJson;
  // One recognition runs at a time: a request right after the first may be busy (3).
  ASSERT_TRUE(waitFor(
      [&] {
        toJson = request({"ocr", "path", asTyped, "--output", "json", "--to", json});
        answerConsent(true);
        return exitStatus(*toJson) == 0;
      },
      90000));
  ASSERT_TRUE(waitFor([&] { return QFileInfo(json).size() > 0; }, 90000)) << "no JSON document";
  const QByteArray document = readAll(json);
  const QByteArray head = "{\"version\":1,\"source\":\"" + asTyped.toUtf8() + "\",\"text\":\"";
  EXPECT_TRUE(document.startsWith(head)) << document.toStdString();
  EXPECT_TRUE(document.contains("Vexmora")) << document.toStdString();
  EXPECT_TRUE(document.contains(",\"regions\":[{\"text\":\"Hello\",\"line\":0,\"separator\":\"\",\"x\":0."))
      << document.toStdString();
  EXPECT_TRUE(document.endsWith("}]}\n")) << document.toStdString();

  // An interactive capture asks nothing; a request arriving while it is open
  // shows its alert with the capture out of the way, and the capture comes back.
  auto interactive = request({"capture", "--mode", "rect"});
  EXPECT_EQ(exitStatus(*interactive), 0);
  ASSERT_TRUE(waitFor([&] { return !captureWindows().empty(); }, 30000)) << "no capture window";
  const QString status = file("status.json");
  auto statusRequest = request({"status", "--to", status});
  ASSERT_TRUE(consentAlert()) << "no consent alert over the capture";
  EXPECT_TRUE(captureWindows().empty());
  ASSERT_NO_FATAL_FAILURE(answerConsent(true));
  EXPECT_EQ(exitStatus(*statusRequest), 0);
  EXPECT_TRUE(readAll(status).contains("\"captureActive\":true,")) << readAll(status).toStdString();
  ASSERT_TRUE(waitFor([&] { return !captureWindows().empty(); }, 30000)) << "the capture did not come back";
  EXPECT_TRUE(waitFor([&] { return screen().keyboardGrabbedByAnotherClient(); }, 30000));
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, AutomationEndToEnd, kAllWindowManagers, windowManagerName);

}  // namespace
}  // namespace automation_e2e_test
}  // namespace vex::test
