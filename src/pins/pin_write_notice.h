#pragma once
// What the user is told when a pin's files cannot be written (a full or
// read-only disk): the pin shows, and is written by itself once the folder
// takes it (Chinese; the notice route localises it).

namespace vex::pins {

inline constexpr char kPinsWaitForRoomNotice[] = "磁盘已满，贴图暂未保存，有空间后自动补写";
inline constexpr char kPinFolderReadOnlyNotice[] = "贴图目录不可写，贴图暂未保存，可写后自动补写";
inline constexpr char kPinsNotSavedYetNotice[] = "贴图暂未保存，稍后自动重试";

// The notice for a write that failed with `errnoValue`.
const char* pinWriteFailureNotice(int errnoValue);

}  // namespace vex::pins
