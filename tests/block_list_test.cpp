// Lists that grow a block at a time: every element where it was put, across
// the blocks' edges, and every kept text where it was kept.
#include "hueprep/base/block_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hueprep/select/object_places.h"

namespace block_list_test {
namespace {

TEST(BlockList, HoldsEveryElementAcrossTheBlocks) {
  hueprep::block_list<long, 3> list;
  for (long k = 0; k < 10; ++k) {
    list.push_back(k * k);
    ASSERT_EQ(list.size(), static_cast<std::size_t>(k + 1));
  }
  for (long k = 0; k < 10; ++k) EXPECT_EQ(list[static_cast<std::size_t>(k)], k * k);
}

// Texts larger than a block, empty ones, and many small ones after them:
// each stays as it was, where it was.
TEST(TextBlocks, KeepsEveryTextWhereItWasPut) {
  hueprep::text_blocks texts;
  std::vector<std::string> given = {"", std::string(3 << 20, 'x'), "SDSS J1", ""};
  for (int k = 0; k < 200000; ++k) given.push_back("obj " + std::to_string(k));
  given.push_back(std::string(1 << 20, 'y'));
  std::vector<std::string_view> kept;
  for (const std::string& text : given) kept.push_back(texts.keep(text));
  for (std::size_t k = 0; k < given.size(); ++k) {
    ASSERT_EQ(kept[k], given[k]) << k;
    ASSERT_NE(kept[k].data(), nullptr) << k;  // a place to copy from, even when empty
  }
}

// The places of the --table, by number and identifier, read back in order,
// and as bytes into another list after its own.
TEST(ObjectPlaces, KeepEveryRowAndComeBackFromBytes) {
  hueprep::object_places places, joined;
  places.in_catalogue(1, "row");
  for (int k = 0; k < 100000; ++k) places.add(k + 1, k % 3 == 0 ? "" : "id" + std::to_string(k));
  EXPECT_TRUE(places.any_id());
  EXPECT_FALSE(places.all_lines());
  joined.in_catalogue(0, "line");
  joined.add(7, "");
  EXPECT_FALSE(joined.any_id());
  const std::string bytes = places.to_bytes();
  hueprep::object_places cut;
  EXPECT_FALSE(cut.append_bytes(std::string_view(bytes).substr(0, bytes.size() - 1)));
  EXPECT_TRUE(joined.append_bytes(bytes));
  ASSERT_EQ(joined.size(), 100001);
  EXPECT_EQ(joined.number(0), 7);
  EXPECT_TRUE(joined.any_id());
  for (int k = 0; k < 100000; ++k) {
    ASSERT_EQ(joined.catalogue(k + 1), 1u);
    ASSERT_EQ(joined.number(k + 1), k + 1);
    ASSERT_EQ(joined.id(k + 1), k % 3 == 0 ? "" : "id" + std::to_string(k));
  }
}

}  // namespace
}  // namespace block_list_test
