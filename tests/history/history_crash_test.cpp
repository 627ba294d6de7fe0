// A writer process killed in the middle of submissions: the history must list
// only complete entries, lose none that were reported complete, and the next
// clean-up must remove what the killed writer left behind.
//
// The test binary runs itself as the writer (HistoryCrash.WriterChild, which
// does nothing unless VEXMORA_HISTORY_CRASH_CHILD is set).

#include "history/capture_history.h"

#include "history_test_support.h"
#include "platform/base/main_queue.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QSet>

#include <signal.h>
#include <unistd.h>

#include <random>
#include "support/signal_process.h"
#include "support/slowness.h"

namespace history_crash_test {

using namespace vex::history;
using namespace vex::history::testing;

namespace {

// Set only in the child's environment; it makes each of the two tests skip in the process meant
// for the other.
constexpr char kChildVariable[] = "VEXMORA_HISTORY_CRASH_CHILD";

TEST(HistoryCrash, WriterChild) {
  // Without this an ordinary run of the binary would enter the event loop below and never return.
  if (!qEnvironmentVariableIsSet(kChildVariable)) GTEST_SKIP() << "runs only as the crash test's writer";
  ensureApplication();
  vex::platform::UserDefaults::resetStandard();
  VexmoraCaptureHistory store;
  unsigned seed = static_cast<unsigned>(::getpid());
  // Each finished write submits the next one, so the writer stays busy until it is killed. The
  // callbacks hold this function by reference, which works because exec() keeps the frame alive.
  std::function<void()> submitNext = [&] {
    ++seed;
    auto artifact = artifactAt(0, noiseImage(700, 500, seed));
    std::optional<vex::history::VexmoraPinContentData> content;
    QString label = QStringLiteral("图片");
    // Three kinds of entry take turns: remainder 1 adds an editable source image, 2 adds text
    // content, and 0 is a plain picture.
    if (seed % 3 == 1) {
      artifact->configureEditableSourceImage(noiseImage(300, 200, seed + 1000), QByteArray(4096, 's'),
                                             QSizeF(700, 500), 0, false);
    } else if (seed % 3 == 2) {
      content = vex::history::classifyPinText(QStringLiteral("text %1").arg(seed));
      label = QStringLiteral("文本");
    }
    const QByteArray line = "done " + artifact->identifier().toLatin1() + "\n";
    const bool accepted = store.submitArtifact(artifact, label, content, [line, &submitNext](bool ok) {
      // Written straight to the descriptor, since text in a stdio buffer would be lost with the
      // kill. Only a successful write is reported, which lets the parent treat each line as a
      // promise.
      if (ok) (void)!::write(STDOUT_FILENO, line.constData(), size_t(line.size()));
      submitNext();
    });
    // A refused submission is tried again through the main queue rather than by a direct call, so
    // the stack does not grow and the event loop can run in between.
    if (!accepted) vex::platform::dispatchToMain([&submitNext] { submitNext(); });
  };
  submitNext();
  submitNext();  // two writes in flight, as many as the store takes
  QCoreApplication::exec();  // ends when the parent kills the process
}

QSet<QString> readReported(QProcess& child, QByteArray& buffer) {
  QSet<QString> ids;
  buffer += child.readAllStandardOutput();
  for (const QByteArray& line : buffer.split('\n')) {
    // The length check drops a line that has arrived only in part; it is found on a later call,
    // because the whole buffer is split again each time. Other test output lacks the prefix.
    if (line.startsWith("done ") && line.size() == 5 + 32) ids.insert(QString::fromLatin1(line.mid(5)));
  }
  return ids;
}

TEST(HistoryCrash, KilledWriterLosesNoCompleteEntry) {
  if (qEnvironmentVariableIsSet(kChildVariable)) GTEST_SKIP();
  ensureApplication();
  TemporaryHome home;
  QSet<QString> reported;
  // A fixed seed gives the same series of delays in each run, though where the kill lands still
  // depends on the machine.
  std::mt19937 random(12345);
  int roundsWithLeftovers = 0;

  for (int round = 0; round < 5; ++round) {
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(kChildVariable, "1");
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::SeparateChannels);
    child.start(QStringLiteral("/proc/self/exe"), {QStringLiteral("--gtest_filter=HistoryCrash.WriterChild")});
    ASSERT_TRUE(child.waitForStarted(vex::test::scaledDeadline(10000)));
    QByteArray buffer;
    // From 2 in the first round to 6 in the last, so the kill comes at different depths of the
    // history.
    const int wanted = 2 + round;
    QSet<QString> done;
    while (done.size() < wanted) {
      ASSERT_TRUE(child.waitForReadyRead(vex::test::scaledDeadline(20000))) << "the writer reported too little";
      done = readReported(child, buffer);
    }
    // Somewhere inside a later write: encoding, a temporary file, or a rename.
    ::usleep(static_cast<useconds_t>(std::uniform_int_distribution<int>(0, 120000)(random)));
    // SIGKILL cannot be caught, so the writer gets no chance to tidy up.
    vex::test::signalProcess(child.processId(), SIGKILL);
    ASSERT_TRUE(child.waitForFinished(vex::test::scaledDeadline(10000)));
    // Reports written just before the kill may still be in the pipe, so the output is read once
    // more.
    done = readReported(child, buffer);
    // Collected over all rounds: a later crash must not lose an earlier round's entries either.
    reported.unite(done);

    const QStringList names = QDir(home.historyFolder()).entryList(QDir::Files);
    for (const QString& name : names) {
      if (name.endsWith(".tmp")) {
        // Counted once a round and only printed at the end, since a kill may happen to fall
        // between writes.
        ++roundsWithLeftovers;
        break;
      }
    }

    // What a reader sees right after the crash, before any clean-up.
    vex::platform::UserDefaults::resetStandard();
    ::setenv("VEXMORA_SELF_TEST", "1", 1);  // no folder preparation: look, do not touch
    // The variable is set only around this constructor; left in place, it would pass to the next
    // round's writer through systemEnvironment().
    VexmoraCaptureHistory reader;
    ::unsetenv("VEXMORA_SELF_TEST");
    const auto entries = reader.enumerateEntriesWithLimit(std::numeric_limits<uint64_t>::max());
    QSet<QString> listed;
    for (const auto& entry : entries) {
      listed.insert(entry.identifier);
      ASSERT_TRUE(reader.loadArtifactWithIdentifier(entry.identifier))
          << "listed but incomplete: " << entry.identifier.toStdString();
      if (entry.typeLabel == QStringLiteral("文本")) {
        EXPECT_TRUE(reader.loadPinContentWithIdentifier(entry.identifier));
      }
    }
    // The reverse is not required: an entry may be complete although the writer died before
    // reporting it.
    for (const QString& id : reported) EXPECT_TRUE(listed.contains(id)) << "lost " << id.toStdString();
  }

  vex::platform::UserDefaults::resetStandard();
  VexmoraCaptureHistory store;
  // Runs before the listing, so the stems below describe the entries that survived the clean-up.
  store.cleanupHistory();
  const auto entries = store.enumerateEntriesWithLimit(std::numeric_limits<uint64_t>::max());
  QSet<QString> stems;
  QSet<QString> listed;
  for (const auto& entry : entries) {
    listed.insert(entry.identifier);
    // An entry's files share the name "milliseconds_identifier" and differ after the first dot.
    stems.insert(QString::number(entry.createdUnixMilliseconds) + "_" + entry.identifier);
  }
  for (const QString& id : reported) EXPECT_TRUE(listed.contains(id)) << "lost " << id.toStdString();
  for (const QString& name : QDir(home.historyFolder()).entryList(QDir::Files)) {
    EXPECT_FALSE(name.endsWith(".tmp")) << name.toStdString();
    // section() keeps what stands before the first dot: "1700_ab.x.y" gives "1700_ab". A file
    // whose stem matches no listed entry is a remnant of a killed write.
    EXPECT_TRUE(stems.contains(name.section('.', 0, 0))) << "leftover " << name.toStdString();
  }
  std::printf("crash rounds with leftover temporary files: %d of 5; entries kept: %lld\n",
              roundsWithLeftovers, static_cast<long long>(entries.size()));
}

}  // namespace

}  // namespace history_crash_test
