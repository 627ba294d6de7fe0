/*
 * Carries the hover highlight through Qt: a pointer move passes the throttle, looks up the window,
 * updates the highlight and may ask the recogniser for an element. The answer goes back through
 * the shared highlight state and, if accepted, through a single-shot timer that repaints the view.
 * Each view owns its recogniser as a child object, while the accessibility service is shared
 * between views. Positions change between Qt global, display, screen and view coordinates on the
 * way, and a locked snapshot of the screens serves the conversions made for the accessibility
 * service.
 */
#include "capture/recognition/hover_recognition_collaborator.h"

#include "capture/recognition/color_picker_hud_collaborator.h"
#include "capture/recognition/element_recognizer.h"
#include "capture/overlay/overlay_canvas.h"
#include "capture/overlay/overlay_view.h"
#include "capture/overlay/overlay_window.h"
#include "capture/selection/pen_path_selection.h"
#include "capture/selection/selection_shape.h"
#include "capture/overlay/whiteboard_pick_cursor.h"
#include "platform/backend/display_backend.h"
#include "platform/desktop/accessibility_atspi.h"
#include "platform/screen/coordinate_spaces.h"
#include "platform/data/user_defaults.h"
#include "platform/screen/window_list.h"

#include <QCoreApplication>
#include <QCursor>
#include <QFile>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>

#include <mutex>

namespace vex::capture {

namespace {

ElementRect toElementRect(const QRectF& r) {
  // QRectF also counts a negative width or height as empty, so such a rectangle becomes all zeros
  // and loses its position.
  if (r.isEmpty()) return {};
  return {r.x(), r.y(), r.width(), r.height()};
}

QRectF toQRect(const ElementRect& r) {
  if (r.isEmpty()) return {};
  return {r.x, r.y, r.width, r.height};
}

// A selection, a selection drag or pen anchors freeze the hover highlight.
bool hoverFrozen(const OverlayView& view) {
  const OverlayWindow* window = view.parentWindow();
  // A view without a window counts as frozen, so late answers and timers leave its highlight
  // alone.
  if (!window) return true;
  return selectionIsUsable(window->state().selectedRect()) || view.state().selection.isDragging ||
         !window->state().shape.irregularAnchorPoints.empty();
}

QPointF viewPointForGlobal(const OverlayView& view, QPointF qtGlobal) {
  return view.viewPointForWidgetPoint(view.mapFromGlobal(qtGlobal));
}

// The file holds the name followed by a newline, which trimmed() removes. A process that has ended
// gives an empty name.
std::string processName(int32_t pid) {
  QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
  if (!comm.open(QIODevice::ReadOnly)) return {};
  return comm.readAll().trimmed().toStdString();
}

std::vector<RecognitionScreen> recognitionScreens() {
  std::vector<RecognitionScreen> screens;
  QList<QScreen*> all = QGuiApplication::screens();
  QScreen* primary = QGuiApplication::primaryScreen();
  // The primary screen is moved to the front and the others keep their order. Each entry pairs one
  // geometry in screen coordinates with the same geometry in display coordinates.
  if (primary) {
    all.removeAll(primary);
    all.prepend(primary);
  }
  for (QScreen* s : all) {
    const QRectF geometry(s->geometry());
    screens.push_back({toElementRect(platform::qtGlobalToScreenRect(geometry)),
                       toElementRect(platform::qtGlobalToDisplayRect(geometry))});
  }
  return screens;
}

}  // namespace

// The view's element recogniser lives as long as the view.
class OverlayHoverRecognition::ViewSession : public QObject {
 public:
  ViewSession(QObject* parent, std::shared_ptr<platform::AccessibilityService> service, std::function<double()> clock)
      : QObject(parent) {
    setObjectName(QStringLiteral("vexHoverSession"));
    VexmoraUIElementRecognizer::Environment environment;
    environment.service = std::move(service);
    environment.screens = recognitionScreens;
    environment.now = std::move(clock);
    recognizer = std::make_unique<VexmoraUIElementRecognizer>(std::move(environment));
  }
  std::unique_ptr<VexmoraUIElementRecognizer> recognizer;
};

OverlayHoverRecognition::OverlayHoverRecognition() : OverlayHoverRecognition(Sources{}) {}

// The lookup gets its fallbacks here because the body fills in the defaults only after the members
// are built. Members are initialised in the order of their declaration, so sources_ has to be
// declared before lookup_.
OverlayHoverRecognition::OverlayHoverRecognition(Sources sources)
    : sources_(std::move(sources)),
      lookup_(HoverWindowLookup::Sources{
          sources_.windowList ? sources_.windowList : currentWindowListItems, processName,
          sources_.now ? sources_.now : steadySeconds}) {
  if (!sources_.windowList) sources_.windowList = currentWindowListItems;
  if (!sources_.accessibilityService) {
    sources_.accessibilityService = [] { return platform::createAtspiAccessibilityService(atspiServiceOptions()); };
  }
  if (!sources_.cursorPosition) sources_.cursorPosition = [] { return QPointF(QCursor::pos()); };
  if (!sources_.now) sources_.now = steadySeconds;
  // Zero stands for "not given" and is replaced by this application's own process.
  if (sources_.ownProcessIdentifier == 0)
    sources_.ownProcessIdentifier = static_cast<int32_t>(QCoreApplication::applicationPid());
}

OverlayHoverRecognition::~OverlayHoverRecognition() = default;

// Finds the view's session or makes it on first use. The class has no Q_OBJECT macro, hence the
// dynamic_cast over the children. The bare new does not leak, as the view is the parent and
// deletes it.
OverlayHoverRecognition::ViewSession& OverlayHoverRecognition::sessionFor(OverlayView& view) {
  for (QObject* child : view.children()) {
    if (auto* session = dynamic_cast<ViewSession*>(child)) return *session;
  }
  if (!service_) service_ = sources_.accessibilityService();
  refreshAtspiScreenMapping();  // screens may have come or gone since the last capture
  return *new ViewSession(&view, service_, sources_.recognizerClock);
}

// Walks the children itself, because sessionFor would build a recogniser, and perhaps the service,
// just to cancel nothing.
void OverlayHoverRecognition::cancelPendingRequest(OverlayView& view) {
  for (QObject* child : view.children()) {
    if (auto* session = dynamic_cast<ViewSession*>(child)) session->recognizer->cancelPendingRequest();
  }
}

void OverlayHoverRecognition::waitUntilRecognizerIdle(OverlayView& view) {
  sessionFor(view).recognizer->waitUntilIdle();
}

WindowTarget OverlayHoverRecognition::windowTargetAtScreenLocation(const OverlayView& view, QPointF qtGlobal) {
  QScreen* screen = QGuiApplication::screenAt(qtGlobal.toPoint());
  // A point in a gap between screens has no display to search, so it counts as being over no
  // window.
  if (!screen) return {};
  const QPointF l = platform::qtGlobalToDisplayPoint(qtGlobal);
  const ElementRect display = toElementRect(platform::qtGlobalToDisplayRect(QRectF(screen->geometry())));
  const OverlayWindow* window = view.parentWindow();
  // Two screens matter here: the display bounds come from the screen under the pointer, the
  // visible frame from the overlay's own screen, or from the primary one if it has none.
  QScreen* own = window && window->targetScreen() ? window->targetScreen() : QGuiApplication::primaryScreen();
  const bool inVisibleFrame = own && QRectF(own->availableGeometry()).contains(qtGlobal);
  return lookup_.windowTargetAtDisplayPoint(l.x(), l.y(), display, sources_.ownProcessIdentifier, inVisibleFrame);
}

QRectF OverlayHoverRecognition::windowViewRectUnderPointer(OverlayView& view) {
  const WindowTarget target = windowTargetAtScreenLocation(view, sources_.cursorPosition());
  if (target.isEmpty()) return {};
  return view.convertScreenRectToView(toQRect(target.bounds));
}

void OverlayHoverRecognition::mouseMoved(OverlayView& view, QPointF documentPoint) {
  OverlayWindow* window = view.parentWindow();
  if (!window) return;
  OverlayViewState& vs = view.state();
  if (vs.recognition.debugRecognitionActive) return;
  // Before a whiteboard's area is chosen the pointer shows the pick cursor.
  if (window->state().shape.currentMode == kModeWhiteboard && !vs.whiteboard.configured) view.setCursor(whiteboardPickCursor());
  // A polyline being drawn: its open end follows the pointer inside the
  // annotations' area, and nothing else happens.
  if (vs.edit.interaction().lineDrawing() && vs.tools.activeTool == annotation::kToolLine) {
    const SelectionChromeInput chrome = view.chromeInput();
    const PlaneRect working = annotationWorkingRect(chrome.shape, chrome.whiteboard ? &*chrome.whiteboard : nullptr,
                                                    selectionViewBounds(chrome.shape));
    vs.edit.moveLineEndTo(toQPointF(clampPointToRect(toPlanePoint(documentPoint), working)));
    if (view.annotationCanvas()) view.annotationCanvas()->update();
    view.updateSelectionCursorAtDocumentPoint(documentPoint);
    return;
  }
  // This runs ahead of the freeze test and the throttle, so the colour picker also follows moves
  // that go no further.
  captureSeams(view).colorPicker->updateColorPickerHud(view);
  // With a selection the pointer shows what a press would do there; the
  // window highlight waits until the selection is gone.
  if (hoverFrozen(view)) {
    view.updateSelectionCursorAtDocumentPoint(documentPoint);
    return;
  }

  HoverHighlightState& hs = vs.recognition.highlight;
  // The throttle comes last before the costly work. A refused move changes nothing in the
  // highlight, and the next accepted one reads the cursor afresh.
  if (!takeWindowLookupTurn(hs, sources_.now())) return;

  const QPointF global = sources_.cursorPosition();
  const WindowTarget target = windowTargetAtScreenLocation(view, global);
  const int stability = storedRecognitionStability();
  const QRectF viewBounds = view.viewBounds();
  // The whiteboard offers no whole-view highlight when nothing is under the pointer.
  const bool whiteboardPick = window->state().shape.currentMode == kModeWhiteboard;
  const ElementRect targetViewRect =
      target.isEmpty() ? ElementRect{} : toElementRect(view.convertScreenRectToView(toQRect(target.bounds)));
  const HoverMoveResult result = hoverPointerMoved(hs, target, targetViewRect, toElementRect(viewBounds),
                                                   documentPoint.x(), documentPoint.y(), stability, whiteboardPick);
  // The cancel goes out before the repaint. A result never asks for both a cancel and a new
  // request, since the cancel belongs to the branch without a window.
  if (result.cancelElementRequest) cancelPendingRequest(view);
  if (result.refresh) view.refreshSelectionOverlay();
  if (result.requestElement) requestElement(view, target, global, documentPoint.x(), documentPoint.y(), stability);
}

void OverlayHoverRecognition::debugRecognizeUIElementAtScreenLocation(OverlayView& view, QPointF qtGlobalPoint,
                                                                      DebugRecognitionCompletion completion) {
  // Returning before the flag is set matters, because the flag is cleared in the callback of the
  // request made below.
  if (!completion) return;
  const WindowTarget target = windowTargetAtScreenLocation(view, qtGlobalPoint);
  // Hover answers stay out of the highlight while the probe waits for its own.
  view.state().recognition.debugRecognitionActive = true;
  // The view may be gone when the answer comes. The completion then still runs, with the window
  // found at the time of the call, and only the flag is left alone.
  QPointer<OverlayView> weakView(&view);
  const QPointF screenPoint = platform::qtGlobalToScreenPoint(qtGlobalPoint);
  sessionFor(view).recognizer->requestRectAtScreenLocation(
      screenPoint.x(), screenPoint.y(), target.ownerProcessIdentifier, target.bounds, sources_.ownProcessIdentifier,
      [weakView, target, completion](bool, ElementRect rect) {
        if (weakView) weakView->state().recognition.debugRecognitionActive = false;
        completion(target.ownerProcessIdentifier, toQRect(target.bounds), toQRect(rect));
      });
}

void OverlayHoverRecognition::requestElement(OverlayView& view, const WindowTarget& target, QPointF global,
                                             double px, double py, int stability) {
  // A snapshot of the target and pointer travels with both callbacks. The answer and the delayed
  // step compare it with the live state, which is how a change of window in between is noticed.
  RecognitionRequestTarget request;
  request.processIdentifier = target.ownerProcessIdentifier;
  request.windowIdentifier = target.windowNumber;
  request.windowRect = target.bounds;
  request.windowViewRect = toElementRect(view.convertScreenRectToView(toQRect(target.bounds)));
  request.px = px;
  request.py = py;
  request.stability = stability;

  QPointer<OverlayView> weakView(&view);
  // The cursor function is copied so that the callbacks need the view but not this object.
  auto cursor = sources_.cursorPosition;
  const QPointF screenPoint = platform::qtGlobalToScreenPoint(global);
  sessionFor(view).recognizer->requestRectAtScreenLocation(
      screenPoint.x(), screenPoint.y(), target.ownerProcessIdentifier, target.bounds,
      sources_.ownProcessIdentifier, [weakView, request, cursor](bool precise, ElementRect rect) {
        if (!weakView) return;
        OverlayView& v = *weakView;
        const ElementRect elementViewRect =
            rect.isEmpty() ? ElementRect{} : toElementRect(v.convertScreenRectToView(toQRect(rect)));
        const auto scheduled = handleRecognizedElementRect(v.state().recognition.highlight, precise,
                                                           elementViewRect, request, hoverFrozen(v));
        if (!scheduled) return;
        const uint64_t generation = scheduled->generation;
        // With the view as context, Qt drops the timer when the view is destroyed. The generation
        // is captured by value, so a later answer or move makes this timer outdated.
        QTimer::singleShot(scheduled->delayMilliseconds, &v, [weakView, request, cursor, generation] {
          if (!weakView) return;
          OverlayView& later = *weakView;
          // Freezing is tested again, since a selection may have begun during the delay. The
          // pointer is also read anew, because the rectangle applies only if it holds the pointer
          // now.
          const bool frozen = hoverFrozen(later) || later.state().selection.isAdjustingSelection;
          const QPointF mouse = viewPointForGlobal(later, cursor());
          const bool changed = applyPendingRecognitionRect(later.state().recognition.highlight, generation, request,
                                                           mouse.x(), mouse.y(), frozen);
          if (changed) later.refreshSelectionOverlay();
        });
      });
}

int storedRecognitionStability() {
  auto& defaults = platform::UserDefaults::standard();
  const QString key = QStringLiteral("UIRecognitionStability");
  // A missing key is told apart from a stored number and gives level 1; a stored value goes
  // through stabilityLevel first.
  if (!defaults.objectForKey(key).isValid()) return 1;
  return stabilityLevel(defaults.integerForKey(key));
}

std::vector<ScreenPixelLayout> screenPixelLayouts() {
  // Qt keeps each screen's native top-left and divides only its size.
  std::vector<ScreenPixelLayout> screens;
  for (QScreen* screen : QGuiApplication::screens()) {
    const QRect g = screen->geometry();
    const double k = screen->devicePixelRatio() > 0 ? screen->devicePixelRatio() : 1.0;
    // Only the size is multiplied: a screen at (1920, 0) with 1280 x 720 points and ratio 2 gives
    // 2560 x 1440 pixels, still at (1920, 0). rootPixelRectToGlobalPoints relies on this shared
    // corner.
    screens.push_back({ElementRect{double(g.x()), double(g.y()), g.width() * k, g.height() * k}, k});
  }
  return screens;
}

namespace {

// The screens as the last capture view found them, read by the recogniser's worker.
struct ScreenMappingSnapshot {
  // Guards both fields below, which must come from the same refresh to fit together.
  std::mutex lock;
  std::vector<ScreenPixelLayout> screens;
  QRectF primary;
};

ScreenMappingSnapshot& screenMappingSnapshot() {
  // The snapshot is never deleted, so a worker still running at exit finds the mutex alive.
  static ScreenMappingSnapshot* snapshot = new ScreenMappingSnapshot;
  return *snapshot;
}

}  // namespace

// Qt's screen objects are read here, on the caller's thread, and the service's callbacks see only
// the copied numbers. Without a primary screen the stored rectangle is empty.
void refreshAtspiScreenMapping() {
  QScreen* primary = QGuiApplication::primaryScreen();
  auto& s = screenMappingSnapshot();
  std::lock_guard guard(s.lock);
  s.screens = screenPixelLayouts();
  s.primary = primary ? QRectF(primary->geometry()) : QRectF();
}

platform::AtspiServiceOptions atspiServiceOptions() {
  // Element rectangles go through the screen they lie on, as window
  // rectangles do (screens of different pixel ratios differ).
  refreshAtspiScreenMapping();
  platform::AtspiServiceOptions options;
  // Nothing is captured: the snapshot is read on each call, so a later refresh also reaches a
  // service that already exists. The primary rectangle is passed in explicitly, which keeps both
  // steps on the same set of screens.
  options.displayFrameForRootPixels = [](const platform::AccessibleFrame& pixels) {
    auto& s = screenMappingSnapshot();
    std::lock_guard guard(s.lock);
    const ElementRect global = rootPixelRectToGlobalPoints({pixels.x, pixels.y, pixels.width, pixels.height}, s.screens);
    const QRectF display =
        platform::qtGlobalToDisplayRect(QRectF(global.x, global.y, global.width, global.height), s.primary);
    return platform::AccessibleFrame{display.x(), display.y(), display.width(), display.height()};
  };
  // The same two steps in reverse order: display to Qt global first, then to root pixels through
  // the screen that holds the point.
  options.rootPixelForDisplayPoint = [](double x, double y) {
    auto& s = screenMappingSnapshot();
    std::lock_guard guard(s.lock);
    const QPointF global = platform::displayPointToQtGlobal(QPointF(x, y), s.primary);
    return globalPointToRootPixel(global.x(), global.y(), s.screens);
  };
  return options;
}

std::optional<std::vector<WindowListItem>> currentWindowListItems() {
  // Where the display server lists no windows, the hover recognises elements only.
  if (!platform::displayBackend().capabilities().windowHoverRecognition) return std::nullopt;
  const auto entries = platform::displayBackend().onScreenWindows();
  // No list is not the same as an empty one, but the lookup ends with an empty target when it gets
  // no list.
  if (!entries) return std::nullopt;
  // Each screen keeps its own pixel ratio (two screens may differ).
  const std::vector<ScreenPixelLayout> screens = screenPixelLayouts();
  std::vector<WindowListItem> items;
  items.reserve(entries->size());
  for (const auto& entry : *entries) {
    // A window without bounds stays in the list, so the order in which the backend gave the
    // windows is kept.
    WindowListItem item = windowListItemFromEntry(entry, screens);
    // Root pixels divided by the scale are Qt global points; the lookup
    // speaks display coordinates, anchored at the primary screen.
    if (item.bounds) {
      const QRectF display = platform::qtGlobalToDisplayRect(toQRect(*item.bounds));
      item.bounds = toElementRect(display);
    }
    items.push_back(std::move(item));
  }
  return items;
}

// Both are set together because mouseMoved calls the colour picker without testing for null. Each
// call makes a new hover object with its own window and name caches.
void addHoverAndColorPicker(OverlayCollaborators& seams) {
  seams.hover = std::make_shared<OverlayHoverRecognition>();
  seams.colorPicker = std::make_shared<OverlayColorPickerHud>();
}

}  // namespace vex::capture
