/*
 * Finds the folder a paste should go to. The desktop needs only its standard path; a file manager
 * is asked for its focused element, the walk up from there must meet nothing but browsing roles,
 * and the window found on the way is then searched for a folder. Its document address comes first,
 * then a visible location field, then the window title. Candidates from these sources pass through
 * validatedPasteFolderPath, so parsing a path and accepting it are separate steps.
 */
#include "history/smart_paste/smart_paste_target_folder.h"

#include "history/smart_paste/smart_paste_save.h"
#include "platform/desktop/accessibility_elements.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

#include <set>
#include <vector>

namespace vex::history {

namespace {

using Clock = std::chrono::steady_clock;
using platform::AccessibleElementRef;

// The focus walk: from the focused element up to the application, every
// element must be part of file browsing. Answers the focused window (the
// outermost window on the way up, else the application's own child there:
// some toolkits give a plain top-level widget a group's role), or null when
// the walk refuses.
AccessibleElementRef focusedBrowsingWindow(AccessibleElementRef element, const SmartPasteFolderLimits& limits,
                                           Clock::time_point deadline) {
  // For a cell in a group in a window, each AXWindow met overwrites the last, so the outermost
  // wins. With no AXWindow, the element visited just before AXApplication is used; a walk that
  // meets neither gives null.
  AccessibleElementRef window, topLevel, previous;
  for (int step = 0; element; ++step) {
    // An unfinished walk counts as a refusal, since an ancestor not yet looked at could still be a
    // text field. With the default limit, 16 elements are examined and a 17th refuses.
    if (step >= limits.focusWalk || Clock::now() > deadline) return nullptr;
    const auto attributes = element->attributes();
    if (!attributes || attributes->role.empty() || !isBrowsingRole(attributes->role)) return nullptr;
    const auto states = element->states();
    // A name being edited can sit inside an otherwise accepted role, so the editable state is
    // checked apart from the role.
    if (!states || states->editable) return nullptr;
    if (attributes->role == "AXWindow") window = element;
    if (attributes->role == "AXApplication") topLevel = previous;
    previous = element;
    element = element->parent();
  }
  return window ? window : topLevel;
}

// A visible text field of the window whose text is a usable folder: the
// location bar of the file managers that show one.
QString locationBarFolder(const AccessibleElementRef& window, const SmartPasteFolderLimits& limits,
                          Clock::time_point deadline) {
  std::vector<AccessibleElementRef> stack{window};
  std::set<std::string> seen;
  const QString home = QDir::homePath();
  // The budget counts elements taken off the stack, including repeated and hidden ones, so a large
  // or circular tree still ends the search.
  for (int visited = 0; !stack.empty() && visited < limits.locationSearchBudget; ++visited) {
    if (Clock::now() > deadline) return {};
    AccessibleElementRef element = stack.back();
    stack.pop_back();
    if (!element || !seen.insert(element->identity()).second) continue;
    const auto states = element->states();
    // A hidden element is dropped with its whole subtree. The window itself is exempt, or a
    // missing showing state there would end the search at once.
    if (!states || (!states->showing && element != window)) continue;
    const auto attributes = element->attributes();
    // Toolkits call a one-line text field an entry or a text.
    if (attributes && (attributes->role == "AXTextField" || attributes->role == "AXTextArea")) {
      if (const auto text = element->text(4096)) {
        // A search field holding "holiday" parses to an empty path and the search goes on; the
        // first field with a usable folder ends it.
        const QString folder =
            validatedPasteFolderPath(folderPathInLocationText(QString::fromStdString(*text).trimmed(), home));
        if (!folder.isEmpty()) return folder;
      }
      continue;
    }
    auto children = element->children();
    // Pushed in reverse, so the first child is popped first and the tree is read depth-first in
    // its own order.
    stack.insert(stack.end(), children.rbegin(), children.rend());
  }
  return {};
}

QString documentFolder(const AccessibleElementRef& window) {
  const auto attributes = window->attributes();
  if (!attributes || attributes->url.empty()) return {};
  const QUrl url(QString::fromStdString(attributes->url));
  // toLocalFile would silently drop a query or fragment and leave a path that is not the whole
  // address.
  if (!url.isLocalFile() || url.hasQuery() || url.hasFragment()) return {};
  return validatedPasteFolderPath(url.toLocalFile());
}

}  // namespace

bool isFileManagerWindow(const platform::PasteFocus& focus) {
  static const QList<QByteArray> names = {"nautilus", "org.gnome.nautilus", "dolphin", "thunar",
                                          "nemo",     "caja",               "pcmanfm", "pcmanfm-qt"};
  // Either half of WM_CLASS may match, but only as a whole name in any letter case:
  // "Org.gnome.Nautilus" passes, "nautilus-extra" does not.
  return names.contains(focus.wmInstance.toLower()) || names.contains(focus.wmClass.toLower());
}

bool isBrowsingRole(const std::string& role) {
  // Text fields and text areas are left out on purpose of the rule: a role not listed here makes
  // the focus walk refuse.
  static const std::set<std::string> roles = {
      "AXApplication", "AXWindow", "AXGroup",  "AXSplitGroup", "AXScrollArea", "AXOutline",
      "AXRow",         "AXCell",   "AXStaticText", "AXImage",  "AXButton",     "AXList",
      "AXTable",       "AXColumn", "AXBrowser",    "AXToolbar", "AXRadioButton", "AXCheckBox"};
  return roles.count(role) > 0;
}

QString validatedPasteFolderPath(const QString& path) {
  if (path.isEmpty() || !QDir::isAbsolutePath(path)) return {};
  // Resolving links first means a link into the trash is judged by where it leads. The result is
  // empty for a path that does not exist.
  const QString resolved = QFileInfo(path).canonicalFilePath();
  if (resolved.isEmpty()) return {};
  const QString trash = QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)).filePath(
      QStringLiteral("Trash"));
  // The added slash limits the prefix test to the trash's contents, so a sibling named "Trash2" is
  // not refused.
  if (resolved == trash || resolved.startsWith(trash + QLatin1Char('/'))) return {};
  for (const QString& component : resolved.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
    const QString lower = component.toLower();
    // Covers trash folders on other volumes: "/media/usb/.Trash-1000/files" is refused for its
    // third component, while ".trashcan" passes.
    if (lower == QLatin1String(".trash") || lower.startsWith(QLatin1String(".trash-"))) return {};
  }
  return smartPasteFolderIsWritable(resolved) ? resolved : QString();
}

QString folderPathInTitle(const QString& title, const QString& home) {
  QString text = title.trimmed();
  // "Name - /path" and "Name — /path": the part after the last separator that starts a path.
  for (const QString& separator : {QStringLiteral(" - "), QStringLiteral(" — ")}) {
    // In "Pictures - /home/ann/Pictures" the separator is at 8, so the tail starts at 11 and is
    // the path. In "/home/ann/a - b" the tail "b" starts no path, so the whole title is kept.
    const qsizetype at = text.lastIndexOf(separator);
    if (at >= 0) {
      const QString tail = text.mid(at + separator.size()).trimmed();
      if (tail.startsWith(QLatin1Char('/')) || tail.startsWith(QLatin1String("~/")) || tail == QLatin1String("~")) {
        text = tail;
      }
    }
  }
  return folderPathInLocationText(text, home);
}

QString folderPathInLocationText(const QString& text, const QString& home) {
  if (text.startsWith(QLatin1String("file://"))) {
    const QUrl url(text);
    if (!url.isValid() || !url.isLocalFile() || url.hasQuery() || url.hasFragment()) return {};
    return url.toLocalFile();
  }
  if (text == QLatin1String("~")) return home;
  // Dropping only the tilde keeps the slash: "~/Pictures" with home "/home/ann" gives
  // "/home/ann/Pictures". A form like "~bob" falls through to empty.
  if (text.startsWith(QLatin1String("~/"))) return home + text.mid(1);
  if (text.startsWith(QLatin1Char('/'))) return text;
  return {};
}

std::optional<QString> smartPasteTargetFolder(const platform::PasteFocus& focus,
                                              platform::AccessibilityService* accessibility,
                                              const SmartPasteFolderLimits& limits) {
  // Handled before the service is looked at, so the desktop works with a null accessibility
  // pointer.
  if (focus.desktop) {
    const QString desktop = validatedPasteFolderPath(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation));
    if (desktop.isEmpty()) return std::nullopt;
    return desktop;
  }
  if (!accessibility || focus.pid <= 0 || !isFileManagerWindow(focus)) return std::nullopt;
  // One deadline is shared by the walk and the location search. It is checked between calls, so a
  // call already under way can overrun it.
  const Clock::time_point deadline = Clock::now() + limits.deadline;
  const AccessibleElementRef application = accessibility->applicationElement(int32_t(focus.pid));
  if (!application) return std::nullopt;
  const AccessibleElementRef focused = accessibility->focusedElement(application, limits.focusSearchBudget);
  if (!focused || Clock::now() > deadline) return std::nullopt;
  const AccessibleElementRef window = focusedBrowsingWindow(focused, limits, deadline);
  if (!window) return std::nullopt;
  QString folder = documentFolder(window);
  if (folder.isEmpty()) folder = locationBarFolder(window, limits, deadline);
  // The title came with the focus and needs no further call to the file manager, so it is still
  // tried when the location search ran out of time.
  if (folder.isEmpty()) folder = validatedPasteFolderPath(folderPathInTitle(focus.title, QDir::homePath()));
  if (folder.isEmpty()) return std::nullopt;
  return folder;
}

}  // namespace vex::history
