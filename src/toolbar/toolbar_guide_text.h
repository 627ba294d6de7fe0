#pragma once
// The usage guide's texts as shown: looked up in the UI language, and keys
// written with macOS symbols ("⌘+⇧+Z") shown with the Linux key names.

#include <QString>

#include <string_view>

namespace vex::toolbar {

QString toolbarGuideKeyText(std::string_view key);
QString toolbarGuideEntryText(std::string_view text);

}  // namespace vex::toolbar
