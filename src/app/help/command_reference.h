#pragma once

#include <string>
#include <span>
#include <string_view>

namespace vex::app {

// One row of the command reference: the same rows feed the text and the JSON
// documents, so both always list the same commands in the same order.
struct CliCommand {
  const char* category;
  const char* name;
  const char* usage;
  const char* description;
};

inline constexpr int kCliHelpFormatText = 1;
inline constexpr int kCliHelpFormatJson = 2;

// The static tables behind both documents.
std::span<const CliCommand> cliCommandTable();
const char* cliExitCodeText(int code);  // 0..7, nullptr otherwise
// The same exit statuses in Chinese, for the user guide.
const char* cliExitCodeChineseText(int code);  // 0..7, nullptr otherwise
std::span<const char* const> cliHelpNotes();

// Appends `text` as one quoted, escaped JSON string. Bytes of multi-byte UTF-8
// sequences and the slash are copied unchanged; a null `text` appends "".
void appendJsonString(std::string* buffer, const char* text);

std::string buildCliHelpText();
std::string buildCliHelpJson();

// The document for kCliHelpFormatText or kCliHelpFormatJson, built once per
// process (thread-safe) and kept; any other format gives an empty document.
const std::string& cliHelpDocument(int format);

}  // namespace vex::app
