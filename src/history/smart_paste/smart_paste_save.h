#pragma once
// Saving a clipboard image into a folder for smart paste: a PNG written to a
// private temporary file (created exclusively, mode 0600) in that folder and
// then given the day's next screenshot name without ever replacing a file.
// No partly written file carries the final name, and the temporary file never
// stays behind. Any thread (smart paste runs it on its encoding queue).

#include <QImage>
#include <QString>

#include <functional>
#include <optional>

namespace vex::history {

inline constexpr char kSmartPasteErrorDomain[] = "com.vexmora.Vexmora.smart-paste";

struct SmartPasteError {
  QString domain;  // the smart-paste domain, or "posix" for a system error
  int code = 0;    // 10 to 13, or the errno
  QString message;
};

struct SmartPasteLocalTime {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

struct SmartPasteSaveHooks {
  // The local time once per save; nothing when it cannot be read.
  std::function<std::optional<SmartPasteLocalTime>()> localTime;
  // The next screenshot name of that day (takes a number of the sequence).
  std::function<std::optional<QString>(const SmartPasteLocalTime&)> nextFileName;
  // How many names are tried before giving up.
  int attempts = 10000;
};

// The hooks of the running program: the clock and the shared screenshot names.
SmartPasteSaveHooks standardSmartPasteSaveHooks();

// The saved file's full path, or the error.
std::optional<QString> saveImageForSmartPaste(const QImage& image, const QString& folder,
                                              const SmartPasteSaveHooks& hooks, SmartPasteError* error);

// The folder exists, is a folder and may be written.
bool smartPasteFolderIsWritable(const QString& folder);

}  // namespace vex::history
