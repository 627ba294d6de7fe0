#pragma once
// The one owner of the desktop tools: at most one full-screen tool panel at a
// time, opened on the screen under the pointer, with a frozen image of that
// screen for the tools that draw over a still picture and the screen's real
// resolution for the length tools; every closing path tears the tool down.

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "desktop_tools/whiteboard_view.h"

class QScreen;

namespace vex::desktop_tools {

enum DesktopToolKind : int {
  DesktopToolWhiteboard = 0,
  DesktopToolScaleRuler = 1,
  DesktopToolCaliper = 2,
  DesktopToolAngleMeasure = 3,
};

class VexmoraDesktopTools;
class VexmoraDesktopToolView;

// The borderless full-screen window that holds one tool view.
class VexmoraDesktopPanel final : public QWidget {
 public:
  VexmoraDesktopPanel(VexmoraDesktopTools* delegate, const QRect& screenGeometry, bool translucent);
  void setContentView(VexmoraDesktopToolView* view);
  VexmoraDesktopToolView* contentView() const { return content_; }
  void clearDelegate() { delegate_ = nullptr; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void keepKeyboardFromWindowsBeneath();
  QPointer<VexmoraDesktopTools> delegate_;
  QPointer<VexmoraDesktopToolView> content_;
  bool presented_ = false;
  bool exposureWatched_ = false;
  QTimer* keyboardWatch_ = nullptr;
};

// What opening a tool needs of the screen and the program; empty members use
// the real screen grab and do nothing else.
struct DesktopToolsHooks {
  WhiteboardHooks whiteboard;
  std::function<std::optional<QImage>(QScreen* screen)> grabScreen;
  std::function<bool()> compositorRunning;
  std::function<void()> scheduleMemoryRelief;
};

class VexmoraDesktopTools final : public QObject {
 public:
  static VexmoraDesktopTools& sharedTools();

  void setHooks(DesktopToolsHooks hooks) { hooks_ = std::move(hooks); }
  DesktopToolsHooks& hooks() { return hooks_; }

  bool isToolVisible(int kind) const;
  void toggleTool(int kind);
  void closePanel(VexmoraDesktopPanel* panel);
  void closeAllTools();
  // A panel closed by any other means.
  void windowWillClose(VexmoraDesktopPanel* panel);
  VexmoraDesktopPanel* panel(int kind) const;
  size_t openCount() const { return windows_.size(); }

  // Our windows that stand in front of the tools (the history dock), Qt
  // global; the open tool and every tool opened later keep their controls clear.
  void setWindowsInFront(std::vector<QRect> globalFrames);

  // The screen under the pointer (else the primary, else the first); none without screens.
  static QScreen* screenForPointer();
  // Dots per inch of a screen from its size in points over its physical size.
  static double screenDpiForScreen(QScreen* screen);
  // Height of the area below the screen's work area (a bottom panel).
  static double workAreaBottomInset(QScreen* screen);
  static double workAreaBottomInset(const QRect& frame, const QRect& workArea);

 private:
  VexmoraDesktopTools() = default;
  std::optional<QImage> grab(QScreen* screen) const;
  void relieveMemory() const;
  // Drops the panel from the open tools and lets its view go; the panel
  // itself is the caller's to close.
  void forgetPanel(VexmoraDesktopPanel* panel);
  void showWindowsInFront(VexmoraDesktopPanel& panel) const;

  std::map<int, QPointer<VexmoraDesktopPanel>> windows_;
  DesktopToolsHooks hooks_;
  std::vector<QRect> windowsInFront_;
};

}  // namespace vex::desktop_tools
