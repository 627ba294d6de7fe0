#pragma once
// Reads the clipboard on a connection of its own, so that a worker thread can
// fetch and decode what was copied while the toolkit's own clipboard stays on
// the GUI thread; the display backend makes one
// (`DisplayBackend::createSelectionReader`). Large transfers (INCR) are followed to
// their end within the deadline and the size limit. One reader per thread.

#include <QByteArray>
#include <QList>

#include <chrono>
#include <memory>
#include <optional>

namespace vex::platform {

class SelectionReader {
 public:
  virtual ~SelectionReader() = default;
  // The types the clipboard's owner offers; nothing without an owner or an answer in time.
  virtual std::optional<QList<QByteArray>> targets(std::chrono::milliseconds deadline) = 0;
  // The data of one offered type; nothing when the owner refuses, is too slow
  // or sends more than `maximumBytes`.
  virtual std::optional<QByteArray> read(const QByteArray& target, std::chrono::milliseconds deadline,
                                         qsizetype maximumBytes) = 0;
};

}  // namespace vex::platform
