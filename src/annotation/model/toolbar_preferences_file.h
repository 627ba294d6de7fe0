#pragma once
// Where the toolbar-preferences record lives and how it is read and written.
// Every new capture reads it; every style change rewrites it atomically.

#include <QString>
#include <optional>

#include "annotation/model/toolbar_preferences_codec.h"

namespace vex::annotation {

// $XDG_CACHE_HOME/com.vexmora.Vexmora/toolbar-preferences.bin, or under
// VexmoraSelfTest in the private temporary folder while VEXMORA_SELF_TEST is
// set. With `create` the folder is made; none when that fails.
std::optional<QString> toolbarPreferencesFilePath(bool create);

// Reads the file: a missing file gives none quietly; a file that cannot be
// opened or read (or is not a regular file, which is never opened) gives none,
// is kept and is logged; a file that does not decode is deleted.
std::optional<ToolbarPreferencesRecord> readToolbarPreferencesFile();
// Writes the record; false (logged) when there is no folder or the write fails.
bool writeToolbarPreferencesFile(const ToolbarPreferencesRecord& record);
void deleteInvalidToolbarPreferences(const QString& path);

}  // namespace vex::annotation
