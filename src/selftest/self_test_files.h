#pragma once
// Files a diagnostic writes for its caller (screen dumps, rendered tools).

#include <QImage>
#include <QString>

namespace vex::selftest {

// Encodes the image as PNG and creates the file exclusively: an existing file
// or link at the path is never followed or replaced (a caller's path may lie
// in a shared folder such as /tmp). A half-written file is removed.
bool writePngExclusively(const QString& path, const QImage& image);

// A new folder, mode 0700, with a unique name made from the prefix inside the
// program's private temporary folder; empty on failure.
QString makePrivateSelfTestFolder(const QString& prefix);

}  // namespace vex::selftest
