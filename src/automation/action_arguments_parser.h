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

}  // namespace vex::automation
