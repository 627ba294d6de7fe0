/*
 * Drives the capture history store against a temporary home and checks both what its calls answer
 * and which files they leave on disk. An artifact goes in by submitArtifact, which queues the
 * write and reports through a completion, or by persistArtifact, which answers once the write is
 * settled. An entry is a set of sibling files sharing one stem, with .meta and .png at its core;
 * many tests damage or remove one sibling and see what listing, loading and clean-up make of the
 * rest. Queued work must be waited for, by its completion or waitUntilIdle(), before the disk is
 * read. The tests at the end hold up or break a queued write through a probe.
 */
#include "history/capture_history.h"

#include "history_test_support.h"
#include "platform/data/property_list.h"
#include "platform/base/system_log.h"
#include "platform/data/user_defaults.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <chrono>
#include <thread>
#include <clocale>
#include <mutex>
#include "support/slowness.h"

namespace capture_history_test {

using namespace vex::history;
using namespace vex::history::testing;
using vex::capture::VexmoraCaptureArtifact;

namespace {

// Gives a test a fresh home folder and a running store on it, and collects the log lines written
// meanwhile. Tests that need a restart reset store_ and build a new one on the same home.
class HistoryStore : public ::testing::Test {
 protected:
  // The sink goes in before the store is built, so lines logged during the store's start are
  // collected too.
  void SetUp() override {
    ensureApplication();
    vex::platform::setLogSink([this](std::string_view line) {
      // The store does work on its own queue, so a line can arrive while the test thread is
      // searching logs_.
      std::lock_guard<std::mutex> guard(logMutex_);
      logs_.push_back(std::string(line));
    });
    store_ = std::make_unique<VexmoraCaptureHistory>();
    // The start's look for damaged meta files is done before a test writes any.
    store_->waitUntilIdle();
  }
  // The store stops first and the sink goes last: the sink captures this fixture, and a line
  // logged during shutdown still needs logs_ and its mutex alive.
  void TearDown() override {
    store_->shutdown();
    store_.reset();
    vex::platform::setLogSink({});
  }

  QString folder() const { return home_.historyFolder(); }
  QString file(const QString& name) const { return folder() + "/" + name; }
  // The file name shared by an entry's siblings, built from creation time and identifier. Tests
  // append a suffix such as ".meta" to reach one file of the set.
  static QString stemOf(const VexmoraCaptureArtifact::Pointer& a) {
    return QString::fromStdString(makeHistoryStem(a->captureMetadata().createdUnixMilliseconds,
                                                  a->captureMetadata().identifier));
  }
  // Writes without going through submitArtifact and its gates, and returns the writer's own
  // answer, so the files can be inspected straight after. Passing the current generation matters:
  // the writer refuses another one, as WriterRefusals shows.
  bool persist(const VexmoraCaptureArtifact::Pointer& a, const QString& label = "图片",
               const std::optional<vex::history::VexmoraPinContentData>& content = std::nullopt) {
    return store_->persistArtifact(a, label, content, store_->currentGeneration());
  }
  // Hidden is needed for the marker file, whose name starts with a dot, and System for FIFOs and
  // broken links. The order is by name, which the expected lists in the tests rely on.
  QStringList files() const {
    return QDir(folder()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
  }
  // The ASSERT needs a void function and leaves only this helper, so a failed open is recorded
  // while the calling test runs on. The bytes are flushed when the file object goes out of scope,
  // before the caller continues.
  static void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
  }
  // Gives the same empty array for a file that cannot be opened and for an empty one; a test that
  // must tell them apart asks QFile::exists.
  static QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  // Searches everything logged since SetUp, so a test that repeats a step needs text unique to
  // that step, such as a stem.
  bool logged(const std::string& part) {
    std::lock_guard<std::mutex> guard(logMutex_);
    for (const auto& line : logs_) {
      if (line.find(part) != std::string::npos) return true;
    }
    return false;
  }

  // Declared before store_, so it is destroyed after it and the folder outlives the store.
  TemporaryHome home_;
  std::unique_ptr<VexmoraCaptureHistory> store_;
  // This mutex and logs_ are declared after store_ and so are destroyed before it, which is why
  // TearDown resets the store by hand instead of leaving it to the destructor.
  std::mutex logMutex_;
  std::vector<std::string> logs_;
};

// The mask 0777 leaves only the permission bits, so 0700 means the owner alone may enter. The
// parent data folder is held to the same rule as the history folder.
TEST_F(HistoryStore, CreatesPrivateFolderWithMarker) {
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(folder()).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(::stat(QFile::encodeName(home_.path() + "/data/Vexmora").constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(readFile(file(".editable-schema-2")), QByteArray("1\n"));
  EXPECT_EQ(store_->historyDirectoryURL(), QUrl::fromLocalFile(folder() + "/"));
  EXPECT_FALSE(store_->usesCustomHistoryDirectory());
}

// Follows one entry with all its optional parts from submission to disk and back. The text content
// brings .content and .search, the editable document brings .edit and .source.png, and the marker
// makes seven files in all.
TEST_F(HistoryStore, SubmitWritesCompleteEntryAndLoadsItBack) {
  auto a = VexmoraCaptureArtifact::initWithImage(noiseImage(64, 48), 1, 4, QRectF(5, 6, 32, 24), 0x5);
  ASSERT_TRUE(a);
  QByteArray state("editable-state-bytes");
  ASSERT_TRUE(a->configureEditableSourceImage(flatImage(30, 20), state, QSizeF(32, 24), 4, true));
  auto content = vex::history::classifyPinText("hello **there**");
  // The value -1 stands for a completion that has not run yet, which keeps it apart from a
  // reported failure, 0. The lambda writes to this local, so the test has to wait for it before
  // returning.
  std::atomic<int> result{-1};
  ASSERT_TRUE(store_->submitArtifact(a, "文本", content, [&](bool ok) { result = ok; }));
  ASSERT_TRUE(spinUntil([&] { return result != -1; }));
  EXPECT_EQ(result, 1);

  const QString stem = stemOf(a);
  EXPECT_EQ(files(), QStringList({".editable-schema-2", stem + ".content", stem + ".edit", stem + ".meta",
                                  stem + ".png", stem + ".search", stem + ".source.png"}));
  // No search text was attached, so the search file falls back to the content's source text.
  EXPECT_EQ(readFile(file(stem + ".search")), QByteArray("hello **there**"));

  auto entries = store_->entriesWithLimit(10);
  ASSERT_EQ(entries.size(), 1);
  EXPECT_EQ(entries[0].identifier, a->identifier());
  EXPECT_EQ(entries[0].typeLabel, "文本");
  EXPECT_EQ(entries[0].createdUnixMilliseconds, a->captureMetadata().createdUnixMilliseconds);
  EXPECT_EQ(entries[0].imagePath(), file(stem + ".png"));
  EXPECT_TRUE(store_->hasAnyEntry());

  auto loaded = store_->loadArtifactWithIdentifier(a->identifier());
  ASSERT_TRUE(loaded);
  const auto& m = loaded->captureMetadata();
  // A reload does not restore how the picture was captured: the source becomes the reloaded
  // marker, the mode -1 and the flags 0. The marker source is what lets submitArtifact refuse the
  // artifact further down.
  EXPECT_EQ(m.source, vex::capture::kArtifactSourceReloaded);
  EXPECT_EQ(m.captureMode, -1);
  EXPECT_EQ(m.flags, 0u);
  EXPECT_EQ(m.persistenceState, 2);
  EXPECT_EQ(QString::fromStdString(m.persistedPathUtf8), file(stem + ".png"));
  EXPECT_EQ(m.sourceRect.coordinateSpace, vex::capture::kSourceRectImagePixels);
  // The source rectangle now describes the image in its own pixels: 64 is the image's width, not
  // the 32 of the rectangle given at creation.
  EXPECT_EQ(m.sourceRect.width, 64);
  EXPECT_EQ(loaded->image(), a->image());  // lossless round trip
  EXPECT_TRUE(loaded->hasEditableDocument());
  EXPECT_EQ(*loaded->editableState(), state);
  EXPECT_EQ(loaded->editableCaptureMode(), 4);
  EXPECT_TRUE(loaded->horizontalLongCapture());
  EXPECT_EQ(loaded->editorViewportSize(), QSizeF(32, 24));
  EXPECT_EQ(loaded->editableSourceImage().size(), QSize(30, 20));

  auto loadedContent = store_->loadPinContentWithIdentifier(a->identifier());
  ASSERT_TRUE(loadedContent);
  EXPECT_EQ(loadedContent->sourceText, "hello **there**");
  EXPECT_EQ(store_->searchTextForIdentifier(a->identifier()), QString("hello **there**"));

  // A reloaded artifact is refused, so pinning an entry does not duplicate it.
  EXPECT_FALSE(store_->submitArtifact(loaded));
  // Identifiers are compared as written; the upper-case spelling finds nothing.
  EXPECT_FALSE(store_->loadArtifactWithIdentifier(a->identifier().toUpper()));
  EXPECT_FALSE(store_->loadPinContentWithIdentifier("xyz"));
}

// Checks the conditions under which a submission is turned away before anything is queued.
// Captures and clipboard artifacts each have a switch of their own, while pausing stops both.
TEST_F(HistoryStore, SubmissionGates) {
  // Makes a new artifact at each call, so no submission here is refused or merged for being a
  // repeat of an earlier one.
  auto a = [] { return artifactAt(0, flatImage(8, 8)); };
  EXPECT_FALSE(store_->submitArtifact(nullptr));
  EXPECT_FALSE(store_->submitArtifact(a(), ""));
  // A label must have 1 to 16 characters: the empty one and 17 are refused, 16 is taken.
  EXPECT_FALSE(store_->submitArtifact(a(), QString(17, 'x')));
  EXPECT_TRUE(store_->submitArtifact(a(), QString(16, 'x')));
  store_->waitUntilIdle();

  store_->setEnabled(false);
  store_->setClipboardHistoryEnabled(true);
  // Captures are off while the clipboard switch is on, so the same kind of artifact is refused by
  // one entrance and taken by the other.
  EXPECT_FALSE(store_->submitArtifact(a()));
  EXPECT_TRUE(store_->submitClipboardArtifact(a(), "图片", std::nullopt));
  store_->waitUntilIdle();
  store_->setPaused(true);
  EXPECT_FALSE(store_->submitClipboardArtifact(a(), "图片", std::nullopt));
  store_->setEnabled(true);
  // Enabled again but still paused: the pause wins over the switch.
  EXPECT_FALSE(store_->submitArtifact(a()));
  store_->setPaused(false);
  store_->setClipboardHistoryEnabled(false);
  EXPECT_FALSE(store_->submitClipboardArtifact(a(), "图片", std::nullopt));

  ::setenv("VEXMORA_SELF_TEST", "pins", 1);
  // While this variable is set, both submissions and search texts are refused, although the
  // history is enabled and not paused.
  EXPECT_FALSE(store_->submitArtifact(a()));
  EXPECT_FALSE(store_->attachSearchText("x", a()->identifier()));
  ::unsetenv("VEXMORA_SELF_TEST");
  store_->waitUntilIdle();
  // The two are the capture with the 16-character label and the one clipboard artifact accepted;
  // the refused calls left nothing behind.
  EXPECT_EQ(store_->entriesWithLimit(100).size(), 2);
}

TEST_F(HistoryStore, AThirdSubmissionWhileTwoArePendingIsTakenAndWritten) {
  // Noise does not compress: each write takes long enough for the third
  // submission to arrive while the first two are still pending.
  const QImage big = noiseImage(1600, 1200);
  // Two counters, because a completion also runs for a failed write: done tells that all three
  // have answered, written how many of them succeeded.
  std::atomic<int> done{0}, written{0};
  auto count = [&](bool ok) {
    ++done;
    written += ok;
  };
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(store_->submitArtifact(artifactAt(0, big), "图片", std::nullopt, count)) << "submission " << i;
  }
  // The completions hold references to the counters, so the test stays until the third has run.
  // Three large pictures need a longer deadline than the default.
  ASSERT_TRUE(spinUntil([&] { return done == 3; }, 30000));
  EXPECT_EQ(written, 3);
  EXPECT_EQ(store_->entriesWithLimit(10).size(), 3);
}

// The large first picture keeps the queue occupied, so the small second one is still waiting when
// the clear comes. Its completion must run all the same, with false.
TEST_F(HistoryStore, ClearDropsWritesNotYetStarted) {
  std::atomic<int> first{-1}, second{-1};
  ASSERT_TRUE(store_->submitArtifact(artifactAt(0, noiseImage(1600, 1200)), "图片", std::nullopt,
                                     [&](bool ok) { first = ok; }));
  ASSERT_TRUE(store_->submitArtifact(artifactAt(0, flatImage(4, 4)), "图片", std::nullopt,
                                     [&](bool ok) { second = ok; }));
  HistoryError error;
  EXPECT_TRUE(store_->clearHistory(&error)) << error.message.toStdString();
  // Only the second result is checked: the first write may have been under way when the clear
  // arrived, so either answer is acceptable for it. What counts is that no entry is left from
  // either.
  ASSERT_TRUE(spinUntil([&] { return first != -1 && second != -1; }));
  EXPECT_EQ(second, 0);
  EXPECT_TRUE(store_->entriesWithLimit(10).isEmpty());
  // The marker went with the clear and comes back at the next preparation.
  EXPECT_FALSE(QFile::exists(file(".editable-schema-2")));
  // Asking for the folder with creation allowed prepares it again and writes the marker.
  EXPECT_FALSE(store_->historyDirectoryCreatingIfNeeded(true).isEmpty());
  EXPECT_TRUE(QFile::exists(file(".editable-schema-2")));
}

// A file belongs to the history only if its name is a stem of digits, an underscore and the
// identifier, followed by a known suffix. The "abc_" file fails on the digits and stays, as do the
// other user files; the leftover temporary file of a real stem goes.
TEST_F(HistoryStore, ClearRemovesOnlyEntryFiles) {
  auto a = artifactAt(0, flatImage(4, 4));
  ASSERT_TRUE(persist(a));
  const QString stem = stemOf(a);
  writeFile(file(stem + ".source.png.tmp"), "x");
  writeFile(file(stem + ".search"), "x");
  writeFile(file("notes.txt"), "mine");
  writeFile(file("abc_0123456789abcdef0123456789abcdef.png"), "mine");
  writeFile(file(".hidden"), "mine");
  HistoryError error;
  ASSERT_TRUE(store_->clearHistory(&error));
  EXPECT_EQ(files(), QStringList({".hidden", "abc_0123456789abcdef0123456789abcdef.png", "notes.txt"}));
}

// A search text can arrive before or after its entry is written, since nothing ties the two in
// time; both orders must end with the attached text in the .search file.
TEST_F(HistoryStore, SearchTextAttachedBeforeAndAfterTheWrite) {
  auto a = artifactAt(0, flatImage(4, 4));
  // Attached while the entry does not exist yet: kept for its write.
  EXPECT_TRUE(store_->attachSearchText("识别的文字", a->identifier()));
  auto content = vex::history::classifyPinText("source text");
  ASSERT_TRUE(persist(a, "文本", content));
  // The attached text wins over "source text", which would have been the search text without it.
  EXPECT_EQ(store_->searchTextForIdentifier(a->identifier()), QString("识别的文字"));
  // Attached afterwards: replaces the file on the history queue.
  EXPECT_TRUE(store_->attachSearchText("later", a->identifier()));
  store_->waitUntilIdle();
  EXPECT_EQ(store_->searchTextForIdentifier(a->identifier()), QString("later"));
  // An empty text is refused rather than taken as a request to remove the stored one.
  EXPECT_FALSE(store_->attachSearchText("", a->identifier()));
  EXPECT_FALSE(store_->attachSearchText("x", ""));

  // Long texts are cut at a character boundary within 65536 bytes.
  const auto entry = *store_->entryForIdentifier(a->identifier());
  EXPECT_TRUE(store_->writeSearchText(QString(70000, 'a'), entry.imageURL));
  // One byte for each letter: 70000 bytes are cut to exactly 65536.
  EXPECT_EQ(store_->searchTextForEntry(entry)->size(), 65536);
  EXPECT_TRUE(store_->writeSearchText(QString(30000, QChar(0x4E2D)), entry.imageURL));
  // This character takes three bytes in UTF-8. 65536 / 3 leaves 21845 whole characters, 65535
  // bytes; one more byte would split the next character.
  EXPECT_EQ(store_->searchTextForEntry(entry)->size(), 21845);
  EXPECT_FALSE(store_->writeSearchText("x", QUrl()));
  // No temporary search file is left behind.
  for (const QString& name : files()) EXPECT_FALSE(name.endsWith(".tmp")) << name.toStdString();
}

// Writing an artifact whose entry exists answers true but leaves the entry alone: the new label
// and content are dropped, and only the search text is taken over from them.
TEST_F(HistoryStore, SameArtifactTwiceOnlyRewritesSearchText) {
  auto a = artifactAt(0, flatImage(4, 4));
  ASSERT_TRUE(persist(a, "图片"));
  const QString meta = file(stemOf(a) + ".meta");
  const QByteArray before = readFile(meta);
  store_->attachSearchText("second time", a->identifier());  // entry exists: written by the queue
  store_->waitUntilIdle();
  EXPECT_EQ(readFile(file(stemOf(a) + ".search")), QByteArray("second time"));
  ASSERT_TRUE(persist(a, "文本", vex::history::classifyPinText("other")));
  EXPECT_EQ(readFile(meta), before);  // still "type=图片"
  EXPECT_FALSE(QFile::exists(file(stemOf(a) + ".content")));
  EXPECT_EQ(readFile(file(stemOf(a) + ".search")), QByteArray("other"));
}

TEST_F(HistoryStore, FailedMetaWriteLeavesNoImage) {
  auto a = artifactAt(0, flatImage(4, 4));
  // A directory sits where the meta file should go. A file cannot be renamed over a directory, so
  // the write fails at that step, whatever user runs the test.
  ASSERT_TRUE(QDir(folder()).mkdir(stemOf(a) + ".meta"));  // the rename into place fails
  EXPECT_FALSE(persist(a));
  // A picture without its meta file would not list, so the failed write has to take back the image
  // as well as both temporary files.
  EXPECT_FALSE(QFile::exists(file(stemOf(a) + ".png")));
  EXPECT_FALSE(QFile::exists(file(stemOf(a) + ".png.tmp")));
  EXPECT_FALSE(QFile::exists(file(stemOf(a) + ".meta.tmp")));
  EXPECT_TRUE(logged("[Vexmora] 写入截图历史失败: "));
}

// The same artifact is used throughout and the refused calls come first. Had one of them left an
// entry, the successful write at the end would count as a repeat and the file count would not fit.
TEST_F(HistoryStore, WriterRefusals) {
  auto a = artifactAt(0, flatImage(4, 4));
  EXPECT_FALSE(store_->persistArtifact(a, "图片", std::nullopt, store_->currentGeneration() + 1));
  // The meta file holds one key=value pair on a line, so a line break in the label would start a
  // line of its own.
  EXPECT_FALSE(persist(a, "a\nb"));
  vex::history::VexmoraPinContentData broken;
  broken.kind = vex::history::kPinContentText;
  broken.sourceText = "#fff";  // would classify as a colour: cannot be stored as text
  EXPECT_FALSE(persist(a, "文本", broken));
  vex::history::VexmoraPinContentData image;  // kind 0: no content file, still written
  EXPECT_TRUE(persist(a, "图片", image));
  EXPECT_FALSE(QFile::exists(file(stemOf(a) + ".content")));
  EXPECT_EQ(files().size(), 3);  // marker, meta, png
}

// The editable source and the edit file count as a pair. Both present gives an editable artifact,
// neither gives a plain one, and one without the other makes the load fail instead of quietly
// losing the editable part.
TEST_F(HistoryStore, LoadRulesForEditablePairs) {
  // Writes a full entry and then deletes the halves the caller does not want, which leaves the
  // meta file and the picture as the store wrote them.
  auto make = [&](bool source, bool edit) {
    auto a = artifactAt(0, flatImage(6, 6));
    a->configureEditableSourceImage(flatImage(3, 3), QByteArray("s"), QSizeF(6, 6), 0, false);
    EXPECT_TRUE(persist(a));
    if (!source) QFile::remove(file(stemOf(a) + ".source.png"));
    if (!edit) QFile::remove(file(stemOf(a) + ".edit"));
    return a;
  };
  EXPECT_TRUE(store_->loadArtifactWithIdentifier(make(true, true)->identifier()));
  auto plain = store_->loadArtifactWithIdentifier(make(false, false)->identifier());
  ASSERT_TRUE(plain);
  EXPECT_FALSE(plain->hasEditableDocumentState());
  EXPECT_FALSE(store_->loadArtifactWithIdentifier(make(false, true)->identifier()));
  EXPECT_FALSE(store_->loadArtifactWithIdentifier(make(true, false)->identifier()));

  // Replaces the edit file with a valid one that differs only in the given keys, so the answer
  // depends on that change alone. An invalid QVariant removes its key, which is how the "missing"
  // cases are made.
  auto editWith = [&](QVariantMap changes) {
    auto a = make(true, true);
    QVariantMap edit{{"schema", 1}, {"viewportWidth", 6.0}, {"viewportHeight", 6.0}, {"captureMode", 2},
                     {"horizontalLongCapture", false}, {"state", QByteArray("s")}};
    for (auto it = changes.begin(); it != changes.end(); ++it) {
      if (it.value().isValid()) edit.insert(it.key(), it.value());
      else edit.remove(it.key());
    }
    writeFile(file(stemOf(a) + ".edit"), *vex::platform::writeBinaryPropertyList(edit));
    return store_->loadArtifactWithIdentifier(a->identifier()) != nullptr;
  };
  // The first case changes nothing and must load; without it the refusals could all come from a
  // mistake in the replacement file. A viewport side given as an integer is accepted like a
  // floating-point one, but a string for the state is not.
  struct Case { const char* name; QVariantMap changes; bool loads; } cases[] = {
      {"as written", {}, true},
      {"capture mode 3", {{"captureMode", 3}}, false},
      {"capture mode 4", {{"captureMode", 4}}, true},
      {"capture mode -1", {{"captureMode", -1}}, false},
      {"schema 2", {{"schema", 2}}, false},
      {"schema missing", {{"schema", QVariant()}}, false},
      {"viewport 0.5", {{"viewportWidth", 0.5}}, false},
      {"viewport integer", {{"viewportHeight", 9}}, true},
      {"state as string", {{"state", "s"}}, false},
      {"state missing", {{"state", QVariant()}}, false},
      {"empty state", {{"state", QByteArray()}}, true},
  };
  for (const auto& c : cases) EXPECT_EQ(editWith(c.changes), c.loads) << c.name;

  auto a = make(true, true);
  writeFile(file(stemOf(a) + ".edit"), "not a property list");
  EXPECT_FALSE(store_->loadArtifactWithIdentifier(a->identifier()));
  auto b = make(true, true);
  writeFile(file(stemOf(b) + ".source.png"), "not a png");
  EXPECT_FALSE(store_->loadArtifactWithIdentifier(b->identifier()));
  auto c = artifactAt(0, flatImage(6, 6));
  ASSERT_TRUE(persist(c));
  writeFile(file(stemOf(c) + ".png"), "truncated");
  // Listing checks the set without decoding the picture, so an entry can be listed and still fail
  // to load.
  EXPECT_TRUE(store_->entryForIdentifier(c->identifier()));  // listed: the meta is fine
  EXPECT_FALSE(store_->loadArtifactWithIdentifier(c->identifier()));
}

// Puts sets with different defects beside one good entry. Listing must pass over them, and reading
// must not change the folder.
TEST_F(HistoryStore, ListingRejectsBadSetsWithoutDeletingThem) {
  auto good = artifactAt(1000, flatImage(4, 4));
  ASSERT_TRUE(persist(good));
  // Writes a proper entry and then overwrites its meta file, so the meta text is the only thing
  // wrong with the set.
  auto entryFiles = [&](const QString& meta) {
    auto a = artifactAt(2000, flatImage(4, 4));
    EXPECT_TRUE(persist(a));
    writeFile(file(stemOf(a) + ".meta"), meta.toUtf8());
    return a;
  };
  entryFiles("schema=1\n");                                    // missing keys
  entryFiles(QString(4097, 'x'));                               // oversized
  auto symlinked = artifactAt(3000, flatImage(4, 4));
  ASSERT_TRUE(persist(symlinked));
  // The picture itself stays intact behind the link, so the refusal can only come from its being a
  // symbolic link.
  QFile::rename(file(stemOf(symlinked) + ".png"), file("elsewhere.bin"));
  ASSERT_TRUE(QFile::link(file("elsewhere.bin"), file(stemOf(symlinked) + ".png")));
  auto fifo = artifactAt(4000, flatImage(4, 4));
  ASSERT_TRUE(persist(fifo));
  QFile::remove(file(stemOf(fifo) + ".meta"));
  // Opening a FIFO for reading normally blocks until a writer appears, so a reader that opened the
  // file without checking its type would hang the test here.
  ASSERT_EQ(::mkfifo(QFile::encodeName(file(stemOf(fifo) + ".meta")).constData(), 0600), 0);
  // Counted after the damage is done, links and FIFO included, so that the comparison at the end
  // shows whether reading removed or added a file.
  const int before = files().size();

  auto entries = store_->entriesWithLimit(100);
  ASSERT_EQ(entries.size(), 1);  // and the FIFO did not block the reader
  EXPECT_EQ(entries[0].identifier, good->identifier());
  EXPECT_FALSE(store_->entryIfValidImageURL(QUrl::fromLocalFile(file(stemOf(symlinked) + ".png"))));
  EXPECT_TRUE(store_->entryIfValidImageURL(QUrl::fromLocalFile(file(stemOf(good) + ".png"))));
  // The files of one set are not interchangeable: the URL must name the picture, and the meta file
  // of the same good entry is refused.
  EXPECT_FALSE(store_->entryIfValidImageURL(QUrl::fromLocalFile(file(stemOf(good) + ".meta"))));
  EXPECT_EQ(files().size(), before);  // readers never repair or delete
}

// Separates three groups: a live entry, remains that carry a valid stem, and files that merely
// look similar. The remains go; the other two groups stay.
TEST_F(HistoryStore, CleanupRemovesLeftoversAndKeepsUserFiles) {
  auto a = artifactAt(0, flatImage(4, 4));
  ASSERT_TRUE(persist(a));
  const QString stem = stemOf(a);
  // A well-formed stem without a picture. Its .meta and .search have nothing to belong to and are
  // removed.
  const QString orphan = "1700000000000_aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa";
  writeFile(file(stem + ".png.tmp"), "x");
  // The suffix is in capitals on purpose: a temporary file of a known stem is removed whatever the
  // case of its suffix.
  writeFile(file(stem + ".SEARCH.tmp"), "x");
  writeFile(file(stem + ".source.png.tmp"), "x");
  writeFile(file(stem + ".source.png"), "x");  // half an editable pair: the entry still lists
  writeFile(file(orphan + ".meta"), "x");
  writeFile(file(orphan + ".search"), "x");
  writeFile(file("notes.txt"), "mine");
  writeFile(file("abc_0123456789abcdef0123456789abcdef.png"), "mine");
  // Capital hex digits do not form a valid identifier, so this counts as the user's file although
  // it ends in .meta.
  writeFile(file("12_0123456789ABCDEF0123456789ABCDEF.meta"), "mine");
  store_->cleanupHistory();
  EXPECT_EQ(files(), QStringList({".editable-schema-2", "12_0123456789ABCDEF0123456789ABCDEF.meta",
                                  stem + ".meta", stem + ".png", stem + ".source.png",
                                  "abc_0123456789abcdef0123456789abcdef.png", "notes.txt"}));
}

// A damaged meta file never costs the user the picture: the clean-up gives
// the set a new meta file from the PNG and the stem, and the PNG, the
// editable source and the edit file stay as they were.
TEST_F(HistoryStore, CleanupRebuildsADamagedMetaFileAndKeepsThePicture) {
  // Each row damages a fresh entry labelled 截图. Where the file is cut, empty or gone, the label is
  // lost and the rebuilt entry gets 图片; where one value is out of range but the label is still
  // there, 截图 is kept. In "cut inside a number" the 12 characters kept are "pixelWidth=" (11) and
  // one digit, so the file ends in the plausible but wrong width 3.
  struct Case {
    const char* damage;
    std::function<QByteArray(const QByteArray& meta)> damaged;  // empty: the meta file goes
    const char* type;  // the label the rebuilt entry lists with
  } cases[] = {
      {"cut short", [](const QByteArray& m) { return m.left(m.indexOf("pixelWidth")); }, "图片"},
      {"cut inside a number", [](const QByteArray& m) { return m.left(m.indexOf("pixelWidth") + 12); }, "图片"},
      {"pixel width out of range",
       [](const QByteArray& m) {
         // replace() changes the array in place and the argument is const, so the change is made
         // on a copy.
         QByteArray out = m;
         return out.replace("pixelWidth=30", "pixelWidth=99999999999");
       },
       "截图"},
      {"source out of range",
       [](const QByteArray& m) {
         QByteArray out = m;
         return out.replace("source=1\n", "source=1e308\n");
       },
       "截图"},
      {"empty", [](const QByteArray&) { return QByteArray(); }, "图片"},
      {"gone", nullptr, "图片"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.damage);
    auto a = artifactAt(0, noiseImage(30, 20));
    ASSERT_TRUE(a->configureEditableSourceImage(noiseImage(30, 20, 7), QByteArray("state"), QSizeF(30, 20), 0, false));
    ASSERT_TRUE(persist(a, "截图"));
    const QString stem = stemOf(a);
    const QStringList names{stem + ".png", stem + ".source.png", stem + ".edit"};
    QMap<QString, QByteArray> before;
    // Kept to compare byte for byte after the clean-up: rebuilding may write the meta file but not
    // touch these three.
    for (const QString& name : names) before[name] = readFile(file(name));
    const QByteArray meta = readFile(file(stem + ".meta"));
    // Guards the table above: if the text were not in the file, the replacement would change
    // nothing and the case would test an undamaged entry.
    ASSERT_TRUE(meta.contains("pixelWidth=30")) << meta.toStdString();
    // An empty function means that the meta file is deleted rather than rewritten.
    if (c.damaged) {
      writeFile(file(stem + ".meta"), c.damaged(meta));
    } else {
      ASSERT_TRUE(QFile::remove(file(stem + ".meta")));
    }
    ASSERT_FALSE(store_->entryForIdentifier(a->identifier()));  // the reader refuses the set as it is

    store_->cleanupHistory();
    for (const QString& name : names) EXPECT_EQ(readFile(file(name)), before[name]) << name.toStdString();
    const auto entry = store_->entryForIdentifier(a->identifier());
    ASSERT_TRUE(entry);
    // The creation time survives even where the meta file is gone, because the stem carries it.
    EXPECT_EQ(entry->createdUnixMilliseconds, a->captureMetadata().createdUnixMilliseconds);
    EXPECT_EQ(entry->typeLabel, QString::fromUtf8(c.type));
    const auto loaded = store_->loadArtifactWithIdentifier(a->identifier());
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->image().size(), QSize(30, 20));
    EXPECT_TRUE(loaded->hasEditableDocument());
    // The stem differs for each case, so a line logged for an earlier one cannot satisfy this.
    EXPECT_TRUE(logged(stem.toStdString() + ".meta"));
    // Removes the rebuilt entry so that the next case starts without it.
    ASSERT_TRUE(store_->deleteArtifactWithIdentifier(a->identifier()));
  }
  // A set whose PNG does not decode and that has nothing else to rebuild it
  // from is set aside, never deleted.
  auto broken = artifactAt(0, noiseImage(30, 20));
  ASSERT_TRUE(persist(broken));
  const QString stem = stemOf(broken);
  // A PNG's signature and header chunk take 33 bytes, so 40 bytes still look like a PNG and give
  // its size, but hold no picture data to decode.
  const QByteArray cut = readFile(file(stem + ".png")).left(40);
  writeFile(file(stem + ".png"), cut);
  writeFile(file(stem + ".meta"), "schema=1\n");
  store_->cleanupHistory();
  EXPECT_FALSE(QFile::exists(file(stem + ".png")));
  EXPECT_FALSE(QFile::exists(file(stem + ".meta")));
  // Set aside means renamed with ".damaged" added, contents unchanged, so that nothing is lost.
  EXPECT_EQ(readFile(file(stem + ".png.damaged")), cut);
  EXPECT_EQ(readFile(file(stem + ".meta.damaged")), QByteArray("schema=1\n"));
}

// An entry damaged while the program was not running lists again from the
// start, before anything new is written.
TEST_F(HistoryStore, AStartRebuildsDamagedMetaFiles) {
  auto a = artifactAt(0, noiseImage(12, 9));
  ASSERT_TRUE(persist(a));
  const QString stem = stemOf(a);
  // The store is stopped and destroyed before the file is damaged, so only the start of the next
  // one can repair it.
  store_->shutdown();
  store_.reset();
  writeFile(file(stem + ".meta"), "schema=1\nid=");
  store_ = std::make_unique<VexmoraCaptureHistory>();
  // The look for damaged meta files runs on the queue after construction, so the entry can be
  // expected only once that is idle.
  store_->waitUntilIdle();
  const auto entry = store_->entryForIdentifier(a->identifier());
  ASSERT_TRUE(entry);
  // The size comes from decoding the PNG, 12 by 9; the damaged text held no size at all.
  EXPECT_TRUE(readFile(file(stem + ".meta")).contains("pixelWidth=12\npixelHeight=9\n"));
}

TEST_F(HistoryStore, RetentionByAgeAndCount) {
  const int64_t now = vex::capture::currentUnixMilliseconds();
  const int64_t day = 86400000;
  // With 7 days and 3 entries, this one goes at 8 days of age. Four are left, one above the limit,
  // so the oldest goes too although its 3 days are within the age limit.
  auto expired = artifactAt(now - 8 * day, flatImage(2, 2));
  auto future = artifactAt(now + 5 * day, flatImage(2, 2));
  auto newest = artifactAt(now - 1000, flatImage(2, 2));
  auto middle = artifactAt(now - 2000, flatImage(2, 2));
  auto oldest = artifactAt(now - 3 * day, flatImage(2, 2));
  for (const auto& a : {expired, future, newest, middle, oldest}) ASSERT_TRUE(persist(a));
  ASSERT_TRUE(store_->updateRetentionDays(7, 3));
  // The new limits are applied by a queued clean-up. Shutting down lets that finish, and listing
  // still works on a store that has been shut down.
  store_->shutdown();
  auto entries = store_->entriesWithLimit(100);
  QStringList ids;
  for (const auto& e : entries) ids << e.identifier;
  // The future entry never expires and counts; of the other four the expired
  // one goes for its age and the oldest for the count.
  EXPECT_EQ(ids, QStringList({future->identifier(), newest->identifier(), middle->identifier()}));
  EXPECT_EQ(store_->retentionDays(), 7);
  EXPECT_EQ(store_->maximumEntries(), 3u);
}

// Limits are checked twice: when set, where a pair with one bad value is refused whole, and when
// read, where a stored value out of range or of the wrong type gives way to the default.
TEST_F(HistoryStore, SettingsRules) {
  struct Case { int64_t days; uint64_t count; bool ok; } cases[] = {
      {0, 10, false}, {366, 10, false}, {10, 0, false}, {10, 10001, false},
      {1, 1, true}, {365, 10000, true}};
  // Accepted are 1 to 365 days and 1 to 10000 entries; the cases stand on and just outside these
  // bounds. The last accepted pair is what the next line reads back.
  for (const auto& c : cases) EXPECT_EQ(store_->updateRetentionDays(c.days, c.count), c.ok);
  EXPECT_EQ(store_->retentionDays(), 365);
  auto& defaults = vex::platform::UserDefaults::standard();
  // Written straight to the defaults, past the check in updateRetentionDays, as a settings file
  // edited by hand would be.
  defaults.setInteger("HistoryRetentionDays", 400);
  defaults.setInteger("HistoryMaximumEntries", 0);
  EXPECT_EQ(store_->retentionDays(), 7);
  EXPECT_EQ(store_->maximumEntries(), 1024u);
  defaults.setObject("HistoryRetentionDays", QString("30"));  // wrongly typed: the default
  EXPECT_EQ(store_->retentionDays(), 7);
  // With nothing stored for these switches, captures are kept, clipboard contents are not, and the
  // history is not paused.
  EXPECT_TRUE(store_->isEnabled());
  EXPECT_FALSE(store_->isClipboardHistoryEnabled());
  EXPECT_FALSE(store_->isPaused());
}

// Code 1 means that the URL does not name an absolute local path, code 2 that the path is there to
// be used but is no existing, writable folder. A refused switch leaves the current folder in use.
TEST_F(HistoryStore, FolderSwitch) {
  auto a = artifactAt(0, flatImage(4, 4));
  ASSERT_TRUE(persist(a));
  HistoryError error;
  EXPECT_FALSE(store_->updateHistoryDirectoryURL(QUrl("https://example.org/x"), &error));
  EXPECT_EQ(error.code, 1);
  EXPECT_EQ(error.message, QString("历史目录必须是本机文件夹"));
  EXPECT_EQ(error.domain, QString("com.vexmora.Vexmora.history"));
  EXPECT_FALSE(store_->updateHistoryDirectoryURL(QUrl::fromLocalFile("relative/dir"), &error));
  EXPECT_EQ(error.code, 1);
  EXPECT_FALSE(store_->updateHistoryDirectoryURL(QUrl::fromLocalFile(home_.path() + "/missing"), &error));
  EXPECT_EQ(error.code, 2);
  writeFile(home_.path() + "/plainfile", "x");
  EXPECT_FALSE(store_->updateHistoryDirectoryURL(QUrl::fromLocalFile(home_.path() + "/plainfile"), &error));
  EXPECT_EQ(error.code, 2);
  EXPECT_EQ(error.message, QString("所选历史目录不存在或不可写"));
  EXPECT_FALSE(store_->usesCustomHistoryDirectory());

  // A user's own folder: used as it is, its mode untouched, its files kept.
  const QString custom = home_.path() + "/mine";
  ASSERT_TRUE(QDir().mkdir(custom));
  ::chmod(QFile::encodeName(custom).constData(), 0755);
  writeFile(custom + "/1700000000000_0123456789abcdef0123456789abcdef.meta", "stray");
  // The trailing "/./" is cleaned away before the path is stored, as the comparison with the plain
  // path shows.
  ASSERT_TRUE(store_->updateHistoryDirectoryURL(QUrl::fromLocalFile(custom + "/./"), &error));
  EXPECT_TRUE(store_->usesCustomHistoryDirectory());
  EXPECT_EQ(store_->historyDirectoryPath(), custom);
  // The stray meta file does not list either, as it has no picture beside it.
  EXPECT_TRUE(store_->entriesWithLimit(10).isEmpty());  // nothing moved over
  // The switch queued a clean-up, which removes temporary files: the writer
  // runs on the history queue, so the direct write below waits for it.
  store_->waitUntilIdle();
  auto b = artifactAt(0, flatImage(4, 4));
  ASSERT_TRUE(persist(b));
  EXPECT_TRUE(QFile::exists(custom + "/.editable-schema-2"));
  struct stat st {};
  ::stat(QFile::encodeName(custom).constData(), &st);
  EXPECT_EQ(st.st_mode & 0777, 0755u);
  EXPECT_EQ(store_->entriesWithLimit(10).size(), 1);

  // An empty URL goes back to the default folder, where the first entry has stayed all along.
  ASSERT_TRUE(store_->updateHistoryDirectoryURL(QUrl(), &error));
  EXPECT_FALSE(store_->usesCustomHistoryDirectory());
  EXPECT_EQ(store_->entriesWithLimit(10).first().identifier, a->identifier());

  // A path that could only be a lossy decoding of a file name is refused.
  vex::platform::UserDefaults::standard().setObject("HistoryDirectoryPath",
                                                    home_.path() + "/bad" + QChar(0xFFFD));
  // The answer is no folder at all, not the default one: the default folder still holds the first
  // entry, yet the listing is empty.
  EXPECT_TRUE(store_->historyDirectoryPath().isEmpty());
  EXPECT_TRUE(store_->entriesWithLimit(10).isEmpty());
}

// A missing marker must not be taken as a sign that the folder's contents are stale: the new store
// writes the marker again and keeps the entry.
TEST_F(HistoryStore, MarkerCheckKeepsEntriesOfAnUnmarkedFolder) {
  auto a = artifactAt(0, flatImage(4, 4));
  ASSERT_TRUE(persist(a));
  store_.reset();
  ASSERT_TRUE(QFile::remove(file(".editable-schema-2")));
  store_ = std::make_unique<VexmoraCaptureHistory>();  // prepares the folder again
  EXPECT_TRUE(QFile::exists(file(".editable-schema-2")));
  EXPECT_EQ(store_->entriesWithLimit(10).size(), 1);
}

TEST_F(HistoryStore, DeleteByIdentifier) {
  auto a = artifactAt(0, flatImage(4, 4));
  a->configureEditableSourceImage(flatImage(2, 2), std::nullopt, QSizeF(4, 4), 0, false);
  ASSERT_TRUE(persist(a, "文本", vex::history::classifyPinText("words")));
  auto other = artifactAt(0, flatImage(4, 4));
  ASSERT_TRUE(persist(other));
  // The refused spelling comes first, so the successful delete after it shows that nothing was
  // removed by then.
  EXPECT_FALSE(store_->deleteArtifactWithIdentifier(a->identifier().toUpper()));
  EXPECT_TRUE(store_->deleteArtifactWithIdentifier(a->identifier()));
  EXPECT_FALSE(store_->deleteArtifactWithIdentifier(a->identifier()));
  // Checks by prefix instead of by known suffix, so a sibling of any kind left behind would show.
  for (const QString& name : files()) EXPECT_FALSE(name.startsWith(stemOf(a))) << name.toStdString();
  EXPECT_EQ(store_->entriesWithLimit(10).size(), 1);
  HistoryError error;
  // A file that is already absent counts as removed: the call succeeds and leaves the error empty.
  EXPECT_TRUE(store_->removeHistoryURLIfPresent(QUrl::fromLocalFile(file("never-there")), &error));
  EXPECT_TRUE(error.message.isEmpty());
}

TEST_F(HistoryStore, ContentFileReadRules) {
  // Stores a colour entry and, given a replacement, overwrites its content file before loading.
  // The argument is a pointer so that null can mean "leave as stored" while an empty array means
  // an empty file.
  auto withContent = [&](const QByteArray* replacement) {
    auto a = artifactAt(0, flatImage(4, 4));
    EXPECT_TRUE(persist(a, "颜色", vex::history::classifyPinText("#ff8800")));
    if (replacement) writeFile(file(stemOf(a) + ".content"), *replacement);
    return store_->loadPinContentWithIdentifier(a->identifier());
  };
  auto colour = withContent(nullptr);
  ASSERT_TRUE(colour);
  EXPECT_EQ(colour->kind, vex::history::kPinContentColor);
  EXPECT_EQ(colour->colorRows.size(), 9);
  const QByteArray good = *vex::history::encodePinContent(&*colour);
  const QByteArray truncated = good.left(good.size() / 2);
  const QByteArray otherSchema = *vex::platform::writeBinaryPropertyList(
      QVariantMap{{"schema", 2}, {"kind", 1}, {"sourceText", "#ff8800"}});
  // Uses the XML form because blanks may follow its last tag, whereas a binary list is read from
  // its end and would break. The padding brings it to 1048577 bytes, one more than 1 MiB, so the
  // size is the only thing wrong with it.
  QByteArray padded = *vex::platform::writeXmlPropertyList(
      QVariantMap{{"schema", 1}, {"kind", 1}, {"sourceText", "#ff8800"}});
  padded.append(QByteArray(1048577 - padded.size(), ' '));
  const QByteArray oversized = padded;
  const QByteArray empty;
  for (const QByteArray* bad : {&truncated, &otherSchema, &oversized, &empty}) {
    EXPECT_FALSE(withContent(bad));
  }
  auto plain = artifactAt(0, flatImage(4, 4));
  ASSERT_TRUE(persist(plain));
  EXPECT_FALSE(store_->loadPinContentWithIdentifier(plain->identifier()));  // none stored
  // Content is optional: an entry without it has none to give, but its picture loads as usual.
  EXPECT_TRUE(store_->loadArtifactWithIdentifier(plain->identifier()));
}

// Entries are written oldest first, at times 1000 to 5000, and expected is built by prepending, so
// newest first. A limit of 3 must therefore give 5000, 4000 and 3000.
TEST_F(HistoryStore, ListingOrderAndLimits) {
  QStringList expected;
  for (int i = 1; i <= 5; ++i) {
    auto a = artifactAt(1000 * i, flatImage(2, 2));
    ASSERT_TRUE(persist(a));
    expected.prepend(a->identifier());
  }
  QStringList ids;
  for (const auto& e : store_->entriesWithLimit(3)) ids << e.identifier;
  EXPECT_EQ(ids, expected.mid(0, 3));
  // A limit of zero means no entries, not an unlimited listing.
  EXPECT_TRUE(store_->enumerateEntriesWithLimit(0).isEmpty());
  EXPECT_EQ(store_->enumerateEntriesWithLimit(100).size(), 5);
}

// Selects a locale that writes a decimal comma before the store is set up, for checking that
// numbers in meta files do not follow the user's locale.
class CommaLocaleStore : public HistoryStore {
 protected:
  void SetUp() override {
    // setlocale answers null for a locale that is not installed and then changes nothing, so the
    // names are tried in turn and the first that takes effect is used.
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8"}) {
      if (std::setlocale(LC_ALL, name)) break;
    }
    HistoryStore::SetUp();
  }
  void TearDown() override {
    HistoryStore::TearDown();
    // The locale belongs to the whole process and would otherwise carry over into later tests. It
    // is changed back only once the store has stopped, since setlocale must not run beside threads
    // that use the locale.
    std::setlocale(LC_ALL, "C");
  }
};

TEST_F(CommaLocaleStore, MetaFileNumbersUseTheCLocale) {
  // These values are exact in binary, so their text form needs no rounding. With a decimal comma
  // the first would read "x=0,5" and the comparison would fail.
  auto a = VexmoraCaptureArtifact::initWithImage(flatImage(4, 4), 1, 0, QRectF(0.5, -1.25, 3.75, 2), 0);
  ASSERT_TRUE(persist(a));
  const QByteArray meta = readFile(file(stemOf(a) + ".meta"));
  EXPECT_TRUE(meta.contains("\nx=0.5\ny=-1.25\nw=3.75\nh=2\n")) << meta.toStdString();
  EXPECT_EQ(store_->entriesWithLimit(10).size(), 1);
}

}  // namespace

namespace {

// Adds nothing to the fixture; it groups the tests that interfere with the queue under a name of
// their own.
class QueueFaults : public HistoryStore {};

TEST_F(QueueFaults, AThrowingWriteFreesItsSlotAndReportsTheFailure) {
  std::atomic<int> throwsLeft{3};
  store_->setWriteProbeForTesting([&] {
    // The counter goes 3, 2, 1 for three throwing writes; the fourth finds 0 and passes, so the
    // submission after the loop succeeds with the probe still in place.
    if (throwsLeft-- > 0) throw std::bad_alloc();
  });
  // More failing writes than there are slots: each must give its slot back.
  for (int i = 0; i < 3; ++i) {
    std::atomic<int> result{-1};
    ASSERT_TRUE(store_->submitArtifact(artifactAt(0, flatImage(4, 4)), "图片", std::nullopt,
                                       [&](bool ok) { result = ok; }))
        << "submission " << i;
    // Waiting inside the loop keeps result alive until its completion has run, and ensures that
    // one failure is fully handled before the next submission.
    ASSERT_TRUE(spinUntil([&] { return result != -1; })) << "completion of failing write " << i;
    EXPECT_EQ(result, 0);
  }
  EXPECT_TRUE(logged("[Vexmora] 写入截图历史失败: "));
  std::atomic<int> result{-1};
  auto a = artifactAt(0, flatImage(4, 4));
  ASSERT_TRUE(store_->submitArtifact(a, "图片", std::nullopt, [&](bool ok) { result = ok; }));
  ASSERT_TRUE(spinUntil([&] { return result != -1; }));
  EXPECT_EQ(result, 1);
  EXPECT_TRUE(store_->entryForIdentifier(a->identifier()));
}

TEST_F(QueueFaults, SearchTextOfAnExistingEntryIsWrittenOnTheHistoryQueue) {
  auto a = artifactAt(0, flatImage(4, 4));
  ASSERT_TRUE(persist(a));
  std::atomic<bool> held{false}, release{false};
  // Stops the queued write until release is set, which keeps the queue busy for as long as the
  // test needs. The deadline lets the queue go on by itself should the test never get to release
  // it.
  store_->setWriteProbeForTesting([&] {
    held = true;
    const auto deadline = std::chrono::steady_clock::now() + vex::test::scaledDeadline(std::chrono::seconds(60));
    while (!release && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  ASSERT_TRUE(store_->submitArtifact(artifactAt(0, flatImage(4, 4))));
  // Only after the probe has been entered is it certain that the queue is occupied; before that,
  // the attach below could be written at once.
  ASSERT_TRUE(spinUntil([&] { return held.load(); }));
  // The queue is busy: the caller is not kept waiting and nothing is written yet.
  EXPECT_TRUE(store_->attachSearchText("recognised", a->identifier()));
  EXPECT_FALSE(QFile::exists(file(stemOf(a) + ".search")));
  // Stays true from here on, so a later run of the probe returns without waiting.
  release = true;
  store_->waitUntilIdle();
  EXPECT_EQ(readFile(file(stemOf(a) + ".search")), QByteArray("recognised"));
  // A direct write waits its turn on the queue as well.
  const auto entry = *store_->entryForIdentifier(a->identifier());
  EXPECT_TRUE(store_->writeSearchText("direct", entry.imageURL));
  EXPECT_EQ(readFile(file(stemOf(a) + ".search")), QByteArray("direct"));
}

// The settings window saves the history folder whenever one of its fields
// loses focus. While a burst of captures is still being written, saving the
// folder the history already uses must not wait for those writes: the
// program's input and its quit would wait with it.
TEST_F(QueueFaults, SavingTheFolderInUseDoesNotWaitForQueuedWrites) {
  const QString custom = home_.path() + "/mine";
  ASSERT_TRUE(QDir().mkdir(custom));
  const struct {
    const char* name;
    QUrl before, saved;
  } cases[] = {
      {"the default folder", QUrl(), QUrl()},
      {"a folder of the user's", QUrl::fromLocalFile(custom), QUrl::fromLocalFile(custom + "/./")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HistoryError error;
    ASSERT_TRUE(store_->updateHistoryDirectoryURL(c.before, &error));
    // Switching to the starting folder may queue a clean-up of its own; it has to be over before
    // the queue is held on purpose.
    store_->waitUntilIdle();
    std::atomic<bool> held{false}, release{false}, writeDone{false};
    store_->setWriteProbeForTesting([&] {
      held = true;
      // Also turns a hang into a failure: a save that waited for the queue would return once this
      // deadline let the write go on, and writeDone would then be true.
      const auto deadline = std::chrono::steady_clock::now() + vex::test::scaledDeadline(std::chrono::seconds(20));
      while (!release && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      writeDone = true;
    });
    ASSERT_TRUE(store_->submitArtifact(artifactAt(0, flatImage(4, 4))));
    ASSERT_TRUE(spinUntil([&] { return held.load(); }));
    EXPECT_TRUE(store_->updateHistoryDirectoryURL(c.saved, &error));
    EXPECT_FALSE(writeDone) << "the save waited for the write in progress";
    EXPECT_EQ(store_->usesCustomHistoryDirectory(), !c.before.isEmpty());
    release = true;
    store_->waitUntilIdle();
    // The probe refers to flags that live only for this round of the loop, so it is taken out
    // before they go, and after the queue has become idle.
    store_->setWriteProbeForTesting({});
  }
}

// Nothing waits for the submission, so the large picture is most likely still being written when
// shutdown begins. Shutdown has to finish it within the grace, and from then on the store only
// reads.
TEST_F(QueueFaults, ShutdownFinishesQueuedWritesWithinItsGraceThenRefusesNewOnes) {
  auto a = artifactAt(0, noiseImage(1600, 1200));
  ASSERT_TRUE(store_->submitArtifact(a));
  // A grace long enough for the write on any machine.
  store_->setQuitGraceForTesting(60000);
  store_->shutdown();
  // Complete on disk the moment shutdown returns.
  EXPECT_TRUE(QFile::exists(file(stemOf(a) + ".png")));
  EXPECT_TRUE(QFile::exists(file(stemOf(a) + ".meta")));
  for (const QString& name : files()) EXPECT_FALSE(name.endsWith(".tmp")) << name.toStdString();
  // Both ways of queueing new work are closed after shutdown, the search text as well as the
  // artifact.
  EXPECT_FALSE(store_->submitArtifact(artifactAt(0, flatImage(4, 4))));
  EXPECT_FALSE(store_->attachSearchText("late", a->identifier()));
  // Reads still work.
  EXPECT_TRUE(store_->entryForIdentifier(a->identifier()));
}

}  // namespace

}  // namespace capture_history_test
