#pragma once
// The program's own modules: shared objects it loads only when their work is
// first asked for, so that a launch neither maps nor relocates the large
// libraries they link. A module is looked for in the program's library folder
// when installed (<prefix>/lib/vexmora/modules beside <prefix>/bin) and beside
// the executable in the build tree; it stays loaded until the process ends.

#include <string>

namespace vex::platform {

// The files where the running executable's module of that name is looked for,
// in order.
std::string programModuleFolderFile(const std::string& fileName, bool installed);
// Loads the module from the first of those files that loads and returns its
// exported entry, or null with the reasons in `error`.
void* loadProgramModuleEntry(const std::string& fileName, const char* entry, std::string* error);

}  // namespace vex::platform
