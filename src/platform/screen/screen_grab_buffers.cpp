#include "platform/screen/screen_grab_buffers.h"

#include "platform/base/process_memory.h"

#include <sys/mman.h>

#include <cstdint>
#include <mutex>
#include <vector>

namespace vex::platform {
namespace {

constexpr size_t kHugePage = size_t(2) << 20;

struct Buffer {
  void* address = nullptr;
  size_t mappedBytes = 0;
  QSize size;
};

struct Pool {
  std::mutex lock;
  std::vector<Buffer> idle;
  size_t limit = 0;
};

Pool& pool() {
  // Never destroyed: images may still give their buffers back during exit.
  static Pool* p = new Pool;
  return *p;
}

void unmap(const Buffer& b) { munmap(b.address, b.mappedBytes); }

// Maps the bytes on a huge-page boundary and asks for huge pages, so that the
// first writes fault once per 2 MiB instead of once per 4 KiB.
Buffer mapBuffer(QSize size, size_t bytes) {
  const size_t mapped = (bytes + kHugePage - 1) / kHugePage * kHugePage;
  void* raw = mmap(nullptr, mapped + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) return {};
  auto* start = static_cast<uint8_t*>(raw);
  auto* aligned = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(start) + kHugePage - 1) & ~(kHugePage - 1));
  const size_t head = size_t(aligned - start);
  if (head) munmap(start, head);
  const size_t tail = kHugePage - head;
  if (tail) munmap(aligned + mapped, tail);
  madvise(aligned, mapped, MADV_HUGEPAGE);
  // Mapped now in one call, in huge pages where the kernel has them: touched
  // page by page the first writes would fault thousands of times.
  prefaultWritableMemory(aligned, mapped);
  return {aligned, mapped, size};
}

void giveBack(void* info) {
  auto* buffer = static_cast<Buffer*>(info);
  Buffer b = *buffer;
  delete buffer;
  {
    Pool& p = pool();
    std::lock_guard guard(p.lock);
    if (p.idle.size() < p.limit) {
      p.idle.push_back(b);
      return;
    }
  }
  unmap(b);
}

}  // namespace

QImage acquireScreenImage(QSize size) {
  if (size.isEmpty()) return {};
  const size_t bytesPerLine = size_t(size.width()) * 4;
  const size_t bytes = bytesPerLine * size_t(size.height());
  if (bytes / bytesPerLine != size_t(size.height()) || bytesPerLine > size_t(INT32_MAX)) return {};
  if (bytes < kPooledScreenImageMinimumBytes) return QImage(size, QImage::Format_ARGB32_Premultiplied);
  Buffer buffer;
  {
    Pool& p = pool();
    std::lock_guard guard(p.lock);
    for (auto it = p.idle.begin(); it != p.idle.end(); ++it) {
      if (it->size == size) {
        buffer = *it;
        p.idle.erase(it);
        break;
      }
    }
  }
  if (!buffer.address) buffer = mapBuffer(size, bytes);
  if (!buffer.address) return {};
  auto* info = new Buffer(buffer);
  QImage image(static_cast<uchar*>(buffer.address), size.width(), size.height(), qsizetype(bytesPerLine),
               QImage::Format_ARGB32_Premultiplied, giveBack, info);
  if (image.isNull()) giveBack(info);
  return image;
}

void setSpareScreenImageLimit(size_t limit) {
  std::vector<Buffer> surplus;
  {
    Pool& p = pool();
    std::lock_guard guard(p.lock);
    p.limit = limit;
    while (p.idle.size() > limit) {
      surplus.push_back(p.idle.back());
      p.idle.pop_back();
    }
  }
  for (const Buffer& b : surplus) unmap(b);
}

void releaseSpareScreenImages() {
  std::vector<Buffer> idle;
  {
    Pool& p = pool();
    std::lock_guard guard(p.lock);
    p.limit = 0;
    idle.swap(p.idle);
  }
  for (const Buffer& b : idle) unmap(b);
}

size_t spareScreenImageCount() {
  Pool& p = pool();
  std::lock_guard guard(p.lock);
  return p.idle.size();
}

}  // namespace vex::platform
