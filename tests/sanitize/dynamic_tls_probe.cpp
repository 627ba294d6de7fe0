// A process whose exit the leak check scans with one thread still holding a
// loaded library's dynamic TLS block 16 bytes into a page: the place where an
// older sanitizer runtime reads bounds from the allocator's header before the
// block. The thread keeps a heap block whose only pointer is in that TLS
// block. With `leak` as second argument, main() also drops a block of 4321
// bytes, a leak the check must report. Prints "held at offset 16" once such a
// thread stands; exits 3 when no block landed there.
//
// dynamic_tls_probe <module> [leak]

#include <dlfcn.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

namespace {

using SlotsOfThisThread = long* (*)();

constexpr std::uintptr_t kPage = 4096;
constexpr std::uintptr_t kMisreadOffset = 16;
// Each attempt moves the allocator's next block of the TLS block's size by
// a few blocks more than the last; every 16-byte offset of a page comes
// round well within this many.
constexpr int kAttempts = 20000;
constexpr std::size_t kSlotBytes = 4 * sizeof(long);

std::mutex mutex;
std::condition_variable changed;
enum class Verdict { Pending, Elsewhere, Held } verdict = Verdict::Pending;

void attempt(SlotsOfThisThread slots, int shift) {
  // Blocks of the TLS block's size, freed at once: the allocator's
  // quarantine keeps their places taken, so the TLS block comes after them.
  for (int i = 0; i < shift; ++i) std::free(std::malloc(kSlotBytes));
  long* own = slots();  // the first use makes this thread's block
  const bool held = reinterpret_cast<std::uintptr_t>(own) % kPage == kMisreadOffset;
  if (held) own[1] = reinterpret_cast<long>(std::malloc(1234));
  {
    std::lock_guard<std::mutex> lock(mutex);
    verdict = held ? Verdict::Held : Verdict::Elsewhere;
  }
  changed.notify_all();
  // The holder stays until the process ends, its block scanned at exit
  // (waiting on nothing that the exit's destructors wait for in turn).
  while (held) ::pause();
}

// Its only pointer goes with this frame.
__attribute__((noinline)) void dropABlock() {
  void* block = std::malloc(4321);
  asm volatile("" : : "r"(block) : "memory");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  void* module = dlopen(argv[1], RTLD_NOW);
  if (!module) {
    std::fprintf(stderr, "dynamic_tls_probe: %s\n", dlerror());
    return 2;
  }
  const auto slots = reinterpret_cast<SlotsOfThisThread>(dlsym(module, "vexProbeSlotsOfThisThread"));
  if (!slots) return 2;
  bool held = false;
  for (int i = 0; i < kAttempts && !held; ++i) {
    {
      std::lock_guard<std::mutex> lock(mutex);
      verdict = Verdict::Pending;
    }
    std::thread thread(attempt, slots, i % 97);
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait(lock, [] { return verdict != Verdict::Pending; });
    held = verdict == Verdict::Held;
    lock.unlock();
    if (held) {
      thread.detach();
    } else {
      thread.join();
    }
  }
  if (!held) {
    std::puts("no block landed at offset 16");
    return 3;
  }
  std::printf("held at offset %d\n", int(kMisreadOffset));
  std::fflush(stdout);
  if (argc > 2 && std::strcmp(argv[2], "leak") == 0) {
    dropABlock();
  }
  return 0;
}
