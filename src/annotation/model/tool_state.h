#pragma once
// The tool state a capture view keeps for drawing new items, with the values a
// new capture starts from (the toolbar-preferences file then overrides the
// persisted styles).

#include <QString>
#include <cstdint>

#include "annotation/model/annotation_item.h"
#include "annotation/model/toolbar_action.h"

namespace vex::annotation {

struct ToolState {
  int activeTool = kToolNone;
  int mosaicMode = 0;       // 0 pixel smear, 1 pixel box, 2 smart-removal smear, 3 smart-removal box
  int mosaicPattern = 0;    // 0 pixelation, 1..5 pattern mosaics
  uint32_t mosaicColorMask = 511;
  uint32_t currentMosaicSeed = 1;
  double arrowStrokeWidth = 3;
  double lineStrokeWidth = 3;
  double brushStrokeWidth = 3;
  double mosaicBrushDiameter = 28;
  double frameStrokeWidth = 3;
  double frameCornerRadius = 8;
  double eraserDiameter = 24;
  double textFontSize = 18;
  double stickerOpacity = 1.0;
  double annotationOpacity = 1.0;
  double spotlightOpacity = 0.7;
  int stepBadgeShape = 0;
  double stepBadgeSize = 24;
  int arrowStyle = 0;
  int lineStyle = 0;
  int frameStyle = 0;
  int ellipseStyle = 0;
  uint32_t annotationColor = kDefaultAnnotationColor;
  QString textFontFamily;
  bool textBold = false;
  bool textItalic = false;
  qint64 preferredStickerIndex = 0;
  int shellStyle = 0;
  // The toolbar's highlighted action (Eraser, Watermark, Shell, a tool's
  // button, ...; None for none) and the eraser button's mode (0 the plain
  // eraser, 1 smart removal by smear, 2 by box). The toolbar draws both from
  // here.
  ToolbarActionId activeAction = ToolbarActionId::None;
  int eraserMode = 0;
};

}  // namespace vex::annotation
