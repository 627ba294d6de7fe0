#pragma once
// Files and folders of the user's alone: what Vexmora parks for a later start
// (pictures of the user's screen among them) is written through here.

#include <QByteArray>
#include <QString>

#include <functional>

class QFileDevice;

namespace vex::platform {

// Creates the folder (every missing level 0700) and makes an existing one
// 0700 too. False when the path is no folder afterwards.
bool ensurePrivateFolder(const QString& folder);

// Writes `path` through the temporary file `path` + ".tmp" of the user's
// alone (mode 0600, never through a link), synced before it takes the name:
// a write cut short leaves what was there. `write` fills the open file and
// answers whether it all went. `error` gets the path and the reason.
bool replaceFilePrivately(const QString& path, const std::function<bool(QFileDevice& file)>& write,
                          QString* error = nullptr);
bool replaceFilePrivately(const QString& path, const QByteArray& bytes, QString* error = nullptr);

// The suffix of the temporary file a write above goes through first.
inline constexpr char kPrivateTemporarySuffix[] = ".tmp";
// Removes the temporary files a write above left in `folder` when the
// process was killed in the middle of it (only regular files, never links).
// How many went.
int removeLeftoverTemporaryFiles(const QString& folder);

}  // namespace vex::platform
