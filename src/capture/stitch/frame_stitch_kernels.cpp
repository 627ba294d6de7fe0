// The overlap search spends nearly all its time here, so the loops come in
// SSE2 and AVX2 forms chosen at run time; the scalar form is the yardstick the
// tests hold them to.

#include "capture/stitch/frame_stitch_kernels.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define VEX_STITCH_X86 1
#endif

namespace vex::capture::stitch {

// Adds up the colour differences one word pair at a time. The 64-bit product of row index, step
// and stride keeps large planes from overflowing 32 bits.
ShiftSums shiftSumsScalar(const uint32_t* previous, const uint32_t* current, int64_t stride,
                          int32_t rows, int32_t rowStep, int32_t words) {
  ShiftSums sums;
  for (int32_t i = 0; i < rows; ++i) {
    const uint32_t* p = previous + int64_t(i) * rowStep * stride;
    const uint32_t* c = current + int64_t(i) * rowStep * stride;
    for (int32_t j = 0; j < words; ++j) {
      const uint32_t a = p[j], b = c[j];
      // One textured side is enough for a pair to count. With a = 0xFF102030 and b = 0x00102033
      // the pair counts and adds 3; two words without a flag, padding included, add nothing.
      if (((a | b) & 0xFF000000u) == 0) continue;
      int total = 0;
      // Stops before bit 24, so a flag set on one side only does not add 255 to the sum.
      for (int shift = 0; shift < 24; shift += 8) {
        const int d = int((a >> shift) & 255) - int((b >> shift) & 255);
        total += d < 0 ? -d : d;
      }
      sums.sum += uint64_t(total);
      ++sums.count;
    }
  }
  return sums;
}

#ifdef VEX_STITCH_X86

namespace {

// Same result as the scalar loop, four words at a time. The loads are unaligned, so rows may start
// anywhere, but `words` has to be a multiple of 4 or the last load runs past the row.
__attribute__((target("sse2"))) ShiftSums shiftSumsSse2Impl(const uint32_t* previous,
                                                            const uint32_t* current,
                                                            int64_t stride, int32_t rows,
                                                            int32_t rowStep, int32_t words) {
  const __m128i colour = _mm_set1_epi32(0x00FFFFFF);
  __m128i sad = _mm_setzero_si128();
  __m128i counted = _mm_setzero_si128();
  for (int32_t i = 0; i < rows; ++i) {
    const uint32_t* p = previous + int64_t(i) * rowStep * stride;
    const uint32_t* c = current + int64_t(i) * rowStep * stride;
    for (int32_t j = 0; j < words; j += 4) {
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + j));
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c + j));
      // The flag bytes sit in the sign bits: all ones where either is textured.
      const __m128i textured = _mm_srai_epi32(_mm_or_si128(a, b), 31);
      // Clears the flag byte in every lane and the colour too where neither side is textured, so
      // such lanes give a difference of 0.
      const __m128i keep = _mm_and_si128(textured, colour);
      // The instruction leaves one sum per 8 bytes in each 64-bit half, hence the 64-bit add.
      sad = _mm_add_epi64(sad, _mm_sad_epu8(_mm_and_si128(a, keep), _mm_and_si128(b, keep)));
      // A textured lane holds -1, so subtracting it counts one sample.
      counted = _mm_sub_epi32(counted, textured);
    }
  }
  alignas(16) uint64_t s[2];
  alignas(16) uint32_t n[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(s), sad);
  _mm_store_si128(reinterpret_cast<__m128i*>(n), counted);
  // Widening the first lane makes the whole addition 64-bit.
  return {s[0] + s[1], uint64_t(n[0]) + n[1] + n[2] + n[3]};
}

// The SSE2 loop with eight words per step, which is why `words` must be a multiple of 8. The
// target attribute enables AVX2 for this function alone, so it may only be reached through a check
// of the CPU.
__attribute__((target("avx2"))) ShiftSums shiftSumsAvx2Impl(const uint32_t* previous,
                                                            const uint32_t* current,
                                                            int64_t stride, int32_t rows,
                                                            int32_t rowStep, int32_t words) {
  const __m256i colour = _mm256_set1_epi32(0x00FFFFFF);
  __m256i sad = _mm256_setzero_si256();
  __m256i counted = _mm256_setzero_si256();
  for (int32_t i = 0; i < rows; ++i) {
    const uint32_t* p = previous + int64_t(i) * rowStep * stride;
    const uint32_t* c = current + int64_t(i) * rowStep * stride;
    for (int32_t j = 0; j < words; j += 8) {
      const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + j));
      const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(c + j));
      const __m256i textured = _mm256_srai_epi32(_mm256_or_si256(a, b), 31);
      const __m256i keep = _mm256_and_si256(textured, colour);
      sad = _mm256_add_epi64(sad,
                             _mm256_sad_epu8(_mm256_and_si256(a, keep), _mm256_and_si256(b, keep)));
      counted = _mm256_sub_epi32(counted, textured);
    }
  }
  alignas(32) uint64_t s[4];
  alignas(32) uint32_t n[8];
  _mm256_store_si256(reinterpret_cast<__m256i*>(s), sad);
  _mm256_store_si256(reinterpret_cast<__m256i*>(n), counted);
  uint64_t count = 0;
  for (uint32_t v : n) count += v;
  return {s[0] + s[1] + s[2] + s[3], count};
}

}  // namespace

// The check runs before the pointer is handed out, because executing an unsupported instruction
// would end the process. Callers must test for null.
ShiftSumKernel shiftSumsSse2() {
  return __builtin_cpu_supports("sse2") ? &shiftSumsSse2Impl : nullptr;
}
ShiftSumKernel shiftSumsAvx2() {
  return __builtin_cpu_supports("avx2") ? &shiftSumsAvx2Impl : nullptr;
}

#else

ShiftSumKernel shiftSumsSse2() { return nullptr; }
ShiftSumKernel shiftSumsAvx2() { return nullptr; }

#endif

}  // namespace vex::capture::stitch
