/*
 * Locates a shared object relative to the running executable, loads it and returns one symbol from
 * it. The installed place is tried before the build tree, and each failure adds its reason to one
 * text. The module handle is not handed out, only the entry.
 */
#include "platform/base/program_module.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>

namespace vex::platform {

namespace {

// readlink does not terminate its result, hence the explicit length. Empty on failure.
std::string executableFolder() {
  char path[PATH_MAX];
  const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return {};
  const std::string file(path, size_t(length));
  const size_t slash = file.rfind('/');
  return slash == std::string::npos ? std::string() : file.substr(0, slash);
}

}  // namespace

std::string programModuleFolderFile(const std::string& fileName, bool installed) {
  const std::string folder = executableFolder();
  if (folder.empty()) return {};
  const size_t up = folder.rfind('/');
  if (!installed) return folder + "/" + fileName;
  // For /opt/app/bin the last level is cut off, giving /opt/app/lib/vexmora/modules/ and the name.
  return up == std::string::npos ? std::string() : folder.substr(0, up) + "/lib/vexmora/modules/" + fileName;
}

void* loadProgramModuleEntry(const std::string& fileName, const char* entry, std::string* error) {
  std::string reasons;
  for (const bool installed : {true, false}) {
    const std::string file = programModuleFolderFile(fileName, installed);
    if (file.empty() || ::access(file.c_str(), F_OK) != 0) {
      reasons += (reasons.empty() ? "" : "; ") + (file.empty() ? fileName : file) + ": missing";
      continue;
    }
    // RTLD_NOW makes an unresolved function fail here, where the next place can still be tried,
    // instead of at its first call.
    void* module = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    const char* problem = module ? nullptr : ::dlerror();
    void* found = module ? ::dlsym(module, entry) : nullptr;
    if (found) return found;
    if (module && !problem) problem = "no entry";
    reasons += (reasons.empty() ? "" : "; ") + file + ": " + (problem ? problem : "unknown");
  }
  if (error) *error = reasons;
  return nullptr;
}

}  // namespace vex::platform
