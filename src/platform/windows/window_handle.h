#pragma once
// A window of any program, ours or another's, as the display server knows
// it. Only the backend that handed a handle out reads what is inside; the
// rest of the program keeps, copies and compares handles, and shows the
// number in logs.

#include <cstdint>

namespace vex::platform {

class WindowHandle {
 public:
  constexpr WindowHandle() = default;
  constexpr explicit WindowHandle(uint64_t number) : number_(number) {}
  // The number the server knows the window by (logs, the window number
  // the design's window lists carry); 0 for none.
  constexpr uint64_t number() const { return number_; }
  constexpr bool isNull() const { return number_ == 0; }
  friend constexpr bool operator==(WindowHandle, WindowHandle) = default;

 private:
  uint64_t number_ = 0;
};

}  // namespace vex::platform
