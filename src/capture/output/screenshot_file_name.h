#pragma once
// Default names of saved screenshots: "Vexmora_Screenshot_<date><time>_<n>.png"
// with a per-day sequence number. The sequence lives in memory only and is
// shared by every caller in the process (the capture's save panel, the pins'
// save command, smart paste), so it is guarded by one mutex.

#include <cstddef>
#include <cstdint>
#include <string>

namespace vex::capture {

// Writes a NUL-terminated UTF-8 name into buffer. False (buffer untouched) for
// no buffer, a zero size, an invalid date or time, or an exhausted sequence; a
// name that does not fit leaves an empty string and fails. The day's number is
// used up even when the time then turns out invalid.
bool screenshotFileNameWithSequence(char* buffer, size_t bufferSize, uint32_t year, uint32_t month, uint32_t day,
                                    uint32_t hour, uint32_t minute, uint32_t second);

// The save panel's proposal for the current local time, or
// "Vexmora_Screenshot.png" when no name can be made.
std::string defaultScreenshotFileName();

}  // namespace vex::capture
