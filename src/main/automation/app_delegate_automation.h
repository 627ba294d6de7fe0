#pragma once
// Automation in the running program: the handling of command-line and URL
// requests, the consent alert, and each action carried out through the same
// entry points the tray menu and the hot keys use.

#include <QString>
#include <QStringList>

namespace vex::automation {
struct ActionRequest;
}

namespace vex::app {

class AppDelegate;

void installAutomation(AppDelegate& delegate);

// One allowed request, performed (the AutomationResult). Actions whose part
// of the program is not there yet answer 6.
int performAutomationAction(AppDelegate& delegate, const automation::ActionRequest& request,
                            const automation::ActionRequest& asGiven);

// The actions of the history, the pins and the documents.
int performHistoryAction(AppDelegate& delegate, const automation::ActionRequest& request);
int performPinsAction(AppDelegate& delegate, const automation::ActionRequest& request);
int performDocumentAction(AppDelegate& delegate, const automation::ActionRequest& request);
int performOcrAction(AppDelegate& delegate, const automation::ActionRequest& request,
                     const automation::ActionRequest& asGiven);
void installAutomationOcr(AppDelegate& delegate);

// A modal warning alert (a capture on screen steps aside while it shows):
// true when the second button was chosen. Titled `title`, or the message
// where none is given.
bool runConfirmationAlert(AppDelegate& delegate, const QString& message, const QString& informativeText,
                          const QStringList& buttons, const QString& title = QString());
// The shell's history commands, where no other part registered them.
void installHistoryShellCommands(AppDelegate& delegate);

}  // namespace vex::app
