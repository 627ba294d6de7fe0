/*
 * Edits a LayoutGroupModel in place, where a pin belongs to a group when its compositionId equals
 * the id of a record. normaliseLayoutGroupModel restores the rules after the data was built
 * elsewhere, composeLayoutGroup ties pins together and ungroupLayoutGroups dissolves whole groups.
 * No state is kept between calls, so the caller's model is the only thing that changes. Composing
 * and dissolving both work on whole groups: touching one member affects all the others.
 */
#include "pins/model/layout_group_model.h"

#include <algorithm>
#include <set>

namespace vex::pins {

// Both limits must hold: 96 ASCII characters pass, but 33 characters of three bytes each make 99
// bytes and fail.
bool layoutGroupIdAccepted(size_t units, size_t bytes) { return units >= 1 && units <= 96 && bytes <= 96; }
bool layoutGroupNameAccepted(size_t units) { return units >= 1 && units <= 64; }

// Returns records.size() when no record has the id, so callers must compare with that before they
// index.
size_t findLayoutGroupIndex(const LayoutGroupModel& model, const std::string& id) {
  for (size_t i = 0; i < model.records.size(); ++i) {
    if (model.records[i].id == id) return i;
  }
  return model.records.size();
}

// The order of the three passes matters: references are checked against the records that survived,
// and members are counted only once the bad references are gone.
void normaliseLayoutGroupModel(LayoutGroupModel& model) {
  std::vector<LayoutGroupRecord> kept;
  std::set<std::string> ids;
  for (const LayoutGroupRecord& r : model.records) {
    // The limit counts kept records, so rejected ones do not use up a place.
    if (kept.size() >= kLayoutGroupMaximumCount) break;
    if (r.id.empty() || r.id.size() > 96 || r.pinGroup.empty() || r.name.empty() || r.color >= 0x1000000) continue;
    // The first valid record with an id wins. Ids enter the set after the checks above, so an
    // invalid record does not block a later valid one with the same id.
    if (!ids.insert(r.id).second) continue;
    kept.push_back(r);
  }
  model.records = std::move(kept);
  for (LayoutGroupPinRef& pin : model.pins) {
    if (pin.compositionId.empty()) continue;
    const size_t index = findLayoutGroupIndex(model, pin.compositionId);
    if (index == model.records.size() || pin.identifier.empty() || pin.pinGroup != model.records[index].pinGroup) {
      pin.compositionId.clear();
    }
  }
  // Runs backwards so that erasing a record shifts only those already visited. The test before the
  // decrement also makes an empty list end at once.
  for (size_t i = model.records.size(); i-- > 0;) {
    const std::string id = model.records[i].id;
    const auto members = std::count_if(model.pins.begin(), model.pins.end(),
                                       [&id](const LayoutGroupPinRef& p) { return p.compositionId == id; });
    if (members >= 2) continue;
    // A last single member is released before its record goes, so no reference outlives the
    // record.
    for (LayoutGroupPinRef& pin : model.pins) {
      if (pin.compositionId == id) pin.compositionId.clear();
    }
    model.records.erase(model.records.begin() + std::ptrdiff_t(i));
  }
}

std::string uniqueLayoutGroupName(const LayoutGroupModel& model, const std::string& pinGroup, const std::string& word) {
  // With at most 256 records, one of 257 candidates must be free. If the pin group uses "Group 1"
  // and "Group 3", the result is "Group 2"; names in other pin groups do not count.
  for (int n = 1; n <= 257; ++n) {
    const std::string candidate = word + " " + std::to_string(n);
    const bool used = std::any_of(model.records.begin(), model.records.end(), [&](const LayoutGroupRecord& r) {
      return r.pinGroup == pinGroup && r.name == candidate;
    });
    if (!used) return candidate;
  }
  return word;
}

// Seed 14 starts at palette index 2 and wraps round to index 1. When the pin group uses all twelve
// colours, the starting one is given again.
uint32_t pickLayoutGroupColor(const LayoutGroupModel& model, const std::string& pinGroup, uint64_t seed) {
  const size_t start = size_t(seed % 12);
  for (size_t i = 0; i < 12; ++i) {
    const uint32_t candidate = kLayoutGroupPalette[(start + i) % 12];
    const bool used = std::any_of(model.records.begin(), model.records.end(), [&](const LayoutGroupRecord& r) {
      return r.pinGroup == pinGroup && r.color == candidate;
    });
    if (!used) return candidate;
  }
  return kLayoutGroupPalette[start];
}

// Every check that can fail comes before the first write, so a result with grouped false from an
// early return means the model is unchanged.
ComposeResult composeLayoutGroup(LayoutGroupModel& model, const std::vector<std::string>& selected,
                                 const std::string& requestedId, uint64_t seed, const std::string& nameWord) {
  ComposeResult result;
  if (selected.empty()) return result;
  const std::set<std::string> wanted(selected.begin(), selected.end());
  std::string pinGroup;
  bool groupFound = false;
  std::set<std::string> members, touched;
  for (const LayoutGroupPinRef& pin : model.pins) {
    if (!wanted.count(pin.identifier)) continue;
    if (!groupFound) {
      pinGroup = pin.pinGroup;
      groupFound = true;
    } else if (pin.pinGroup != pinGroup) {
      return result;
    }
    members.insert(pin.identifier);
    if (!pin.compositionId.empty()) touched.insert(pin.compositionId);
  }
  // The sets drop repeats, so selecting one pin twice is not enough. The size comparison refuses a
  // selection naming an identifier that no pin has.
  if (!groupFound || members.size() < 2 || members.size() != wanted.size()) return result;
  // Brings in the unselected members of each touched group, so that merging leaves no remainder
  // behind.
  for (const LayoutGroupPinRef& pin : model.pins) {
    if (!pin.compositionId.empty() && touched.count(pin.compositionId)) members.insert(pin.identifier);
  }
  std::string id, name;
  // With exactly one group touched, that group grows and keeps its id, name and colour. With none
  // or several, a new record takes over.
  if (touched.size() == 1) {
    const size_t index = findLayoutGroupIndex(model, *touched.begin());
    if (index == model.records.size() || model.records[index].pinGroup != pinGroup) return result;
    id = model.records[index].id;
    name = model.records[index].name;
  } else {
    if (requestedId.empty() || requestedId.size() > 96 || findLayoutGroupIndex(model, requestedId) != model.records.size())
      return result;
    // Merged records free their places: with 256 records and two touched, 254 remain and the merge
    // is allowed, while a group from loose pins is refused.
    const size_t touchedRecords = size_t(std::count_if(model.records.begin(), model.records.end(),
                                                       [&](const LayoutGroupRecord& r) { return touched.count(r.id); }));
    if (model.records.size() - touchedRecords >= kLayoutGroupMaximumCount) return result;
    // Name and colour are picked while the merged records still exist, so merging "Group 1" and
    // "Group 2" gives "Group 3" if that is free.
    LayoutGroupRecord record{requestedId, pinGroup, uniqueLayoutGroupName(model, pinGroup, nameWord),
                             pickLayoutGroupColor(model, pinGroup, seed)};
    model.records.erase(std::remove_if(model.records.begin(), model.records.end(),
                                       [&](const LayoutGroupRecord& r) { return touched.count(r.id); }),
                        model.records.end());
    model.records.push_back(record);
    id = record.id;
    name = record.name;
    result.created = true;
  }
  for (LayoutGroupPinRef& pin : model.pins) {
    if (members.count(pin.identifier)) {
      pin.compositionId = id;
      ++result.count;
    }
  }
  result.id = id;
  result.name = name;
  result.grouped = result.count > 1;
  return result;
}

// Selecting one pin of a group of three frees all three. Returns false, with nothing changed, when
// no selected pin is in a group.
bool ungroupLayoutGroups(LayoutGroupModel& model, const std::vector<std::string>& selected) {
  const std::set<std::string> wanted(selected.begin(), selected.end());
  std::set<std::string> touched;
  for (const LayoutGroupPinRef& pin : model.pins) {
    if (wanted.count(pin.identifier) && !pin.compositionId.empty()) touched.insert(pin.compositionId);
  }
  if (touched.empty()) return false;
  for (LayoutGroupPinRef& pin : model.pins) {
    if (touched.count(pin.compositionId)) pin.compositionId.clear();
  }
  model.records.erase(std::remove_if(model.records.begin(), model.records.end(),
                                     [&](const LayoutGroupRecord& r) { return touched.count(r.id); }),
                      model.records.end());
  return true;
}

}  // namespace vex::pins
