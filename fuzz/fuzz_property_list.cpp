// Fuzzes the property-list reader behind the user defaults, history edit
// files, the pin-group manifest and pin content files. Any input reads or is
// refused; what reads and can be written again reads back to the same value
// (compared through the XML form, where NaN equals itself and libplist's
// binary writer does not reorder shared objects).

#include <cstddef>
#include <cstdint>

#include <QByteArray>
#include <QString>
#include <QVariant>

#include "platform/data/property_list.h"
#include "fuzz_require.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
  QString error;
  const auto value = vex::platform::readPropertyList(bytes, &error);
  if (!value) {
    vex::fuzz::require(!error.isEmpty(), "refused property list without a reason");
    return 0;
  }
  if (const auto written = vex::platform::writeBinaryPropertyList(*value)) {
    const auto again = vex::platform::readPropertyList(*written);
    vex::fuzz::require(again.has_value(), "written property list does not read back");
    const auto before = vex::platform::writeXmlPropertyList(*value);
    const auto after = vex::platform::writeXmlPropertyList(*again);
    vex::fuzz::require(before.has_value() && after.has_value() && *before == *after,
                       "property list changes on a round trip");
  }
  return 0;
}
