#pragma once
// The one check every route that names a path goes through: the automation
// command line and URLs, the file manager's "Use Vexmora Pin" helper and the
// files it hands to the resident over the session bus. A path is judged on
// its canonical form (links resolved), device, system and network paths are
// refused, an input must be a readable regular file (or a folder where the
// request takes folders), and an output target must not exist yet. Every
// refusal carries the automation result code and an English reason that
// names the path. Standard C++ and POSIX only.

#include <string>
#include <string_view>

namespace vex::automation {

struct PathCheck {
  // 0: usable. 4: not there. 5: refused (device, system or network path, not
  // a regular file, not readable). 8: an output target that already exists
  // or whose folder is missing. 2: a path no file can have (a name longer
  // than 255 bytes, a path of 4096 bytes or more) or an output path without
  // a file name.
  int result = 0;
  std::string canonical;  // when usable: the path to work on
  std::string reason;     // when refused: why, with the path
};

// An input a request reads.
PathCheck checkRequestInputPath(std::string_view path, bool folderAllowed);

// A new file a request writes (--to): its folder resolved, its name kept.
PathCheck checkRequestOutputPath(std::string_view path);

// A path as a message shows it: whole when short, else its start and end;
// control characters in it as escapes (visibleText).
std::string pathForMessage(std::string_view path);

}  // namespace vex::automation
