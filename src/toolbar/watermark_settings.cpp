/*
 * Keeps the watermark switch and the preset list in the user defaults, and the image files those
 * presets name in one managed folder. An image enters the folder by import or by installation of a
 * built-in resource. replacePresets then checks and stores the list that names it, and deletes
 * images the new list no longer uses. Reading checks the stored entries and their files again,
 * skips those that fail and falls back to the built-in presets when none is left. The same image
 * check serves import, installation, storing, reading and decoding.
 */
#include "toolbar/watermark_settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QSaveFile>
#include <QSet>
#include <QUuid>

#include <cmath>

#include "platform/base/system_log.h"
#include "platform/data/user_defaults.h"
#include "platform/base/user_folders.h"
#include "toolbar/watermark_builtin_images.h"

namespace vex::toolbar {

namespace {

// Indexed by error code, so the order is part of the error numbers: a new message goes at the end,
// and a code passed to fail without its own text needs an entry.
const char* const kMessages[] = {
    "",
    "请选择本机图片文件",
    "图片无法读取或格式不支持",
    "图片须为单帧、最大 5 MB，且宽高均不超过 4096px",
    "水印数量必须为 1–6 个",
    "水印配置无效",
    "文本水印须为 1–64 个字符",
    "图片水印资源无效",
    "水印类型无效",
    "水印布局无效",
    "无法创建水印资源目录",
    "复制水印图片失败",
    "水印透明度无效",
};

// Returns false in every case, so a check can report and leave in one statement; a null error only
// drops the details.
bool fail(WatermarkError* error, int code, const QString& message = {}) {
  if (error) *error = {QString::fromLatin1(kWatermarkErrorDomain), code,
                       message.isEmpty() ? QString::fromUtf8(kMessages[code]) : message};
  return false;
}

// Bool counts as a number, so a stored true passes as an opacity of 1. Strings do not count, even
// when they hold digits.
bool isNumber(const QVariant& v) {
  switch (v.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
      return true;
    default:
      return false;
  }
}

// Doubles lose their fraction (1.9 gives 1), strings are parsed, and what cannot be read gives 0.
// A preset without a kind therefore reads as kind 0.
int64_t integerValue(const QVariant& v) {
  if (v.typeId() == QMetaType::ULongLong) return static_cast<int64_t>(v.toULongLong());
  if (v.typeId() == QMetaType::Double) return static_cast<int64_t>(v.toDouble());
  if (isNumber(v) || v.typeId() == QMetaType::QString) return v.toLongLong();
  return 0;
}

uint64_t unsignedValue(const QVariant& v) {
  if (v.typeId() == QMetaType::ULongLong) return v.toULongLong();
  return static_cast<uint64_t>(integerValue(v));
}

// The format an image file's first bytes name, among those a watermark is
// commonly made of; empty where they name none of them. A reader told the
// format loads that one decoder; left to find it, the toolkit's reader loads
// every image format plugin it has to ask each (on the hot key's path too, as
// a capture reads the presets' images).
QByteArray formatNamedByContent(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  // Twelve bytes reach the end of the longest signature tested: RIFF at 0, a length at 4, WEBP at
  // 8.
  const QByteArray head = file.read(12);
  const auto startsWith = [&](QByteArrayView signature) { return head.startsWith(signature); };
  if (startsWith(QByteArrayView("\x89PNG\r\n\x1a\n", 8))) return "png";
  if (startsWith(QByteArrayView("\xff\xd8\xff", 3))) return "jpeg";
  if (startsWith("GIF87a") || startsWith("GIF89a")) return "gif";
  if (startsWith("BM")) return "bmp";
  // The explicit lengths keep the zero bytes of the TIFF signatures, where a plain literal would
  // be cut off.
  if (startsWith(QByteArrayView("II*\0", 4)) || startsWith(QByteArrayView("MM\0*", 4))) return "tiff";
  if (head.size() == 12 && startsWith("RIFF") && head.mid(8) == "WEBP") return "webp";
  return {};
}

// Reads what the file's content says it is, never what its name says.
void decideFormatFromContent(QImageReader& reader, const QString& path) {
  const QByteArray format = formatNamedByContent(path);
  if (format.isEmpty()) {
    reader.setDecideFormatFromContent(true);
    return;
  }
  reader.setFormat(format);
  // With detection off, a file that has the signature but does not decode as that format fails,
  // instead of sending the reader through the other plugins.
  reader.setAutoDetectImageFormat(false);
}

// Only the low 16 bits are judged: 511 (0x1FF) passes, 512 fails, and 0x10001 passes because its
// low part is 1. Zero there means no position and fails.
bool positionsValid(uint64_t positions) {
  const uint64_t low = positions & 0xFFFF;
  return low >= 1 && low <= 511;
}

QString stringValue(const QVariant& v) { return v.typeId() == QMetaType::QString ? v.toString() : QString(); }

}  // namespace

QString legacyDefaultWatermarkText() { return QStringLiteral("Vexmora 截图工具官网 https://www.vexmora.com"); }

VexmoraWatermarkSettings& VexmoraWatermarkSettings::sharedSettings() {
  // Allocated once and never deleted, so it stays usable while other statics are being destroyed.
  static VexmoraWatermarkSettings* shared = new VexmoraWatermarkSettings();
  return *shared;
}

VexmoraWatermarkSettings::VexmoraWatermarkSettings(ResourceProvider resources, platform::UserDefaults* defaults)
    : resources_(resources ? std::move(resources) : ResourceProvider(builtInWatermarkResource)), defaults_(defaults) {
  // Encoding the default presets installs the built-in images through resources_, so that member
  // must be set first, and constructing this object may write files. The parameter hides the
  // defaults() method, hence this->.
  this->defaults().registerDefaults({{kWatermarkEnabledKey, false},
                                     {kWatermarkPresetsKey, encodedDefaultWatermarkPresets()}});
}

platform::UserDefaults& VexmoraWatermarkSettings::defaults() {
  return defaults_ ? *defaults_ : platform::UserDefaults::standard();
}

bool VexmoraWatermarkSettings::isEnabled() { return defaults().boolForKey(kWatermarkEnabledKey); }
void VexmoraWatermarkSettings::setEnabled(bool enabled) { defaults().setBool(kWatermarkEnabledKey, enabled); }

// An empty result means there is no folder to use. Without createIfNeeded the path comes back even
// if nothing exists there yet, which is enough for comparing paths.
QString VexmoraWatermarkSettings::managedImageDirectory(bool createIfNeeded) {
  const QString data = platform::userDataFolder();
  if (data.isEmpty()) return {};
  const QString folder = QDir::cleanPath(data + QStringLiteral("/Watermarks"));
  if (createIfNeeded && !platform::ensureFolder(folder)) {
    platform::logLine(("创建水印资源目录失败: " + folder).toStdString());
    return {};
  }
  return folder;
}

bool VexmoraWatermarkSettings::isManagedImagePath(const QString& path) {
  if (path.isEmpty()) return false;
  const QString folder = managedImageDirectory(false);
  if (folder.isEmpty()) return false;
  // Cleaning resolves any .. in the path, so one that climbs out of the folder does not match. The
  // slash added below keeps out siblings such as Watermarks2/a.png.
  const QString candidate = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
  return candidate.startsWith(folder + QLatin1Char('/'));
}

bool VexmoraWatermarkSettings::validateImageURL(const QUrl& url, WatermarkError* error) {
  if (!url.isLocalFile()) return fail(error, 1);
  const QString path = url.toLocalFile();
  const QFileInfo info(path);
  // Only regular files: a FIFO or device would block or never end.
  if (!info.isFile()) return fail(error, 2);
  QImageReader reader(path);
  decideFormatFromContent(reader, path);
  if (!reader.canRead()) return fail(error, 2);
  int frames = reader.imageCount();
  if (frames == 0) frames = 1;  // handlers without animation report no count
  const QSize size = reader.size();
  // A file that starts like an image but whose header cannot be read is
  // damaged, not too large.
  if (!size.isValid()) return fail(error, 2);
  const int width = size.width(), height = size.height();
  const qint64 bytes = info.size();
  // An animated picture of, say, 12 frames ends here with the same code as one too large in bytes
  // or pixels. Values exactly at a limit pass.
  if (frames != 1 || bytes < 1 || bytes > kWatermarkMaxImageBytes || width < 1 || width > kWatermarkMaxImageSide ||
      height < 1 || height > kWatermarkMaxImageSide)
    return fail(error, 3);
  return true;
}

// No preset names the returned copy yet: the caller stores it through replacePresets or drops it
// with discardManagedImageAtPath, otherwise the file stays in the folder.
std::optional<QString> VexmoraWatermarkSettings::importImageAtURL(const QUrl& url, WatermarkError* error) {
  if (!validateImageURL(url, error)) return std::nullopt;
  const QString folder = managedImageDirectory(true);
  if (folder.isEmpty()) {
    fail(error, 10);
    return std::nullopt;
  }
  // Affects only the file name, as the format is read from the content: photo.PNG gives png, and a
  // missing or overlong suffix gives image.
  QString extension = QFileInfo(url.toLocalFile()).suffix().toLower();
  if (extension.isEmpty() || extension.size() > 8) extension = QStringLiteral("image");
  const QString target =
      folder + QLatin1Char('/') + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + QLatin1Char('.') + extension;
  QFile source(url.toLocalFile());
  if (!source.copy(target)) {
    fail(error, 11, source.errorString());
    return std::nullopt;
  }
  // The source may change between the first check and the copy, so the copy is checked too.
  if (!validateImageURL(QUrl::fromLocalFile(target), error)) {
    QFile::remove(target);
    return std::nullopt;
  }
  return target;
}

QImage VexmoraWatermarkSettings::newImageForPreset(const VexmoraWatermarkPreset& preset) {
  if (preset.kind != kWatermarkKindImage || !isManagedImagePath(preset.imagePath)) return {};
  // The file may have changed or vanished since the preset was stored, so the limits are checked
  // again before the pixels are decoded.
  if (!validateImageURL(QUrl::fromLocalFile(preset.imagePath))) return {};
  QImageReader reader(preset.imagePath);
  decideFormatFromContent(reader, preset.imagePath);
  return reader.read();
}

// A valid file already under fileName is kept without comparing it to the resource, so a changed
// picture needs a new fileName to replace an installed one.
QString VexmoraWatermarkSettings::builtInImagePathForResource(const QString& name, const QString& type,
                                                              const QString& fileName) {
  const QString folder = managedImageDirectory(true);
  if (folder.isEmpty() || fileName.isEmpty()) return {};
  const QString target = folder + QLatin1Char('/') + fileName;
  // Installed by an earlier run: not drawn and encoded again.
  if (QFileInfo(target).isFile() && validateImageURL(QUrl::fromLocalFile(target))) return target;
  const std::optional<QByteArray> resource = resources_(name, type);
  if (!resource) return {};
  QFile::remove(target);
  // QSaveFile puts the file in place only on commit, so an interrupted write leaves no partial
  // picture under the target name.
  QSaveFile file(target);
  QString problem;
  if (!file.open(QIODevice::WriteOnly) || file.write(*resource) != resource->size() || !file.commit()) {
    problem = file.errorString();
  } else if (WatermarkError error; !validateImageURL(QUrl::fromLocalFile(target), &error)) {
    problem = error.message;
  }
  if (problem.isEmpty()) return target;
  QFile::remove(target);
  platform::logLine(("安装内置水印资源失败: " + problem).toStdString());
  return {};
}

QList<VexmoraWatermarkPreset> VexmoraWatermarkSettings::defaultWatermarkPresets() {
  struct Row { const char* name; const char* type; const char* file; const char* id; };
  static constexpr Row kRows[] = {
      {"watermark-logo", "png", "builtin-vexmora-logo-v1.png", "default-logo"},
      {"wechat-qr", "jpg", "builtin-wechat-qr-v1.jpg", "default-wechat-qr"},
  };
  QList<VexmoraWatermarkPreset> presets;
  for (const auto& row : kRows) {
    const QString path = builtInImagePathForResource(row.name, row.type, row.file);
    if (path.isEmpty()) continue;
    VexmoraWatermarkPreset preset;
    preset.identifier = QString::fromLatin1(row.id);
    preset.kind = kWatermarkKindImage;
    preset.imagePath = path;
    presets.append(preset);
  }
  // Keeps the list from ever being empty, even when no picture could be installed.
  if (presets.isEmpty()) presets.append(VexmoraWatermarkPreset{});
  return presets;
}

QVariantMap VexmoraWatermarkSettings::storedWatermarkPreset(const VexmoraWatermarkPreset& preset,
                                                            bool alwaysPlacementZero) {
  QVariantMap map;
  map.insert("id", preset.identifier);
  map.insert("kind", qint64(preset.kind));
  // Values above INT64_MAX stay unsigned, as a signed type would make them negative; unsignedValue
  // reads both forms.
  map.insert("positions", preset.positions > uint64_t(INT64_MAX) ? QVariant(quint64(preset.positions))
                                                                 : QVariant(qint64(preset.positions)));
  // presets() consults placement only where positions is not a number.
  map.insert("placement", qint64(!alwaysPlacementZero && preset.positions == kWatermarkPositionsTiled ? 1 : 0));
  map.insert("opacity", preset.opacity);
  map.insert("text", preset.text.isNull() ? QStringLiteral("") : preset.text);
  // A text preset that still carries an old image path loses it here, except in the form used for
  // the registered defaults.
  const bool withPath = alwaysPlacementZero ? !preset.imagePath.isEmpty()
                                            : preset.kind == kWatermarkKindImage && !preset.imagePath.isEmpty();
  if (withPath) map.insert("imagePath", preset.imagePath);
  return map;
}

QVariantList VexmoraWatermarkSettings::encodedDefaultWatermarkPresets() {
  QVariantList list;
  for (const auto& preset : defaultWatermarkPresets()) list.append(storedWatermarkPreset(preset, true));
  return list;
}

bool VexmoraWatermarkSettings::isLegacyDefaultStorage(const QVariantList& stored) {
  if (stored.size() != 1 || stored[0].typeId() != QMetaType::QVariantMap) return false;
  const QVariantMap map = stored[0].toMap();
  if (stringValue(map.value("id")) != u"default-text") return false;
  if (!isNumber(map.value("kind")) || integerValue(map.value("kind")) != 0) return false;
  if (stringValue(map.value("text")) != legacyDefaultWatermarkText()) return false;
  const QVariant opacity = map.value("opacity");
  // The tolerance absorbs rounding in storage: 0.50005 still matches, 0.51 does not.
  return isNumber(opacity) && std::abs(opacity.toDouble() - 0.5) < 0.0001;
}

// Changes nothing in the stored list: entries that fail are only left out of the result. The
// result is never empty, and falling back to the defaults may install their files.
QList<VexmoraWatermarkPreset> VexmoraWatermarkSettings::presets() {
  const QVariantList stored = defaults().arrayForKey(kWatermarkPresetsKey);
  if (isLegacyDefaultStorage(stored)) return defaultWatermarkPresets();
  QList<VexmoraWatermarkPreset> result;
  for (const QVariant& element : stored) {
    if (element.typeId() != QMetaType::QVariantMap) continue;
    const QVariantMap map = element.toMap();
    const QString identifier = stringValue(map.value("id"));
    const int64_t kind = integerValue(map.value("kind"));
    const QVariant positionsValue = map.value("positions");
    const uint64_t positions = isNumber(positionsValue)
                                   ? unsignedValue(positionsValue)
                                   : (integerValue(map.value("placement")) == 1 ? kWatermarkPositionsTiled
                                                                                 : kWatermarkPositionsDefault);
    const QVariant opacityValue = map.value("opacity");
    double opacity = isNumber(opacityValue) ? opacityValue.toDouble() : 0.35;
    // The negated range also catches NaN. A bad opacity is replaced rather than costing the user
    // the preset.
    if (!(opacity >= 0 && opacity <= 1)) opacity = 0.35;
    const QString text = stringValue(map.value("text"));
    const QString imagePath = stringValue(map.value("imagePath"));
    bool accepted = !identifier.isEmpty() && (kind == 0 || kind == 1) && positionsValid(positions);
    if (accepted && kind == kWatermarkKindImage)
      accepted = isManagedImagePath(imagePath) && validateImageURL(QUrl::fromLocalFile(imagePath));
    if (accepted && kind == kWatermarkKindText)
      accepted = !text.isEmpty() && text.size() <= kWatermarkMaxTextLength && text != legacyDefaultWatermarkText();
    if (!accepted) continue;
    VexmoraWatermarkPreset preset;
    preset.identifier = identifier;
    preset.kind = kind;
    preset.positions = positions;
    preset.opacity = opacity;
    preset.text = text.isEmpty() ? QStringLiteral("Vexmora") : text;
    preset.imagePath = imagePath;
    result.append(preset);
    if (result.size() == kWatermarkMaxPresets) break;
  }
  if (result.isEmpty()) return defaultWatermarkPresets();
  return result;
}

// Nothing is stored unless each preset passes, but the caller's list may already hold trimmed
// texts when a later preset fails.
bool VexmoraWatermarkSettings::replacePresets(QList<VexmoraWatermarkPreset>& presets, WatermarkError* error) {
  if (presets.size() < 1 || presets.size() > kWatermarkMaxPresets) return fail(error, 4);
  QSet<QString> oldImages, newImages;
  // Collected before the new list is stored, since presets() reads from storage.
  for (const auto& preset : this->presets())
    if (preset.kind == kWatermarkKindImage && !preset.imagePath.isEmpty()) oldImages.insert(preset.imagePath);
  QVariantList encoded;
  for (auto& preset : presets) {
    if (preset.identifier.isEmpty()) return fail(error, 5);
    if (preset.kind == kWatermarkKindText) {
      const QString trimmed = preset.text.trimmed();
      // QString counts UTF-16 units, so many emoji use up two of the allowed characters.
      if (trimmed.isEmpty() || trimmed.size() > kWatermarkMaxTextLength) return fail(error, 6);
      preset.text = trimmed;
    } else if (preset.kind == kWatermarkKindImage) {
      if (!isManagedImagePath(preset.imagePath)) return fail(error, 7);
      if (!validateImageURL(QUrl::fromLocalFile(preset.imagePath), error)) return false;
      newImages.insert(preset.imagePath);
    } else {
      return fail(error, 8);
    }
    if (!positionsValid(preset.positions)) return fail(error, 9);
    if (!(preset.opacity >= 0 && preset.opacity <= 1)) return fail(error, 12);
    encoded.append(storedWatermarkPreset(preset));
  }
  defaults().setObject(kWatermarkPresetsKey, encoded);
  // Must follow setObject, because discarding keeps any image the stored presets still name. With
  // A and B before and B and C now, only A is removed.
  for (const QString& path : oldImages)
    if (!newImages.contains(path)) discardManagedImageAtPath(path);
  return true;
}

void VexmoraWatermarkSettings::discardManagedImageAtPath(const QString& path) {
  if (!isManagedImagePath(path)) return;
  // Two presets may share one file, so it goes only when no current preset names it.
  for (const auto& preset : presets())
    if (preset.imagePath == path) return;
  QFile file(path);
  // A file that is already gone counts as done, and a failed removal is only logged, so the stored
  // presets stand either way.
  if (!file.exists()) return;
  if (!file.remove()) platform::logLine(("清理未使用水印图片失败: " + file.errorString()).toStdString());
}

}  // namespace vex::toolbar
