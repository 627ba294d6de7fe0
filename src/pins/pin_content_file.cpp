/*
 * Writes a pin's content to a binary property list and reads it back. Both directions run the
 * content through classifyPinText or makeFilePinContent, so what is stored is checked by the same
 * rules that rebuild it. Only the source text and render mode, or the paths and sizes, are kept;
 * the rest of the content is made again on reading. The keys and the schema number are shared by
 * both directions and have to change together.
 */
#include "pins/pin_content.h"

#include "platform/property_list.h"

#include <QVariantMap>

#include <cmath>
#include <limits>

namespace vex::pins {

namespace {

const QString kSchemaKey = QStringLiteral("schema");
const QString kKindKey = QStringLiteral("kind");
const QString kSourceTextKey = QStringLiteral("sourceText");
const QString kRenderModeKey = QStringLiteral("renderMode");
const QString kPathsKey = QStringLiteral("paths");
const QString kSizesKey = QStringLiteral("sizes");

// The integer value of a property-list "number" (integer, real or boolean
// node), truncated the way an integer read of a number object truncates.
std::optional<int64_t> plistIntegerValue(const QVariant& value) {
  // Integer nodes are read directly because a double holds just 53 bits exactly and would round
  // large values.
  switch (value.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::Long:
      return value.toLongLong();
    case QMetaType::ULongLong:
    case QMetaType::UInt:
    case QMetaType::ULong:
      // Stored as unsigned above INT64_MAX: the 64-bit value wraps.
      return static_cast<int64_t>(value.toULongLong());
    default:
      break;
  }
  auto number = vex::platform::plistNumber(value);
  if (!number || std::isnan(*number)) return std::nullopt;
  // The limit is 2^63 as a double. Converting a double outside the int64 range is undefined, so
  // such values are held at the ends of the range.
  constexpr double kLimit = 9.2233720368547758e18;
  if (*number >= kLimit) return std::numeric_limits<int64_t>::max();
  if (*number <= -kLimit) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(*number);
}

}  // namespace

std::optional<QByteArray> encodePinContent(const std::optional<VexmoraPinContentData>& content) {
  return encodePinContent(content ? &*content : nullptr);
}

std::optional<QByteArray> encodePinContent(const VexmoraPinContentData* content) {
  if (!content || content->kind == kPinContentImage) return std::nullopt;
  QVariantMap root;
  root.insert(kSchemaKey, qint64(1));
  root.insert(kKindKey, qint64(content->kind));
  if (content->kind == kPinContentColor || content->kind == kPinContentText) {
    // The text is classified again before writing: if it no longer gives the same kind, the
    // decoder would refuse it, so it is not stored.
    auto again = classifyPinText(content->sourceText);
    if (!again || again->kind != content->kind) return std::nullopt;
    root.insert(kSourceTextKey, content->sourceText);
    root.insert(kRenderModeKey, qint64(content->textRenderMode));
  } else if (content->kind == kPinContentFileList) {
    if (!makeFilePinContent(content->fileURLs)) return std::nullopt;
    QVariantList paths;
    for (const QUrl& url : content->fileURLs) paths.append(url.toLocalFile());
    root.insert(kPathsKey, paths);
    // Sizes are matched to paths by position, so a list of another length is left out rather than
    // stored.
    if (content->fileSizes.size() == content->fileURLs.size()) {
      QVariantList sizes;
      for (qint64 size : content->fileSizes) sizes.append(size);
      root.insert(kSizesKey, sizes);
    }
  } else {
    return std::nullopt;
  }
  auto data = vex::platform::writeBinaryPropertyList(root);
  // The decoder refuses data over the same limit, so larger output counts as a failure here.
  if (!data || data->isEmpty() || data->size() > kPinContentMaximumBytes) return std::nullopt;
  return data;
}

std::optional<VexmoraPinContentData> decodePinContent(const QByteArray& data) {
  if (data.isEmpty() || data.size() > kPinContentMaximumBytes) return std::nullopt;
  auto parsed = vex::platform::readPropertyList(data);
  if (!parsed || parsed->typeId() != QMetaType::QVariantMap) return std::nullopt;
  const QVariantMap root = parsed->toMap();
  auto schema = plistIntegerValue(root.value(kSchemaKey));
  // A missing schema is refused just like one other than 1.
  if (!schema || *schema != 1) return std::nullopt;
  auto kind = plistIntegerValue(root.value(kKindKey));
  if (!kind) return std::nullopt;

  if (*kind == kPinContentColor || *kind == kPinContentText) {
    const QVariant text = root.value(kSourceTextKey);
    auto content = classifyPinText(text.typeId() == QMetaType::QString ? text.toString() : QString());
    if (!content || content->kind != *kind) return std::nullopt;
    auto mode = plistIntegerValue(root.value(kRenderModeKey));
    // A missing or out-of-range mode does not reject the pin; the content keeps the mode that
    // classifyPinText gave it.
    if (mode && *mode >= 0 && *mode <= 3) content->textRenderMode = static_cast<int>(*mode);
    return content;
  }
  if (*kind == kPinContentFileList) {
    const QVariant pathsValue = root.value(kPathsKey);
    if (pathsValue.typeId() != QMetaType::QVariantList) return std::nullopt;
    const QVariantList paths = pathsValue.toList();
    QList<QUrl> urls;
    for (const QVariant& path : paths) {
      // One bad path rejects the whole list, since skipping it would shift the sizes against the
      // files.
      if (path.typeId() != QMetaType::QString || path.toString().isEmpty()) return std::nullopt;
      urls.append(QUrl::fromLocalFile(path.toString()));
    }
    auto content = makeFilePinContent(urls);
    if (!content) return std::nullopt;
    const QVariant sizesValue = root.value(kSizesKey);
    // A size list that is missing or has another length than the paths is ignored, and the files
    // are still restored.
    if (sizesValue.typeId() == QMetaType::QVariantList && sizesValue.toList().size() == paths.size()) {
      QList<qint64> sizes;
      for (const QVariant& size : sizesValue.toList()) {
        auto value = plistIntegerValue(size);
        // In a list of the right length, though, one unreadable size or one below the unknown
        // marker rejects the content.
        if (!value || *value < kPinFileSizeUnknown) return std::nullopt;
        sizes.append(*value);
      }
      content->fileSizes = sizes;
    }
    return content;
  }
  return std::nullopt;
}

}  // namespace vex::pins
