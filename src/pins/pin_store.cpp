/*
 * Holds the process-wide list of pin windows in creation order and answers which are open, which
 * is being edited and which should show. Entries are QPointers, so a deleted window leaves a null
 * that the readers skip and removePin sweeps out. Captures work in pairs: hideAllForCapture notes
 * the pins it takes off screen, and restoreAllAfterCapture brings back from that note those that
 * are still open and meant to show. The click-through methods compare the pins' own flags with
 * passthroughWatch_ and call the hook when the answer changes.
 */
#include "pins/pin_store.h"

#include "pins/pin_window.h"

#include <QCoreApplication>
#include <QEvent>

#include <algorithm>

namespace vex::pins {

PinStore& PinStore::shared() {
  static PinStore store;
  return store;
}

std::vector<PinWindow*> PinStore::allPins() const {
  std::vector<PinWindow*> out;
  out.reserve(pins_.size());
  for (const auto& p : pins_) {
    if (p && !p->isClosed()) out.push_back(p.data());
  }
  return out;
}

PinWindow* PinStore::editingPin() const {
  for (const auto& p : pins_)
    if (p && !p->isClosed() && p->isEditing()) return p.data();
  return nullptr;
}

void PinStore::addPin(PinWindow* pin) { pins_.emplace_back(pin); }

void PinStore::releaseAllPins() {
  // A pin closed just before the quit asked the loop to delete it; the loop
  // is over, so it goes now, with every other object that asked the same.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  // Looping over a copy keeps the iterators valid if a pin's destruction reaches removePin. A pin
  // deleted along with an earlier one reads as null here, and deleting null does nothing.
  const std::vector<QPointer<PinWindow>> open(pins_.begin(), pins_.end());
  for (const auto& pin : open) delete pin.data();
  pins_.clear();
}

void PinStore::removePin(PinWindow* pin) {
  pins_.erase(std::remove_if(pins_.begin(), pins_.end(), [pin](const auto& p) { return !p || p.data() == pin; }),
              pins_.end());
  if (pinsHiddenForCapture_) {
    auto& list = *pinsHiddenForCapture_;
    list.erase(std::remove_if(list.begin(), list.end(), [pin](const auto& p) { return !p || p.data() == pin; }),
               list.end());
  }
  // hiddenPins holds raw pointers, which do not turn null by themselves. A stale address left here
  // could make a later window allocated at the same place count as hidden.
  hiddenPins.remove(pin);
  layoutSelection_.erase(std::remove_if(layoutSelection_.begin(), layoutSelection_.end(),
                                        [pin](const auto& p) { return !p || p.data() == pin; }),
                         layoutSelection_.end());
}

void PinStore::persistPinGroups() {
  // Callers may ask for a write after any change. While groups are being restored, or once they
  // are shut down, the request is dropped here.
  if (restoringPinGroups || pinGroupsShutDown) return;
  if (hooks_.persistPinGroups) hooks_.persistPinGroups();
}

void PinStore::addBudgetBytes(uint64_t bytes) { totalPinnedBytes += bytes; }

void PinStore::returnBudgetBytes(uint64_t bytes) {
  // The total is unsigned, so returning more than it holds must stop at zero: giving back 50 when
  // 30 are counted leaves 0 instead of wrapping to a huge number.
  totalPinnedBytes = bytes > totalPinnedBytes ? 0 : totalPinnedBytes - bytes;
}

bool PinStore::pinShouldBeVisible(const PinWindow* pin) const {
  // The cast only matches the set's key type; the pin is not changed.
  return visiblePinGroupNames.contains(pin->state().pinGroupName) &&
         !hiddenPins.contains(const_cast<PinWindow*>(pin));
}

void PinStore::hideAllForCapture() {
  pinsHiddenForCapture_.emplace();
  for (PinWindow* pin : allPins()) {
    if (!pin->isVisible()) continue;
    pinsHiddenForCapture_->emplace_back(pin);
    pin->commitThumbnailNameEditing(true);
    pin->orderOut();
  }
}

void PinStore::restoreAllAfterCapture() {
  if (!pinsHiddenForCapture_) return;
  // The list is taken and the optional emptied before any pin is ordered front, so
  // isHiddenForCapture already answers false while the windows come back.
  const auto list = std::move(*pinsHiddenForCapture_);
  pinsHiddenForCapture_.reset();
  const auto open = allPins();
  for (const auto& p : list) {
    // The null test catches pins deleted during the capture; the search in the open list catches
    // those closed but not yet deleted.
    if (!p || std::find(open.begin(), open.end(), p.data()) == open.end()) continue;
    // A group hidden while the capture ran stays hidden; its pins hold no pixels.
    if (!pinShouldBeVisible(p)) continue;
    p->orderFront(false);
  }
}

bool PinStore::isHiddenForCapture(const PinWindow* pin) const {
  if (!pinsHiddenForCapture_) return false;
  return std::any_of(pinsHiddenForCapture_->begin(), pinsHiddenForCapture_->end(),
                     [pin](const auto& p) { return p.data() == pin; });
}

bool PinStore::hasMousePassthroughPins() const {
  const auto pins = allPins();
  return std::any_of(pins.begin(), pins.end(), [](PinWindow* p) { return p->state().mousePassthrough; });
}

void PinStore::updateMousePassthroughMonitor() {
  const bool wanted = hasMousePassthroughPins();
  // The hook hears about changes only, so a second click-through pin does not ask for the watch
  // again.
  if (wanted == passthroughWatch_) return;
  passthroughWatch_ = wanted;
  if (hooks_.setPassthroughKeyWatch) hooks_.setPassthroughKeyWatch(wanted);
}

void PinStore::restoreAllMousePassthroughPins() {
  for (PinWindow* pin : allPins()) {
    if (pin->state().mousePassthrough) pin->setMousePassthroughEnabled(false);
  }
  updateMousePassthroughMonitor();
}

void PinStore::shutdownMousePassthroughMonitor() {
  restoreAllMousePassthroughPins();
  // The call above has normally ended the watch already. This covers the case where a pin still
  // reports click-through after being told to stop.
  if (passthroughWatch_) {
    passthroughWatch_ = false;
    if (hooks_.setPassthroughKeyWatch) hooks_.setPassthroughKeyWatch(false);
  }
}

}  // namespace vex::pins
