#pragma once
// Monitors of different sizes on one Xvfb screen, as a desk with two
// displays shows them to programs: RandR 1.5 monitors over the root window.
// The first monitor takes the server's one output and is the primary one;
// the others are output-less monitors beside it. The screen must be large
// enough to hold them all (VEX_XVFB_ARGS).

#include <QRect>

#include <vector>

namespace vex::test {

// False when the server refused one of them (no RandR 1.5).
bool setX11Monitors(const std::vector<QRect>& monitors);

}  // namespace vex::test
