// One fuzz input run through the formatted-record engine.
//
// Shared by the libFuzzer target and by the regression tests, so that every
// input the fuzzer ever failed on is replayed through exactly the same code
// in the ordinary test run.
//
// Input layout:
//   byte 0      low four bits: the mode (slot); high four bits: a variant
//               number that the modes use to vary their target lists and
//               values;
//   bytes 1...  split at the first line feed into a format (before) and a
//               record (after); without a line feed everything is the format
//               and the record is empty. The number-editing mode reads the
//               bytes as raw parameters instead.
//
// Only internal records and private streams are used, and every read handles
// both conditions, so nothing here may end the process: an exit is a finding.
// A statement that writes with a format that does not parse, or that would
// run past the writer's limits (record length, format steps), ends the
// program by design, so writes use only formats that parse and stay small.
//
// To add a mode (for example the data-file readers), add an enumerator before
// `count`, a case in `run_one`, and seed inputs whose first byte selects it.
// Slots beyond `count` fold back onto the existing modes, so existing inputs
// keep their meaning as long as new modes take the next free slot.
#pragma once

// The harness checks the engine's parsed items and number editing directly.
#ifndef VARNELO_FORMATTED_IO_INTERNALS
#define VARNELO_FORMATTED_IO_INTERNALS
#endif

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "formatted_io/format_tree.hpp"
#include "formatted_io/formatted_io.hpp"
#include "formatted_io/number_edit.hpp"

namespace varnelo::fuzzing {

namespace fio = varnelo::fio;

enum class Mode : std::uint8_t {
  parseFormat,     // parse the format text, check the parse is self-consistent
  readRecord,      // formatted read of one internal record into mixed targets
  readListRecord,  // list-directed read of one internal record
  writeValues,     // formatted and list-directed write of matching values
  readStream,      // two formatted reads over a multi-line stream
  readListStream,  // two list-directed reads over a multi-line stream
  editNumbers,     // number editing: field widths, and reading the field back
  count
};

struct Input {
  Mode mode = Mode::parseFormat;
  unsigned variant = 0;
  std::string_view format;
  std::string_view record;
  std::string_view raw;  // everything after byte 0
};

inline Input split_input(const std::uint8_t* data, std::size_t size) {
  Input in;
  if (size == 0) return in;
  const unsigned slot = data[0] & 0x0Fu;
  in.mode = static_cast<Mode>(slot % static_cast<unsigned>(Mode::count));
  in.variant = data[0] >> 4;
  in.raw = std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::size_t nl = in.raw.find('\n');
  if (nl == std::string_view::npos) {
    in.format = in.raw;
  } else {
    in.format = in.raw.substr(0, nl);
    in.record = in.raw.substr(nl + 1);
  }
  return in;
}

// ---------------------------------------------------------------------------
// Streams that never touch the console

// A write-only sink for console-style output.
inline std::FILE* null_sink() {
  static std::FILE* sink = std::fopen("/dev/null", "w");
  return sink;
}

// A read stream over `text` (a private copy); empty text gives an empty stream.
class MemoryStream {
 public:
  explicit MemoryStream(std::string_view text) : copy_(text) {
    if (copy_.empty()) {
      file_ = std::fopen("/dev/null", "r");
    } else {
      file_ = fmemopen(copy_.data(), copy_.size(), "r");
    }
  }
  ~MemoryStream() {
    if (file_ != nullptr) std::fclose(file_);
  }
  MemoryStream(const MemoryStream&) = delete;
  MemoryStream& operator=(const MemoryStream&) = delete;
  std::FILE* file() const { return file_; }

 private:
  std::string copy_;
  std::FILE* file_ = nullptr;
};

// ---------------------------------------------------------------------------
// Read targets of every kind, listed in an order the variant rotates

struct ReadTargets {
  std::int32_t ints[3]{};
  float floats[3]{};
  double doubles[2]{};
  bool logicals[2]{};
  fio::Text<8> names[2];
  fio::Text<1> letter;
  fio::Text<80> line;
  std::int32_t intArray[5]{};
  float floatArray[3]{};
  char textArray[3 * 4]{};

  std::vector<fio::In> list(unsigned variant) {
    std::vector<fio::In> items{ints[0],    floats[0],  names[0],  doubles[0], logicals[0],
                               fio::In::ints(intArray), letter,   floats[1], ints[1],
                               fio::In::texts(textArray, 3, 4),   doubles[1], line,
                               logicals[1], fio::In::floats(floatArray),     names[1],
                               ints[2],    floats[2]};
    std::rotate(items.begin(), items.begin() + static_cast<long>(variant % items.size()),
                items.end());
    return items;
  }
};

// ---------------------------------------------------------------------------
// Values that match a format's data descriptors

// Index of the groupEnd that closes the groupBegin at `open`, found by
// counting depth.
inline std::size_t group_close(std::span<const fio::FormatNode> nodes, std::size_t open) {
  int depth = 0;
  for (std::size_t i = open; i < nodes.size(); ++i) {
    if (nodes[i].op == fio::Op::groupBegin) ++depth;
    if (nodes[i].op == fio::Op::groupEnd && --depth == 0) return i;
  }
  return nodes.size();
}

// Appends the data descriptors met from `from` to `to`, honouring repeat
// counts, until `limit` are collected.
inline void collect_descriptors(std::span<const fio::FormatNode> nodes, std::size_t from,
                                std::size_t to, std::size_t limit, std::vector<fio::Op>& out) {
  for (std::size_t i = from; i < to && out.size() < limit; ++i) {
    const fio::FormatNode& n = nodes[i];
    if (n.op == fio::Op::groupBegin) {
      const std::size_t close = group_close(nodes, i);
      const long times = std::max<long>(1, n.repeat);
      for (long r = 0; r < times && out.size() < limit; ++r) {
        const std::size_t before = out.size();
        collect_descriptors(nodes, i + 1, std::min(close, to), limit, out);
        if (out.size() == before) break;  // a group without data descriptors
      }
      i = close;
    } else if (fio::is_data(n.op)) {
      const long times = std::max<long>(1, n.repeat);
      for (long r = 0; r < times && out.size() < limit; ++r) out.push_back(n.op);
    }
  }
}

// The data descriptors a long output list would meet: the whole format, then
// the reversion part again and again. Empty when the format has none.
inline std::vector<fio::Op> descriptor_sequence(const fio::Format& f, std::size_t limit) {
  std::vector<fio::Op> ops;
  const auto nodes = fio::FormatTree::nodes(f);
  collect_descriptors(nodes, 0, nodes.size(), limit, ops);
  if (ops.empty()) return ops;
  while (ops.size() < limit) {
    const std::size_t before = ops.size();
    collect_descriptors(nodes, fio::FormatTree::reversion(f), nodes.size(), limit, ops);
    if (ops.size() == before) break;
  }
  return ops;
}

// Upper bounds of what writing a format costs: node visits and characters
// of one record, multiplied out over nested repeat counts (saturating).
struct FormatCost {
  std::uint64_t visits = 0;
  std::uint64_t chars = 0;
};

inline std::uint64_t saturating_mul(std::uint64_t a, std::uint64_t b) {
  constexpr std::uint64_t cap = std::uint64_t{1} << 50;
  if (a != 0 && b > cap / a) return cap;
  return std::min(cap, a * b);
}

inline FormatCost format_cost(std::span<const fio::FormatNode> nodes, std::size_t from,
                              std::size_t to) {
  FormatCost total;
  for (std::size_t i = from; i < to; ++i) {
    const fio::FormatNode& n = nodes[i];
    const auto repeat = static_cast<std::uint64_t>(std::max<std::int32_t>(1, n.repeat));
    const auto width = static_cast<std::uint64_t>(std::max<std::int32_t>(0, n.w));
    FormatCost item{1, 0};
    if (n.op == fio::Op::groupBegin) {
      const std::size_t close = group_close(nodes, i);
      const FormatCost inner = format_cost(nodes, i + 1, std::min(close, to));
      item.visits = saturating_mul(repeat, inner.visits + 2);
      item.chars = saturating_mul(repeat, inner.chars);
      i = close;
    } else if (n.op == fio::Op::literal) {
      item.chars = n.litLength;
    } else if (n.op == fio::Op::skip || n.op == fio::Op::tab || n.op == fio::Op::tabRight) {
      item.chars = width;
    } else if (fio::is_data(n.op)) {
      item.visits = repeat;
      item.chars = saturating_mul(repeat, n.op == fio::Op::edA && width == 0 ? 128 : width + 12);
    }
    total.visits = saturating_mul(1, total.visits + item.visits);
    total.chars = saturating_mul(1, total.chars + item.chars);
  }
  return total;
}

// Whether writing `items` values with this format stays well inside the
// writer's limits on record length and on format steps. Beyond them the
// writer reports an unhandled error and ends the program by design.
inline bool write_stays_small(const fio::Format& f, std::size_t items) {
  const auto nodes = fio::FormatTree::nodes(f);
  const FormatCost cost = format_cost(nodes, 0, nodes.size());
  return cost.chars < fio::maxRecord / 4 &&
         saturating_mul(cost.visits, items + 2) < 1'000'000;
}

inline const std::array<std::int32_t, 8> kInts = {0,    -1,    7,          1000,
                                                  -999, 12345, INT32_MIN, INT32_MAX};
inline const std::array<float, 10> kFloats = {
    0.125f, -0.04f, 1950.0f, 0.09999999f, std::numeric_limits<float>::quiet_NaN(),
    std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
    3.0e38f, 1.0e-45f, -0.0f};
inline const std::array<double, 9> kDoubles = {
    1e300, -1e-300, 2.675, std::numeric_limits<double>::max(),
    std::numeric_limits<double>::denorm_min(), std::numeric_limits<double>::quiet_NaN(),
    -std::numeric_limits<double>::infinity(), 0.5, -123456789.125};
inline const std::array<std::string_view, 5> kTexts = {
    "", "a", "HBM01A  ", "   (",
    "a text of more than eighty characters, long enough to be cut by every field width "
    "a program of this kind uses"};

inline fio::Out value_for(fio::Op op, std::size_t index, unsigned variant) {
  const std::size_t k = index + variant;
  switch (op) {
    case fio::Op::edI:
      return fio::Out(kInts[k % kInts.size()]);
    case fio::Op::edA:
      return fio::Out(kTexts[k % kTexts.size()]);
    case fio::Op::edL:
      return fio::Out(k % 2 == 0);
    default:  // F, E, G: alternate the two float kinds
      if (k % 2 == 0) return fio::Out(kFloats[k % kFloats.size()]);
      return fio::Out(kDoubles[k % kDoubles.size()]);
  }
}

// ---------------------------------------------------------------------------
// Number editing

class ByteCursor {
 public:
  explicit ByteCursor(std::string_view bytes) : bytes_(bytes) {}
  std::uint8_t byte() {
    return at_ < bytes_.size() ? static_cast<std::uint8_t>(bytes_[at_++]) : std::uint8_t{0};
  }
  std::uint64_t word(int n) {
    std::uint64_t v = 0;
    for (int i = 0; i < n; ++i) v = (v << 8) | byte();
    return v;
  }

 private:
  std::string_view bytes_;
  std::size_t at_ = 0;
};

inline bool only_chars(std::string_view s, std::string_view allowed) {
  return s.find_first_not_of(allowed) == std::string_view::npos;
}

// Reads `field` back with the one-descriptor format `descriptor` into a double.
inline bool read_back(std::string_view field, const std::string& descriptor, double& value) {
  fio::InternalUnit unit(field);
  return fio::read_formatted(unit, descriptor, {value}, fio::Handles::both) == fio::Outcome::ok;
}

inline bool read_back_list(std::string_view field, double& value) {
  fio::InternalUnit unit(field);
  return fio::read_list(unit, {value}, fio::Handles::both) == fio::Outcome::ok;
}

// Values whose decimal form reads back within double range at full precision.
inline bool round_trip_range(double v) {
  const double a = std::fabs(v);
  return std::isfinite(v) && (a == 0.0 || (a > 1e-290 && a < 1e290));
}

// How far a value written with `significant` decimal digits and read back
// may lie from the original: half a unit in the last written digit, plus
// the rounding of the decimal text to the nearest double when it is read.
inline double decimal_tolerance(double v, int significant) {
  const double a = std::fabs(v);
  return a * (0.5 * std::pow(10.0, 1 - significant) + 4 * std::numeric_limits<double>::epsilon());
}

inline bool check_edit(std::string_view raw) {
  ByteCursor c(raw);
  const unsigned which = c.byte() % 5;
  const int w = 1 + c.byte() % 60;
  const int d = c.byte() % 20;
  const int e = c.byte() % 5;  // 0: default exponent width
  const int k = static_cast<std::int8_t>(c.byte()) % 4;
  const bool plus = (c.byte() & 1) != 0;
  // A raw bit pattern (NaN, infinities, subnormals) or a short decimal (ties).
  double v = 0.0;
  if ((c.byte() & 1) != 0) {
    const std::uint64_t bits = c.word(8);
    std::memcpy(&v, &bits, sizeof v);
  } else {
    const auto mantissa = static_cast<std::int32_t>(static_cast<std::uint32_t>(c.word(4)));
    v = mantissa / std::pow(10.0, c.byte() % 16);
  }
  const std::string width = std::to_string(w);

  std::string out;
  switch (which) {
    case 0: {  // Iw.m
      const auto iv = static_cast<std::int32_t>(static_cast<std::uint32_t>(c.word(4)));
      const int m = (e == 0) ? -1 : std::min(w, d);
      fio::edit::integer(out, iv, w, m, plus);
      if (out.size() != static_cast<std::size_t>(w)) return false;
      if (!only_chars(out, " +-0123456789*")) return false;
      if (out.find('*') == std::string::npos) {
        std::int32_t back = 0;
        fio::InternalUnit unit(out);
        if (fio::read_formatted(unit, "(i" + width + ")", {back}, fio::Handles::both) !=
                fio::Outcome::ok ||
            back != iv)
          return false;
      }
      return true;
    }
    case 1: {  // Fw.d
      fio::edit::fixed(out, v, w, d, k, plus);
      if (out.size() != static_cast<std::size_t>(w)) return false;
      if (!only_chars(out, " +-.0123456789*NaIfinty")) return false;
      if (k == 0 && round_trip_range(v) && out.find('*') == std::string::npos) {
        double back = 0.0;
        if (!read_back(out, "(f" + width + "." + std::to_string(d) + ")", back)) return false;
        const double tolerance = 0.5 * std::pow(10.0, -d) + std::fabs(v) * 1e-15;
        if (!(std::fabs(back - v) <= tolerance)) return false;
      }
      return true;
    }
    case 2:
    case 3: {  // Ew.d[Ee] and Gw.d[Ee]
      const int dd = std::max(1, d);
      const int scale = (which == 2) ? std::clamp(k, 1 - dd, dd + 1) : 0;
      if (which == 2) {
        fio::edit::exponent(out, v, w, dd, e, scale, plus);
      } else {
        fio::edit::general(out, v, w, dd, e, scale, plus);
      }
      if (out.size() != static_cast<std::size_t>(w)) return false;
      if (!only_chars(out, " +-.0123456789E*NaIfinty")) return false;
      if (round_trip_range(v) && out.find('*') == std::string::npos) {
        double back = 0.0;
        if (!read_back(out, "(e" + width + "." + std::to_string(dd) + ")", back)) return false;
        const int significant = scale > 0 ? dd + 1 : dd + scale;
        if (!(std::fabs(back - v) <= decimal_tolerance(v, significant))) return false;
      }
      return true;
    }
    default: {  // list-directed form, as a 32-bit and as a 64-bit float
      const auto f = static_cast<float>(v);
      const bool single = std::isfinite(f) && (d % 2 == 0);
      const double x = single ? static_cast<double>(f) : v;
      const int digits = single ? 6 : 15;
      fio::edit::list_real(out, x, digits);
      if (out.empty() || !only_chars(out, " +-.0123456789E+NaIfinty")) return false;
      if (round_trip_range(x)) {
        double back = 0.0;
        if (!read_back_list(out, back)) return false;
        if (!(std::fabs(back - x) <= decimal_tolerance(x, digits))) return false;
      }
      return true;
    }
  }
}

// ---------------------------------------------------------------------------
// One input. Returns false when a checked property does not hold.

inline bool run_one(const std::uint8_t* data, std::size_t size) {
  const Input in = split_input(data, size);
  switch (in.mode) {
    case Mode::parseFormat: {
      fio::Format f;
      const bool ok = f.parse(in.format);
      if (ok != f.ok() || (!ok && f.error().empty())) return false;
      const auto nodes = fio::FormatTree::nodes(f);
      if (nodes.size() > fio::Format::capacity) return false;
      if (!nodes.empty() && fio::FormatTree::reversion(f) >= nodes.size()) return false;
      for (const fio::FormatNode& n : nodes) {
        if (n.op == fio::Op::literal && std::size_t{n.litBegin} + n.litLength > fio::Format::textCapacity)
          return false;
      }
      // Parsing must not depend on what the object held before.
      fio::Format g("(a8,i4,10i6,'x''y',2(f4.3,i3))");
      if (g.parse(in.format) != ok || g.error() != f.error()) return false;
      if (fio::dump(g) != fio::dump(f) || fio::FormatTree::reversion(g) != fio::FormatTree::reversion(f))
        return false;
      // The items spelled out parse into the same items again.
      if (ok) {
        std::string spelled = "(";  // appended: g++ 12 warns falsely on "(" + string
        spelled += fio::dump(f);
        spelled += ')';
        const fio::Format again(spelled);
        if (!again.ok() || fio::dump(again) != fio::dump(f) ||
            fio::FormatTree::reversion(again) != fio::FormatTree::reversion(f))
          return false;
      }
      return true;
    }
    case Mode::readRecord: {
      ReadTargets t;
      fio::InternalUnit unit(in.record);
      const auto list = t.list(in.variant);
      fio::read_formatted(unit, in.format, fio::InList(list), fio::Handles::both);
      return true;
    }
    case Mode::readListRecord: {
      ReadTargets t;
      fio::InternalUnit unit(in.record.empty() ? in.format : in.record);
      const auto list = t.list(in.variant);
      fio::read_list(unit, fio::InList(list), fio::Handles::both);
      return true;
    }
    case Mode::writeValues: {
      const fio::Format f(in.format);
      if (!f.ok()) return true;  // a write with a bad format ends the program by design
      const std::vector<fio::Op> ops = descriptor_sequence(f, 24);
      std::vector<fio::Out> values;
      const std::size_t n = ops.size() - std::min<std::size_t>(ops.size(), in.variant % 3);
      for (std::size_t i = 0; i < n; ++i) values.push_back(value_for(ops[i], i, in.variant));
      if (!write_stays_small(f, values.size())) return true;
      fio::ConsoleUnit unit(nullptr, null_sink());
      fio::write_formatted(unit, f, fio::OutList(values));
      fio::write_formatted(unit, f, fio::OutList(values));  // after a possible `$`
      fio::write_list(unit, fio::OutList(values));
      return true;
    }
    case Mode::readStream: {
      MemoryStream stream(in.record);
      fio::ConsoleUnit unit(stream.file(), null_sink());
      ReadTargets t;
      const auto list = t.list(in.variant);
      fio::read_formatted(unit, in.format, fio::InList(list), fio::Handles::both);
      fio::read_formatted(unit, in.format, fio::InList(list).first(in.variant % 4),
                          fio::Handles::both);
      return true;
    }
    case Mode::readListStream: {
      MemoryStream stream(in.raw);
      fio::ConsoleUnit unit(stream.file(), null_sink());
      ReadTargets t;
      const auto list = t.list(in.variant);
      fio::read_list(unit, fio::InList(list).first(1 + in.variant % 4), fio::Handles::both);
      fio::read_list(unit, fio::InList(list), fio::Handles::both);
      return true;
    }
    case Mode::editNumbers:
      return check_edit(in.raw);
    case Mode::count:
      break;
  }
  return true;
}

}  // namespace varnelo::fuzzing
