// Fixed-length texts: blank-padded assignment, substrings and comparison.
#include <algorithm>

#include "records/text.hpp"

namespace varnelo {

void TextRef::assign(std::string_view s) const {
  // A longer s keeps its leftmost length characters; a shorter one is blank-padded, e.g. "ab" into
  // a 4-character text gives "ab  ".
  const std::size_t n = std::min(s.size(), length);
  std::copy_n(s.data(), n, data);
  std::fill(data + n, data + length, ' ');
}

TextRef TextRef::sub(std::size_t first, std::size_t last) const {
  // With first 3 and last 2, the result is an empty view.
  if (first < 1) first = 1;
  if (last > length) last = length;
  if (last < first) return {data, 0};
  return {data + first - 1, last - first + 1};
}

std::string_view trim_right(std::string_view s) {
  const auto end = s.find_last_not_of(' ');
  // An empty or all-blank text gives npos and so an empty view.
  return end == std::string_view::npos ? std::string_view() : s.substr(0, end + 1);
}

// Trimming both sides makes "ab" equal to "ab   ".
bool texts_equal(std::string_view a, std::string_view b) { return trim_right(a) == trim_right(b); }

}  // namespace varnelo
