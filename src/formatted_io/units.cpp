// Units: the console, files connected by number, and internal records.
//
// Records are lines. A line feed, a carriage return followed by a line feed,
// and a lone carriage return all end a record; carriage returns directly in
// front of a line feed belong to that line end (CR CR LF is one line end).
// A last line without a terminator is still a record.
//
// The program's units live in one table: the console, the error stream, the
// external files by number and the stop hook. It is the engine's only
// mutable state that outlives a statement, kept in one object so that its
// parts are found, reset and reasoned about together.
#define VARNELO_FORMATTED_IO_INTERNALS
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "formatted_io/formatted_io.hpp"
#include "formatted_io/number_edit.hpp"
#include "formatted_io/unit_support.hpp"

namespace varnelo::fio {
namespace {

// Every unit of the program, created on first use and living until it ends.
struct UnitTable {
  ConsoleUnit console{stdin, stdout};
  ConsoleUnit errorStream{stdin, stderr};
  std::array<FileUnit, maxUnitNumber + 1> files;
  StopHook stopHook = nullptr;  // tests and fuzzing: called instead of exiting

  UnitTable() {
    for (int i = 0; i <= maxUnitNumber; ++i) files[static_cast<std::size_t>(i)].set_number(i);
  }
};

// The one exception to "no mutable state outside the session": the
// standard streams exist once per process, and so do the units bound to
// them.
UnitTable& units() {
  static UnitTable table;
  return table;
}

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
bool read_line(std::FILE* f, std::string& record, int& pendingEmpty) {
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
  return read_line(f, record, pending);
}

// ---------------------------------------------------------------------------
// Console

void ConsoleUnit::rebind(std::FILE* in, std::FILE* out) {
  in_ = in;
  out_ = out;
  interactive_ = in != nullptr && isatty(fileno(in)) != 0;
  lineOpen_ = false;
  readSinceWrite_ = false;
  lastLine_.clear();
  pendingEmpty_ = 0;
}

void ConsoleUnit::check_output(bool ok) {
  if (ok || failed_ || out_ == stderr) return;
  const int e = errno != 0 ? errno : EIO;
  failed_ = true;
  fail_unhandled("write", describe(), unwritable_.empty() ? std::string(std::strerror(e)) : unwritable_);
}

bool ConsoleUnit::read_record(std::string& record) {
  if (out_ != nullptr && !failed_) {
    errno = 0;
    check_output(unwritable_.empty() && std::fflush(out_) == 0);
  }
  readSinceWrite_ = true;
  if (in_ == nullptr) {
    record.clear();
    return false;
  }
  return read_line(in_, record, pendingEmpty_);
}

bool ConsoleUnit::write_record(std::string_view record, bool keepOpen) {
  if (failed_) return true;
  errno = 0;
  bool ok = unwritable_.empty() && std::fwrite(record.data(), 1, record.size(), out_) == record.size();
  if (ok && !keepOpen) ok = std::fputc('\n', out_) != EOF;
  check_output(ok);
  // The line as it stands on the screen: output after a `$` continues it.
  if (lineOpen_ && !readSinceWrite_) {
    lastLine_ += record;
  } else {
    lastLine_.assign(record);
  }
  lineOpen_ = keepOpen;
  readSinceWrite_ = false;
  return true;
}

// At a terminal the typed answer and its Return already stand on the
// screen, so the cursor is at the start of a line: the explanation goes
// there, then the question (the open `$` prompt, or the line written last)
// is written again as it was.
bool ConsoleUnit::ask_again(std::string_view line) {
  if (!interactive_ || out_ == nullptr) return false;
  std::fwrite(line.data(), 1, line.size(), out_);
  std::fputc('\n', out_);
  std::fwrite(lastLine_.data(), 1, lastLine_.size(), out_);
  if (!lineOpen_) std::fputc('\n', out_);
  readSinceWrite_ = false;
  return true;
}

void ConsoleUnit::finish_line() {
  if (out_ == nullptr || failed_ || !unwritable_.empty()) return;
  errno = 0;
  bool ok = true;
  if (lineOpen_) ok = std::fputc('\n', out_) != EOF;
  lineOpen_ = false;
  ok = std::fflush(out_) == 0 && ok;
  check_output(ok);
}

void flush_console() { console().finish_line(); }

void guard_standard_streams() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    const int opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (opened >= 0 && opened != fd) {
      ::dup2(opened, fd);
      ::close(opened);
    }
    if (fd == 1) console().set_unwritable("standard output is closed");
  }
}

ConsoleUnit& console() { return units().console; }

ConsoleUnit& error_stream() { return units().errorStream; }

// ---------------------------------------------------------------------------
// Files

bool FileUnit::open_read(std::string_view name) {
  close();
  name_.assign(trim_right(name));
  errno = 0;
  file_ = std::fopen(name_.c_str(), "rb");
  error_ = file_ == nullptr ? (errno != 0 ? errno : EIO) : 0;
  line_ = 0;
  writing_ = false;
  atEnd_ = false;
  lastRecordStart_ = -1;
  return file_ != nullptr;
}

bool FileUnit::skip_byte_order_mark() {
  if (file_ == nullptr || writing_) return false;
  unsigned char mark[3] = {0, 0, 0};
  const std::size_t got = std::fread(mark, 1, 3, file_);
  if (got == 3 && mark[0] == 0xEF && mark[1] == 0xBB && mark[2] == 0xBF) return true;
  std::clearerr(file_);
  std::fseek(file_, 0, SEEK_SET);
  return false;
}

bool FileUnit::open_write(std::string_view name) {
  close();
  name_.assign(trim_right(name));
  errno = 0;
  file_ = std::fopen(name_.c_str(), "wb");
  error_ = file_ == nullptr ? (errno != 0 ? errno : EIO) : 0;
  line_ = 0;
  writing_ = true;
  atEnd_ = false;
  lastRecordStart_ = -1;
  return file_ != nullptr;
}

void FileUnit::close() {
  if (file_ == nullptr) return;
  errno = 0;
  // The buffered end of a written file may fail only here (a full disk).
  if (std::fclose(file_) != 0 && writing_ && error_ == 0) error_ = errno != 0 ? errno : EIO;
  file_ = nullptr;
}

bool FileUnit::read_record(std::string& record) {
  record.clear();
  if (file_ == nullptr || writing_) return false;
  const long start = std::ftell(file_);
  int pending = 0;  // files are seekable: nothing is ever left pending
  if (!read_line(file_, record, pending)) {
    atEnd_ = true;
    return false;
  }
  atEnd_ = false;
  lastRecordStart_ = start;
  if (line_ < std::numeric_limits<std::int32_t>::max()) ++line_;
  return true;
}

// One step back: the record read last is read again. After the end of the
// file was met, the file stays at its end.
void FileUnit::backspace() {
  if (file_ == nullptr || writing_ || atEnd_ || lastRecordStart_ < 0) return;
  std::fseek(file_, lastRecordStart_, SEEK_SET);
  lastRecordStart_ = -1;
  if (line_ > 0) --line_;
}

bool FileUnit::write_record(std::string_view record, bool keepOpen) {
  if (file_ == nullptr || !writing_) return false;
  if (error_ != 0) return true;  // the first failure is kept; the rest is not written
  errno = 0;
  bool ok = std::fwrite(record.data(), 1, record.size(), file_) == record.size();
  if (ok && !keepOpen) ok = std::fputc('\n', file_) != EOF;
  if (!ok) error_ = errno != 0 ? errno : EIO;
  return true;
}

std::string FileUnit::describe() const {
  std::string s = "unit " + std::to_string(number_);
  if (!name_.empty()) s += " (" + name_ + ")";
  return s;
}

namespace {
std::string unit_name(int n) { return "unit " + std::to_string(n); }
}  // namespace

FileUnit& external(int number) {
  if (number < 0 || number > maxUnitNumber) fail_unhandled("open", unit_name(number), "no such unit number");
  return units().files[static_cast<std::size_t>(number)];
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
  for (FileUnit& u : units().files) u.close();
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

void pause_line(Unit& c, std::string_view message) {
  c.write_record(message, false);
  std::string discard;
  if (!c.read_record(discard)) fail_unhandled("read", c.describe(), "end of input");
}

void pause_line(std::string_view message) { pause_line(console(), message); }

void stop_with_error(std::string_view line, int status) {
  error_stream().write_record(line, false);
  stop_run(status);
}

namespace {
[[noreturn]] void end_process(int status) {
  if (const StopHook hook = units().stopHook; hook != nullptr) hook(status);
  std::exit(status);
}
}  // namespace

void set_stop_hook(StopHook hook) { units().stopHook = hook; }

bool read_again(Unit& unit, Handles handles, const ReadFailure& failure) {
  if (!failure.unreadable) return false;
  if ((static_cast<unsigned>(handles) & static_cast<unsigned>(Handles::error)) != 0) return false;
  return unit.ask_again(ask_again_line(failure.status, failure.target, failure.field));
}

Outcome resolve_condition(Unit& unit, Outcome what, Handles handles, const std::string& problem,
                          std::size_t column) {
  const unsigned h = static_cast<unsigned>(handles);
  if (what == Outcome::end_of_file) {
    unit.note_condition(&unit == &console() ? "end of input" : "end of file", 0);
    if (h & static_cast<unsigned>(Handles::end)) return Outcome::end_of_file;
    if (h & static_cast<unsigned>(Handles::error)) return Outcome::error;
    fail_unhandled("read", unit.describe(), &unit == &console() ? "end of input" : "end of file");
  }
  unit.note_condition(problem, column);
  if (h & static_cast<unsigned>(Handles::error)) return Outcome::error;
  fail_unhandled("read", unit.describe(), problem);
}

void stop_run(int status) {
  close_all_units();
  console().finish_line();
  error_stream().finish_line();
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
