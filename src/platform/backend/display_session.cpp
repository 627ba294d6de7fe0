/*
 * Copies the two session variables into a plain struct and judges Wayland from that struct alone,
 * so the judgement can run on any values.
 */
#include "platform/backend/display_session.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace vex::platform {

namespace {

std::string variable(const char* name) {
  const char* value = std::getenv(name);
  // getenv gives null for an unset variable, which must not reach std::string's constructor; unset
  // and empty read alike.
  return value ? std::string(value) : std::string();
}

std::string lowercase(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return text;
}

}  // namespace

SessionEnvironment currentSessionEnvironment() {
  return {variable("XDG_SESSION_TYPE"), variable("WAYLAND_DISPLAY")};
}

bool isWaylandSession(const SessionEnvironment& environment) {
  return lowercase(environment.sessionType) == "wayland" || !environment.waylandDisplay.empty();
}

}  // namespace vex::platform
