// The history dock and the clipboard history as a person sees them: the real
// vexmora binary on a private Xvfb and D-Bus session, without a window
// manager and under openbox. Three captures are copied, the history hot key
// (Super+Shift+H) opens the dock with three cards showing them newest first,
// typing a search that matches nothing empties it and Esc brings the cards
// back, and a click on a card pins that capture. A text copied by another
// client is recorded and found again by typing part of it in the search.
// Images copied by another client become cards; hovering one shows its
// preview, its close button deletes it, and the dock's bin clears the history
// after asking (Return keeps it); a copied password is never recorded. A card
// whose picture was damaged on disk while it runs says so, in Chinese and in
// English. The card under the pointer lights up at every opening, however the
// dock was opened, also under a pointer resting where the card appears.

#include <QBuffer>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QThread>

#include <optional>
#include <string>

#include "e2e/clipboard_owner.h"
#include "e2e/vexmora_e2e.h"
#include "pins/model/pin_manifest.h"

namespace history_dock_e2e_test {

namespace {

using namespace vex::test;

constexpr QRgb kRed = 0xFFD02020, kGreen = 0xFF20B040, kBlue = 0xFF2050D0;

bool near(QRgb a, QRgb b) {
  return std::abs(qRed(a) - qRed(b)) <= 6 && std::abs(qGreen(a) - qGreen(b)) <= 6 &&
         std::abs(qBlue(a) - qBlue(b)) <= 6;
}

class HistoryDockEndToEnd : public VexmoraE2eTest {
 protected:
  // Grey noise with three solid blocks to capture, away from the screen's centre.
  QImage blocksPicture(QSize size) {
    QImage image = noisePicture(size);
    for (int y = 0; y < size.height(); ++y) {
      auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
      for (int x = 0; x < size.width(); ++x) {
        const int grey = 90 + qGray(line[x]) / 4;
        line[x] = qRgb(grey, grey, grey);
      }
    }
    for (int i = 0; i < 3; ++i) {
      const QRgb colours[] = {kRed, kGreen, kBlue};
      const QRgb colour = colours[i];
      for (int y = block(i).top(); y <= block(i).bottom(); ++y)
        for (int x = block(i).left(); x <= block(i).right(); ++x) image.setPixel(x, y, colour);
    }
    return image;
  }
  static QRect block(int i) { return QRect(QPoint(60 + 420 * i, 60), QSize(360, 260)); }

  QStringList entryImages() {
    const QRegularExpression stem(QStringLiteral("^[1-9][0-9]{0,17}_[0-9a-f]{32}\\.png$"));
    QStringList names;
    for (const QString& name : QDir(historyFolder()).entryList({QStringLiteral("*.png")}, QDir::Files)) {
      if (stem.match(name).hasMatch()) names << name;
    }
    return names;
  }

  // The scale the resident draws at (QT_SCALE_FACTOR, 1 unless a test sets it).
  int scale_ = 1;

  // The dock is the resident's window 102 points high at the bottom of the screen.
  std::optional<MappedWindow> dockWindow() {
    for (const MappedWindow& w : screen().viewableWindowsOf(residentPid())) {
      if (w.geometry.height() == 102 * scale_ && w.geometry.bottom() > screen().screenSize().height() - 140 * scale_)
        return w;
    }
    return std::nullopt;
  }
  std::optional<QRect> dockFrame() {
    const auto dock = dockWindow();
    return dock ? std::optional<QRect>(dock->geometry) : std::nullopt;
  }
  // `width` in points.
  bool dockShownWithWidth(int width) {
    const auto frame = dockFrame();
    return frame && frame->width() == width * scale_;
  }
  // The search field's window, 36 points high.
  std::optional<MappedWindow> searchWindow() {
    for (const MappedWindow& w : screen().viewableWindowsOf(residentPid())) {
      if (w.geometry.height() == 36 * scale_) return w;
    }
    return std::nullopt;
  }
  std::optional<QRect> searchFrame() {
    const auto search = searchWindow();
    return search ? std::optional<QRect>(search->geometry) : std::nullopt;
  }
  // The window shows and has the keyboard.
  bool hasKeyboard(const std::optional<MappedWindow>& window) {
    return window && screen().inputFocus() == window->id;
  }

  // The middle of card i (points from the dock's top left).
  QPoint cardCentre(int i) { return dockFrame()->topLeft() + QPoint(32 + 86 * i + 39, 12 + 39) * scale_; }

  // The middle of card i shows `colour` (most of a 12 x 12 patch).
  bool cardShows(int i, QRgb colour) {
    const auto frame = dockFrame();
    if (!frame) return false;
    const QPoint centre = cardCentre(i);
    const QImage grab = screen().grabScreen(QRect(centre - QPoint(6, 6), QSize(12, 12)));
    if (grab.isNull()) return false;
    int matching = 0;
    for (int y = 0; y < grab.height(); ++y)
      for (int x = 0; x < grab.width(); ++x) matching += near(grab.pixel(x, y), colour);
    return matching > 120;
  }

  // What card i shows and what the newest entry holds, for a failure: the
  // colour at the card's centre and at the middle of the entry's picture.
  std::string cardAndEntry(int i) {
    const auto colourName = [](QRgb c) { return QColor(c).name().toStdString(); };
    std::string said = "no dock";
    if (const auto frame = dockFrame()) {
      const QImage grab = screen().grabScreen(QRect(cardCentre(i), QSize(1, 1)));
      said = "the dock at " + std::to_string(frame->x()) + "," + std::to_string(frame->y()) + " " +
             std::to_string(frame->width()) + "x" + std::to_string(frame->height()) + ", card " + std::to_string(i) +
             " shows " + (grab.isNull() ? std::string("nothing") : colourName(grab.pixel(0, 0)));
    }
    QStringList names = entryImages();
    names.sort();
    if (names.isEmpty()) return said + "; no entry";
    const QImage entry(QDir(historyFolder()).filePath(names.last()));
    if (entry.isNull()) return said + "; the newest entry " + names.last().toStdString() + " does not load";
    return said + "; the newest entry is " + std::to_string(entry.width()) + "x" + std::to_string(entry.height()) +
           ", " + colourName(entry.pixel(entry.width() / 2, entry.height() / 2)) + " in its middle";
  }

  // The lines of white text on card i between its type label and its time
  // bar (0 on a card that shows a picture or nothing): one line of the card's
  // 9 pt text spans at most 14 pixels from top to bottom, two wrapped lines
  // more. -1 when the text touches the edge of that room (cut). What was
  // seen goes to *seen.
  int cardTextLines(int i, std::string* seen) {
    const auto frame = dockFrame();
    if (!frame) {
      *seen = "no dock";
      return 0;
    }
    const QRect room(frame->topLeft() + QPoint(32 + 86 * i + 4, 12 + 22), QSize(70, 34));
    const QImage grab = screen().grabScreen(room);
    if (grab.isNull()) return 0;
    int left = grab.width(), right = -1, top = grab.height(), bottom = -1;
    for (int y = 0; y < grab.height(); ++y) {
      for (int x = 0; x < grab.width(); ++x) {
        const QRgb p = grab.pixel(x, y);
        if (qRed(p) > 180 && qGreen(p) > 180 && qBlue(p) > 180) {
          left = std::min(left, x), right = std::max(right, x);
          top = std::min(top, y), bottom = std::max(bottom, y);
        }
      }
    }
    if (right < 0) {
      *seen = "no text";
      return 0;
    }
    *seen = "text from (" + std::to_string(left) + "," + std::to_string(top) + ") to (" + std::to_string(right) +
            "," + std::to_string(bottom) + ") in 70x34";
    if (left == 0 || top == 0 || right == grab.width() - 1 || bottom == grab.height() - 1) return -1;
    return bottom - top + 1 <= 14 ? 1 : 2;
  }

  bool patchShows(QPoint centre, QRgb colour) {
    const QImage grab = screen().grabScreen(QRect(centre - QPoint(10, 10), QSize(20, 20)));
    if (grab.isNull()) return false;
    int matching = 0;
    for (int y = 0; y < grab.height(); ++y)
      for (int x = 0; x < grab.width(); ++x) matching += near(grab.pixel(x, y), colour);
    return matching > 360;
  }

  // The block shows undimmed at most of five places inside it (a HUD beside
  // the pointer may cover one).
  bool blockShownUndimmed(int i) {
    const QRect b = block(i);
    const QPoint probes[] = {b.center(), b.topLeft() + QPoint(30, 30), b.topRight() + QPoint(-30, 30),
                             b.bottomLeft() + QPoint(30, -30), b.bottomRight() + QPoint(-60, -60)};
    int shown = 0;
    for (const QPoint& p : probes) {
      const QImage grab = screen().grabScreen(QRect(p - QPoint(4, 4), QSize(8, 8)));
      if (!grab.isNull() && grab.convertToFormat(QImage::Format_RGB32) == picture_.copy(QRect(p - QPoint(4, 4), QSize(8, 8))))
        ++shown;
    }
    return shown >= 4;
  }

  // Drags out block i as the selection.
  void selectBlock(int i) {
    ASSERT_NO_FATAL_FAILURE(dragSelection(block(i)));
    ASSERT_TRUE(waitFor([&] { return blockShownUndimmed(i); }, 10000)) << "block " << i << " is not selected";
  }

  void pressHistoryHotKey() {
    keys().tap({keys().keycodeForKeysym(0xffeb), keys().keycodeForKeysym(0xffe1), keys().keycodeForKeysym('h')});
  }

  // Ctrl+F in the dock (or its search field), once it has the keyboard: the
  // search field shows and takes the keyboard, its text selected.
  void openSearch() {
    ASSERT_TRUE(waitFor([&] { return hasKeyboard(dockWindow()) || hasKeyboard(searchWindow()); }, 15000))
        << "the dock does not have the keyboard";
    keys().tap({keys().keycodeForKeysym(0xffe3), keys().keycodeForKeysym('f')});
    ASSERT_TRUE(waitFor([&] { return hasKeyboard(searchWindow()); }, 15000))
        << "the search field did not open with the keyboard";
  }

  // Ctrl+F, then the query typed into the field: the dock takes the width it
  // should have for that query.
  void searchFor(const char* query, int width) {
    ASSERT_NO_FATAL_FAILURE(openSearch());
    type(query);
    ASSERT_TRUE(waitFor([&] { return dockShownWithWidth(width); }, 15000))
        << "searching for " << query << " did not give a dock " << width << " wide";
  }

  void type(const char* text) {
    for (const char* c = text; *c; ++c) keys().tap({keys().keycodeForKeysym(uint32_t(uint8_t(*c)))});
  }
};

TEST_P(HistoryDockEndToEnd, ThreeCapturesShowAsCardsAreSearchedAndOneIsPinned) {
  picture_ = blocksPicture(screen().screenSize());
  ASSERT_TRUE(screen().setRootBackground(picture_));
  ASSERT_NO_FATAL_FAILURE(startResident());
  // The dock and its questions are read and typed into on their own; with the
  // first launch's settings window open beside them the case runs in
  // TextCopiedInAnotherClientIsRecordedAndFoundBySearch.
  ASSERT_NO_FATAL_FAILURE(closeSettingsWindow());
  for (int i = 0; i < 3; ++i) {
    ASSERT_NO_FATAL_FAILURE(selectBlock(i));
    ASSERT_NO_FATAL_FAILURE(copyWithTheKeyboard());
    ASSERT_TRUE(waitFor([&] { return entryImages().size() == i + 1; }, 20000)) << "capture " << i << " not recorded";
  }

  screen().movePointer(screen().screenSize().width() / 2, 40);
  pressHistoryHotKey();
  ASSERT_TRUE(waitFor([&] { return dockShownWithWidth(56 + 86 * 3); }, 20000)) << "the dock did not open with three cards";
  const QRect dock = *dockFrame();
  EXPECT_EQ(dock.x() + dock.width() / 2, screen().screenSize().width() / 2);
  // Newest first: blue, green, red.
  EXPECT_TRUE(waitFor([&] { return cardShows(0, kBlue) && cardShows(1, kGreen) && cardShows(2, kRed); }, 20000))
      << "the cards do not show the three captures";

  // A search that matches nothing empties the dock; Esc brings every card back.
  ASSERT_NO_FATAL_FAILURE(searchFor("zqx", 180));
  keys().tap({keys().keycodeForKeysym(0xff1b)});
  ASSERT_TRUE(waitFor([&] { return dockShownWithWidth(56 + 86 * 3) && !searchFrame(); }, 15000))
      << "Esc did not close the search";
  ASSERT_TRUE(waitFor([&] { return cardShows(1, kGreen); }, 15000));

  // A click on the green card pins it at the centre of the screen (the
  // pointer then leaves the dock, so no hover preview stands there).
  const QPoint card = dockFrame()->topLeft() + QPoint(32 + 86 + 39, 12 + 39);
  const QPoint centre(screen().screenSize().width() / 2, screen().screenSize().height() / 2);
  ASSERT_FALSE(patchShows(centre, kGreen));
  screen().movePointer(card.x(), card.y());
  screen().sync();
  screen().click(card);
  screen().movePointer(40, screen().screenSize().height() / 2);
  // A pin: a window of the resident over the centre that is neither the dock
  // nor the hover preview (the capture's size plus the preview's 6 pt inset).
  const auto pinOverCentre = [&] {
    for (const MappedWindow& w : screen().viewableWindowsOf(residentPid())) {
      if (w.geometry.contains(centre) && w.geometry.size() != block(1).size() + QSize(12, 12) && w.geometry.height() != 102) return true;
    }
    return false;
  };
  ASSERT_TRUE(waitFor([&] { return pinOverCentre() && patchShows(centre, kGreen); }, 20000))
      << "the card was not pinned";
  EXPECT_TRUE(dockFrame().has_value()) << "the dock closed when a card was pinned";

  // The find key pressed in the pin (clicked, so it has the keyboard) opens
  // the dock's search.
  const auto pinWindow = [&]() -> uint32_t {
    for (const MappedWindow& w : screen().viewableWindowsOf(residentPid())) {
      if (w.geometry.contains(centre) && w.geometry.height() != 102 && w.geometry.height() != 36) return w.id;
    }
    return 0;
  };
  screen().click(centre);
  ASSERT_TRUE(waitFor([&] { return pinWindow() != 0 && screen().inputFocus() == pinWindow(); }, 15000))
      << "the clicked pin does not have the keyboard";
  keys().tap({keys().keycodeForKeysym(0xffeb), keys().keycodeForKeysym('f')});
  EXPECT_TRUE(waitFor([&] { return searchFrame().has_value(); }, 15000)) << "Super+F in the pin did not open the dock's search";
}

// The dock's rounded panel and its search field's are cut to their outlines:
// their corners show the desktop behind them, not the black that the
// see-through corners of a window show without a compositor.
TEST_P(HistoryDockEndToEnd, TheDockAndItsSearchFieldShowTheDesktopAtTheirCorners) {
  ASSERT_NO_FATAL_FAILURE(setPatternBackground());
  ASSERT_NO_FATAL_FAILURE(startResident());
  ASSERT_NO_FATAL_FAILURE(closeSettingsWindow());
  screen().movePointer(screen().screenSize().width() / 2, 40);
  ASSERT_TRUE(tapHotKey('h', {0xffeb, 0xffe1}, [&] { return dockWindow().has_value(); }))
      << "the history hot key did not open the dock";

  // The 2 x 2 pixels at each corner of a frame against the desktop's pattern;
  // what differs, for a failure.
  const auto cornersOffTheDesktop = [&](const QRect& frame) {
    std::string off;
    const QImage shown = screen().grabScreen(frame);
    if (shown.isNull()) return std::string("nothing grabbed");
    for (const QPoint corner : {QPoint(0, 0), QPoint(frame.width() - 2, 0), QPoint(0, frame.height() - 2),
                                QPoint(frame.width() - 2, frame.height() - 2)})
      for (int dy = 0; dy < 2; ++dy)
        for (int dx = 0; dx < 2; ++dx) {
          const QPoint at = corner + QPoint(dx, dy);
          const QRgb desktop = patternColor(frame.x() + at.x(), frame.y() + at.y()) & 0xffffff;
          const QRgb seen = shown.pixel(at) & 0xffffff;
          if (seen != desktop)
            off += " (" + std::to_string(at.x()) + "," + std::to_string(at.y()) + ") shows " +
                   QColor(seen).name().toStdString() + " over " + QColor(desktop).name().toStdString();
        }
    return off;
  };
  // Drawn: the panel's dark background inside its left edge.
  const auto drawn = [&](const QRect& frame) {
    return isDarkPanelPixel(screen().pixelAt(frame.topLeft() + QPoint(4, frame.height() / 2)));
  };

  std::string off;
  ASSERT_TRUE(waitFor([&] {
    const auto dock = dockFrame();
    return dock && drawn(*dock) && (off = cornersOffTheDesktop(*dock)).empty();
  }, 15000)) << "the dock's corners:" << off;

  ASSERT_NO_FATAL_FAILURE(openSearch());
  ASSERT_TRUE(waitFor([&] {
    const auto search = searchFrame();
    return search && drawn(*search) && (off = cornersOffTheDesktop(*search)).empty();
  }, 15000)) << "the search field's corners:" << off;
}

// The open dock lists the history as it is: a capture copied while it shows
// "no history" appears as a card without closing it, and so does a capture
// pinned while it is open. A card's preview shows only while its card is
// hovered: a capture started with the pointer resting on the card does not
// bring the preview back after it, at its own size or any other. In English
// at scale 1 and in Chinese at scale 2 (QT_SCALE_FACTOR), each a new user's
// first launch.
TEST_P(HistoryDockEndToEnd, TheOpenDockListsNewCapturesAndPinsAndAPreviewShowsOnlyOverItsCard) {
  const struct Look {
    const char* language;  // LANGUAGE: the UI language of a first launch
    int scale;             // QT_SCALE_FACTOR
  } looks[] = {{"en_US", 1}, {"zh_CN", 2}};
  picture_ = blocksPicture(screen().screenSize());
  ASSERT_TRUE(screen().setRootBackground(picture_));
  for (const Look& look : looks) {
    SCOPED_TRACE(std::string(look.language) + " at scale " + std::to_string(look.scale));
    if (residentRunning()) {
      ASSERT_NO_FATAL_FAILURE(stopResident());
      forgetFirstLaunch();
      // The next look starts with no history.
      ASSERT_TRUE(QDir(historyFolder()).removeRecursively());
    }
    scale_ = look.scale;
    setResidentEnvironment(QStringLiteral("LANGUAGE"), QString::fromLatin1(look.language));
    setResidentEnvironment(QStringLiteral("QT_SCALE_FACTOR"), QString::number(look.scale));
    ASSERT_NO_FATAL_FAILURE(startResident());
    ASSERT_NO_FATAL_FAILURE(closeSettingsWindow());
    screen().movePointer(screen().screenSize().width() / 2, 40);
    pressHistoryHotKey();
    ASSERT_TRUE(waitFor([&] { return dockShownWithWidth(180); }, 20000)) << "the dock did not open empty";

    ASSERT_NO_FATAL_FAILURE(selectBlock(0));
    ASSERT_NO_FATAL_FAILURE(copyWithTheKeyboard());
    ASSERT_TRUE(waitFor([&] { return entryImages().size() == 1; }, 20000)) << "the capture was not recorded";
    EXPECT_TRUE(waitFor([&] { return dockShownWithWidth(56 + 86) && cardShows(0, kRed); }, 20000))
        << "the open dock does not list the capture made while it is open";

    // Hovering the card shows its preview (the capture with 6 pt around) in
    // the middle of the screen. Any window of ours there but a capture window
    // counts as a preview, whatever its size.
    const QPoint middle(screen().screenSize().width() / 2, screen().screenSize().height() / 2);
    const auto previewWindow = [&]() -> std::optional<MappedWindow> {
      for (const MappedWindow& w : screen().viewableWindowsOf(residentPid()))
        if (w.geometry.contains(middle) && screen().windowTitle(w.id) != QLatin1String(kCaptureWindowTitle)) return w;
      return std::nullopt;
    };
    // At scale 1 a pixel of the capture is a point of the preview.
    const QSize previewSize = block(0).size() + QSize(12, 12);
    const QPoint card = cardCentre(0);
    screen().movePointer(card.x() - 2, card.y());
    screen().movePointer(card.x(), card.y());
    ASSERT_TRUE(waitFor(
        [&] {
          const std::optional<MappedWindow> preview = previewWindow();
          return preview && (look.scale != 1 || preview->geometry.size() == previewSize) && patchShows(middle, kRed);
        },
        15000))
        << "hovering the card shows no preview of the capture";
    // A capture from the hot key with the pointer resting on the card, left with Esc.
    ASSERT_TRUE(openCapture());
    tapKey(0xff1b);
    ASSERT_TRUE(waitFor([&] { return captureWindows().empty() && dockFrame().has_value(); }, 15000));
    screen().movePointer(40, screen().screenSize().height() / 2);
    std::optional<MappedWindow> left;
    EXPECT_TRUE(waitFor(
        [&] {
          left = previewWindow();
          return !left.has_value();
        },
        15000))
        << "a preview " << left->geometry.width() << "x" << left->geometry.height()
        << " stays without its card hovered";

    // A capture pinned from its toolbar while the dock is open: its card comes
    // first, the copied one second, without closing the dock.
    ASSERT_NO_FATAL_FAILURE(selectBlock(1));
    ASSERT_TRUE(clickToolbarAction("pin")) << "no toolbar";
    ASSERT_TRUE(waitFor([&] { return entryImages().size() == 2; }, 20000)) << "the pin was not recorded";
    EXPECT_TRUE(waitFor([&] { return dockShownWithWidth(56 + 86 * 2) && cardShows(0, kGreen) && cardShows(1, kRed); },
                        20000))
        << "the open dock does not list the capture pinned while it is open";
  }
}

// A card whose picture was cut short or emptied on disk while Vexmora runs
// (with nothing left to make it again from) says that the picture is
// damaged, whole inside the card: on one line in Chinese, wrapped on two in
// English, each a new user's first launch. (The next start sets such a set
// aside.)
TEST_P(HistoryDockEndToEnd, ACardWhosePictureIsDamagedSaysSoWholeInEitherLanguage) {
  const struct Look {
    const char* language;  // LANGUAGE: the UI language of a first launch
    int lines;             // of the card's text
  } looks[] = {{"zh_CN", 1}, {"en_US", 2}};
  picture_ = blocksPicture(screen().screenSize());
  ASSERT_TRUE(screen().setRootBackground(picture_));
  for (const Look& look : looks) {
    SCOPED_TRACE(look.language);
    if (residentRunning()) {
      ASSERT_NO_FATAL_FAILURE(stopResident());
      forgetFirstLaunch();
      ASSERT_TRUE(QDir(historyFolder()).removeRecursively());
    }
    setResidentEnvironment(QStringLiteral("LANGUAGE"), QString::fromLatin1(look.language));
    ASSERT_NO_FATAL_FAILURE(startResident());
    ASSERT_NO_FATAL_FAILURE(closeSettingsWindow());
    for (int i = 0; i < 2; ++i) {
      ASSERT_NO_FATAL_FAILURE(selectBlock(i));
      ASSERT_NO_FATAL_FAILURE(copyWithTheKeyboard());
      ASSERT_TRUE(waitFor([&] { return entryImages().size() == i + 1; }, 20000)) << "capture " << i << " not recorded";
    }
    // The older picture emptied, the newer cut in half; their editable
    // sources gone, so nothing can make them again.
    QStringList names = entryImages();
    names.sort();
    const QDir folder(historyFolder());
    for (int i = 0; i < 2; ++i) {
      const QString path = folder.filePath(names[i]);
      QFile file(path);
      ASSERT_TRUE(file.open(QIODevice::ReadOnly));
      const QByteArray bytes = file.readAll();
      file.close();
      ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
      file.write(i == 0 ? QByteArray() : bytes.left(bytes.size() / 2));
      file.close();
      const QString stem = names[i].chopped(4);
      QFile::remove(folder.filePath(stem + QStringLiteral(".source.png")));
      QFile::remove(folder.filePath(stem + QStringLiteral(".edit")));
    }

    screen().movePointer(screen().screenSize().width() / 2, 40);
    pressHistoryHotKey();
    ASSERT_TRUE(waitFor([&] { return dockShownWithWidth(56 + 86 * 2); }, 20000))
        << "the dock does not show the two entries: "
        << (dockFrame() ? std::to_string(dockFrame()->width()) + " wide" : std::string("no dock"));
    for (int card = 0; card < 2; ++card) {
      SCOPED_TRACE(card);
      std::string seen;
      EXPECT_TRUE(waitFor([&] { return cardTextLines(card, &seen) == look.lines; }, 20000))
          << "the card's text between its label and its time: " << seen;
    }
  }
}

TEST_P(HistoryDockEndToEnd, TextCopiedInAnotherClientIsRecordedAndFoundBySearch) {
  picture_ = noisePicture(screen().screenSize());
  ASSERT_TRUE(screen().setRootBackground(picture_));
  ASSERT_NO_FATAL_FAILURE(writeDefaults("<key>ClipboardHistoryEnabled</key><true/>"));
  ASSERT_NO_FATAL_FAILURE(startResident());
  ASSERT_NO_FATAL_FAILURE(waitUntilLaunched());

  const QString text = QStringLiteral("Release Notes for Vexmora Needle");
  QProcess owner;
  owner.setProcessEnvironment(environment());
  owner.start(QStringLiteral("xclip"), {QStringLiteral("-quiet"), QStringLiteral("-selection"), QStringLiteral("clipboard")});
  ASSERT_TRUE(owner.waitForStarted(vex::test::scaledDeadline(5000)));
  owner.write(text.toUtf8());
  owner.closeWriteChannel();
  ASSERT_TRUE(waitFor([&] { return entryImages().size() == 1; }, 20000)) << "the copied text was not recorded";
  const QString stem = entryImages().first().chopped(4);
  QFile search(QDir(historyFolder()).filePath(stem + QStringLiteral(".search")));
  ASSERT_TRUE(waitFor([&] { return search.exists(); }, 10000));
  ASSERT_TRUE(search.open(QIODevice::ReadOnly));
  EXPECT_EQ(QString::fromUtf8(search.readAll()), text);

  screen().movePointer(screen().screenSize().width() / 2, 40);
  pressHistoryHotKey();
  ASSERT_TRUE(waitFor([&] { return dockShownWithWidth(56 + 86); }, 20000)) << "the dock did not open with one card";
  // A query beyond the text leaves nothing; part of it in lower case finds "Needle".
  ASSERT_NO_FATAL_FAILURE(searchFor("needleq", 180));
  ASSERT_NO_FATAL_FAILURE(searchFor("needle", 56 + 86));
  owner.kill();
  owner.waitForFinished(2000);
}

TEST_P(HistoryDockEndToEnd, CopiedImagesArePreviewedDeletedAndClearedAndAPasswordIsNeverRecorded) {
  picture_ = noisePicture(screen().screenSize());
  ASSERT_TRUE(screen().setRootBackground(picture_));
  ASSERT_NO_FATAL_FAILURE(writeDefaults("<key>ClipboardHistoryEnabled</key><true/>"));
  ASSERT_NO_FATAL_FAILURE(startResident());
  // The dock and its questions are read and typed into on their own; with the
  // first launch's settings window open beside them the case runs in
  // TextCopiedInAnotherClientIsRecordedAndFoundBySearch.
  ASSERT_NO_FATAL_FAILURE(closeSettingsWindow());
  ASSERT_NO_FATAL_FAILURE(waitUntilLaunched());

  // A password manager's copy: the recorder looks (it asks for the hint) and
  // records nothing.
  ClipboardOwner owner;
  ASSERT_TRUE(owner.offer({{"UTF8_STRING", "hunter2-Vexmora"}, {"x-kde-passwordManagerHint", "secret"}}));
  EXPECT_TRUE(waitFor(
      [&] {
        owner.serve();
        return owner.requested().contains("x-kde-passwordManagerHint");
      },
      20000))
      << "the recorder never looked at the password";

  const QRgb colours[] = {kRed, kGreen, kBlue};
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(owner.offerFilledPicture(QSize(160, 120), colours[i]));
    ASSERT_TRUE(waitFor(
        [&] {
          owner.serve();
          return entryImages().size() == i + 1;
        },
        20000))
        << "copied image " << i << " was not recorded";
  }
  for (const QString& name : QDir(historyFolder()).entryList({QStringLiteral("*.search")}, QDir::Files)) {
    QFile search(QDir(historyFolder()).filePath(name));
    ASSERT_TRUE(search.open(QIODevice::ReadOnly));
    EXPECT_FALSE(search.readAll().contains("hunter2")) << "the password reached the disk";
  }

  screen().movePointer(screen().screenSize().width() / 2, 40);
  pressHistoryHotKey();
  ASSERT_TRUE(waitFor([&] { return dockShownWithWidth(56 + 86 * 3); }, 20000)) << "the dock did not open with three cards";
  ASSERT_TRUE(waitFor([&] { return cardShows(0, kBlue) && cardShows(1, kGreen) && cardShows(2, kRed); }, 20000));

  // Hovering the green card shows its preview at the centre of the screen.
  const QPoint centre(screen().screenSize().width() / 2, screen().screenSize().height() / 2);
  const QPoint dock = dockFrame()->topLeft();
  screen().movePointer(dock.x() + 32 + 86 + 39, dock.y() + 12 + 39);
  EXPECT_TRUE(waitFor([&] { return patchShows(centre, kGreen); }, 20000)) << "no preview of the hovered card";

  // Its close button deletes it: two cards, and its files are gone.
  const QPoint close = dock + QPoint(32 + 86 + 78 - 22 + 9, 12 + 4 + 9);
  screen().movePointer(close.x(), close.y());
  screen().sync();
  screen().click(close);
  EXPECT_TRUE(waitFor([&] { return entryImages().size() == 2 && dockShownWithWidth(56 + 86 * 2); }, 20000))
      << "the card was not deleted";
  EXPECT_TRUE(waitFor([&] { return cardShows(0, kBlue) && cardShows(1, kRed); }, 20000));

  // The bin asks first: Return keeps the history, "清空" (reached with Tab) clears it.
  const auto question = [&]() -> std::optional<MappedWindow> {
    for (const MappedWindow& w : screen().viewableWindowsOf(residentPid())) {
      // Neither the dock nor the hover preview (the 160 x 120 image inset 6 pt).
      if (w.geometry.height() != 102 && w.geometry.height() > 40 && w.geometry.size() != QSize(172, 132)) return w;
    }
    return std::nullopt;
  };
  // A person points at the bin, sees its tip "清空所有历史" and clicks once.
  const auto answer = [&](const std::vector<uint32_t>& keysyms) {
    ASSERT_NO_FATAL_FAILURE(clickHistoryDockBin(*dockFrame()));
    // The first question of the process is slow to appear on a loaded machine.
    ASSERT_TRUE(waitFor([&] { return question().has_value(); }, 20000)) << "the bin asked nothing";
    ASSERT_NO_FATAL_FAILURE(answerQuestion(question, keysyms));
  };
  ASSERT_NO_FATAL_FAILURE(answer({0xff0d}));  // Return
  EXPECT_EQ(entryImages().size(), 2);
  EXPECT_TRUE(dockShownWithWidth(56 + 86 * 2));
  ASSERT_NO_FATAL_FAILURE(answer({0xff09, 0xff0d}));  // Tab, Return
  EXPECT_TRUE(waitFor([&] { return entryImages().isEmpty() && dockShownWithWidth(180); }, 20000))
      << "the history was not cleared";
}

// The card under the pointer lights up at every opening of the dock, however
// the dock was opened: the first time after launch, again right after it
// closed (also the very moment it closed, the pointer resting on its card),
// right after a capture ended, right after the tray menu closed, and with
// the pointer resting where a card appears (no motion at all). Lit up
// is what a person sees: the card's red delete button and its picture's
// preview in the middle of the screen, for that card alone.
TEST_P(HistoryDockEndToEnd, TheCardUnderThePointerLightsUpAtEveryOpening) {
  picture_ = noisePicture(screen().screenSize());
  ASSERT_TRUE(screen().setRootBackground(picture_));
  ASSERT_NO_FATAL_FAILURE(writeDefaults("<key>ClipboardHistoryEnabled</key><true/>"));
  ASSERT_NO_FATAL_FAILURE(startTray());
  ASSERT_NO_FATAL_FAILURE(startResident());
  ASSERT_NO_FATAL_FAILURE(closeSettingsWindow());
  ASSERT_NO_FATAL_FAILURE(waitUntilLaunched());

  // Three pictures copied by another client; newest first they are cards 0 to 2.
  constexpr QRgb kYellow = 0xFFE0C020;
  const QRgb copied[] = {kYellow, kBlue, kGreen};
  const QRgb cardColour[] = {kGreen, kBlue, kYellow};
  ClipboardOwner owner;
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(owner.offerFilledPicture(QSize(160, 120), copied[i]));
    ASSERT_TRUE(waitFor([&] { owner.serve(); return entryImages().size() == i + 1; }, 20000))
        << "copied picture " << i << " was not recorded";
  }

  const QPoint middle(screen().screenSize().width() / 2, screen().screenSize().height() / 2);
  const QPoint away(screen().screenSize().width() / 2, 40);
  const auto reddish = [](QPoint, QRgb c) { return qRed(c) > 150 && qGreen(c) < 100 && qBlue(c) < 110; };
  // Card i's delete button, drawn red on the hovered card only.
  const auto deleteButtonShown = [&](const QRect& dock, int i) {
    const QRect button(dock.topLeft() + QPoint(32 + 86 * i + 78 - 22, 12 + 4), QSize(18, 18));
    return fractionShown(button, reddish) > 0.4;
  };
  // Card `card` alone shows its delete button, and its picture is previewed.
  std::string seen;
  const auto litUp = [&](int card) {
    const auto dock = dockFrame();
    if (!dock) {
      seen = "no dock";
      return false;
    }
    seen.clear();
    for (int i = 0; i < 3; ++i)
      if (deleteButtonShown(*dock, i)) seen += " card " + std::to_string(i) + " shows its delete button;";
    if (!patchShows(middle, cardColour[card])) seen += " no preview of card " + std::to_string(card) + ";";
    return seen == " card " + std::to_string(card) + " shows its delete button;";
  };
  const auto tapHistoryKey = [&](const std::function<bool()>& done) {
    return tapHotKey('h', {0xffeb, 0xffe1}, done);
  };
  const auto opened = [&] { return dockShownWithWidth(56 + 86 * 3); };
  const auto closed = [&] { return !dockWindow().has_value(); };
  // The tray menu opened and closed with Esc, as a person changing their mind.
  const auto closeTrayMenu = [&] {
    const std::optional<MappedWindow> menu = openTrayMenu();
    ASSERT_TRUE(menu.has_value());
    tapKey(0xff1b);
    ASSERT_TRUE(waitFor([&] { return !screen().isViewable(menu->id); }, 10000)) << "Esc leaves the tray menu open";
  };
  // Where the dock shows its cards once open (the same place every time: it
  // holds the same three).
  std::optional<QRect> dockPlace;

  const struct Opening {
    const char* how;
    // What comes before the hot key opens the dock.
    std::function<void()> before;
    int card;             // the card the pointer goes to
    bool resting;         // the pointer rests on that card's place from before the opening
    bool atOnce = false;  // the open dock is closed, and opened again the moment it closes
  } openings[] = {
      {"the first opening after launch", [] {}, 0, false},
      // The dock closed by its hot key just before each opening after the first.
      {"an opening right after the dock closed", [] {}, 1, false},
      {"an opening right after a capture ended",
       [&] {
         ASSERT_TRUE(openCapture()) << "no capture";
         tapKey(0xff1b);
         ASSERT_TRUE(waitUntilCaptureEnded());
       },
       2, false},
      {"an opening right after the tray menu closed",
       closeTrayMenu,
       0, false},
      {"an opening with the pointer resting on a card's place", [] {}, 1, true},
      // The pointer stays on the card lit up just before.
      {"a re-opening the moment the dock closed, the pointer resting on a card", [] {}, 1, true, true},
      {"an opening right after the tray menu closed, the pointer resting on a card's place",
       closeTrayMenu,
       2, true},
      {"a second opening right after a capture ended",
       [&] {
         ASSERT_TRUE(openCapture()) << "no capture";
         tapKey(0xff1b);
         ASSERT_TRUE(waitUntilCaptureEnded());
       },
       1, false},
  };
  // The hot key that closes the open dock, and again the moment the server
  // unmaps it, before the resident has heard of the pointer leaving it.
  const auto reopenTheMomentItCloses = [&] {
    const std::optional<MappedWindow> dock = dockWindow();
    ASSERT_TRUE(dock.has_value());
    const std::vector<uint8_t> hotKey = keycodesFor('h', {0xffeb, 0xffe1});
    CoverWatch watch;
    watch.watchUnmap(dock->id);
    keys().tap(hotKey);
    ASSERT_TRUE(watch.waitForUnmap(dock->id, vex::test::scaledDeadline(15000), [&] { keys().tap(hotKey); }))
        << "the hot key does not close the dock";
    ASSERT_TRUE(waitFor(opened, 15000)) << "the hot key did not open the dock again";
  };
  for (const Opening& opening : openings) {
    SCOPED_TRACE(opening.how);
    if (opening.atOnce) {
      ASSERT_NO_FATAL_FAILURE(reopenTheMomentItCloses());
      EXPECT_TRUE(waitFor([&] { return litUp(opening.card); }, 15000))
          << "card " << opening.card << " under the pointer does not light up:" << seen;
      continue;
    }
    if (!closed()) { ASSERT_TRUE(tapHistoryKey(closed)) << "the hot key does not close the dock"; }
    const QPoint target = dockPlace ? dockPlace->topLeft() + QPoint(32 + 86 * opening.card + 39, 12 + 39) : away;
    // The tray menu and the capture take the pointer where they need it first.
    if (!opening.resting) screen().movePointer(away.x(), away.y());
    ASSERT_NO_FATAL_FAILURE(opening.before());
    if (opening.resting) screen().movePointer(target.x(), target.y());
    screen().sync();
    ASSERT_TRUE(tapHistoryKey(opened)) << "the hot key did not open the dock with three cards";
    dockPlace = dockFrame();
    ASSERT_TRUE(dockPlace.has_value());
    if (!opening.resting) {
      // Onto the card in steps, as a hand moves, from above the dock.
      const QPoint card = dockPlace->topLeft() + QPoint(32 + 86 * opening.card + 39, 12 + 39);
      const QPoint from = card - QPoint(0, 160);
      for (int step = 1; step <= 8; ++step)
        screen().movePointer(from.x() + (card.x() - from.x()) * step / 8, from.y() + (card.y() - from.y()) * step / 8);
    }
    EXPECT_TRUE(waitFor([&] { return litUp(opening.card); }, 15000))
        << "card " << opening.card << " under the pointer does not light up:" << seen;
  }
}

// A card pinned from the dock is the picture at its own size, not the
// screen's: the pin's editable document keeps the picture's size, so editing
// it again opens in the pin at the pin's size with the picture unstretched,
// and the pin shows what was drawn, no editing frame or handles. Both kinds of
// card: a capture copied with a frame drawn in it (an editable entry), and a
// picture copied by another client (a plain one, clipboard history on).
class CardPinEditing : public HistoryDockEndToEnd {
 protected:
  void pinTheCardAndEditIt(bool copiedByAnotherClient) {
    picture_ = blocksPicture(screen().screenSize());
    ASSERT_TRUE(screen().setRootBackground(picture_));
    if (copiedByAnotherClient) { ASSERT_NO_FATAL_FAILURE(writeDefaults("<key>ClipboardHistoryEnabled</key><true/>")); }
    ASSERT_NO_FATAL_FAILURE(startResident());
    ASSERT_NO_FATAL_FAILURE(closeSettingsWindow());
    const auto reddish = [](QPoint, QRgb c) { return qRed(c) > 170 && qGreen(c) < 110 && qBlue(c) < 110; };
    // Where the frame lies in the picture.
    const QRect frame(QPoint(30, 30), QSize(100, 60));
    ClipboardOwner owner;
    if (copiedByAnotherClient) {
      QImage image(block(1).size(), QImage::Format_RGB32);
      image.fill(kGreen);
      for (int t = 0; t < 4; ++t) {
        for (int x = frame.left(); x <= frame.right(); ++x) {
          image.setPixel(x, frame.top() + t, qRgb(220, 30, 30));
          image.setPixel(x, frame.bottom() - t, qRgb(220, 30, 30));
        }
        for (int y = frame.top(); y <= frame.bottom(); ++y) {
          image.setPixel(frame.left() + t, y, qRgb(220, 30, 30));
          image.setPixel(frame.right() - t, y, qRgb(220, 30, 30));
        }
      }
      QByteArray png;
      QBuffer buffer(&png);
      buffer.open(QIODevice::WriteOnly);
      ASSERT_TRUE(image.save(&buffer, "PNG"));
      ASSERT_TRUE(owner.offer({{"image/png", png}}));
      ASSERT_TRUE(waitFor([&] { owner.serve(); return entryImages().size() == 1; }, 20000))
          << "the copied picture was not recorded";
    } else {
      ASSERT_NO_FATAL_FAILURE(selectBlock(1));
      // Drawn last, the frame is still selected when the capture is copied.
      const QRect onScreen = frame.translated(block(1).topLeft());
      ASSERT_TRUE(clickToolbarAction("frame"));
      drag(onScreen);
      ASSERT_TRUE(waitFor([&] {
        return fractionShown(QRect(onScreen.left() + 40, onScreen.top() - 2, 20, 5), reddish) > 0.2;
      }, 15000)) << "the frame was not drawn";
      ASSERT_NO_FATAL_FAILURE(copyWithTheKeyboard());
      ASSERT_TRUE(waitFor([&] { return entryImages().size() == 1; }, 20000)) << "the capture was not recorded";
    }

    screen().movePointer(screen().screenSize().width() / 2, 40);
    pressHistoryHotKey();
    ASSERT_TRUE(waitFor([&] { return dockFrame().has_value(); }, 20000)) << "the dock did not open";
    ASSERT_TRUE(waitFor([&] { return cardShows(0, kGreen); }, 20000))
        << "the newest card does not show the picture: " << cardAndEntry(0);
    const QPoint card = cardCentre(0);
    screen().movePointer(card.x(), card.y());
    screen().sync();
    screen().click(card);
    screen().movePointer(40, screen().screenSize().height() / 2);

    const QPoint centre(screen().screenSize().width() / 2, screen().screenSize().height() / 2);
    // The pin: the picture's size and the glow's margin, over the centre.
    const auto pin = [&]() -> std::optional<MappedWindow> {
      for (const MappedWindow& w : screen().viewableWindowsOf(residentPid())) {
        if (w.geometry.contains(centre) && std::abs(w.geometry.width() - block(1).width() - 20) <= 4 &&
            std::abs(w.geometry.height() - block(1).height() - 20) <= 4)
          return w;
      }
      return std::nullopt;
    };
    ASSERT_TRUE(waitFor([&] { return pin().has_value() && patchShows(centre, kGreen); }, 20000))
        << "the card was not pinned at the picture's size";
    const MappedWindow pinned = *pin();
    const QRect content = pinned.geometry.adjusted(10, 10, -10, -10);
    const QRect framePinned = frame.translated(content.topLeft());
    EXPECT_TRUE(waitFor([&] {
      return fractionShown(QRect(framePinned.left() + 40, framePinned.top(), 20, 3), reddish) > 0.2;
    }, 10000)) << "the pin does not show the frame";
    EXPECT_LT(fractionShown(content, [](QPoint, QRgb c) { return qGray(c) < 60; }), 0.001)
        << "the pin shows dark marks (an editing frame or handles) over the picture";

    // The manifest keeps the picture's own size as the pin's document size.
    const QString manifestPath = environment().value(QStringLiteral("XDG_DATA_HOME")) +
                                 QStringLiteral("/Vexmora/PinGroups/manifest.plist");
    const auto editorSize = [&]() -> QSizeF {
      QFile file(manifestPath);
      if (!file.open(QIODevice::ReadOnly)) return {};
      const auto manifest = vex::pins::parsePinManifest(file.readAll());
      if (!manifest || manifest->pins.size() != 1) return {};
      const QVariantMap record = manifest->pins.first().toMap();
      return QSizeF(record.value(QStringLiteral("editorWidth")).toDouble(),
                    record.value(QStringLiteral("editorHeight")).toDouble());
    };
    ASSERT_TRUE(waitFor([&] { return !editorSize().isEmpty(); }, 20000)) << "the pin was not stored";
    EXPECT_EQ(editorSize(), QSizeF(block(1).size())) << "the pin's document is not the picture's size";

    // Space in the pin opens the editor in it: the pin keeps its place and
    // size and still shows the picture unstretched, the frame where it was.
    screen().click(centre);
    ASSERT_TRUE(waitFor([&] { return screen().inputFocus() == pinned.id; }, 15000))
        << "the pin does not have the keyboard";
    tapKey(0x20);
    ASSERT_TRUE(toolbarWindow(15000).has_value()) << "Space on the pin opens no editor";
    EXPECT_TRUE(waitFor([&] {
      const auto now = pin();
      return now && now->geometry == pinned.geometry;
    }, 10000)) << "the pin changed its frame for editing";
    EXPECT_TRUE(waitFor([&] {
      return fractionShown(QRect(framePinned.left() + 40, framePinned.top(), 20, 3), reddish) > 0.2 &&
             patchShows(content.bottomRight() - QPoint(14, 14), kGreen) && patchShows(centre, kGreen);
    }, 10000)) << "the editor does not show the picture as it was pinned";
  }
};

TEST_P(CardPinEditing, ACaptureWithAFrameIsEditedAgainAtItsOwnSize) { pinTheCardAndEditIt(false); }
TEST_P(CardPinEditing, APictureCopiedByAnotherClientIsEditedAgainAtItsOwnSize) { pinTheCardAndEditIt(true); }

INSTANTIATE_TEST_SUITE_P(WindowManagers, HistoryDockEndToEnd, kAllWindowManagers, windowManagerName);
INSTANTIATE_TEST_SUITE_P(WindowManagers, CardPinEditing, kAllWindowManagers, windowManagerName);

}  // namespace

}  // namespace history_dock_e2e_test
