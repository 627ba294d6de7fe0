#include "history/content/pin_content.h"

#include "platform/data/property_list.h"

#include <QVariantMap>

#include <cmath>
#include <limits>

namespace vex::history {

namespace {

const QString kSchemaKey = QStringLiteral("schema");
const QString kKindKey = QStringLiteral("kind");
const QString kSourceTextKey = QStringLiteral("sourceText");
const QString kRenderModeKey = QStringLiteral("renderMode");
const QString kPathsKey = QStringLiteral("paths");
const QString kSizesKey = QStringLiteral("sizes");
// The laid-out text of a rendered text card: kept so that a pin restored
// after a restart (or pinned again from the history) can still select and
// copy its text without rendering the page again. Readers that do not know
// these keys ignore them.
const QString kLayoutTextKey = QStringLiteral("layoutText");
const QString kLayoutGlyphsKey = QStringLiteral("layoutGlyphs");
const QString kLayoutWidthKey = QStringLiteral("layoutWidth");
const QString kLayoutHeightKey = QStringLiteral("layoutHeight");

constexpr qsizetype kGlyphRecordBytes = 40;
constexpr qsizetype kLayoutMaximumUnits = 4000;

// A layout that can serve selection: 1 to 4000 units of text, 1 to 4000
// whole glyph records and a page size above 0 on both axes.
bool textLayoutStorable(const VexmoraPinTextLayout& layout) {
  const qsizetype bytes = layout.glyphData.size();
  return !layout.text.isEmpty() && layout.text.size() <= kLayoutMaximumUnits && bytes >= kGlyphRecordBytes &&
         bytes % kGlyphRecordBytes == 0 && bytes <= kLayoutMaximumUnits * kGlyphRecordBytes &&
         std::isfinite(layout.sourceSize.width()) && std::isfinite(layout.sourceSize.height()) &&
         layout.sourceSize.width() > 0 && layout.sourceSize.height() > 0;
}

// The stored layout, or none when any of its keys is missing or out of bounds
// (the content itself stays readable without it).
std::shared_ptr<VexmoraPinTextLayout> storedTextLayout(const QVariantMap& root) {
  const QVariant text = root.value(kLayoutTextKey), glyphs = root.value(kLayoutGlyphsKey);
  if (text.typeId() != QMetaType::QString || glyphs.typeId() != QMetaType::QByteArray) return nullptr;
  const auto width = vex::platform::plistNumber(root.value(kLayoutWidthKey));
  const auto height = vex::platform::plistNumber(root.value(kLayoutHeightKey));
  if (!width || !height) return nullptr;
  auto layout = std::make_shared<VexmoraPinTextLayout>();
  layout->text = text.toString();
  layout->glyphData = glyphs.toByteArray();
  layout->sourceSize = QSizeF(*width, *height);
  return textLayoutStorable(*layout) ? layout : nullptr;
}

// The integer value of a property-list "number" (integer, real or boolean
// node), truncated the way an integer read of a number object truncates.
std::optional<int64_t> plistIntegerValue(const QVariant& value) {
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
    auto again = classifyPinText(content->sourceText);
    if (!again || again->kind != content->kind) return std::nullopt;
    root.insert(kSourceTextKey, content->sourceText);
    root.insert(kRenderModeKey, qint64(content->textRenderMode));
    if (content->kind == kPinContentText && content->textLayout && textLayoutStorable(*content->textLayout)) {
      root.insert(kLayoutTextKey, content->textLayout->text);
      root.insert(kLayoutGlyphsKey, content->textLayout->glyphData);
      root.insert(kLayoutWidthKey, content->textLayout->sourceSize.width());
      root.insert(kLayoutHeightKey, content->textLayout->sourceSize.height());
    }
  } else if (content->kind == kPinContentFileList) {
    if (!makeFilePinContent(content->fileURLs)) return std::nullopt;
    QVariantList paths;
    for (const QUrl& url : content->fileURLs) paths.append(url.toLocalFile());
    root.insert(kPathsKey, paths);
    if (content->fileSizes.size() == content->fileURLs.size()) {
      QVariantList sizes;
      for (qint64 size : content->fileSizes) sizes.append(size);
      root.insert(kSizesKey, sizes);
    }
  } else {
    return std::nullopt;
  }
  auto data = vex::platform::writeBinaryPropertyList(root);
  if (!data || data->isEmpty() || data->size() > kPinContentMaximumBytes) return std::nullopt;
  return data;
}

std::optional<VexmoraPinContentData> decodePinContent(const QByteArray& data) {
  if (data.isEmpty() || data.size() > kPinContentMaximumBytes) return std::nullopt;
  auto parsed = vex::platform::readPropertyList(data);
  if (!parsed || parsed->typeId() != QMetaType::QVariantMap) return std::nullopt;
  const QVariantMap root = parsed->toMap();
  auto schema = plistIntegerValue(root.value(kSchemaKey));
  if (!schema || *schema != 1) return std::nullopt;
  auto kind = plistIntegerValue(root.value(kKindKey));
  if (!kind) return std::nullopt;

  if (*kind == kPinContentColor || *kind == kPinContentText) {
    const QVariant text = root.value(kSourceTextKey);
    auto content = classifyPinText(text.typeId() == QMetaType::QString ? text.toString() : QString());
    if (!content || content->kind != *kind) return std::nullopt;
    auto mode = plistIntegerValue(root.value(kRenderModeKey));
    if (mode && *mode >= 0 && *mode <= 3) content->textRenderMode = static_cast<int>(*mode);
    if (content->kind == kPinContentText) content->textLayout = storedTextLayout(root);
    return content;
  }
  if (*kind == kPinContentFileList) {
    const QVariant pathsValue = root.value(kPathsKey);
    if (pathsValue.typeId() != QMetaType::QVariantList) return std::nullopt;
    const QVariantList paths = pathsValue.toList();
    QList<QUrl> urls;
    for (const QVariant& path : paths) {
      if (path.typeId() != QMetaType::QString || path.toString().isEmpty()) return std::nullopt;
      urls.append(QUrl::fromLocalFile(path.toString()));
    }
    auto content = makeFilePinContent(urls);
    if (!content) return std::nullopt;
    const QVariant sizesValue = root.value(kSizesKey);
    if (sizesValue.typeId() == QMetaType::QVariantList && sizesValue.toList().size() == paths.size()) {
      QList<qint64> sizes;
      for (const QVariant& size : sizesValue.toList()) {
        auto value = plistIntegerValue(size);
        if (!value || *value < kPinFileSizeUnknown) return std::nullopt;
        sizes.append(*value);
      }
      content->fileSizes = sizes;
    }
    return content;
  }
  return std::nullopt;
}

}  // namespace vex::history
