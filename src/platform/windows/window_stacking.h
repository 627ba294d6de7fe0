#pragma once
// One service owns the stacking order of our windows shown during a capture.
// X has no window levels and a window manager restacks managed windows as it
// likes, so every such window is override-redirect (no manager moves it) and
// this service restacks all of them explicitly, by level and show order,
// after each show and each raise of any of them: making a capture window key
// or raising it never buries its toolbar, tips or HUDs.

#include <QObject>
#include <QPointer>
#include <QWidget>

class QWindow;

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/base/coalesced_call.h"
#include "platform/windows/window_stacking_backend.h"
#include "platform/windows/window_stacking_order.h"

namespace vex::platform {

// Whether the widget is the toolkit's XEmbed tray icon (a top-level widget of
// its own that the tray's window embeds).
bool isSystemTrayIconWindow(const QWidget* widget);

class WindowStacking final : public QObject {
 public:
  static WindowStacking& instance();
  // Replaces the system side (tests); nullptr leaves the order unapplied.
  void setBackend(std::unique_ptr<WindowStackingBackend> backend);

  // From now on the top-level `window` is kept at `level`: each show or raise
  // puts it in front of the windows of its level and restacks all of them.
  // A window not yet created is made override-redirect.
  void keepAtLevel(QWidget* window, int level);
  // The same for a window the window manager frames (pins, the dock, the
  // desktop tools' panel): it is never made override-redirect. Without a
  // window manager it is restacked with the rest; under one, each show, raise
  // or focus change of such a window raises the managed windows of higher
  // levels above those of lower ones again (the window manager keeps them in
  // front of ordinary windows through their states). An ordinary window of
  // ours that shows or is raised goes back under them.
  void keepManagedAtLevel(QWidget* window, int level);
  // Puts one of our override-redirect windows directly above another top-level
  // window of ours, which may be a managed one (its frame window is the
  // sibling under a window manager). False when it could not be done.
  bool stackAbove(QWidget* window, QWidget* sibling);
  // Restacks the windows now on screen (no-op without a backend).
  void restack();
  // Brings `window` to the front with the keyboard as the user's own request
  // (the display's window control), then puts the kept windows that belong
  // in front of it back there: that raise goes past the toolkit, so no show
  // or raise event tells this service of it.
  void present(QWindow* window);
  // The given windows in their current order on the server, bottom to top
  // (to show windows hidden for a grab again the way they stood).
  std::vector<QWidget*> serverBottomToTop(const std::vector<QWidget*>& windows);
  // The windows now kept and shown, bottom to top (tests, diagnostics).
  std::vector<QWidget*> keptBottomToTop() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  WindowStacking();
  WindowStackingBackend* backend();
  void windowShownOrRaised(QWidget* window);
  void watchApplication();
  void keep(QWidget* window, int level, bool managed);
  void raiseManagedUnderWindowManager();
  bool hasManagedWindows() const;

  struct Kept {
    QPointer<QWidget> widget;
    int level = 0;
    bool shown = false;
    bool managed = false;
  };
  // The key of a kept window in the order: the widget's address, which stays
  // the same when the toolkit makes its native window anew.
  static uint64_t orderKey(const QObject* window) { return uint64_t(reinterpret_cast<uintptr_t>(window)); }
  // The kept window shown under the key; nullptr for none (or one gone).
  QWidget* shownWindow(uint64_t key) const;
  std::unordered_map<QObject*, Kept> kept_;
  WindowStackingOrder order_;
  std::unique_ptr<WindowStackingBackend> backend_;
  bool backendChosen_ = false;
  CoalescedCall restackLater_{this, [this] { restack(); }};
  bool watchingPopups_ = false;
};

}  // namespace vex::platform
