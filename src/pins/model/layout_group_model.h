#pragma once
// Layout groups as data: two or more pins of one pin group tied together.
// The records (id, pin group, name, colour) and one reference per open pin
// are rebuilt for every change, normalised strictly, and changed by
// composing and dissolving. Plain UTF-8 strings, no Qt.

#include <cstdint>
#include <string>
#include <vector>

namespace vex::pins {

inline constexpr size_t kLayoutGroupMaximumCount = 256;
inline constexpr uint32_t kLayoutGroupPalette[12] = {0xe5484d, 0x8e4ec6, 0x3e63dd, 0x0894a1, 0x30a46c, 0xf76b15,
                                                     0xd6409f, 0x6e56cf, 0x0c7792, 0x46a758, 0xd46b08, 0xcd2b31};

struct LayoutGroupRecord {
  std::string id, pinGroup, name;
  uint32_t color = 0;
  bool operator==(const LayoutGroupRecord&) const = default;
};

struct LayoutGroupPinRef {
  std::string identifier, pinGroup, compositionId;
  bool operator==(const LayoutGroupPinRef&) const = default;
};

struct LayoutGroupModel {
  std::vector<LayoutGroupRecord> records;
  std::vector<LayoutGroupPinRef> pins;
};

struct ComposeResult {
  bool grouped = false;
  bool created = false;
  std::string id, name;
  size_t count = 0;
};

// Drops duplicate and invalid records, references to missing or foreign
// records, and records with fewer than two members.
void normaliseLayoutGroupModel(LayoutGroupModel& model);
size_t findLayoutGroupIndex(const LayoutGroupModel& model, const std::string& id);
// "<word> 1", "<word> 2", ... the first name the pin group does not use yet (the bare word after 257).
std::string uniqueLayoutGroupName(const LayoutGroupModel& model, const std::string& pinGroup, const std::string& word);
uint32_t pickLayoutGroupColor(const LayoutGroupModel& model, const std::string& pinGroup, uint64_t seed);
ComposeResult composeLayoutGroup(LayoutGroupModel& model, const std::vector<std::string>& selected,
                                 const std::string& requestedId, uint64_t seed, const std::string& nameWord);
bool ungroupLayoutGroups(LayoutGroupModel& model, const std::vector<std::string>& selected);
// The rules a loaded record must meet (texts in UTF-16 units and UTF-8 bytes).
bool layoutGroupIdAccepted(size_t utf16Units, size_t utf8Bytes);
bool layoutGroupNameAccepted(size_t utf16Units);

}  // namespace vex::pins
