// Smart paste's file work and its choice of folder: the PNG lands under the
// day's next screenshot name without replacing anything and leaves no
// temporary file; which windows count as file managers; which titles show a
// folder; which folders may take the image.

#include "history/smart_paste/smart_paste_save.h"
#include "history/smart_paste/smart_paste_target_folder.h"

#include "history/fake_accessible_tree.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QRegularExpression>
#include <QUrl>
#include <QTemporaryDir>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace vex::history;

// A single opaque colour stores the same channel values premultiplied or not, and PNG is lossless,
// so a test can compare a pixel read back from disk exactly.
QImage picture() {
  QImage image(40, 30, QImage::Format_ARGB32_Premultiplied);
  image.fill(QColor(10, 200, 30));
  return image;
}

// A clock and names of our own: "n1.png", "n2.png", ...
SmartPasteSaveHooks countingHooks(int* counter) {
  // The hooks keep the caller's pointer, so the counter must outlive every copy of them. Hooks
  // built on the same counter share one sequence: a second save goes on where the first stopped.
  SmartPasteSaveHooks hooks;
  hooks.localTime = [] { return std::optional<SmartPasteLocalTime>(SmartPasteLocalTime{2026, 12, 13, 4, 5, 6}); };
  // The increment comes first, so a counter at 0 yields n1.png. The time passed in is ignored.
  hooks.nextFileName = [counter](const SmartPasteLocalTime&) {
    return std::optional<QString>(QStringLiteral("n%1.png").arg(++*counter));
  };
  return hooks;
}

// Hidden and system entries are included so that a leftover temporary file shows up even under a
// dot name. Subfolders are neither listed nor entered, and QDir sorts by name by default, so the
// result can be compared with a literal list.
QStringList allFiles(const QString& folder) {
  return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
}

// With n2.png already present, the first save takes n1.png; the second is offered n2.png, must
// pass over it, and ends at n3.png.
TEST(SmartPasteSave, SavesUnderTheNextFreeNameAndLeavesNoTemporaryFile) {
  QTemporaryDir dir;
  int counter = 0;
  QFile existing(dir.filePath(QStringLiteral("n2.png")));
  ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
  existing.write("keep me");
  existing.close();
  SmartPasteError error;
  const auto first = saveImageForSmartPaste(picture(), dir.path(), countingHooks(&counter), &error);
  ASSERT_TRUE(first);
  EXPECT_EQ(*first, dir.filePath(QStringLiteral("n1.png")));
  const auto second = saveImageForSmartPaste(picture(), dir.path(), countingHooks(&counter), &error);
  ASSERT_TRUE(second);
  EXPECT_EQ(*second, dir.filePath(QStringLiteral("n3.png")));  // n2 exists and is kept
  // The same QFile was closed after writing, so it can be opened again and reads from the start.
  // Unchanged bytes show that n2.png was not overwritten.
  ASSERT_TRUE(existing.open(QIODevice::ReadOnly));
  EXPECT_EQ(existing.readAll(), QByteArray("keep me"));
  QImage read(*second);
  EXPECT_EQ(read.size(), QSize(40, 30));
  EXPECT_EQ(read.pixelColor(5, 5), QColor(10, 200, 30));
  struct stat info {};
  ASSERT_EQ(::stat(QFile::encodeName(*second).constData(), &info), 0);
  // The mask drops the file type bits and leaves the permissions: read and write for the owner,
  // nothing for group or others.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(allFiles(dir.path()), (QStringList{"n1.png", "n2.png", "n3.png"}));
}

// Each case makes one step of the save fail and checks code, message and domain together. The
// folders are inspected only after all cases, so a temporary file left by any of them fails the
// test.
TEST(SmartPasteSave, FailuresNameTheirCauseAndRemoveTheTemporaryFile) {
  QTemporaryDir dir;
  int counter = 0;
  // The folder has to exist before its mode is lowered. 0500 still lets the owner list and enter
  // it, which the final check needs, but refuses new files.
  const QString readOnly = dir.filePath(QStringLiteral("read-only"));
  ASSERT_TRUE(QDir().mkpath(readOnly));
  ::chmod(QFile::encodeName(readOnly).constData(), 0500);
  // Each variant starts from working hooks and replaces only what its case is about, so the
  // failure can come from nowhere else.
  SmartPasteSaveHooks noClock = countingHooks(&counter);
  noClock.localTime = [] { return std::optional<SmartPasteLocalTime>(); };
  SmartPasteSaveHooks badDate = countingHooks(&counter);
  // Here the clock does answer, but with month 13. It is a separate path from the clock that
  // returns nothing, though both must end in the same code and message.
  badDate.localTime = [] { return std::optional<SmartPasteLocalTime>(SmartPasteLocalTime{2026, 13, 1, 0, 0, 0}); };
  SmartPasteSaveHooks noName = countingHooks(&counter);
  noName.nextFileName = [](const SmartPasteLocalTime&) { return std::optional<QString>(); };
  SmartPasteSaveHooks taken = countingHooks(&counter);
  // The same name is offered on every call, so asking again never helps and the limit on attempts
  // has to end the search.
  taken.nextFileName = [](const SmartPasteLocalTime&) { return std::optional<QString>(QStringLiteral("taken.png")); };
  taken.attempts = 5;
  // Opening for writing creates the empty file, and the temporary QFile closes it at the end of
  // the statement, so the name is taken before any case runs.
  QFile(dir.filePath(QStringLiteral("taken.png"))).open(QIODevice::WriteOnly);
  const struct {
    const char* what;
    QString folder;
    SmartPasteSaveHooks hooks;
    int code;
    // Code 13 covers both a name that could not be made and too many files of the same name; only
    // the message tells them apart.
    QString message;
  } cases[] = {
      {"read-only folder", readOnly, countingHooks(&counter), 10, QStringLiteral("目标文件夹不存在或不可写")},
      {"missing folder", dir.filePath(QStringLiteral("gone")), countingHooks(&counter), 10,
       QStringLiteral("目标文件夹不存在或不可写")},
      {"no clock", dir.path(), noClock, 13, QStringLiteral("无法生成文件名")},
      {"invalid date", dir.path(), badDate, 13, QStringLiteral("无法生成文件名")},
      {"no name", dir.path(), noName, 13, QStringLiteral("无法生成文件名")},
      {"every name taken", dir.path(), taken, 13, QStringLiteral("同名文件过多")},
  };
  for (const auto& c : cases) {
    // Root may write anywhere: a folder without write permission is no test then.
    if (c.folder == readOnly && ::geteuid() == 0) continue;
    // A fresh error for each case keeps the code and message of an earlier failure from satisfying
    // a later one.
    SmartPasteError error;
    EXPECT_FALSE(saveImageForSmartPaste(picture(), c.folder, c.hooks, &error)) << c.what;
    EXPECT_EQ(error.code, c.code) << c.what;
    EXPECT_EQ(error.message, c.message) << c.what;
    EXPECT_EQ(error.domain, QStringLiteral("com.vexmora.Vexmora.smart-paste")) << c.what;
  }
  EXPECT_EQ(allFiles(dir.path()), QStringList{"taken.png"});
  EXPECT_TRUE(allFiles(readOnly).isEmpty());
  ::chmod(QFile::encodeName(readOnly).constData(), 0700);
}

// The real clock and sequence are used, so only the shape of the name can be checked, not its
// digits. The null error pointer shows that a caller may decline the details of a save that
// succeeds.
TEST(SmartPasteSave, RealNamesCarryTheDateAndTheDaysSequence) {
  QTemporaryDir dir;
  const auto saved = saveImageForSmartPaste(picture(), dir.path(), standardSmartPasteSaveHooks(), nullptr);
  ASSERT_TRUE(saved);
  EXPECT_TRUE(QFileInfo(*saved).fileName().contains(QRegularExpression(
      QStringLiteral("^Vexmora_Screenshot_[0-9]{14}_[0-9]{3}\\.png$"))))
      << saved->toStdString();
}

TEST(SmartPasteFolder, FileManagersAreKnownByTheirWindowClass) {
  const struct {
    QByteArray instance, wmClass;
    bool fileManager;
  } cases[] = {{"nautilus", "org.gnome.Nautilus", true}, {"dolphin", "dolphin", true}, {"Thunar", "Thunar", true},
               {"pcmanfm-qt", "pcmanfm-qt", true},       {"nemo", "Nemo", true},        {"caja", "Caja", true},
               {"xterm", "XTerm", false},                 {"", "", false}};
  for (const auto& c : cases) {
    // Fields other than instance and class keep their defaults, so the answer rests on these two
    // alone.
    vex::platform::PasteFocus focus;
    focus.wmInstance = c.instance;
    focus.wmClass = c.wmClass;
    EXPECT_EQ(isFileManagerWindow(focus), c.fileManager) << c.instance.constData();
  }
}

// The home folder is an argument, so "~/Pictures" gives the same path whoever runs the test. These
// paths need not exist: the function works on the text, and a bare folder name yields an empty
// string.
TEST(SmartPasteFolder, TitlesThatShowAPath) {
  const struct {
    const char* title;
    const char* path;
  } cases[] = {{"/home/ann/Pictures", "/home/ann/Pictures"},
               {"~/Pictures", "/home/ann/Pictures"},
               {"~", "/home/ann"},
               {"Pictures - /home/ann/Pictures", "/home/ann/Pictures"},
               {"Pictures - File Manager", ""},
               {"Pictures", ""},
               {"", ""}};
  for (const auto& c : cases) {
    EXPECT_EQ(folderPathInTitle(QString::fromUtf8(c.title), QStringLiteral("/home/ann")), QString::fromUtf8(c.path))
        << c.title;
  }
}

// File addresses are percent-decoded, so "My%20Pictures" becomes "My Pictures". A query, a
// fragment or another scheme makes the text no folder at all.
TEST(SmartPasteFolder, LocationTextsThatAreFolders) {
  const struct {
    const char* text;
    const char* path;
  } cases[] = {{"/home/ann/Pictures", "/home/ann/Pictures"},
               {"~/Pictures", "/home/ann/Pictures"},
               {"~", "/home/ann"},
               {"file:///home/ann/My%20Pictures", "/home/ann/My Pictures"},
               {"file:///home/ann?x=1", ""},
               {"file:///home/ann#top", ""},
               {"sftp://host/home/ann", ""},
               {"recent:///", ""},
               {"Pictures", ""}};
  for (const auto& c : cases) {
    EXPECT_EQ(folderPathInLocationText(QString::fromUtf8(c.text), QStringLiteral("/home/ann")).toStdString(), c.path)
        << c.text;
  }
}

// A file manager's window as the accessibility service shows it: the file
// list (focused), a location bar and a search field inside a panel.
struct FileManagerTree {
  vex::test::FakeAccessibilityService service;
  std::shared_ptr<vex::test::FakeAccessible> window, panel, location, search, list, item;
  vex::platform::PasteFocus focus;
  // The tree starts in an arrangement that must be accepted: focus on a list row, a known window
  // instance and a matching process. Cases then alter what they test.
  FileManagerTree(const QString& folder) {
    window = service.application->add("AXWindow");
    panel = window->add("AXGroup");
    search = panel->add("AXTextField", "search");
    search->hasText = true;
    search->content = "/tmp";
    // The search field holds a real folder path and comes before the location bar in the panel.
    // Being hidden is what keeps "/tmp" from becoming the answer.
    search->state.showing = false;
    location = panel->add("AXTextField", "location");
    location->hasText = true;
    location->content = folder.toStdString();
    list = panel->add("AXList");
    item = list->add("AXRow");
    service.focused = item;
    focus.wmInstance = "nemo";
    focus.pid = service.processIdentifier;
    // This title holds no path, so it cannot supply the folder unless a case replaces it.
    focus.title = QStringLiteral("Files");
  }
};

TEST(SmartPasteFolder, TheFocusMustBeOnBrowsingAndTheWindowMustShowAFolder) {
  QTemporaryDir dir;
  // Answers are compared as canonical paths, because the temporary folder may itself be reached
  // through a link.
  const QString folder = QFileInfo(dir.path()).canonicalFilePath();
  const QString other = QDir(folder).filePath(QStringLiteral("other"));
  // The second folder must really exist, since a path that is missing on disk gives no answer. It
  // lets a case show which source the answer came from.
  ASSERT_TRUE(QDir().mkpath(other));
  const struct {
    const char* what;
    std::function<void(FileManagerTree&)> arrange;
    QString expected;  // empty: no folder
  } cases[] = {
      {"file list focused", [](FileManagerTree&) {}, folder},
      {"the list itself focused", [](FileManagerTree& t) { t.service.focused = t.list; }, folder},
      {"location as an address", [&](FileManagerTree& t) { t.location->content = "file://" + folder.toStdString(); },
       folder},
      {"location bar that is a text", [&](FileManagerTree& t) {
         // The location bar must stop showing a path first; otherwise its folder could be the
         // answer and the text area would prove nothing.
         t.location->content = "Pictures";
         auto text = t.panel->add("AXTextArea", "address");
         text->hasText = true;
         text->content = other.toStdString();
       }, other},
      {"document of the window", [&](FileManagerTree& t) {
         // The location bar still shows the first folder here, so expecting the other one fixes
         // the precedence: the window's document address wins over the location bar.
         t.window->url = QUrl::fromLocalFile(other).toString().toStdString();
       }, other},
      {"title with the path", [&](FileManagerTree& t) {
         // With no path left in the location bar, the title is the remaining source.
         t.location->content = "Pictures";
         t.focus.title = other;
       }, other},
      {"focus in the location bar", [](FileManagerTree& t) { t.service.focused = t.location; }, {}},
      {"a name being edited", [](FileManagerTree& t) { t.service.focused = t.list->add("AXTextField", "rename"); }, {}},
      {"an editable cell", [](FileManagerTree& t) { t.item->state.editable = true; }, {}},
      {"a role outside browsing", [](FileManagerTree& t) { t.service.focused = t.panel->add("AXMenuItem"); }, {}},
      {"no focused element", [](FileManagerTree& t) { t.service.focused = nullptr; }, {}},
      {"no folder shown", [](FileManagerTree& t) { t.location->content = "Search results"; }, {}},
      {"a hidden location bar", [](FileManagerTree& t) { t.location->state.showing = false; }, {}},
      {"a missing folder", [&](FileManagerTree& t) { t.location->content = folder.toStdString() + "/gone"; }, {}},
      {"not a file manager", [](FileManagerTree& t) { t.focus.wmInstance = "gedit"; }, {}},
      {"another process", [](FileManagerTree& t) { t.focus.pid = 1; }, {}},
  };
  for (const auto& c : cases) {
    // Every case gets its own tree, because the arrangements change nodes and focus in place.
    FileManagerTree tree(folder);
    c.arrange(tree);
    const auto answer = smartPasteTargetFolder(tree.focus, &tree.service);
    // No answer is turned into an empty string, which is how the table writes a refusal.
    EXPECT_EQ(answer.value_or(QString()).toStdString(), c.expected.toStdString()) << c.what;
  }
  FileManagerTree tree(folder);
  EXPECT_EQ(smartPasteTargetFolder(tree.focus, nullptr), std::nullopt) << "nothing can be checked";
}

TEST(SmartPasteFolder, OnlyWritableFoldersOutsideTheTrashAfterLinksAreFollowed) {
  QTemporaryDir dir;
  const QString real = dir.filePath(QStringLiteral("real"));
  ASSERT_TRUE(QDir().mkpath(real));
  ASSERT_TRUE(QFile::link(real, dir.filePath(QStringLiteral("link"))));
  // This folder exists and is writable, so only its place under a trash directory can be the
  // reason for refusing it.
  ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral(".Trash-1000/files"))));
  const QString locked = dir.filePath(QStringLiteral("locked"));
  ASSERT_TRUE(QDir().mkpath(locked));
  ::chmod(QFile::encodeName(locked).constData(), 0500);
  // Both the link and the folder itself must resolve to this one path, so callers receive the
  // target and not the link.
  const QString canonicalReal = QFileInfo(real).canonicalFilePath();
  EXPECT_EQ(validatedPasteFolderPath(dir.filePath(QStringLiteral("link"))), canonicalReal);
  EXPECT_EQ(validatedPasteFolderPath(real), canonicalReal);
  EXPECT_EQ(validatedPasteFolderPath(dir.filePath(QStringLiteral(".Trash-1000/files"))), QString());
  // Root passes write checks whatever the mode says, so the locked folder is a meaningful case
  // only for other users.
  if (::geteuid() != 0) {
    EXPECT_EQ(validatedPasteFolderPath(locked), QString());
  }
  EXPECT_EQ(validatedPasteFolderPath(dir.filePath(QStringLiteral("missing"))), QString());
  EXPECT_EQ(validatedPasteFolderPath(QStringLiteral("relative/path")), QString());
  ::chmod(QFile::encodeName(locked).constData(), 0700);

}

}  // namespace

int main(int argc, char** argv) {
  // The application is built before GoogleTest reads the arguments, so Qt takes out the options it
  // recognises first. It lives until main returns, and so spans all tests.
  QGuiApplication app(argc, argv);  // the PNG writer
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
