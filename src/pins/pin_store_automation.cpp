// Automation's view of the pins: snapshots for the pins list, control of
// one pin or of all by command number, and bringing back a pin by its
// identifier. Every change persists the groups like any other change.
#include "pins/pin_store.h"

#include "pins/pin_window.h"

#include <QFileInfo>

namespace vex::pins {

std::vector<VexmoraPinSnapshot> PinStore::snapshots() const {
  std::vector<VexmoraPinSnapshot> out;
  for (PinWindow* pin : allPins()) {
    // A pin without an identifier cannot be addressed singly, so it is not listed. The "all"
    // target of controlIdentifier still reaches it.
    if (pin->identifier().isEmpty()) continue;
    const PinWindowState& s = pin->state();
    VexmoraPinSnapshot snap;
    snap.identifier = pin->identifier();
    snap.frame = pin->frame();
    snap.opacityPercent = roundHalfAwayFromZero(s.alpha * 100);
    const double base = pin->isQuarterTurnRotation() ? s.originalImageSize.height : s.originalImageSize.width;
    // The frame is 20 wider than the content. A frame 420 wide over an image 800 wide gives 400 /
    // 800, reported as 50 percent; a quarter turn compares with the image's height instead. An
    // image without a width reports 100.
    const double w = std::max(snap.frame.width - 20, 0.0);
    snap.scalePercent = base > 0 ? roundHalfAwayFromZero(w / base * 100) : 100;
    snap.rotationDegrees = snapshotRotationDegrees(s.currentRotation);
    snap.mirrored = s.isMirrored;
    snap.mousePassthrough = s.mousePassthrough;
    out.push_back(snap);
  }
  return out;
}

bool PinStore::controlIdentifier(const QString& target, uint8_t command, int64_t value, bool enabled,
                                 const QString& targetPath) {
  const bool all = target == QLatin1String("all");
  // Opacity and scale arrive as whole percents, so 150 becomes 1.5.
  const double v = double(value) / 100.0;
  bool matched = false, ok = true;
  int64_t n = 0;
  // allPins returns a separate vector, so closing a pin in the loop may shorten the store's list
  // without disturbing this one.
  for (PinWindow* pin : allPins()) {
    if (!all && pin->identifier() != target) continue;
    switch (command) {
      case 1: pin->closePin(); break;
      case 2: pin->setMousePassthroughEnabled(enabled); break;
      case 3: pin->rotatePinnedWindowClockwise(); break;
      case 4: pin->rotatePinnedWindowCounterclockwise(); break;
      case 5: pin->rotatePinnedWindowByDegrees(180); break;
      case 6: pin->toggleMirror(); break;
      case 7:
        pin->setPinAlpha(v);
        persistPinGroups();
        break;
      case 8: {
        PinSize o = pin->state().originalImageSize;
        if (pin->isQuarterTurnRotation()) std::swap(o.width, o.height);
        const PinRect f = pin->frame();
        // The scale applies to the original image, not to the present size, and the window keeps
        // its centre. With value 50 and an 800 by 600 image the frame becomes 420 by 320, margin
        // of 20 included.
        const double w = v * o.width + 20, h = v * o.height + 20;
        pin->stopZoomAnimation();
        pin->applyPinnedFrame(PinRect{f.midX() - w / 2, f.midY() - h / 2, w, h});
        pin->state().targetZoomFrame = pin->frame();
        persistPinGroups();
        break;
      }
      case 9:
        // Rotation and mirroring are written straight into the state, so the window shows them
        // only once updateTransform has run.
        pin->state().currentRotation = 0;
        pin->state().isMirrored = false;
        pin->setPinAlpha(1);
        pin->updateTransform();
        pin->resetZoom();  // persists
        persistPinGroups();
        break;
      case 10:
        if (!pin->copyOriginalImage()) ok = false;
        break;
      case 11: {
        if (targetPath.isEmpty()) {
          ok = false;
          break;
        }
        // A pin whose pixels are out of memory is an error when it was asked for by name, but is
        // passed over when saving all. This break leaves the switch alone, so the pin still counts
        // as matched.
        if (pin->image().isNull()) {
          if (!all) ok = false;
          break;
        }
        QString destination = targetPath;
        if (all) {
          // Saving all pins numbers the files: out.png becomes out-1.png, then out-2.png, and a
          // path without a suffix gets the number at its end. The counter lives outside the pin
          // loop, so numbering goes on from pin to pin and skips names already on disk. At 100000
          // the search gives up, and the check below reports a name that is still taken.
          const QFileInfo info(targetPath);
          const QString suffix = info.suffix();
          const QString stem = suffix.isEmpty() ? targetPath : targetPath.chopped(suffix.size() + 1);
          auto candidate = [&] {
            return QStringLiteral("%1-%2").arg(stem).arg(n) + (suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix);
          };
          ++n;
          destination = candidate();
          while (QFileInfo::exists(destination) && n < 100000) {
            ++n;
            destination = candidate();
          }
        }
        // Never replaces an existing file.
        if (QFileInfo::exists(destination) || !writePinImagePngNoReplace(pin->image(), destination)) ok = false;
        break;
      }
      default:
        return false;
    }
    matched = true;
  }
  // Runs once after the loop, because closing pins or switching their click-through can change
  // whether the key must be watched.
  updateMousePassthroughMonitor();
  return matched && ok;
}

bool PinStore::activateExistingIdentifier(const QString& identifier) {
  if (identifier.isEmpty()) return false;
  const auto pins = allPins();
  // Pins are stored oldest first, so walking backwards meets the newest one of a repeated
  // identifier. That pin alone decides the result; older ones are not tried when its pixels fail
  // to load.
  for (auto it = pins.rbegin(); it != pins.rend(); ++it) {
    PinWindow* pin = *it;
    if (pin->identifier() != identifier) continue;
    if (pin->state().pinGroupName != currentPinGroupName || currentPinGroupHidden)
      selectPinGroupNamed(pin->state().pinGroupName);
    // Both conditions of pinShouldBeVisible have to hold here, otherwise the next
    // applyCurrentPinGroupVisibility would take the pin off the screen again.
    visiblePinGroupNames.insert(pin->state().pinGroupName);
    hiddenPins.remove(pin);
    currentPinGroupHidden = false;
    // Without the hook nothing can be reloaded, so the pin counts as loaded exactly when its image
    // is still in memory.
    const bool loaded = hooks_.restorePresentationResources ? hooks_.restorePresentationResources(pin)
                                                            : !pin->image().isNull();
    if (loaded) pin->orderFront(true);
    return loaded;
  }
  return false;
}

}  // namespace vex::pins
