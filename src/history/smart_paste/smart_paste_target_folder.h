#pragma once
// Where smart paste may put an image: the folder a file-manager window shows
// (from its document address through the accessibility service, else from a
// window title that is the folder's path) or the desktop folder when the
// desktop itself has the focus. Every doubt gives no folder, and the key then
// goes to the window as a normal paste.

#include "platform/paste_key_grab.h"

#include <QString>

#include <memory>
#include <optional>

namespace vex::platform {
class AccessibilityService;
}

namespace vex::history {

// WM_CLASS of the common file managers.
bool isFileManagerWindow(const platform::PasteFocus& focus);
// The path resolved (links followed), refused inside the trash, and only an
// existing folder that may be written; empty otherwise.
QString validatedPasteFolderPath(const QString& path);
// A title that shows a folder's path ("/home/ann/Pictures", "~/Pictures",
// "Pictures - /home/ann/Pictures"); empty when it shows none.
QString folderPathInTitle(const QString& title, const QString& home);

// The folder a file-manager window exposes as its document address through
// the accessibility service; empty when none. Makes calls to other
// processes: never while a key is held.
QString documentFolderOfWindow(const platform::PasteFocus& focus, platform::AccessibilityService* accessibility);

// The folder for this focus: the desktop folder, a title that shows the
// folder, else `exposedFolder` (what documentFolderOfWindow found earlier).
std::optional<QString> smartPasteTargetFolder(const platform::PasteFocus& focus, const QString& exposedFolder);

}  // namespace vex::history
