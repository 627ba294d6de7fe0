/*
 * Checks the session first, then sends one localized sentence to standard error and to the
 * feedback window, which uses the primary screen because no screen is passed.
 */
#include "app/notices/display_session_notice.h"

#include <cstdio>

#include "app/notices/feedback_message.h"
#include "app/shell_services.h"
#include "platform/backend/display_session.h"

namespace vex::app {

QString displaySessionNoticeText() { return shellLocalizedText(QStringLiteral("Wayland 会话中，Vexmora 只能截取 X11 窗口")); }

bool announceDisplaySession(FeedbackMessage& feedback) {
  if (!platform::isWaylandSession(platform::currentSessionEnvironment())) return false;
  const QString text = displaySessionNoticeText();
  // The UTF-8 temporary lives until the call ends, so its pointer stays valid.
  std::fprintf(stderr, "vexmora: %s\n", text.toUtf8().constData());
  std::fflush(stderr);
  feedback.showClipboardFeedback(text, nullptr, kDisplaySessionNoticeMilliseconds);
  return true;
}

}  // namespace vex::app
