#pragma once
// The drawing of the colour HUD: the magnified 15 x 15 sample with a
// crosshair around the centre pixel, and the RGB, hexadecimal and position
// lines underneath, the copied line marked with a check.

#include "capture/recognition/color_picker_hud_logic.h"

#include <QImage>
#include <QString>
#include <QWidget>

#include <cstdint>

namespace vex::capture {

class VexmoraColorPickerView final : public QWidget {
 public:
  explicit VexmoraColorPickerView(QWidget* parent = nullptr);

  // value = R | G << 8 | B << 16 of the centre pixel.
  void updateSampleImage(const QImage& image, const QString& hexText, const QString& rgbText,
                         const QString& positionText, uint32_t value);

  const QImage& sampleImage() const { return sampleImage_; }
  const QString& hexText() const { return hexText_; }
  const QString& rgbText() const { return rgbText_; }
  const QString& positionText() const { return positionText_; }
  HudRgb sampleColor() const { return sample_; }

  // 0 none, 1 the hexadecimal line was copied, 2 the RGB line.
  int64_t feedback() const { return feedback_; }
  void setFeedback(int64_t feedback);
  int64_t toneLevel() const { return toneLevel_; }
  void setToneLevel(int64_t level);
  // Forgets the sample so nothing is drawn.
  void clearSample();

  // The three lines as drawn, with the check mark on the copied one.
  QString shownHexText() const;
  QString shownRgbText() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage sampleImage_;
  QString hexText_, rgbText_, positionText_;
  HudRgb sample_;
  int64_t feedback_ = 0;
  int64_t toneLevel_ = 0;
};

}  // namespace vex::capture
