#pragma once
// Writing an encoded screenshot to disk. A file the user confirmed in the
// save panel is replaced atomically (never left half-written); an automation
// target is never overwritten, and a half-written PNG never appears under
// its name.

#include <QByteArray>
#include <QImage>
#include <QString>

#include <sys/types.h>
#include <unistd.h>

namespace vex::capture {

inline constexpr char kCaptureOutputErrorDomain[] = "com.vexmora.Vexmora.capture-output";

struct CaptureOutputError {
  QString domain;
  int code = 0;
  QString message;
};

// PNG bytes of an image; empty for a null image or a failed encoding.
// `zlibLevel` 0 to 9 picks speed against size; -1 keeps the encoder's default.
QByteArray encodePng(const QImage& image, int zlibLevel = -1);

// The mode of a new file of the user's: 0666 less the process's umask. Every
// file written below gets it (a replaced file keeps its own mode).
mode_t userFileMode();

// Writes a temporary file beside `path` and renames it over `path`.
bool writeFileReplacingAtomically(const QString& path, const QByteArray& bytes, CaptureOutputError* error = nullptr);

// Writes a temporary file beside `path` and links it to `path`, which fails
// when anything exists there; the temporary name is removed either way. Where
// the file system refuses links, `path` is created exclusively instead and
// removed again when its write fails.
bool writeFileWithoutOverwriting(const QString& path, const QByteArray& bytes, CaptureOutputError* error = nullptr);

// The system calls the no-overwrite write makes, replaceable so that tests can
// play a file system without links or a disk that fills up mid-write.
struct CaptureFileCalls {
  int (*link)(const char* from, const char* to) = ::link;
  ssize_t (*write)(int fd, const void* data, size_t size) = ::write;
};
// Returns the calls in use before.
CaptureFileCalls setCaptureFileCallsForTesting(CaptureFileCalls replacement);

}  // namespace vex::capture
