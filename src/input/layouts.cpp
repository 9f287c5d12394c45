// The table of the seven data-file layouts and their readers.
#include "input/layouts.hpp"

#include <array>
#include <string>

#include "input/column_readers.hpp"
#include "input/row_readers.hpp"
#include "input/tree_ring.hpp"

namespace varnelo {
namespace {

// Layouts 1 and 2 ask no questions, so their adapters drop the answers and hand the file to their
// own readers; every adapter gives its reader the shape of Layout::read so that one table can hold
// all seven.
ReadReport read_ring_widths(fio::FileUnit& file, const LayoutAnswers& /*answers*/, SeriesStore& s,
                            ReaderTables& t) {
  return read_ring_width_file(file, s, t);
}

ReadReport read_chronologies(fio::FileUnit& file, const LayoutAnswers& /*answers*/, SeriesStore& s,
                             ReaderTables& t) {
  return read_chronology_file(file, s, t);
}

// Single column takes none of the layout records, only the choice of what a row that does not read
// does to its block.
ReadReport read_single_column(fio::FileUnit& file, const LayoutAnswers& a, SeriesStore& s, ReaderTables& t) {
  return rd1col(file, s, t, a.badRows);
}

ReadReport read_two_columns(fio::FileUnit& file, const LayoutAnswers& a, SeriesStore& s, ReaderTables& t) {
  return rd2col(file, a.twoColumn, s, t, a.badRows);
}

ReadReport read_multiple_columns(fio::FileUnit& file, const LayoutAnswers& a, SeriesStore& s, ReaderTables& t) {
  ReadReport report = rdmcol(file, a.multiColumn, s, t, a.badRows);
  // The guard keeps the count from going below zero when nothing was read. For example, a count of
  // 4 from the reader becomes 3 series.
  if (s.nser > 0) s.nser = s.nser - 1;  // the reader counts the year column too
  return report;
}

ReadReport read_monthly(fio::FileUnit& file, const LayoutAnswers& a, SeriesStore& s, ReaderTables& t) {
  return rdmet(file, a.monthly, s, t, a.badRows);
}

ReadReport read_rows(fio::FileUnit& file, const LayoutAnswers& a, SeriesStore& s, ReaderTables& t) {
  return rdrows(file, a.rows, s, t, a.badRows);
}

// The entries run in the order of their numbers, which is what layouts() promises its callers.
const std::array<Layout, 7> kLayouts{{
    {1, read_ring_widths},
    {2, read_chronologies},
    {3, read_single_column},
    {4, read_two_columns},
    {5, read_multiple_columns},
    {6, read_monthly},
    {7, read_rows},
}};

}  // namespace

std::span<const Layout> layouts() { return kLayouts; }

// This is a linear search over the seven entries. Any other number, among them layoutHeidelberg
// (8) and layoutCsv (9), gives nullptr.
const Layout* find_layout(std::int32_t number) {
  for (const Layout& layout : kLayouts) {
    if (layout.number == number) return &layout;
  }
  return nullptr;
}

ReadReport read_layout_file(std::int32_t layout, std::string_view path, const LayoutAnswers& answers,
                            SeriesStore& store, ReaderTables& tables) {
  ReadReport report;
  const Layout* l = find_layout(layout);
  // A layout number that is refused ends the call before the file is opened, so neither the file
  // nor the store is touched.
  if (l == nullptr) {
    report.status = ReadStatus::answers_refused;
    ReadDiagnostic& d = report.diagnostics.emplace_back();
    d.problem = Problem::answer_refused;
    d.severity = Severity::error;
    d.message = "the layout must be between 1 and 7";
    return report;
  }
  fio::FileUnit file;
  // When the file cannot be opened, store.layout and store.nser keep their earlier values.
  if (!file.open_read(path)) {
    report.status = ReadStatus::cannot_open;
    return report;
  }
  if (answers.skipByteOrderMark) file.skip_byte_order_mark();
  // The count is reset so that it starts from zero and not from an earlier reading.
  store.layout = layout;
  store.nser = 0;
  report = l->read(file, answers, store, tables);
  // The file is closed whatever status the reader returned.
  file.close();
  return report;
}

}  // namespace varnelo
