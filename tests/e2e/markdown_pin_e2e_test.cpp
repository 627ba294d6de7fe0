// Text pins end to end on the real vexmora binary (without a window manager
// and under openbox): Markdown copied by another X client is pinned with the
// pin hot key and shows on the screen as a typeset page; a drag across the
// heading's first word selects it, and Ctrl+C puts exactly that word on the
// clipboard, read back by another client. The same works on a text pin
// brought back after the program quit and started again. The web engine is
// loaded only for the first text pin: a resident that has made none has
// nothing of it mapped.

#include "e2e/vexmora_e2e.h"
#include "support/loaded_on_demand_mapped.h"

#include <QFile>

#include <xcb/xcb.h>

#include <algorithm>

namespace vex::test {
namespace markdown_pin_e2e_test {
namespace {

constexpr char kSource[] = "# Markdown 自检\n\n- [x] GFM\n\n$$E=mc^2$$\n\n```cpp\nint main() { return 0; }\n```";
constexpr uint32_t kControl = 0xffe3, kSuper = 0xffeb, kShift = 0xffe1, kEscape = 0xff1b;

bool isPaper(QRgb c) { return qRed(c) >= 245 && qGreen(c) >= 245 && qBlue(c) >= 245; }
// Text ink, down to the grey of a highlighted comment, against the page's paper.
bool isInk(QRgb c) { return qGray(c) < 200; }

class MarkdownPin : public VexmoraE2eTest {
 protected:
  bool showPlainBackground() {
    QImage plain(screenRect().size(), QImage::Format_RGB32);
    plain.fill(qRgb(90, 90, 96));
    return screen().setRootBackground(plain);
  }

  bool pageShown(const QRect& pinGeometry) {
    return fractionShown(pinGeometry.adjusted(14, 14, -14, -14), [](QPoint, QRgb c) { return isPaper(c); }) > 0.6;
  }

  // Presses the pin hot key until a white page of the resident shows.
  std::optional<MappedWindow> pinTheClipboard(bool launched = false) {
    if (!launched) waitUntilLaunched();
    if (HasFatalFailure()) return std::nullopt;
    screen().movePointer(100, 100);
    tapKey('v', {kSuper, kShift});
    // A page being typeset takes a while the first time (the engine starts).
    return waitForResidentWindow(
        [&](const MappedWindow& w) {
          return w.geometry.width() > 150 && w.geometry.height() > 100 && pageShown(w.geometry);
        },
        60000);
  }

  // The pin-group folder's manifest as bytes (empty until written).
  QByteArray manifestBytes() {
    QFile file(environment().value(QStringLiteral("XDG_DATA_HOME")) +
               QStringLiteral("/Vexmora/PinGroups/manifest.plist"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }

  QByteArrayList webEngineMapped() { return webEnginePiecesMapped(QStringLiteral("/proc/%1/maps").arg(residentPid())); }

  // The word on the page shows selected (highlighted in blue).
  bool highlighted(const QRect& word) {
    return fractionShown(word, [](QPoint, QRgb c) { return qBlue(c) > qRed(c) + 40 && qBlue(c) > 150; }) > 0.3;
  }

  // Drags across the word of the pin; once the word shows selected and the
  // pin has the keyboard (a window manager hands it the focus for the click,
  // in its own time), Ctrl+C puts it on the clipboard.
  bool selectAndCopy(uint32_t pin, const QRect& across, const QRect& word, const QByteArray& expected) {
    drag(across);
    const bool selected = waitFor(
        [&] {
          const uint32_t focus = screen().inputFocus();
          return highlighted(word) && (focus == pin || focus == XCB_INPUT_FOCUS_POINTER_ROOT);
        },
        15000);
    if (!selected) {
      ADD_FAILURE() << "the word does not show selected in a pin that has the keyboard (focus 0x" << std::hex
                    << screen().inputFocus() << ", pin 0x" << pin << ")";
      return false;
    }
    tapKey('c', {kControl});
    return waitFor([&] { return readClipboard(QStringLiteral("UTF8_STRING")) == expected; }, 15000);
  }

  // The first line of ink on the page (the heading): its rows and the columns
  // of its first word of more than 40 pixels ("Markdown").
  struct FirstWord {
    int top = -1, bottom = -1, left = -1, right = -1;
  };
  FirstWord findFirstWord(const QRect& page) {
    FirstWord word;
    const QImage shot = screen().grabScreen(page);
    if (shot.isNull()) return word;
    auto rowHasInk = [&](int y) {
      for (int x = 0; x < shot.width(); ++x) if (isInk(shot.pixel(x, y))) return true;
      return false;
    };
    int y = 0;
    while (y < shot.height() && !rowHasInk(y)) ++y;
    if (y == shot.height()) return word;
    word.top = y;
    while (y < shot.height() && rowHasInk(y)) ++y;
    word.bottom = y - 1;
    auto columnHasInk = [&](int x) {
      for (int r = word.top; r <= word.bottom; ++r) if (isInk(shot.pixel(x, r))) return true;
      return false;
    };
    // Words are runs of ink columns split by gaps as wide as a space.
    for (int x = 0; x < shot.width();) {
      while (x < shot.width() && !columnHasInk(x)) ++x;
      const int left = x;
      int right = x, gap = 0;
      for (; x < shot.width() && gap < 5; ++x) {
        if (columnHasInk(x)) {
          right = x;
          gap = 0;
        } else {
          ++gap;
        }
      }
      if (x < shot.width() && right - left > 40) {
        word.left = left;
        word.right = right;
        break;
      }
    }
    if (word.right < 0) return word;
    word.top += page.top();
    word.bottom += page.top();
    word.left += page.left();
    word.right += page.left();
    return word;
  }
};

TEST_P(MarkdownPin, CopiedMarkdownIsPinnedAsAPageAndAWordOnItIsSelectedAndCopied) {
  ASSERT_TRUE(showPlainBackground());
  ASSERT_NO_FATAL_FAILURE(putTextOnTheClipboard(QByteArray(kSource)));
  ASSERT_NO_FATAL_FAILURE(startResident());
  ASSERT_NO_FATAL_FAILURE(waitUntilLaunched());
  EXPECT_TRUE(webEngineMapped().isEmpty()) << "before any text pin: " << webEngineMapped().join(' ').constData();
  const auto pin = pinTheClipboard(true);
  ASSERT_TRUE(pin.has_value()) << "no typeset page on the screen";
  EXPECT_TRUE(webEngineMapped().contains("vexmora-markdown-engine.so")) << webEngineMapped().join(' ').constData();
  const QRect page = pin->geometry.adjusted(10, 10, -10, -10);
  // The page is centred on the screen and carries ink: the heading, the list, the formula, the code.
  EXPECT_LE(std::abs(page.center().x() - screenRect().center().x()), 2);
  EXPECT_GT(fractionShown(page, [](QPoint, QRgb c) { return isInk(c); }), 0.01);
  FirstWord word;
  ASSERT_TRUE(waitFor(
      [&] {
        word = findFirstWord(page);
        return word.right > word.left;
      },
      15000))
      << "no heading on the page";

  // From just left of the word to the middle of the space after it.
  const int y = (word.top + word.bottom) / 2;
  const QRect across(QPoint(word.left - 2, y), QPoint(word.right + 3, y));
  // The drag selects text; it does not move the pin: the heading stays where it was, highlighted.
  const QRect heading(QPoint(word.left, word.top), QPoint(word.right, word.bottom));
  EXPECT_TRUE(selectAndCopy(pin->id, across, heading, "Markdown"))
      << "clipboard: " << readClipboard(QStringLiteral("UTF8_STRING")).toStdString();
}

TEST_P(MarkdownPin, ATextPinBroughtBackAfterARestartStillSelectsAndCopiesAWord) {
  ASSERT_TRUE(showPlainBackground());
  ASSERT_NO_FATAL_FAILURE(putTextOnTheClipboard(QByteArray(kSource)));
  ASSERT_NO_FATAL_FAILURE(startResident());
  const auto pin = pinTheClipboard();
  ASSERT_TRUE(pin.has_value()) << "no typeset page on the screen";
  // The pin and its laid-out text are written before the program quits.
  ASSERT_TRUE(waitFor([&] { return manifestBytes().contains("layoutGlyphs"); }, 20000))
      << "the manifest holds no laid-out text";
  stopResident();
  ASSERT_TRUE(waitFor([&] { return !pageShown(pin->geometry); }, 10000)) << "the pin outlived the program";

  ASSERT_NO_FATAL_FAILURE(startResident());
  ASSERT_NO_FATAL_FAILURE(waitUntilLaunched());
  // Restored pins stay hidden until their group is shown with its hot key (Super+H).
  tapKey('h', {kSuper});
  const auto back = waitForResidentWindow(
      [&](const MappedWindow& w) {
        return (w.geometry.topLeft() - pin->geometry.topLeft()).manhattanLength() <= 2 &&
               w.geometry.size() == pin->geometry.size() && pageShown(w.geometry);
      },
      20000);
  ASSERT_TRUE(back.has_value()) << "the text pin is not back at its place";
  const QRect page = back->geometry.adjusted(10, 10, -10, -10);
  FirstWord word;
  ASSERT_TRUE(waitFor(
      [&] {
        word = findFirstWord(page);
        return word.right > word.left;
      },
      15000))
      << "no heading on the restored page";
  const int y = (word.top + word.bottom) / 2;
  EXPECT_TRUE(selectAndCopy(back->id, QRect(QPoint(word.left - 2, y), QPoint(word.right + 3, y)),
                            QRect(QPoint(word.left, word.top), QPoint(word.right, word.bottom)), "Markdown"))
      << "clipboard: " << readClipboard(QStringLiteral("UTF8_STRING")).toStdString();
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, MarkdownPin, kAllWindowManagers, windowManagerName);

}  // namespace
}  // namespace markdown_pin_e2e_test
}  // namespace vex::test
