/*
 * Opens a desktop tool in a frameless panel covering the pointer's screen and takes it down again,
 * one tool at a time. toggleTool picks the screen, grabs its picture where the tool needs one,
 * builds the panel and its view, and connects the view's onClose back to closePanel. The panel
 * raises itself and takes the keyboard once its window is exposed. Closing runs through
 * forgetPanel, which removes the panel from windows_ and tears the view down before the panel is
 * deleted.
 */
#include "desktop_tools/desktop_tools_manager.h"

#include "app/system/memory_relief.h"
#include "desktop_tools/angle_measure_view.h"
#include "desktop_tools/caliper_view.h"
#include "desktop_tools/desktop_tool_view.h"
#include "desktop_tools/scale_ruler_view.h"
#include "desktop_tools/whiteboard_view.h"
#include "platform/backend/display_backend.h"
#include "platform/screen/coordinate_spaces.h"
#include "platform/screen/global_pixel_grab.h"
#include "platform/base/system_log.h"
#include "platform/windows/window_stacking.h"
#include "platform/windows/window_role.h"

#include <QCloseEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QPalette>
#include <QScreen>
#include <QWindow>

namespace vex::desktop_tools {

VexmoraDesktopPanel::VexmoraDesktopPanel(VexmoraDesktopTools* delegate, const QRect& screenGeometry, bool translucent)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint), delegate_(delegate) {
  // Closing must not delete the panel by itself: the manager schedules that with deleteLater after
  // the view's tear-down.
  setAttribute(Qt::WA_DeleteOnClose, false);
  if (translucent) {
    setAttribute(Qt::WA_TranslucentBackground);
  } else {
    setAttribute(Qt::WA_NoSystemBackground);
  }
  setWindowTitle(QStringLiteral("Vexmora"));
  setGeometry(screenGeometry);
  platform::setWindowRole(this, platform::WindowRole::ToolPanel);
}

// The panel becomes the view's parent and so its owner. setParent hides a widget, which makes the
// show() at the end necessary. A null view just clears the content.
void VexmoraDesktopPanel::setContentView(VexmoraDesktopToolView* view) {
  content_ = view;
  if (!view) return;
  view->setParent(this);
  view->setGeometry(0, 0, width(), height());
  view->show();
}

void VexmoraDesktopPanel::resizeEvent(QResizeEvent* event) {
  if (content_) content_->setGeometry(0, 0, width(), height());
  QWidget::resizeEvent(event);
}

bool VexmoraDesktopPanel::event(QEvent* event) {
  // A deferred delete destroys the panel inside QWidget::event: nothing of
  // it may be read afterwards.
  if (event->type() == QEvent::DeferredDelete) return QWidget::event(event);
  const bool handled = QWidget::event(event);
  // The server's exposure reaches the native window, not the widget.
  if (event->type() == QEvent::Show && windowHandle() && !exposureWatched_) {
    windowHandle()->installEventFilter(this);
    exposureWatched_ = true;
  }
  // The watch of the keyboard runs only while the tool shows.
  if (keyboardWatch_ && event->type() == QEvent::Hide) keyboardWatch_->stop();
  if (keyboardWatch_ && event->type() == QEvent::Show) keyboardWatch_->start();
  return handled;
}

bool VexmoraDesktopPanel::eventFilter(QObject* watched, QEvent* event) {
  // Once the server shows the window it can be raised and take the keyboard.
  if (watched == windowHandle() && event->type() == QEvent::Expose && !presented_ && windowHandle()->isExposed()) {
    // Done once per panel: later exposures, such as after being uncovered, must not raise the
    // window or take the focus again.
    presented_ = true;
    platform::WindowStacking::instance().present(windowHandle());
    activateWindow();
    if (content_) content_->setFocus();
    keepKeyboardFromWindowsBeneath();
  }
  return QWidget::eventFilter(watched, event);
}

void VexmoraDesktopPanel::keepKeyboardFromWindowsBeneath() {
  // Without a window manager only programs move the focus: a window of ours
  // that this tool covers (one whose activation the toolkit carried out late,
  // on a busy machine) must not hold the keys while the tool shows, or Esc
  // would not reach the tool. Under a manager the user moves the focus.
  auto& control = platform::displayBackend().desktopToolWindowControl();
  // One timer is enough for the panel's life; event() stops and restarts it as the panel hides and
  // shows.
  if (keyboardWatch_ || control.windowManagerRunning()) return;
  keyboardWatch_ = new QTimer(this);
  keyboardWatch_->setInterval(250);
  connect(keyboardWatch_, &QTimer::timeout, this, [this] {
    if (!isVisible() || !windowHandle()) return;
    auto& control = platform::displayBackend().desktopToolWindowControl();
    const uint64_t focus = control.keyboardFocusWindow();
    if (focus == 0 || focus == uint64_t(windowHandle()->winId())) return;
    // QWidget::find knows the widgets of this process alone, so a window of another program gives
    // null and keeps the keyboard. Popups keep it too, as does a window that reaches outside this
    // panel.
    QWidget* holder = QWidget::find(WId(focus));
    if (!holder || !holder->isWindow() || holder == this || holder->windowType() == Qt::Popup ||
        !geometry().contains(holder->frameGeometry()))
      return;
    const std::vector<QWidget*> order = platform::WindowStacking::instance().serverBottomToTop({holder, this});
    // Focus is taken back only when both windows are reported and this panel is the last, topmost
    // one. A window standing in front of the tool keeps the keyboard.
    if (order.size() != 2 || order.back() != this) return;
    platform::WindowStacking::instance().present(windowHandle());
    if (content_) content_->setFocus();
  });
  keyboardWatch_->start();
}

void VexmoraDesktopPanel::closeEvent(QCloseEvent* event) {
  // A close that did not start in closePanel, for example one sent by the window system, reaches
  // the manager here. closePanel clears the delegate before it calls close().
  if (delegate_) delegate_->windowWillClose(this);
  QWidget::closeEvent(event);
}

VexmoraDesktopTools& VexmoraDesktopTools::sharedTools() {
  // Allocated once and left alive until the process ends, so no destructor runs during static
  // destruction.
  static VexmoraDesktopTools* tools = new VexmoraDesktopTools();
  return *tools;
}

bool VexmoraDesktopTools::isToolVisible(int kind) const {
  const auto it = windows_.find(kind);
  // An entry can outlive its panel, so the pointer is checked as well as the key.
  return it != windows_.end() && it->second && it->second->isVisible();
}

VexmoraDesktopPanel* VexmoraDesktopTools::panel(int kind) const {
  const auto it = windows_.find(kind);
  return it == windows_.end() ? nullptr : it->second.data();
}

// Falls back to the primary screen when the pointer lies on none, such as in a gap between
// monitors, and then to the first in the list. Null means there is no screen at all.
QScreen* VexmoraDesktopTools::screenForPointer() {
  const QPoint pointer = QCursor::pos();
  const QList<QScreen*> screens = QGuiApplication::screens();
  for (QScreen* screen : screens) {
    if (screen->geometry().contains(pointer)) return screen;
  }
  if (QScreen* primary = QGuiApplication::primaryScreen()) return primary;
  return screens.isEmpty() ? nullptr : screens.front();
}

double VexmoraDesktopTools::screenDpiForScreen(QScreen* screen) {
  if (!screen) return 96;
  const QSizeF physical = screen->physicalSize();
  const QRect geometry = screen->geometry();
  // The geometry is in Qt's logical pixels, the physical size in millimetres.
  return screenDpi(geometry.width(), geometry.height(), physical.width(), physical.height());
}

double VexmoraDesktopTools::workAreaBottomInset(QScreen* screen) {
  if (!screen) return 0;
  return workAreaBottomInset(screen->geometry(), screen->availableGeometry());
}

double VexmoraDesktopTools::workAreaBottomInset(const QRect& frame, const QRect& workArea) {
  if (workArea.isEmpty()) return 0;
  // y down: the work area ends above the frame's bottom by the panel's height.
  const double inset = (frame.y() + frame.height()) - (workArea.y() + workArea.height());
  return inset > 0 ? inset : 0;
}

// Answers nothing when the capture fails or holds a null image; a grabScreen hook replaces the
// platform capture altogether.
std::optional<QImage> VexmoraDesktopTools::grab(QScreen* screen) const {
  if (hooks_.grabScreen) return hooks_.grabScreen(screen);
  platform::GlobalPixelGrab grab = platform::grabGlobalRect(QRectF(screen->geometry()));
  if (!grab.image || grab.image->isNull()) return std::nullopt;
  return grab.image;
}

void VexmoraDesktopTools::relieveMemory() const {
  if (hooks_.scheduleMemoryRelief) {
    hooks_.scheduleMemoryRelief();
  } else {
    app::scheduleMemoryRelief();
  }
}

void VexmoraDesktopTools::toggleTool(int kind) {
  // Any other kind must stop here: the default case of the switch would build a whiteboard for it
  // from an image that was not grabbed.
  if (kind < 0 || kind > 3) return;
  if (isToolVisible(kind)) {
    closePanel(panel(kind));
    return;
  }
  // Comes before the grab, so if that fails, no tool is left open.
  closeAllTools();
  QScreen* screen = screenForPointer();
  if (!screen) return;
  std::optional<QImage> image;
  // These two tools are built from a picture of the screen and cannot open without it. The live
  // tools below carry on even if their still picture fails.
  if (kind == DesktopToolWhiteboard || kind == DesktopToolAngleMeasure) {
    image = grab(screen);
    if (!image) return;
  }
  const bool compositor = hooks_.compositorRunning ? hooks_.compositorRunning()
                                                   : platform::displayBackend().desktopToolWindowControl().compositorRunning();
  const bool liveTool = kind == DesktopToolScaleRuler || kind == DesktopToolCaliper;
  QImage backdrop;
  if (liveTool && !compositor) {
    // Without a compositor transparent pixels show black: a still picture of
    // the screen stands in for the live desktop behind the tool.
    if (auto still = grab(screen)) backdrop = *still;
    platform::logLine("No compositing manager: the desktop tool shows a still image of the screen behind it.");
  }
  const QRect geometry = screen->geometry();
  const QSize size = geometry.size();
  const double inset = workAreaBottomInset(screen);
  auto* panel = new VexmoraDesktopPanel(this, geometry, liveTool && compositor);
  VexmoraDesktopToolView* view = nullptr;
  switch (kind) {
    case DesktopToolCaliper: {
      auto* caliper = new VexmoraCaliperView(size, screenDpiForScreen(screen), geometry.height());
      caliper->setWorkAreaBottomInset(inset);
      view = caliper;
      break;
    }
    case DesktopToolScaleRuler: {
      auto* ruler = new VexmoraScaleRulerView(size, screenDpiForScreen(screen));
      ruler->setWorkAreaBottomInset(inset);
      view = ruler;
      break;
    }
    case DesktopToolAngleMeasure:
      view = new VexmoraAngleMeasureView(size, *image);
      break;
    default: {
      const QRectF screenRect = platform::qtGlobalToScreenRect(QRectF(geometry));
      const QRectF visibleRect = platform::qtGlobalToScreenRect(QRectF(screen->availableGeometry()));
      // A dark desktop theme shows as a dark window colour.
      const bool dark = QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
      view = new VexmoraWhiteboardView(size, *image, screenRect, visibleRect, dark, hooks_.whiteboard);
      break;
    }
  }
  // Drops this function's hold on the full-screen picture before the panel is shown.
  image.reset();
  if (!backdrop.isNull()) view->setBackdrop(backdrop);
  QPointer<VexmoraDesktopTools> weakTools(this);
  QPointer<VexmoraDesktopPanel> weakPanel(panel);
  // Both pointers are guarded because the handler is stored in the view and may be called late.
  // closePanel clears onClose while the handler is still running, which works because requestClose
  // calls a copy.
  view->onClose = [weakTools, weakPanel] {
    if (weakTools && weakPanel) weakTools->closePanel(weakPanel.data());
  };
  panel->setContentView(view);
  // Needs the view in place: showWindowsInFront returns early for a panel without content.
  showWindowsInFront(*panel);
  windows_[kind] = panel;
  panel->setScreen(screen);
  panel->showFullScreen();
  panel->raise();
  panel->activateWindow();
  view->setFocus();
}

void VexmoraDesktopTools::setWindowsInFront(std::vector<QRect> globalFrames) {
  // Kept for tools opened later, which get the list in toggleTool; open ones are told at once.
  windowsInFront_ = std::move(globalFrames);
  for (auto& [kind, panel] : windows_)
    if (panel) showWindowsInFront(*panel);
}

void VexmoraDesktopTools::showWindowsInFront(VexmoraDesktopPanel& panel) const {
  VexmoraDesktopToolView* view = panel.contentView();
  if (!view) return;
  std::vector<QRectF> local;
  // Frames that miss the panel are left out and the others moved to its coordinates: a frame at
  // (2000, 100) on a panel at (1920, 0) becomes (80, 100). An empty result is still passed on,
  // which clears an earlier list.
  for (const QRect& frame : windowsInFront_)
    if (frame.intersects(panel.geometry())) local.emplace_back(frame.translated(-panel.geometry().topLeft()));
  view->setWindowsInFront(local);
}

// Cuts the ties between manager and panel: the map entry goes, the view releases its resources and
// the delegate is cleared. The loop stops right after the erase, since the iterator is no longer
// valid.
void VexmoraDesktopTools::forgetPanel(VexmoraDesktopPanel* panel) {
  for (auto it = windows_.begin(); it != windows_.end(); ++it) {
    if (it->second == panel) {
      windows_.erase(it);
      break;
    }
  }
  if (VexmoraDesktopToolView* view = panel->contentView()) view->teardownResources();
  panel->clearDelegate();
}

// forgetPanel must come first, so that the close event does not lead back into windowWillClose.
// The deletion is deferred because this is often reached from an event handler of the panel's own
// view, such as its Esc key.
void VexmoraDesktopTools::closePanel(VexmoraDesktopPanel* panel) {
  if (!panel) return;
  forgetPanel(panel);
  panel->hide();
  panel->close();
  panel->deleteLater();
  relieveMemory();
}

void VexmoraDesktopTools::closeAllTools() {
  // Works on a copy because closePanel erases from windows_ through forgetPanel, which would upset
  // a loop over the map itself. The guarded pointers skip panels already destroyed.
  std::vector<QPointer<VexmoraDesktopPanel>> panels;
  for (auto& [kind, panel] : windows_) panels.push_back(panel);
  windows_.clear();
  for (auto& panel : panels) {
    if (panel) closePanel(panel.data());
  }
}

// The panel is already closing here, so unlike closePanel this neither hides nor closes it.
void VexmoraDesktopTools::windowWillClose(VexmoraDesktopPanel* panel) {
  forgetPanel(panel);
  panel->deleteLater();
  relieveMemory();
}

}  // namespace vex::desktop_tools
