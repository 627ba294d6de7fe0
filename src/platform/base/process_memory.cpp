/*
 * Measures a process's memory from the kernel's text files under /proc, and gives or takes pages
 * on request. The rollup file supplies the proportional figures and is required; the status file
 * then refines the footprint if it can be read. The parsers work on plain text and do no reading
 * themselves. The heap trim and the prefault functions stand apart from the measuring and share no
 * state with it.
 */
#include "platform/base/process_memory.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <malloc.h>
#include <string>
#include <string_view>
#include <sys/mman.h>
#include <unistd.h>

namespace vex::platform {

// Lines without a colon or a number are skipped and unknown keys ignored, so fields a kernel adds
// do no harm. A field that is absent leaves its figure at the default.
std::optional<ProcessMemory> parseSmapsRollup(const char* text, std::size_t length) {
  ProcessMemory memory;
  bool havePss = false;
  bool haveSplit = false;
  uint64_t privateClean = 0;
  uint64_t privateDirty = 0;
  std::string_view all(text, length);
  while (!all.empty()) {
    std::size_t end = all.find('\n');
    std::string_view line = all.substr(0, end);
    // The last line may lack a newline: find then gives npos, the line is all that remains, and
    // the loop ends.
    all = end == std::string_view::npos ? std::string_view() : all.substr(end + 1);
    std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    std::string_view key = line.substr(0, colon);
    std::string_view rest = line.substr(colon + 1);
    while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    uint64_t kilobytes = 0;
    auto [ptr, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), kilobytes);
    if (ec != std::errc() || ptr == rest.data()) continue;
    // The kernel's kB is 1024 bytes, so "Pss: 12 kB" becomes 12288.
    uint64_t bytes = kilobytes * 1024;
    if (key == "Rss") {
      memory.rssBytes = bytes;
    } else if (key == "Pss") {
      memory.pssBytes = bytes;
      havePss = true;
    } else if (key == "Pss_Anon") {
      memory.pssAnonBytes = bytes;
      haveSplit = true;
    } else if (key == "Pss_File") {
      memory.pssFileBytes = bytes;
      haveSplit = true;
    } else if (key == "Private_Clean") {
      privateClean = bytes;
    } else if (key == "Private_Dirty") {
      privateDirty = bytes;
    }
  }
  if (!havePss && !haveSplit) return std::nullopt;
  memory.pssSplit = haveSplit;
  memory.privateBytes = privateClean + privateDirty;
  // With the split known, the footprint is anonymous plus file pages; shared memory, which the
  // kernel lists separately, is left out. Without it the whole Pss has to serve.
  memory.footprintBytes = haveSplit ? memory.pssAnonBytes + memory.pssFileBytes : memory.pssBytes;
  return memory;
}

// The first RssFile line decides: if its number cannot be read the answer is none, without looking
// further.
std::optional<uint64_t> parseStatusRssFile(const char* text, std::size_t length) {
  std::string_view all(text, length);
  while (!all.empty()) {
    std::size_t end = all.find('\n');
    std::string_view line = all.substr(0, end);
    all = end == std::string_view::npos ? std::string_view() : all.substr(end + 1);
    constexpr std::string_view kKey = "RssFile:";
    if (line.substr(0, kKey.size()) != kKey) continue;
    std::string_view rest = line.substr(kKey.size());
    while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
    uint64_t kilobytes = 0;
    auto [ptr, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), kilobytes);
    if (ec != std::errc() || ptr == rest.data()) return std::nullopt;
    return kilobytes * 1024;
  }
  return std::nullopt;
}

// Counts resident file pages in full instead of by proportional share. With 100 MB anonymous, 10
// MB of file share and 40 MB of resident file pages, the footprint goes from 110 to 140 MB.
// Without the split the anonymous part is unknown, so the footprint stays as it was.
void countFilePagesOnce(ProcessMemory& memory, uint64_t rssFileBytes) {
  memory.rssFileBytes = rssFileBytes;
  if (memory.pssSplit) memory.footprintBytes = memory.pssAnonBytes + rssFileBytes;
}

namespace {

// Reads until the end because files under /proc do not report a useful size beforehand. A read
// error midway returns the text gathered so far.
std::optional<std::string> readProcFile(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string text;
  char buffer[4096];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buffer, std::size_t(n));
    // Bounds the text to little more than 1 MiB.
    if (text.size() > (1u << 20)) break;
  }
  ::close(fd);
  return text;
}

}  // namespace

std::optional<ProcessMemory> readProcessMemory() { return readProcessMemoryOf(0); }

std::optional<ProcessMemory> readProcessMemoryOf(int64_t processIdentifier) {
  // Zero and negative identifiers mean the calling process.
  const std::string folder = processIdentifier > 0 ? "/proc/" + std::to_string(processIdentifier) : "/proc/self";
  const auto rollup = readProcFile(folder + "/smaps_rollup");
  if (!rollup) return std::nullopt;
  auto memory = parseSmapsRollup(rollup->data(), rollup->size());
  if (!memory) return std::nullopt;
  // Without a readable status file the rollup's own footprint stands.
  if (const auto status = readProcFile(folder + "/status")) {
    if (const auto rssFile = parseStatusRssFile(status->data(), status->size())) countFilePagesOnce(*memory, *rssFile);
  }
  return memory;
}

uint64_t memoryFootprintBytes() {
  auto memory = readProcessMemory();
  // Here 0 means that the footprint could not be read.
  return memory ? memory->footprintBytes : 0;
}

#if defined(__SANITIZE_ADDRESS__)
// A sanitized build allocates through the sanitizer, and glibc's trim walks
// arenas that allocator replaced: it crashed there. Nothing to give back then.
void releaseFreeHeapMemory() {}
#else
void releaseFreeHeapMemory() { malloc_trim(0); }
#endif

bool prefaultWritableMemory(void* address, std::size_t bytes) {
#ifdef MADV_POPULATE_WRITE
  if (!address || bytes == 0) return false;
  // madvise wants page-aligned ranges: the whole pages inside the range.
  const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  // With 4096-byte pages, 10000 bytes from address 5000 give 8192 to 12288, a single page; the
  // partly covered pages at both ends are left alone.
  const auto begin = (reinterpret_cast<uintptr_t>(address) + page - 1) & ~(page - 1);
  const auto end = (reinterpret_cast<uintptr_t>(address) + bytes) & ~(page - 1);
  // A range that covers no whole page would otherwise give a negative length, which wraps to a
  // huge one.
  if (end <= begin) return false;
  return madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE) == 0;
#else
  (void)address;
  (void)bytes;
  return false;
#endif
}

bool prefaultWritableMemoryInHugePages(void* address, std::size_t bytes) {
  if (!address || bytes == 0) return false;
  constexpr uintptr_t kHugePage = uintptr_t(2) << 20;
  const auto begin = (reinterpret_cast<uintptr_t>(address) + kHugePage - 1) & ~(kHugePage - 1);
  const auto end = (reinterpret_cast<uintptr_t>(address) + bytes) & ~(kHugePage - 1);
  // The advice has to come before the pages are populated, as it steers how they are faulted in.
  // It is only a hint, so its result is ignored, and a range without a whole 2 MiB block is still
  // populated below.
  if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
  return prefaultWritableMemory(address, bytes);
}

}  // namespace vex::platform
