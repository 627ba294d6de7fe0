#pragma once
// The feedback text of a text card that could not be typeset, in the UI
// language. A failure of the page's script names what failed, as the page
// reported it, after the failure itself; every other failure is its own
// text.

#include <QString>

#include <string>

namespace vex::pins::markdown {

// The longest page error shown, in characters; a longer one is cut with "…".
inline constexpr qsizetype kLongestShownPageError = 160;

QString renderFailureText(const std::string& error, const std::string& pageError);

}  // namespace vex::pins::markdown
