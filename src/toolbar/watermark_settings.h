#pragma once
// The personal watermark store: the on/off switch and an ordered list of 1 to
// 6 presets in the user defaults, the two built-in image presets, and the
// folder of managed watermark images ($XDG_DATA_HOME/Vexmora/Watermarks).
// Every image a preset shows is a copy the store made and validated.
//
// Every read of `presets` re-reads and re-validates the user defaults and
// the image files: a deleted or damaged managed image drops its preset at
// once, and an empty result brings back the defaults. The store never writes
// back what it read. Main thread only (the shared instance is created once,
// safely against concurrent first use).

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <optional>

#include "annotation/model/watermark_preset.h"

namespace vex::platform {
class UserDefaults;
}

namespace vex::toolbar {

// The toolbar edits the presets that annotation draws.
using annotation::VexmoraWatermarkPreset;
using annotation::kWatermarkKindImage;
using annotation::kWatermarkKindText;
using annotation::kWatermarkPositionsDefault;
using annotation::kWatermarkPositionsTiled;

inline constexpr char kWatermarkEnabledKey[] = "WatermarkEnabled";
inline constexpr char kWatermarkPresetsKey[] = "WatermarkPresets";
inline constexpr char kWatermarkErrorDomain[] = "com.vexmora.Vexmora.watermark";
inline constexpr int kWatermarkMaxPresets = 6;
inline constexpr int kWatermarkMaxTextLength = 64;
inline constexpr qint64 kWatermarkMaxImageBytes = 5242880;
inline constexpr int kWatermarkMaxImageSide = 4096;

// The text of the former built-in text preset: dropped wherever it is stored.
QString legacyDefaultWatermarkText();

// domain kWatermarkErrorDomain; the message is the Chinese text, passed
// through localizedText by whoever shows it.
struct WatermarkError {
  QString domain;
  int code = 0;
  QString message;
};

class VexmoraWatermarkSettings {
 public:
  // The bytes of a built-in image resource ("watermark-logo"/"png",
  // "wechat-qr"/"jpg"), or nothing when there is none.
  using ResourceProvider = std::function<std::optional<QByteArray>(const QString& name, const QString& type)>;

  static VexmoraWatermarkSettings& sharedSettings();

  // Registers the defaults {WatermarkEnabled: NO, WatermarkPresets: the
  // encoded defaults}, which installs the built-in images.
  explicit VexmoraWatermarkSettings(ResourceProvider resources = {}, platform::UserDefaults* defaults = nullptr);

  bool isEnabled();
  void setEnabled(bool enabled);

  QList<VexmoraWatermarkPreset> presets();
  // Validates and stores the list; text presets get their trimmed text (the
  // caller's presets change). Unused managed images are deleted afterwards.
  bool replacePresets(QList<VexmoraWatermarkPreset>& presets, WatermarkError* error = nullptr);
  // A new managed copy of the image, or nothing (codes 1-3, 10, 11).
  std::optional<QString> importImageAtURL(const QUrl& url, WatermarkError* error = nullptr);
  bool validateImageURL(const QUrl& url, WatermarkError* error = nullptr);
  // The first frame of a valid managed image preset; a null image otherwise.
  QImage newImageForPreset(const VexmoraWatermarkPreset& preset);
  void discardManagedImageAtPath(const QString& path);
  // Empty when the folder cannot be located or created.
  QString managedImageDirectory(bool createIfNeeded);
  bool isManagedImagePath(const QString& path);

  QList<VexmoraWatermarkPreset> defaultWatermarkPresets();
  QVariantList encodedDefaultWatermarkPresets();
  static bool isLegacyDefaultStorage(const QVariantList& stored);
  // The managed copy of a built-in image, installed on first need; empty on failure.
  QString builtInImagePathForResource(const QString& name, const QString& type, const QString& fileName);

  // One preset as its stored dictionary.
  static QVariantMap storedWatermarkPreset(const VexmoraWatermarkPreset& preset, bool alwaysPlacementZero = false);

 private:
  platform::UserDefaults& defaults();

  ResourceProvider resources_;
  platform::UserDefaults* defaults_;
};

}  // namespace vex::toolbar
