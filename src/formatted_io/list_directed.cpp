// List-directed input and output: free-form values separated by blanks,
// tabs, commas or line ends.
#define VARNELO_FORMATTED_IO_INTERNALS
#include <cstdlib>
#include <string>

#include "formatted_io/formatted_io.hpp"
#include "formatted_io/number_edit.hpp"
#include "formatted_io/unit_support.hpp"

namespace varnelo::fio {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool ends_value(char c) { return c == ' ' || c == '\t' || c == ',' || c == '/'; }

// One value of the input stream: a text token, a null value, or r copies
// of either (r*c and r*).
struct Token {
  enum Type { value, null, slash, end_of_file, error } type = value;
  std::string text;
  long repeat = 1;
  std::string problem;
  bool badRepeat = false;  // an error in the typed value (not the end of the input)
  std::size_t column = 0;  // where the value starts in its record, from 1
};

// Scans the values of successive records of a unit.
class Scanner {
 public:
  explicit Scanner(Unit& u) : unit_(u) {}

  bool start() {
    afterValue_ = false;
    return next_record();
  }

  Token next() {
    Token t;
    for (;;) {
      while (pos_ < record_.size() && is_blank(record_[pos_])) ++pos_;
      if (pos_ >= record_.size()) {
        // A line with no value left: go on to the next one. The end of a
        // line separates values like a blank does, so a comma that opens
        // the next line still closes the value before the line end.
        if (!next_record()) {
          t.type = Token::end_of_file;
          return t;
        }
        continue;
      }
      const char c = record_[pos_];
      if (c == ',') {
        ++pos_;
        if (afterValue_) {  // the comma that closes the value before it
          afterValue_ = false;
          continue;
        }
        t.type = Token::null;  // two commas, or a comma opening the record
        return t;
      }
      if (c == '/') {
        t.type = Token::slash;
        return t;
      }
      t.column = pos_ + 1;
      value(t);
      afterValue_ = t.type == Token::value || t.type == Token::null;
      return t;
    }
  }

 private:
  bool next_record() {
    pos_ = 0;
    return unit_.read_record(record_);
  }

  // A value, possibly with repeat prefixes. An asterisk that follows at
  // least one character of the value closes a repeat prefix (its count is
  // the prefix's decimal value when it is all digits, 1 otherwise) and the
  // value starts afresh after it, leading blanks skipped. So "*******"
  // reads as "*" and 3*2.5 as three values 2.5.
  void value(Token& t) {
    t.text.clear();
    for (;;) {
      if (pos_ < record_.size() && (record_[pos_] == '\'' || record_[pos_] == '"') && t.text.empty()) {
        quoted(t);
        return;
      }
      bool restarted = false;
      while (pos_ < record_.size() && !ends_value(record_[pos_])) {
        const char c = record_[pos_];
        if (c == '*' && !t.text.empty()) {
          const long r = repeat_count(t.text);
          if (r == 0) {
            t.type = Token::error;
            t.text += '*';
            t.problem = "\"" + t.text + "\" is not a valid repeat count";
            t.badRepeat = true;
            ++pos_;
            return;
          }
          t.repeat = r;
          t.text.clear();
          ++pos_;
          while (pos_ < record_.size() && is_blank(record_[pos_])) ++pos_;
          if (pos_ >= record_.size() || record_[pos_] == ',' || record_[pos_] == '/') {
            t.type = Token::null;  // r* : r null values
            return;
          }
          restarted = true;
          break;
        }
        t.text.push_back(c);
        ++pos_;
      }
      if (!restarted) return;
    }
  }

  static long repeat_count(const std::string& prefix) {
    if (prefix.size() > 9) return prefix.find_first_not_of("0123456789") == std::string::npos ? 0 : 1;
    for (char c : prefix) {
      if (c < '0' || c > '9') return 1;
    }
    return std::atol(prefix.c_str());
  }

  // A text in apostrophes or quotation marks; the delimiter doubled stands
  // for one. A text left open at the end of a line goes on in the next.
  void quoted(Token& t) {
    const char q = record_[pos_++];
    for (;;) {
      if (pos_ >= record_.size()) {
        if (!unit_.read_record(record_)) {
          t.type = Token::error;
          t.problem = "text in quotes not closed";
          record_.clear();
          pos_ = 0;
          return;
        }
        pos_ = 0;
        continue;
      }
      const char c = record_[pos_++];
      if (c == q) {
        if (pos_ < record_.size() && record_[pos_] == q) {
          t.text.push_back(q);
          ++pos_;
          continue;
        }
        return;
      }
      t.text.push_back(c);
    }
  }

  Unit& unit_;
  std::string record_;
  std::size_t pos_ = 0;
  bool afterValue_ = false;
};

// Assigns a token's text to one target element; false with the failure
// when the text does not suit the target's type.
bool assign(const In& target, std::size_t element, const std::string& text, ReadFailure& failure) {
  FieldStatus st = FieldStatus::ok;
  switch (target.kind) {
    case Kind::int32: {
      std::int32_t v = 0;
      st = parse_integer(text, false, v);
      if (st == FieldStatus::ok) static_cast<std::int32_t*>(target.target)[element] = v;
      break;
    }
    case Kind::float32:
    case Kind::float64: {
      double v = 0.0;
      const bool single = target.kind == Kind::float32;
      st = parse_real(text, 0, 0, false, single, v);
      if (st == FieldStatus::ok) {
        if (single) {
          static_cast<float*>(target.target)[element] = static_cast<float>(v);
        } else {
          static_cast<double*>(target.target)[element] = v;
        }
      }
      break;
    }
    case Kind::logical: {
      bool v = false;
      st = parse_logical(text, v);
      if (st == FieldStatus::ok) static_cast<bool*>(target.target)[element] = v;
      break;
    }
    case Kind::text: {
      TextRef t{static_cast<char*>(target.target) + element * target.textLength, target.textLength};
      t.assign(text);
      break;
    }
  }
  if (st != FieldStatus::ok) {
    failure.set_unreadable(st, target.kind, text);
    return false;
  }
  return true;
}

// The status of a value that cannot be read into a target of kind `k`.
FieldStatus unreadable_as(Kind k) {
  switch (k) {
    case Kind::int32: return FieldStatus::bad_integer;
    case Kind::logical: return FieldStatus::bad_logical;
    default: return FieldStatus::bad_number;
  }
}

// One attempt at a list-directed read statement.
Outcome read_list_once(Unit& unit, InList targets, ReadFailure& failure) {
  Scanner scan(unit);
  if (!scan.start()) return Outcome::end_of_file;
  Token pending;
  long pendingLeft = 0;
  for (const In& target : targets) {
    for (std::size_t e = 0; e < target.count; ++e) {
      if (pendingLeft == 0) {
        pending = scan.next();
        switch (pending.type) {
          case Token::end_of_file: return Outcome::end_of_file;
          case Token::error:
            if (pending.badRepeat) failure.set_unreadable(unreadable_as(target.kind), target.kind, pending.text);
            failure.problem = pending.problem;
            failure.column = pending.column;
            return Outcome::error;
          case Token::slash: return Outcome::ok;  // the remaining targets keep their values
          default: break;
        }
        pendingLeft = pending.repeat;
      }
      --pendingLeft;
      if (pending.type == Token::null) continue;  // a null value leaves the target as it is
      if (!assign(target, e, pending.text, failure)) {
        failure.column = pending.column;
        return Outcome::error;
      }
    }
  }
  return Outcome::ok;
}

}  // namespace

Outcome read_list(Unit& unit, InList targets, Handles handles) {
  for (;;) {
    ReadFailure failure;
    const Outcome got = read_list_once(unit, targets, failure);
    if (got == Outcome::error && read_again(unit, handles, failure)) continue;
    if (got == Outcome::ok) return got;
    return resolve_condition(unit, got, handles, failure.problem, got == Outcome::error ? failure.column : 0);
  }
}

Outcome read_list(Unit& unit, std::initializer_list<In> targets, Handles handles) {
  return read_list(unit, InList(targets.begin(), targets.size()), handles);
}

// One record: a blank, then the items. A text follows a text directly and
// a number or logical after one blank; a number takes two leading blanks
// (a blank and its minus sign when negative); 32-bit reals show 6
// significant digits, 64-bit reals 15; a logical shows a blank and T or F.
void write_list(Unit& unit, OutList items) {
  std::string rec = " ";
  bool afterText = true;  // the first item is written as if after a text
  for (const Out& item : items) {
    for (std::size_t e = 0; e < item.count; ++e) {
      switch (item.kind) {
        case Kind::text:
          if (!afterText) rec += ' ';
          rec += item.text;
          afterText = true;
          continue;
        case Kind::int32: {
          const std::int32_t v =
              item.array != nullptr ? static_cast<const std::int32_t*>(item.array)[e] : item.value.i;
          rec += v < 0 ? " " : "  ";
          rec += std::to_string(v);
          break;
        }
        case Kind::float32:
        case Kind::float64: {
          const bool single = item.kind == Kind::float32;
          const double v = single ? (item.array != nullptr ? static_cast<const float*>(item.array)[e] : item.value.f)
                                  : (item.array != nullptr ? static_cast<const double*>(item.array)[e] : item.value.d);
          std::string num;
          edit::list_real(num, v, single ? 6 : 15);
          rec += num[0] == '-' ? " " : "  ";
          rec += num;
          break;
        }
        case Kind::logical: {
          const bool v = item.array != nullptr ? static_cast<const bool*>(item.array)[e] : item.value.b;
          rec += ' ';
          rec += v ? 'T' : 'F';
          break;
        }
      }
      afterText = false;
    }
  }
  if (!unit.write_record(rec, false)) fail_unhandled("write", unit.describe(), "the record does not fit the unit");
}

void write_list(Unit& unit, std::initializer_list<Out> items) {
  write_list(unit, OutList(items.begin(), items.size()));
}

}  // namespace varnelo::fio
