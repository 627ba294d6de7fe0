#pragma once
// The self-test mode: VEXMORA_SELF_TEST=<name> runs one diagnostic inside the
// real resident instance, against its real windows, menus, pins and tools,
// writes "[VexmoraSelfTest] ..." lines on standard error and ends the
// process. The composition root supplies what the tests reach in the rest of
// the program through SelfTestHooks; an empty hook is a missing piece, which
// the test reports as failed, never as passed.

#include <QObject>
#include <QImage>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QStringList>

#include "app/tray/tray_menu_model.h"
#include "history/content/pin_content.h"
#include "selftest/self_test_element_search.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

class QMenu;
class QAction;
class QDialog;
class QWidget;
class QScreen;

namespace vex::capture {
class OverlayWindow;
}
namespace vex::settings {
class SettingsController;
}

namespace vex::selftest {

// What the selection diagnostic needs of the current-selection reader.
struct SelectionReadResult {
  long kind = 0;  // 0 none, 1 text, 2 files
  QString text;
  QStringList fileUrls;
  bool textTooLong = false;
  bool tooManyFiles = false;
};
struct CurrentSelectionSlot {
  // Reads the process's selection; the completion runs on the main thread.
  std::function<void(qint64 processIdentifier, bool isFileManager,
                     std::function<void(const SelectionReadResult&)> completion)>
      request;
  // Whether the process (with its window class) is the desktop's file manager.
  std::function<bool(qint64 processIdentifier, const QString& windowClass)> isFileManager;
};

// One alert of the program: the step that raises it (returning once it is
// answered, or at once for an alert that does not block) and, where a
// further alert stands behind it, how to answer each one the step shows (its
// index in order); with no answer every alert is declined.
struct AlertHook {
  QString name;
  std::function<void()> ask;
  std::function<void(QDialog& shown, int index)> answer = {};
};

// Answers an alert as a person agreeing would: its accepting button (the
// default one of a dialog), else accepting it; declining takes its cancel
// button, else closes it.
void acceptAlert(QDialog& dialog);
void declineAlert(QDialog& dialog);

struct SelfTestHooks {
  // Normal termination: the ordinary shutdown runs and the status is 0.
  std::function<void()> terminate;
  // The absolute time (seconds) taken first thing in the program entry.
  std::function<double()> processLaunchTime;

  // Capture windows.
  std::function<bool(int64_t mode)> presentOverlaysWithMode;
  std::function<std::vector<capture::OverlayWindow*>()> overlayWindows;

  // The tray.
  std::function<QMenu*()> trayMenu;
  std::function<app::TrayMenuModel()> trayMenuModel;
  std::function<void()> trayMenuWillOpen;
  std::function<void()> trayMenuDidClose;
  // Sets or clears the update-available state and refreshes the menu's update item.
  std::function<void(bool available)> setUpdateAvailable;
  std::function<QAction*(int tag)> trayActionWithTag;

  // The current-selection reader; empty until the reader is wired.
  CurrentSelectionSlot currentSelection;
  // The settings window's controller.
  std::function<settings::SettingsController*()> settingsController;
  // Shows a card image as a clipboard pin centred on the screen (page 0 in the middle).
  std::function<bool(const QImage& image, const std::optional<history::VexmoraPinContentData>& content, QScreen* screen,
                     int pageIndex)>
      presentClipboardPinImage;
  // The alerts and small dialogs a user meets, each run as the program runs
  // it (the text-fit diagnostic answers them).
  std::vector<AlertHook> alerts;
};

class SelfTestRunner final : public QObject {
 public:
  explicit SelfTestRunner(SelfTestHooks hooks, QObject* parent = nullptr);

  // Launch-time tests and the dispatcher of the others.
  void runSelfTestIfRequested();
  void runTrayMenuSelfTest();
  void runCurrentSelectionSelfTest();
  void runUIElementRecognitionSelfTest();

  void runCancelSelfTest();
  void pollCancelSelfTest(uint64_t baselineBytes, uint64_t openBytes, double deadline);
  void runTrayMemorySelfTest();
  void runHelpSelfTest();
  void runHelpWindowSelfTest();
  void runSettingsWindowSelfTest();
  void runMarkdownSelfTest();
  void runPinSelfTest();
  void runDesktopMemorySelfTest();
  void runNextDesktopMemorySelfTest();
  void runDesktopVisualSelfTest();
  void runDesktopToolsSelfTest();
  void runHdrCaptureSelfTest();
  void runTextFitSelfTest();

 private:
  struct State {
    bool perfActive = false;
    uint64_t perfStartupMilliseconds = 0;
    double perfCloseTime = 0;
    uint64_t cancelColdBaseline = 0;
    bool cancelWarmupComplete = false;
    bool whiteboardMemoryActive = false;
    bool whiteboardMemoryConfigured = false;
    bool desktopMemoryPassed = false;
    uint64_t desktopMemoryIndex = 0;
    uint64_t desktopMemoryBaseline = 0;
  };

  // Runs `step` on the main loop after the delay, unless the runner is gone.
  void after(int milliseconds, std::function<void()> step);
  void recognizeUIElementOf(int32_t processIdentifier, ElementTarget target);
  void measureSettingsWindow(settings::SettingsController& controller);
  void terminate();
  [[noreturn]] void reportUnavailable(std::string_view name);
  std::vector<capture::OverlayWindow*> openOverlayWindows() const;

  SelfTestHooks hooks_;
  State state_;
};

// Seconds since the epoch, as the tests' timers count them.
double selfTestNow();

}  // namespace vex::selftest
