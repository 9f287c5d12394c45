// The table of the seven data-file layouts.
#include "input/layouts.hpp"

#include <array>

#include "input/column_readers.hpp"
#include "input/format_help.hpp"
#include "input/row_readers.hpp"
#include "input/tree_ring.hpp"

namespace varnelo {
namespace {

const std::array<Layout, 7> kLayouts{{
    {1, "(1x,'Raw ring-widths (decade)             [1] ')",
     "(1x,'Raw ring-widths (decade)             [1] ')", help_ring_widths,
     read_ring_width_file, true, false},
    {2, "(1x,'Chronologies (index)                 [2] ')",
     "(1x,'Chronologies (index)                 [2] ')", help_chronologies,
     read_chronology_file, false, true},
    {3, "(1x,'Single Column                        [3]') ", "(1x,'Single Column                        [3]') ",
     help_single_column, rd1col, false, false},
    {4, "(1x,'Two Column                           [4]') ", "(1x,'Two Column                           [4]') ",
     help_two_column, rd2col, false, false},
    {5, "(1x,'Multiple Columns                     [5]') ", "(1x,'Multiple Columns                     [5]') ",
     help_multiple_columns,
     [](int unit, SeriesStore& s, ReaderTables& t) {
       rdmcol(unit, s, t);
       s.nser = s.nser - 1;  // the reader counts the year column too
     },
     false, false},
    {6, "(1x,'Monthly Climate [TSF]                [6]') ", "(1x,'Monthly Climate                      [6]') ",
     help_monthly_climate, rdmet, false, false},
    {7, "(1x,'Other                                [7]') ", "(1x,'Other                                [7]') ",
     help_rows, rdrows, false, false},
}};

}  // namespace

std::span<const Layout> layouts() { return kLayouts; }

const Layout* find_layout(std::int32_t answer) {
  for (const Layout& layout : kLayouts) {
    if (layout.answer == answer) return &layout;
  }
  return nullptr;
}

}  // namespace varnelo
