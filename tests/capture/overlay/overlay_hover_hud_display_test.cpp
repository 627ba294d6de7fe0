// The hover highlight and the colour HUD of a capture for real on Xvfb: a
// window of another process lies at a known rectangle; the real pointer
// (xdotool) moves over it in a capture window, the window and then the
// interface element under the pointer are highlighted, and a click without a
// drag selects exactly that rectangle. The colour HUD follows the pointer
// with the frozen snapshot's colour, copies it, and moves by arrow-key nudges.
#include "capture/recognition/color_picker_hud_collaborator.h"
#include "capture/recognition/color_picker_hud_window.h"
#include "capture/recognition/hover_recognition_collaborator.h"
#include "capture/overlay/overlay_seams.h"
#include "capture/overlay/overlay_view.h"
#include "capture/overlay/overlay_window.h"
#include "capture/overlay/hud/mode_indicator_window.h"
#include "platform/data/user_defaults.h"
#include "platform/desktop/accessibility_elements.h"
#include "platform/screen/coordinate_spaces.h"
#include "support/qt_app_fixture.h"
#include "support/x11_key_driver.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QWheelEvent>
#include <QWindow>
#include <gtest/gtest.h>

#include <utility>
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <unistd.h>
#include "support/slowness.h"
#include "support/edit_session_test_access.h"

namespace overlay_hover_hud_display_test {

namespace {

// Started as a helper (the variable names the rectangle), this program only
// shows one plain X window of its own process there and waits to be killed.
const int helperWindowProcess = [] {
  const char* rectangle = std::getenv("VEX_HOVER_TEST_WINDOW");
  if (!rectangle) return 0;
  int x = 0, y = 0, w = 0, h = 0;
  if (std::sscanf(rectangle, "%d,%d,%d,%d", &x, &y, &w, &h) != 4) _exit(2);
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(c)) _exit(3);
  xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  const xcb_window_t window = xcb_generate_id(c);
  const uint32_t values[] = {0x00336699u, 1u};
  xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, int16_t(x), int16_t(y), uint16_t(w),
                    uint16_t(h), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                    XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
  const char* name = "_NET_WM_PID";
  auto* atom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
  const uint32_t pid = uint32_t(getpid());
  if (atom) xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, atom->atom, XCB_ATOM_CARDINAL, 32, 1, &pid);
  std::free(atom);
  const char cls[] = "hoverhelper\0HoverHelper";
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, sizeof(cls), cls);
  xcb_map_window(c, window);
  std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));  // round trip: mapped
  std::printf("ready\n");
  std::fflush(stdout);
  while (xcb_generic_event_t* event = xcb_wait_for_event(c)) std::free(event);
  _exit(0);
}();

}  // namespace

}  // namespace overlay_hover_hud_display_test

namespace vex::capture {
namespace overlay_hover_hud_display_test {
namespace {

using platform::AccessibleElementRef;
using test::waitUntil;

// A small accessibility tree for the helper's window: a toolbar with one button.
class FakeElement : public platform::AccessibleElement {
 public:
  FakeElement(std::string role, platform::AccessibleFrame frame, int32_t pid) : role_(std::move(role)), frame_(frame), pid_(pid) {}
  std::string identity() const override { return role_ + std::to_string(frame_.x); }
  int32_t processIdentifier() override { return pid_; }
  std::optional<platform::AccessibleAttributes> attributes() override {
    platform::AccessibleAttributes a;
    a.role = role_;
    a.frame = frame_;
    return a;
  }
  std::vector<std::string> actionNames() override {
    return role_ == "AXButton" ? std::vector<std::string>{"AXPress"} : std::vector<std::string>{};
  }
  AccessibleElementRef parent() override { return parent_.lock(); }
  std::vector<AccessibleElementRef> children() override { return children_; }
  bool contains(double x, double y) const {
    return x >= frame_.x && y >= frame_.y && x <= frame_.x + frame_.width && y <= frame_.y + frame_.height;
  }

  std::weak_ptr<AccessibleElement> parent_;
  std::vector<AccessibleElementRef> children_;

 private:
  std::string role_;
  platform::AccessibleFrame frame_;
  int32_t pid_;
};

class HelperAccessibility : public platform::AccessibilityService {
 public:
  HelperAccessibility(int32_t pid, QRect window, QRect button) : pid_(pid) {
    auto frame = [](QRect r) { return platform::AccessibleFrame{double(r.x()), double(r.y()), double(r.width()), double(r.height())}; };
    application_ = std::make_shared<FakeElement>("AXApplication", platform::AccessibleFrame{}, pid);
    window_ = std::make_shared<FakeElement>("AXWindow", frame(window), pid);
    button_ = std::make_shared<FakeElement>("AXButton", frame(button), pid);
    window_->parent_ = application_;
    button_->parent_ = window_;
    application_->children_ = {window_};
    window_->children_ = {button_};
  }
  bool isTrusted() override { return true; }
  AccessibleElementRef applicationElement(int32_t pid) override { return pid == pid_ ? application_ : nullptr; }
  AccessibleElementRef elementAtPosition(const AccessibleElementRef&, double x, double y) override {
    if (button_->contains(x, y)) return button_;
    return window_->contains(x, y) ? window_ : nullptr;
  }
  std::vector<AccessibleElementRef> windows(const AccessibleElementRef&) override { return {window_}; }

 private:
  int32_t pid_;
  std::shared_ptr<FakeElement> application_, window_, button_;
};

bool xdotool(const QStringList& args) { return QProcess::execute(QStringLiteral("xdotool"), args) == 0; }

bool moveTo(int x, int y) { return xdotool({"mousemove", QString::number(x), QString::number(y)}); }

class HoverHudDisplayTest : public ::testing::Test {
 protected:
  static constexpr QRect kWindow{300, 200, 240, 160};  // Qt global = root pixels on the test screen
  static constexpr QRect kButton{320, 220, 80, 30};

  void SetUp() override {
    test::ensureApplication();
    ASSERT_TRUE(dir_.isValid());
    qputenv("HOME", dir_.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (dir_.path() + "/config").toUtf8());
    qputenv("XDG_CACHE_HOME", (dir_.path() + "/cache").toUtf8());
    platform::UserDefaults::resetStandard();
    screen_ = QGuiApplication::primaryScreen();
    ASSERT_TRUE(screen_);
    ASSERT_EQ(screen_->devicePixelRatio(), 1.0);

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("VEX_HOVER_TEST_WINDOW", QStringLiteral("%1,%2,%3,%4")
                                           .arg(kWindow.x()).arg(kWindow.y()).arg(kWindow.width()).arg(kWindow.height()));
    helper_.setProcessEnvironment(env);
    helper_.start(QCoreApplication::applicationFilePath(), {});
    ASSERT_TRUE(helper_.waitForStarted());
    ASSERT_TRUE(helper_.waitForReadyRead(vex::test::scaledDeadline(5000)));
    ASSERT_TRUE(helper_.readAll().startsWith("ready"));

    OverlayHoverRecognition::Sources sources;
    const auto pid = int32_t(helper_.processId());
    sources.accessibilityService = [pid] {
      return std::make_shared<HelperAccessibility>(pid, QRect(kWindow), QRect(kButton));
    };
    hover_ = std::make_shared<OverlayHoverRecognition>(sources);
    hud_ = std::make_shared<OverlayColorPickerHud>();
    seams_.hover = hover_;
    seams_.colorPicker = hud_;

    // A frozen desktop whose every pixel says where it is.
    snapshot_ = QImage(screen_->geometry().size(), QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < snapshot_.height(); ++y)
      for (int x = 0; x < snapshot_.width(); ++x) snapshot_.setPixel(x, y, qRgb(x % 256, y % 256, (x / 256) * 30 + 7));
  }

  void TearDown() override {
    closeAllOverlayWindows();
    test::spinEventLoop(50);
    seams_ = OverlayCollaborators{};
    helper_.kill();
    helper_.waitForFinished(vex::test::scaledDeadline(2000));
  }

  OverlayWindow* openCapture() {
    OverlayWindow* window = OverlayWindow::create(screen_, kModeRect, seams_, snapshot_);
    if (!window) return nullptr;
    window->orderFront(true);
    if (!waitUntil([&] { return window->windowHandle() && window->windowHandle()->isExposed(); }, 5000)) return nullptr;
    return window;
  }

  // Two captures open at once, or nulls.
  std::pair<OverlayWindow*, OverlayWindow*> openTwoCaptures() {
    OverlayWindow* first = openCapture();
    OverlayWindow* second = openCapture();
    if (!first || !second) return {nullptr, nullptr};
    return {first, second};
  }

  // A rectangle in Qt global coordinates as the view keeps it (y up from its bottom).
  QRectF viewRect(OverlayView& view, QRect global) const {
    return view.convertScreenRectToView(platform::qtGlobalToDisplayRect(QRectF(global)));
  }

  // Several pointer moves, so one lands after the lookup throttle.
  void hoverAt(int x, int y) {
    for (int step = 3; step >= 0; --step) {
      ASSERT_TRUE(moveTo(x + step, y));
      test::spinEventLoop(40);
    }
  }

  QTemporaryDir dir_;
  QProcess helper_;
  QScreen* screen_ = nullptr;
  QImage snapshot_;
  std::shared_ptr<OverlayHoverRecognition> hover_;
  std::shared_ptr<OverlayColorPickerHud> hud_;
  OverlayCollaborators seams_;  // what the test's captures are opened with
};

TEST_F(HoverHudDisplayTest, ClickTakesTheHoveredWindowOrElementExactly) {
  OverlayWindow* window = openCapture();
  ASSERT_TRUE(window);
  OverlayView& view = *window->overlayView();
  const QRectF windowRect = viewRect(view, kWindow);
  const QRectF buttonRect = viewRect(view, kButton);
  ASSERT_EQ(windowRect, QRectF(300, view.height() - 360, 240, 160));

  // Away from any other window the whole view is offered.
  hoverAt(100, 600);
  ASSERT_TRUE(waitUntil([&] { return highlightedViewRect(view.state().recognition.highlight) == view.viewBounds(); }));

  // Over the helper but off its button: its window, at once and for good.
  hoverAt(450, 320);
  ASSERT_TRUE(waitUntil([&] { return highlightedViewRect(view.state().recognition.highlight) == windowRect; }));
  EXPECT_FALSE(view.state().recognition.highlight.highlightedRectIsComponent);
  EXPECT_EQ(view.state().recognition.highlight.recognitionTargetProcessIdentifier, int32_t(helper_.processId()));
  hover_->waitUntilRecognizerIdle(view);
  test::spinEventLoop(300);
  EXPECT_EQ(highlightedViewRect(view.state().recognition.highlight), windowRect);

  // Over the button: the element after its delay.
  hoverAt(350, 235);
  ASSERT_TRUE(waitUntil([&] { return highlightedViewRect(view.state().recognition.highlight) == buttonRect; }));
  EXPECT_TRUE(view.state().recognition.highlight.highlightedRectIsComponent);

  // A click without a drag selects exactly the button.
  ASSERT_TRUE(xdotool({"click", "1"}));
  ASSERT_TRUE(waitUntil([&] { return selectionIsUsable(window->state().selectedRect()); }));
  EXPECT_EQ(window->state().selectedRect(), buttonRect);
  // With a selection, pointer moves and late answers leave the highlight alone.
  const QRectF frozen = highlightedViewRect(view.state().recognition.highlight);
  hoverAt(100, 600);
  hover_->waitUntilRecognizerIdle(view);
  test::spinEventLoop(300);
  EXPECT_EQ(highlightedViewRect(view.state().recognition.highlight), frozen);

  // A new capture: a click on the window's plain area selects the whole window.
  window->closeCapture();
  window = openCapture();
  ASSERT_TRUE(window);
  OverlayView& second = *window->overlayView();
  hoverAt(500, 340);
  ASSERT_TRUE(waitUntil([&] { return highlightedViewRect(second.state().recognition.highlight) == windowRect; }));
  hover_->waitUntilRecognizerIdle(second);
  test::spinEventLoop(150);
  ASSERT_TRUE(xdotool({"click", "1"}));
  ASSERT_TRUE(waitUntil([&] { return selectionIsUsable(window->state().selectedRect()); }));
  EXPECT_EQ(window->state().selectedRect(), windowRect);
}

QString hexAt(const QImage& image, int x, int y) {
  const QColor c = image.pixelColor(x, y);
  return QString::asprintf("#%02X%02X%02X", c.red(), c.green(), c.blue());
}

TEST_F(HoverHudDisplayTest, HudFollowsThePointerWithTheFrozenColour) {
  OverlayWindow* window = openCapture();
  ASSERT_TRUE(window);
  OverlayView& view = *window->overlayView();
  hoverAt(400, 300);
  ASSERT_TRUE(waitUntil([&] { return hud_->isColorPickerHudVisible(view); }));
  ColorPickerHudWindow* hud = hud_->hudFor(view);
  ASSERT_TRUE(hud);
  ASSERT_TRUE(waitUntil([&] { return hud->positionText() == "p(400,300)"; })) << hud->positionText().toStdString();
  EXPECT_EQ(hud->hexText(), hexAt(snapshot_, 400, 300));
  // Right of and below the pointer's pixel centre (400.5, 300.5), 10 points
  // away, at whole points counted upwards (so 779.5 - 228 floors to 551).
  EXPECT_EQ(hud->geometry().topLeft(), QPoint(410, 311));

  // Near the right edge it goes to the left of the pointer.
  const int right = screen_->geometry().width() - 5;
  hoverAt(right, 300);
  ASSERT_TRUE(waitUntil([&] { return hud->positionText() == QStringLiteral("p(%1,300)").arg(right); }));
  EXPECT_EQ(hud->geometry().x(), right - 145);
  EXPECT_EQ(hud->hexText(), hexAt(snapshot_, right, 300));

  // The copy key puts the hexadecimal colour on the clipboard.
  ASSERT_TRUE(hud_->handleCopyKey(view));
  EXPECT_EQ(QGuiApplication::clipboard()->text(), hud->hexText());

  // An arrow key moves the real pointer and the HUD by one pixel.
  hoverAt(400, 300);
  ASSERT_TRUE(waitUntil([&] { return hud->positionText() == "p(400,300)"; }));
  hud_->nudgeColorPickerPointerForDirection(view, 123);  // left
  EXPECT_EQ(hud->positionText(), "p(399,300)");
  EXPECT_EQ(hud->hexText(), hexAt(snapshot_, 399, 300));
  ASSERT_TRUE(waitUntil([] { return QCursor::pos() == QPoint(399, 300); }));
  hud_->nudgeColorPickerPointerForDirection(view, 126);  // up, y upwards
  EXPECT_EQ(hud->positionText(), "p(399,299)");

  // Onto a selection handle: the pointer and the HUD go there.
  window->state().setSelectedRect(QRectF(100, 100, 200, 150));  // view points, y up
  hud_->moveCursorAndColorHudToResizeAnchor(view, 0);          // top-left: (100, 250) in view points, y up
  const int top = screen_->geometry().height() - 250;
  ASSERT_TRUE(waitUntil([&] { return QCursor::pos() == QPoint(100, top); }));
  EXPECT_EQ(hud->positionText(), QStringLiteral("p(100,%1)").arg(top));

  // Moving the selection hides it.
  view.state().selection.isAdjustingSelection = true;
  view.state().selection.activeHandle = kMoveSelectionHandle;
  hud_->updateColorPickerHudAtScreenPoint(view, platform::qtGlobalToScreenPoint(QPointF(200, 200)), true);
  EXPECT_FALSE(hud_->isColorPickerHudVisible(view));
  EXPECT_FALSE(hud->isVisible());
}

// The pointer stops within the throttle's time after the HUD last moved (a
// quick drag that ends, the pointer then taken away): the move skipped then
// is made once its time is over, so the HUD comes to where the pointer rests
// rather than stay behind, over the selection's corner say. A hide in that
// time calls it off.
TEST_F(HoverHudDisplayTest, HudComesToThePointerThatStopsWithinTheThrottle) {
  double clock = 100;
  OverlayColorPickerHud::Sources sources;
  sources.now = [&clock] { return clock; };
  hud_ = std::make_shared<OverlayColorPickerHud>(sources);
  seams_.colorPicker = hud_;
  OverlayWindow* window = openCapture();
  ASSERT_TRUE(window);
  OverlayView& view = *window->overlayView();
  const auto movedTo = [&](int x, int y) {
    return moveTo(x, y) && waitUntil([&] { return QCursor::pos() == QPoint(x, y); });
  };
  // Whatever moved the HUD as the capture opened did so long before.
  clock += 1;
  ASSERT_TRUE(movedTo(400, 300));
  ASSERT_TRUE(waitUntil([&] { return hud_->isColorPickerHudVisible(view); }));
  ColorPickerHudWindow* hud = hud_->hudFor(view);
  ASSERT_TRUE(hud);
  ASSERT_TRUE(waitUntil([&] { return hud->positionText() == "p(400,300)"; })) << hud->positionText().toStdString();

  // The clock stands still: the next move comes within the throttle's time.
  ASSERT_TRUE(movedTo(700, 500));
  ASSERT_TRUE(waitUntil([&] { return view.state().colorPicker.followUpQueued; }));
  EXPECT_EQ(hud->positionText(), "p(400,300)");
  clock += kColorHudThrottleSeconds;
  EXPECT_TRUE(waitUntil([&] { return hud->positionText() == "p(700,500)"; })) << hud->positionText().toStdString();
  EXPECT_EQ(hud->geometry().topLeft(), QPoint(710, 511));
  EXPECT_TRUE(hud->isVisible());

  ASSERT_TRUE(movedTo(500, 400));
  ASSERT_TRUE(waitUntil([&] { return view.state().colorPicker.followUpQueued; }));
  hud_->hideColorPickerHud(view);
  clock += kColorHudThrottleSeconds;
  test::spinEventLoop(100);
  EXPECT_FALSE(hud->isVisible());
  EXPECT_EQ(hud->positionText(), "p(700,500)");
}

TEST_F(HoverHudDisplayTest, OnlyOneHudShowsAndOurOwnPanelsHideIt) {
  // The OCR result panel says where it lies; the HUD never covers it. A
  // capture takes the seams it is opened with.
  struct PanelAt final : CaptureTextRecognition {
    QRectF area;
    bool panelContainsScreenPoint(const OverlayView&, QPointF p) const override { return area.contains(p); }
  };
  auto recognition = std::make_shared<PanelAt>();
  recognition->area = platform::qtGlobalToScreenRect(QRectF(800, 300, 280, 200));
  seams_.textRecognition = recognition;
  const auto [first, second] = openTwoCaptures();
  ASSERT_TRUE(first && second);
  OverlayView& a = *first->overlayView();
  OverlayView& b = *second->overlayView();
  const QPointF point = platform::qtGlobalToScreenPoint(QPointF(200, 200));
  hud_->updateColorPickerHudAtScreenPoint(a, point, true);
  ASSERT_TRUE(hud_->isColorPickerHudVisible(a));
  hud_->updateColorPickerHudAtScreenPoint(b, point, true);
  EXPECT_TRUE(hud_->isColorPickerHudVisible(b));
  EXPECT_FALSE(hud_->isColorPickerHudVisible(a));
  EXPECT_EQ(a.state().colorPicker.lastColorHudTime, 0);

  // A window of ours that takes the mouse (the toolbar) under the pointer.
  QWidget panel(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::X11BypassWindowManagerHint);
  panel.setGeometry(600, 100, 120, 40);
  panel.show();
  ASSERT_TRUE(waitUntil([&] { return panel.isVisible(); }));
  hud_->updateColorPickerHudAtScreenPoint(b, platform::qtGlobalToScreenPoint(QPointF(650, 120)), true);
  EXPECT_FALSE(hud_->isColorPickerHudVisible(b));
  hud_->updateColorPickerHudAtScreenPoint(b, platform::qtGlobalToScreenPoint(QPointF(650, 200)), true);
  EXPECT_TRUE(hud_->isColorPickerHudVisible(b));

  // Over the OCR result panel (installed before the captures opened, see above).
  hud_->updateColorPickerHudAtScreenPoint(b, platform::qtGlobalToScreenPoint(QPointF(900, 400)), true);
  EXPECT_FALSE(hud_->isColorPickerHudVisible(b));
  hud_->updateColorPickerHudAtScreenPoint(b, platform::qtGlobalToScreenPoint(QPointF(700, 400)), true);
  EXPECT_TRUE(hud_->isColorPickerHudVisible(b));
}

TEST_F(HoverHudDisplayTest, EachCaptureHasItsOwnHudAndItGoesWithTheCapture) {
  const auto [first, second] = openTwoCaptures();
  ASSERT_TRUE(first && second);
  OverlayView& a = *first->overlayView();
  OverlayView& b = *second->overlayView();
  const QPointF point = platform::qtGlobalToScreenPoint(QPointF(200, 200));
  EXPECT_EQ(hud_->hudFor(a), nullptr);  // none before its first use
  hud_->updateColorPickerHudAtScreenPoint(a, point, true);
  QPointer<ColorPickerHudWindow> hudOfA = hud_->hudFor(a);
  ASSERT_TRUE(hudOfA);
  hud_->updateColorPickerHudAtScreenPoint(b, point, true);
  ColorPickerHudWindow* hudOfB = hud_->hudFor(b);
  ASSERT_TRUE(hudOfB);
  EXPECT_NE(hudOfB, hudOfA.data());
  hud_->updateColorPickerHudAtScreenPoint(a, point, true);
  EXPECT_EQ(hud_->hudFor(a), hudOfA.data());  // the same one again

  // The first capture ends; its view may live on in a spare window, yet its
  // HUD is gone and an update makes none anew.
  first->closeCapture();
  EXPECT_EQ(hud_->hudFor(a), nullptr);
  EXPECT_FALSE(hud_->isColorPickerHudVisible(a));
  hud_->updateColorPickerHudAtScreenPoint(a, point, true);
  EXPECT_EQ(hud_->hudFor(a), nullptr);
  EXPECT_TRUE(waitUntil([&] {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return hudOfA.isNull();
  }));
  EXPECT_FALSE(hudOfA && hudOfA->isVisible());
  // The other capture keeps its own.
  EXPECT_EQ(hud_->hudFor(b), hudOfB);
  hud_->updateColorPickerHudAtScreenPoint(b, point, true);
  EXPECT_TRUE(hud_->isColorPickerHudVisible(b));
}

TEST_F(HoverHudDisplayTest, ShiftWheelTonesTheCrosshairAndThePlainWheelPassesOn) {
  OverlayWindow* window = openCapture();
  ASSERT_TRUE(window);
  OverlayView& view = *window->overlayView();
  hud_->updateColorPickerHudAtScreenPoint(view, platform::qtGlobalToScreenPoint(QPointF(200, 200)), true);
  ColorPickerHudWindow* hud = hud_->hudFor(view);
  ASSERT_TRUE(hud && hud_->isColorPickerHudVisible(view));
  auto wheel = [&](Qt::KeyboardModifiers modifiers, int notches) {
    const QPointF at(200, 200);
    QWheelEvent event(at, view.mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton, modifiers,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&view, &event);
  };
  for (int i = 0; i < 6; ++i) wheel(Qt::ShiftModifier, 1);
  EXPECT_EQ(hud->toneLevel(), 4);  // never past 4
  wheel(Qt::ShiftModifier, -1);
  EXPECT_EQ(hud->toneLevel(), 3);
  wheel(Qt::NoModifier, -1);
  EXPECT_EQ(hud->toneLevel(), 3);
}

TEST_F(HoverHudDisplayTest, UsageGuideShowsAtCaptureStartWhenEnabled) {
  OverlayWindow* window = openCapture();
  ASSERT_TRUE(window);
  window->state().initialShortcutDescriptions = {QStringLiteral("截图"), QStringLiteral("贴图")};
  window->state().initialShortcutKeys = {QStringLiteral("F1"), QStringLiteral("F3")};
  platform::UserDefaults::standard().setBool(QStringLiteral("ToolbarUsageGuideEnabled"), true);
  window->showInitialShortcutHud();
  ASSERT_TRUE(window->modeIndicator()->persistentDescriptions().has_value());
  EXPECT_EQ(*window->modeIndicator()->persistentDescriptions(), window->state().initialShortcutDescriptions);
  EXPECT_TRUE(window->modeIndicator()->onScreen());
  // Switched off, or with lists that do not pair up, the indicator goes away.
  platform::UserDefaults::standard().setBool(QStringLiteral("ToolbarUsageGuideEnabled"), false);
  window->showInitialShortcutHud();
  EXPECT_FALSE(window->modeIndicator()->onScreen());
  platform::UserDefaults::standard().setBool(QStringLiteral("ToolbarUsageGuideEnabled"), true);
  window->state().initialShortcutKeys.removeLast();
  window->showInitialShortcutHud();
  EXPECT_FALSE(window->modeIndicator()->onScreen());
}

TEST_F(HoverHudDisplayTest, PolylineEndFollowsThePointerInsideTheSelection) {
  OverlayWindow* window = openCapture();
  ASSERT_TRUE(window);
  OverlayView& view = *window->overlayView();
  window->state().setSelectedRect(QRectF(100, 100, 300, 200));
  view.state().tools.activeTool = annotation::kToolLine;
  annotation::EditSessionTestAccess::interaction(view.state().edit).lineDraw = annotation::LineDraw::fresh(QPointF(150, 150));
  const QRectF highlightBefore = highlightedViewRect(view.state().recognition.highlight);
  hover_->mouseMoved(view, QPointF(250, 150));
  EXPECT_EQ(view.state().edit.live().annotationCurrentPoint, QPointF(250, 150));
  hover_->mouseMoved(view, QPointF(900, 20));
  EXPECT_EQ(view.state().edit.live().annotationCurrentPoint, QPointF(400, 100));
  EXPECT_EQ(highlightedViewRect(view.state().recognition.highlight), highlightBefore);
}

TEST_F(HoverHudDisplayTest, WhiteboardPickShowsThePencilAndNoWholeViewHighlight) {
  OverlayWindow* window = OverlayWindow::create(screen_, kModeWhiteboard, seams_, snapshot_);
  ASSERT_TRUE(window);
  window->orderFront(true);
  OverlayView& view = *window->overlayView();
  view.unsetCursor();
  view.state().recognition.highlight.highlightedRect = elementRect(view.viewBounds());
  hover_->mouseMoved(view, QPointF(100, 100));
  EXPECT_EQ(view.cursor().shape(), Qt::BitmapCursor);
  // Nothing under the pointer (the helper's window is elsewhere): no highlight at all.
  QCursor::setPos(screen_, QPoint(100, 900));
  test::spinEventLoop(50);
  view.state().recognition.highlight.lastRecognitionTime = 0;
  hover_->mouseMoved(view, QPointF(100, 180));
  EXPECT_TRUE(highlightedViewRect(view.state().recognition.highlight).isEmpty());
}

TEST_F(HoverHudDisplayTest, StabilityLevelComesFromTheUserSetting) {
  struct Case {
    std::optional<qint64> stored;
    int level;
  } cases[] = {{std::nullopt, 1}, {0, 0}, {1, 1}, {2, 2}, {3, 1}, {-1, 1}};
  auto& defaults = platform::UserDefaults::standard();
  for (const Case& c : cases) {
    if (c.stored) {
      defaults.setInteger(QStringLiteral("UIRecognitionStability"), *c.stored);
    } else {
      defaults.removeObject(QStringLiteral("UIRecognitionStability"));
    }
    EXPECT_EQ(storedRecognitionStability(), c.level) << (c.stored ? *c.stored : -99);
  }
}

}  // namespace
}  // namespace overlay_hover_hud_display_test
}  // namespace vex::capture
