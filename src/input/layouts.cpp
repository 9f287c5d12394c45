// The table of the seven data-file layouts.
#include "input/layouts.hpp"

#include <array>
#include <string>

#include "input/column_readers.hpp"
#include "input/format_help.hpp"
#include "input/reader_questions.hpp"
#include "input/row_readers.hpp"
#include "input/tree_ring.hpp"

namespace varnelo {
namespace {

ReadReport read_ring_widths(fio::FileUnit& file, const LayoutAnswers& /*answers*/, SeriesStore& s,
                            ReaderTables& t) {
  return read_ring_width_file(file, s, t);
}

ReadReport read_chronologies(fio::FileUnit& file, const LayoutAnswers& /*answers*/, SeriesStore& s,
                             ReaderTables& t) {
  return read_chronology_file(file, s, t);
}

ReadReport read_single_column(fio::FileUnit& file, const LayoutAnswers& /*answers*/, SeriesStore& s,
                              ReaderTables& t) {
  return rd1col(file, s, t);
}

ReadReport read_two_columns(fio::FileUnit& file, const LayoutAnswers& a, SeriesStore& s, ReaderTables& t) {
  return rd2col(file, a.twoColumn, s, t, a.badRows);
}

ReadReport read_multiple_columns(fio::FileUnit& file, const LayoutAnswers& a, SeriesStore& s, ReaderTables& t) {
  ReadReport report = rdmcol(file, a.multiColumn, s, t);
  if (s.nser > 0) s.nser = s.nser - 1;  // the reader counts the year column too
  return report;
}

ReadReport read_monthly(fio::FileUnit& file, const LayoutAnswers& a, SeriesStore& s, ReaderTables& t) {
  return rdmet(file, a.monthly, s, t, a.badRows);
}

ReadReport read_rows(fio::FileUnit& file, const LayoutAnswers& a, SeriesStore& s, ReaderTables& t) {
  return rdrows(file, a.rows, s, t, a.badRows);
}

const std::array<Layout, 7> kLayouts{{
    {1, "(1x,'Raw ring-widths (decade)             [1] ')",
     "(1x,'Raw ring-widths (decade)             [1] ')", help_ring_widths, ask_nothing, read_ring_widths,
     true, false},
    {2, "(1x,'Chronologies (index)                 [2] ')",
     "(1x,'Chronologies (index)                 [2] ')", help_chronologies, ask_nothing, read_chronologies,
     false, true},
    {3, "(1x,'Single Column                        [3]') ", "(1x,'Single Column                        [3]') ",
     help_single_column, ask_nothing, read_single_column, false, false},
    {4, "(1x,'Two Column                           [4]') ", "(1x,'Two Column                           [4]') ",
     help_two_column, ask_two_column, read_two_columns, false, false},
    {5, "(1x,'Multiple Columns                     [5]') ", "(1x,'Multiple Columns                     [5]') ",
     help_multiple_columns, ask_multi_column, read_multiple_columns, false, false},
    {6, "(1x,'Monthly Climate [TSF]                [6]') ", "(1x,'Monthly Climate                      [6]') ",
     help_monthly_climate, ask_monthly, read_monthly, false, false},
    {7, "(1x,'Other                                [7]') ", "(1x,'Other                                [7]') ",
     help_rows, ask_rows, read_rows, false, false},
}};

}  // namespace

std::span<const Layout> layouts() { return kLayouts; }

const Layout* find_layout(std::int32_t answer) {
  for (const Layout& layout : kLayouts) {
    if (layout.answer == answer) return &layout;
  }
  return nullptr;
}

ReadReport read_layout_file(std::int32_t layout, std::string_view path, const LayoutAnswers& answers,
                            SeriesStore& store, ReaderTables& tables) {
  ReadReport report;
  const Layout* l = find_layout(layout);
  if (l == nullptr) {
    report.status = ReadStatus::answers_refused;
    ReadDiagnostic& d = report.diagnostics.emplace_back();
    d.problem = Problem::answer_refused;
    d.severity = Severity::error;
    d.message = "the layout must be between 1 and 7";
    return report;
  }
  fio::FileUnit file;
  if (!file.open_read(path)) {
    report.status = ReadStatus::cannot_open;
    return report;
  }
  store.layout = layout;
  store.nser = 0;
  report = l->read(file, answers, store, tables);
  file.close();
  return report;
}

}  // namespace varnelo
