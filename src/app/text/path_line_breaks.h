#pragma once
// Texts that hold a file's path (an alert's detail) wrap between the path's
// parts: left to themselves they break at a hyphen or a dot inside a folder's
// name too, and the name reads as two words.

#include <QString>

namespace vex::app {

// The text with every line break inside a path taken away except those after
// its '/' (invisible word joiners; what is shown stays the same). A path
// starts with '/' or "~/" and ends at a space or at wide punctuation
// ("：", "，").
QString pathsBreakingOnlyBetweenParts(const QString& text);

// The text as the user typed it: the word joiners above taken out again.
QString withoutWordJoiners(QString text);

}  // namespace vex::app
