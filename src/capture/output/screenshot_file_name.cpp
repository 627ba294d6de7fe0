/*
 * Builds timestamped PNG names whose trailing number counts up within a day. The current local
 * time is split into fields, the date part is packed into one integer key, and that key draws the
 * next number from process-wide state under a mutex. Zero serves as the failure value for both key
 * and number, so a bad date passes through the counter without changing it. When any step fails,
 * the caller with no buffer of its own gets a fixed name without date or number.
 */
#include "capture/output/screenshot_file_name.h"

#include <cstdio>
#include <ctime>
#include <limits>
#include <mutex>

namespace vex::capture {
namespace {

struct SequenceState {
  std::mutex mutex;
  uint32_t dateKey = 0;
  uint32_t lastNumber = 0;
};

SequenceState& sequenceState() {
  static SequenceState state;
  return state;
}

bool dateIsValid(uint32_t year, uint32_t month, uint32_t day) {
  return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 && day <= 31;
}

// The next number of the day, 0 when the date is invalid or the day's numbers are used up.
uint32_t takeSequenceNumber(uint32_t dateKey) {
  if (dateKey == 0) return 0;
  SequenceState& state = sequenceState();
  std::lock_guard<std::mutex> lock(state.mutex);
  if (state.dateKey == dateKey) {
    // Stopping here keeps the increment from wrapping to 0, which means failure.
    if (state.lastNumber == std::numeric_limits<uint32_t>::max()) return 0;
    return ++state.lastNumber;
  }
  // Only the latest key is remembered, so a change to any other date, even an earlier one, starts
  // again at 1.
  state.dateKey = dateKey;
  state.lastNumber = 1;
  return 1;
}

}  // namespace

bool screenshotFileNameWithSequence(char* buffer, size_t bufferSize, uint32_t year, uint32_t month, uint32_t day,
                                    uint32_t hour, uint32_t minute, uint32_t second) {
  // 7 March 2024 gives 20240307; the smallest valid key is 10101, so 0 is free to mean invalid.
  const uint32_t dateKey = dateIsValid(year, month, day) ? year * 10000 + month * 100 + day : 0;
  const uint32_t number = takeSequenceNumber(dateKey);
  // Second 60 is let through for a leap second.
  if (buffer == nullptr || bufferSize == 0 || second > 60 || minute > 59 || hour > 23 || dateKey == 0 ||
      number == 0) {
    return false;
  }
  const int written = std::snprintf(buffer, bufferSize, "Vexmora_Screenshot_%04d%02d%02d%02d%02d%02d_%03u.png",
                                    static_cast<int>(year), static_cast<int>(month), static_cast<int>(day),
                                    static_cast<int>(hour), static_cast<int>(minute), static_cast<int>(second),
                                    number);
  // snprintf returns the full length without the NUL, so a result equal to bufferSize is already
  // cut short.
  if (written < 0 || static_cast<size_t>(written) >= bufferSize) {
    buffer[0] = '\0';
    return false;
  }
  return true;
}

std::string defaultScreenshotFileName() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (now != static_cast<std::time_t>(-1) && localtime_r(&now, &local) != nullptr) {
    const int year = local.tm_year + 1900;
    const int month = local.tm_mon + 1;
    if (year >= 1 && year <= 9999 && month >= 1 && month <= 12 && local.tm_mday >= 1 && local.tm_mday <= 31 &&
        local.tm_hour >= 0 && local.tm_min >= 0 && local.tm_sec >= 0) {
      // A three-digit number makes 41 characters and the largest, ten-digit one 48, so 64 bytes
      // suffice.
      char name[64];
      if (screenshotFileNameWithSequence(name, sizeof name, static_cast<uint32_t>(year), static_cast<uint32_t>(month),
                                         static_cast<uint32_t>(local.tm_mday), static_cast<uint32_t>(local.tm_hour),
                                         static_cast<uint32_t>(local.tm_min), static_cast<uint32_t>(local.tm_sec))) {
        return name;
      }
    }
  }
  return "Vexmora_Screenshot.png";
}

}  // namespace vex::capture
