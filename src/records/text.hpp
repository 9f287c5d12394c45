// Fixed-length texts, as the program's names, titles and file names are
// kept: blank-padded on assignment, compared after blank-padding.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace varnelo {

// A view of a fixed-length text variable (or a substring of one): the target
// of text input and the source of text output. Never resized.
struct TextRef {
  char* data = nullptr;
  std::size_t length = 0;

  std::string_view view() const { return {data, length}; }
  // Blank-padded assignment: keeps the leftmost characters when too long.
  void assign(std::string_view s) const;
  // Characters first..last, counted from 1 (inclusive), clipped to the text.
  TextRef sub(std::size_t first, std::size_t last) const;
};

// Equality of two texts after blank-padding the shorter one.
bool texts_equal(std::string_view a, std::string_view b);
// A text without its trailing blanks.
std::string_view trim_right(std::string_view s);

// A text variable of N characters, blank-filled at construction.
template <std::size_t N>
class Text {
 public:
  Text() { chars_.fill(' '); }
  Text(std::string_view s) { ref().assign(s); }  // NOLINT: texts convert like Fortran assignment
  Text& operator=(std::string_view s) {
    ref().assign(s);
    return *this;
  }
  static constexpr std::size_t size() { return N; }
  std::string_view view() const { return {chars_.data(), N}; }
  // The text without its trailing blanks.
  std::string_view trimmed() const;
  TextRef ref() { return {chars_.data(), N}; }
  TextRef sub(std::size_t first, std::size_t last) { return ref().sub(first, last); }
  char at(std::size_t pos) const { return chars_[pos - 1]; }  // 1-based
  // Two texts are equal when they match after blank-padding the shorter.
  friend bool operator==(const Text& a, std::string_view b) { return texts_equal(a.view(), b); }

 private:
  std::array<char, N> chars_;
};

template <std::size_t N>
std::string_view Text<N>::trimmed() const {
  return trim_right(view());
}

}  // namespace varnelo
