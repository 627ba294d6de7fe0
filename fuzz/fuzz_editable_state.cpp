// Fuzzes the reader of editable states (a capture's annotations, selection
// shape and watermarks kept for editing again). A state that restores and is
// written again restores again with the same items, and those items go out as
// they came in: unchanged for schemas 3 and 4 (keys this build does not know
// and keys of an unexpected type included), renumbered and unlinked for
// schema 2; a sticker's stored picture byte for byte. The window is placed
// where the state was written, so nothing moves.

#include <cstddef>
#include <cstdint>

#include <QByteArray>

#include "../tests/annotation/editable_state_round_trip.h"
#include "annotation/model/annotation_codec.h"
#include "fuzz_require.h"

namespace rt = vex::annotation::round_trip;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vex::annotation;
  const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
  const rt::Pass pass = rt::readWriteRead(bytes);
  // Some states read but cannot be written (a text with NUL, which a
  // property-list string cannot hold); the ones written must read again.
  if (!pass.read || !pass.written || bytes.isEmpty()) return 0;
  vex::fuzz::require(pass.reread, "a state written after restoring does not restore");
  vex::fuzz::require(pass.rereadItems.size() == pass.items.size(), "a rewritten state lost items");
  for (qsizetype i = 0; i < pass.items.size(); ++i) {
    const QVariantMap stored = encodeAnnotation(pass.items[i]);
    vex::fuzz::require(rt::sameValue(QVariant(stored), QVariant(encodeAnnotation(pass.rereadItems[i]))),
                       "an item read, written and read again changed");
    // Read into its typed value and written back untouched, an item is the same dictionary.
    vex::fuzz::require(rt::sameValue(QVariant(encodeAnnotation(decodeAnnotation(stored))), QVariant(stored)),
                       "an item through the typed value and back changed");
  }
  const QVariantMap input = vex::platform::readPropertyList(bytes)->toMap();
  const QVariantList expected = rt::expectedWrittenItems(input);
  const QVariantList written = pass.writtenRoot.value(QStringLiteral("annotations")).toList();
  vex::fuzz::require(written.size() == expected.size(), "the written state has another number of items");
  for (qsizetype i = 0; i < expected.size(); ++i) {
    QVariantMap in = expected[i].toMap();
    const QVariantMap out = written[i].toMap();
    // Schemas before 4 never looked at the caption flag: one that is not a
    // number is dropped on reading so that the schema-4 state written next
    // still reads.
    const QString flag = QStringLiteral("captionManuallyPositioned");
    if (integerValue(input.value(QStringLiteral("schema"))).value_or(0) < 4 && in.contains(flag) &&
        !isNumber(in.value(flag))) {
      in.remove(flag);
    }
    vex::fuzz::require(!rt::firstChangedKey(in, out), "an item nobody touched was written differently");
  }
  return 0;
}
