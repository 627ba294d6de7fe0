#include "automation/external_requests.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

#include <unistd.h>

#include <cerrno>

#include <string>
#include <vector>

#include "automation/action_arguments_parser.h"
#include "automation/action_consent.h"
#include "automation/action_validation.h"
#include "automation/input_path_forwarding.h"

namespace vex::automation {

namespace {

// The reason the running action gave for its failure (main thread only).
std::string gActionRefusal;

int gExternalRequestDepth = 0;

ConsentState& consentState() {
  static ConsentState state;
  return state;
}

// One path a line, each as it is: a line break, a bidi override or any other
// control character in a name shows as an escape, never as what it does.
QString joinedPaths(const std::vector<std::string>& paths) {
  QStringList lines;
  for (const std::string& path : paths) {
    const std::string shown = visibleText(path);
    lines << QString::fromUtf8(shown.data(), static_cast<qsizetype>(shown.size()));
  }
  return lines.join(QLatin1Char('\n'));
}

// Raised for the time a command-line request runs, also when it returns early.
class ExternalRequestScope {
 public:
  ExternalRequestScope() { ++gExternalRequestDepth; }
  ~ExternalRequestScope() { --gExternalRequestDepth; }
  ExternalRequestScope(const ExternalRequestScope&) = delete;
  ExternalRequestScope& operator=(const ExternalRequestScope&) = delete;
};

std::vector<std::string> toUtf8(const QStringList& arguments) {
  std::vector<std::string> out;
  out.reserve(static_cast<size_t>(arguments.size()));
  for (const QString& argument : arguments) out.push_back(argument.toStdString());
  return out;
}

void show(const AutomationHost& host, const QString& text) {
  if (host.showFeedbackMessage) host.showFeedbackMessage(text);
}

std::string currentWorkingFolder() {
  std::vector<char> buffer(4096);
  while (true) {
    if (::getcwd(buffer.data(), buffer.size())) return std::string(buffer.data());
    if (errno != ERANGE || buffer.size() > (1u << 20)) return {};
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace

int externalRequestDepth() { return gExternalRequestDepth; }

int handleExternalArguments(const QStringList& arguments, const AutomationHost& host) {
  if (arguments.isEmpty()) return static_cast<int>(AutomationResult::InvalidArguments);
  // Arguments arrive as text (a wake carrying anything else never reaches here).
  const ActionOutcome outcome = parseRequestArguments(toUtf8(arguments));
  ExternalRequestScope external;
  return handleActionOutcome(outcome, host);
}

int handleInvalidForwardedArguments(const AutomationHost& host) {
  ExternalRequestScope external;
  return handleActionOutcome(makeActionError("invalid forwarded argument"), host);
}

int handleActionOutcome(const ActionOutcome& outcome, const AutomationHost& host) {
  switch (outcome.kind) {
    case OutcomeKind::Action:
    case OutcomeKind::Help: {
      std::string refusal;
      const int result = executeAction(outcome.request, host, &refusal);
      // A refusal that knows its cause says it; other results their own message.
      const std::string_view message = refusal.empty() ? automationResultMessage(result) : refusal;
      if (!message.empty()) show(host, QString::fromUtf8(message.data(), static_cast<qsizetype>(message.size())));
      return result;
    }
    case OutcomeKind::Error:
      // Parser messages are English and shown as they are.
      show(host, outcome.errorText.empty() ? QStringLiteral("命令或 URL Scheme 参数无效")
                                           : QString::fromStdString(outcome.errorText));
      return static_cast<int>(AutomationResult::InvalidArguments);
    case OutcomeKind::Nothing:
    default:
      return static_cast<int>(AutomationResult::InvalidArguments);
  }
}

int executeAction(const ActionRequest& request, const AutomationHost& host, std::string* refusal) {
  if (!validateActionRequest(request)) return static_cast<int>(AutomationResult::InvalidArguments);
  const bool external = request.source == kSourceUrlScheme || gExternalRequestDepth > 0;
  // Whatever the paths alone decide is refused at once, before anyone is asked.
  PreparedPaths prepared = preparePaths(request);
  if (prepared.result != 0) {
    if (refusal) *refusal = prepared.reason;
    return prepared.result;
  }
  if (external) {
    const ConsentState::Decision decision = consentState().decide(prepared.request);
    if (decision == ConsentState::Decision::AskKind || decision == ConsentState::Decision::AskPath) {
      ConsentQuestion question;
      question.title = QString::fromUtf8(kConsentTitle);
      question.message = QString::fromUtf8(kConsentMessage);
      if (decision == ConsentState::Decision::AskPath) {
        question.informativeText = QString::fromUtf8(kConsentPathText);
        question.paths = joinedPaths(prepared.shownPaths);
      } else {
        question.informativeText = QString::fromUtf8(kConsentKindText);
      }
      if (!host.askConsent || !host.askConsent(question)) return static_cast<int>(AutomationResult::PermissionDenied);
      // Only a request without paths leaves a grant for its kind.
      if (decision == ConsentState::Decision::AskKind) consentState().grant(prepared.request);
    }
  }
  if (!host.perform) return static_cast<int>(AutomationResult::Unsupported);
  gActionRefusal.clear();
  const int result = host.perform(prepared.request, request);
  if (refusal && !gActionRefusal.empty()) *refusal = gActionRefusal;
  gActionRefusal.clear();
  return result;
}

void noteActionRefusal(const std::string& reason) { gActionRefusal = reason; }

void forgetConsentGrants() { consentState().clear(); }

QScreen* automationTargetScreen() {
  if (QScreen* screen = QGuiApplication::screenAt(QCursor::pos())) return screen;
  return QGuiApplication::primaryScreen();
}

QStringList absolutizeInputPaths(const QStringList& arguments) {
  const std::vector<std::string> absolute = vex::automation::absolutizeInputPaths(toUtf8(arguments),
                                                                                  currentWorkingFolder());
  QStringList out;
  out.reserve(static_cast<qsizetype>(absolute.size()));
  for (const std::string& argument : absolute) out.append(QString::fromStdString(argument));
  return out;
}

}  // namespace vex::automation
