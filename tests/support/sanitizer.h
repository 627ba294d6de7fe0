#pragma once
// Whether the test programs (and the program they drive, built in the same
// tree) run under AddressSanitizer, as `make sanitize-test` builds them.
// Header-only: the test programs that share no library use it too.

namespace vex::test {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kBuiltWithAddressSanitizer = true;
#else
inline constexpr bool kBuiltWithAddressSanitizer = false;
#endif

// A figure of a process's memory (its footprint or resident set coming back
// after work, a trim handing pages back) holds only outside the sanitizer: its
// allocator keeps freed blocks in quarantine, never hands them to malloc_trim,
// and maps shadow pages of its own. Such a figure is skipped under it; the
// rest of the test still runs.
inline constexpr bool kMemoryFiguresHold = !kBuiltWithAddressSanitizer;

// A time the program bounds by its own clock while it waits for another
// program (how long it gives a scrolled window to draw the notches sent just
// before an end) holds only outside the sanitizer: there the other program,
// a test's own window too, draws several times slower and may come after the
// bound, however the tests' deadlines grow. What follows from such a bound is
// checked loosely under it; the rest of the test still runs.
inline constexpr bool kProgramsOwnTimeBoundsHold = !kBuiltWithAddressSanitizer;

}  // namespace vex::test
