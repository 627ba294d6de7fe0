// The layout-group model: normalisation, composing (new, extended, merged),
// dissolving, default names and colours.
#include "pins/model/layout_group_model.h"

#include <gtest/gtest.h>

namespace layout_group_model_test {

using namespace vex::pins;

namespace {

LayoutGroupModel pins(std::initializer_list<LayoutGroupPinRef> refs) {
  LayoutGroupModel m;
  m.pins = refs;
  return m;
}

TEST(LayoutGroupModel, ComposingCreatesExtendsAndMergesLayoutGroups) {
  LayoutGroupModel m = pins({{"a", "G", ""}, {"b", "G", ""}, {"c", "G", ""}, {"d", "G", ""}, {"e", "G", ""}});
  ComposeResult r = composeLayoutGroup(m, {"a", "b"}, "L1", 0, "编组");
  EXPECT_TRUE(r.grouped && r.created);
  EXPECT_EQ(r.count, 2u);
  ASSERT_EQ(m.records.size(), 1u);
  EXPECT_EQ(m.records[0], (LayoutGroupRecord{"L1", "G", "编组 1", kLayoutGroupPalette[0]}));
  // B and C: the layout group of B grows to A, B and C; no new record.
  r = composeLayoutGroup(m, {"b", "c"}, "L2", 0, "编组");
  EXPECT_TRUE(r.grouped);
  EXPECT_FALSE(r.created);
  EXPECT_EQ(r.id, "L1");
  EXPECT_EQ(r.count, 3u);
  r = composeLayoutGroup(m, {"d", "e"}, "L3", 5, "编组");
  EXPECT_EQ(m.records.back(), (LayoutGroupRecord{"L3", "G", "编组 2", kLayoutGroupPalette[5]}));
  // Members of two layout groups merge into one new record.
  r = composeLayoutGroup(m, {"a", "d"}, "L4", 0, "编组");
  EXPECT_TRUE(r.created);
  EXPECT_EQ(r.count, 5u);
  ASSERT_EQ(m.records.size(), 1u);
  EXPECT_EQ(m.records[0].id, "L4");
  // Named while the merged records still existed, so "编组 1" and "编组 2" were taken.
  EXPECT_EQ(m.records[0].name, "编组 3");
}

TEST(LayoutGroupModel, ComposingRefusesWhatItCannotGroup) {
  LayoutGroupModel m = pins({{"a", "G", ""}, {"b", "H", ""}, {"c", "G", ""}});
  const struct {
    std::vector<std::string> selected;
    std::string id;
  } refused[] = {{{}, "L"}, {{"a"}, "L"}, {{"a", "b"}, "L"}, {{"a", "x"}, "L"}, {{"a", "c"}, ""},
                 {{"a", "c"}, std::string(97, 'x')}};
  for (const auto& c : refused) {
    LayoutGroupModel copy = m;
    const ComposeResult r = composeLayoutGroup(copy, c.selected, c.id, 0, "Group");
    EXPECT_FALSE(r.grouped || r.created);
    EXPECT_TRUE(copy.records.empty());
  }
}

TEST(LayoutGroupModel, NormalisationDropsBrokenRecordsAndLoneMembers) {
  LayoutGroupModel m;
  m.records = {{"L1", "G", "n", 1}, {"L1", "G", "dup", 2}, {"L2", "G", "n", 0x1000000}, {"L3", "G", "", 3},
               {"L4", "H", "n", 4}, {"L5", "G", "n", 5}};
  m.pins = {{"a", "G", "L1"}, {"b", "G", "L1"}, {"c", "G", "L4"}, {"d", "H", "L4"}, {"e", "G", "L5"},
            {"", "G", "L1"}};
  normaliseLayoutGroupModel(m);
  ASSERT_EQ(m.records.size(), 1u);
  EXPECT_EQ(m.records[0].name, "n");  // the first of two equal ids survives
  EXPECT_EQ(m.pins[0].compositionId, "L1");
  EXPECT_EQ(m.pins[1].compositionId, "L1");
  EXPECT_EQ(m.pins[2].compositionId, "");  // a record of another pin group
  EXPECT_EQ(m.pins[3].compositionId, "");  // L4 kept one member only: dissolved
  EXPECT_EQ(m.pins[4].compositionId, "");  // L5 had one member
  EXPECT_EQ(m.pins[5].compositionId, "");  // no identifier
}

TEST(LayoutGroupModel, UngroupingDissolvesTouchedGroupsOnly) {
  LayoutGroupModel m = pins({{"a", "G", "L1"}, {"b", "G", "L1"}, {"c", "G", "L2"}, {"d", "G", "L2"}});
  m.records = {{"L1", "G", "x", 1}, {"L2", "G", "y", 2}};
  EXPECT_FALSE(ungroupLayoutGroups(m, {"z"}));
  EXPECT_TRUE(ungroupLayoutGroups(m, {"a"}));
  ASSERT_EQ(m.records.size(), 1u);
  EXPECT_EQ(m.records[0].id, "L2");
  EXPECT_EQ(m.pins[1].compositionId, "");
  EXPECT_EQ(m.pins[2].compositionId, "L2");
}

TEST(LayoutGroupModel, NamesAndColoursAvoidThoseOfThePinGroup) {
  LayoutGroupModel m;
  for (int i = 1; i <= 257; ++i) m.records.push_back({"id" + std::to_string(i), "G", "Group " + std::to_string(i), 0});
  EXPECT_EQ(uniqueLayoutGroupName(m, "G", "Group"), "Group");
  EXPECT_EQ(uniqueLayoutGroupName(m, "H", "Group"), "Group 1");
  LayoutGroupModel colours;
  for (int i = 0; i < 12; ++i) colours.records.push_back({"c" + std::to_string(i), "G", "n", kLayoutGroupPalette[i]});
  EXPECT_EQ(pickLayoutGroupColor(colours, "G", 14), kLayoutGroupPalette[2]);  // all used: the seeded start
  colours.records.erase(colours.records.begin() + 7);
  EXPECT_EQ(pickLayoutGroupColor(colours, "G", 3), kLayoutGroupPalette[7]);
  EXPECT_EQ(pickLayoutGroupColor(colours, "H", 3), kLayoutGroupPalette[3]);
}

}  // namespace

}  // namespace layout_group_model_test
