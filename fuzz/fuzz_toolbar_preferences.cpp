// Fuzzes the toolbar-preferences file reader. A record that reads is valid,
// and writing it gives a file that reads back to the same record.

#include <cstddef>
#include <cstdint>

#include "annotation/model/toolbar_preferences_codec.h"
#include "fuzz_require.h"

using namespace vex::annotation;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto record = decodeToolbarPreferences(data, size);
  if (!record) return 0;
  vex::fuzz::require(validToolbarPreferences(*record), "invalid record read");
  const auto file = encodeToolbarPreferences(*record);
  const auto again = decodeToolbarPreferences(file.data(), file.size());
  vex::fuzz::require(again.has_value() && *again == *record, "record does not round-trip");
  return 0;
}
