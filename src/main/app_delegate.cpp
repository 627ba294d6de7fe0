#include "main/app_delegate.h"

#include "app/system/single_instance.h"
#include "automation/external_requests.h"

namespace vex::app {

AppDelegate::AppDelegate() : AppDelegate(Options{}) {}

AppDelegate::AppDelegate(Options options) : options_(std::move(options)) {}

AppDelegate::~AppDelegate() {
  // The delegate normally lives until the process ends; a test tears it down.
  releaseSingleInstanceResources();
  stopSmartPasteMonitor();
  if (services_.history.cancelPendingSelectionRequest) services_.history.cancelPendingSelectionRequest();
  if (services_.shell.unregisterGlobalHotkeys) services_.shell.unregisterGlobalHotkeys();
  unregisterModeHotkeys();
}

int AppDelegate::handleExternalArguments(const QStringList& arguments) {
  if (services_.automation.handleExternalArguments) {
    return services_.automation.handleExternalArguments(arguments);
  }
  automation::AutomationHost host;
  host.showFeedbackMessage = [this](const QString& text) {
    noteAutomationMessage(text);
    showClipboardFeedback(text, automation::automationTargetScreen());
  };
  return automation::handleExternalArguments(arguments, host);
}

int AppDelegate::handleInvalidForwardedArguments() {
  automation::AutomationHost host;
  host.showFeedbackMessage = [this](const QString& text) {
    noteAutomationMessage(text);
    showClipboardFeedback(text, automation::automationTargetScreen());
  };
  return automation::handleInvalidForwardedArguments(host);
}

}  // namespace vex::app

// The meta-object code of this file's classes, compiled with it: no unit of its own.
#include "moc_app_delegate.cpp"
