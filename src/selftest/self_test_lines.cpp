/*
 * Builds the text of the result lines and writes nothing itself; callers pass the returned strings
 * to the output functions. The formatted lines go through formatInCLocale, which measures,
 * allocates and prints under a temporary locale of the calling thread. Memory figures arrive in
 * bytes and are converted by mib, except in the perf lines, which print raw bytes. The overlay,
 * dump and cancel lines end without a newline because logSelfTestLine adds one for standard error;
 * the other lines carry their own.
 */
#include "selftest/self_test_lines.h"

#include "selftest/self_test_verdicts.h"

#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <locale.h>

namespace vex::selftest {

namespace {

// Created at the first call and kept for the life of the process, so the handle stays valid
// whenever a thread switches to it.
locale_t cLocale() {
  static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return locale;
}

using ull = unsigned long long;
// The cast gives the exact type that %llu reads; uint64_t is another type on some platforms.
ull mib(uint64_t bytes) { return static_cast<ull>(mebibytes(bytes)); }

}  // namespace

std::string formatInCLocale(const char* format, ...) {
  // uselocale changes the calling thread alone, so other threads keep formatting in the user's
  // language. The previous locale must be put back before returning.
  const locale_t previous = uselocale(cLocale());
  va_list arguments;
  va_start(arguments, format);
  // A va_list is used up by one pass, so the measuring pass runs on a copy and the printing pass
  // on the original.
  va_list copy;
  va_copy(copy, arguments);
  const int length = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string text;
  if (length > 0) {
    // vsnprintf also writes a terminating NUL, which needs room and is then cut off: for a length
    // of 5 the string grows to 6 and shrinks to 5. A length of zero or an error gives an empty
    // string.
    text.resize(static_cast<size_t>(length) + 1);
    std::vsnprintf(text.data(), text.size(), format, arguments);
    text.resize(static_cast<size_t>(length));
  }
  va_end(arguments);
  uselocale(previous);
  return text;
}

// A string_view need not end in NUL, so its length goes along as the int that %.*s expects. The
// name "tray" with true gives "[VexmoraSelfTest] tray=ok".
std::string resultLine(std::string_view name, bool ok) {
  return formatInCLocale("[VexmoraSelfTest] %.*s=%s\n", int(name.size()), name.data(), okOrFailed(ok));
}

std::string failedReasonLine(std::string_view name, std::string_view reason) {
  return formatInCLocale("[VexmoraSelfTest] %.*s=failed reason=%.*s\n", int(name.size()), name.data(),
                         int(reason.size()), reason.data());
}

// The failure word is "fail" here, not the "failed" of okOrFailed, so this line can't be swapped
// for resultLine.
std::string helpLine(bool ok) {
  return ok ? std::string("[VexmoraSelfTest] help=ok readonly=1\n") : std::string("[VexmoraSelfTest] help=fail\n");
}

// The size is rounded to whole numbers: 820.4 by 600 prints as 820x600.
std::string helpWindowLine(bool ok, double width, double height, uint64_t textLength) {
  return formatInCLocale("[VexmoraSelfTest] help-window=%s size=%.0fx%.0f text=%lu\n", okOrFailed(ok), width, height,
                         static_cast<unsigned long>(textLength));
}

// Both ratios have three decimals even when whole, so a headroom of 1 prints as 1.000. The casts
// match %zu, which reads a size_t.
std::string hdrCaptureLine(bool ok, uint64_t width, uint64_t height, uint64_t bitsPerComponent, double headroom,
                           double screenPotential) {
  return formatInCLocale("[VexmoraSelfTest] hdr-capture=%s size=%zux%zu bpc=%zu headroom=%.3f screen-potential=%.3f\n",
                         okOrFailed(ok), static_cast<size_t>(width), static_cast<size_t>(height),
                         static_cast<size_t>(bitsPerComponent), headroom, screenPotential);
}

std::string overlayLine(bool visible, bool occluded, int64_t windowNumber) {
  return formatInCLocale("[VexmoraSelfTest] overlay visible=%d occluded=%d windowNumber=%ld", visible ? 1 : 0,
                         occluded ? 1 : 0, static_cast<long>(windowNumber));
}

std::string dumpLine(bool ok, std::string_view path) {
  return formatInCLocale("[VexmoraSelfTest] dump=%s path=%.*s", okOrFailed(ok), int(path.size()), path.data());
}

// retainedMB is converted from the growth in bytes, not from the printed figures, so it need not
// equal finalMB minus baseMB.
std::string cancelLine(bool ok, uint64_t baselineBytes, uint64_t openBytes, uint64_t finalBytes,
                       uint64_t overlaysLeft) {
  return formatInCLocale("[VexmoraSelfTest] cancel=%s baseMB=%llu openMB=%llu finalMB=%llu retainedMB=%llu overlays=%lu",
                         okOrFailed(ok), mib(baselineBytes), mib(openBytes), mib(finalBytes),
                         mib(growthBytes(baselineBytes, finalBytes)), static_cast<unsigned long>(overlaysLeft));
}

std::string whiteboardMemoryLine(bool ok, bool configured, uint64_t baselineBytes, uint64_t openBytes,
                                 uint64_t finalBytes) {
  return formatInCLocale(
      "[VexmoraSelfTest] whiteboard-memory=%s configured=%d baseMB=%llu openMB=%llu finalMB=%llu retainedMB=%llu\n",
      okOrFailed(ok), configured ? 1 : 0, mib(baselineBytes), mib(openBytes), mib(finalBytes),
      mib(growthBytes(baselineBytes, finalBytes)));
}

// Both deltas start from the baseline: capture_delta runs to the open figure, cancel_delta to the
// final one. These lines carry no "[VexmoraSelfTest]" prefix.
std::string perfLines(const PerfFigures& f) {
  const auto metric = [](const char* name, uint64_t value, const char* unit) {
    return formatInCLocale("perf metric=%s value=%llu unit=%s\n", name, static_cast<ull>(value), unit);
  };
  return metric("time.cold_start_ms", f.coldStartMs, "ms") + metric("mem.footprint.idle", f.baselineBytes, "bytes") +
         metric("mem.footprint.capture_delta", growthBytes(f.baselineBytes, f.openBytes), "bytes") +
         metric("mem.footprint.cancel_delta", growthBytes(f.baselineBytes, f.finalBytes), "bytes") +
         metric("time.cancel_settle_ms", f.settleMs, "ms") + formatInCLocale("perf=%s\n", okOrFailed(f.ok));
}

std::string trayMemoryLine(bool ok, uint64_t baseBytes, uint64_t openBytes, uint64_t finalBytes) {
  return formatInCLocale(
      "[VexmoraSelfTest] tray-memory=%s baseMB=%llu openMB=%llu finalMB=%llu openDeltaMB=%llu retainedMB=%llu\n",
      okOrFailed(ok), mib(baseBytes), mib(openBytes), mib(finalBytes), mib(growthBytes(baseBytes, openBytes)),
      mib(growthBytes(baseBytes, finalBytes)));
}

// The first key carries the tool's name, so the verdict has its own key, result=.
std::string desktopMemoryToolLine(std::string_view tool, bool ok, std::string_view route, uint64_t baselineBytes,
                                  uint64_t openBytes, uint64_t finalBytes) {
  return formatInCLocale(
      "[VexmoraSelfTest] desktop-memory-tool=%.*s result=%s close=%.*s baseMB=%llu openMB=%llu finalMB=%llu "
      "retainedMB=%llu\n",
      int(tool.size()), tool.data(), okOrFailed(ok), int(route.size()), route.data(), mib(baselineBytes),
      mib(openBytes), mib(finalBytes), mib(growthBytes(baselineBytes, finalBytes)));
}

// The result is the caller's own word, printed as it is, not limited to ok or failed.
std::string desktopVisualLine(std::string_view result, std::string_view tool, std::string_view output) {
  return formatInCLocale("[VexmoraSelfTest] desktop-visual=%.*s tool=%.*s output=%.*s\n", int(result.size()),
                         result.data(), int(tool.size()), tool.data(), int(output.size()), output.data());
}

std::string trayLine(bool ok) {
  return formatInCLocale(
      "[VexmoraSelfTest] tray=%s leaf=rect,pin,long,gif,settings,restore submenu=irregular,fixed icons=all "
      "update-indicator=ok\n",
      okOrFailed(ok));
}

std::string selectionLine(bool ok, long kind, uint64_t length) {
  return formatInCLocale("[VexmoraSelfTest] selection=%s kind=%ld length=%lu\n", okOrFailed(ok), kind,
                         static_cast<unsigned long>(length));
}

std::string markdownLine(bool ok) {
  return formatInCLocale(
      "[VexmoraSelfTest] markdown=%s content=color,file,text menu=image,text,color,file "
      "interaction=text-select,command-resize,finder-single-front ocr=pin\n",
      okOrFailed(ok));
}

// An empty error becomes "none" so that the last key still has a value. The bool fields widen to
// int when passed through the variable arguments, which is what %d reads.
std::string markdownDetailLine(const MarkdownDetail& d) {
  const std::string error = d.error.empty() ? std::string("none") : d.error;
  return formatInCLocale(
      "[VexmoraSelfTest] markdown-detail nativePins=%d markdownPin=%d imagePin=%d menus=%d interactions=%d ocr=%d "
      "render=%d error=%s\n",
      d.nativePins, d.markdownPin, d.imagePin, d.menus, d.interactions, d.ocr, d.render, error.c_str());
}

std::string settingsWindowLine(bool ok, bool checkbox, bool destroyed) {
  return formatInCLocale("[VexmoraSelfTest] settings-window=%s checkbox=%d destroyed=%d\n", okOrFailed(ok),
                         checkbox ? 1 : 0, destroyed ? 1 : 0);
}

}  // namespace vex::selftest
