// Arrays and tables indexed from 1 and their views.
#include <gtest/gtest.h>

#include <complex>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

#include "records/shared_records.hpp"
#include "records/spectral_records.hpp"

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

// A 32-bit count and a std::size_t index reach the same element.
TEST(Array1, TakesBothIndexTypes) {
  Array1<int, 4> a;
  for (std::int32_t i = 1; i <= 4; ++i) a[i] = 10 * i;
  for (std::size_t i = 1; i <= 4; ++i) EXPECT_EQ(&a[i], &a[static_cast<std::int32_t>(i)]);
  EXPECT_EQ(a.data()[3], 40);
}

// Column by column: a(i, k) is element (k - 1) Rows + (i - 1), whatever the
// integer types of i and k.
TEST(Array2, IndexesFromOneColumnByColumn) {
  Array2<int, 3, 2> a;
  for (std::int32_t k = 1; k <= 2; ++k)
    for (std::int32_t i = 1; i <= 3; ++i) a(i, k) = 10 * k + i;
  EXPECT_EQ(a.data()[0], 11);
  EXPECT_EQ(a.data()[2], 13);
  EXPECT_EQ(a.data()[3], 21);
  EXPECT_EQ(a.column(2)[2], 23);
  const std::size_t row = 2;
  EXPECT_EQ(a(row, 2), 22);
  EXPECT_EQ(a(2, std::size_t{1}), 12);
}

// Default initialisation writes nothing, for complex elements too (whose
// own constructor would zero them); the tables of several MB (TaperTable)
// are run-sized and take fresh zeroed pages instead (RunSizedArrays...).
TEST(Array1, DefaultInitialisationWritesNothing) {
  EXPECT_TRUE((std::is_trivially_default_constructible_v<Array1<float, 8>>));
  EXPECT_TRUE((std::is_trivially_default_constructible_v<Array1<std::complex<double>, 8>>));
  EXPECT_TRUE((std::is_trivially_default_constructible_v<Array2<std::complex<float>, 4, 3>>));
  EXPECT_TRUE(TaperTable::runSized);
}

// Value initialisation zeroes every element, over storage that held other
// bytes before.
template <class A>
void expect_value_initialised_zero() {
  alignas(A) unsigned char bytes[sizeof(A)];
  std::memset(bytes, 0x5a, sizeof bytes);
  A* a = ::new (bytes) A{};
  const auto* first = a->data();
  using Element = std::remove_cvref_t<decltype(*first)>;
  for (std::size_t i = 0; i < sizeof(A) / sizeof(Element); ++i) EXPECT_EQ(first[i], Element{}) << i;
}

TEST(Array1, ValueInitialisationZeroes) {
  expect_value_initialised_zero<Array1<float, 8>>();
  expect_value_initialised_zero<Array1<std::int32_t, 5>>();
  expect_value_initialised_zero<Array1<std::complex<double>, 6>>();
  expect_value_initialised_zero<Array2<std::complex<float>, 4, 3>>();
}

// Complex elements lie as an array of std::complex does: element i's real
// and imaginary parts at 2(i - 1) and 2(i - 1) + 1 of the parts.
TEST(Array1, ComplexElementsLieAsComplexArrays) {
  Array1<std::complex<double>, 3> a;
  for (std::size_t i = 1; i <= 3; ++i) a[i] = {static_cast<double>(i), -static_cast<double>(i)};
  const auto* parts = reinterpret_cast<const double*>(a.data());
  EXPECT_EQ(parts[2], 2.0);
  EXPECT_EQ(parts[3], -2.0);
  EXPECT_EQ(&a[3], a.data() + 2);
  a.fill({0.5, 0.25});
  EXPECT_EQ(a[2], std::complex<double>(0.5, 0.25));
}

// A view addresses the table it was made from: (i, k) is row i of column k,
// and a read-only view of a writable table sees its writes.
// Arrays at and above the threshold hold their elements on the heap: made
// with the dialogue's capacity, zeroed, on a 64-byte boundary; resized to
// any length, zeroed again; copies are deep.
TEST(Array1, RunSizedArraysResizeZeroedAndAligned) {
  using Big = Array1<double, runSizedThreshold>;
  static_assert(Big::runSized && !Array1<double, runSizedThreshold - 1>::runSized);
  Big a;
  ASSERT_EQ(a.size(), runSizedThreshold);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(a.data()) % 64, 0u);
  a[runSizedThreshold] = 3.0;
  const std::size_t longer = std::size_t{1} << 22;  // beyond any dialogue capacity
  ASSERT_TRUE(a.resize(longer));
  ASSERT_EQ(a.size(), longer);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(a.data()) % 64, 0u);
  for (const std::size_t i : {std::size_t{1}, runSizedThreshold, longer}) EXPECT_EQ(a[i], 0.0) << i;
  a[longer] = 7.0;
  Big b = a;
  b[longer] = 8.0;
  EXPECT_EQ(a[longer], 7.0);
  EXPECT_EQ(b.size(), longer);
  ASSERT_TRUE(a.resize(5));
  EXPECT_EQ(a.size(), 5u);
  EXPECT_EQ(a.range(1, 5).size(), 5u);
}

// A run-sized table keeps its columns contiguous at the rows it was given.
TEST(Array2, RunSizedTablesTakeTheirRowsAtRunTime) {
  TaperTable t;
  EXPECT_EQ(t.rows(), std::size_t{taperLengthCapacity});
  ASSERT_TRUE(t.resize_rows(100000));
  ASSERT_EQ(t.rows(), 100000u);
  t(100000, 1) = 1.0f;
  t(1, 2) = 2.0f;
  EXPECT_EQ(t.column(2) - t.column(1), 100000);
  EXPECT_EQ(t.data()[99999], 1.0f);
  EXPECT_EQ(t.data()[100000], 2.0f);
  EXPECT_EQ(t.view().rows(), 100000u);
}

TEST(TableView, AddressesTheTableColumnByColumn) {
  Array2<int, 3, 2> a;
  TableView<int> v = a.view();
  EXPECT_EQ(v.rows(), 3u);
  EXPECT_EQ(v.cols(), 2u);
  for (std::size_t k = 1; k <= 2; ++k) {
    for (std::size_t i = 1; i <= 3; ++i) v(i, k) = static_cast<int>(10 * k + i);
  }
  EXPECT_EQ(a(3, 1), 13);
  EXPECT_EQ(a(1, 2), 21);
  EXPECT_EQ(a.data()[3], 21);  // column 2 follows the 3 rows of column 1
  EXPECT_EQ(v.column(2), a.column(2));
  EXPECT_EQ(v(std::int32_t{2}, std::size_t{1}), 12);  // either integer type, as for Array2
  const TableView<const int> r = v;
  a(2, 2) = -5;
  EXPECT_EQ(r(2, 2), -5);
}

}  // namespace
}  // namespace varnelo
