#pragma once
// The resident instance's handling of an automation request as it arrives:
// start-up arguments and arguments forwarded by a second instance are routed
// to the URL or command-line parser, validated, and answered with an
// AutomationResult; refusals are shown as a feedback message.

#include <QString>
#include <QStringList>

class QScreen;

#include <functional>

#include "automation/action_request.h"

namespace vex::automation {

// What handling a request needs from the shell.
struct AutomationHost {
  // The transient feedback message on the screen where automation shows its
  // messages; the shell passes the text through the UI-text lookup.
  std::function<void(const QString& text)> showFeedbackMessage;
};

// Routing: one argument containing "://", or "--url" and a URL, is a URL;
// anything else a command line. An empty list answers 2 without a message.
int handleExternalArguments(const QStringList& arguments, const AutomationHost& host);

// A forwarded argument list that held something other than text: refused as
// "invalid forwarded argument" (2), shown as a feedback message.
int handleInvalidForwardedArguments(const AutomationHost& host);

// Runs a parsed outcome and shows the result's message (2 to 8).
int handleActionOutcome(const ActionOutcome& outcome, const AutomationHost& host);

// Performs one request. Validation runs again first (a request built any other
// way is held to the same rules). No action is performed yet: a valid
// request answers 6 (unsupported), never a pretended success.
int executeAction(const ActionRequest& request, const AutomationHost& host);

// Raised while a command-line request (start-up or forwarded) runs, so that
// the request counts as external.
int externalRequestDepth();

// Where automation shows its messages: the screen under the pointer, else the
// primary screen.
QScreen* automationTargetScreen();

// Relative input paths (pin-paths, ocr path) joined to this process's working
// folder; done where the arguments were received, before forwarding.
QStringList absolutizeInputPaths(const QStringList& arguments);

}  // namespace vex::automation
