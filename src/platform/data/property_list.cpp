/*
 * Converts property lists to Qt values and back, with libplist doing the parsing and encoding. On
 * reading, the size limit and BinaryKeyScan come before libplist sees the bytes; then toVariant
 * copies the tree into QVariants, so the tree can be freed afterwards. On writing, toNode builds a
 * tree from the QVariant and writeWith encodes it as binary or XML. Both walks recurse with a
 * depth count and give up at the first child that fails, so a caller gets a whole value or none.
 */
#include "platform/data/property_list.h"

#include <plist/plist.h>

#include <QDateTime>
#include <QStringList>
#include <QTimeZone>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

namespace vex::platform {
namespace {

// Deeply nested input would otherwise recurse without bound.
constexpr int kMaxDepth = 512;

// Lets PlistPtr own a root node. plist_free takes the children with it, so a node attached to a
// parent must not get a PlistPtr of its own.
struct PlistDeleter {
  void operator()(plist_t node) const {
    if (node) plist_free(node);
  }
};
using PlistPtr = std::unique_ptr<void, PlistDeleter>;

QDateTime referenceDate() {
  // Property-list dates count seconds from 2001-01-01 00:00:00 UTC.
  return QDateTime(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc());
}

void setError(QString* error, const QString& text) {
  if (error) *error = text;
}

// libplist keeps every integer as 64 unsigned bits and remembers only whether
// the source stored it as a 128-bit (unsigned) value. The XML writer shows that
// choice: unsigned values print without a sign. Only values with the top bit
// set are ambiguous, so only those take this detour.
bool storedAsUnsigned(plist_t node) {
  // The node still belongs to its own tree, so a copy goes into the wrapper, which frees it on
  // return.
  PlistPtr wrapper(plist_new_array());
  plist_array_append_item(wrapper.get(), plist_copy(node));
  char* xml = nullptr;
  uint32_t length = 0;
  plist_to_xml(wrapper.get(), &xml, &length);
  if (!xml) return false;
  std::string text(xml, length);
  plist_to_xml_free(xml);
  auto open = text.find("<integer>");
  // The tag is 9 characters long, so open + 9 is the first character of the number: '-' for -1,
  // '1' for 18446744073709551615, although both have the same 64 bits.
  return open != std::string::npos && open + 9 < text.size() && text[open + 9] != '-';
}

// Reads one node and recurses into containers. depth is 0 at the root, so levels up to 512 pass
// and 513 is refused. The reason for a failure is set where it is found, and nullopt travels up
// from there. Node pointers are borrowed from the tree.
std::optional<QVariant> toVariant(plist_t node, int depth, QString* error) {
  if (depth > kMaxDepth) {
    setError(error, QStringLiteral("property list nested too deeply"));
    return std::nullopt;
  }
  switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
      uint8_t value = 0;
      plist_get_bool_val(node, &value);
      return QVariant(value != 0);
    }
    case PLIST_UINT: {
      uint64_t value = 0;
      plist_get_uint_val(node, &value);
      // The cheap range test comes first, so ordinary integers skip the XML detour. The bits
      // 0xFFFFFFFFFFFFFFFF become 18446744073709551615 if stored as unsigned and -1 otherwise.
      if (value > uint64_t(std::numeric_limits<int64_t>::max()) && storedAsUnsigned(node)) {
        return QVariant(quint64(value));
      }
      return QVariant(qint64(value));
    }
    case PLIST_REAL: {
      double value = 0;
      plist_get_real_val(node, &value);
      return QVariant(value);
    }
    case PLIST_STRING: {
      // The pointer form: the copying getter asserts (and aborts the process)
      // on a string with an embedded NUL, which a damaged file can hold.
      uint64_t length = 0;
      const char* value = plist_get_string_ptr(node, &length);
      if (!value) return QVariant(QString());
      if (length > uint64_t(std::numeric_limits<qsizetype>::max())) {
        setError(error, QStringLiteral("string too long"));
        return std::nullopt;
      }
      return QVariant(QString::fromUtf8(value, qsizetype(length)));
    }
    case PLIST_DATA: {
      uint64_t length = 0;
      const char* value = plist_get_data_ptr(node, &length);
      if (!value || length == 0) return QVariant(QByteArray());
      if (length > uint64_t(std::numeric_limits<qsizetype>::max())) {
        setError(error, QStringLiteral("data too long"));
        return std::nullopt;
      }
      return QVariant(QByteArray(value, qsizetype(length)));
    }
    case PLIST_DATE: {
      int32_t seconds = 0;
      int32_t microseconds = 0;
      plist_get_date_val(node, &seconds, &microseconds);
      // libplist keeps a date as one double and splits it into whole seconds
      // (truncated) and the fraction's magnitude in microseconds, rounded down:
      // 0.093 s comes back as 92999 us, and -576.093 s as -576 s and 92999 us.
      const qint64 fraction = std::abs(qint64(std::lround(microseconds / 1000.0)));
      // Rounding to the nearest millisecond undoes the truncation: 92999 us gives lround(92.999) =
      // 93. With seconds = -576 the fraction is subtracted, which gives -576093 ms rather than
      // -575907.
      qint64 msecs = qint64(seconds) * 1000 + (seconds < 0 || microseconds < 0 ? -fraction : fraction);
      return QVariant(referenceDate().addMSecs(msecs));
    }
    case PLIST_UID: {
      uint64_t value = 0;
      plist_get_uid_val(node, &value);
      return QVariant(QVariantMap{{QStringLiteral("CF$UID"), QVariant(qint64(value))}});
    }
    case PLIST_ARRAY: {
      QVariantList list;
      uint32_t count = plist_array_get_size(node);
      list.reserve(count);
      for (uint32_t i = 0; i < count; ++i) {
        auto item = toVariant(plist_array_get_item(node, i), depth + 1, error);
        if (!item) return std::nullopt;
        list.append(*item);
      }
      return QVariant(list);
    }
    case PLIST_DICT: {
      QVariantMap map;
      plist_dict_iter it = nullptr;
      plist_dict_new_iter(node, &it);
      if (!it) return QVariant(map);
      for (;;) {
        char* key = nullptr;
        plist_t value = nullptr;
        // The key is a fresh allocation that must be freed on both paths below, while value stays
        // owned by the dictionary. A null value marks the end.
        plist_dict_next_item(node, it, &key, &value);
        if (!value) {
          std::free(key);
          break;
        }
        QString keyText = key ? QString::fromUtf8(key) : QString();
        std::free(key);
        auto item = toVariant(value, depth + 1, error);
        if (!item) {
          // The iterator is a separate allocation, so this early return has to free it too.
          std::free(it);
          return std::nullopt;
        }
        map.insert(keyText, *item);
      }
      std::free(it);
      return QVariant(map);
    }
    default:
      setError(error, QStringLiteral("unsupported property-list node"));
      return std::nullopt;
  }
}

// libplist 2.2 aborts the process (an assertion in plist_get_key_val, the
// only way its dictionary iterator hands out keys) on a dictionary key that
// holds a NUL character, which a binary property list can encode as UTF-16
// U+0000. Such a file is refused before libplist builds its tree: this walks
// the binary form's object table and looks at every string used as a key.
class BinaryKeyScan {
 public:
  // Keeps a pointer into data without copying, so the QByteArray must outlive the scan.
  explicit BinaryKeyScan(const QByteArray& data)
      : d_(reinterpret_cast<const uint8_t*>(data.constData())), n_(size_t(data.size())) {}

  bool anyKeyHoldsNul() {
    // A binary list has at least 8 bytes of header and 32 of trailer. Other input, XML included,
    // answers false and is left to libplist.
    if (n_ < 8 + 32 || std::memcmp(d_, "bplist", 6) != 0) return false;
    const size_t trailer = n_ - 32;
    // Within the trailer, byte 6 is the width of an offset-table entry and byte 7 the width of an
    // object reference. The object count follows at 8 and the table position at 24, both as 64-bit
    // numbers.
    offsetSize_ = d_[trailer + 6];
    refSize_ = d_[trailer + 7];
    if (offsetSize_ < 1 || offsetSize_ > 8 || refSize_ < 1 || refSize_ > 8) return false;
    uint64_t table = 0;
    if (!number(trailer + 8, 8, count_) || !number(trailer + 24, 8, table)) return false;
    // Dividing the remaining bytes, instead of multiplying count_, avoids overflow and ensures
    // that the whole offset table lies inside the data. With 100 bytes left and 2-byte offsets, a
    // count above 50 is refused.
    if (table >= n_ || count_ > (n_ - table) / offsetSize_) return false;
    table_ = size_t(table);
    for (uint64_t i = 0; i < count_; ++i) {
      size_t at = 0;
      // 0xD in the high nibble marks a dictionary. Going through the object table rather than down
      // from the root reaches nested dictionaries without recursion.
      if (!objectAt(i, at) || (d_[at] >> 4) != 0xD) continue;
      uint64_t entries = 0;
      size_t refs = at + 1;
      if (!length(d_[at] & 0x0F, refs, entries) || refs > n_ || entries > (n_ - refs) / refSize_) continue;
      // A dictionary stores its key references first and its value references after them, so the
      // first entries references are the keys.
      for (uint64_t k = 0; k < entries; ++k) {
        uint64_t ref = 0;
        size_t key = 0;
        if (number(refs + size_t(k) * refSize_, refSize_, ref) && objectAt(ref, key) && stringHoldsNul(key)) {
          return true;
        }
      }
    }
    return false;
  }

 private:
  // Big-endian read of size bytes, false if they do not fit. The test subtracts rather than adds,
  // so a huge size cannot wrap around. The bytes 01 2C give 1 * 256 + 44 = 300.
  bool number(size_t at, size_t size, uint64_t& value) const {
    if (at > n_ || size > n_ - at) return false;
    value = 0;
    for (size_t i = 0; i < size; ++i) value = (value << 8) | d_[at + i];
    return true;
  }

  // Turns an object number into its byte position through the offset table. On success at is below
  // n_, so callers can read the marker byte without another check.
  bool objectAt(uint64_t ref, size_t& at) const {
    uint64_t offset = 0;
    if (ref >= count_ || !number(table_ + size_t(ref) * offsetSize_, offsetSize_, offset) || offset >= n_) {
      return false;
    }
    at = size_t(offset);
    return true;
  }

  // An object's element count: the marker's low nibble, or an integer object
  // after the marker when the nibble is 0xF. `at` moves past what was read.
  bool length(uint8_t low, size_t& at, uint64_t& value) const {
    if (low != 0x0F) {
      value = low;
      return true;
    }
    if (at >= n_ || (d_[at] >> 4) != 0x1 || (d_[at] & 0x0F) > 3) return false;
    // The low nibble is a power of two. DF 11 01 2C is a dictionary marker followed by a 2-byte
    // integer, so value becomes 300 and at moves 3 bytes on. Nibbles above 3 are refused because
    // value has 64 bits.
    const size_t size = size_t(1) << (d_[at] & 0x0F);
    if (!number(at + 1, size, value)) return false;
    at += 1 + size;
    return true;
  }

  bool stringHoldsNul(size_t at) const {
    const uint8_t type = d_[at] >> 4;
    if (type != 0x5 && type != 0x6 && type != 0x7) return false;  // ASCII, UTF-16, UTF-8
    size_t from = at + 1;
    uint64_t units = 0;
    if (!length(d_[at] & 0x0F, from, units) || from > n_) return false;
    const uint64_t unitSize = type == 0x6 ? 2 : 1;
    const size_t available = (n_ - from) / unitSize;
    // A length that claims more than is left is cut to what is there, so a truncated string is
    // still searched without reading past n_.
    const size_t count = units < available ? size_t(units) : available;
    for (size_t i = 0; i < count; ++i) {
      const size_t unit = from + i * unitSize;
      // A UTF-16 unit counts only when both of its bytes are zero; 00 41 is the letter A and
      // passes.
      if (d_[unit] == 0 && (unitSize == 1 || d_[unit + 1] == 0)) return true;
    }
    return false;
  }

  const uint8_t* d_;
  size_t n_;
  size_t offsetSize_ = 0;
  size_t refSize_ = 0;
  uint64_t count_ = 0;
  size_t table_ = 0;
};

plist_t unsignedNode(quint64 value) {
  // plist_new_uint cannot mark a value as unsigned; the XML reader can.
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><array><integer>" +
                    std::to_string(value) + "</integer></array></plist>";
  plist_t root = nullptr;
  plist_from_xml(xml.data(), uint32_t(xml.size()), &root);
  if (!root) return nullptr;
  plist_t copy = nullptr;
  if (plist_get_node_type(root) == PLIST_ARRAY && plist_array_get_size(root) == 1) {
    // plist_free(root) takes the array's items too, so the item has to be copied out first.
    copy = plist_copy(plist_array_get_item(root, 0));
  }
  plist_free(root);
  return copy;
}

// Builds a node tree from a QVariant, recursing for lists and maps. The caller owns the returned
// node until it is attached to a parent. nullptr means failure, and a half-built container is
// freed with the children it already holds.
plist_t toNode(const QVariant& value, int depth, QString* error) {
  if (depth > kMaxDepth) {
    setError(error, QStringLiteral("value nested too deeply"));
    return nullptr;
  }
  switch (value.metaType().id()) {
    case QMetaType::Bool:
      return plist_new_bool(value.toBool() ? 1 : 0);
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::SChar:
      // A negative value goes in as its two's-complement bits: -1 becomes 0xFFFFFFFFFFFFFFFF, and
      // toVariant reads it back as -1 because the node is not marked unsigned.
      return plist_new_uint(uint64_t(value.toLongLong()));
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
    case QMetaType::UChar: {
      quint64 unsignedValue = value.toULongLong();
      if (unsignedValue > quint64(std::numeric_limits<qint64>::max())) return unsignedNode(unsignedValue);
      return plist_new_uint(unsignedValue);
    }
    case QMetaType::Double:
    case QMetaType::Float:
      return plist_new_real(value.toDouble());
    case QMetaType::QString: {
      QByteArray utf8 = value.toString().toUtf8();
      // plist_new_string takes a C string, so an embedded NUL would cut the text short without
      // notice.
      if (utf8.contains('\0')) {
        setError(error, QStringLiteral("string contains a NUL character"));
        return nullptr;
      }
      return plist_new_string(utf8.constData());
    }
    case QMetaType::QByteArray: {
      QByteArray bytes = value.toByteArray();
      return plist_new_data(bytes.constData(), uint64_t(bytes.size()));
    }
    case QMetaType::QDateTime: {
      QDateTime date = value.toDateTime();
      if (!date.isValid()) {
        setError(error, QStringLiteral("invalid date"));
        return nullptr;
      }
      qint64 msecs = referenceDate().msecsTo(date);
      // Rounds down to whole seconds so that rest lies in 0 to 999 for earlier dates too: -1500 ms
      // gives -((1500 + 999) / 1000) = -2 s and rest 500, passed on as 500000 us.
      qint64 seconds = msecs >= 0 ? msecs / 1000 : -((-msecs + 999) / 1000);
      qint64 rest = msecs - seconds * 1000;
      if (seconds < std::numeric_limits<int32_t>::min() || seconds > std::numeric_limits<int32_t>::max()) {
        setError(error, QStringLiteral("date out of range"));
        return nullptr;
      }
      return plist_new_date(int32_t(seconds), int32_t(rest * 1000));
    }
    case QMetaType::QStringList:
    case QMetaType::QVariantList: {
      plist_t array = plist_new_array();
      const QVariantList list = value.toList();
      for (const QVariant& item : list) {
        plist_t child = toNode(item, depth + 1, error);
        if (!child) {
          plist_free(array);
          return nullptr;
        }
        plist_array_append_item(array, child);
      }
      return array;
    }
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash: {
      plist_t dict = plist_new_dict();
      const QVariantMap map = value.toMap();
      for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
        QByteArray key = it.key().toUtf8();
        if (key.contains('\0')) {
          plist_free(dict);
          setError(error, QStringLiteral("key contains a NUL character"));
          return nullptr;
        }
        plist_t child = toNode(it.value(), depth + 1, error);
        if (!child) {
          plist_free(dict);
          return nullptr;
        }
        plist_dict_set_item(dict, key.constData(), child);
      }
      return dict;
    }
    default:
      setError(error, value.isValid()
                          ? QStringLiteral("type %1 cannot be stored in a property list")
                                .arg(QString::fromUtf8(value.metaType().name()))
                          : QStringLiteral("an empty value cannot be stored in a property list"));
      return nullptr;
  }
}

}  // namespace

std::optional<QVariant> readPropertyList(const QByteArray& data, QString* error) {
  if (data.isEmpty()) {
    setError(error, QStringLiteral("empty property list"));
    return std::nullopt;
  }
  // libplist takes a 32-bit length, so a larger size would be cut by the cast below.
  if (quint64(data.size()) > std::numeric_limits<uint32_t>::max()) {
    setError(error, QStringLiteral("property list too large"));
    return std::nullopt;
  }
  if (BinaryKeyScan(data).anyKeyHoldsNul()) {
    setError(error, QStringLiteral("dictionary key contains a NUL character"));
    return std::nullopt;
  }
  plist_t root = nullptr;
  plist_from_memory(data.constData(), uint32_t(data.size()), &root);
  PlistPtr owner(root);
  if (!root) {
    setError(error, QStringLiteral("not a binary or XML property list"));
    return std::nullopt;
  }
  return toVariant(root, 0, error);
}

namespace {

std::optional<QByteArray> writeWith(const QVariant& value, QString* error, bool binary) {
  PlistPtr root(toNode(value, 0, error));
  if (!root) return std::nullopt;
  char* bytes = nullptr;
  uint32_t length = 0;
  if (binary) {
    plist_to_bin(root.get(), &bytes, &length);
  } else {
    plist_to_xml(root.get(), &bytes, &length);
  }
  if (!bytes) {
    setError(error, QStringLiteral("property list could not be encoded"));
    return std::nullopt;
  }
  // The output buffer belongs to libplist, so it is copied here and then released with the
  // function that matches the encoder.
  QByteArray result(bytes, qsizetype(length));
  if (binary) {
    plist_to_bin_free(bytes);
  } else {
    plist_to_xml_free(bytes);
  }
  return result;
}

}  // namespace

std::optional<QByteArray> writeBinaryPropertyList(const QVariant& value, QString* error) {
  return writeWith(value, error, true);
}

std::optional<QByteArray> writeXmlPropertyList(const QVariant& value, QString* error) {
  return writeWith(value, error, false);
}

bool plistIsInteger(const QVariant& value) {
  switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::SChar:
    case QMetaType::UChar:
      return true;
    default:
      return false;
  }
}

// Integers beyond 2^53 may lose their low digits in a double. Unsigned types go through
// toULongLong, so 18446744073709551615 becomes about 1.8e19 and stays positive; signed integers
// reach the default branch.
std::optional<double> plistNumber(const QVariant& value) {
  switch (value.metaType().id()) {
    case QMetaType::Bool:
      return value.toBool() ? 1.0 : 0.0;
    case QMetaType::Double:
    case QMetaType::Float:
      return value.toDouble();
    case QMetaType::ULongLong:
    case QMetaType::ULong:
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::UChar:
      return double(value.toULongLong());
    default:
      if (plistIsInteger(value)) return double(value.toLongLong());
      return std::nullopt;
  }
}

}  // namespace vex::platform
