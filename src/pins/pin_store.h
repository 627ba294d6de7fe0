#pragma once
// The class-level side of pins: every open pin in creation order, the pixel
// budget, the group membership state, the pins hidden for a capture and the
// click-through pins. One store per process, main thread only. What it needs
// of the rest of the program (history, memory relief, alerts, the group HUD,
// persistence) arrives as hooks, so the store runs in tests without them.

#include "history/content/pin_content.h"
#include "pins/model/pin_geometry.h"
#include "pins/model/pin_manifest.h"
#include "capture/output/capture_artifact.h"

#include <QImage>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace vex::pins {

using history::VexmoraPinContentData;

class PinWindow;

// Read-only pin state for automation.
struct VexmoraPinSnapshot {
  QString identifier;
  PinRect frame;
  int64_t opacityPercent = 100;
  int64_t scalePercent = 100;
  int64_t rotationDegrees = 0;
  bool mirrored = false;
  bool mousePassthrough = false;
};

struct PinStoreHooks {
  std::function<void(const capture::VexmoraCaptureArtifact::Pointer&, const QString& typeLabel,
                     const std::optional<VexmoraPinContentData>& content)>
      submitToHistory;
  std::function<void()> scheduleMemoryRelief;
  // Posted to the main loop after a refused creation.
  std::function<void()> showPinBudgetAlert;
  std::function<void(const QString& text)> postPinGroupHud;
  std::function<bool()> autoPinOcrEnabled;
  // Recognised text becomes the search text of the pin's history entry.
  std::function<void(const QString& text, const QString& identifier)> attachSearchText;
  // A copy of recognised text is our own clipboard write.
  std::function<void()> noteOwnClipboardWrite;
  // Writes the groups; empty until persistence is installed.
  std::function<void()> persistPinGroups;
  // The clipboard writes of a pin's copy; both note the write as our own.
  std::function<bool(const QImage&)> writeClipboardImage;
  std::function<bool(const QString&)> writeClipboardText;
  // A pin's pixels leave memory (their files are on disk) or come back from the files.
  std::function<bool(PinWindow*)> releasePresentationResources;
  std::function<bool(PinWindow*)> restorePresentationResources;
  // The application's feedback message (a failed save reports through it).
  std::function<void(const QString& text)> showFeedback;
  // A notice that must be read (why a save failed): whole, and kept as long
  // as its length needs, as a capture tells the same.
  std::function<void(const QString& text)> showNotice;
  // Watches the P key while some pin lets clicks through; called with the wanted state.
  std::function<void(bool watch)> setPassthroughKeyWatch;
  // The find key in a pin: the history dock's search, while the dock is shown.
  std::function<void()> showHistorySearch;
  // Opens the capture editor of the pin's artifact inside the pin (content
  // rectangle in global screen points); the editor attaches itself through
  // attachEditingView. False when no editor could be made.
  std::function<bool(PinWindow* pin, const capture::VexmoraCaptureArtifact::Pointer& artifact,
                     const PinRect& contentRect)>
      presentEditableArtifact;
};

class PinStore {
 public:
  static PinStore& shared();

  PinStoreHooks& hooks() { return hooks_; }

  // Open pins, oldest first (closed ones are gone).
  std::vector<PinWindow*> allPins() const;
  void addPin(PinWindow* pin);
  void removePin(PinWindow* pin);
  // The quit's last step for pins: every pin still open is deleted (their
  // groups were written before), with any closed one still waiting for the
  // event loop that has ended. Nothing is written or closed as a user would.
  void releaseAllPins();

  uint64_t totalPinnedBytes = 0;
  bool restoringPinGroups = false;
  bool pinGroupsShutDown = false;
  bool deletingPinGroup = false;
  bool currentPinGroupHidden = false;
  QString currentPinGroupName = QString::fromUtf8(kDefaultPinGroupName);
  QSet<QString> visiblePinGroupNames;
  QSet<PinWindow*> hiddenPins;

  // Pin groups: the default group first, at most 32; new pins join the current one.
  std::vector<PinGroupRecord> pinGroups{PinGroupRecord{QString::fromUtf8(kDefaultPinGroupName), false}};
  QVariantList layoutGroupRecords;
  void normalizePinGroups();
  QStringList pinGroupNames();
  qint64 pinCountForGroupNamed(const QString& name) const;
  bool addPinGroupNamed(const QString& name, bool activate);
  bool deletePinGroupNamed(const QString& name);
  bool selectPinGroupNamed(const QString& name);
  bool selectNextPinGroup();
  bool toggleCurrentPinGroupVisibility();
  void applyCurrentPinGroupVisibility();
  void postPinGroupHud(const QString& text);
  // The pin menu's group and visibility commands.
  void moveToPinGroup(PinWindow* pin, const QString& name);
  void hideContextTarget(PinWindow* pin);
  void hidePinGroup(const QString& name);
  void showPinGroups();
  void togglePinGroupLockSizes();
  // Aligns (actions 0..5) or distributes (6 vertically, 7 horizontally).
  bool performPinGroupAlignment(PinWindow* pin, int action);
  bool currentPinGroupLocksSizes() const;

  // Layout groups and the layout selection.
  std::vector<PinWindow*> layoutSelection() const;
  PinWindow* layoutSelectionAnchor() const { return anchor_.data(); }
  void setLayoutSelectionAnchor(PinWindow* pin);
  bool isPinInLayoutSelection(const PinWindow* pin) const;
  void setLayoutSelection(const std::vector<PinWindow*>& pins);
  void clearLayoutSelection();
  // Pins of the pin's layout group (same pin group and id), in creation order.
  std::vector<PinWindow*> layoutGroupPinsOfPin(const PinWindow* pin) const;
  void selectLayoutGroupOfPin(PinWindow* pin);
  // The group's outline colour (0xRRGGBB) of a layout-group id, none when unknown.
  std::optional<uint32_t> layoutGroupColor(const QString& id) const;
  void syncLayoutGroups();
  void composeSelectedPins();
  void ungroupSelectedPins();

  void persistPinGroups();
  void addBudgetBytes(uint64_t bytes);
  void returnBudgetBytes(uint64_t bytes);

  // Around captures: pins on screen go out and come back afterwards, unless
  // their group was hidden meanwhile.
  void hideAllForCapture();
  void restoreAllAfterCapture();
  bool isHiddenForCapture(const PinWindow* pin) const;

  // Click-through.
  bool hasMousePassthroughPins() const;
  void updateMousePassthroughMonitor();
  void restoreAllMousePassthroughPins();
  void shutdownMousePassthroughMonitor();
  bool passthroughKeyWatchActive() const { return passthroughWatch_; }

  // Automation: the open pins, and one command (PinControlCommand 1..11) on
  // the pin of an identifier or on "all"; false when none matched or a step failed.
  std::vector<VexmoraPinSnapshot> snapshots() const;
  bool controlIdentifier(const QString& target, uint8_t command, int64_t value, bool enabled, const QString& targetPath);
  // Brings back the newest pin of an identifier (its group shown); false when its pixels cannot be reloaded.
  bool activateExistingIdentifier(const QString& identifier);

  // The pin whose capture is being edited in place, if any (one at most: a
  // new editor closes every other capture window).
  PinWindow* editingPin() const;

  // Whether the pin's group is shown and the pin not hidden on its own.
  bool pinShouldBeVisible(const PinWindow* pin) const;

 private:
  std::vector<QPointer<PinWindow>> pins_;
  std::optional<std::vector<QPointer<PinWindow>>> pinsHiddenForCapture_;
  bool passthroughWatch_ = false;
  std::vector<QPointer<PinWindow>> layoutSelection_;
  QPointer<PinWindow> anchor_;
  uint64_t layoutIdCounter_ = 1;
  PinStoreHooks hooks_;
};

// The group HUD's text: the group's name and its number of pins, in the UI
// language, the count's word in its form for that number.
QString pinGroupCountText(const QString& name, qint64 count);

}  // namespace vex::pins
