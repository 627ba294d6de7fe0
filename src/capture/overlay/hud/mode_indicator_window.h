#pragma once
// The small heads-up display in which a capture tells the user what just
// changed: a toast (one line, kept 1.5 s, faded over 0.22 s), a selection list
// (kept until replaced) and the toolbar usage guide (kept; a toast over it
// hands the screen back to it when it fades).
//
// A frameless, stay-on-top window that never takes the focus and lets the
// mouse through to the capture window beneath. X servers without a compositor
// show no transparency, so the rounded badge is cut out by a shape mask.
//
// Delayed fades carry the generation of the show that scheduled them; every
// show and hideImmediately moves it on, which cancels them. No timer is kept.

#include "capture/overlay/hud/mode_indicator_layout.h"
#include "capture/overlay/hud/capture_window_levels.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <functional>

#include <QImage>

#include "platform/windows/window_stacking_order.h"
#include <optional>

class QScreen;
class QVariantAnimation;

namespace vex::capture {

// Window flags of the HUD windows over a capture: above everything, outside
// the window manager, never focused, never taking the pointer.
inline constexpr Qt::WindowFlags kCaptureHudWindowFlags =
    Qt::Tool | Qt::WindowDoesNotAcceptFocus | Qt::WindowTransparentForInput;
// The HUDs over a capture (mode indicator, colour HUD) are passive hints: in
// front of the capture windows, behind every control.
inline constexpr int kCaptureHudWindowLevel = kCaptureHintLevel;
// The widget attributes that go with them (shown without activation, see-through).
void configureCaptureHudWidget(QWidget& hud);

class ModeIndicatorWindow final : public QWidget {
 public:
  static constexpr int kToastMilliseconds = 1500;
  static constexpr int kFadeMilliseconds = 220;

  // The screen given (the primary screen while it is null). Nothing is shown.
  explicit ModeIndicatorWindow(QScreen* screen = nullptr);
  ~ModeIndicatorWindow() override;

  // A toast of the Chinese UI text, shown in the UI language.
  void showText(const QString& text);
  void showCompactText(const QString& text);
  void showText(const QString& text, double width, double height, double cornerRadius);
  // A toast that must be read (why something failed): as wide as its text
  // (wrapped past most of the screen's width) and kept longer, the longer
  // the text is.
  void showNotice(const QString& text);
  // Hides instead when the list is empty or the index is past its end.
  void showSelectionItems(const QStringList& items, uint64_t selectedIndex);
  // Hides instead when there are no descriptions.
  void showToolbarUsageDescriptions(const QStringList& descriptions, const QStringList& shortcuts);
  void fadeOut();
  void hideImmediately();
  // What the usage guide must not cover; a guide up is placed again at once.
  void setUsageGuideSurroundings(const UsageGuideSurroundings& around);
  // The selection's marks alone, as the selection changes; the guide moves
  // (or hides) only when its place is no longer free or a better one is.
  void setSelectionMarks(const std::vector<QRectF>& marks);
  // What is on screen under a rectangle of Qt global coordinates, for an X
  // server without a compositor, which shows no translucency: the badge is
  // drawn over that picture instead. A null image: none (a compositor blends).
  using Backdrop = std::function<QImage(const QRect&)>;
  void setBackdrop(Backdrop backdrop);
  // The picture the badge is drawn over now; null without a backdrop.
  const QImage& backdropImage() const { return backdropImage_; }

  // Shown only by its own messages; a show by anyone else is refused.
  void setVisible(bool visible) override;

  uint64_t generation() const { return generation_; }
  bool onScreen() const { return onScreen_; }
  double badgeOpacity() const { return badgeOpacity_; }
  QScreen* targetScreen() const { return targetScreen_; }
  // The toast's text as shown; empty while the text layer is hidden.
  QString displayedText() const { return textHidden_ ? QString() : text_; }
  // A notice's lines as drawn and their font's pixel size.
  const QStringList& noticeLines() const { return noticeLines_; }
  double noticeFontSize() const { return noticeFontSize_; }
  const std::vector<ModeIndicatorLayer>& usageLayers() const { return layout_.layers; }
  const std::optional<QStringList>& persistentDescriptions() const { return persistentDescriptions_; }
  const std::optional<QStringList>& persistentShortcuts() const { return persistentShortcuts_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  // Hidden by anyone else (a capture clearing the screen of our windows),
  // its message is over.
  void hideEvent(QHideEvent* event) override;

 private:
  // The guide up is laid out again where it covers none of our controls.
  void placeGuideAgain();
  // Whether the guide on screen keeps its place among the surroundings now.
  bool guideStaysWhereItIs();
  // A toast or list up moves off a control that showed or moved under it.
  void placeAgain();
  // Moves a toast or list off our controls; false (and hidden) where every
  // place covers one.
  bool placeClearOfControls(ModeIndicatorLayout& layout);
  // Hidden at once; the guide's rows are kept to come back after a toast.
  void hideKeepingGuide();
  // Ends any pending fade and orders the window out.
  void hideNow();
  void hideItself();
  // Shows the guide kept under a toast again; false when none is kept.
  bool showKeptGuide();
  QScreen* hudScreen() const;
  void applyLayout(const ModeIndicatorLayout& layout);
  void orderFront();
  void stopFade();
  void showToast(const QString& text, double width, double height, double cornerRadius, int milliseconds,
                 bool wraps);
  // Takes the picture under the window's place again (with a backdrop).
  void refreshBackdrop();

  QPointer<QScreen> targetScreen_;
  ModeIndicatorLayout layout_;
  QString text_;
  bool textHidden_ = false;
  bool textWraps_ = false;  // a notice: its lines as fitted
  QStringList noticeLines_;
  double noticeFontSize_ = 15;
  double badgeOpacity_ = 0;
  bool onScreen_ = false;
  bool showingItself_ = false;
  bool hidingItself_ = false;
  uint64_t generation_ = 0;
  // A toast's fade, started once it is first painted.
  struct PendingFade {
    uint64_t generation = 0;
    int milliseconds = 0;
  };
  std::optional<PendingFade> pendingFade_;
  void startPendingFade();
  std::optional<QStringList> persistentDescriptions_;
  std::optional<QStringList> persistentShortcuts_;
  UsageGuideSurroundings guideSurroundings_;
  QRectF centredOn_;  // the frame a toast or list is centred on
  bool guideUp_ = false;  // the last show was the guide's
  QVariantAnimation* fade_ = nullptr;
  Backdrop backdrop_;
  QImage backdropImage_;
  bool backdropPending_ = false;
};

}  // namespace vex::capture
