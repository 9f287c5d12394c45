// Format control: interpreting a parsed format against a value list.
//
// Items are taken from left to right. Every data descriptor consumes the
// next list element. When the list is used up, processing goes on to the
// next data descriptor, colon or the end of the format, and stops there;
// literals met on the way are still written. When the format ends with
// elements left, the record ends and processing starts again at the
// reversion point.
#define VARNELO_FORMATTED_IO_INTERNALS
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>

#include "formatted_io/format_tree.hpp"
#include "formatted_io/formatted_io.hpp"
#include "formatted_io/number_edit.hpp"
#include "formatted_io/unit_support.hpp"

namespace varnelo::fio {
namespace {

// A statement does at most this many format steps; a format such as
// "(30000(30000(tl1)))" would otherwise keep the program busy for hours.
constexpr long stepBudget = 20'000'000;

// Flat walk over the list elements of an item list.
template <class Item>
struct Cursor {
  std::span<const Item> items;
  std::size_t item = 0;
  std::size_t element = 0;

  // The constructor and `advance` both skip items whose count is zero, so while `done()` is false
  // the current item always has an element at index `element`; a list that starts with an empty
  // array begins at its first non-empty item.
  explicit Cursor(std::span<const Item> list) : items(list) { skip_empty(); }
  bool done() const { return item >= items.size(); }
  // `element` runs from 0 to count - 1 within an item: for an array of 3 it yields elements 0, 1
  // and 2, then moves to the next non-empty item with `element` back at 0.
  void advance() {
    if (++element >= items[item].count) {
      element = 0;
      ++item;
      skip_empty();
    }
  }
  void skip_empty() {
    while (item < items.size() && items[item].count == 0) ++item;
  }
  // Only meaningful while `done()` is false; the callers check `done()` before they use it.
  const Item& current() const { return items[item]; }
};

// What the walker hands back.
enum class Step { data, end_of_format, stop };

// The descriptor tree walker shared by input and output. Control items
// (literals, positions, slashes, modes) go to the handler; data
// descriptors are returned one repetition at a time.
class Walker {
 public:
  // The walker keeps a reference to the format, so the format must outlive it; one walker serves a
  // whole statement, reversions included.
  explicit Walker(const Format& f) : f_(f), nodes_(FormatTree::nodes(f)) {}

  template <class Handler>
  Step next(bool listEmpty, Handler& h, const FormatNode*& data) {
    // Every node visit counts one step, including each jump back from a group end, so deep nested
    // repeats use up the budget even when they write nothing.
    for (;;) {
      if (++steps_ > stepBudget) {
        runaway_ = true;
        return Step::stop;
      }
      // Reaching the end of the node list is left to the caller, which either finishes the
      // statement or calls `revert()`.
      if (pc_ >= nodes_.size()) return Step::end_of_format;
      const FormatNode& n = nodes_[pc_];
      switch (n.op) {
        // The group's body is entered at once; the frame remembers its begin node and how many
        // passes remain, counting the current one.
        case Op::groupBegin:
          push(pc_, n.repeat);
          ++pc_;
          break;
        case Op::groupEnd:
          // For 3( ... ): the frame starts at 3; the first end leaves 2 and jumps back past the
          // groupBegin, the second leaves 1 and jumps again, the third leaves 0, pops the frame
          // and moves on. With no frame open the end is simply passed.
          if (depth_ > 0 && --stack_[depth_ - 1].left > 0) {
            pc_ = stack_[depth_ - 1].begin + 1;
          } else {
            if (depth_ > 0) --depth_;
            ++pc_;
          }
          break;
        case Op::colon:
          // A colon ends the statement only when no list element is left; otherwise it does
          // nothing.
          if (listEmpty) return Step::stop;
          ++pc_;
          break;
        case Op::edI:
        case Op::edF:
        case Op::edE:
        case Op::edG:
        case Op::edA:
        case Op::edL:
          // With the list used up, processing stops before this descriptor, so no literal after it
          // is written.
          if (listEmpty) return Step::stop;
          // `pc_` stays on the descriptor until `consumed()` counts its repeat down, so 3I4 is
          // returned three times. The count is loaded only when none is running.
          if (repeatLeft_ == 0) repeatLeft_ = n.repeat;
          data = &n;
          sawData_ = true;
          return Step::data;
        // Literals, positioning, slashes and mode items go to the handler; the Writer and the
        // Reader each supply a `control`.
        default:
          h.control(f_, n);
          ++pc_;
          break;
      }
    }
  }
  // The data descriptor just returned has been used once.
  void consumed() {
    // With repeat 3 the count goes 3, 2, 1, 0 and only then does `pc_` move on. A repeat of 0 or
    // less is loaded as it is, and the first `consumed()` brings it to 0 or below, so the
    // descriptor is used once.
    if (--repeatLeft_ <= 0) {
      repeatLeft_ = 0;
      ++pc_;
    }
  }
  // Starts again at the reversion point; false when the format has no data
  // descriptor to revert to (it would loop without end).
  bool revert() {
    // Each reversion needs a data descriptor reached since the last one; without it the same
    // control items would repeat with no element ever consumed.
    if (!sawData_) return false;
    sawData_ = false;
    // Open group frames and any running repeat belong to the pass just ended and are dropped.
    pc_ = FormatTree::reversion(f_);
    depth_ = 0;
    repeatLeft_ = 0;
    return true;
  }
  bool runaway() const { return runaway_; }

 private:
  // `begin` is the index of the groupBegin node; `left` counts the passes still to run, including
  // the current one.
  struct Frame {
    std::size_t begin;
    std::int32_t left;
  };
  void push(std::size_t begin, std::int32_t repeat) {
    if (depth_ < stack_.size()) stack_[depth_++] = {begin, repeat};
  }

  const Format& f_;
  std::span<const FormatNode> nodes_;
  std::size_t pc_ = 0;
  std::array<Frame, 64> stack_{};
  std::size_t depth_ = 0;
  std::int32_t repeatLeft_ = 0;
  bool sawData_ = false;
  // Counts across the whole statement, reversions included.
  long steps_ = 0;
  bool runaway_ = false;
};

// ---------------------------------------------------------------------------
// Output

class Writer {
 public:
  // `record_` holds the record being built. `pos_` is the 0-based column where the next text goes,
  // and it may lie past the record's end.
  explicit Writer(Unit& u) : unit_(u) { record_.reserve(256); }

  // Writes `s` at the current position, overwriting, blanks filling a gap.
  void put(std::string_view s) {
    // Text that would end past `maxRecord` is dropped and only flagged; the statement then stops
    // with "record too long".
    if (pos_ + s.size() > maxRecord) {
      overflow_ = true;
      return;
    }
    // With record "AB" and `pos_` 5 after T6, three blanks are added before the text.
    if (record_.size() < pos_) record_.append(pos_ - record_.size(), ' ');
    // Existing characters are overwritten, and the part of `s` that reaches past the end extends
    // the record. For example, "ABCDE" with `pos_` 1 and "xy" gives "AxyDE".
    record_.replace(pos_, std::min(s.size(), record_.size() - pos_), s);
    pos_ += s.size();
  }
  void control(const Format& f, const FormatNode& n) {
    // Every control item and every edit clears this, so `$` keeps the line open only when it is
    // the last item processed.
    lastDollar_ = false;
    switch (n.op) {
      case Op::literal: put(FormatTree::literal(f, n)); break;
      case Op::skip:
      // These only move the position: blanks appear only if something is written beyond the end
      // later, so a trailing 5X adds nothing to the record.
      case Op::tabRight: pos_ += static_cast<std::size_t>(n.w); break;
      // Tn counts columns from 1, while `pos_` counts from 0: T81 puts `pos_` at 80.
      case Op::tab: pos_ = static_cast<std::size_t>(n.w - 1); break;
      // The position stops at column 1: at `pos_` 3, TL5 gives 0.
      case Op::tabLeft: pos_ -= std::min(pos_, static_cast<std::size_t>(n.w)); break;
      case Op::slash:
        // Each repetition writes the record built so far and starts an empty one; "//" after data
        // writes the data line and then one empty line.
        for (int i = 0; i < n.repeat; ++i) end_record(false);
        break;
      case Op::dollar: lastDollar_ = true; break;
      case Op::signPlus: plus_ = true; break;
      case Op::signDefault: plus_ = false; break;
      // The scale factor holds for the rest of the statement, or until the next kP, and goes to
      // every F, E and G edit.
      case Op::scale: scale_ = n.w; break;
      default: break;  // BN and BZ concern input only
    }
    if (pos_ > maxRecord) overflow_ = true;
  }
  // A failed write is only noted; `write_formatted` reports it after the last record. The record
  // is cleared either way.
  void end_record(bool keepOpen) {
    if (!unit_.write_record(record_, keepOpen)) failed_ = true;
    record_.clear();
    pos_ = 0;
  }
  // Edits one element; false on a descriptor that does not suit its type.
  bool edit(const FormatNode& n, const Out& item, std::size_t element);

  bool lastDollar_ = false;
  bool overflow_ = false;
  bool failed_ = false;

 private:
  Unit& unit_;
  std::string record_;
  std::string field_;
  std::size_t pos_ = 0;
  bool plus_ = false;
  int scale_ = 0;
};

template <class T>
T element_of(const Out& item, std::size_t element, T single) {
  // With an array the element is read through the pointer as T; otherwise the single value in the
  // union is returned. T must match the item's kind, and each caller picks it from that kind.
  return item.array != nullptr ? static_cast<const T*>(item.array)[element] : single;
}

// The field is built whole in `field_` and then placed with `put`, so it overwrites from `pos_`
// like a literal does. Real values of either width are widened to double first.
bool Writer::edit(const FormatNode& n, const Out& item, std::size_t element) {
  lastDollar_ = false;
  field_.clear();
  const bool isReal = item.kind == Kind::float32 || item.kind == Kind::float64;
  double real = 0.0;
  if (item.kind == Kind::float32) real = element_of<float>(item, element, item.value.f);
  if (item.kind == Kind::float64) real = element_of<double>(item, element, item.value.d);
  switch (n.op) {
    case Op::edI:
      if (item.kind != Kind::int32) return false;
      // -1 is passed when Iw has no .m part.
      edit::integer(field_, element_of<std::int32_t>(item, element, item.value.i), n.w, n.hasD ? n.d : -1, plus_);
      break;
    case Op::edF:
      if (!isReal) return false;
      edit::fixed(field_, real, n.w, n.d, scale_, plus_);
      break;
    case Op::edE:
      if (!isReal) return false;
      edit::exponent(field_, real, n.w, n.d, n.e, scale_, plus_);
      break;
    // G takes every kind: reals go through `general`, integers are edited as Iw, logicals as Lw
    // and texts as Aw.
    case Op::edG:
      if (isReal) {
        edit::general(field_, real, n.w, n.d, n.e, scale_, plus_);
      } else if (item.kind == Kind::int32) {
        edit::integer(field_, element_of<std::int32_t>(item, element, item.value.i), n.w, -1, plus_);
      } else if (item.kind == Kind::logical) {
        // Lw gives w-1 blanks and then T or F, so a true value under L3 gives "  T".
        field_.append(static_cast<std::size_t>(n.w - 1), ' ');
        field_ += element_of<bool>(item, element, item.value.b) ? 'T' : 'F';
      } else {
        const std::string_view t = item.text;
        // Texts are right-justified in the field, or cut to their leftmost w characters: G6 on
        // "abc" gives "   abc", and G2 gives "ab".
        if (static_cast<std::size_t>(n.w) > t.size()) field_.append(static_cast<std::size_t>(n.w) - t.size(), ' ');
        field_ += t.substr(0, static_cast<std::size_t>(n.w));
      }
      break;
    case Op::edA: {
      if (item.kind != Kind::text) return false;
      const std::string_view t = item.text;
      // A without a width writes the text at its own length.
      if (n.w == 0) {
        field_ = t;
      } else {
        if (static_cast<std::size_t>(n.w) > t.size()) field_.append(static_cast<std::size_t>(n.w) - t.size(), ' ');
        field_ += t.substr(0, static_cast<std::size_t>(n.w));
      }
      break;
    }
    case Op::edL:
      if (item.kind != Kind::logical) return false;
      field_.append(static_cast<std::size_t>(n.w - 1), ' ');
      field_ += element_of<bool>(item, element, item.value.b) ? 'T' : 'F';
      break;
    default: return false;
  }
  put(field_);
  return true;
}

const char* descriptor_name(Op op) {
  switch (op) {
    case Op::edI: return "I";
    case Op::edF: return "F";
    case Op::edE: return "E";
    case Op::edG: return "G";
    case Op::edA: return "A";
    case Op::edL: return "L";
    default: return "?";
  }
}

const char* kind_name(Kind k) {
  switch (k) {
    case Kind::int32: return "an integer";
    case Kind::float32:
    case Kind::float64: return "a real";
    case Kind::logical: return "a logical";
    case Kind::text: return "a text";
  }
  return "a value";
}

std::string mismatch(Op op, Kind k) {
  return std::string(descriptor_name(op)) + " descriptor used for " + kind_name(k);
}

// ---------------------------------------------------------------------------
// Input

class Reader {
 public:
  explicit Reader(Unit& u) : unit_(u) {}

  // A new record always starts at column 1; at the end of the file the record is left empty and
  // false is returned.
  bool next_record() {
    pos_ = 0;
    if (!unit_.read_record(record_)) {
      record_.clear();
      return false;
    }
    return true;
  }
  void control(const Format& f, const FormatNode& n) {
    switch (n.op) {
      // On input a literal is not compared with the record; it only skips as many columns as it
      // has characters.
      case Op::literal: pos_ += FormatTree::literal(f, n).size(); break;  // skipped on input
      case Op::skip:
      case Op::tabRight: pos_ += static_cast<std::size_t>(n.w); break;
      case Op::tab: pos_ = static_cast<std::size_t>(n.w - 1); break;
      case Op::tabLeft: pos_ -= std::min(pos_, static_cast<std::size_t>(n.w)); break;
      case Op::slash:
        // Reading stops at the first end of file. `eof_` is checked by the caller after every
        // walker step.
        for (int i = 0; i < n.repeat && !eof_; ++i) {
          if (!next_record()) eof_ = true;
        }
        break;
      case Op::blankNull: blankZero_ = false; break;
      case Op::blankZero: blankZero_ = true; break;
      case Op::scale: scale_ = n.w; break;
      default: break;
    }
  }
  // The next w characters (blanks beyond the record's end). A numeric field
  // ends early at a comma, which is consumed.
  std::string_view field(std::size_t w, bool numeric) {
    scratch_.assign(w, ' ');
    std::size_t taken = 0;
    while (taken < w) {
      const std::size_t at = pos_ + taken;
      const char c = at < record_.size() ? record_[at] : ' ';
      if (numeric && c == ',') {
        pos_ += taken + 1;
        scratch_.resize(taken);
        return scratch_;
      }
      scratch_[taken++] = c;
    }
    // The full width is consumed, even when part of it lies beyond the record's end.
    pos_ += w;
    return scratch_;
  }
  // Reads one element under descriptor n; on failure `failure` says why.
  bool edit(const FormatNode& n, const In& target, std::size_t element, ReadFailure& failure);

  bool eof_ = false;

 private:
  bool read_integer(const FormatNode& n, const In& target, std::size_t element, ReadFailure& failure);
  bool read_real(const FormatNode& n, const In& target, std::size_t element, ReadFailure& failure);
  bool read_text(const FormatNode& n, const In& target, std::size_t element, ReadFailure& failure);
  bool read_logical(const FormatNode& n, const In& target, std::size_t element, ReadFailure& failure);

  Unit& unit_;
  std::string record_;
  std::string scratch_;
  std::size_t pos_ = 0;
  bool blankZero_ = false;
  int scale_ = 0;
};

std::string trimmed_field(std::string_view f) {
  // Used for diagnostics only; a field of nothing but blanks and tabs gives an empty string.
  const auto b = f.find_first_not_of(" \t");
  if (b == std::string_view::npos) return {};
  const auto e = f.find_last_not_of(" \t");
  return std::string(f.substr(b, e - b + 1));
}

template <class T>
void store(const In& target, std::size_t element, T value) {
  // For a single variable `element` is always 0, since the cursor keeps it below the item's count
  // of 1.
  static_cast<T*>(target.target)[element] = value;
}

bool mismatched(Op op, const In& target, ReadFailure& failure) {
  failure.problem = mismatch(op, target.kind);
  return false;
}

bool unreadable(FieldStatus status, std::string_view field, const In& target, ReadFailure& failure) {
  failure.set_unreadable(status, target.kind, trimmed_field(field));
  return false;
}

// The descriptor that does the reading: G reads like the one that suits
// its target (I, L, A or F).
Op reading_descriptor(Op op, Kind target) {
  // Under this mapping Gw.d into a real reads as Fw.d, and E also goes to `read_real`.
  if (op != Op::edG) return op;
  switch (target) {
    case Kind::int32: return Op::edI;
    case Kind::logical: return Op::edL;
    case Kind::text: return Op::edA;
    default: return Op::edF;
  }
}

// Iw into an integer, or into a real (converted).
bool Reader::read_integer(const FormatNode& n, const In& target, std::size_t element, ReadFailure& failure) {
  if (target.kind == Kind::logical || target.kind == Kind::text) return mismatched(n.op, target, failure);
  const std::string_view f = field(static_cast<std::size_t>(n.w), true);
  std::int32_t v = 0;
  const FieldStatus st = parse_integer(f, blankZero_, v);
  if (st != FieldStatus::ok) return unreadable(st, f, target, failure);
  if (target.kind == Kind::int32) {
    store(target, element, v);
  } else if (target.kind == Kind::float32) {
    store(target, element, static_cast<float>(v));
  } else {
    store(target, element, static_cast<double>(v));
  }
  return true;
}

// Fw.d, Ew.d and Gw.d into a real.
bool Reader::read_real(const FormatNode& n, const In& target, std::size_t element, ReadFailure& failure) {
  if (target.kind != Kind::float32 && target.kind != Kind::float64) return mismatched(n.op, target, failure);
  const std::string_view f = field(static_cast<std::size_t>(n.w), true);
  double v = 0.0;
  const bool single = target.kind == Kind::float32;
  const FieldStatus st = parse_real(f, n.d, scale_, blankZero_, single, v);
  if (st != FieldStatus::ok) return unreadable(st, f, target, failure);
  if (single) {
    store(target, element, static_cast<float>(v));
  } else {
    store(target, element, v);
  }
  return true;
}

// A and Aw into a text: a field at least as wide as the text gives its
// rightmost characters, a narrower one is padded with blanks.
bool Reader::read_text(const FormatNode& n, const In& target, std::size_t element, ReadFailure& failure) {
  if (target.kind != Kind::text) return mismatched(n.op, target, failure);
  const std::size_t len = target.textLength;
  // A with no width takes as many columns as the target text has characters.
  const std::size_t w = n.w == 0 ? len : static_cast<std::size_t>(n.w);
  const std::string_view f = field(w, false);
  const TextRef t{static_cast<char*>(target.target) + element * len, len};
  // With a target of 4 characters, A6 on "abcdef" keeps the rightmost "cdef"; a narrower field is
  // passed to `assign` whole. This path never reports an unreadable field.
  t.assign(w >= len ? f.substr(w - len) : f);
  return true;
}

// Lw into a logical.
bool Reader::read_logical(const FormatNode& n, const In& target, std::size_t element, ReadFailure& failure) {
  if (target.kind != Kind::logical) return mismatched(n.op, target, failure);
  const std::string_view f = field(static_cast<std::size_t>(n.w), false);
  bool v = false;
  const FieldStatus st = parse_logical(f, v);
  if (st != FieldStatus::ok) return unreadable(st, f, target, failure);
  store(target, element, v);
  return true;
}

bool Reader::edit(const FormatNode& n, const In& target, std::size_t element, ReadFailure& failure) {
  // The column is set before any field is taken, and counts from 1, so it names where the failing
  // value starts.
  failure.column = pos_ + 1;
  switch (reading_descriptor(n.op, target.kind)) {
    case Op::edI: return read_integer(n, target, element, failure);
    case Op::edF:
    case Op::edE: return read_real(n, target, element, failure);
    case Op::edA: return read_text(n, target, element, failure);
    case Op::edL: return read_logical(n, target, element, failure);
    default: failure.problem = "unexpected descriptor"; return false;
  }
}

// One attempt at an input statement: ok, or the condition it met with
// what went wrong.
Outcome read_formatted_once(Unit& unit, const Format& format, InList targets, ReadFailure& failure) {
  Reader r(unit);
  // The first record is read before the walk so that the first field has one to come from; an
  // empty file gives end of file at once.
  if (!r.next_record()) return Outcome::end_of_file;
  Walker walk(format);
  Cursor<In> cur(targets);
  for (;;) {
    const FormatNode* data = nullptr;
    const Step s = walk.next(cur.done(), r, data);
    // Checked after every step, since a slash inside `next` may have met the end of the file.
    if (r.eof_) return Outcome::end_of_file;
    // A stop comes from an exhausted list at a data descriptor or colon, or from the step budget;
    // the budget case is told apart after the loop.
    if (s == Step::stop) break;
    if (s == Step::end_of_format) {
      if (cur.done()) break;
      // Each reversion reads a new record before processing starts again.
      if (!walk.revert()) {
        failure.problem = "format has no data descriptor for the values to read";
        return Outcome::error;
      }
      if (!r.next_record()) return Outcome::end_of_file;
      continue;
    }
    // The first failing element ends the attempt; targets stored before it keep their new values.
    if (!r.edit(*data, cur.current(), cur.element, failure)) return Outcome::error;
    cur.advance();
    walk.consumed();
  }
  if (walk.runaway()) {
    failure.problem = "format runs away (too many repetitions)";
    return Outcome::error;
  }
  return Outcome::ok;
}

}  // namespace

// ---------------------------------------------------------------------------

void write_formatted(Unit& unit, const Format& format, OutList items) {
  // On output a bad format is never a handled condition: it always ends the program.
  if (!format.ok()) fail_unhandled("write", unit.describe(), "format error: " + format.error());
  Writer w(unit);
  Walker walk(format);
  Cursor<Out> cur(items);
  std::string problem;
  for (;;) {
    const FormatNode* data = nullptr;
    const Step s = walk.next(cur.done(), w, data);
    if (s == Step::stop) break;
    if (s == Step::end_of_format) {
      if (cur.done()) break;
      if (!walk.revert()) {
        problem = "format has no data descriptor for the values to write";
        break;
      }
      // Reversion ends the current record as a full line before the format starts again.
      w.end_record(false);
      continue;
    }
    if (!w.edit(*data, cur.current(), cur.element)) {
      problem = mismatch(data->op, cur.current().kind);
      break;
    }
    cur.advance();
    walk.consumed();
  }
  if (walk.runaway()) problem = "format runs away (too many repetitions)";
  // Checked last, so an overflow is reported in place of any other problem.
  if (w.overflow_) problem = "record too long";
  // `fail_unhandled` does not return, so the record being built is not written when a problem is
  // reported.
  if (!problem.empty()) fail_unhandled("write", unit.describe(), problem);
  // One last record is always written, even by an empty format with an empty list; it stays
  // unterminated when `$` was the last item processed.
  w.end_record(w.lastDollar_);
  // A failed write of any record in the statement is reported only here, after the final one.
  if (w.failed_) fail_unhandled("write", unit.describe(), "the record does not fit the unit");
}

void write_formatted(Unit& unit, std::string_view format, OutList items) {
  // The string is parsed on every call; a prepared `Format` avoids that.
  const Format f(format);
  write_formatted(unit, f, items);
}

void write_formatted(Unit& unit, std::string_view format, std::initializer_list<Out> items) {
  const Format f(format);
  write_formatted(unit, f, OutList(items.begin(), items.size()));
}

void write_formatted(Unit& unit, const Format& format, std::initializer_list<Out> items) {
  write_formatted(unit, format, OutList(items.begin(), items.size()));
}

Outcome read_formatted(Unit& unit, const Format& format, std::initializer_list<In> targets, Handles handles) {
  return read_formatted(unit, format, InList(targets.begin(), targets.size()), handles);
}

Outcome read_formatted(Unit& unit, const Format& format, InList targets, Handles handles) {
  // Unlike output, a bad format on input becomes an error condition that is resolved against the
  // caller's `handles`.
  if (!format.ok()) return resolve_condition(unit, Outcome::error, handles, "format error: " + format.error());
  for (;;) {
    // A fresh failure record for each attempt, so nothing from a rejected answer carries over.
    ReadFailure failure;
    const Outcome got = read_formatted_once(unit, format, targets, failure);
    // When `read_again` agrees, the whole statement runs again from a new record, and targets
    // stored by the failed attempt are overwritten.
    if (got == Outcome::error && read_again(unit, handles, failure)) continue;
    if (got == Outcome::ok) return got;
    // Only an error names a column; end of file passes 0.
    return resolve_condition(unit, got, handles, failure.problem, got == Outcome::error ? failure.column : 0);
  }
}

Outcome read_formatted(Unit& unit, std::string_view format, InList targets, Handles handles) {
  const Format f(format);
  return read_formatted(unit, f, targets, handles);
}

Outcome read_formatted(Unit& unit, std::string_view format, std::initializer_list<In> targets,
                       Handles handles) {
  const Format f(format);
  return read_formatted(unit, f, InList(targets.begin(), targets.size()), handles);
}

}  // namespace varnelo::fio
