// Aligning and distributing pins from the pin menu: the members of a
// selected layout group within their own bounds, or the current pin group's
// blocks (layout groups as rigid blocks) within the screen. Every new frame
// is worked out first; nothing moves unless all of them are valid.
#include "pins/pin_store.h"

#include "pins/model/pin_alignment.h"
#include "pins/pin_window.h"

#include <QApplication>

#include <algorithm>
#include <cmath>

namespace vex::pins {

namespace {

// The aspect comes from the original image, not from the window, so rounding in earlier frames
// does not build up. A 400 by 200 image turned by a quarter gives 200 / 400 = 0.5. Without a
// positive width and height the caller's fallback is used.
double aspectOf(const PinWindow* pin, double fallback) {
  PinSize n = pin->state().originalImageSize;
  if (pin->isQuarterTurnRotation()) std::swap(n.width, n.height);
  return (n.width > 0 && n.height > 0) ? n.width / n.height : fallback;
}

// Content rectangles to and from top-down records under a visible frame's top.
AlignmentRecord toRecord(const PinRect& r, double top) { return {r.x, top - (r.y + r.height), r.width, r.height, 0, 0}; }
// Undoes toRecord, which flips y. With top 900, a rectangle at y 100 and height 200 becomes a
// record at y 600, and 900 - 600 - 200 brings back 100. Both directions must use the same top.
PinRect fromRecord(const AlignmentRecord& r, double top) { return {r.x, top - r.y - r.height, r.width, r.height}; }

// The list must not be empty, since the first record starts the bounds. Records (0, 0, 100, 50)
// and (150, 20, 50, 80) give a union of 200 by 100 with aspect 2. The order is left at 0 for the
// caller to fill in.
AlignmentRecord unionOf(const std::vector<AlignmentRecord>& records) {
  double x0 = records.front().x, y0 = records.front().y, x1 = x0 + records.front().width, y1 = y0 + records.front().height;
  for (const AlignmentRecord& r : records) {
    x0 = std::min(x0, r.x);
    y0 = std::min(y0, r.y);
    x1 = std::max(x1, r.x + r.width);
    y1 = std::max(y1, r.y + r.height);
  }
  return {x0, y0, x1 - x0, y1 - y0, (x1 - x0) / (y1 - y0), 0};
}

// Rewrites the records in place and returns false when the action is unknown or the model refuses.
// The size lock matters for distributing alone; aligning does not receive it.
bool arrange(std::vector<AlignmentRecord>& records, const AlignmentRecord& bounds, int action, bool lockSizes) {
  if (action >= 0 && action <= 5) return alignFramesInBounds(records, bounds, action);
  const bool horizontal = action == kDistributeHorizontally;
  if (action != kDistributeVertically && !horizontal) return false;
  return lockSizes ? distributeKeepingSizes(records, bounds, horizontal) : distributeScaled(records, bounds, horizontal);
}

}  // namespace

bool PinStore::performPinGroupAlignment(PinWindow* pin, int action) {
  if (!pin || action < 0 || action > 7) return false;
  normalizePinGroups();
  QScreen* screen = screenContainingRectCentre(pin->frame());
  if (!screen) {
    QApplication::beep();
    return false;
  }
  const PinRect visible = visibleFrameOfScreen(screen);
  const double top = visible.maxY();
  // The pin group's own size lock.
  bool lockSizes = false;
  // This lock is the one of the clicked pin's group and serves the layout-group branch. The block
  // branch works on the current group, which may be another one, and replaces the value.
  for (const PinGroupRecord& g : pinGroups) {
    if (g.name == pin->state().pinGroupName) lockSizes = g.lockSizes;
  }
  std::vector<std::pair<PinWindow*, PinRect>> moves;  // worked out first, applied together

  // Being in a layout group is not enough: the pin must also be selected. The members then come
  // from the layout group rather than from the selection, so unselected members move too.
  if (!pin->state().compositionId.isEmpty() && isPinInLayoutSelection(pin)) {
    const auto members = layoutGroupPinsOfPin(pin);
    std::vector<AlignmentRecord> records;
    for (size_t i = 0; i < members.size(); ++i) {
      AlignmentRecord r = toRecord(pinContentRectForFrame(members[i]->frame()), top);
      r.aspect = aspectOf(members[i], r.width / r.height);
      r.order = int(i);
      if (!r.valid()) records.clear();
      records.push_back(r);
    }
    if (members.size() < 2 || records.size() != members.size()) {
      QApplication::beep();
      return false;
    }
    const AlignmentRecord bounds = unionOf(records);
    if (!arrange(records, bounds, action, lockSizes)) {
      QApplication::beep();
      return false;
    }
    // The order field carries the member's index, so each result finds its window even if the
    // records were sorted on the way.
    for (const AlignmentRecord& r : records) {
      moves.emplace_back(members[size_t(r.order)], pinFrameForContentRect(fromRecord(r, top)));
    }
  } else {
    // Blocks: each layout group of the current pin group as one, other pins alone.
    std::vector<std::vector<PinWindow*>> blocks;
    // The first pin met of a layout group brings in all its members as one block; the set keeps
    // the later members from adding the same block again.
    QSet<QString> seen;
    for (PinWindow* p : allPins()) {
      if (p->state().pinGroupName != currentPinGroupName) continue;
      const QString id = p->state().compositionId;
      if (id.isEmpty()) {
        blocks.push_back({p});
      } else if (!seen.contains(id)) {
        seen.insert(id);
        auto members = layoutGroupPinsOfPin(p);
        blocks.push_back(members.empty() ? std::vector<PinWindow*>{p} : members);
      }
    }
    // Distributing needs two blocks to have a gap between them, while a single block can still be
    // aligned against the screen.
    if (blocks.empty() || (action >= 6 && blocks.size() < 2)) {
      QApplication::beep();
      return false;
    }
    std::vector<AlignmentRecord> records, before;
    for (size_t i = 0; i < blocks.size(); ++i) {
      std::vector<AlignmentRecord> parts;
      for (PinWindow* p : blocks[i]) {
        const AlignmentRecord r = toRecord(pinContentRectForFrame(p->frame()), top);
        if (!r.valid()) return false;
        parts.push_back(r);
      }
      AlignmentRecord block = unionOf(parts);
      if (!block.valid()) return false;
      // A lone pin takes its image's proportions. A block of several keeps the aspect of its
      // union, because no single image describes it.
      if (blocks[i].size() == 1) block.aspect = aspectOf(blocks[i].front(), block.width / block.height);
      block.order = int(i);
      records.push_back(block);
    }
    // arrange overwrites the records, and the mapping below needs the old rectangle of a block
    // beside the new one. This copy stays in block order, so the order field can index it.
    before = records;
    lockSizes = currentPinGroupLocksSizes();
    // Top-down records measure y from the visible frame's top, so the screen's own rectangle
    // starts at 0 whatever the top is.
    const AlignmentRecord bounds{visible.x, 0, visible.width, visible.height, 0, 0};
    if (!arrange(records, bounds, action, lockSizes)) return false;
    for (const AlignmentRecord& after : records) {
      const size_t index = size_t(after.order);
      std::vector<AlignmentRecord> members;
      // The frames are read again from the windows, which have not moved yet, and then carried
      // from the block's old rectangle to its new one.
      for (PinWindow* p : blocks[index]) members.push_back(toRecord(pinContentRectForFrame(p->frame()), top));
      // A block that cannot be mapped stops the whole command before anything moves.
      if (!scaleFramesAboutOrigin(members, before[index], after, kPinMinimumContentSide)) return false;
      for (size_t m = 0; m < members.size(); ++m) {
        moves.emplace_back(blocks[index][m], pinFrameForContentRect(fromRecord(members[m], top)));
      }
    }
  }
  // A running zoom is stopped first so that it cannot pull the window away from the new frame. The
  // zoom target is then read back from the window, so it matches the frame that really resulted
  // rather than the one asked for.
  for (auto& [target, frame] : moves) {
    target->stopZoomAnimation();
    target->applyPinnedFrame(frame);
    target->state().targetZoomFrame = target->frame();
  }
  persistPinGroups();
  return true;
}

}  // namespace vex::pins
