#pragma once
// Names of the temporary GIF files: in the user's private temporary folder
// (mode 0700), with the current time in milliseconds since 1970 in the name.

#include <QString>

namespace vex::capture {

// A path for a new file whose name is the pattern with %1 replaced by the
// time in milliseconds; the caller creates it with O_EXCL. Empty when there
// is no private folder.
QString newTemporaryGifPath(const QString& pattern);

}  // namespace vex::capture
