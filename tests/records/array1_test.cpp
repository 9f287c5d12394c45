#include <gtest/gtest.h>

#include "records/shared_records.hpp"

namespace varnelo {
namespace {

TEST(Array1, IndexesFromOne) {
  Array1<int, 4> a;
  for (std::size_t i = 1; i <= 4; ++i) a[i] = static_cast<int>(10 * i);
  EXPECT_EQ(a.data()[0], 10);
  EXPECT_EQ(a.data()[3], 40);
  const auto r = a.range(2, 3);
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0], 20);
  EXPECT_EQ(r[1], 30);
  EXPECT_TRUE(a.range(3, 2).empty());
}

}  // namespace
}  // namespace varnelo
