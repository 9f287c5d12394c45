// Formatted records: every console line and every data-file line of the
// program is written and read here, under a format (the Fortran 77 edit
// descriptor language plus `$`) or under list-directed rules.
//
// A format is parsed once into a `Format` and then interpreted against a
// value list. Output values are `Out` items, input targets are `In` items;
// an item may stand for a whole array, which is the same as listing its
// elements one after another.
//
// Units: the console (standard input and output), external files connected
// by number, and internal records (a text variable used as one record).
//
// Input statements return an `Outcome`. The caller says which conditions it
// handles; a condition it does not handle ends the program with a one-line
// diagnostic on the error stream and exit status 2. One exception: when the
// console's input is a terminal, an answer that cannot be read (letters for
// a number, a word that is not T or F) is explained in one line and the
// question is asked again.
//
// This is the only header of the engine that other folders include; the
// parsed items, the number editing and the record splitting are internal.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "records/text.hpp"

namespace varnelo::fio {

// Fixed-length texts live with the records; the engine reads and writes them.
using varnelo::Text;
using varnelo::TextRef;
using varnelo::texts_equal;
using varnelo::trim_right;

// ---------------------------------------------------------------------------
// Value lists

enum class Kind : std::uint8_t { int32, float32, float64, logical, text };

// One output item: a value, or an array of `count` values of one kind.
struct Out {
  Kind kind;
  std::size_t count = 1;
  union {
    std::int32_t i;
    float f;
    double d;
    bool b;
  } value{};
  const void* array = nullptr;  // non-null: `count` elements of `kind`
  std::string_view text{};      // for Kind::text (a single text)

  Out(std::int32_t v) : kind(Kind::int32) { value.i = v; }  // NOLINT: implicit on purpose
  Out(float v) : kind(Kind::float32) { value.f = v; }       // NOLINT
  Out(double v) : kind(Kind::float64) { value.d = v; }      // NOLINT
  Out(bool v) : kind(Kind::logical) { value.b = v; }        // NOLINT
  Out(std::string_view s) : kind(Kind::text), text(s) {}    // NOLINT
  Out(const char* s) : kind(Kind::text), text(s) {}         // NOLINT
  template <std::size_t N>
  Out(const Text<N>& t) : kind(Kind::text), text(t.view()) {}  // NOLINT
  Out(TextRef t) : kind(Kind::text), text(t.view()) {}         // NOLINT

  static Out ints(std::span<const std::int32_t> a) { return Out(Kind::int32, a.data(), a.size()); }
  static Out floats(std::span<const float> a) { return Out(Kind::float32, a.data(), a.size()); }
  static Out doubles(std::span<const double> a) { return Out(Kind::float64, a.data(), a.size()); }

 private:
  Out(Kind k, const void* a, std::size_t n) : kind(k), count(n), array(a) {}
};

// One input target: a variable, or an array of `count` variables of one kind.
struct In {
  Kind kind;
  void* target;
  std::size_t count = 1;
  std::size_t textLength = 0;  // for Kind::text

  In(std::int32_t& v) : kind(Kind::int32), target(&v) {}  // NOLINT: implicit on purpose
  In(float& v) : kind(Kind::float32), target(&v) {}       // NOLINT
  In(double& v) : kind(Kind::float64), target(&v) {}      // NOLINT
  In(bool& v) : kind(Kind::logical), target(&v) {}        // NOLINT
  In(TextRef t) : kind(Kind::text), target(t.data), textLength(t.length) {}  // NOLINT
  template <std::size_t N>
  In(Text<N>& t) : In(t.ref()) {}  // NOLINT

  static In ints(std::span<std::int32_t> a) { return In(Kind::int32, a.data(), a.size()); }
  static In floats(std::span<float> a) { return In(Kind::float32, a.data(), a.size()); }
  // `n` consecutive text variables of `length` characters each.
  static In texts(char* first, std::size_t n, std::size_t length) {
    In t(Kind::text, first, n);
    t.textLength = length;
    return t;
  }

 private:
  In(Kind k, void* p, std::size_t n) : kind(k), target(p), count(n) {}
};

using OutList = std::span<const Out>;
using InList = std::span<const In>;

// ---------------------------------------------------------------------------
// Parsed formats

// A format string parsed into its items. The Format keeps its own copy of
// the characters of its literals, so it does not depend on the text it was
// parsed from; its items are read by the engine alone.
class Format {
 public:
  static constexpr std::size_t capacity = 160;      // items (groups count twice)
  static constexpr std::size_t textCapacity = 512;  // characters of all literals

  Format() = default;
  explicit Format(std::string_view source) { parse(source); }
  // Parses `source`; on failure `ok()` is false and `error()` says why.
  bool parse(std::string_view source);

  bool ok() const { return error_.empty(); }
  // Why a parse failed: the problem, the position in the source (counted
  // from 1) and the source quoted without its trailing blanks.
  const std::string& error() const { return error_; }
  // True when the format has at least one data descriptor (I, F, E, G, A, L).
  bool has_data_descriptor() const;

  // Size of one item in the store below (checked where items are defined).
  static constexpr std::size_t nodeSize = 24;
  static constexpr std::size_t nodeAlign = 4;

 private:
  friend class FormatTree;  // the engine's view of the items (format_tree.hpp)

  alignas(nodeAlign) std::array<std::byte, capacity * nodeSize> nodes_{};
  std::size_t count_ = 0;
  std::size_t reversion_ = 0;
  std::array<char, textCapacity> text_{};
  std::size_t textLength_ = 0;
  std::string error_;
};

// ---------------------------------------------------------------------------
// Units

enum class Outcome { ok, error, end_of_file };

// Which conditions a read statement handles itself.
enum class Handles : unsigned { none = 0, error = 1, end = 2, both = 3 };

// Where records come from and go to.
class Unit {
 public:
  virtual ~Unit() = default;
  // Reads the next record into `record`; false at the end of the file.
  virtual bool read_record(std::string& record) = 0;
  // Writes one record; `keepOpen` leaves the line unterminated (`$`).
  // Returns false when the record does not fit the unit.
  virtual bool write_record(std::string_view record, bool keepOpen) = 0;
  // Describes the unit in diagnostics ("console", "unit 17 (data.rwl)").
  virtual std::string describe() const = 0;
  // An answer could not be read: on a unit where someone types the answers,
  // shows `line` and the question again and returns true (the statement is
  // then read again); elsewhere returns false and the condition stands.
  virtual bool ask_again(std::string_view /*line*/) { return false; }

  // The condition the last read statement on this unit met, handled or
  // not: what was wrong ("\"x1\" is not an integer", "end of file") and
  // the column of the record (from 1) where the failing value starts, 0
  // when no value is to blame. Left as they were by a statement that reads
  // without a condition.
  const std::string& condition_problem() const { return conditionProblem_; }
  std::size_t condition_column() const { return conditionColumn_; }
  void note_condition(std::string_view problem, std::size_t column) {
    conditionProblem_.assign(problem);
    conditionColumn_ = column;
  }

 private:
  std::string conditionProblem_;
  std::size_t conditionColumn_ = 0;
};

// Standard input and output (or the error stream). Output is flushed before
// every read. When the input is a terminal, an answer that cannot be read is
// asked again instead of ending the program.
class ConsoleUnit final : public Unit {
 public:
  ConsoleUnit(std::FILE* in, std::FILE* out) { rebind(in, out); }
  bool read_record(std::string& record) override;
  bool write_record(std::string_view record, bool keepOpen) override;
  std::string describe() const override { return "console"; }
  bool ask_again(std::string_view line) override;
  // Ends a line left open by a `$` prompt (used when the program stops).
  void finish_line();
  // Connects the console to other streams (tests, fuzzing), with a fresh
  // line state; the input is looked at again to see if it is a terminal.
  void rebind(std::FILE* in, std::FILE* out);
  // The output cannot be written at all (standard output was closed when
  // the program started): the first write ends the program with `reason`.
  void set_unwritable(std::string reason) { unwritable_ = std::move(reason); }

 private:
  // A write or flush of the output failed: one line on the error stream,
  // then exit status 2. The error stream itself is not checked, since
  // nothing is left to tell.
  void check_output(bool ok);

  std::FILE* in_ = nullptr;
  std::FILE* out_ = nullptr;
  bool failed_ = false;        // a write failed: nothing more is written
  std::string unwritable_;     // why the output cannot be written, if it cannot
  bool interactive_ = false;   // the input is a terminal
  bool lineOpen_ = false;      // the last record ended in `$`
  bool readSinceWrite_ = false;
  std::string lastLine_;       // the line written last (the question to repeat)
  int pendingEmpty_ = 0;       // empty records still owed by a run of carriage returns
};

// A file connected to a unit number: read sequentially (with one record of
// backspace), or created and written line by line.
class FileUnit final : public Unit {
 public:
  FileUnit() = default;
  ~FileUnit() override { close(); }
  FileUnit(const FileUnit&) = delete;
  FileUnit& operator=(const FileUnit&) = delete;

  bool open_read(std::string_view name);
  // Passes over a UTF-8 byte order mark (EF BB BF) at the start of a file
  // just opened for reading, so that it is not read as part of the first
  // record; true when there was one.
  bool skip_byte_order_mark();
  bool open_write(std::string_view name);
  void close();
  bool is_open() const { return file_ != nullptr; }
  void backspace();
  bool read_record(std::string& record) override;
  bool write_record(std::string_view record, bool keepOpen) override;
  std::string describe() const override;
  void set_number(int n) { number_ = n; }
  // The line of the file (from 1) of the record read last: the number of
  // records read since the file was opened, less those stepped back over.
  std::int32_t line() const { return line_; }
  // The system error (errno) of the first failed open, write or close of
  // the file since it was opened; 0 when none failed. A written file is
  // complete only when this is 0 after close().
  int error() const { return error_; }

 private:
  std::FILE* file_ = nullptr;
  int error_ = 0;
  std::int32_t line_ = 0;
  bool writing_ = false;
  bool atEnd_ = false;          // the last read met the end of the file
  long lastRecordStart_ = -1;   // offset of the record read last
  std::string name_;
  int number_ = 0;
};

// A text variable used as a single record.
class InternalUnit final : public Unit {
 public:
  explicit InternalUnit(TextRef t) : text_(t) {}
  explicit InternalUnit(std::string_view readOnly) : source_(readOnly) {}
  bool read_record(std::string& record) override;
  bool write_record(std::string_view record, bool keepOpen) override;
  std::string describe() const override { return "internal record"; }

 private:
  TextRef text_{};
  std::string_view source_{};
  bool used_ = false;
};

// Records longer than this keep their first `maxRecord` characters when
// read; a longer output record is an error condition.
inline constexpr std::size_t maxRecord = 1 << 20;

// The program's console: standard input and standard output.
ConsoleUnit& console();
// The error stream as a unit, for the messages that go there (readers'
// stop messages); it reads from standard input like the console.
ConsoleUnit& error_stream();
// The external unit with this number (0..99), connected or not.
FileUnit& external(int number);
inline constexpr int maxUnitNumber = 99;

// ---------------------------------------------------------------------------
// Statements

void write_formatted(Unit& unit, const Format& format, OutList items);
void write_formatted(Unit& unit, std::string_view format, OutList items);
void write_formatted(Unit& unit, std::string_view format, std::initializer_list<Out> items = {});
void write_formatted(Unit& unit, const Format& format, std::initializer_list<Out> items);

Outcome read_formatted(Unit& unit, const Format& format, InList targets, Handles handles);
Outcome read_formatted(Unit& unit, std::string_view format, InList targets, Handles handles);
Outcome read_formatted(Unit& unit, std::string_view format, std::initializer_list<In> targets,
                       Handles handles = Handles::none);
Outcome read_formatted(Unit& unit, const Format& format, std::initializer_list<In> targets,
                       Handles handles = Handles::none);

void write_list(Unit& unit, OutList items);
void write_list(Unit& unit, std::initializer_list<Out> items = {});

Outcome read_list(Unit& unit, InList targets, Handles handles);
Outcome read_list(Unit& unit, std::initializer_list<In> targets, Handles handles = Handles::none);

// Connects an existing file for reading; a file that cannot be opened is an
// unhandled error condition.
void open_old(int unitNumber, std::string_view name);
// Creates or overwrites a file for writing; false when it cannot be created.
bool open_new(int unitNumber, std::string_view name);
void close_unit(int unitNumber);
void backspace_unit(int unitNumber);
void close_all_units();

// Makes sure that a file the program opens never takes the place of a
// closed standard stream: a closed standard input, output or error stream
// is connected to the null device, and a closed standard output makes the
// console unwritable, so that output meant for it is reported as lost
// instead of vanishing. Called once, at start-up.
void guard_standard_streams();

// Writes out what the console holds; a failure ends the program with one
// line on the error stream and exit status 2.
void flush_console();

// Writes `message` as one console record and waits for one line (Return).
void pause_line(std::string_view message);
// The same on a given console unit.
void pause_line(Unit& console, std::string_view message);

// Writes `line` on the error stream, then ends the program as stop_run does
// (a reader's stop message).
[[noreturn]] void stop_with_error(std::string_view line, int status);

// Ends the program: closes every file, finishes an open console line and
// exits with `status` (0 normal end, 1 after a reader's failure message).
[[noreturn]] void stop_run(int status = 0);

// For fuzzing and tests only: a function called instead of ending the
// process when the program stops (stop_run, fail_unhandled), with the exit
// status. It must not return (a harness throws from it). nullptr restores
// the normal end.
using StopHook = void (*)(int status);
void set_stop_hook(StopHook hook);

// An unhandled condition: "varnelo: <operation> error on <unit>: <problem>"
// on the error stream, then exit status 2.
[[noreturn]] void fail_unhandled(std::string_view operation, std::string_view unit,
                                 std::string_view problem);

}  // namespace varnelo::fio
