// Units: the console, files connected by number, and internal records.
//
// Records are lines. A line feed, a carriage return followed by a line feed,
// and a lone carriage return all end a record; carriage returns directly in
// front of a line feed belong to that line end (CR CR LF is one line end).
// A last line without a terminator is still a record.
#include <array>
#include <cstdio>
#include <cstdlib>

#include "formatted_io/formatted_io.hpp"
#include "formatted_io/number_edit.hpp"

namespace varnelo::fio {
namespace {

// Appends `c` unless the record has reached its cap; the rest of an
// over-long line is dropped.
void append_capped(std::string& record, int c) {
  if (record.size() < maxRecord) record.push_back(static_cast<char>(c));
}

}  // namespace

// Reads a record from a seekable or non-seekable stream. After a carriage
// return the following carriage returns are looked at: if a line feed ends
// the run, the whole run is one line end; otherwise only the first carriage
// return ends this record and the others are put back (by seeking on a file,
// or by counting them in `pendingEmpty` on a pipe) to end empty records.
static bool read_line_impl(std::FILE* f, std::string& record, int& pendingEmpty) {
  record.clear();
  if (pendingEmpty > 0) {
    --pendingEmpty;
    return true;
  }
  int c = getc_unlocked(f);
  if (c == EOF) return false;
  for (;; c = getc_unlocked(f)) {
    if (c == EOF || c == '\n') return true;
    if (c == '\r') {
      const long afterFirst = std::ftell(f);
      int run = 0;
      int next = getc_unlocked(f);
      while (next == '\r') {
        ++run;
        next = getc_unlocked(f);
      }
      if (next == '\n') return true;
      if (afterFirst >= 0 && std::fseek(f, afterFirst, SEEK_SET) == 0) return true;
      // Not seekable: the extra carriage returns end empty records.
      pendingEmpty = run;
      if (next != EOF) ungetc(next, f);
      return true;
    }
    append_capped(record, c);
  }
}

bool read_line(std::FILE* f, std::string& record) {
  int pending = 0;
  return read_line_impl(f, record, pending);
}

// ---------------------------------------------------------------------------
// Console

namespace {
int consolePendingEmpty = 0;
}

bool ConsoleUnit::read_record(std::string& record) {
  if (out_ != nullptr) std::fflush(out_);
  return read_line_impl(in_, record, consolePendingEmpty);
}

bool ConsoleUnit::write_record(std::string_view record, bool keepOpen) {
  std::fwrite(record.data(), 1, record.size(), out_);
  if (!keepOpen) std::fputc('\n', out_);
  lineOpen_ = keepOpen;
  return true;
}

void ConsoleUnit::finish_line() {
  if (lineOpen_) std::fputc('\n', out_);
  lineOpen_ = false;
  std::fflush(out_);
}

ConsoleUnit& console() {
  static ConsoleUnit unit(stdin, stdout);
  return unit;
}

// ---------------------------------------------------------------------------
// Files

bool FileUnit::open_read(std::string_view name) {
  close();
  name_.assign(trim_right(name));
  file_ = std::fopen(name_.c_str(), "rb");
  writing_ = false;
  atEnd_ = false;
  lastRecordStart_ = -1;
  return file_ != nullptr;
}

bool FileUnit::open_write(std::string_view name) {
  close();
  name_.assign(trim_right(name));
  file_ = std::fopen(name_.c_str(), "wb");
  writing_ = true;
  atEnd_ = false;
  lastRecordStart_ = -1;
  return file_ != nullptr;
}

void FileUnit::close() {
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
}

bool FileUnit::read_record(std::string& record) {
  record.clear();
  if (file_ == nullptr || writing_) return false;
  const long start = std::ftell(file_);
  int pending = 0;  // files are seekable: nothing is ever left pending
  if (!read_line_impl(file_, record, pending)) {
    atEnd_ = true;
    return false;
  }
  atEnd_ = false;
  lastRecordStart_ = start;
  return true;
}

// One step back: the record read last is read again. After the end of the
// file was met, the file stays at its end.
void FileUnit::backspace() {
  if (file_ == nullptr || writing_ || atEnd_ || lastRecordStart_ < 0) return;
  std::fseek(file_, lastRecordStart_, SEEK_SET);
  lastRecordStart_ = -1;
}

bool FileUnit::write_record(std::string_view record, bool keepOpen) {
  if (file_ == nullptr || !writing_) return false;
  std::fwrite(record.data(), 1, record.size(), file_);
  if (!keepOpen) std::fputc('\n', file_);
  return true;
}

std::string FileUnit::describe() const {
  std::string s = "unit " + std::to_string(number_);
  if (!name_.empty()) s += " (" + name_ + ")";
  return s;
}

namespace {
std::array<FileUnit, maxUnitNumber + 1>& unit_table() {
  static std::array<FileUnit, maxUnitNumber + 1> table = [] {
    std::array<FileUnit, maxUnitNumber + 1> t;
    for (int i = 0; i <= maxUnitNumber; ++i) t[static_cast<std::size_t>(i)].set_number(i);
    return t;
  }();
  return table;
}

std::string unit_name(int n) { return "unit " + std::to_string(n); }
}  // namespace

FileUnit& external(int number) {
  if (number < 0 || number > maxUnitNumber) fail_unhandled("open", unit_name(number), "no such unit number");
  return unit_table()[static_cast<std::size_t>(number)];
}

void open_old(int unitNumber, std::string_view name) {
  FileUnit& u = external(unitNumber);
  if (!u.open_read(name)) {
    fail_unhandled("open", u.describe(), "cannot open the file for reading");
  }
}

bool open_new(int unitNumber, std::string_view name) { return external(unitNumber).open_write(name); }

void close_unit(int unitNumber) {
  if (unitNumber >= 0 && unitNumber <= maxUnitNumber) external(unitNumber).close();
}

void backspace_unit(int unitNumber) { external(unitNumber).backspace(); }

void close_all_units() {
  for (auto& u : unit_table()) u.close();
}

// ---------------------------------------------------------------------------
// Internal records

bool InternalUnit::read_record(std::string& record) {
  if (used_) return false;
  used_ = true;
  record.assign(text_.data != nullptr ? text_.view() : source_);
  return true;
}

bool InternalUnit::write_record(std::string_view record, bool /*keepOpen*/) {
  if (used_ || text_.data == nullptr || record.size() > text_.length) return false;
  used_ = true;
  text_.assign(record);
  return true;
}

// ---------------------------------------------------------------------------
// Pauses and ends

void pause_line(std::string_view message) {
  ConsoleUnit& c = console();
  c.write_record(message, false);
  std::string discard;
  if (!c.read_record(discard)) fail_unhandled("read", c.describe(), "end of input");
}

namespace {
StopHook stopHook = nullptr;

[[noreturn]] void end_process(int status) {
  if (stopHook != nullptr) stopHook(status);
  std::exit(status);
}
}  // namespace

void set_stop_hook(StopHook hook) { stopHook = hook; }

Outcome resolve_condition(Unit& unit, Outcome what, Handles handles, const std::string& problem) {
  const unsigned h = static_cast<unsigned>(handles);
  if (what == Outcome::end_of_file) {
    if (h & static_cast<unsigned>(Handles::end)) return Outcome::end_of_file;
    if (h & static_cast<unsigned>(Handles::error)) return Outcome::error;
    fail_unhandled("read", unit.describe(), &unit == &console() ? "end of input" : "end of file");
  }
  if (h & static_cast<unsigned>(Handles::error)) return Outcome::error;
  fail_unhandled("read", unit.describe(), problem);
}

void stop_run(int status) {
  close_all_units();
  console().finish_line();
  std::fflush(stdout);
  end_process(status);
}

void fail_unhandled(std::string_view operation, std::string_view unit, std::string_view problem) {
  console().finish_line();
  std::fprintf(stderr, "varnelo: %.*s error on %.*s: %.*s\n", static_cast<int>(operation.size()),
               operation.data(), static_cast<int>(unit.size()), unit.data(),
               static_cast<int>(problem.size()), problem.data());
  std::fflush(stderr);
  close_all_units();
  end_process(2);
}

}  // namespace varnelo::fio
