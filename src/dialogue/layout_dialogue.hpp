// The seven data-file layouts as the dialogue shows them: their lines of the
// format menu and of the help menu, their help screens, their questions and
// what the dialogue says after a reading. One entry per layout, keyed by the
// layout's number, the same number as the layout's reader in input/layouts.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "formatted_io/formatted_io.hpp"
#include "input/read_report.hpp"

namespace varnelo {

struct LayoutDialogue {
  std::int32_t number;              // the layout's number, 1..7 (its format-menu answer)
  std::string_view formatMenuLine;  // its line of the format menu
  std::string_view helpMenuLine;    // its line of the help menu
  void (*showHelp)(fio::Unit& console);  // its help screen, with the pause after it
  // Asks the layout's questions on the console.
  void (*ask)(fio::Unit& console, LayoutAnswers& answers);
  // The ring-width layout says "error reading data" itself when it finds
  // nothing, and lets the user try again without a pause.
  bool ownNoSeriesWarning;
  // The chronology layout reports how many series it read.
  bool reportsSeriesCount;
};

// The layouts in menu order.
std::span<const LayoutDialogue> layout_dialogues();

// The entry of a menu answer, or nullptr when the answer names none.
const LayoutDialogue* find_layout_dialogue(std::int32_t answer);

}  // namespace varnelo
