#pragma once
// Cards: pictures drawn from a pin's content. The colour card shows a swatch
// and the colour in nine notations. Card sizes are in points and are drawn
// at a scale (pixels per point) capped so that no bitmap grows too large.

#include "history/content/pin_content.h"

#include <QImage>
#include <QRectF>

#include <functional>

class QPainter;

namespace vex::pins {

using history::VexmoraPinContentData;

// The bitmap scale for a card of w x h points: at most 3 and within the
// bitmap caps, at least 1; none when the card cannot be drawn at all.
std::optional<double> cardScale(double widthPoints, double heightPoints, double requestedScale);
// Draws a card: the callback gets a painter in points (y down) and the card's rectangle.
QImage renderCardImage(const std::function<void(QPainter&, const QRectF&)>& draw, double widthPoints,
                       double heightPoints, double scale);
// The colour card of kind-1 content: 560 x (156 + 32 n) points.
QImage renderColorPinCard(const VexmoraPinContentData& content, double scale);

// The file-list card's scale: like cardScale, but a card whose rounded-up
// bitmap would pass the pixel cap is drawn at the largest scale that fits
// (at least 1) instead of not at all.
std::optional<double> fileListCardScale(double widthPoints, double heightPoints, double requestedScale);
// The file-list card of kind-3 content: 760 x (104 + 68 n) points, a title,
// and per file its icon, name, and size with the whole path.
QImage renderFileListPinCard(const VexmoraPinContentData& content, double scale);
// The card's title: how many files it lists, in the UI language.
QString fileListHeading(int count);
// A byte count as the desktop's file managers show it ("12.3 kB"); folders
// and unknown sizes by their words.
QString fileSizeText(qint64 size);
// The icons of a file list, made on the main thread (the desktop's icon
// provider is not thread-safe); a file without one keeps a null image.
void fillFilePinIcons(VexmoraPinContentData& content, double scale);

}  // namespace vex::pins
