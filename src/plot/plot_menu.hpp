// The plot options menu shown after every drawing, and `pltstyle`, the
// dialogue of each style option and the reset of the plot style.
#pragma once

#include <cstdint>
#include <string_view>

#include "formatted_io/formatted_io.hpp"
#include "records/plot_records.hpp"

namespace varnelo {

// What the user asked for at the plot options menu.
enum class PlotMenuChoice : std::uint8_t {
  save,    // "s": save the plot data, then the menu again
  leave,   // "c", "y" (either case) or an empty answer
  option,  // a number: 99 resets, 1..17 restyle, any other redraws
  again,   // neither a listed letter nor a number: the menu again
};

// Shows the menu on `console` and reads one answer with "(a2)". For
// PlotMenuChoice::option the number read with "(i2)" is left in `option`.
PlotMenuChoice plot_options_menu(fio::Unit& console, std::int32_t& option);

// pltstyle: the dialogue of style option `option` (1..17) on `console`,
// storing the answer in `style`; option 99 resets the style to its start
// values, with `device` as the device name. Any other option does nothing.
// `styleSet` is left to the caller. An answer PLplot could not draw with is
// refused with one warning line giving the allowed range, and the option
// asks again: colours 0..15, line style 1..8, width 0..8, colour levels
// 0..255, minor ticks 1..100 per major tick, major tick spacings above 0
// with at most 500 intervals between the axis limits, and finite limits
// with the minimum below the maximum, within 500 major ticks of each other.
void pltstyle(PlotStyle& style, std::int32_t option, fio::Unit& console, std::string_view device);

}  // namespace varnelo
