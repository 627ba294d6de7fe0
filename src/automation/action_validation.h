#pragma once
// Whether an automation request is well formed: the schema, the value ranges,
// and which fields each action needs, allows or forbids. A pure function of
// the record; it runs when a parser finishes and again before a request is
// performed, so a request built any other way is held to the same rules.

#include <string>
#include <string_view>

#include "automation/action_request.h"

namespace vex::automation {

bool validateActionRequest(const ActionRequest& request);
// What makes a request invalid, in English with the value at fault ("Output
// paths must be absolute: a.png", "not a pin identifier: 123 ..."); empty for
// a valid request, exactly when validateActionRequest holds.
std::string actionRequestProblem(const ActionRequest& request);
bool captureParametersInRange(const CaptureParameters& capture);

// On Linux a path is absolute only when it begins with "/". Drive-letter and
// double-backslash forms are relative here: they would land under the
// receiving process's working folder.
bool isAbsoluteAutomationPath(std::string_view path);

inline constexpr size_t kMaximumPathBytes = 32767;
inline constexpr size_t kMaximumPinPaths = 256;
inline constexpr size_t kMaximumPinPathBytesTotal = 1048576;

}  // namespace vex::automation
