#pragma once
// A property a reader's outcome must have, whatever the input. A broken one
// aborts, so libFuzzer records the input as a finding.

#include <cstdio>
#include <cstdlib>

namespace vex::fuzz {

inline void require(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "fuzz invariant broken: %s\n", what);
    std::abort();
  }
}

}  // namespace vex::fuzz
