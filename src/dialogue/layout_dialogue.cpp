// The dialogue's table of the seven data-file layouts.
#include "dialogue/layout_dialogue.hpp"

#include <array>

#include "dialogue/format_help.hpp"
#include "dialogue/reader_questions.hpp"

namespace varnelo {
namespace {

// Entries stand in menu order with numbers 1 to 7. Only layout 6 has different menu lines: its
// format-menu line carries "[TSF]" and its help-menu line does not. Only layout 1 sets
// ownNoSeriesWarning, and only layout 2 sets reportsSeriesCount. Layouts 1 to 3 ask no questions.
const std::array<LayoutDialogue, 7> kLayoutDialogues{{
    {1, "(1x,'Raw ring-widths (decade)             [1] ')",
     "(1x,'Raw ring-widths (decade)             [1] ')", help_ring_widths, ask_nothing, true, false},
    {2, "(1x,'Chronologies (index)                 [2] ')",
     "(1x,'Chronologies (index)                 [2] ')", help_chronologies, ask_nothing, false, true},
    {3, "(1x,'Single Column                        [3]') ", "(1x,'Single Column                        [3]') ",
     help_single_column, ask_nothing, false, false},
    {4, "(1x,'Two Column                           [4]') ", "(1x,'Two Column                           [4]') ",
     help_two_column, ask_two_column, false, false},
    {5, "(1x,'Multiple Columns                     [5]') ", "(1x,'Multiple Columns                     [5]') ",
     help_multiple_columns, ask_multi_column, false, false},
    {6, "(1x,'Monthly Climate [TSF]                [6]') ", "(1x,'Monthly Climate                      [6]') ",
     help_monthly_climate, ask_monthly, false, false},
    {7, "(1x,'Other                                [7]') ", "(1x,'Other                                [7]') ",
     help_rows, ask_rows, false, false},
}};

}  // namespace

// The span views the namespace-scope array, which lives for the whole run, so callers may keep it.
std::span<const LayoutDialogue> layout_dialogues() { return kLayoutDialogues; }

// Matches on the number field rather than the array position. For example, answer 4 gives the Two
// Column entry, whose ask is ask_two_column.
const LayoutDialogue* find_layout_dialogue(std::int32_t answer) {
  for (const LayoutDialogue& entry : kLayoutDialogues) {
    if (entry.number == answer) return &entry;
  }
  // Answers such as 0, a negative number or 8 reach here.
  return nullptr;
}

}  // namespace varnelo
