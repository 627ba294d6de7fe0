// Smart paste as a person sees it: the real vexmora binary on a private Xvfb
// and D-Bus session (accessibility switched on), without a window manager and
// under openbox. Another client holds a PNG on the clipboard; Ctrl+V in the
// test's file-manager window (its WM_CLASS says "nemo", its folder is the
// text of its location bar, its file list has the focus) writes the PNG into
// that folder, with NumLock off and on, and the window never sees the key.
// With the focus in the location bar, or in a folder that cannot take the
// file, the window gets its Ctrl+V as usual. A Ctrl+V held down keeps going
// the way its press went: one that reached the window keeps repeating into it
// when an image is copied meanwhile. A file manager too busy to answer while
// the key is down is asked again once it is up.

#include <QBuffer>
#include <QDir>
#include <QRegularExpression>

#include <sys/stat.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include "e2e/accessible_app.h"
#include "e2e/clipboard_owner.h"
#include "e2e/vexmora_e2e.h"

namespace smart_paste_e2e_test {

namespace {

using namespace vex::test;

constexpr uint32_t kNumLockKeysym = 0xff7f;

// Whether the server's keyboard state has NumLock's modifier (Mod2 here).
bool numLockOn() {
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  if (!c || xcb_connection_has_error(c)) {
    if (c) xcb_disconnect(c);
    return false;
  }
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  xcb_query_pointer_reply_t* reply = xcb_query_pointer_reply(c, xcb_query_pointer(c, root), nullptr);
  const bool on = reply && (reply->mask & XCB_MOD_MASK_2);
  std::free(reply);
  xcb_disconnect(c);
  return on;
}

class SmartPasteEndToEnd : public VexmoraE2eTest {
 protected:
  void TearDown() override {
    if (numLockOn()) keys().tap({keys().keycodeForKeysym(kNumLockKeysym)});
    manager_.stop();
    if (owner_.state() != QProcess::NotRunning) {
      owner_.kill();
      owner_.waitForFinished(3000);
    }
    VexmoraE2eTest::TearDown();
  }

  // Smart paste needs the accessibility bus (the file manager's folder is
  // read through it) and is switched on in the settings.
  void startWithSmartPaste() {
    ASSERT_NO_FATAL_FAILURE(enableAccessibility());
    ASSERT_NO_FATAL_FAILURE(writeDefaults("<key>SmartPasteEnabled</key><true/>"));
    ASSERT_NO_FATAL_FAILURE(startResident());
    ASSERT_NO_FATAL_FAILURE(waitUntilLaunched());
  }

  void showFolder(const QString& folder) {
    ASSERT_TRUE(manager_.start(environment(), {QStringLiteral("files"), folder}, QStringLiteral("nemo")));
    ASSERT_TRUE(manager_.waitUntilReadable()) << "the file-manager window cannot be read";
  }

  QStringList savedPictures(const QString& folder) {
    return QDir(folder).entryList({QStringLiteral("Vexmora_Screenshot_*.png")}, QDir::Files);
  }

  // Another client holds the clipboard, offering `type` from `file`.
  void ownClipboard(QProcess& owner, const QString& type, const QString& file) {
    owner.setProcessEnvironment(environment());
    owner.start(QStringLiteral("xclip"), {QStringLiteral("-quiet"), QStringLiteral("-selection"), QStringLiteral("clipboard"),
                                          QStringLiteral("-t"), type, QStringLiteral("-i"), file});
    ASSERT_TRUE(owner.waitForStarted(vex::test::scaledDeadline(5000)));
  }

  // Whether Ctrl+V is grabbed by someone else (the resident). The CapsLock
  // variant is asked about, which the resident grabs along with the plain
  // one: a Ctrl+V held meanwhile cannot land in the question's grab.
  bool pasteKeyTakenElsewhere() {
    return screen().hotKeyHeldByAnotherClient(
        {keys().keycodeForKeysym(0xffe5), keys().keycodeForKeysym(0xffe3), keys().keycodeForKeysym('v')});
  }

  void pressPaste() { keys().tap({keys().keycodeForKeysym(0xffe3), keys().keycodeForKeysym('v')}); }

  // Presses Ctrl+V once the resident has taken the key over (it does once the
  // focus and the clipboard have been seen; a press before that reaches the
  // window) and waits until the folder holds `count` pictures.
  bool pasteOnceTakenOver(const QString& folder, int count) {
    if (!waitFor([&] { return pasteKeyTakenElsewhere(); }, 20000)) return false;
    pressPaste();
    return waitFor([&] { return savedPictures(folder).size() >= count; }, 15000);
  }

  // Ctrl+V pressed while the file manager is busy for `busyMilliseconds`
  // after the Control press: the image must be saved into its folder and
  // the window get no paste.
  void expectAKeptPasteSaved(int busyMilliseconds) {
    ASSERT_NO_FATAL_FAILURE(startWithSmartPaste());
    const QString png = QDir(homePath()).filePath(QStringLiteral("copied.png"));
    ASSERT_TRUE(noisePicture(QSize(40, 30)).save(png, "PNG"));
    ASSERT_NO_FATAL_FAILURE(ownClipboard(owner_, QStringLiteral("image/png"), png));
    const QString folder = QDir(homePath()).filePath(QStringLiteral("Pictures"));
    ASSERT_TRUE(QDir().mkpath(folder));
    QProcessEnvironment busy = environment();
    busy.insert(QStringLiteral("BUSY_AFTER_CONTROL_MS"), QString::number(busyMilliseconds));
    ASSERT_TRUE(manager_.start(busy, {QStringLiteral("files"), folder}, QStringLiteral("nemo")));
    ASSERT_TRUE(manager_.waitUntilReadable()) << "the file-manager window cannot be read";
    ASSERT_TRUE(waitFor([&] { return pasteKeyTakenElsewhere(); }, 20000)) << "Ctrl+V was not grabbed for the image";
    // V goes down while the window is busy with the Control press.
    const uint8_t control = keys().keycodeForKeysym(0xffe3), v = keys().keycodeForKeysym('v');
    keys().press(control);
    ASSERT_TRUE(waitFor([&] { return manager_.said("busy"); }, 10000)) << "the window never heard Control";
    keys().press(v);
    keys().release(v);
    keys().release(control);
    EXPECT_TRUE(waitFor([&] { return savedPictures(folder).size() == 1; }, 15000))
        << "no PNG was written; the window got " << manager_.count("paste") << " pastes";
    EXPECT_EQ(manager_.count("paste"), 0);
  }

  AccessibleApp manager_;
  QProcess owner_;
};

TEST_P(SmartPasteEndToEnd, CtrlVInTheFileManagerSavesTheClipboardImageIntoItsLocationBarFolder) {
  picture_ = noisePicture(screen().screenSize());
  ASSERT_TRUE(screen().setRootBackground(picture_));
  ASSERT_NO_FATAL_FAILURE(startWithSmartPaste());

  const QImage copied = noisePicture(QSize(120, 90));
  const QString png = QDir(homePath()).filePath(QStringLiteral("copied.png"));
  ASSERT_TRUE(copied.save(png, "PNG"));
  owner_.setProcessEnvironment(environment());
  owner_.start(QStringLiteral("xclip"), {QStringLiteral("-quiet"), QStringLiteral("-selection"), QStringLiteral("clipboard"),
                                         QStringLiteral("-t"), QStringLiteral("image/png"), QStringLiteral("-i"), png});
  ASSERT_TRUE(owner_.waitForStarted(vex::test::scaledDeadline(5000)));

  const QString folder = QDir(homePath()).filePath(QStringLiteral("Pictures"));
  ASSERT_TRUE(QDir().mkpath(folder));
  ASSERT_NO_FATAL_FAILURE(showFolder(folder));
  ASSERT_TRUE(pasteOnceTakenOver(folder, 1)) << "no PNG was written into the folder";
  const QStringList pictures = savedPictures(folder);
  ASSERT_EQ(pictures.size(), 1);
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^Vexmora_Screenshot_[0-9]{14}_[0-9]{3}\\.png$"))
                  .match(pictures.first()).hasMatch());
  QImage written;
  ASSERT_TRUE(waitFor([&] { return written.load(QDir(folder).filePath(pictures.first()), "PNG"); }, 5000));
  EXPECT_EQ(written.convertToFormat(QImage::Format_RGB32), copied.convertToFormat(QImage::Format_RGB32));
  // A paste taken over never reaches the window.
  const int pastesBefore = manager_.count("paste");
  pressPaste();
  ASSERT_TRUE(waitFor([&] { return savedPictures(folder).size() == 2; }, 15000));
  EXPECT_EQ(manager_.count("paste"), pastesBefore);

  // NumLock on: the same key with one more modifier is still ours.
  keys().tap({keys().keycodeForKeysym(kNumLockKeysym)});
  ASSERT_TRUE(waitFor(numLockOn, 5000)) << "NumLock did not come on";
  EXPECT_TRUE(pasteOnceTakenOver(folder, 3)) << "Ctrl+V with NumLock on was not taken over";
  EXPECT_EQ(manager_.count("paste"), pastesBefore);
  keys().tap({keys().keycodeForKeysym(kNumLockKeysym)});
  ASSERT_TRUE(waitFor([] { return !numLockOn(); }, 5000));
  EXPECT_TRUE(QDir(folder).entryList({QStringLiteral(".Vexmora-*")}, QDir::Files | QDir::Hidden).isEmpty());
}

TEST_P(SmartPasteEndToEnd, TypingInTheLocationBarOrAFolderThatCannotTakeTheFileKeepsTheWindowsPaste) {
  ASSERT_NO_FATAL_FAILURE(startWithSmartPaste());
  const QString png = QDir(homePath()).filePath(QStringLiteral("copied.png"));
  ASSERT_TRUE(noisePicture(QSize(40, 30)).save(png, "PNG"));
  owner_.setProcessEnvironment(environment());
  owner_.start(QStringLiteral("xclip"), {QStringLiteral("-quiet"), QStringLiteral("-selection"), QStringLiteral("clipboard"),
                                         QStringLiteral("-t"), QStringLiteral("image/png"), QStringLiteral("-i"), png});
  ASSERT_TRUE(owner_.waitForStarted(vex::test::scaledDeadline(5000)));

  // A folder that cannot take the file. (Root may write anywhere, so there a
  // folder of the kernel's stands in.)
  QString locked = QDir(homePath()).filePath(QStringLiteral("Locked"));
  ASSERT_TRUE(QDir().mkpath(locked));
  ::chmod(QFile::encodeName(locked).constData(), 0500);
  if (::geteuid() == 0) locked = QStringLiteral("/sys/kernel");
  ASSERT_NO_FATAL_FAILURE(showFolder(locked));
  EXPECT_TRUE(waitFor(
      [&] {
        pressPaste();
        return waitFor([&] { return manager_.said("paste"); }, 3000);
      },
      20000))
      << "the Ctrl+V did not reach the window";
  EXPECT_TRUE(savedPictures(locked).isEmpty());
  ::chmod(QFile::encodeName(QDir(homePath()).filePath(QStringLiteral("Locked"))).constData(), 0700);

  // A writable folder, but the focus is in the location bar (a click there):
  // the paste belongs to the text field.
  const QString folder = QDir(homePath()).filePath(QStringLiteral("Pictures"));
  ASSERT_TRUE(QDir().mkpath(folder));
  ASSERT_TRUE(manager_.start(environment(), {QStringLiteral("text"), folder}, QStringLiteral("nemo")));
  ASSERT_TRUE(manager_.waitUntilReadable()) << "the file-manager window cannot be read";
  EXPECT_TRUE(waitFor(
      [&] {
        pressPaste();
        return waitFor([&] { return manager_.said("paste"); }, 3000);
      },
      20000))
      << "the Ctrl+V did not reach the location bar";
  EXPECT_TRUE(savedPictures(folder).isEmpty());
}

TEST_P(SmartPasteEndToEnd, AHeldPasteThatReachedTheWindowKeepsRepeatingIntoItWhenAnImageIsCopied) {
  ASSERT_NO_FATAL_FAILURE(startWithSmartPaste());
  const QString text = QDir(homePath()).filePath(QStringLiteral("copied.txt"));
  const QString png = QDir(homePath()).filePath(QStringLiteral("copied.png"));
  {
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("some words");
  }
  ASSERT_TRUE(noisePicture(QSize(40, 30)).save(png, "PNG"));
  ASSERT_NO_FATAL_FAILURE(ownClipboard(owner_, QStringLiteral("UTF8_STRING"), text));
  const QString folder = QDir(homePath()).filePath(QStringLiteral("Pictures"));
  ASSERT_TRUE(QDir().mkpath(folder));
  ASSERT_NO_FATAL_FAILURE(showFolder(folder));

  // Text on the clipboard: the held Ctrl+V is the window's, and repeats.
  keys().setAutoRepeat(true);
  const uint8_t control = keys().keycodeForKeysym(0xffe3), v = keys().keycodeForKeysym('v');
  keys().press(control);
  keys().press(v);
  EXPECT_TRUE(waitFor([&] { return manager_.count("paste") >= 2; }, 20000)) << "the held Ctrl+V did not reach the window";

  // An image is copied while the key is still down: Ctrl+V is grabbed now,
  // yet the repeats of that press still reach the window and nothing is saved.
  QProcess imageOwner;
  ASSERT_NO_FATAL_FAILURE(ownClipboard(imageOwner, QStringLiteral("image/png"), png));
  EXPECT_TRUE(waitFor([&] { return pasteKeyTakenElsewhere(); }, 20000)) << "Ctrl+V was not grabbed for the image";
  const int before = manager_.count("paste");
  EXPECT_TRUE(waitFor([&] { return manager_.count("paste") >= before + 5; }, 20000))
      << "the repeats stopped reaching the window";
  keys().release(v);
  keys().release(control);
  EXPECT_TRUE(savedPictures(folder).isEmpty());

  // A new press is the smart paste's.
  const int pastesBeforeTheNewPress = manager_.count("paste");
  EXPECT_TRUE(pasteOnceTakenOver(folder, 1))
      << "a new Ctrl+V was not taken over; the window got " << manager_.count("paste") - pastesBeforeTheNewPress
      << " more pastes";
  imageOwner.kill();
  imageOwner.waitForFinished(3000);
}

// A file manager busy for a moment when Ctrl+V comes (it hears the Control
// press, then answers nobody for a while) cannot tell its folder while the
// key is held; the press is kept and the folder asked for again: the image is
// saved and the window gets no paste.
TEST_P(SmartPasteEndToEnd, AFileManagerBusyForAMomentAtTheCtrlVStillGetsTheImageSaved) {
  ASSERT_NO_FATAL_FAILURE(expectAKeptPasteSaved(600));
}

// Busy for longer than the second round's first call may wait, the file
// manager is still taken for hung when that round starts: it is asked again
// until it answers.
TEST_P(SmartPasteEndToEnd, AFileManagerBusyLongerThanOneCallStillGetsTheImageSaved) {
  ASSERT_NO_FATAL_FAILURE(expectAKeptPasteSaved(1800));
}

// An image owner that leaves the first question unanswered is asked again:
// once it answers, Ctrl+V in the file manager is the smart paste's.
TEST_P(SmartPasteEndToEnd, AnImageOwnerTooBusyToAnswerAtFirstIsAskedAgain) {
  ASSERT_NO_FATAL_FAILURE(startWithSmartPaste());
  const QString folder = QDir(homePath()).filePath(QStringLiteral("Pictures"));
  ASSERT_TRUE(QDir().mkpath(folder));
  ASSERT_NO_FATAL_FAILURE(showFolder(folder));
  QByteArray png;
  QBuffer buffer(&png);
  ASSERT_TRUE(buffer.open(QIODevice::WriteOnly) && noisePicture(QSize(40, 30)).save(&buffer, "PNG"));
  ClipboardOwner owner;
  owner.leaveNextQuestionUnanswered();
  ASSERT_TRUE(owner.offer({{"image/png", png}})) << "the test cannot hold the clipboard";
  ASSERT_TRUE(waitFor(
      [&] {
        owner.serve();
        return owner.leftAQuestionUnanswered();
      },
      20000))
      << "nobody asked the clipboard's owner";
  EXPECT_TRUE(waitFor(
      [&] {
        owner.serve();
        return pasteKeyTakenElsewhere();
      },
      20000))
      << "Ctrl+V was never grabbed for the image";
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, SmartPasteEndToEnd, kAllWindowManagers, windowManagerName);

}  // namespace

}  // namespace smart_paste_e2e_test
