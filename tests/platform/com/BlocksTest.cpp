#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "com/Blocks.h"

namespace {

struct Pair {
  std::uint64_t a = 0;
  std::uint64_t b = 0;
};

// Values written while the array grows, across the small first blocks and into the full ones,
// read back as written; values added later start value-initialised.
TEST(BlockVector, KeepsEveryValueAsItGrows) {
  for (const std::size_t step : {std::size_t{1}, std::size_t{7}, std::size_t{3000}}) {
    com::BlockVector<Pair> values;
    const std::size_t count = 10000;
    while (values.size() < count) {
      const std::size_t from = values.size();
      values.grow(step);
      for (std::size_t i = from; i < values.size(); ++i) {
        EXPECT_EQ(values[i].a, 0u);
        values[i] = {i, ~i};
      }
    }
    for (std::size_t i = 0; i < values.size(); ++i) {
      ASSERT_EQ(values[i].a, i) << "step " << step;
      ASSERT_EQ(values[i].b, ~i) << "step " << step;
    }
  }
}

// Texts of every size, stored as the blocks grow from small to full (one longer than a block
// included), stay where they were: a view taken right after storing still reads the text at the end.
TEST(TextBlocks, TextsNeverMoveAsTheBlocksGrow) {
  com::TextBlocks texts;
  std::vector<std::string> stored;
  std::vector<com::TextBlocks::Place> places;
  std::vector<std::string_view> views;
  for (std::size_t i = 0; i < 3000; ++i) {
    const std::size_t size = i == 1500 ? 70000 : (i * 37) % 900;
    stored.push_back(std::string(size, static_cast<char>('a' + i % 26)) + std::to_string(i));
    places.push_back(texts.store(stored.back()));
    views.push_back(texts.text(places.back()));
  }
  for (std::size_t i = 0; i < stored.size(); ++i) {
    ASSERT_EQ(texts.text(places[i]), stored[i]) << i;
    ASSERT_EQ(views[i], stored[i]) << i;
  }
  EXPECT_GE(texts.size(), 70000u);
}

}  // namespace
