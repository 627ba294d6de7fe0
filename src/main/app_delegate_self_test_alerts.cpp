/*
 * Builds the list of alerts and small dialogs that the self-test opens one after another. An entry
 * has a name, a function that raises the alert through the program's own code and, where needed, a
 * function that answers the dialogs that come up. Such an answer function gets the dialog and its
 * index, counted from 0, so that a first question can be accepted and the message after it
 * declined. Raising functions look up their window, page or service when they run and do nothing
 * if it is missing.
 */
#include "main/app_delegate_self_test.h"

#include "app/text/localized_text.h"
#include "app/tray/tray_controller.h"
#include "app/update/update_controller.h"
#include "capture/output/capture_output_gif.h"
#include "capture/output/capture_output_panel.h"
#include "capture/output/screenshot_file_name.h"
#include "capture/overlay/trigger_dialogs/capture_trigger_dialogs.h"
#include "capture/overlay/overlay_window.h"
#include "history/dock/history_dock.h"
#include "history/dock/history_dock_view.h"
#include "main/app_delegate.h"
#include "main/history/app_delegate_history_commands.h"
#include "main/pins/app_delegate_pins.h"
#include "pins/pin_store.h"
#include "pins/pin_window.h"
#include "platform/data/user_defaults.h"
#include "selftest/self_test_runner.h"
#include "settings/ocr_settings_rules.h"
#include "settings/settings_window.h"
#include "settings/watermark_settings_page.h"

#include <QColor>
#include <QDateTime>
#include <QDialog>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QUrl>

namespace vex::app {

namespace {

using selftest::AlertHook;

// The first alert gets `fields` typed in and is accepted (an entry the
// dialog refuses, so that its warning shows); every later one is declined.
std::function<void(QDialog&, int)> enterAndAccept(std::vector<std::pair<const char*, QString>> fields) {
  // For the polygon dialog, index 0 gets "1" typed in and is accepted; the warning that follows
  // has index 1 and is declined, as is whatever comes after it, so the sequence comes to an end.
  return [fields = std::move(fields)](QDialog& shown, int index) {
    if (index != 0) {
      selftest::declineAlert(shown);
      return;
    }
    // Fields are found by their Qt object name. A name that matches no line edit is skipped
    // without notice, and the dialog is then accepted with the text it already holds, so a renamed
    // field must be renamed here too.
    for (const auto& [name, text] : fields)
      if (auto* field = shown.findChild<QLineEdit*>(QString::fromLatin1(name))) field->setText(text);
    selftest::acceptAlert(shown);
  };
}

// Agrees to the first alert and declines the rest.
void acceptFirst(QDialog& shown, int index) {
  // Used where the alert of interest is the second one: index 0 is the question that leads to it,
  // index 1 the alert itself.
  if (index == 0) selftest::acceptAlert(shown);
  else selftest::declineAlert(shown);
}

// The alerts of the settings pages stand on the settings window.
std::function<void()> onSettings(AppDelegate* d, std::function<void(settings::SettingsController&)> ask) {
  // The window is opened before the question is asked, so that the alert has a window to stand on
  // and the page exists to be found. The two false arguments keep the window from starting to
  // record a shortcut. Without a controller the question is not asked at all.
  return [d, ask = std::move(ask)] {
    auto* controller = d->findChild<settings::SettingsController*>();
    if (!controller) return;
    controller->showSettingsSection(0, false, false);
    ask(*controller);
  };
}

void addPinAlerts(std::vector<AlertHook>& alerts) {
  alerts.push_back({QStringLiteral("pin-budget-alert"), [] {
                      // The hook belongs to the pin store and may be unset, in which case no alert
                      // appears.
                      const auto& show = pins::PinStore::shared().hooks().showPinBudgetAlert;
                      if (show) show();
                    }});
  alerts.push_back({QStringLiteral("pin-group-add-dialog"), [] {
                      // The dialog writes its answers into these two locals, and they are dropped
                      // when the function returns.
                      QString name;
                      bool activate = false;
                      (void)runAddPinGroupDialog(&name, &activate);
                    }});
  alerts.push_back({QStringLiteral("pin-group-add-refused-alert"), [] { showPinGroupAddRefusedAlert(); }});
  alerts.push_back({QStringLiteral("pin-group-delete-alert"), [] {
                      // A group of the longest name a group may have, of the
                      // widest letters of the user's language.
                      (void)confirmPinGroupDeletion(uiLanguageIsEnglish() ? QStringLiteral("WWWWWWWW")
                                                                          : QStringLiteral("八个字的贴图组名"));
                    }});
  // A file pin whose files lie in more folders than it opens at once.
  alerts.push_back({QStringLiteral("pin-folders-alert"), [] {
                      // Each file gets a folder of its own, folder-0 to folder-16, which makes 17
                      // different parent folders. Putting the files into one folder would give a
                      // single folder to open and no alert.
                      history::VexmoraPinContentData content;
                      content.kind = history::kPinContentFileList;
                      for (int i = 0; i < 17; ++i)
                        content.fileURLs << QUrl::fromLocalFile(QDir::tempPath() +
                                                                QStringLiteral("/folder-%1/file").arg(i));
                      // The picture has the same 240 x 160 size as the pin's rectangle below.
                      QImage picture(240, 160, QImage::Format_ARGB32);
                      picture.fill(QColor(90, 140, 200));
                      pins::PinWindow* pin = pins::PinWindow::initWithImage(picture, {200, 200, 240, 160}, content);
                      // No window may come back, and then there is nothing to ask or to close.
                      if (!pin) return;
                      pin->openAllContainingFolders();
                      // The pin is a real one, so it is closed after the alert; otherwise it would
                      // stay on the screen during the entries that follow.
                      pin->closePin();
                    }});
  // The pin menu's save dialog.
  alerts.push_back({QStringLiteral("pin-save-panel"), [] {
                      // A plain image pin is enough here, so no content is passed with the
                      // picture.
                      QImage picture(240, 160, QImage::Format_ARGB32);
                      picture.fill(QColor(90, 140, 200));
                      pins::PinWindow* pin = pins::PinWindow::initWithImage(picture, {200, 200, 240, 160}, {});
                      if (!pin) return;
                      pin->savePinnedImage();
                      pin->closePin();
                    }});
}

void addTrayAlerts(AppDelegate* d, std::vector<AlertHook>& alerts) {
  // The slot is read when the alert is raised, so the tray may be set up after this list is built.
  alerts.push_back({QStringLiteral("launch-at-login-alert"), [d] {
                      const auto& tray = d->services().shell.trayController;
                      if (TrayController* controller = tray ? tray() : nullptr)
                        controller->showLaunchAtLoginFailure(QString());
                    }});
}

// Feeds made-up server answers straight into the updater's answer handling, so that each outcome
// can be shown without a network request. The cases differ in transport, status and body: no
// connection at all, 204 without a body, 500, and 200 with a body that is either an array or an
// empty object.
void addUpdateAlerts(AppDelegate* d, std::vector<AlertHook>& alerts) {
  // The answers a check the user asked for can end with.
  struct Answer {
    // The texts are string literals, so the pointers stay valid after the list of answers is gone.
    const char* name;
    bool transportOk;
    int status;
    const char* body;
  };
  for (const Answer& answer : {Answer{"update-unreachable-alert", false, 0, ""},
                               Answer{"update-latest-alert", true, 204, ""},
                               Answer{"update-failed-alert", true, 500, ""},
                               Answer{"update-invalid-alert", true, 200, "[]"},
                               Answer{"update-unverified-alert", true, 200, "{}"}}) {
    // The answer is captured by value, because the alert is raised long after the loop and its
    // temporary list have ended.
    alerts.push_back({QString::fromLatin1(answer.name), [d, answer] {
                        if (auto* updates = d->findChild<UpdateController*>())
                          updates->handleCheckAnswer(false, QStringLiteral("1.0.0"), answer.status,
                                                     answer.transportOk, QByteArray(answer.body), QString());
                      }});
  }
}

void addSettingsAlerts(AppDelegate* d, std::vector<AlertHook>& alerts) {
  // One entry for each help topic, named by its number from 0 up to one less than the count. The
  // tag is copied into the lambda, so each entry keeps its own.
  for (int tag = 0; tag < settings::kOcrHelpCount; ++tag) {
    alerts.push_back({QStringLiteral("ocr-help-alert-%1").arg(tag),
                      onSettings(d, [tag](settings::SettingsController& controller) {
                        if (settings::OcrSettingsPage* page = controller.ocrPage()) page->settingsShowOcrHelp(tag);
                      })});
  }
  alerts.push_back({QStringLiteral("translation-error-alert"),
                    onSettings(d, [](settings::SettingsController& controller) {
                      // The page can be missing even with the settings window open, hence the test
                      // before the call.
                      if (settings::TranslationSettingsPage* page = controller.translationPage())
                        page->showTranslationSettingsError(QString());
                    })});
  alerts.push_back({QStringLiteral("legal-page-alert"), onSettings(d, [](settings::SettingsController& controller) {
                      controller.showLegalPageUnavailableAlert();
                    })});
  // The folder and image pickers (Qt's own dialog, in the UI language), cancelled.
  alerts.push_back({QStringLiteral("history-folder-panel"), onSettings(d, [](settings::SettingsController& controller) {
                      controller.chooseHistoryDirectory();
                    })});
  alerts.push_back({QStringLiteral("watermark-image-panel"), onSettings(d, [](settings::SettingsController& controller) {
                      if (settings::WatermarkSettingsPage* page = controller.watermarkPage())
                        page->settingsChooseWatermarkImage();
                    })});
}

// The first two dialogs are given a "1" they refuse, so the alert under test is the warning that
// follows. The size dialog works on the user's own settings store: the width typed here must
// remain one that is refused, or the test would leave a preset behind.
void addCaptureAlerts(std::vector<AlertHook>& alerts) {
  alerts.push_back({QStringLiteral("polygon-sides-dialog"), [] { (void)capture::runCustomPolygonSidesDialog(); },
                    enterAndAccept({{"polygonSidesField", QStringLiteral("1")}})});
  // A size out of range is refused before anything is stored.
  alerts.push_back({QStringLiteral("custom-size-dialog"),
                    [] { (void)capture::runAddCustomSizePresetDialog(platform::UserDefaults::standard()); },
                    enterAndAccept({{"customWidthField", QStringLiteral("1")}})});
  alerts.push_back({QStringLiteral("discard-annotations-alert"), [] { (void)capture::runDiscardAnnotationsAlert(); }});
  // The save panels (Qt's own dialog, in the UI language), cancelled.
  alerts.push_back({QStringLiteral("save-panel"), [] {
                      (void)capture::runScreenshotSavePanel(QString::fromStdString(capture::defaultScreenshotFileName()));
                    }});
  alerts.push_back({QStringLiteral("gif-save-panel"), [] {
                      (void)capture::runGifSavePanel(QString::fromLatin1(capture::kProposedGifFileName));
                    }});
}

// The first two entries go through the commands that clear the real history, so their questions
// must not be given acceptFirst. The last entry may be accepted because its clear function is a
// stand-alone lambda that returns false: index 0 agrees to the clear, and index 1 is the failure
// message.
void addHistoryAlerts(AppDelegate* d, std::vector<AlertHook>& alerts) {
  alerts.push_back({QStringLiteral("clear-history-alert"), [d] {
                      const auto& ask = d->services().commands.requestHistoryClearWithConfirmation;
                      if (ask) ask();
                    }});
  alerts.push_back({QStringLiteral("history-dock-clear-alert"), [] {
                      history::VexmoraHistoryDock& dock = history::VexmoraHistoryDock::sharedDock();
                      dock.clearHistory();
                      // The dock is one shared object, so it is hidden again to leave the screen
                      // free for the next alert.
                      dock.hide();
                    }});
  // A card of an entry the history does not hold: its deletion fails.
  alerts.push_back({QStringLiteral("history-dock-delete-failed-alert"), [] {
                      history::VexmoraHistoryDock& dock = history::VexmoraHistoryDock::sharedDock();
                      // The dock is shown before the lookup, so that its panel and view are there
                      // to be found.
                      dock.show();
                      auto* view = dock.dockPanel() ? dock.dockPanel()->findChild<history::VexmoraHistoryDockView*>()
                                                    : nullptr;
                      if (view) {
                        // The page gets exactly one made-up card with one null image, matched by
                        // position; the deletion below names that card by index 0.
                        view->setPage({{QString(32, QLatin1Char('0')), QDateTime::currentMSecsSinceEpoch(), {},
                                        QStringLiteral("图片")}},
                                      {QImage()}, false, false);
                        dock.deleteEntryAtIndex(0);
                      }
                      // Outside the test above, so that the dock is hidden even when no view was
                      // found.
                      dock.hide();
                    }});
  // A clear that fails (here without touching the history) says so.
  alerts.push_back({QStringLiteral("history-clear-failed-alert"),
                    [] {
                      (void)requestHistoryClearWithConfirmation([](history::HistoryError*) { return false; },
                                                                [](QMessageBox& box) { return box.exec(); });
                    },
                    acceptFirst});
}

// Requests from other programs ask the user first.
void addAutomationAlerts(AppDelegate* d, std::vector<AlertHook>& alerts) {
  // Makes a function that hands one address to the handler for external arguments, the same way in
  // as for another program. The address is moved into the inner lambda, which outlives this call.
  // The handler's result code is dropped, since the alert is what matters.
  const auto handle = [d](QString url) {
    return [d, url = std::move(url)] {
      const auto& run = d->services().automation.handleExternalArguments;
      if (run) run({url});
    };
  };
  alerts.push_back({QStringLiteral("consent-alert"), handle(QStringLiteral("vexmora://history/clear"))});
  // The path is percent-encoded so that it stays one query value: its slashes become %2F, and a
  // space or an ampersand in the home folder's name cannot break the address.
  alerts.push_back({QStringLiteral("consent-path-alert"),
                    handle(QStringLiteral("vexmora://history/list?to=") +
                           QString::fromUtf8(QUrl::toPercentEncoding(QDir::homePath() +
                                                                     QStringLiteral("/history.json"))))});
  // Allowed, a deletion still asks (and is declined).
  alerts.push_back({QStringLiteral("history-delete-alert"),
                    handle(QStringLiteral("vexmora://history/delete?id=0123456789abcdef0123456789abcdef")),
                    acceptFirst});
}

}  // namespace

// Entries are appended in this order to whatever the list already holds.
void addSelfTestAlerts(AppDelegate& delegate, std::vector<selftest::AlertHook>& alerts) {
  AppDelegate* d = &delegate;
  addAutomationAlerts(d, alerts);
  addHistoryAlerts(d, alerts);
  addPinAlerts(alerts);
  addTrayAlerts(d, alerts);
  addUpdateAlerts(d, alerts);
  addSettingsAlerts(d, alerts);
  addCaptureAlerts(alerts);
}

}  // namespace vex::app
