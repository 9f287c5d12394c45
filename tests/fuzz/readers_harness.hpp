// Runs one data-file reader over arbitrary file contents, with fixed
// answers. Shared by the libFuzzer target and the regression tests.
//
// Input: the first byte picks the reader (and a small parameter, such as
// the column count); the rest is the data file. The readers ask nothing and
// never end the process: every run returns its report, unless a sanitizer
// or an assertion finds a fault.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "formatted_io/formatted_io.hpp"
#include "input/csv_table.hpp"
#include "input/detect.hpp"
#include "input/heidelberg.hpp"
#include "input/layouts.hpp"
#include "input/read_report.hpp"
#include "records/reader_tables.hpp"
#include "records/shared_records.hpp"

namespace varnelo::fuzzing {

inline constexpr unsigned kReaderCount = 7;

// A new empty file under /tmp whose name begins with `prefix`.
inline std::string new_scratch_file(const char* prefix) {
  std::string name = std::string("/tmp/") + prefix + "-XXXXXX";
  const int fd = mkstemp(name.data());
  if (fd >= 0) close(fd);
  return name;
}

// The data file every run writes and the reader opens (one per process).
inline const std::string& scratch_file() {
  static const std::string path = new_scratch_file("varnelo-readers");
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

// What every report must satisfy whatever the file held: the store within
// its capacity, lines within the file's, and an early end explained by its
// last diagnostic.
inline bool report_is_sound(const ReadReport& report, const SeriesStore& store, std::int32_t fileLines) {
  if (store.nser < 0 || store.nser > storeSeriesCapacity) return false;
  if (report.seriesKept < 0 || report.seriesKept > storeSeriesCapacity) return false;
  for (const ReadDiagnostic& d : report.diagnostics) {
    if (d.line < 0 || d.line > fileLines || d.column < 0) return false;
  }
  if (report.status == ReadStatus::stopped || report.status == ReadStatus::unreadable_line) {
    return report.reason() != nullptr && report.reason()->severity == Severity::error;
  }
  return true;
}

// The number of lines of `data` as the file units count them: every line
// feed or carriage return may end one, and a last line without one counts.
inline std::int32_t line_bound(const std::uint8_t* data, std::size_t size) {
  std::int32_t n = 1;
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == '\n' || data[i] == '\r') ++n;
  }
  return n;
}

// What every reading of the command line's own readers must satisfy: the
// soundness of a report, and each series dated from its first to its last
// value.
inline bool plain_reading_is_sound(const PlainReading& r, std::int32_t fileLines, bool yearly) {
  for (const ReadDiagnostic& d : r.report.diagnostics) {
    if (d.line < 0 || d.line > fileLines) return false;
  }
  if (r.report.status == ReadStatus::stopped) {
    return r.report.reason() != nullptr && r.report.reason()->severity == Severity::error && r.series.empty();
  }
  for (const PlainSeries& s : r.series) {
    if (s.values.empty() || s.last < s.first) return false;
    if (yearly && static_cast<std::size_t>(s.last - s.first) + 1 != s.values.size()) return false;
  }
  return true;
}

// Runs the file written last through the detection and the Heidelberg and
// CSV readers, which take no answers.
inline void run_plain_readers(std::int32_t fileLines) {
  {
    fio::FileUnit file;
    if (!file.open_read(scratch_file())) return;
    const Detection d = detect_layout(file);
    if (d.layout < 0 || d.layout > layoutCsv || d.skip < 0 || d.skip > 99) std::abort();
  }
  {
    fio::FileUnit file;
    if (!file.open_read(scratch_file())) return;
    if (!plain_reading_is_sound(read_heidelberg(file), fileLines, true)) std::abort();
  }
  {
    fio::FileUnit file;
    if (!file.open_read(scratch_file())) return;
    if (!plain_reading_is_sound(read_csv_table(file), fileLines, false)) std::abort();
  }
}

// Runs one input; returns the reader's report.
inline ReadReport run_reader(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return {};
  const unsigned selector = data[0];
  const unsigned reader = selector % kReaderCount;
  const unsigned parameter = selector / kReaderCount;  // 0..36

  if (std::FILE* f = std::fopen(scratch_file().c_str(), "wb")) {
    std::fwrite(data + 1, 1, size - 1, f);
    std::fclose(f);
  }
  // Fixed answers: nothing to skip, then the reader's own.
  LayoutAnswers answers;
  answers.multiColumn.columns = static_cast<std::int32_t>(2 + parameter % 10);
  answers.multiColumn.filler = "*";
  answers.monthly.variablesPerLine = static_cast<std::int32_t>(1 + parameter % 12);
  answers.monthly.multiplier = 1.0f;
  answers.rows.format = "(1x,i4,7x,f7.2)";
  answers.rows.columns = static_cast<std::int32_t>(parameter % 11);
  // The block layouts end a block on a bad row (the dialogue) or pass over
  // it (the command line).
  answers.badRows = parameter >= 18 ? BadRows::pass_over : BadRows::end_block;

  // Reader r is the layout of format-menu answer r + 1.
  SeriesStore& s = fuzz_store();
  const ReadReport report =
      read_layout_file(static_cast<std::int32_t>(reader) + 1, scratch_file(), answers, s, fuzz_tables());
  if (!report_is_sound(report, s, line_bound(data + 1, size - 1))) std::abort();
  run_plain_readers(line_bound(data + 1, size - 1));
  return report;
}

}  // namespace varnelo::fuzzing
