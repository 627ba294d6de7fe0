#pragma once
// Turns an automation command line ("capture --mode rect --output clipboard",
// "pins opacity all 50", ...) into one validated request or one English error
// message. The URL parser rewrites a vexmora:// URL into such a list, so both
// forms share every rule and message.

#include <string>
#include <vector>

#include "automation/action_request.h"

namespace vex::automation {

inline constexpr size_t kMaximumActionArguments = 272;

// The first argument is the command word. Never throws; every failure is an
// error outcome with one message.
ActionOutcome parseActionArguments(const std::vector<std::string>& arguments);

// An argument list as a command line or a second instance gives it: exactly
// one argument containing "://", or "--url" and a URL, is a vexmora:// URL
// (parsed by parseActionURL, whose messages stay as they are); anything else
// is a command line, whose values that fail validation are named with the
// reason ("Output paths must be absolute: a.png") instead of the general
// "invalid action values".
ActionOutcome parseRequestArguments(const std::vector<std::string>& arguments);

}  // namespace vex::automation
