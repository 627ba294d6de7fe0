#pragma once
// The per-user folders Vexmora keeps its files in (XDG base directories).
// The path functions only compute paths; callers create what they write into
// with ensureFolder.

#include <QString>

namespace vex::platform {

inline constexpr char kBundleIdentifier[] = "com.vexmora.Vexmora";

// $XDG_DATA_HOME/Vexmora (default ~/.local/share/Vexmora).
QString userDataFolder();
// $XDG_CACHE_HOME/com.vexmora.Vexmora (default ~/.cache/...).
QString userCacheFolder();
// $XDG_CONFIG_HOME/com.vexmora.Vexmora (default ~/.config/...).
QString userConfigFolder();
// $XDG_RUNTIME_DIR/com.vexmora.Vexmora when $XDG_RUNTIME_DIR is a private
// folder of the user's (it lives until the user's last session ends); empty
// otherwise. Only the path: nothing is created.
QString userRuntimeFolder();
// $XDG_CONFIG_HOME itself (default ~/.config), for files that belong to the
// desktop rather than to Vexmora, such as the autostart entry.
QString xdgConfigHome();

// A folder only this user can enter (mode 0700): the Vexmora folder under
// $XDG_RUNTIME_DIR when that is usable, else a fresh mkdtemp folder under
// $TMPDIR (or /tmp), made once per process. Created by this call; empty when
// nothing could be made.
QString privateTemporaryFolder();

// Creates every missing folder of the path with mode 0700. An existing folder
// keeps its mode. True when the path is a folder afterwards.
bool ensureFolder(const QString& path);

// The user's home folder: $HOME, else the password database.
QString homeFolder();

}  // namespace vex::platform
