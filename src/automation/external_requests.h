#pragma once
// The resident instance's handling of an automation request as it arrives:
// start-up arguments and arguments forwarded by a second instance are routed
// to the URL or command-line parser, validated, and answered with an
// AutomationResult; refusals are shown as a feedback message.

#include <QString>
#include <QStringList>

class QScreen;

#include <functional>
#include <string>

#include "automation/action_request.h"

namespace vex::automation {

// What handling a request needs from the shell.
// The consent alert: the authored texts (the shell localises them) and, for
// a request naming paths, the paths that take the place of "%@".
struct ConsentQuestion {
  // The alert's title: the program's name; the question itself is the
  // message, so the title bar does not repeat it.
  QString title;
  QString message;
  QString informativeText;
  QString paths;  // one per line; empty for a request without paths
};

// What handling a request needs from the shell.
struct AutomationHost {
  // The transient feedback message on the screen where automation shows its
  // messages; the shell passes the text through the UI-text lookup.
  std::function<void(const QString& text)> showFeedbackMessage;
  // Runs the consent alert modally; true only for "允许".
  std::function<bool(const ConsentQuestion& question)> askConsent;
  // Performs a validated and allowed request (paths canonical; asGiven holds
  // them as the request named them); the action's AutomationResult. Without
  // it every action answers 6.
  std::function<int(const ActionRequest& request, const ActionRequest& asGiven)> perform;
};

inline constexpr char kConsentTitle[] = "Vexmora";
inline constexpr char kConsentMessage[] = "允许外部请求执行此操作？";
inline constexpr char kConsentKindText[] =
    "外部程序或 vexmora:// 链接请求读取或写入文件、修改设置、关闭内容或退出应用。本次运行中同类操作只询问一次。是否允许？";
inline constexpr char kConsentPathText[] = "外部程序或 vexmora:// 链接请求读取或写入以下路径：\n%@\n是否允许？";

// Routing: one argument containing "://", or "--url" and a URL, is a URL;
// anything else a command line. An empty list answers 2 without a message.
int handleExternalArguments(const QStringList& arguments, const AutomationHost& host);

// A forwarded argument list that held something other than text: refused as
// "invalid forwarded argument" (2), shown as a feedback message.
int handleInvalidForwardedArguments(const AutomationHost& host);

// Runs a parsed outcome and shows the result's message (2 to 8).
int handleActionOutcome(const ActionOutcome& outcome, const AutomationHost& host);

// Performs one request. Validation runs again first (a request built any other
// way is held to the same rules). An outside request (a URL, or any request
// while a command line runs) has its paths checked and made canonical and,
// where its kind needs it, asks the user first. What can be judged from the
// paths alone (a missing input, a target that exists) is refused before the
// question, with its reason in *refusal.
int executeAction(const ActionRequest& request, const AutomationHost& host, std::string* refusal = nullptr);

// Called by an action while it runs (main thread): the reason it failed,
// said in place of its result's own message (a Chinese UI text).
void noteActionRefusal(const std::string& reason);

// The kinds allowed in this run are forgotten (tests start afresh).
void forgetConsentGrants();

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
