// The overlap search: how many rows the content moved between two frames.

#include <algorithm>
#include <cstdlib>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "capture/stitch/frame_stitch_analysis.h"
#include "capture/stitch/frame_stitch_kernels.h"

namespace vex::capture::stitch {

namespace {

// A shift is accepted at a mean channel difference of at most 24.
constexpr uint64_t kAcceptedScore = 24 * 4096;
constexpr int kRefinedCandidates = 6;

struct Candidate {
  uint64_t score;
  int32_t shift;
};
bool better(const Candidate& a, const Candidate& b) {
  return a.score < b.score || (a.score == b.score && a.shift < b.shift);
}

// Scores are integers (4096 x sum / channel values, rounded down), so equal
// scores are common on clean content and the tie rule picks the smaller shift.
std::optional<uint64_t> scoreOf(uint64_t sum, uint64_t channelValues) {
  if (channelValues <= 23) return std::nullopt;
  return 4096 * sum / channelValues;
}

// Rival matches looked at beyond the winner (each refined like a candidate):
// the coarse pass samples every few rows, so on thin repeating lines many
// shifts look perfect there that are not.
constexpr int kRivalsExamined = 64;

// A rival is nearly as good when its refined score is within this of the
// winner's: a mean channel difference of 2, or half the winner's score.
uint64_t nearlyAsGood(uint64_t winnerScore) { return winnerScore + std::max<uint64_t>(2 * 4096, winnerScore / 2); }
// Matches this close to the best score fit the views equally well: only the
// scroll can tell them apart. A clearly worse one is not the content's shift,
// whatever the scroll asked for (a line of text among stripes rules it out);
// where even the best fits poorly, their scores say less.
uint64_t equallyGood(uint64_t bestScore) { return bestScore + std::max<uint64_t>(512, bestScore / 2); }

// Which valley of good coarse scores each shift lies in (-1: none). Smooth
// content scores well a few shifts either side of its true one: good shifts
// joined by good shifts are one match. Repeating lines leave bad shifts
// between their matches however close they are, so those stay apart.
std::vector<int32_t> valleysOf(const std::vector<Candidate>& kept, int32_t maxShift, uint64_t bound) {
  std::vector<uint64_t> coarse(size_t(maxShift) + 2, UINT64_MAX);
  for (const Candidate& c : kept) coarse[size_t(c.shift)] = c.score;
  std::vector<int32_t> valley(coarse.size(), -1);
  int32_t next = 0;
  for (size_t s = 1; s < coarse.size(); ++s) {
    if (coarse[s] > bound) continue;
    valley[s] = valley[s - 1] >= 0 ? valley[s - 1] : next++;
  }
  return valley;
}

template <class Score>
std::optional<Candidate> refineAround(int32_t s, int32_t maxShift, std::vector<uint64_t>* tried, Score& score) {
  std::optional<Candidate> best;
  for (int32_t t = std::max(1, s - 3); t <= std::min(s + 3, maxShift); ++t) {
    if (tried) {
      uint64_t& bits = (*tried)[size_t(t) / 64];
      const uint64_t bit = uint64_t(1) << (t % 64);
      if (bits & bit) continue;
      bits |= bit;
    }
    if (auto value = score(t, 2)) {
      const Candidate c{*value, t};
      if (!best || better(c, *best)) best = c;
    }
  }
  return best;
}

// Of several matches that fit equally well, the one the scroll asked for:
// the only one within the expected bounds, else the one nearest the scroll's
// own distance. Two as near as each other say nothing.
std::optional<int32_t> pickAsScrolled(const std::vector<Candidate>& tied, const StitchShiftBounds& expected) {
  if (expected.high == StitchShiftBounds{}.high) return std::nullopt;  // no scroll known
  const int64_t twiceAsked = int64_t(expected.low) + int64_t(expected.high);
  std::optional<int32_t> pick;
  int64_t pickDistance = INT64_MAX;
  bool twoAsNear = false;
  for (const Candidate& m : tied) {
    if (m.shift < expected.low || m.shift > expected.high) continue;
    const int64_t distance = std::abs(2 * int64_t(m.shift) - twiceAsked);
    if (distance < pickDistance) {
      pick = m.shift;
      pickDistance = distance;
      twoAsNear = false;
    } else if (distance == pickDistance) {
      twoAsNear = true;
    }
  }
  if (twoAsNear || !pick) return std::nullopt;
  // A view still on its way (a program repainting notch by notch) fits a
  // pattern as well at a period short of the scroll: it is taken only once
  // it has come to rest.
  const bool shorterFits =
      std::any_of(tied.begin(), tied.end(), [&](const Candidate& m) { return m.shift < *pick; });
  if (shorterFits && !expected.settled) return std::nullopt;
  return pick;
}

// Screen content moves exactly: at its true shift every pixel of the overlap
// is the previous frame's, while rows that only look alike (numbered items,
// like values in a column) differ somewhere, if only in a digit between the
// sampled columns. Of the candidate matches, those that reproduce the overlap
// exactly, all columns and rows compared. Columns that differ at every
// candidate do not move with the content (a scrollbar's thumb, an element
// floating over it) and are left out. Rows are compared whole first, so a
// true match costs about one copy of its overlap.
struct ExactTest {
  std::vector<Candidate> exact;
  // Nearly every column moved exactly at some candidate: the content is
  // drawn exactly, so a match that is not exact is not its shift (the view
  // moved further than two frames overlap, and rows alike fit elsewhere).
  bool exactContent = false;
};

ExactTest exactMatches(const FrameView& previous, const FrameView& current, const SearchArea& area,
                       const std::vector<Candidate>& candidates) {
  const int32_t n = area.end - area.top, width = area.right - area.left;
  const size_t rowBytes = size_t(width) * 4;
  std::vector<uint8_t> dirty(candidates.size() * size_t(width), 0);
  std::vector<uint8_t> dirtyEverywhere(size_t(width), 1);
  for (size_t k = 0; k < candidates.size(); ++k) {
    const int32_t s = candidates[k].shift;
    uint8_t* flags = dirty.data() + k * size_t(width);
    for (int32_t i = 0; i + s < n; ++i) {
      const uint8_t* c = current.at(area.left, area.top + i);
      const uint8_t* p = previous.at(area.left, area.top + s + i);
      if (std::memcmp(c, p, rowBytes) == 0) continue;
      for (int32_t x = 0; x < width; ++x)
        if (sumDifference(c + size_t(x) * 4, p + size_t(x) * 4) != 0) flags[x] = 1;
    }
    for (int32_t x = 0; x < width; ++x) dirtyEverywhere[size_t(x)] &= flags[x];
  }
  ExactTest test;
  // Where most columns differ at every candidate the content does not move
  // exactly (a video, grain, a scroll drawn between pixels): the exact test
  // says nothing there.
  const auto everywhere = std::count(dirtyEverywhere.begin(), dirtyEverywhere.end(), uint8_t(1));
  if (2 * everywhere > width) return test;
  for (size_t k = 0; k < candidates.size(); ++k) {
    const uint8_t* flags = dirty.data() + k * size_t(width);
    bool clean = true;
    for (int32_t x = 0; x < width && clean; ++x) clean = !flags[x] || dirtyEverywhere[size_t(x)];
    if (clean) test.exact.push_back(candidates[k]);
  }
  test.exactContent = 8 * everywhere <= width;
  return test;
}

template <class Score, class Exact>
std::optional<int32_t> searchShift(int32_t n, const StitchShiftBounds& expected, bool* ambiguous, Score&& score,
                                   Exact&& exact) {
  if (n <= 30) return std::nullopt;
  const int32_t maxShift = n - 30;
  std::vector<Candidate> kept;
  kept.reserve(size_t(maxShift));
  for (int32_t s = 1; s <= maxShift; ++s) {
    if (auto value = score(s, std::max(1, (n - s) / 64))) kept.push_back({*value, s});
  }
  std::sort(kept.begin(), kept.end(), better);
  const size_t best = std::min<size_t>(kRefinedCandidates, kept.size());

  std::vector<uint64_t> tried(size_t(maxShift) / 64 + 1, 0);
  std::optional<Candidate> winner;
  for (size_t i = 0; i < best; ++i) {
    const auto c = refineAround(kept[i].shift, maxShift, &tried, score);
    if (c && (!winner || better(*c, *winner))) winner = c;
  }
  if (!winner || winner->score > kAcceptedScore) return std::nullopt;

  // Content that repeats (stripes, patterns, blank lines) matches at several
  // shifts. Each distinct match nearly as good as the winner is a rival; the
  // best score alone does not say which of them is true.
  const uint64_t good = nearlyAsGood(winner->score);
  // Coarse scores sample fewer rows: a rival may look up to twice as bad there.
  const uint64_t coarseBound = 2 * good + 4096;
  const std::vector<int32_t> valley = valleysOf(kept, maxShift, coarseBound);
  std::vector<Candidate> matches{*winner};
  const auto sameMatch = [&](int32_t s) {
    return std::any_of(matches.begin(), matches.end(), [&](const Candidate& m) {
      return m.shift == s || (valley[size_t(s)] >= 0 && valley[size_t(s)] == valley[size_t(m.shift)]);
    });
  };
  int examined = 0;
  std::vector<uint64_t> rivalTried(tried.size(), 0);
  for (const Candidate& c : kept) {
    if (c.score > coarseBound || examined >= kRivalsExamined) break;
    if (sameMatch(c.shift) || (rivalTried[size_t(c.shift) / 64] >> (c.shift % 64) & 1)) continue;
    ++examined;
    const auto refined = refineAround(c.shift, maxShift, &rivalTried, score);
    if (refined && refined->score <= good && !sameMatch(refined->shift)) matches.push_back(*refined);
  }
  std::vector<Candidate> tied;
  if (matches.size() > 1) {
    // One exact match is the content's shift, however alike the others look
    // when sampled. Several (a pure pattern) leave only the scroll to choose.
    const ExactTest test = exact(matches);
    if (test.exact.size() == 1) return test.exact.front().shift;
    if (test.exact.size() > 1) tied = test.exact;
    if (test.exact.empty() && test.exactContent) {
      if (ambiguous) *ambiguous = true;
      return std::nullopt;
    }
  }
  if (tied.empty()) {
    uint64_t bestScore = winner->score;
    for (const Candidate& m : matches) bestScore = std::min(bestScore, m.score);
    for (const Candidate& m : matches)
      if (m.score <= equallyGood(bestScore)) tied.push_back(m);
  }
  // One best match: the views say where the content went, as far or as
  // short as the scroll made it go.
  if (tied.size() == 1) return tied.front().shift;
  // Several fit as well: only the scroll tells which; without it, nothing is
  // sure and nothing is joined.
  const std::optional<int32_t> pick = pickAsScrolled(tied, expected);
  if (!pick && ambiguous) *ambiguous = true;
  return pick;
}

bool sameArea(const StitchSamplePlane& plane, const SearchArea& area) {
  return plane.valid && plane.top == area.top && plane.end == area.end &&
         plane.left == area.left && plane.right == area.right;
}

// One word per sampled pixel (every 8th column of the area): the colour and
// whether the pixel is textured against its left neighbour (not in the first
// sampled column) or the pixel above (not in the first row). As a previous frame
// the first row is never compared; as a current frame it is tested only against
// its left neighbour, exactly what the flag of the first row holds.
void buildPlane(const FrameView& frame, const SearchArea& area, StitchSamplePlane& plane) {
  const int32_t samples = (area.right - area.left + 7) / 8;
  plane.stride = (samples + 7) / 8 * 8;
  plane.top = area.top;
  plane.end = area.end;
  plane.left = area.left;
  plane.right = area.right;
  // Every word is written below, padding included, so the plane is not cleared.
  plane.words.resize(size_t(area.end - area.top) * size_t(plane.stride));
  for (int32_t y = area.top; y < area.end; ++y) {
    const uint8_t* row = frame.at(area.left, y);
    const uint8_t* above = y > area.top ? row - frame.rowBytes : nullptr;
    uint32_t* out = plane.words.data() + size_t(y - area.top) * size_t(plane.stride);
    for (int32_t j = 0; j < samples; ++j) {
      const uint8_t* p = row + size_t(j) * 32;
      bool textured = j > 0 && sumDifference(p, p - 4) > 2;
      if (!textured && above) textured = sumDifference(p, above + size_t(j) * 32) > 2;
      out[j] = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 |
               (textured ? 0xFF000000u : 0u);
    }
    std::fill(out + samples, out + plane.stride, 0u);
  }
  plane.valid = true;
}

ShiftKernel bestKernel() {
  if (shiftSumsAvx2()) return ShiftKernel::Avx2;
  if (shiftSumsSse2()) return ShiftKernel::Sse2;
  return ShiftKernel::Scalar;
}

std::atomic<ShiftKernel>& kernelChoice() {
  static std::atomic<ShiftKernel> choice{bestKernel()};
  return choice;
}

ShiftSumKernel kernelFunction(ShiftKernel kernel) {
  switch (kernel) {
    case ShiftKernel::Avx2: return shiftSumsAvx2();
    case ShiftKernel::Sse2: return shiftSumsSse2();
    default: return &shiftSumsScalar;
  }
}

}  // namespace

bool shiftKernelSupported(ShiftKernel kernel) {
  return kernel == ShiftKernel::Reference || kernelFunction(kernel) != nullptr;
}
ShiftKernel activeShiftKernel() { return kernelChoice().load(); }
bool setShiftKernel(ShiftKernel kernel) {
  if (!shiftKernelSupported(kernel)) return false;
  kernelChoice().store(kernel);
  return true;
}

std::optional<uint64_t> scoreRowShift(const FrameView& previous, const FrameView& current,
                                      const SearchArea& area, int32_t shift, int32_t rowStep) {
  const int32_t t = area.top, n = area.end - area.top, l = area.left, r = area.right;
  uint64_t sum = 0, channelValues = 0;
  for (int32_t i = 0; i < n - shift; i += rowStep) {
    const int32_t cy = t + i, py = t + shift + i;
    for (int32_t x = l; x < r; x += 8) {
      const uint8_t* c = current.at(x, cy);
      const uint8_t* p = previous.at(x, py);
      const uint8_t* cLeft = x == l ? c : current.at(x - 1, cy);
      const uint8_t* pLeft = x == l ? p : previous.at(x - 1, py);
      const bool previousTextured = pixelIsTextured(p, pLeft, previous.at(x, py - 1));
      const bool currentTextured =
          sumDifference(c, cLeft) > 2 || (i > 0 && sumDifference(c, current.at(x, cy - 1)) > 2);
      if (!previousTextured && !currentTextured) continue;
      sum += uint64_t(sumDifference(c, p));
      channelValues += 3;
    }
  }
  return scoreOf(sum, channelValues);
}

std::optional<int32_t> findScrollOffset(const FrameView& previous, const FrameView& current,
                                        const SearchArea& area, StitchWorkCache* cache,
                                        StitchShiftBounds expected, bool* ambiguous) {
  if (ambiguous) *ambiguous = false;
  const int32_t n = area.end - area.top;
  if (n <= 30 || area.right <= area.left) return std::nullopt;
  const ShiftKernel kernel = activeShiftKernel();
  const auto exactly = [&](const std::vector<Candidate>& candidates) {
    return exactMatches(previous, current, area, candidates);
  };
  if (kernel == ShiftKernel::Reference) {
    return searchShift(
        n, expected, ambiguous, [&](int32_t s, int32_t k) { return scoreRowShift(previous, current, area, s, k); },
        exactly);
  }
  StitchWorkCache local;
  StitchWorkCache& work = cache ? *cache : local;
  if (!sameArea(work.previousPlane, area)) buildPlane(previous, area, work.previousPlane);
  buildPlane(current, area, work.currentPlane);
  const ShiftSumKernel sums = kernelFunction(kernel);
  const uint32_t* prevWords = work.previousPlane.words.data();
  const uint32_t* curWords = work.currentPlane.words.data();
  const int64_t stride = work.currentPlane.stride;
  return searchShift(
      n, expected, ambiguous,
      [&](int32_t s, int32_t k) {
        const int32_t rows = (n - s - 1) / k + 1;
        const ShiftSums r = sums(prevWords + int64_t(s) * stride, curWords, stride, rows, k, int32_t(stride));
        return scoreOf(r.sum, 3 * r.count);
      },
      exactly);
}

}  // namespace vex::capture::stitch
