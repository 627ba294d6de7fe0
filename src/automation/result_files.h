#pragma once
// Files automation writes and reads on a request's behalf. A result file is
// never overwritten: it is created exclusively (mode 0644, whatever the
// umask) and a half-written file of ours is taken away again. Inputs are
// opened without blocking and judged on the open descriptor, so a FIFO or a
// device can never hang the program. Standard C++ and POSIX only.

#include <cstdint>
#include <string>
#include <string_view>

namespace vex::automation {

// Writes the bytes to a new file at path; false (and the reason) when
// anything exists there, the folder is missing or the write fails.
bool writeFileWithoutOverwriting(const std::string& path, std::string_view bytes, std::string* error = nullptr);

// The automation JSON writer: an empty path writes nothing; a failure is
// logged as "[Vexmora] 写入自动化 JSON 失败: <reason>".
bool writeAutomationJSON(const std::string& path, std::string_view document);

// Copies an existing regular file to a new file at target, never replacing
// anything there.
bool copyFileWithoutOverwriting(const std::string& source, const std::string& target, std::string* error = nullptr);

enum class InputOpenStatus : uint8_t {
  Ok = 0,
  Missing = 1,      // not there or not readable
  NotAllowed = 2,   // neither a regular file nor (where allowed) a folder
  TooLarge = 3,
};

// Reads a whole regular file of at most maxBytes.
InputOpenStatus readInputFile(const std::string& path, uint64_t maxBytes, std::string* bytes);
// Opens a regular file of at most maxBytes for blocking reads without reading
// it; on Ok the caller owns *descriptor and closes it.
InputOpenStatus openInputFile(const std::string& path, uint64_t maxBytes, int* descriptor);
// Checks that an input exists and is a regular file (or a folder when
// folderAllowed), on the opened descriptor.
InputOpenStatus checkInputPath(const std::string& path, bool folderAllowed);

}  // namespace vex::automation
