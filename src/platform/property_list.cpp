/*
 * Converts between property-list bytes and QVariant trees through libplist. Reading parses the
 * bytes into a node tree and walks it recursively into variants; writing builds a node tree from
 * the variant and then encodes it as binary or XML. Both walks obey the same depth limit and stop
 * at the first failure, so callers get a complete result or none. Integers above the signed 64-bit
 * range go through libplist's XML form in both directions, since its plain integer calls do not
 * carry the sign choice.
 */
#include "platform/property_list.h"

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

// plist_t is a void pointer, hence the unique_ptr to void below. Freeing a node frees its children
// too, so hold only roots or detached copies here, not a node that still sits in a tree.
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
  // The array takes ownership of what is appended, so it gets a copy and the caller's node stays
  // untouched.
  PlistPtr wrapper(plist_new_array());
  plist_array_append_item(wrapper.get(), plist_copy(node));
  char* xml = nullptr;
  uint32_t length = 0;
  plist_to_xml(wrapper.get(), &xml, &length);
  if (!xml) return false;
  std::string text(xml, length);
  plist_to_xml_free(xml);
  auto open = text.find("<integer>");
  // The tag is nine characters long, so open + 9 is the first character of the number. The same 64
  // bits print as -1 when signed and as 18446744073709551615 when unsigned.
  return open != std::string::npos && open + 9 < text.size() && text[open + 9] != '-';
}

// Borrows the node and copies everything out of it, so the result outlives the tree. The root has
// depth 0; a failing child makes every level above it return nullopt.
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
      if (value > uint64_t(std::numeric_limits<int64_t>::max()) && storedAsUnsigned(node)) {
        return QVariant(quint64(value));
      }
      // Top-bit values stored as signed are negative numbers: 0xFFFFFFFFFFFFFFFF becomes -1.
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
      // Passing the length keeps the text after an embedded NUL.
      return QVariant(QString::fromUtf8(value, qsizetype(length)));
    }
    case PLIST_DATA: {
      uint64_t length = 0;
      const char* value = plist_get_data_ptr(node, &length);
      // Empty data still becomes a byte array, not an invalid variant, so its type survives.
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
      // Anything below a millisecond is dropped: 1500 microseconds count as 1 ms.
      qint64 msecs = qint64(seconds) * 1000 + microseconds / 1000;
      return QVariant(referenceDate().addMSecs(msecs));
    }
    case PLIST_UID: {
      uint64_t value = 0;
      plist_get_uid_val(node, &value);
      // Variants have no UID type, so a one-entry map stands for it. toNode has no reverse case
      // and writes such a map as an ordinary dictionary.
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
        plist_dict_next_item(node, it, &key, &value);
        // A null value marks the end of the dictionary. The key is allocated for the caller in
        // each round, and the iterator once, so both are released with free on every way out.
        if (!value) {
          std::free(key);
          break;
        }
        QString keyText = key ? QString::fromUtf8(key) : QString();
        std::free(key);
        auto item = toVariant(value, depth + 1, error);
        if (!item) {
          std::free(it);
          return std::nullopt;
        }
        // The map sorts by key, so the order in the source is not kept.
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

plist_t unsignedNode(quint64 value) {
  // plist_new_uint cannot mark a value as unsigned; the XML reader can.
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><array><integer>" +
                    std::to_string(value) + "</integer></array></plist>";
  plist_t root = nullptr;
  plist_from_xml(xml.data(), uint32_t(xml.size()), &root);
  if (!root) return nullptr;
  // The item belongs to root, which is freed below, so the caller must get a copy of its own.
  plist_t copy = nullptr;
  if (plist_get_node_type(root) == PLIST_ARRAY && plist_array_get_size(root) == 1) {
    copy = plist_copy(plist_array_get_item(root, 0));
  }
  plist_free(root);
  return copy;
}

// Returns a new node that the caller owns until it is added to a container. On failure each level
// frees its half-built container and passes null up, so nothing of the partial tree remains.
plist_t toNode(const QVariant& value, int depth, QString* error) {
  if (depth > kMaxDepth) {
    setError(error, QStringLiteral("value nested too deeply"));
    return nullptr;
  }
  // The stored type decides, not what the value could convert to: the string "5" stays a string.
  switch (value.metaType().id()) {
    case QMetaType::Bool:
      return plist_new_bool(value.toBool() ? 1 : 0);
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::SChar:
      return plist_new_uint(uint64_t(value.toLongLong()));
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
    case QMetaType::UChar: {
      quint64 unsignedValue = value.toULongLong();
      // Up to 9223372036854775807 a number reads the same signed or unsigned, so only larger ones
      // need the XML detour.
      if (unsignedValue > quint64(std::numeric_limits<qint64>::max())) return unsignedNode(unsignedValue);
      return plist_new_uint(unsignedValue);
    }
    case QMetaType::Double:
    case QMetaType::Float:
      return plist_new_real(value.toDouble());
    case QMetaType::QString: {
      QByteArray utf8 = value.toString().toUtf8();
      // libplist takes a C string here and would silently cut the text at the NUL, so such text is
      // refused.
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
      // Rounds down rather than towards zero, so that the rest is between 0 and 999 for dates
      // before 2001 too: -1500 ms gives -2 seconds and a rest of 500 ms.
      qint64 seconds = msecs >= 0 ? msecs / 1000 : -((-msecs + 999) / 1000);
      qint64 rest = msecs - seconds * 1000;
      // Seconds have to fit 32 signed bits, about 68 years either side of 2001.
      if (seconds < std::numeric_limits<int32_t>::min() || seconds > std::numeric_limits<int32_t>::max()) {
        setError(error, QStringLiteral("date out of range"));
        return nullptr;
      }
      return plist_new_date(int32_t(seconds), int32_t(rest * 1000));
    }
    case QMetaType::QStringList:
    case QMetaType::QVariantList: {
      plist_t array = plist_new_array();
      // toList turns a string list into variants as well, so one loop serves both types.
      const QVariantList list = value.toList();
      for (const QVariant& item : list) {
        plist_t child = toNode(item, depth + 1, error);
        if (!child) {
          plist_free(array);
          return nullptr;
        }
        // From here on the array owns the child and frees it.
        plist_array_append_item(array, child);
      }
      return array;
    }
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash: {
      plist_t dict = plist_new_dict();
      // A hash becomes a sorted map first, so entries are added in key order whatever the hash's
      // own order.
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
      // A default-constructed QVariant has no type name to report, so it gets its own message.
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
  // libplist takes a 32-bit length; a longer size would be cut by the cast below.
  if (quint64(data.size()) > std::numeric_limits<uint32_t>::max()) {
    setError(error, QStringLiteral("property list too large"));
    return std::nullopt;
  }
  plist_t root = nullptr;
  plist_from_memory(data.constData(), uint32_t(data.size()), &root);
  // Owning the root before the check frees the tree on each later return.
  PlistPtr owner(root);
  if (!root) {
    setError(error, QStringLiteral("not a binary or XML property list"));
    return std::nullopt;
  }
  return toVariant(root, 0, error);
}

namespace {

std::optional<QByteArray> writeWith(const QVariant& value, QString* error, bool binary) {
  // The whole tree is built before any encoding, so an unsupported value deep inside yields no
  // bytes at all.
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
  // QByteArray copies the bytes, so libplist's buffer can go back through the free function that
  // matches its encoder.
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

// Judges the stored type, so booleans and whole doubles such as 2.0 are not integers.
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

// Unlike plistIsInteger, this accepts booleans, as 1 or 0; strings are not parsed. Integers beyond
// 2^53 may be rounded: 9007199254740993 becomes 9007199254740992.
std::optional<double> plistNumber(const QVariant& value) {
  switch (value.metaType().id()) {
    case QMetaType::Bool:
      return value.toBool() ? 1.0 : 0.0;
    case QMetaType::Double:
    case QMetaType::Float:
      return value.toDouble();
    // Unsigned types are handled apart from the default case because toLongLong cannot hold values
    // above the signed maximum.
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
