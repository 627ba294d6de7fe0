#pragma once
// A small tmpfs mounted over a folder for one test and detached when it goes:
// a disk that can be filled to the brim, or turned read-only, without touching
// the machine's own disks. Mounting needs the rights to mount; a test skips
// when it cannot, and its CTest entry is reported skipped (cannot_run_here.h).

#include "support/cannot_run_here.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <cerrno>
#include <cstring>
#include <string>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace vex::test {

class SmallDisk {
 public:
  explicit SmallDisk(const QString& folder, const char* size = "2m") : folder_(QFile::encodeName(folder)) {
    const std::string options = std::string("size=") + size + ",mode=0700";
    if (!QDir().mkpath(folder)) {
      error_ = "the folder cannot be made";
      ADD_FAILURE() << "no folder for a small disk at " << folder.toStdString();
      return;
    }
    mounted_ = ::mount("tmpfs", folder_.constData(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
    if (!mounted_) {
      const int cause = errno;
      error_ = std::strerror(cause);
      // Only a machine that gives no right to mount lacks what the test
      // needs; any other failure is the test's own.
      if (cause == EPERM || cause == EACCES)
        noteCannotRunHere();
      else
        ADD_FAILURE() << "cannot mount a small disk at " << folder.toStdString() << ": " << error_;
    }
  }
  ~SmallDisk() {
    if (mounted_) ::umount2(folder_.constData(), MNT_DETACH);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  bool mounted() const { return mounted_; }
  const std::string& error() const { return error_; }

  // Fills the disk with one file until nothing more fits.
  bool fill(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const QByteArray block(4096, 'x');
    while (::write(fd, block.constData(), block.size()) > 0) {
    }
    while (::write(fd, block.constData(), 1) == 1) {
    }
    const bool full = errno == ENOSPC;
    ::close(fd);
    return full;
  }

  // The whole disk read-only, or writable again.
  bool setReadOnly(bool readOnly) {
    const unsigned long flags = MS_REMOUNT | MS_NOSUID | MS_NODEV | (readOnly ? MS_RDONLY : 0);
    return ::mount("tmpfs", folder_.constData(), "tmpfs", flags, nullptr) == 0;
  }

 private:
  QByteArray folder_;
  bool mounted_ = false;
  std::string error_;
};

}  // namespace vex::test
