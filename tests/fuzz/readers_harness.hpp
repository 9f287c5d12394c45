// Runs one data-file reader over arbitrary file contents, with fixed answers
// to its prompts. Shared by the libFuzzer target and the regression tests.
//
// Input: the first byte picks the reader (and a small parameter, such as
// the column count); the rest is the data file. A reader that stops the
// program after its message, or an answer it cannot read, ends the run
// through the stop hook, which throws back here: every run ends normally
// unless a sanitizer or an assertion finds a fault.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "input/layouts.hpp"
#include "formatted_io/formatted_io.hpp"
#include "records/shared_records.hpp"

namespace varnelo::fuzzing {

struct ReaderStopped {
  int status;
};

[[noreturn]] inline void throw_stop(int status) { throw ReaderStopped{status}; }

inline constexpr int kReaderUnit = 17;
inline constexpr unsigned kReaderCount = 7;

// The data file every run writes and the reader opens (one per process).
inline const std::string& scratch_file() {
  static const std::string path = [] {
    char name[] = "/tmp/varnelo-readers-XXXXXX";
    const int fd = mkstemp(name);
    if (fd >= 0) close(fd);
    return std::string(name);
  }();
  return path;
}

// The store and the readers' tables live for the whole fuzzing run, as
// the session's do for the program's.
inline SeriesStore& fuzz_store() {
  static SeriesStore s;
  return s;
}

inline ReaderTables& fuzz_tables() {
  static ReaderTables t;
  return t;
}

// Runs one input; returns the exit status a stop asked for (-1: none).
inline int run_reader(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return -1;
  const unsigned selector = data[0];
  const unsigned reader = selector % kReaderCount;
  const unsigned parameter = selector / kReaderCount;  // 0..36

  if (std::FILE* f = std::fopen(scratch_file().c_str(), "wb")) {
    std::fwrite(data + 1, 1, size - 1, f);
    std::fclose(f);
  }
  // Fixed answers to the readers' prompts: nothing to skip, then the
  // reader's own questions.
  std::string answers = "0\n";
  if (reader == 4) answers += std::to_string(2 + parameter % 10) + "\n*\n";           // rdmcol
  if (reader == 5) answers += std::to_string(1 + parameter % 12) + "\n1.0\n";         // rdmet
  if (reader == 6) answers += "(1x,i4,7x,f7.2)\n" + std::to_string(parameter % 11) + "\n";  // rdrows
  std::FILE* in = fmemopen(answers.data(), answers.size(), "r");
  std::FILE* out = std::fopen("/dev/null", "w");
  fio::console().rebind(in, out);
  fio::set_stop_hook(throw_stop);

  int stopped = -1;
  SeriesStore& s = fuzz_store();
  s.nser = 0;
  try {
    fio::open_old(kReaderUnit, scratch_file());
    // Reader r is the layout of format-menu answer r + 1.
    find_layout(static_cast<std::int32_t>(reader) + 1)->read(kReaderUnit, s, fuzz_tables());
  } catch (const ReaderStopped& stop) {
    stopped = stop.status;
  }
  fio::set_stop_hook(nullptr);
  fio::close_unit(kReaderUnit);
  fio::console().rebind(stdin, stdout);
  if (in != nullptr) std::fclose(in);
  if (out != nullptr) std::fclose(out);
  return stopped;
}

}  // namespace varnelo::fuzzing
