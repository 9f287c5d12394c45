// The readers as the data-input dialogue runs them in the reader tests: the
// layout's questions answered from typed lines, the pure reader on the file,
// and its report told on the console, whose text is kept.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "dialogue/reader_questions.hpp"
#include "formatted_io/formatted_io.hpp"
#include "input/column_readers.hpp"
#include "input/read_report.hpp"
#include "input/row_readers.hpp"
#include "input/tree_ring.hpp"
#include "records/reader_tables.hpp"
#include "records/shared_records.hpp"
#include "support/test_support.hpp"

namespace varnelo::testing_support {

// One reader with its questions. The multi-column reader is taken as it
// is, so its store counts the year column among the series.
struct Reader {
  std::int32_t layout;
  void (*ask)(fio::Unit& console, LayoutAnswers& answers);
  ReadReport (*read)(fio::FileUnit& file, const LayoutAnswers& answers, SeriesStore& store, ReaderTables& tables);
};

inline const Reader kRingWidths{
    1, ask_nothing, [](fio::FileUnit& f, const LayoutAnswers&, SeriesStore& s, ReaderTables& t) {
      return read_ring_width_file(f, s, t);
    }};
inline const Reader kChronologies{
    2, ask_nothing, [](fio::FileUnit& f, const LayoutAnswers&, SeriesStore& s, ReaderTables& t) {
      return read_chronology_file(f, s, t);
    }};
inline const Reader kRd1col{3, ask_nothing, [](fio::FileUnit& f, const LayoutAnswers&, SeriesStore& s,
                                               ReaderTables& t) { return rd1col(f, s, t); }};
inline const Reader kRd2col{4, ask_two_column, [](fio::FileUnit& f, const LayoutAnswers& a, SeriesStore& s,
                                                  ReaderTables& t) { return rd2col(f, a.twoColumn, s, t); }};
inline const Reader kRdmcol{5, ask_multi_column, [](fio::FileUnit& f, const LayoutAnswers& a, SeriesStore& s,
                                                    ReaderTables& t) { return rdmcol(f, a.multiColumn, s, t); }};
inline const Reader kRdmet{6, ask_monthly, [](fio::FileUnit& f, const LayoutAnswers& a, SeriesStore& s,
                                              ReaderTables& t) { return rdmet(f, a.monthly, s, t); }};
inline const Reader kRdrows{7, ask_rows, [](fio::FileUnit& f, const LayoutAnswers& a, SeriesStore& s,
                                            ReaderTables& t) { return rdrows(f, a.rows, s, t); }};

// The data file open as the dialogue opens it (on a unit numbered 17).
struct DataFile {
  fio::FileUnit unit;
  explicit DataFile(const std::string& path) {
    unit.set_number(kDataUnit);
    EXPECT_TRUE(unit.open_read(path)) << path;
  }
};

// What one reader call left: the store it filled, its report and the
// console text of the dialogue around it.
struct ReaderRun {
  std::unique_ptr<SeriesStore> store = std::make_unique_for_overwrite<SeriesStore>();
  std::unique_ptr<ReaderTables> tables = std::make_unique_for_overwrite<ReaderTables>();
  ReadReport report;
  std::string console;
};

// The questions, the reading and the report, on the console given; a
// reading that stops ends the process there.
inline ReadReport read_as_dialogue(const Reader& reader, fio::FileUnit& file, SeriesStore& store,
                                   ReaderTables& tables) {
  LayoutAnswers answers;
  reader.ask(fio::console(), answers);
  ReadReport report = reader.read(file, answers, store, tables);
  show_report(fio::console(), file, reader.layout, report, store);
  return report;
}

// One reading of the file at `path` with `answers` typed at the questions.
inline ReaderRun run_reader(const Reader& reader, const std::string& path, std::string_view answers = {}) {
  ReaderRun run;
  CapturedConsole console(answers);
  DataFile file(path);
  run.report = read_as_dialogue(reader, file.unit, *run.store, *run.tables);
  run.console = console.text();
  return run;
}

// One reading of a temporary file holding `content`.
inline ReaderRun run_reader_on(const Reader& reader, std::string_view content, std::string_view answers = {}) {
  const TempFile file(content);
  return run_reader(reader, file.path(), answers);
}

}  // namespace varnelo::testing_support
