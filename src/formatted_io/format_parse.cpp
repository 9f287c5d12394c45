// Parsing a format string into its flat node list.
//
//   format  := [digits] '(' list ')' [anything]
//   list    := item { [','] item }
//   item    := [r] '(' list ')' | [r] data | nX | Tn | TLn | TRn | [r] '/'
//            | ':' | '$' | nH... | 'text' | "text" | [-]kP | BN | BZ | S | SP | SS
//   data    := Iw[.m] | Fw.d | Ew.d[Ee] | Gw.d[Ee] | A[w] | Lw
//
// Blanks outside quoted text are ignored and letters may be of either case.
// Commas between items may be left out: every item ends where the next one
// can only begin. A group's nodes sit between its groupBegin and groupEnd,
// which point at each other.
#include <cctype>
#include <string>

#include "formatted_io/formatted_io.hpp"

namespace varnelo::fio {
namespace {

// Widths, counts and positions above this are refused: no real record is
// that long, and a huge count must not make a statement run for ever.
constexpr long maxNumber = 100000;

class Parser {
 public:
  Parser(std::string_view src, std::array<FormatNode, Format::capacity>& nodes, std::size_t& count,
         std::string& error)
      : s_(src), nodes_(nodes), count_(count), error_(error) {}

  bool run(std::size_t& reversion);

 private:
  // Skips blanks; returns the next character (upper-cased) or 0 at the end.
  char peek() {
    while (p_ < s_.size() && (s_[p_] == ' ' || s_[p_] == '\t')) ++p_;
    return p_ < s_.size() ? static_cast<char>(std::toupper(static_cast<unsigned char>(s_[p_]))) : '\0';
  }
  bool digit_next() { return std::isdigit(static_cast<unsigned char>(peek())) != 0; }
  // Unsigned integer | fails when absent or too large.
  bool number(long& v);
  bool fail(std::string_view what) {
    if (error_.empty()) {
      error_ = std::string(what) + " at position " + std::to_string(p_ + 1) + " of format \"" +
               std::string(s_.substr(0, 80)) + "\"";
    }
    return false;
  }
  bool add(const FormatNode& n) {
    if (count_ >= Format::capacity) return fail("format too long");
    nodes_[count_++] = n;
    return true;
  }
  bool item(std::size_t depth);
  bool data_descriptor(char letter, long repeat);
  bool quoted();

  std::string_view s_;
  std::size_t p_ = 0;
  std::array<FormatNode, Format::capacity>& nodes_;
  std::size_t& count_;
  std::string& error_;
};

bool Parser::number(long& v) {
  if (!digit_next()) return false;
  v = 0;
  while (p_ < s_.size() && (std::isdigit(static_cast<unsigned char>(s_[p_])) || s_[p_] == ' ' || s_[p_] == '\t')) {
    if (s_[p_] != ' ' && s_[p_] != '\t') {
      v = v * 10 + (s_[p_] - '0');
      if (v > maxNumber) return fail("number too large");
    }
    ++p_;
  }
  return true;
}

bool Parser::quoted() {
  const char q = s_[p_];
  FormatNode n;
  n.op = Op::literal;
  n.quote = q;
  const std::size_t begin = ++p_;
  for (;;) {
    if (p_ >= s_.size()) return fail("unbalanced quote");
    if (s_[p_] == q) {
      if (p_ + 1 < s_.size() && s_[p_ + 1] == q) {
        p_ += 2;  // a doubled delimiter stands for one
        continue;
      }
      break;
    }
    ++p_;
  }
  if (p_ - begin > 0xFFFF || begin > 0xFFFF) return fail("literal too long");
  n.litBegin = static_cast<std::uint16_t>(begin);
  n.litLength = static_cast<std::uint16_t>(p_ - begin);
  ++p_;
  return add(n);
}

bool Parser::data_descriptor(char letter, long repeat) {
  FormatNode n;
  n.repeat = static_cast<std::int32_t>(repeat);
  long w = 0, d = 0, e = 0;
  switch (letter) {
    case 'I': n.op = Op::edI; break;
    case 'F': n.op = Op::edF; break;
    case 'E': n.op = Op::edE; break;
    case 'G': n.op = Op::edG; break;
    case 'A': n.op = Op::edA; break;
    case 'L': n.op = Op::edL; break;
    default: return fail("unrecognised descriptor");
  }
  if (!number(w)) {
    if (!error_.empty()) return false;
    if (letter != 'A') return fail("missing width");
    return add(n);  // A without a width: the target's length
  }
  if (w == 0) return fail("zero width");
  n.w = static_cast<std::int32_t>(w);
  if (letter == 'I') {
    if (peek() == '.') {
      ++p_;
      if (!number(d)) return fail("missing minimum digits");
      n.d = static_cast<std::int32_t>(d);
      n.hasD = true;
    }
  } else if (letter == 'F' || letter == 'E' || letter == 'G') {
    if (peek() != '.') return fail("missing decimal count");
    ++p_;
    if (!number(d)) return fail("missing decimal count");
    n.d = static_cast<std::int32_t>(d);
    if (letter != 'F' && peek() == 'E') {
      ++p_;
      if (!number(e) || e == 0) return fail("missing exponent width");
      n.e = static_cast<std::int32_t>(e);
    }
  }
  return add(n);
}

bool Parser::item(std::size_t depth) {
  char c = peek();
  long count = 0;
  bool hasCount = false;
  bool negative = false;
  if (c == '-' || c == '+') {  // only a signed scale factor: -2P
    negative = c == '-';
    ++p_;
    if (!number(count)) return fail("sign without a scale factor");
    if (peek() != 'P') return fail("sign without a scale factor");
    hasCount = true;
    c = 'P';
  } else if (digit_next()) {
    if (!number(count)) return false;
    hasCount = true;
    c = peek();
  }
  // Colon, $, T, BN/BZ and the sign modes take no count in front.
  if (hasCount && std::string_view(":$TBS").find(c) != std::string_view::npos) {
    return fail("repeat count before a descriptor that takes none");
  }
  FormatNode n;
  switch (c) {
    case '\'':
    case '"':
      if (hasCount) return fail("repeat count before a quoted literal");
      return quoted();
    case '(': {
      if (hasCount && count == 0) return fail("zero repeat count");
      if (depth > 50) return fail("groups nested too deeply");
      ++p_;
      const std::size_t begin = count_;
      n.op = Op::groupBegin;
      n.repeat = hasCount ? static_cast<std::int32_t>(count) : 1;
      if (!add(n)) return false;
      bool any = false;
      for (;;) {
        char k = peek();
        if (k == ')') break;
        if (k == '\0') return fail("missing right parenthesis");
        if (k == ',') {
          ++p_;
          continue;
        }
        if (!item(depth + 1)) return false;
        any = true;
      }
      ++p_;
      if (!any) return fail("empty group");
      FormatNode end;
      end.op = Op::groupEnd;
      end.partner = static_cast<std::int16_t>(begin);
      if (!add(end)) return false;
      nodes_[begin].partner = static_cast<std::int16_t>(count_ - 1);
      return true;
    }
    case 'H': {
      if (!hasCount || count == 0) return fail("H without a character count");
      ++p_;  // the n characters after H are taken as they stand, blanks included
      if (p_ + static_cast<std::size_t>(count) > s_.size()) return fail("H literal runs past the end");
      n.op = Op::literal;
      n.litBegin = static_cast<std::uint16_t>(p_);
      n.litLength = static_cast<std::uint16_t>(count);
      p_ += static_cast<std::size_t>(count);
      return add(n);
    }
    case 'X':
      ++p_;
      n.op = Op::skip;
      n.w = hasCount ? static_cast<std::int32_t>(count) : 1;
      if (n.w == 0) return fail("zero count before X");
      return add(n);
    case 'P':
      if (!hasCount) return fail("P without a scale factor");
      ++p_;
      n.op = Op::scale;
      n.w = static_cast<std::int32_t>(negative ? -count : count);
      return add(n);
    case '/':
      ++p_;
      n.op = Op::slash;
      n.repeat = hasCount ? static_cast<std::int32_t>(count) : 1;
      if (n.repeat == 0) return fail("zero repeat count");
      return add(n);
    case ':':
    case '$':
      ++p_;
      n.op = c == ':' ? Op::colon : Op::dollar;
      return add(n);
    case 'T': {
      ++p_;
      char k = peek();
      n.op = Op::tab;
      if (k == 'L' || k == 'R') {
        n.op = k == 'L' ? Op::tabLeft : Op::tabRight;
        ++p_;
      }
      long v = 0;
      if (!number(v)) return error_.empty() ? fail("missing position after T") : false;
      if (n.op == Op::tab && v == 0) return fail("position 0 after T");
      n.w = static_cast<std::int32_t>(v);
      return add(n);
    }
    case 'B': {
      ++p_;
      char k = peek();
      if (k != 'N' && k != 'Z') return fail("unrecognised descriptor");
      ++p_;
      n.op = k == 'N' ? Op::blankNull : Op::blankZero;
      return add(n);
    }
    case 'S': {
      ++p_;
      char k = peek();
      n.op = Op::signDefault;
      if (k == 'P') {
        n.op = Op::signPlus;
        ++p_;
      } else if (k == 'S') {
        ++p_;
      }
      return add(n);
    }
    case 'I':
    case 'F':
    case 'E':
    case 'G':
    case 'A':
    case 'L':
      if (hasCount && count == 0) return fail("zero repeat count");
      ++p_;
      return data_descriptor(c, hasCount ? count : 1);
    case '\0':
      return fail("format ends early");
    case ')':
      return fail("unexpected right parenthesis");
    default:
      return fail(hasCount ? "repeat count before an unrecognised descriptor" : "unrecognised descriptor");
  }
}

bool Parser::run(std::size_t& reversion) {
  // A statement number in front of the parenthesis is ignored.
  while (digit_next()) ++p_;
  if (peek() != '(') return fail("format does not begin with a left parenthesis");
  ++p_;
  reversion = 0;
  for (;;) {
    char k = peek();
    if (k == ')') break;
    if (k == '\0') return fail("missing right parenthesis");
    if (k == ',') {
      ++p_;
      continue;
    }
    const std::size_t before = count_;
    if (!item(0)) return false;
    if (nodes_[before].op == Op::groupBegin) reversion = before;
  }
  // Whatever follows the closing parenthesis is ignored (a format read into
  // a text variable is followed by its trailing blanks).
  return true;
}

}  // namespace

bool Format::parse(std::string_view source) {
  source_ = source;
  count_ = 0;
  reversion_ = 0;
  error_.clear();
  Parser parser(source, nodes_, count_, error_);
  if (!parser.run(reversion_)) {
    if (error_.empty()) error_ = "malformed format \"" + std::string(source.substr(0, 80)) + "\"";
    count_ = 0;
    return false;
  }
  return true;
}

bool Format::has_data_descriptor() const {
  for (const FormatNode& n : nodes()) {
    switch (n.op) {
      case Op::edI:
      case Op::edF:
      case Op::edE:
      case Op::edG:
      case Op::edA:
      case Op::edL: return true;
      default: break;
    }
  }
  return false;
}

}  // namespace varnelo::fio
