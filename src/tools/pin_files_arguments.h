#pragma once
// The arguments of vexmora-pin-files, as a file manager passes them (%F:
// local paths; some pass file: URLs): each becomes an absolute, clean path,
// except a network form ("//host/share"), kept as given for the path check.

#include <QString>
#include <QStringList>

#include <optional>

namespace vex::tools {

// Why the arguments cannot be taken at all, before they are read as paths:
// a name that is not UTF-8 (the paths go to Vexmora as text, and such a name
// would reach it as another name, one that does not exist).
std::optional<QString> pinFilesArgumentsRefusal(int argc, const char* const* argv);

// None when an argument is empty, holds a NUL byte, or is a URL of another
// scheme than file: or of another host than this one.
std::optional<QStringList> pinFilesPaths(const QStringList& arguments, const QString& workingFolder);

}  // namespace vex::tools
