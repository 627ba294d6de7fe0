#include "main/app_delegate.h"

#include "ocr/text_recognition.h"

#include <QCoreApplication>

namespace vex::app {

void AppDelegate::quitApp() {
  // The event loop ends; the program entry then runs applicationWillTerminate.
  QCoreApplication::quit();
}

void AppDelegate::applicationWillTerminate() {
  if (terminated_ || secondaryInstance_) return;
  terminated_ = true;
  // Text being read stops now: the engines are released at the end of the
  // quit, and would otherwise wait for the page to be read.
  ocr::cancelAllRecognitionsForQuit();
  if (services_.desktopTools.closeAllTools) services_.desktopTools.closeAllTools();
  releaseSingleInstanceResources();
  if (services_.commands.withdrawServicesProvider) services_.commands.withdrawServicesProvider();
  stopSmartPasteMonitor();
  if (services_.history.shutdownClipboardRecorder) services_.history.shutdownClipboardRecorder();
  if (services_.pins.shutdownMarkdownRenderer) services_.pins.shutdownMarkdownRenderer();
  if (services_.history.shutdownHistoryDock) services_.history.shutdownHistoryDock();
  if (services_.history.shutdownCaptureHistory) services_.history.shutdownCaptureHistory();
  if (services_.commands.stopPinGroupSelection) services_.commands.stopPinGroupSelection();
  // Groups never read from disk (a launch stopped early) would be written
  // over the stored ones as the default group alone.
  if (pinGroupsRestored_ && services_.pins.shutdownPinGroups) services_.pins.shutdownPinGroups();
  if (services_.pins.shutdownMousePassthroughMonitor) services_.pins.shutdownMousePassthroughMonitor();
  if (services_.history.cancelPendingSelectionRequest) services_.history.cancelPendingSelectionRequest();
  // Hot keys are not unregistered: they end with the process.
}

}  // namespace vex::app
