/*
 * Runs the colour HUD window: it cuts a 15 x 15 sample out of a snapshot, reads the centre colour,
 * hands image and texts to the view and places the window beside the pointer. onScreen_ records
 * that the HUD is wanted, while its visibility also depends on finding a free place. The copy key
 * and the Shift-wheel work only between a successful show and the next hideImmediately. A shared
 * owner pointer names one HUD at a time, and the helpers at the end decide whether the usage guide
 * appears.
 */
#include "capture/recognition/color_picker_hud_window.h"

#include "capture/overlay/hud/capture_window_roles.h"

#include "capture/recognition/color_picker_hud_view.h"
#include "capture/overlay/hud/mode_indicator_window.h"
#include "platform/data/user_defaults.h"
#include "platform/screen/coordinate_spaces.h"
#include "platform/windows/window_stacking.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QScreen>
#include <QTimer>
#include <QWheelEvent>

#include <chrono>
#include <cmath>

namespace vex::capture {
namespace {

// The pointer does not own the window and turns null by itself when the window is destroyed.
QPointer<ColorPickerHudWindow>& hudOwner() {
  static QPointer<ColorPickerHudWindow> owner;
  return owner;
}

HudRect hudRect(const QRectF& r) { return {r.x(), r.y(), r.width(), r.height()}; }

// Rounds and limits as colorPixelPositionForPoint does, so the centre pixel lies inside the counts
// used for sampling.
int pixelCount(double points, double scale) {
  const double count = std::round(points * scale);
  return count >= 1 && count < 1e9 ? int(count) : 0;
}

}  // namespace

HudRgb unpremultipliedRgb(const QImage& image, int x, int y) {
  if (image.isNull() || !image.valid(x, y)) return {};
  QRgb value = image.pixel(x, y);
  if (qAlpha(value) == 0) return {};  // nothing there: black
  // Premultiplied channels are scaled down by alpha: a stored 100 at alpha 128 stands for about
  // 199.
  if (image.pixelFormat().premultiplied() == QPixelFormat::Premultiplied) value = qUnpremultiply(value);
  return {uint8_t(qRed(value)), uint8_t(qGreen(value)), uint8_t(qBlue(value))};
}

// Walks the 15 x 15 screen pixels around the point and copies the matching snapshot pixel for
// each. Cells beyond the screen stay transparent: with the centre at column 0, the first seven
// columns are left empty. A null snapshot gives a null image, which showWithSampleImage answers by
// hiding the HUD.
QImage copySnapshotSample(const QImage& snapshot, QPointF p, const QRectF& screenFrame, double backingScale) {
  if (snapshot.isNull()) return {};
  const double s = effectiveBackingScale(backingScale);
  const HudPixel centre = colorPixelPositionForPoint({p.x(), p.y()}, hudRect(screenFrame), s);
  const int screenColumns = pixelCount(screenFrame.width(), s), screenRows = pixelCount(screenFrame.height(), s);
  QImage sample(kColorSampleSize, kColorSampleSize, QImage::Format_RGBA8888_Premultiplied);
  sample.fill(Qt::transparent);
  if (screenColumns < 1 || screenRows < 1) return sample;
  for (int dy = 0; dy < kColorSampleSize; ++dy) {
    const int row = centre.row + dy - kColorSampleCentre;
    if (row < 0 || row >= screenRows) continue;
    // The snapshot may differ in resolution from the screen: with 1800 screen rows and 900
    // snapshot rows, row 1001 reads row 500. The 64-bit product avoids overflow.
    const int sourceRow = int(int64_t(row) * snapshot.height() / screenRows);
    for (int dx = 0; dx < kColorSampleSize; ++dx) {
      const int column = centre.column + dx - kColorSampleCentre;
      if (column < 0 || column >= screenColumns) continue;
      const int sourceColumn = int(int64_t(column) * snapshot.width() / screenColumns);
      sample.setPixelColor(dx, dy, snapshot.pixelColor(sourceColumn, sourceRow));
    }
  }
  return sample;
}

QRectF screenFrameInScreenPoints(const QScreen* screen) {
  if (!screen) return {};
  return vex::platform::qtGlobalToScreenRect(QRectF(screen->geometry()));
}

ColorPickerHudWindow::ColorPickerHudWindow(QScreen* screen)
    : QWidget(nullptr, kCaptureHudWindowFlags),
      targetScreen_(screen) {
  configureCaptureHudWidget(*this);
  platform::WindowStacking::instance().keepAtLevel(this, kCaptureHudWindowLevel);
  // Beside the pointer where it covers neither a control nor the usage guide.
  CaptureWindows::instance().addHint(this, CaptureWindows::HintRank::Pointer, [this] {
    // Repeats the placement with the last anchor, and only while the HUD is wanted.
    if (onScreen_) updatePositionForAnchor(anchor_, targetScreen_);
  });
  setFixedSize(int(kColorHudWidth), int(kColorHudHeight));
  view_ = new VexmoraColorPickerView(this);
  view_->move(0, 0);
  // No compositor on a bare X server: the rounded corners are cut out.
  QPainterPath badge;
  badge.addRoundedRect(QRectF(0, 0, kColorHudWidth, kColorHudHeight), 10, 10);
  setMask(QRegion(badge.toFillPolygon().toPolygon()));
  QScreen* s = hudScreen(nullptr);
  if (s) {
    setScreen(s);
    // At the screen's lower-left corner until the first sample places it.
    const QRect g = s->geometry();
    // QRect::bottom() is the last row inside the rectangle, hence the + 1: a 900-high screen at 0
    // gives 899 + 1 - 218 = 682.
    move(g.left(), g.bottom() + 1 - int(kColorHudHeight));
  }
}

ColorPickerHudWindow::~ColorPickerHudWindow() = default;

QScreen* ColorPickerHudWindow::hudScreen(QScreen* preferred) const {
  if (preferred) return preferred;
  return targetScreen_ ? targetScreen_.data() : QGuiApplication::primaryScreen();
}

// Scales the image to 15 x 15 by nearest pixel and reports its centre colour through rgb. With a
// null image or a null rgb it returns nothing and writes nothing.
std::optional<QImage> ColorPickerHudWindow::copyNormalizedSample(const QImage& image, HudRgb* rgb) {
  if (image.isNull() || !rgb) return std::nullopt;
  QImage sample(kColorSampleSize, kColorSampleSize, QImage::Format_RGBA8888_Premultiplied);
  sample.fill(Qt::transparent);
  QImage source = image;
  source.setDevicePixelRatio(1.0);
  {
    // The enclosing block ends the painter before the sample's pixels are read.
    QPainter painter(&sample);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(QRect(0, 0, kColorSampleSize, kColorSampleSize), source);
  }
  *rgb = unpremultipliedRgb(sample, kColorSampleCentre, kColorSampleCentre);
  return sample;
}

// Each failure hides the HUD and returns false. True means that the HUD holds a colour and is
// wanted; the window can still be hidden for lack of a free place.
bool ColorPickerHudWindow::showWithSampleImage(const QImage& sampleImage, QPointF anchor, QScreen* screen) {
  HudRgb rgb;
  const std::optional<QImage> sample = copyNormalizedSample(sampleImage, &rgb);
  if (!sample) {
    hideImmediately();
    return false;
  }
  const std::string hex = colorHexText(rgb), rgbText = colorRgbText(rgb);
  if (hex.size() != 7 || rgbText.empty() || rgbText.size() > 31) {
    hideImmediately();
    return false;
  }
  QScreen* s = screen ? screen : QGuiApplication::primaryScreen();
  if (!s) {
    hideImmediately();
    return false;
  }
  const HudPixel pixel = colorPixelPositionForPoint({anchor.x(), anchor.y()}, hudRect(screenFrameInScreenPoints(s)),
                                                    s->devicePixelRatio());
  view_->updateSampleImage(*sample, QString::fromStdString(hex), QString::fromStdString(rgbText),
                           QString::fromStdString(colorPositionText(pixel)),
                           uint32_t(rgb.red) | uint32_t(rgb.green) << 8 | uint32_t(rgb.blue) << 16);
  hasColor_ = true;
  if (s != targetScreen_) {
    targetScreen_ = s;
    setScreen(s);
  }
  // Must be set before the placement call, which shows the window only when this is true.
  onScreen_ = true;
  updatePositionForAnchor(anchor, s);
  return true;
}

bool ColorPickerHudWindow::showForSnapshot(const QImage& snapshot, QPointF anchor, QScreen* screen) {
  QScreen* s = screen ? screen : QGuiApplication::primaryScreen();
  if (!s) {
    hideImmediately();
    return false;
  }
  const QImage sample = copySnapshotSample(snapshot, anchor, screenFrameInScreenPoints(s), s->devicePixelRatio());
  return showWithSampleImage(sample, anchor, s);
}

// Keeps the anchor for later repeats, takes the first free place and brings visibility in line
// with it. The move comes before show(), so the window does not appear at its former place first.
void ColorPickerHudWindow::updatePositionForAnchor(QPointF anchor, QScreen* screen) {
  QScreen* s = hudScreen(screen);
  if (!s) return;
  anchor_ = anchor;
  std::vector<QRectF> places;
  for (const HudPoint& origin : colorHudOriginsForAnchor({anchor.x(), anchor.y()}, hudRect(screenFrameInScreenPoints(s))))
    places.push_back(vex::platform::screenRectToQtGlobal(QRectF(origin.x, origin.y, kColorHudWidth, kColorHudHeight)));
  // Where every place beside the pointer covers another window of ours, the
  // HUD stays away until the pointer moves on.
  const std::optional<QRectF> place =
      firstFreePlace(places, QRectF(s->geometry()), CaptureWindows::instance().takenBefore(this));
  if (place) move(qRound(place->left()), qRound(place->top()));
  // With no free place the window hides but onScreen_ stays set, so the copy key still works and a
  // later placement can bring the HUD back.
  const bool shows = onScreen_ && place;
  if (shows && !isVisible()) {
    show();
    raise();
  } else if (!shows && isVisible()) {
    hide();
  }
}

uint64_t ColorPickerHudWindow::uptimeMilliseconds() {
  using namespace std::chrono;
  // A steady clock, so a change of the system time cannot stretch or shorten the double-press
  // interval.
  const auto since = steady_clock::now().time_since_epoch();
  return uint64_t(std::llround(duration<double, std::milli>(since).count()));
}

bool ColorPickerHudWindow::handleCopyKey() { return handleCopyKey(uptimeMilliseconds()); }

bool ColorPickerHudWindow::handleCopyKey(uint64_t now) {
  if (!onScreen_ || !hasColor_) return false;
  // A second press clears the pending tick: presses at 1000, 1300 and 1400 ms copy hexadecimal,
  // RGB and hexadecimal again.
  const bool second = isSecondCopyPress(lastCopyKeyTick_, now);
  const QString text = second ? view_->rgbText() : view_->hexText();
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (!clipboard) return false;
  clipboard->clear(QClipboard::Clipboard);
  clipboard->setText(text, QClipboard::Clipboard);
  // Reading the text back detects a write that did not take; the pending press and the check mark
  // then stay as they were.
  const bool written = clipboard->text(QClipboard::Clipboard) == text;
  if (!written) return false;
  // 0 means "no first press pending", so a clock reading of 0 counts as 1.
  lastCopyKeyTick_ = second ? 0 : (now == 0 ? 1 : now);
  view_->setFeedback(second ? 2 : 1);
  // Each copy and each hide makes older timers stale. After copies at 1000 and 1300 ms the first
  // timer fires at about 2500, sees a newer number and leaves the second mark for its own timer.
  const uint64_t generation = ++feedbackGeneration_;
  QPointer<ColorPickerHudWindow> self = this;
  QTimer::singleShot(kColorCopyFeedbackMilliseconds, this, [self, generation] {
    if (!self || self->feedbackGeneration_ != generation) return;
    self->view_->setFeedback(0);
  });
  return true;
}

bool ColorPickerHudWindow::handleAppearanceScrollEvent(const ToneScrollEvent& event) {
  if (!onScreen_ || !hasColor_) return false;
  const int64_t before = tone_.toneLevel;
  const bool consumed = applyToneScroll(tone_, event);
  if (tone_.toneLevel != before) {
    view_->setToneLevel(tone_.toneLevel);
    view_->repaint();
  }
  return consumed;
}

bool ColorPickerHudWindow::handleAppearanceScrollEvent(const QWheelEvent* event) {
  if (!onScreen_ || !hasColor_ || !event) return false;
  ToneScrollEvent e;
  e.shift = event->modifiers().testFlag(Qt::ShiftModifier);
  e.momentum = event->phase() == Qt::ScrollMomentum;
  e.endedOrCancelled = event->phase() == Qt::ScrollEnd;
  // Touchpads report pixel deltas; wheels report eighths of a degree, 120 a notch.
  e.precise = !event->pixelDelta().isNull();
  const QPointF lines = QPointF(event->angleDelta()) / 120.0;
  e.deltaY = lines.y();
  e.deltaX = lines.x();
  e.scrollingDeltaY = e.precise ? event->pixelDelta().y() : lines.y();
  e.scrollingDeltaX = e.precise ? event->pixelDelta().x() : lines.x();
  return handleAppearanceScrollEvent(e);
}

// Drops what belongs to this showing: the pending press, the feedback and its timer, the fraction
// of a tone step and the sample. The tone level is kept for the next showing.
void ColorPickerHudWindow::hideImmediately() {
  ++feedbackGeneration_;
  lastCopyKeyTick_ = 0;
  tone_.accumulator = 0;
  hasColor_ = false;
  view_->clearSample();
  onScreen_ = false;
  if (isVisible()) hide();
}

int64_t ColorPickerHudWindow::feedback() const { return view_->feedback(); }
QString ColorPickerHudWindow::hexText() const { return view_->hexText(); }
QString ColorPickerHudWindow::rgbText() const { return view_->rgbText(); }
QString ColorPickerHudWindow::positionText() const { return view_->positionText(); }

// The former owner is hidden before it is replaced. Taking ownership again changes nothing, and
// null hides the owner and leaves none.
void ColorPickerHudOwner::takeOwnership(ColorPickerHudWindow* hud) {
  QPointer<ColorPickerHudWindow>& owner = hudOwner();
  if (owner && owner != hud) owner->hideImmediately();
  owner = hud;
}

void ColorPickerHudOwner::releaseOwnership(ColorPickerHudWindow* hud) {
  QPointer<ColorPickerHudWindow>& owner = hudOwner();
  // Only the current owner can let go, so a late call from a replaced HUD does not drop its
  // successor.
  if (owner == hud) owner = nullptr;
}

ColorPickerHudWindow* ColorPickerHudOwner::owner() { return hudOwner(); }

// Each description is paired with a key, so lists of different lengths show no guide.
bool initialShortcutGuideShows(bool guideEnabled, const QStringList& descriptions, const QStringList& keys) {
  return guideEnabled && !descriptions.isEmpty() && descriptions.size() == keys.size();
}

void showInitialShortcutHud(ModeIndicatorWindow* existingIndicator,
                            const std::function<ModeIndicatorWindow*()>& makeIndicator,
                            const QStringList& descriptions, const QStringList& keys) {
  const bool enabled = vex::platform::UserDefaults::standard().boolForKey(QStringLiteral("ToolbarUsageGuideEnabled"));
  if (!initialShortcutGuideShows(enabled, descriptions, keys)) {
    if (existingIndicator) existingIndicator->hideImmediately();
    return;
  }
  // makeIndicator runs only when the guide is to show and no indicator exists; an empty function
  // or a null result shows nothing.
  ModeIndicatorWindow* indicator = existingIndicator ? existingIndicator : (makeIndicator ? makeIndicator() : nullptr);
  if (indicator) indicator->showToolbarUsageDescriptions(descriptions, keys);
}

}  // namespace vex::capture
