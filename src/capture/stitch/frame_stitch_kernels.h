#pragma once
// Inner loops of the overlap search over sample planes. Each word of a plane is
// R | G << 8 | B << 16 | flag << 24, where the flag byte is 0xFF for a textured
// sample and 0 otherwise; padding words are zero and never count.

#include <cstdint>

namespace vex::capture::stitch {

struct ShiftSums {
  uint64_t sum = 0;    // |dR| + |dG| + |dB| over the counted samples
  uint64_t count = 0;  // samples where either pixel is textured
};

// Compares `rows` row pairs: current row i x rowStep against previous row
// i x rowStep (the caller offsets `previous` by the shift). Rows hold `words`
// words (a multiple of 8) and lie `stride` words apart.
using ShiftSumKernel = ShiftSums (*)(const uint32_t* previous, const uint32_t* current,
                                     int64_t stride, int32_t rows, int32_t rowStep, int32_t words);

ShiftSums shiftSumsScalar(const uint32_t* previous, const uint32_t* current, int64_t stride,
                          int32_t rows, int32_t rowStep, int32_t words);
// Null where the CPU (or the architecture) lacks the instructions.
ShiftSumKernel shiftSumsSse2();
ShiftSumKernel shiftSumsAvx2();

}  // namespace vex::capture::stitch
