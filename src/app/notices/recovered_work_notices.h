#pragma once
// The texts of the notices of recovered work that the shell puts together:
// what happened, in the UI language, followed by where the work now is.

#include <QString>

namespace vex::app {

inline constexpr char kHiddenPinGroupHint[] = "贴图所在的贴图组已隐藏，按 %@ 显示";
inline constexpr char kHiddenPinGroupWithoutHotkeyHint[] =
    "贴图所在的贴图组已隐藏，可在设置中为“当前贴图组显隐”设置快捷键后显示";
inline constexpr char kDamagedDefaultsNotice[] = "设置文件已损坏，已改用默认设置。损坏的文件已保留为：";

// `chinese` and, on its own line, how to show the pin group they came back
// into: the hot key in force (`showGroupShortcut`, its display text), or,
// when it is empty, where to set one.
QString hiddenPinGroupNoticeText(const QString& chinese, const QString& showGroupShortcut);
// The damaged settings file and, on its own line, where it was kept (the
// home folder written as "~").
QString damagedDefaultsNoticeText(const QString& keptPath, const QString& homePath);

}  // namespace vex::app
