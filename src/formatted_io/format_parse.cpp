// Parsing a format string into its list of items.
//
//   format  := [digits] '(' list ')' [anything]
//   list    := item { [','] item }
//   item    := [r] '(' list ')' | [r] data | nX | Tn | TLn | TRn | [r] '/'
//            | ':' | '$' | nH... | 'text' | "text" | [-]kP | BN | BZ | S | SP | SS
//   data    := Iw[.m] | Fw.d | Ew.d[Ee] | Gw.d[Ee] | A[w] | Lw
//
// Blanks outside quoted text are ignored and letters may be of either case.
// Commas between items may be left out: every item ends where the next one
// can only begin. A group's items sit between its groupBegin and groupEnd.
//
// Extensions beyond the descriptors the program's own formats use (kP, BN,
// BZ, S, SP, SS, Iw.m, Ew.dEe, a repeat count on /) are accepted with their
// usual meaning, because a user may type them in a run-time format.
#define VARNELO_FORMATTED_IO_INTERNALS
#include <cctype>
#include <string>

#include "formatted_io/format_tree.hpp"
#include "formatted_io/formatted_io.hpp"

namespace varnelo::fio {
namespace {

// Widths, counts and positions above this are refused: no real record is
// that long, and a huge count must not make a statement run for ever.
constexpr long maxNumber = 100000;

// Groups nested deeper than this are refused (the walker's stack holds 64).
constexpr std::size_t maxDepth = 50;

// A failed parse quotes at most this many characters of the format.
constexpr std::size_t quotedLength = 80;

// A count, width or position written in front of or after a letter.
struct Count {
  long value = 0;
  bool given = false;
  std::size_t at = 0;  // where its first digit stands
};

class Parser {
 public:
  Parser(std::string_view src, Format& f) : s_(src), f_(f) {}

  // The whole format; false with the error set when it cannot be parsed.
  bool run();

 private:
  // Skips blanks; returns the next character (upper-cased) or 0 at the end.
  char peek() {
    while (p_ < s_.size() && (s_[p_] == ' ' || s_[p_] == '\t')) ++p_;
    return p_ < s_.size() ? static_cast<char>(std::toupper(static_cast<unsigned char>(s_[p_]))) : '\0';
  }
  bool digit_next() { return std::isdigit(static_cast<unsigned char>(peek())) != 0; }
  // An unsigned integer, blanks inside ignored. `given` is false when there
  // is none; false is returned only when it is too large.
  bool number(Count& c);
  bool fail(std::string_view what);
  // Fails naming the position `at` (a count or an opening quote) rather
  // than where the parse stands.
  bool fail_at(std::size_t at, std::string_view what) {
    p_ = at;
    return fail(what);
  }
  bool add(const FormatNode& n) { return FormatTree::add_node(f_, n) || fail("format too long"); }

  bool item(std::size_t depth);
  bool item_list_until_close(std::size_t depth, bool& any);
  bool group(const Count& repeat, std::size_t depth);
  bool quoted();
  bool hollerith(const Count& count);
  bool position(const Count& count);
  bool blank_mode();
  bool sign_mode();
  bool data_descriptor(char letter, const Count& repeat);
  bool decimals(FormatNode& n, char letter);

  std::string_view s_;
  std::size_t p_ = 0;
  Format& f_;
};

bool Parser::fail(std::string_view what) {
  std::string& error = FormatTree::error(f_);
  if (error.empty()) {
    // The position counts from the format's first character; a parse that
    // ran into trailing blanks is placed just after the last non-blank one.
    const std::string_view shown = trim_right(s_);
    const std::size_t at = std::min(p_, shown.size()) + 1;
    error = std::string(what) + " at position " + std::to_string(at) + " of format \"" +
            std::string(shown.substr(0, quotedLength)) + "\"";
  }
  return false;
}

bool Parser::number(Count& c) {
  c = Count{};
  if (!digit_next()) return true;
  c.given = true;
  c.at = p_;
  while (p_ < s_.size() && (std::isdigit(static_cast<unsigned char>(s_[p_])) || s_[p_] == ' ' || s_[p_] == '\t')) {
    if (s_[p_] != ' ' && s_[p_] != '\t') {
      c.value = c.value * 10 + (s_[p_] - '0');
      if (c.value > maxNumber) return fail("number too large");
    }
    ++p_;
  }
  return true;
}

// 'text' or "text": the delimiter written twice inside stands for one.
bool Parser::quoted() {
  const std::size_t opening = p_;
  const char q = s_[p_++];
  FormatNode n;
  n.op = Op::literal;
  n.litBegin = static_cast<std::uint16_t>(FormatTree::text_length(f_));
  for (;;) {
    if (p_ >= s_.size()) return fail_at(opening, "unbalanced quote");
    if (s_[p_] == q) {
      if (p_ + 1 < s_.size() && s_[p_ + 1] == q) {
        ++p_;  // the first of a doubled delimiter
      } else {
        break;
      }
    }
    if (!FormatTree::add_char(f_, s_[p_])) return fail("literal text too long");
    ++p_;
  }
  ++p_;  // the closing delimiter
  n.litLength = static_cast<std::uint16_t>(FormatTree::text_length(f_) - n.litBegin);
  return add(n);
}

// nH followed by exactly n characters, blanks included.
bool Parser::hollerith(const Count& count) {
  if (!count.given || count.value == 0) return fail("H without a character count");
  ++p_;
  if (p_ + static_cast<std::size_t>(count.value) > s_.size()) return fail("H literal runs past the end");
  FormatNode n;
  n.op = Op::literal;
  n.litBegin = static_cast<std::uint16_t>(FormatTree::text_length(f_));
  for (long i = 0; i < count.value; ++i) {
    if (!FormatTree::add_char(f_, s_[p_++])) return fail("literal text too long");
  }
  n.litLength = static_cast<std::uint16_t>(count.value);
  return add(n);
}

// A group: the count has been read and the left parenthesis is next.
bool Parser::group(const Count& repeat, std::size_t depth) {
  if (repeat.given && repeat.value == 0) return fail_at(repeat.at, "zero repeat count");
  if (depth > maxDepth) return fail("groups nested too deeply");
  ++p_;
  FormatNode begin;
  begin.op = Op::groupBegin;
  begin.repeat = repeat.given ? static_cast<std::int32_t>(repeat.value) : 1;
  if (!add(begin)) return false;
  bool any = false;
  if (!item_list_until_close(depth + 1, any)) return false;
  if (!any) return fail("empty group");
  FormatNode end;
  end.op = Op::groupEnd;
  return add(end);
}

// Items up to the right parenthesis that closes the list, which is consumed.
bool Parser::item_list_until_close(std::size_t depth, bool& any) {
  for (;;) {
    const char k = peek();
    if (k == ')') break;
    if (k == '\0') return fail("missing right parenthesis");
    if (k == ',') {
      ++p_;
      continue;
    }
    const std::size_t before = FormatTree::node_count(f_);
    if (!item(depth)) return false;
    any = true;
    // At the top level the last group is where reversion starts.
    if (depth == 0 && FormatTree::node(f_, before).op == Op::groupBegin) {
      FormatTree::set_reversion(f_, before);
    }
  }
  ++p_;
  return true;
}

// nX, Tn, TLn, TRn.
bool Parser::position(const Count& count) {
  FormatNode n;
  if (peek() == 'X') {
    ++p_;
    n.op = Op::skip;
    n.w = count.given ? static_cast<std::int32_t>(count.value) : 1;  // "x" alone is 1x
    if (n.w == 0) return fail_at(count.at, "zero count before X");
    return add(n);
  }
  ++p_;  // T
  const char k = peek();
  n.op = Op::tab;
  if (k == 'L' || k == 'R') {
    n.op = k == 'L' ? Op::tabLeft : Op::tabRight;
    ++p_;
  }
  Count v;
  if (!number(v)) return false;
  if (!v.given) return fail("missing position after T");
  if (n.op == Op::tab && v.value == 0) return fail_at(v.at, "position 0 after T");
  n.w = static_cast<std::int32_t>(v.value);
  return add(n);
}

// BN or BZ.
bool Parser::blank_mode() {
  ++p_;
  const char k = peek();
  if (k != 'N' && k != 'Z') return fail("unrecognised descriptor");
  ++p_;
  FormatNode n;
  n.op = k == 'N' ? Op::blankNull : Op::blankZero;
  return add(n);
}

// S, SS or SP.
bool Parser::sign_mode() {
  ++p_;
  const char k = peek();
  FormatNode n;
  n.op = Op::signDefault;
  if (k == 'P') {
    n.op = Op::signPlus;
    ++p_;
  } else if (k == 'S') {
    ++p_;
  }
  return add(n);
}

// The ".d" of F, E and G (with "Ee" after E and G), or the ".m" of I.
bool Parser::decimals(FormatNode& n, char letter) {
  Count d;
  if (letter == 'I') {
    if (peek() != '.') return true;
    ++p_;
    if (!number(d)) return false;
    if (!d.given) return fail("missing minimum digits");
    n.d = static_cast<std::int32_t>(d.value);
    n.hasD = true;
    return true;
  }
  if (letter != 'F' && letter != 'E' && letter != 'G') return true;
  if (peek() != '.') return fail("missing decimal count");
  ++p_;
  if (!number(d)) return false;
  if (!d.given) return fail("missing decimal count");
  n.d = static_cast<std::int32_t>(d.value);
  if (letter != 'F' && peek() == 'E') {
    ++p_;
    Count e;
    if (!number(e)) return false;
    if (!e.given) return fail("missing exponent width");
    if (e.value == 0) return fail_at(e.at, "zero exponent width");
    n.e = static_cast<std::int32_t>(e.value);
  }
  return true;
}

// I, F, E, G, A or L after its repeat count; the letter is next.
bool Parser::data_descriptor(char letter, const Count& repeat) {
  if (repeat.given && repeat.value == 0) return fail_at(repeat.at, "zero repeat count");
  ++p_;
  FormatNode n;
  n.repeat = repeat.given ? static_cast<std::int32_t>(repeat.value) : 1;
  switch (letter) {
    case 'I': n.op = Op::edI; break;
    case 'F': n.op = Op::edF; break;
    case 'E': n.op = Op::edE; break;
    case 'G': n.op = Op::edG; break;
    case 'A': n.op = Op::edA; break;
    default: n.op = Op::edL; break;
  }
  Count w;
  if (!number(w)) return false;
  if (!w.given) {
    if (letter != 'A') return fail("missing width");
    return add(n);  // A without a width: the target's length
  }
  if (w.value == 0) return fail_at(w.at, "zero width");
  n.w = static_cast<std::int32_t>(w.value);
  return decimals(n, letter) && add(n);
}

// One item with its optional count in front.
bool Parser::item(std::size_t depth) {
  Count count;
  char c = peek();
  bool negative = false;
  if (c == '-' || c == '+') {  // only a scale factor takes a sign: -2P
    negative = c == '-';
    ++p_;
    if (!number(count)) return false;
    if (!count.given || peek() != 'P') return fail("sign without a scale factor");
    c = 'P';
  } else {
    if (!number(count)) return false;
    c = peek();
  }
  // Colon, $, T, BN/BZ and the sign modes take no count in front.
  if (count.given && std::string_view(":$TBS").find(c) != std::string_view::npos) {
    return fail("repeat count before a descriptor that takes none");
  }
  FormatNode n;
  switch (c) {
    case '\'':
    case '"':
      if (count.given) return fail("repeat count before a quoted literal");
      return quoted();
    case '(': return group(count, depth);
    case 'H': return hollerith(count);
    case 'X':
    case 'T': return position(count);
    case 'B': return blank_mode();
    case 'S': return sign_mode();
    case 'P':
      if (!count.given) return fail("P without a scale factor");
      ++p_;
      n.op = Op::scale;
      n.w = static_cast<std::int32_t>(negative ? -count.value : count.value);
      return add(n);
    case '/':
      ++p_;
      n.op = Op::slash;
      n.repeat = count.given ? static_cast<std::int32_t>(count.value) : 1;
      if (n.repeat == 0) return fail_at(count.at, "zero repeat count");
      return add(n);
    case ':':
    case '$':
      ++p_;
      n.op = c == ':' ? Op::colon : Op::dollar;
      return add(n);
    case 'I':
    case 'F':
    case 'E':
    case 'G':
    case 'A':
    case 'L': return data_descriptor(c, count);
    case '\0': return fail("format ends early");
    case ')': return fail("unexpected right parenthesis");
    default:
      return fail(count.given ? "repeat count before an unrecognised descriptor" : "unrecognised descriptor");
  }
}

bool Parser::run() {
  // A statement number in front of the parenthesis is ignored.
  while (digit_next()) ++p_;
  if (peek() != '(') return fail("format does not begin with a left parenthesis");
  ++p_;
  bool any = false;
  // Whatever follows the closing parenthesis is ignored (a format read into
  // a text variable is followed by its trailing blanks).
  return item_list_until_close(0, any);
}

// The spelling of one node in a dump. (Built by appending: g++ 12 warns
// falsely about overlapping copies in some chains of string +.)
void dump_node(const Format& f, const FormatNode& n, std::string& out) {
  const auto put = [&out](std::string_view letters, std::int32_t v) {
    out += letters;
    out += std::to_string(v);
  };
  const auto count_then = [&out](std::int32_t v, std::string_view letters) {
    out += std::to_string(v);
    out += letters;
  };
  const auto repeat = [&] {
    if (n.repeat != 1) out += std::to_string(n.repeat);
  };
  switch (n.op) {
    case Op::literal:
      out += '\'';
      for (char ch : FormatTree::literal(f, n)) {
        if (ch == '\'') out += '\'';
        out += ch;
      }
      out += '\'';
      break;
    case Op::skip: count_then(n.w, "X"); break;
    case Op::tab: put("T", n.w); break;
    case Op::tabLeft: put("TL", n.w); break;
    case Op::tabRight: put("TR", n.w); break;
    case Op::slash: repeat(); out += '/'; break;
    case Op::dollar: out += '$'; break;
    case Op::colon: out += ':'; break;
    case Op::blankNull: out += "BN"; break;
    case Op::blankZero: out += "BZ"; break;
    case Op::signDefault: out += 'S'; break;
    case Op::signPlus: out += "SP"; break;
    case Op::scale: count_then(n.w, "P"); break;
    case Op::groupBegin: repeat(); out += '('; break;
    case Op::groupEnd: out += ')'; break;
    default: {
      repeat();
      constexpr std::string_view letters = "IFEGAL";
      out += letters[static_cast<std::size_t>(n.op) - static_cast<std::size_t>(Op::edI)];
      if (n.op == Op::edA && n.w == 0) break;
      out += std::to_string(n.w);
      if (n.op == Op::edF || n.op == Op::edE || n.op == Op::edG || n.hasD) put(".", n.d);
      if (n.e != 0) put("E", n.e);
      break;
    }
  }
}

}  // namespace

bool Format::parse(std::string_view source) {
  FormatTree::clear(*this);
  Parser parser(source, *this);
  if (!parser.run()) {
    if (error_.empty()) error_ = "malformed format \"" + std::string(source.substr(0, quotedLength)) + "\"";
    count_ = 0;
    textLength_ = 0;
    return false;
  }
  return true;
}

bool Format::has_data_descriptor() const {
  for (const FormatNode& n : FormatTree::nodes(*this)) {
    if (is_data(n.op)) return true;
  }
  return false;
}

std::string dump(const Format& f) {
  std::string out;
  bool separate = false;
  for (const FormatNode& n : FormatTree::nodes(f)) {
    if (separate && n.op != Op::groupEnd) out += ", ";
    dump_node(f, n, out);
    separate = n.op != Op::groupBegin;
  }
  return out;
}

}  // namespace varnelo::fio
