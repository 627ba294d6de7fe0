#pragma once
// Where smart paste may put an image: the folder a file-manager window shows,
// or the desktop folder when the desktop itself has the focus. The file
// manager is read through the accessibility service at the moment of the
// Ctrl+V: the keyboard focus must be on its file browsing (never in a text
// field, a search field or a name being edited), and its focused window must
// show a real, writable folder (as its document, in its location bar, or as a
// title that is the folder's path). Every doubt gives no folder, and the key
// then goes to the window as a normal paste.

#include "platform/input/paste_key_grab.h"

#include <QString>

#include <chrono>
#include <memory>
#include <optional>

namespace vex::platform {
class AccessibilityService;
class AccessibleElement;
}  // namespace vex::platform

namespace vex::history {

// WM_CLASS of the common file managers.
bool isFileManagerWindow(const platform::PasteFocus& focus);
// The path resolved (links followed), refused inside the trash, and only an
// existing folder that may be written; empty otherwise.
QString validatedPasteFolderPath(const QString& path);
// A title that shows a folder's path ("/home/ann/Pictures", "~/Pictures",
// "Pictures - /home/ann/Pictures"); empty when it shows none.
QString folderPathInTitle(const QString& title, const QString& home);
// A location bar's text as a path: "/home/ann", "~/Pictures" or a local
// "file://" address without query or fragment; empty for anything else.
QString folderPathInLocationText(const QString& text, const QString& home);
// The roles an element between the focus and the application may have
// while the user browses files.
bool isBrowsingRole(const std::string& role);

struct SmartPasteFolderLimits {
  int focusWalk = 16;          // elements from the focus up to the application
  int focusSearchBudget = 256;  // elements looked at to find the focused one
  int locationSearchBudget = 160;
  std::chrono::milliseconds deadline{1500};  // the whole answer, while the key is held
};

// The folder for this focus. Calls to the file manager are made here, while
// the key is held: each is bounded by the service's short time-out and the
// whole answer by the limits' deadline.
std::optional<QString> smartPasteTargetFolder(const platform::PasteFocus& focus,
                                              platform::AccessibilityService* accessibility,
                                              const SmartPasteFolderLimits& limits = {});

}  // namespace vex::history
