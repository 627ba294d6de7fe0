#pragma once
// File access inside one history folder. Every call works relative to an open
// folder descriptor with the raw byte names of its files, so that no name is
// ever converted, no link is ever followed and every read is bounded.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vex::history {

// The bytes of a folder path, only when the path converts to UTF-8 without
// loss (no unpaired surrogate, no U+FFFD left by a lossy decoding).
std::optional<QByteArray> folderPathBytes(const QString& path);

class HistoryFolder {
 public:
  HistoryFolder() = default;
  ~HistoryFolder();
  HistoryFolder(HistoryFolder&& other) noexcept;
  HistoryFolder& operator=(HistoryFolder&& other) noexcept;
  HistoryFolder(const HistoryFolder&) = delete;
  HistoryFolder& operator=(const HistoryFolder&) = delete;

  // Opens an existing folder (the path may itself be a link to a folder: a
  // user's own choice of location). Empty on failure; errnoValue tells why.
  static std::optional<HistoryFolder> open(const QString& path, int* errnoValue = nullptr);

  const QString& path() const { return path_; }
  QString pathOf(const std::string& name) const;

  struct Item {
    std::string_view name;  // points into the listing's name buffer, NUL-terminated
    bool regular = false;   // a regular file (links and folders are not)
  };
  // One allocation for all names: a history folder may hold tens of
  // thousands of files, and the listing is read on every lookup.
  struct Listing {
    std::vector<Item> items;
    std::vector<char> names;
  };
  // Every name in the folder but "." and ".."; hidden names only when asked.
  std::optional<Listing> list(bool includeHidden, int* errnoValue = nullptr) const;

  // The file's bytes when it is a regular file (opened without following a
  // link and without blocking) of at most `limit` bytes; at most limit + 1
  // bytes are ever read. missing tells a file that does not exist.
  // knownRegular: the caller has just listed the name as a regular file, so
  // the fstat is skipped; the open still cannot follow a link or block, and
  // the read stays bounded whatever the file has become since.
  std::optional<QByteArray> readBounded(const std::string& name, size_t limit,
                                        bool* missing = nullptr, bool knownRegular = false) const;

  // Whether a regular file can be a whole PNG picture (platform's
  // pngFileLooksWhole: its first and last bytes only), read without
  // following a link or blocking; none when it cannot be read.
  std::optional<bool> pngLooksWhole(const std::string& name) const;

  bool isRegularFile(const std::string& name) const;
  bool exists(const std::string& name) const;

  // Creates `name` afresh (an old file of that name is removed first) with the
  // bytes, flushed to disk. On failure nothing of that name is left.
  bool writeNew(const std::string& name, const QByteArray& data, QString* error) const;
  // Writes through the fixed temporary name and renames into place.
  bool writeAtomically(const std::string& name, const std::string& temporaryName,
                       const QByteArray& data, QString* error) const;
  bool rename(const std::string& from, const std::string& to, QString* error) const;
  // True when the file is gone afterwards (a missing file counts as removed).
  bool removeIfPresent(const std::string& name, QString* error, int* errnoValue = nullptr) const;
  // The errno of the last failure a call above reported through its error
  // text (0 when none has failed yet).
  int lastErrno() const { return lastErrno_; }

 private:
  // Also remembers errnoValue as lastErrno().
  QString describe(const std::string& name, int errnoValue) const;
  int fd_ = -1;
  mutable int lastErrno_ = 0;
  QString path_;
};

}  // namespace vex::history
