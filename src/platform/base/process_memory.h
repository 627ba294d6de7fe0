#pragma once
// The process's own memory, from /proc/self/smaps_rollup, and handing free
// heap memory back to the system.

#include <cstddef>
#include <cstdint>
#include <optional>

namespace vex::platform {

struct ProcessMemory {
  uint64_t rssBytes = 0;
  uint64_t pssBytes = 0;
  uint64_t pssAnonBytes = 0;
  uint64_t pssFileBytes = 0;
  uint64_t privateBytes = 0;  // Private_Clean + Private_Dirty
  uint64_t rssFileBytes = 0;  // file pages this process maps (RssFile of /proc/<pid>/status); 0 when unknown
  bool pssSplit = false;      // the kernel splits Pss into anonymous and file parts
  // What the process costs the system: its anonymous memory (Pss_Anon) and
  // the file pages it maps, each page counted once. Pss_File would divide a
  // page among every process that maps it, so a library page would count
  // more the moment another program using that library exits: the footprint
  // would move without this process doing anything. Pss_Anon + Pss_File when
  // RssFile cannot be read; Pss on kernels without the split.
  uint64_t footprintBytes = 0;
};

// Parses the text of an smaps_rollup file; nullopt when it holds no Pss line.
// The footprint it gives counts the file pages by Pss_File (readProcessMemory
// replaces that by RssFile).
std::optional<ProcessMemory> parseSmapsRollup(const char* text, std::size_t length);
// The RssFile line of a /proc/<pid>/status text, in bytes; nullopt without one.
std::optional<uint64_t> parseStatusRssFile(const char* text, std::size_t length);
// The footprint of a parsed smaps_rollup once the file pages' RssFile is known.
void countFilePagesOnce(ProcessMemory& memory, uint64_t rssFileBytes);
std::optional<ProcessMemory> readProcessMemory();
// The same for another process of this user (0: this process).
std::optional<ProcessMemory> readProcessMemoryOf(int64_t processIdentifier);
// The footprint in bytes; 0 when it cannot be read.
uint64_t memoryFootprintBytes();

// Maps every page of the range at once (one call instead of a page fault per
// page on first touch), without changing its contents. For fresh screen-sized
// buffers, whose thousands of first-touch faults cost more than the pixels.
// False when the kernel cannot (the pages then fault in on first use).
bool prefaultWritableMemory(void* address, std::size_t bytes);
// The same after asking for huge pages over the whole 2 MiB blocks of the
// range (private memory only; shared memory keeps its pages): a screen-sized
// buffer then costs a few dozen faults instead of thousands, which on a
// virtual machine is the difference between milliseconds and a second.
bool prefaultWritableMemoryInHugePages(void* address, std::size_t bytes);

// Returns the free memory of every malloc arena to the system (malloc_trim(0)).
// Safe to call from any thread at any time; touches no program state.
void releaseFreeHeapMemory();

}  // namespace vex::platform
