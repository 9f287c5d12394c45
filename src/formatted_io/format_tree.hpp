// The parsed form of a format inside the engine: its nodes, and the view
// through which the parser fills a `Format` and the statements walk it.
// Only the engine's own files and its tests include this header; other
// folders see a `Format` through formatted_io.hpp alone.
#pragma once

#ifndef VARNELO_FORMATTED_IO_INTERNALS
#error "format_tree.hpp is internal to formatted_io: include formatted_io/formatted_io.hpp"
#endif

#include <cstdint>
#include <new>
#include <span>
#include <string>
#include <string_view>

#include "formatted_io/formatted_io.hpp"

namespace varnelo::fio {

enum class Op : std::uint8_t {
  literal,      // quoted text or nH
  skip,         // nX  (move right)
  tab,          // Tn  (absolute position)
  tabLeft,      // TLn
  tabRight,     // TRn
  slash,        // /   (end of record)
  dollar,       // $   (do not end the line)
  colon,        // :   (stop here when the list is exhausted)
  blankNull,    // BN
  blankZero,    // BZ
  signDefault,  // S, SS
  signPlus,     // SP
  scale,        // kP
  edI,          // Iw, Iw.m
  edF,          // Fw.d
  edE,          // Ew.d, Ew.dEe
  edG,          // Gw.d, Gw.dEe
  edA,          // A, Aw
  edL,          // Lw
  groupBegin,   // n(
  groupEnd,     // )
};

// True for the descriptors that take a list item (I, F, E, G, A, L).
constexpr bool is_data(Op op) { return op >= Op::edI && op <= Op::edL; }

// One item of a parsed format. The nodes of a group lie between its
// groupBegin and its groupEnd.
struct FormatNode {
  Op op = Op::literal;
  bool hasD = false;                          // Iw.m given
  std::uint16_t litBegin = 0, litLength = 0;  // literal characters in the format's text store
  std::int32_t repeat = 1;                    // data descriptors, groups and slashes
  std::int32_t w = 0;                         // width (A without width: 0), position, count of nX/kP
  std::int32_t d = 0;                         // decimals; minimum digits for Iw.m
  std::int32_t e = 0;                         // exponent digits of Ew.dEe (0: default)
};

// The nodes lie one after another in the Format's node store.
static_assert(sizeof(FormatNode) == Format::nodeSize && alignof(FormatNode) <= Format::nodeAlign,
              "a Format's node store does not match its nodes");

// The engine's view of a `Format`: its nodes, its reversion point and the
// characters of its literals.
class FormatTree {
 public:
  static std::span<const FormatNode> nodes(const Format& f) { return {first(f), f.count_}; }
  // Node where processing starts again when the format is used up with
  // items left: the last top-level group, or the whole format (node 0).
  static std::size_t reversion(const Format& f) { return f.reversion_; }
  // The characters a literal node stands for (a doubled delimiter already
  // made one).
  static std::string_view literal(const Format& f, const FormatNode& n) {
    return {f.text_.data() + n.litBegin, n.litLength};
  }

  // For the parser: an empty format, then nodes and literal characters
  // appended; false when a store is full.
  static void clear(Format& f) {
    f.count_ = 0;
    f.reversion_ = 0;
    f.textLength_ = 0;
    f.error_.clear();
  }
  static bool add_node(Format& f, const FormatNode& n) {
    if (f.count_ >= Format::capacity) return false;
    ::new (f.nodes_.data() + f.count_ * Format::nodeSize) FormatNode(n);
    ++f.count_;
    return true;
  }
  static FormatNode& node(Format& f, std::size_t i) {
    return *std::launder(reinterpret_cast<FormatNode*>(f.nodes_.data() + i * Format::nodeSize));
  }
  static std::size_t node_count(const Format& f) { return f.count_; }
  static std::size_t text_length(const Format& f) { return f.textLength_; }
  static bool add_char(Format& f, char c) {
    if (f.textLength_ >= Format::textCapacity) return false;
    f.text_[f.textLength_++] = c;
    return true;
  }
  static void set_reversion(Format& f, std::size_t node) { f.reversion_ = node; }
  static std::string& error(Format& f) { return f.error_; }

 private:
  static const FormatNode* first(const Format& f) {
    return std::launder(reinterpret_cast<const FormatNode*>(f.nodes_.data()));
  }
};

// The format's items spelled out, for tests and diagnostics: "A8, I4, 10I6",
// "1X, 'it''s', T81, 5(F4.3, I3), /, $", "I4.2, E12.4E3, -2P". Wrapped in
// parentheses it parses into the same items again.
std::string dump(const Format& f);

}  // namespace varnelo::fio
