// Pin groups: named sets of pins shown and hidden together. New pins join
// the current group; a hidden group's pins leave the screen and memory.
#include "pins/pin_store.h"

#include "app/text/localized_text.h"
#include "pins/pin_window.h"

namespace vex::pins {

// Cleans the list first and then checks the current name against the result. A name that is no
// longer listed falls back to the default group, so that the current name does not point to a
// group that is gone.
void PinStore::normalizePinGroups() {
  pinGroups = normalizedPinGroups(pinGroups);
  const bool known = std::any_of(pinGroups.begin(), pinGroups.end(),
                                 [this](const PinGroupRecord& g) { return g.name == currentPinGroupName; });
  if (!known) currentPinGroupName = QString::fromUtf8(kDefaultPinGroupName);
}

// Reading the names also normalizes the groups, which is why this is not const and why callers
// that go through it need no normalizing of their own.
QStringList PinStore::pinGroupNames() {
  normalizePinGroups();
  QStringList names;
  for (const PinGroupRecord& g : pinGroups) names << g.name;
  return names;
}

qint64 PinStore::pinCountForGroupNamed(const QString& name) const {
  qint64 count = 0;
  // The comparison adds 0 or 1. Pins that are hidden count too, since allPins leaves out only the
  // closed ones.
  for (PinWindow* pin : allPins()) count += pin->state().pinGroupName == name;
  return count;
}

QString pinGroupCountText(const QString& name, qint64 count) {
  return app::localizedFormattedText(QStringLiteral("%@ · %lu 张"), {app::localizedText(name), qulonglong(count)});
}

void PinStore::postPinGroupHud(const QString& text) {
  if (!text.isEmpty() && hooks_.postPinGroupHud) hooks_.postPinGroupHud(text);
}

bool PinStore::addPinGroupNamed(const QString& name, bool activate) {
  normalizePinGroups();
  // The limit is tested before adding: with 31 groups one more is accepted and makes 32, with 32
  // the call is refused.
  if (!isValidPinGroupName(name) || pinGroups.size() > 31 || pinGroupNames().contains(name)) return false;
  pinGroups.push_back({name, false});
  if (activate) {
    clearLayoutSelection();
    currentPinGroupName = name;
    postPinGroupHud(name);
  }
  persistPinGroups();
  return true;
}

bool PinStore::deletePinGroupNamed(const QString& name) {
  if (name.isEmpty() || name == QString::fromUtf8(kDefaultPinGroupName)) return false;
  if (!pinGroupNames().contains(name)) return false;
  // The flag is up just while the group's pins close, so code that runs on a close can tell this
  // from a single pin being closed.
  deletingPinGroup = true;
  for (PinWindow* pin : allPins()) {
    if (pin->state().pinGroupName == name) pin->closePin();
  }
  deletingPinGroup = false;
  // The record goes after its pins are closed and before syncLayoutGroups runs. That call drops
  // layout records whose pin group is not in the list, so with the record still present they would
  // survive.
  pinGroups.erase(std::remove_if(pinGroups.begin(), pinGroups.end(),
                                 [&name](const PinGroupRecord& g) { return g.name == name; }),
                  pinGroups.end());
  if (currentPinGroupName == name) currentPinGroupName = QString::fromUtf8(kDefaultPinGroupName);
  visiblePinGroupNames.remove(name);
  clearLayoutSelection();
  syncLayoutGroups();
  persistPinGroups();
  return true;
}

bool PinStore::selectPinGroupNamed(const QString& name) {
  if (!pinGroupNames().contains(name)) return false;
  if (name != currentPinGroupName) {
    currentPinGroupName = name;
    clearLayoutSelection();
    persistPinGroups();
  }
  // The HUD is posted even when the group was already current, so choosing it again still gives an
  // answer on screen.
  postPinGroupHud(name);
  return true;
}

bool PinStore::selectNextPinGroup() {
  const QStringList names = pinGroupNames();
  const qsizetype index = names.indexOf(currentPinGroupName);
  // The remainder wraps from the last group to the first: with three groups, index 2 leads to (2 +
  // 1) % 3 = 0. With one group it selects itself again.
  const QString next = index < 0 ? names.first() : names.at((index + 1) % names.size());
  return selectPinGroupNamed(next);
}

bool PinStore::toggleCurrentPinGroupVisibility() {
  normalizePinGroups();
  // The set of visible names decides the direction, not currentPinGroupHidden, which is merely
  // brought into line afterwards.
  if (visiblePinGroupNames.contains(currentPinGroupName)) {
    // Pixels may leave memory only once their files are written.
    persistPinGroups();
    visiblePinGroupNames.remove(currentPinGroupName);
    clearLayoutSelection();
    currentPinGroupHidden = true;
  } else {
    visiblePinGroupNames.insert(currentPinGroupName);
    currentPinGroupHidden = false;
  }
  applyCurrentPinGroupVisibility();
  persistPinGroups();
  postPinGroupHud(pinGroupCountText(currentPinGroupName, pinCountForGroupNamed(currentPinGroupName)));
  return true;
}

// Goes through the open pins of all groups, not just the current one, and brings each in line with
// pinShouldBeVisible. A pin that should show but whose pixels cannot be loaded is not ordered
// front.
void PinStore::applyCurrentPinGroupVisibility() {
  bool released = false;
  for (PinWindow* pin : allPins()) {
    if (pinShouldBeVisible(pin)) {
      const bool loaded = hooks_.restorePresentationResources ? hooks_.restorePresentationResources(pin)
                                                              : !pin->image().isNull();
      if (loaded) pin->orderFront(false);
    } else {
      pin->orderOut();
      // Releases are gathered in one flag, so memory relief is asked for once after the loop
      // however many pins gave up their pixels.
      if (hooks_.releasePresentationResources && hooks_.releasePresentationResources(pin)) released = true;
    }
  }
  if (released && hooks_.scheduleMemoryRelief) hooks_.scheduleMemoryRelief();
}

}  // namespace vex::pins

namespace vex::pins {

void PinStore::moveToPinGroup(PinWindow* pin, const QString& name) {
  if (!pin || name == pin->state().pinGroupName || !pinGroupNames().contains(name)) return;
  // A layout group lives inside one pin group, so the pin leaves its layout group when it moves.
  // Both fields must be set before syncLayoutGroups, which reads them to build its model.
  pin->state().compositionId.clear();
  pin->state().pinGroupName = name;
  syncLayoutGroups();
  clearLayoutSelection();
  if (pinShouldBeVisible(pin)) {
    const bool loaded = hooks_.restorePresentationResources ? hooks_.restorePresentationResources(pin)
                                                            : !pin->image().isNull();
    if (loaded) pin->orderFront(false);
  } else {
    pin->orderOut();
    // Its files are written before the pixels go.
    persistPinGroups();
    if (hooks_.releasePresentationResources && hooks_.releasePresentationResources(pin) &&
        hooks_.scheduleMemoryRelief)
      hooks_.scheduleMemoryRelief();
  }
  persistPinGroups();
}

void PinStore::hideContextTarget(PinWindow* pin) {
  if (!pin) return;
  std::vector<PinWindow*> targets{pin};
  // A selected pin takes its whole layout group with it, unless it is the anchor, which is hidden
  // alone. A selected pin outside any layout group gives no members, and the target stays the pin
  // itself.
  if (isPinInLayoutSelection(pin) && layoutSelectionAnchor() != pin) {
    const auto members = layoutGroupPinsOfPin(pin);
    if (!members.empty()) targets = members;
  }
  // This mark is separate from the group's visibility: showing the group again does not bring
  // these pins back, while showPinGroups clears the marks of all.
  for (PinWindow* target : targets) hiddenPins.insert(target);
  clearLayoutSelection();
  // The write must come first, because applying the visibility may drop the pixels of the pins
  // just marked.
  persistPinGroups();
  applyCurrentPinGroupVisibility();
  persistPinGroups();
}

void PinStore::hidePinGroup(const QString& name) {
  if (!visiblePinGroupNames.contains(name)) return;
  persistPinGroups();
  visiblePinGroupNames.remove(name);
  // currentPinGroupHidden describes the current group alone, so hiding another group leaves it
  // untouched.
  if (name == currentPinGroupName) currentPinGroupHidden = true;
  clearLayoutSelection();
  applyCurrentPinGroupVisibility();
  persistPinGroups();
  postPinGroupHud(pinGroupCountText(name, pinCountForGroupNamed(name)));
}

void PinStore::showPinGroups() {
  for (const QString& name : pinGroupNames()) visiblePinGroupNames.insert(name);
  // Pins hidden one by one return as well; with their marks left in place they would stay off
  // screen although their group is shown.
  hiddenPins.clear();
  currentPinGroupHidden = false;
  applyCurrentPinGroupVisibility();
  persistPinGroups();
}

void PinStore::togglePinGroupLockSizes() {
  normalizePinGroups();
  for (PinGroupRecord& g : pinGroups) {
    if (g.name == currentPinGroupName) g.lockSizes = !g.lockSizes;
  }
  persistPinGroups();
}

// A current name without a record counts as unlocked.
bool PinStore::currentPinGroupLocksSizes() const {
  for (const PinGroupRecord& g : pinGroups) {
    if (g.name == currentPinGroupName) return g.lockSizes;
  }
  return false;
}

}  // namespace vex::pins
