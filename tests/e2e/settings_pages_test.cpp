// The settings window's Translation tab and sticker page on the real vexmora
// binary, opened from the tray menu, without a window manager and under
// openbox: choosing "腾讯云" is stored at once, a key typed into its
// credential field and Return land in the desktop keyring; an image chosen
// through "添加贴纸" becomes a sticker in the user's folder and shows in the
// grid, and the cell's delete button removes it again; the About page's
// "用户协议" on a desktop without a browser says the page cannot open, in an
// alert in front of the settings.

#include <QDirIterator>
#include <QTemporaryDir>

#include "e2e/vexmora_e2e.h"
#include "support/private_keyring.h"
#include "translation/translation_settings.h"

namespace settings_pages_test {

namespace {

using namespace vex::test;

// Pages are the window's width less 16 (484 px in a 500 px window); these
// controls keep their distance to the page's right edge.
// Page coordinates of the Translation tab: the provider pop-up and the first
// credential field, both 220 px wide from 238 px before the right edge.
QPoint providerPopUp(int windowWidth) { return QPoint(windowWidth - 16 - 238 + 110, 84 + 13); }
QPoint keyField(int windowWidth) { return QPoint(windowWidth - 16 - 238 + 110, 150 + 12); }
// Sub-page coordinates of the sticker page (508 high in a 580-high window).
QPoint addStickerButton(int windowWidth) { return QPoint(windowWidth - 16 - 118 + 50, 508 - 50 + 12); }
// Inside the grid's scroll view at (18, 36): a cell's thumbnail and its delete button.
constexpr QPoint kFirstCellThumbnail(18 + 8 + 16, 36 + 8 + 32);
constexpr QPoint kFirstCellDeleteButton(18 + 8 + 36, 36 + 8 + 12);

class SettingsPagesE2E : public VexmoraE2eTest {
 protected:
  static void SetUpTestSuite() { keyringError_ = vex::testing::startPrivateKeyring(); }
  static void TearDownTestSuite() { vex::testing::stopPrivateKeyring(); }
  static inline std::string keyringError_;

  void SetUp() override {
    VexmoraE2eTest::SetUp();
    ASSERT_EQ(keyringError_, "");
  }

  // Opens the settings from the tray on top of a flat desktop, at a later
  // launch (the first launch would have opened the window by itself).
  std::optional<QRect> openSettings() {
    picture_ = QImage(screen().screenSize(), QImage::Format_RGB32);
    picture_.fill(QColor(40, 110, 60));
    if (!screen().setRootBackground(picture_)) return std::nullopt;
    writeDefaults("<key>PermissionPageShownAtLaunch</key><true/>");
    startTray();
    startResident();
    if (HasFatalFailure()) return std::nullopt;
    return openSettingsFromTray();
  }

  // Clicks a tab until the window takes the height that tab asks for.
  bool selectTab(std::optional<QRect>& window, QPoint tab, int height) {
    return waitFor(
        [&] {
          click(*window, tab);
          return waitFor([&] { return (window = settingsWindow()) && window->height() == height; }, 3000);
        },
        20000);
  }

  void typeText(const char* text) {
    for (const char* c = text; *c; ++c) keys().tap({keys().keycodeForKeysym(static_cast<uint8_t>(*c))});
    keys().sync();
  }

  // The windows of ours that are neither the settings window nor the tray's.
  std::optional<MappedWindow> otherResidentWindow(const QRect& settings) {
    for (const MappedWindow& w : screen().mappedTopLevels())
      if (w.pid == residentPid() && w.geometry != settings && w.geometry.width() > 40 &&
          w.geometry.height() > 40)
        return w;
    return std::nullopt;
  }

  // Most of a small square around the point shows the colour.
  bool shows(QPoint at, QRgb colour) {
    const QImage shown = screen().grabScreen(QRect(at - QPoint(2, 2), QSize(5, 5)));
    int near = 0;
    for (int y = 0; y < shown.height(); ++y)
      for (int x = 0; x < shown.width(); ++x) {
        const QRgb p = shown.pixel(x, y);
        near += std::abs(qRed(p) - qRed(colour)) < 40 && std::abs(qGreen(p) - qGreen(colour)) < 40 &&
                std::abs(qBlue(p) - qBlue(colour)) < 40;
      }
    return near >= 18;
  }

  QStringList stickerFiles() {
    QStringList files;
    QDirIterator it(environment().value(QStringLiteral("XDG_DATA_HOME")) + QStringLiteral("/Vexmora/Stickers"),
                    {QStringLiteral("*.png")}, QDir::Files);
    while (it.hasNext()) files << it.next();
    return files;
  }
};

TEST_P(SettingsPagesE2E, ChoosingTencentStoresItAndATypedKeyGoesToTheKeyring) {
  std::optional<QRect> window = openSettings();
  ASSERT_TRUE(window.has_value()) << "no settings window from the tray menu";
  ASSERT_TRUE(selectTab(window, settingsTabCentre(4, window->width()), 564)) << "the Translation tab did not open";

  // The provider pop-up, then the next item ("腾讯云") by the keyboard.
  ASSERT_TRUE(waitFor(
      [&] {
        click(*window, kSettingsPageOrigin + providerPopUp(window->width()));
        waitFor([&] { return otherResidentWindow(*window).has_value(); }, 3000);
        keys().tap({keys().keycodeForKeysym(0xff54)});
        keys().tap({keys().keycodeForKeysym(0xff0d)});
        return waitFor([&] { return storedValue(QStringLiteral("translation.onlineProvider")).toInt() == 1; }, 3000);
      },
      30000))
      << "choosing Tencent Cloud was not stored";

  // The key row shows now; a key typed there and Return save it.
  ASSERT_TRUE(waitFor(
      [&] {
        click(*window, kSettingsPageOrigin + keyField(window->width()));
        keys().sync();
        // Whatever an earlier attempt left in the field is replaced.
        keys().tap({keys().keycodeForKeysym(0xffe3), keys().keycodeForKeysym('a')});
        typeText("akide2e");
        keys().tap({keys().keycodeForKeysym(0xff0d)});
        // A window manager still focusing the field may drop the first keys:
        // then the key is typed and saved again.
        return waitFor(
            [&] {
              return vex::translation::VexmoraTranslationSettings::secretForProvider(1, "key").value_or("") ==
                     "akide2e";
            },
            10000);
      },
      30000))
      << "the typed key never reached the keyring";
  EXPECT_EQ(vex::translation::VexmoraTranslationSettings::secretForProvider(1, "key").value_or(""), "akide2e");
  EXPECT_FALSE(vex::translation::VexmoraTranslationSettings::secretForProvider(1, "secret").has_value())
      << "an empty field keeps what is stored";
  EXPECT_EQ(storedValue(QStringLiteral("translation.targetModeVersion")).toInt(), 1) << "Save stored the settings";
  EXPECT_EQ(storedValue(QStringLiteral("translation.tencentRegion")).toString(), QStringLiteral("ap-guangzhou"));
  ASSERT_FALSE(vex::translation::VexmoraTranslationSettings::clearSecretsForProvider(1));
}

TEST_P(SettingsPagesE2E, AnImportedImageShowsInTheGridAndItsButtonDeletesIt) {
  QImage red(64, 64, QImage::Format_RGB32);
  red.fill(QColor(230, 20, 20));
  ASSERT_TRUE(red.save(homePath() + QStringLiteral("/red.png")));

  std::optional<QRect> window = openSettings();
  ASSERT_TRUE(window.has_value()) << "no settings window from the tray menu";
  ASSERT_TRUE(selectTab(window, settingsTabCentre(3, window->width()), 580));
  click(*window, settingsSubTabCentre(1, 3, window->width()));
  const QPoint thumbnail = window->topLeft() + kSettingsSubPageOrigin + kFirstCellThumbnail;

  // "添加贴纸" opens a file dialog starting in the working folder; the name and Return choose the file.
  ASSERT_TRUE(waitFor(
      [&] {
        // The dialog: a large window of ours besides the settings (found as a client window,
        // since a window manager frames it).
        const auto fileDialog = [&]() -> std::optional<QRect> {
          for (const QRect& place : residentClientWindows())
            if (place != *window && place.width() >= 300 && place.height() >= 200) return place;
          return std::nullopt;
        };
        if (!fileDialog()) {
          click(*window, settingsSubTabCentre(1, 3, window->width()));
          click(*window, kSettingsSubPageOrigin + addStickerButton(window->width()));
        }
        std::optional<QRect> dialog;
        if (!waitFor([&] { return (dialog = fileDialog()).has_value(); }, 5000)) return false;
        // Typed once the dialog is drawn and holds the keyboard.
        QImage shown, previous;
        waitFor(
            [&] {
              previous = shown;
              shown = screen().grabScreen(*dialog);
              return !shown.isNull() && shown == previous;
            },
            5000);
        typeText("red.png");
        keys().tap({keys().keycodeForKeysym(0xff0d)});
        return waitFor([&] { return stickerFiles().size() == 1; }, 5000);
      },
      45000))
      << "no sticker was imported";
  ASSERT_TRUE(waitFor([&] { return shows(thumbnail, qRgb(230, 20, 20)); }, 15000)) << "the grid shows no red sticker";

  // The cell's delete button removes the file and the cell.
  const QString file = stickerFiles().value(0);
  ASSERT_TRUE(waitFor(
      [&] {
        click(*window, kSettingsSubPageOrigin + kFirstCellDeleteButton);
        return waitFor([&] { return !QFile::exists(file); }, 3000);
      },
      20000))
      << "the delete button did not remove " << file.toStdString();
  EXPECT_TRUE(waitFor([&] { return !shows(thumbnail, qRgb(230, 20, 20)); }, 10000)) << "the cell stayed";
}

// The desktop's opener (xdg-open, a stand-in here) finds no browser: the
// click on "用户协议" tells so in an alert that stands in front of the settings,
// and its button closes it.
TEST_P(SettingsPagesE2E, ALegalLinkWithoutABrowserSaysThePageCannotOpen) {
  QTemporaryDir bin;
  ASSERT_TRUE(bin.isValid());
  const QString asked = bin.filePath(QStringLiteral("asked"));
  QFile opener(bin.filePath(QStringLiteral("xdg-open")));
  ASSERT_TRUE(opener.open(QIODevice::WriteOnly));
  opener.write("#!/bin/sh\nprintf '%s' \"$1\" > '" + asked.toUtf8() + "'\nexit 3\n");
  opener.close();
  ASSERT_TRUE(opener.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
  setResidentEnvironment(QStringLiteral("PATH"),
                         bin.path() + QLatin1Char(':') + environment().value(QStringLiteral("PATH")));

  std::optional<QRect> window = openSettings();
  ASSERT_TRUE(window.has_value()) << "no settings window from the tray menu";
  ASSERT_TRUE(selectTab(window, settingsTabCentre(5, window->width()), 410)) << "the About tab did not open";
  const std::optional<MappedWindow> settings = settingsWindowShown();
  ASSERT_TRUE(settings);
  // The two links stand centred on the page 66 px down, a 10 px bar between
  // them: a point 20 px left of the bar is on the first.
  const QPoint link = kSettingsPageOrigin + QPoint((window->width() - 16) / 2 - 5 - 20, 76);
  const auto alertInFront = [&]() -> std::optional<MappedWindow> {
    const std::vector<MappedWindow> windows = residentWindows();
    bool aboveSettings = false;
    for (const MappedWindow& w : windows) {
      if (w.id == settings->id) aboveSettings = true;
      else if (aboveSettings && w.geometry.width() > 100 && w.geometry.height() > 60) return w;
    }
    return std::nullopt;
  };
  std::optional<MappedWindow> alert;
  ASSERT_TRUE(waitFor(
      [&] {
        if (!QFile::exists(asked)) click(*window, link);
        return waitFor([&] { return (alert = alertInFront()).has_value(); }, 5000);
      },
      30000))
      << "no alert in front of the settings after the click on the link";
  QFile address(asked);
  ASSERT_TRUE(address.open(QIODevice::ReadOnly)) << "the link did not reach the desktop's opener";
  EXPECT_EQ(address.readAll(), QByteArray("https://vexmora.com/eula.html"));
  EXPECT_TRUE(frameWholeOnTheScreen(*alert)) << "the alert is not whole on the screen";
  // Drawn: its pixels are not all one colour.
  EXPECT_TRUE(waitFor(
      [&] {
        const QImage shown = screen().grabScreen(alert->geometry);
        for (int y = 0; y < shown.height(); y += 2)
          for (int x = 0; x < shown.width(); x += 2)
            if (shown.pixel(x, y) != shown.pixel(0, 0)) return true;
        return false;
      },
      10000))
      << "the alert draws nothing";
  ASSERT_TRUE(waitFor([&] { return screen().inputFocus() == alert->id; }, 15000)) << "the alert has no keyboard";
  keys().tap({keys().keycodeForKeysym(0xff0d)});
  EXPECT_TRUE(waitFor([&] { return !screen().isViewable(alert->id); }, 10000)) << "Return leaves the alert open";
  EXPECT_TRUE(residentRunning()) << residentOutput();
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, SettingsPagesE2E, kAllWindowManagers, windowManagerName);

}  // namespace

}  // namespace settings_pages_test
