// The growable byte buffer of the stitched image.

#include <cstdlib>
#include <utility>

#include "capture/stitch/long_image_stitcher.h"
#include "capture/stitch/long_image_stitcher_testing.h"

namespace vex::capture {

namespace {
// The one pointer is shared by all buffers of the process and set up on the first call. Returning
// a reference lets the test hook assign through it.
StitchReallocFunction& reallocFunction() {
  static StitchReallocFunction function = &std::realloc;
  return function;
}
}  // namespace

void setStitchReallocForTesting(StitchReallocFunction function) {
  reallocFunction() = function ? function : &std::realloc;
}

StitchBuffer::~StitchBuffer() { std::free(data_); }

StitchBuffer::StitchBuffer(StitchBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)) {}

StitchBuffer& StitchBuffer::operator=(StitchBuffer&& other) noexcept {
  // Without this check a self-move would free the block and then keep a pointer to it.
  if (this != &other) {
    std::free(data_);
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
  }
  return *this;
}

bool StitchBuffer::reserve(size_t bytes) {
  if (bytes <= capacity_) return true;
  // On an empty buffer data_ is null, and std::realloc then acts as malloc.
  void* grown = reallocFunction()(data_, bytes);
  if (!grown) return false;  // the old block is still ours and unchanged
  data_ = static_cast<uint8_t*>(grown);
  capacity_ = bytes;
  return true;
}

// Bytes gained by growing are uninitialised until the caller writes them.
void StitchBuffer::resize(size_t bytes) { size_ = bytes <= capacity_ ? bytes : capacity_; }

void StitchBuffer::clear() {
  std::free(data_);
  data_ = nullptr;
  size_ = 0;
  capacity_ = 0;
}

// Members are zeroed so that the destructor frees null and not the block handed out.
uint8_t* StitchBuffer::release() {
  uint8_t* out = data_;
  data_ = nullptr;
  size_ = 0;
  capacity_ = 0;
  return out;
}

}  // namespace vex::capture
