#pragma once
// The user's own stickers: 256 x 256 PNG files in one per-user folder
// ($XDG_DATA_HOME/Vexmora/Stickers, mode 0700). No instance and no memory:
// list, import and delete work on the folder directly, and every change is
// announced through stickerStoreNotifier() so that open pickers reload.
// Main thread only.

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace vex::toolbar {

inline constexpr char kStickerStoreErrorDomain[] = "com.vexmora.Vexmora.stickers";
inline constexpr int kStickerSide = 256;

// The message is the Chinese text; whoever shows it passes it through
// localizedText. Folder failures carry the system's errno in domain "posix".
struct StickerStoreError {
  QString domain;
  int code = 0;
  QString message;
};

// Announces VexmoraStickerStoreDidChangeNotification: emitted on the main
// thread after each successful import and delete.
class StickerStoreNotifier : public QObject {
  Q_OBJECT
 signals:
  void didChange();
};
StickerStoreNotifier& stickerStoreNotifier();

class VexmoraStickerStore {
 public:
  // The folder; with `create` it is made (mode 0700) when missing. Nothing
  // when the data folder cannot be located or made.
  static std::optional<QString> stickerStoreDirectory(bool create, StickerStoreError* error = nullptr);
  // Regular *.png files (any case) of the folder, hidden ones left out, in
  // import order (names compared case-insensitively, digit runs by value).
  // Never creates the folder.
  static QStringList userStickerPaths();
  static QList<QUrl> userStickerURLs();
  // The new sticker's file URL, or nothing with the error.
  static std::optional<QUrl> importImageAtURL(const QUrl& url, StickerStoreError* error = nullptr);
  // Deletes a listed sticker; anything else is refused with code 9.
  static bool deleteStickerAtURL(const QUrl& url, StickerStoreError* error = nullptr);
};

// Case-insensitive comparison with digit runs compared by value: negative,
// zero or positive.
int compareFileNamesNumerically(const QString& a, const QString& b);

}  // namespace vex::toolbar
