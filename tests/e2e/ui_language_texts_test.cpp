// Texts in the user's language, read off the screen as a person reads them,
// in Chinese and in English, without a window manager and under openbox. A
// text is told from the other language's by the width of its ink against
// the expected text drawn in the same font: the two languages' texts differ
// by far more than the few pixels two renderings of one text may.

#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "e2e/text_picture.h"
#include "e2e/vexmora_e2e.h"
#include "e2e/x11_monitors.h"

namespace vex::test {
namespace ui_language_texts_test {
namespace {

// The widgets' font: the desktop's sans serif at 9 points (12 px at 96 dpi).
constexpr int kWidgetFontPixels = 12;

// The width of a text's ink in a font.
std::optional<int> inkWidth(const QString& text, int pixels, const QString& family = QStringLiteral("DejaVu Sans")) {
  QTemporaryDir folder;
  if (!folder.isValid()) return std::nullopt;
  const std::optional<QRect> ink =
      drawTextLine(folder.filePath(QStringLiteral("text.png")), QSize(1200, 60), QPoint(4, 40), pixels, text, family);
  if (!ink) return std::nullopt;
  return ink->width();
}

struct Language {
  const char* locale;  // LANGUAGE of the user: the UI language of a first launch
  bool english;
};
const Language kLanguages[] = {{"zh_CN", false}, {"en_US", true}};
// Where a title is long enough to be cut: Chinese at scale 1, English at
// scale 1 and 2.
struct Look {
  Language language;
  int scale;
};
const Look kTitleLooks[] = {{kLanguages[0], 1}, {kLanguages[1], 1}, {kLanguages[1], 2}};

class UiLanguageTexts : public VexmoraE2eTest {
 protected:
  // The resident at its first launch in that language and at that scale
  // (QT_SCALE_FACTOR), its settings window shown.
  std::optional<QRect> launchIn(const Language& language, int scale = 1) {
    if (residentRunning()) {
      stopResident();
      if (HasFatalFailure()) return std::nullopt;
      forgetFirstLaunch();
    }
    setResidentEnvironment(QStringLiteral("LANGUAGE"), QString::fromLatin1(language.locale));
    setResidentEnvironment(QStringLiteral("QT_SCALE_FACTOR"), QString::number(scale));
    startResident();
    if (HasFatalFailure()) return std::nullopt;
    return settingsWindow();
  }

  // Clicks a tab until the window takes the height that tab asks for (in
  // points, at scale `s`).
  bool selectTab(std::optional<QRect>& window, int index, int height, int s = 1) {
    return waitFor(
        [&] {
          click(*window, settingsTabCentre(index, window->width() / s) * s);
          return waitFor([&] { return (window = settingsWindow()) && window->height() == height * s; }, 3000);
        },
        20000);
  }

  // Settings → Translation: the default target language, a new user's
  // "auto", whole in its pop-up in the UI language.
  void expectDefaultTargetLanguage(std::optional<QRect>& window, const Language& language, int s) {
    const QString expected =
        language.english ? QStringLiteral("Auto (Chinese–English)") : QStringLiteral("自动（中英互译）");
    const std::optional<int> width = inkWidth(expected, kWidgetFontPixels * s);
    ASSERT_TRUE(width) << "the text could not be drawn";
    ASSERT_TRUE(selectTab(window, 4, 564, s)) << "the Translation tab did not open";
    // The target pop-up: 220 x 26 from 238 points before the page's right
    // edge, 116 points down; its title left of the arrow.
    const QRect popUp(window->topLeft() + (kSettingsPageOrigin + QPoint(window->width() / s - 16 - 238, 116)) * s,
                      QSize(220, 26) * s);
    const QRect title(popUp.topLeft() + QPoint(2, 4) * s, popUp.size() - QSize(30, 8) * s);
    int shown = 0;
    const bool matches = waitFor(
        [&] {
          shown = inkColumnSpan(screen().grabScreen(title), [](QRgb c) { return qGray(c) < 110; });
          return std::abs(shown - *width) <= 4 * s;
        },
        10000);
    EXPECT_TRUE(matches) << "the pop-up's title is " << shown << " px wide, \"" << expected.toStdString() << "\" "
                         << *width;
  }

  // The settings window's pickers, opened by their buttons, titled in the
  // UI language as the window manager and the taskbar read it
  // (_NET_WM_NAME); from the General tab a first launch shows.
  void expectPickersTitled(std::optional<QRect>& window, const Language& language, int s) {
    struct Picker {
      const char* name;
      int tab, tabHeight;  // the tab to select first, -1 for the first launch's General tab
      QPoint origin;       // of the page or sub-page the button lies on
      int fromRight, top;  // the button's centre: from the page's right edge, from its top
      const char* chinese;
      const char* english;
    };
    const Picker pickers[] = {
        {"history folder", -1, 0, kSettingsPageOrigin, 42 - 12, 382 + 11, "选择", "Select"},
        {"watermark image", 3, 580, kSettingsSubPageOrigin, 42 - 12, 47 + 11, "选择图片", "Choose Image"},
    };
    for (const Picker& picker : pickers) {
      SCOPED_TRACE(std::string(language.locale) + " " + picker.name);
      const QString title = QString::fromUtf8(language.english ? picker.english : picker.chinese);
      if (picker.tab >= 0) {
        ASSERT_TRUE(selectTab(window, picker.tab, picker.tabHeight, s)) << "the tab did not open";
      }
      // Pages are the window's width less 16 points.
      click(*window, (picker.origin + QPoint(window->width() / s - 16 - picker.fromRight, picker.top)) * s);
      std::optional<MappedWindow> shown;
      const auto titled = [&] {
        for (const MappedWindow& w : residentWindows())
          if (w.geometry.width() >= 100 && screen().windowTitle(w.id) == title) return std::optional<MappedWindow>(w);
        return std::optional<MappedWindow>();
      };
      EXPECT_TRUE(waitFor([&] { return (shown = titled()).has_value(); }, 15000))
          << "no window titled \"" << title.toStdString() << "\"";
      if (!shown) continue;
      // Closed as its title bar's close button does, without a choice.
      screen().requestClose(shown->id);
      EXPECT_TRUE(waitFor([&] { return !screen().isViewable(shown->id); }, 15000)) << "the picker stayed";
    }
  }

  // Shortcuts: the caliper's row among the global hot keys, the eleventh,
  // reads "角尺" / "Try Square": its title 150 x 24 points from (18, 12 +
  // 28 * 10) on the sub-page, dark on the window's background, in the
  // settings labels' 13 points (at scale 2 the same text in 12 points is
  // 8 px narrower).
  void expectTrySquareRow(std::optional<QRect>& window, const Language& language, int s) {
    const QString rowTitle = language.english ? QStringLiteral("Try Square") : QStringLiteral("角尺");
    const std::optional<int> rowWidth = inkWidth(rowTitle, 13 * s);
    ASSERT_TRUE(rowWidth) << "the row title could not be drawn";
    ASSERT_TRUE(selectTab(window, 2, 580, s)) << "the Shortcuts tab did not open";
    const QRect row(window->topLeft() + (kSettingsSubPageOrigin + QPoint(18, 12 + 28 * 10)) * s, QSize(150, 24) * s);
    int rowShown = 0;
    EXPECT_TRUE(waitFor(
        [&] {
          rowShown = inkColumnSpan(screen().grabScreen(row), [](QRgb c) { return qGray(c) < 110; });
          return std::abs(rowShown - *rowWidth) <= 3 * s;
        },
        10000))
        << "the Shortcuts row's title is " << rowShown << " px wide, \"" << rowTitle.toStdString() << "\" "
        << *rowWidth;
  }
};

// The ink width of each group of ink (columns apart by more than `gap`)
// along the first row of text in `picture`, left to right.
std::vector<int> firstRowInkGroups(const QImage& picture, int gap, const std::function<bool(QRgb)>& ink) {
  int top = -1, bottom = -1;
  for (int y = 0; y < picture.height(); ++y) {
    bool any = false;
    for (int x = 0; x < picture.width() && !any; ++x) any = ink(picture.pixel(x, y));
    if (any && top < 0) top = y;
    if (any) bottom = y;
    if (!any && top >= 0) break;
  }
  std::vector<int> widths;
  if (top < 0) return widths;
  int first = -1, last = -1;
  for (int x = 0; x < picture.width(); ++x) {
    bool any = false;
    for (int y = top; y <= bottom && !any; ++y) any = ink(picture.pixel(x, y));
    if (!any) continue;
    if (first >= 0 && x - last > gap) {
      widths.push_back(last - first + 1);
      first = -1;
    }
    if (first < 0) first = x;
    last = x;
  }
  if (first >= 0) widths.push_back(last - first + 1);
  return widths;
}

// Settings → Translation: the default target language, a new user's "auto",
// reads "自动（中英互译）" in Chinese and "Auto (Chinese–English)" in English,
// whole in its pop-up.
TEST_P(UiLanguageTexts, TheDefaultTargetLanguageReadsInTheUiLanguage) {
  for (const Language& language : kLanguages) {
    SCOPED_TRACE(language.locale);
    std::optional<QRect> window = launchIn(language);
    ASSERT_TRUE(window) << "no settings window at the first launch";
    ASSERT_NO_FATAL_FAILURE(expectDefaultTargetLanguage(window, language, 1));
  }
}

// The settings window's pickers, opened by their buttons, are titled in the
// UI language as the window manager and the taskbar read it (_NET_WM_NAME):
// General's history folder "…" opens "选择" / "Select", Personalisation →
// Watermark's image button (a new user's first preset is an image) opens
// "选择图片" / "Choose Image".
TEST_P(UiLanguageTexts, TheSettingsPickersAreTitledInTheUiLanguage) {
  for (const Language& language : kLanguages) {
    std::optional<QRect> window = launchIn(language);
    ASSERT_TRUE(window) << "no settings window at the first launch";
    ASSERT_NO_FATAL_FAILURE(expectPickersTitled(window, language, 1));
  }
}

// The same texts of the settings window at scale 2, on a desk of a 1920x1080
// monitor with a 3840x2160 one at its right: the window, too tall for the
// small monitor at scale 2, opens whole on the large one (its title bar on
// it), where its pickers are titled, its caliper row and its default target
// language read in the UI language, each whole.
TEST_P(UiLanguageTexts, TheSettingsTextsReadInTheUiLanguageAtScale2OnADesk) {
  const QRect small(0, 0, 1920, 1080), large(1920, 0, 3840, 2160);
  ASSERT_TRUE(setX11Monitors({small, large})) << "the server made no desk of monitors";
  constexpr int s = 2;
  for (const Language& language : kLanguages) {
    SCOPED_TRACE(std::string(language.locale) + " at scale 2 on the desk");
    std::optional<QRect> window = launchIn(language, s);
    ASSERT_TRUE(window) << "no settings window at the first launch";
    const std::optional<MappedWindow> shown = settingsWindowShown();
    ASSERT_TRUE(shown) << "no settings window";
    EXPECT_TRUE(waitFor(
        [&] {
          const std::optional<QRect> frame = screen().frameGeometry(shown->id);
          return frame && large.contains(*frame) && (!underWindowManager() || frame->top() < window->top());
        },
        10000))
        << "the settings window " << window->width() << "x" << window->height() << "+" << window->x() << "+"
        << window->y() << " is not whole on the large monitor with its title bar";
    ASSERT_NO_FATAL_FAILURE(expectPickersTitled(window, language, s));
    ASSERT_NO_FATAL_FAILURE(expectTrySquareRow(window, language, s));
    ASSERT_NO_FATAL_FAILURE(expectDefaultTargetLanguage(window, language, s));
  }
}

// The width of each language picker's title in the OCR panel (top to
// bottom), read from its blue ink: rows of blue make a picker; its columns of
// blue, less the chevron at its right end (the last run, apart from the
// title by more than a letter's gap), are its title. Gaps in pixels at `scale`.
std::vector<int> pickerTitleWidths(const QImage& panel, int scale) {
  const auto blue = [](QRgb p) { return qBlue(p) > 235 && qRed(p) < 60 && qGreen(p) > 100 && qGreen(p) < 145; };
  std::vector<std::pair<int, int>> pickers;  // first and last row
  for (int y = 0; y < panel.height(); ++y) {
    bool any = false;
    for (int x = 0; x < panel.width() && !any; ++x) any = blue(panel.pixel(x, y));
    if (!any) continue;
    if (!pickers.empty() && y - pickers.back().second <= 3 * scale) pickers.back().second = y;
    else pickers.push_back({y, y});
  }
  std::vector<int> widths;
  for (const auto& [top, bottom] : pickers) {
    std::vector<std::pair<int, int>> runs;
    for (int x = 0; x < panel.width(); ++x) {
      bool ink = false;
      for (int y = top; y <= bottom && !ink; ++y) ink = blue(panel.pixel(x, y));
      if (!ink) continue;
      if (!runs.empty() && x - runs.back().second <= 6 * scale) runs.back().second = x;
      else runs.push_back({x, x});
    }
    if (runs.size() >= 2) widths.push_back(runs[runs.size() - 2].second - runs.front().first + 1);
  }
  return widths;
}

// Translate on a capture of a line of text, as a new user without
// credentials does: the result panel shows both language pickers, which
// stay at "auto" as no translation arrives. The source reads "自动检测" /
// "Auto Detect", the target "自动（中英互译）" / "Auto (Chinese–English)",
// each whole (a cut title is narrower, a Chinese one in the English UI a
// different width); at scale 2 too, where the English titles take the most
// room. And on a desktop whose UI font is smaller than the 12 px the pickers
// draw their titles in (9 points at 72 dpi, QT_FONT_DPI): a picker as wide as
// its titles need in the UI font is too narrow for them there, in either
// language and at either scale.
TEST_P(UiLanguageTexts, TheTranslationPickersReadInTheUiLanguage) {
  const QRect selection(QPoint(320, 180), QSize(460, 200));
  const QString picture = homePath() + QStringLiteral("/text.png");
  ASSERT_TRUE(drawTextLine(picture, screenRect().size(), QPoint(360, 300), 44, QStringLiteral("Hello Vexmora")));
  ASSERT_TRUE(showPicture(QImage(picture)));
  struct PickerLook {
    Look look;
    bool smallUiFont;
  };
  std::vector<PickerLook> looks;
  for (const Look& look : kTitleLooks) looks.push_back({look, false});
  // Last: the smaller font stays set for the launches after it.
  looks.push_back({{kLanguages[0], 1}, true});
  looks.push_back({{kLanguages[1], 2}, true});
  for (const auto& [look, smallUiFont] : looks) {
    const Language& language = look.language;
    const int s = look.scale;
    SCOPED_TRACE(std::string(language.locale) + " at scale " + std::to_string(s) +
                 (smallUiFont ? " with a UI font of 9 px" : ""));
    if (smallUiFont) setResidentEnvironment(QStringLiteral("QT_FONT_DPI"), QStringLiteral("72"));
    std::vector<int> expected;
    for (const char* title : language.english ? std::vector<const char*>{"Auto Detect", "Auto (Chinese–English)"}
                                              : std::vector<const char*>{"自动检测", "自动（中英互译）"}) {
      const std::optional<int> width = inkWidth(QString::fromUtf8(title), kWidgetFontPixels * s);
      ASSERT_TRUE(width) << "the title could not be drawn";
      expected.push_back(*width);
    }
    ASSERT_TRUE(launchIn(language, s));
    ASSERT_NO_FATAL_FAILURE(dragSelection(selection));
    ASSERT_TRUE(toolbarWindow().has_value()) << "no toolbar after the selection";
    ASSERT_TRUE(clickToolbarAction("translate"));
    // The result panel: 280 points wide, right of the selection with an
    // 8-point gap (top-aligned with it, or below the toolbar where the
    // toolbar reaches past the selection's right edge, at scale 2).
    std::vector<int> shown;
    const auto pickersShown = [&] {
      for (const MappedWindow& w : residentWindows()) {
        const QRect& g = w.geometry;
        if (g.width() != 280 * s || std::abs(g.left() - (selection.right() + 1 + 8 * s)) > 2) continue;
        shown = pickerTitleWidths(screen().grabScreen(g), s);
        return shown.size() == 2 && std::abs(shown[0] - expected[0]) <= 3 * s &&
               std::abs(shown[1] - expected[1]) <= 3 * s;
      }
      return false;
    };
    // The recogniser's engines start with the first recognition: a loaded machine takes a while.
    EXPECT_TRUE(waitFor(pickersShown, 60000))
        << "picker titles " << (shown.empty() ? -1 : shown[0]) << " and " << (shown.size() < 2 ? -1 : shown[1])
        << " px wide, expected " << expected[0] << " and " << expected[1];
  }
}

// The capture hot key the user set (Ctrl+Alt+A) is the one the tray menu's
// first item names, at launch and after the UI language went to English and
// back in the settings (the menu is made anew for each language): read off
// the screen, the shortcut beside "框选截图" is as wide as "Ctrl+Alt+A",
// not as the default "Super+Shift+A".
TEST_P(UiLanguageTexts, TheTrayMenuNamesTheCaptureHotKeyInForceAfterALanguageSwitch) {
  ASSERT_NO_FATAL_FAILURE(writeDefaults("<key>Hotkey_KeyCode</key><integer>0</integer>"
                                        "<key>Hotkey_Modifiers</key><integer>2304</integer>"));  // Ctrl+Alt
  ASSERT_NO_FATAL_FAILURE(startTray());
  std::optional<QRect> window = launchIn(kLanguages[0]);
  ASSERT_TRUE(window) << "no settings window at the first launch";
  const std::optional<int> inForce = inkWidth(QStringLiteral("Ctrl+Alt+A"), kWidgetFontPixels);
  const std::optional<int> byDefault = inkWidth(QStringLiteral("Super+Shift+A"), kWidgetFontPixels);
  ASSERT_TRUE(inForce && byDefault) << "the text could not be drawn";
  ASSERT_GT(std::abs(*inForce - *byDefault), 8);
  const auto dark = [](QRgb c) { return qGray(c) < 110; };
  // The shortcut: the last group of ink in the menu's first row.
  const auto expectShortcutInForce = [&](const char* when) {
    const std::optional<MappedWindow> menu = openTrayMenu();
    ASSERT_TRUE(menu) << "no tray menu " << when;
    std::vector<int> groups;
    EXPECT_TRUE(waitFor(
        [&] {
          groups = firstRowInkGroups(screen().grabScreen(menu->geometry), 8, dark);
          return groups.size() >= 2 && std::abs(groups.back() - *inForce) <= 3;
        },
        10000))
        << when << ": the first item's shortcut is " << (groups.empty() ? -1 : groups.back()) << " px wide, \"Ctrl+Alt+A\" "
        << *inForce << ", \"Super+Shift+A\" " << *byDefault;
    tapKey(0xff1b);  // Esc
    ASSERT_TRUE(waitFor([&] { return !screen().isViewable(menu->id); }, 10000)) << "the menu stays open";
  };
  ASSERT_NO_FATAL_FAILURE(expectShortcutInForce("at launch"));

  // General's language pop-up, 160 x 26 points, 18 points from the page's
  // right edge and 45 down: English, then Chinese again, chosen from its list.
  for (const bool english : {true, false}) {
    SCOPED_TRACE(english ? "to English" : "back to Chinese");
    std::optional<MappedWindow> before = settingsWindowShown();
    ASSERT_TRUE(before) << "no settings window";
    click(*window, kSettingsPageOrigin + QPoint(window->width() - 16 - 18 - 80, 45 + 13));
    // Its list: a window of ours over the pop-up, besides the settings window.
    const QRect popUp(window->topLeft() + kSettingsPageOrigin + QPoint(window->width() - 16 - 18 - 160, 45),
                      QSize(160, 26));
    const auto listShown = [&] {
      for (const MappedWindow& w : residentWindows())
        if (w.id != before->id && w.geometry.width() >= 100 && w.geometry.intersects(popUp)) return true;
      return false;
    };
    ASSERT_TRUE(waitFor(listShown, 10000)) << "the pop-up opens no list";
    tapKey(english ? 0xff54 : 0xff52);  // Down, Up
    tapKey(0xff0d);                     // Return
    const QString title = english ? QStringLiteral("Vexmora Settings") : QStringLiteral("Vexmora 设置");
    std::optional<MappedWindow> after;
    ASSERT_TRUE(waitFor(
        [&] { return (after = settingsWindowShown()) && screen().windowTitle(after->id) == title; }, 15000))
        << "the settings window did not come back in the other language";
    ASSERT_TRUE(waitFor([&] { return (window = settingsWindow()).has_value(); }, 10000));
  }
  ASSERT_NO_FATAL_FAILURE(expectShortcutInForce("after the language went to English and back"));
}

// Settings → Translation: the online provider's row reads "在线服务商" in
// Chinese and "Online Provider" in English, not half in English.
TEST_P(UiLanguageTexts, TheTranslationProviderRowReadsInTheUiLanguage) {
  for (const Language& language : kLanguages) {
    SCOPED_TRACE(language.locale);
    const QString expected = language.english ? QStringLiteral("Online Provider") : QStringLiteral("在线服务商");
    const std::optional<int> width = inkWidth(expected, 13), mixed = inkWidth(QStringLiteral("在线 Provider"), 13);
    ASSERT_TRUE(width && mixed) << "the text could not be drawn";
    std::optional<QRect> window = launchIn(language);
    ASSERT_TRUE(window) << "no settings window at the first launch";
    ASSERT_TRUE(selectTab(window, 4, 564)) << "the Translation tab did not open";
    // The second row's title: 150 x 24 points at (18, 52 + 32) on the page.
    const QRect row(window->topLeft() + kSettingsPageOrigin + QPoint(18, 84), QSize(150, 24));
    int shown = 0;
    EXPECT_TRUE(waitFor(
        [&] {
          shown = inkColumnSpan(screen().grabScreen(row), [](QRgb c) { return qGray(c) < 110; });
          return std::abs(shown - *width) <= 3;
        },
        10000))
        << "the row's title is " << shown << " px wide, \"" << expected.toStdString() << "\" " << *width
        << ", \"在线 Provider\" " << *mixed;
  }
}

// The caliper's corner names its unit (a new user's pixels) in the UI
// language over its symbol: two lines, "像素" over "px" or "Pixel" over "px",
// with no English name between them in the Chinese UI. Read off the screen:
// the dark text's lines in the corner square, at scale 1 and 2.
TEST_P(UiLanguageTexts, TheTrySquaresCornerNamesItsUnitInTheUiLanguage) {
  QImage plain(screenRect().size(), QImage::Format_RGB32);
  plain.fill(QColor(70, 150, 90));
  ASSERT_TRUE(screen().setRootBackground(plain));
  const Look looks[] = {{kLanguages[0], 1}, {kLanguages[1], 1}, {kLanguages[0], 2}};
  for (const Look& look : looks) {
    const int s = look.scale;
    SCOPED_TRACE(std::string(look.language.locale) + " at scale " + std::to_string(s));
    ASSERT_TRUE(launchIn(look.language, s)) << "no settings window at the first launch";
    const std::vector<uint8_t> superAltC = {keys().keycodeForKeysym(0xffeb), keys().keycodeForKeysym(0xffe9),
                                            keys().keycodeForKeysym('c')};
    const auto panelMapped = [&] {
      for (const MappedWindow& w : residentWindows())
        if (w.geometry.contains(screenRect())) return true;
      return false;
    };
    // The keys go to the tool once it holds the focus: on a loaded machine it
    // draws before the focus has moved from the settings window.
    const auto panelFocused = [&] {
      const uint32_t focus = screen().inputFocus();
      for (const MappedWindow& w : residentWindows())
        if (w.geometry.contains(screenRect()) && w.id == focus) return true;
      return false;
    };
    ASSERT_TRUE(tapHeldHotKey(screen(), keys(), superAltC, panelMapped)) << "the hot key opened no panel";
    // The corner square of a new caliper: as wide as the arms (the screen's
    // height / 14, 56 to 84 points), its corner where the long arm is centred
    // across the screen and the short one 42 % down the room left.
    const double w = screenRect().width() / double(s), h = screenRect().height() / double(s);
    const double side = std::clamp(h / 14, 56.0, 84.0);
    const double longArm = double((2 * qint64(h)) / 3), shortArm = double(qint64(h) / 3);
    const QPointF origin(std::floor(std::max((w - longArm) * 0.5, 12.0)) + 0.5,
                         std::floor(std::max((h - shortArm) * 0.42, 12.0)) + 0.5);
    // Its middle, clear of the ticks along its outer edges.
    const QRect corner =
        QRectF((origin + QPointF(side * 0.25, side * 0.22)) * s, QSizeF(side * 0.6, side * 0.63) * s).toAlignedRect();
    // Lines of dark text: bands of rows holding dark ink.
    const auto lines = [&] {
      const QImage shown = screen().grabScreen(corner);
      int bands = 0;
      bool inBand = false;
      for (int y = 0; y < shown.height(); ++y) {
        bool ink = false;
        for (int x = 0; x < shown.width() && !ink; ++x) ink = qGray(shown.pixel(x, y)) < 70;
        if (ink && !inBand) ++bands;
        inBand = ink;
      }
      return bands;
    };
    int shown = 0;
    EXPECT_TRUE(waitFor([&] { return (shown = lines()) == 2; }, 20000))
        << "the corner shows " << shown << " lines of text";
    EXPECT_TRUE(waitFor(panelFocused, 15000)) << "the tool never took the keyboard focus";
    tapKey(0xff1b);  // Esc closes the tool
    EXPECT_TRUE(waitFor([&] { return !panelMapped(); }, 15000)) << "Esc left the tool open";
  }
}

// The caliper is called by its one name, the tray menu's "角尺" / "Try
// Square": so is its row on the Shortcuts tab, and its panel's HUD title (at
// the lower left, 13 points semibold, the background's opacity after it)
// reads "桌面角尺 · 背景 92%" / "Desktop Try Square · Background 92%", the
// tool opened by its hot key; the HUD's title whole at scale 2 too, where the
// English one takes the most room.
TEST_P(UiLanguageTexts, TheTrySquaresPanelIsTitledWithItsNameInTheUiLanguage) {
  QImage plain(screenRect().size(), QImage::Format_RGB32);
  plain.fill(QColor(70, 150, 90));
  ASSERT_TRUE(screen().setRootBackground(plain));
  for (const Look& look : kTitleLooks) {
    const Language& language = look.language;
    const int s = look.scale;
    SCOPED_TRACE(std::string(language.locale) + " at scale " + std::to_string(s));
    const QString expected = language.english ? QStringLiteral("Desktop Try Square · Background 92%")
                                              : QStringLiteral("桌面角尺 · 背景 92%");
    const std::optional<int> width = inkWidth(expected, 13 * s, QStringLiteral("DejaVu Sans:bold"));
    ASSERT_TRUE(width) << "the title could not be drawn";
    std::optional<QRect> window = launchIn(language, s);
    ASSERT_TRUE(window) << "no settings window at the first launch";
    if (s == 1) {
      ASSERT_NO_FATAL_FAILURE(expectTrySquareRow(window, language, s));
    }
    // Away from the HUD.
    screen().movePointer(screenRect().width() - 200, screenRect().height() / 2);
    const std::vector<uint8_t> superAltC = {keys().keycodeForKeysym(0xffeb), keys().keycodeForKeysym(0xffe9),
                                            keys().keycodeForKeysym('c')};
    const auto panelMapped = [&] {
      for (const MappedWindow& w : residentWindows())
        if (w.geometry.contains(screenRect())) return true;
      return false;
    };
    ASSERT_TRUE(tapHeldHotKey(screen(), keys(), superAltC, panelMapped)) << "the hot key opened no panel";
    // The HUD: 58 points high, 12 above the screen's bottom, from 16 in;
    // its title's rows, and the title's ink as the first run of white ink
    // (the unit chip beside it starts well apart).
    const QRect titleRows(QPoint(16 * s, screenRect().height() - (12 + 58 - 4) * s), QSize(900 * s, 24 * s));
    int shown = 0;
    const auto titleShown = [&] {
      const QImage rows = screen().grabScreen(titleRows);
      int first = -1, last = -1;
      for (int x = 0; x < rows.width(); ++x) {
        bool ink = false;
        for (int y = 0; y < rows.height() && !ink; ++y) ink = qGray(rows.pixel(x, y)) > 200;
        if (!ink) continue;
        if (first >= 0 && x - last > 12 * s) break;
        if (first < 0) first = x;
        last = x;
      }
      shown = first < 0 ? 0 : last - first + 1;
      return std::abs(shown - *width) <= 4 * s;
    };
    EXPECT_TRUE(waitFor(titleShown, 20000)) << "the HUD's title is " << shown << " px wide, \""
                                            << expected.toStdString() << "\" " << *width;
  }
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, UiLanguageTexts, kAllWindowManagers, windowManagerName);

}  // namespace
}  // namespace ui_language_texts_test
}  // namespace vex::test
