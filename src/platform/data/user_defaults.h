#pragma once
// The user's settings: typed values in one binary property list,
// $XDG_CONFIG_HOME/com.vexmora.Vexmora/defaults.plist.
//
// - A stored value always wins over a registered default; registered defaults
//   live in memory only and are never written.
// - The typed readers answer the registered default when the stored value is
//   missing or of the wrong type (and the type's zero value when the default
//   is missing or wrong too). Integer, real and boolean values all count as
//   numbers for boolForKey, integerForKey and doubleForKey.
// - Every change is written at once and atomically (temporary file + rename).
// - A file that cannot be read (truncated, not a dictionary, garbage) is kept:
//   it is logged when found and renamed aside with a time stamp
//   ("defaults.plist.unreadable-<UTC time>") before the first write replaces it.
//   A missing file is simply empty.
//
// Thread-safe; observers are called on the thread that made the change.

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <mutex>
#include <optional>

namespace vex::platform {

class UserDefaults {
 public:
  // The one store of the process, at the standard location (read from the
  // environment on first use).
  static UserDefaults& standard();
  // Points the standard store at the location the environment names now and
  // forgets its registered defaults and stored values (tests use this after
  // setting XDG_CONFIG_HOME to a temporary folder).
  static void resetStandard();

  // A store at a given file (tests, tools).
  explicit UserDefaults(QString filePath);
  UserDefaults(const UserDefaults&) = delete;
  UserDefaults& operator=(const UserDefaults&) = delete;

  static QString standardFilePath();
  QString filePath() const;

  // Adds to (and replaces within) the registered defaults.
  void registerDefaults(const QVariantMap& defaults);

  // The stored value, else the registered default, else an invalid QVariant.
  QVariant objectForKey(const QString& key);
  // True when a value is stored for the key (registered defaults do not count).
  bool hasStoredObject(const QString& key);

  bool boolForKey(const QString& key);
  qint64 integerForKey(const QString& key);
  double doubleForKey(const QString& key);
  QString stringForKey(const QString& key);
  QByteArray dataForKey(const QString& key);
  QVariantList arrayForKey(const QString& key);
  QStringList stringArrayForKey(const QString& key);
  QVariantMap dictionaryForKey(const QString& key);

  // Stores the value (an invalid QVariant removes the key). Answers false when
  // the value cannot be kept in a property list (nothing changes then) or when
  // the file could not be written (the value still holds for this process).
  bool setObject(const QString& key, const QVariant& value);
  bool setBool(const QString& key, bool value) { return setObject(key, QVariant(value)); }
  bool setInteger(const QString& key, qint64 value) { return setObject(key, QVariant(value)); }
  bool setDouble(const QString& key, double value) { return setObject(key, QVariant(value)); }
  bool removeObject(const QString& key);

  // Writes values whose earlier save failed; otherwise re-reads the file
  // (picks up changes another process made). True when memory and file agree.
  bool synchronize();

  // Once after a file that could not be read was found (and not again until
  // another one is): where it was kept. A file that no write has moved aside
  // yet is moved now; one that cannot be moved is named where it stays.
  // Nothing when there was no such file, or it went before it could be kept.
  std::optional<QString> takeUnreadableFileReport();

  // Stored values merged over the registered defaults.
  QVariantMap dictionaryRepresentation();

  // Called with the key after each change made through this object.
  int addObserver(std::function<void(const QString& key)> observer);
  void removeObserver(int token);

 private:
  void loadLocked();
  bool writeLocked(const QVariantMap& values);
  QVariant lookupLocked(const QString& key);
  template <typename T>
  T typed(const QString& key, std::optional<T> (*convert)(const QVariant&));
  void notify(const QString& key);

  std::mutex mutex_;
  QString filePath_;
  QVariantMap registered_;
  QVariantMap stored_;
  bool loaded_ = false;
  // Set while the file on disk is one we could not read: it must be moved
  // aside before our first write replaces it.
  bool unreadableOnDisk_ = false;
  // An unreadable file was found and the user has not been told yet; where
  // it went once moved aside.
  bool unreadableReportPending_ = false;
  QString unreadableKeptAs_;
  // Set while a change could not be saved; synchronize retries instead of
  // re-reading (which would drop the change).
  bool unsaved_ = false;
  std::mutex observerMutex_;
  QMap<int, std::function<void(const QString&)>> observers_;
  int nextObserver_ = 1;
};

}  // namespace vex::platform
