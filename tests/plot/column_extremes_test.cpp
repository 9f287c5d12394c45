// The thinning of very long curves to what their pixel columns show.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>
#include <vector>

#include "plot/figures.hpp"

namespace varnelo {
namespace {

// 2^20 points of a noisy oscillation over 1000 pixel columns: at most four
// points a column are kept, in order, and each column's lowest and highest
// values and its first and last points are among them.
TEST(ColumnExtremes, KeepEachColumnsExtremesInOrder) {
  const std::size_t n = std::size_t{1} << 20;
  const double columns = 1000.0;
  std::vector<double> pixels(n);
  std::vector<float> y(n);
  for (std::size_t i = 0; i < n; ++i) {
    pixels[i] = 50.0 + columns * static_cast<double>(i) / static_cast<double>(n);
    y[i] = static_cast<float>(std::sin(0.001 * static_cast<double>(i)) +
                              0.3 * std::sin(2.0 * std::numbers::pi * 0.37 * static_cast<double>(i)));
  }
  const std::vector<std::size_t> kept = column_extremes(pixels, y);
  EXPECT_LE(kept.size(), 4 * static_cast<std::size_t>(columns) + 4);
  EXPECT_TRUE(std::is_sorted(kept.begin(), kept.end()));
  EXPECT_EQ(std::adjacent_find(kept.begin(), kept.end()), kept.end());
  // Column by column, against a direct scan.
  std::size_t at = 0;
  for (std::size_t i = 0; i < n;) {
    std::size_t end = i;
    while (end < n && std::floor(pixels[end]) == std::floor(pixels[i])) ++end;
    const float low = *std::min_element(y.begin() + static_cast<std::ptrdiff_t>(i), y.begin() + static_cast<std::ptrdiff_t>(end));
    const float high = *std::max_element(y.begin() + static_cast<std::ptrdiff_t>(i), y.begin() + static_cast<std::ptrdiff_t>(end));
    std::vector<float> drawn;
    std::vector<std::size_t> where;
    while (at < kept.size() && kept[at] < end) {
      drawn.push_back(y[kept[at]]);
      where.push_back(kept[at]);
      ++at;
    }
    ASSERT_FALSE(where.empty()) << i;
    EXPECT_EQ(where.front(), i);
    EXPECT_EQ(where.back(), end - 1);
    EXPECT_EQ(*std::min_element(drawn.begin(), drawn.end()), low) << i;
    EXPECT_EQ(*std::max_element(drawn.begin(), drawn.end()), high) << i;
    i = end;
  }
  EXPECT_EQ(at, kept.size());
}

// Columns of four points or fewer keep every point.
TEST(ColumnExtremes, SparseColumnsKeepEveryPoint) {
  const std::vector<double> pixels = {0.1, 0.5, 1.2, 1.3, 1.4, 1.9, 3.0};
  const std::vector<float> y = {3, 1, 4, 1, 5, 9, 2};
  const std::vector<std::size_t> kept = column_extremes(pixels, y);
  EXPECT_EQ(kept, (std::vector<std::size_t>{0, 1, 2, 3, 4, 5, 6}));
}

}  // namespace
}  // namespace varnelo
