// The plot options menu and the style dialogues of `pltstyle`, which
// refuse the answers that PLplot could not draw with.
#include "plot/plot_menu.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <span>
#include <string_view>

namespace varnelo {

namespace {

using fio::In;
using fio::Out;

constexpr std::array<std::string_view, 13> menuLines = {
    "(//15x,'|************* plot options menu **************|')",
    "(15x,'| replot             [0]  major ticks y   [10] |')",
    "(15x,'| background color   [1]  minor ticks y   [11] |')",
    "(15x,'| frame color        [2]  max. x          [14] |')",
    "(15x,'| text color         [3]  min. x          [15] |')",
    "(15x,'| major ticks x      [8]  max. y          [16] |')",
    "(15x,'| minor ticks x      [9]  min. y          [17] |')",
    "(15x,'|                                              |')",
    "(15x,'|              reset options  [99]             |')",
    "(15x,'|----------------------------------------------|')",
    "(15x,'|           [s]ave data   <[c]ontinue>         |')",
    "(15x,'|______________________________________________|')",
    "(/15x,' enter option number > ',$)",
};

// The colour table shown before the colour options 2 to 5.
constexpr std::array<std::string_view, 5> colourTable = {
    "(/13x,'color table ______________________________________________')",
    "(13x,'white(0) red(1)  yellow(2)  green(3)  aquamarine(4) pink(5) ')",
    "(13x,'wheat(6)  grey(7)  browm(8)  blue(9)  blueviolet(10)')",
    "(13x,'cyan(11)  turquoise(12)  magenta(13)  salmon(14)  black(15)')",
    "(13x,'___________________________________________________________',/)",
};

// The table shown before the background option 1.
constexpr std::array<std::string_view, 3> backgroundTable = {
    "(/13x,'color table (background only) ____________________________')",
    "(13x,'black(0) white(1)')",
    "(13x,'___________________________________________________________',/)",
};

constexpr std::string_view toPrompt = "(13x,'to > ',$)";

// The background colour of the white background (option 1, answer 1, and
// the reset): 254 rather than 255, so that it is not colour 0 itself.
constexpr std::int32_t whiteLevel = 254;

void write_lines(fio::Unit& console, std::span<const std::string_view> formats) {
  for (const std::string_view f : formats) fio::write_formatted(console, f);
}

// The ranges PLplot accepts: colour map 0 has 16 entries (plcol0), line
// styles are 1..8 (pllsty), colour levels 0..255 (plscolbg). Widths follow
// the prompt's 0..8; PLplot ignores a negative width without a word.
constexpr std::int32_t lastColour = 15;
constexpr std::int32_t firstLineStyle = 1;
constexpr std::int32_t lastLineStyle = 8;
constexpr std::int32_t lastWidth = 8;
constexpr std::int32_t lastLevel = 255;

// Minor tick intervals per major one.
constexpr std::int32_t fewestMinorTicks = 1;
constexpr std::int32_t mostMinorTicks = 100;

// Most major tick intervals between the minimum and the maximum of an axis.
// PLplot ends the program when a spacing is below 1e-4 of the one it would
// choose itself (pldtik), i.e. beyond 30 000 to 75 000 intervals; 500 keeps
// a drawing below a second and its svg file below 40 MB even with 100 minor
// ticks each.
constexpr double mostTickIntervals = 500.0;
// A spacing or limit typed as the bound a warning shows (six digits) fits.
constexpr double boundSlack = 1.0e-5;

void warn_range(fio::Unit& console, std::int32_t lo, std::int32_t hi) {
  fio::write_list(console, {"WARNING: enter a value between", lo, "and", hi});
}

// A prompt, then an integer read with "(i4)".
void ask_i4(fio::Unit& console, std::string_view prompt, std::int32_t& value) {
  fio::write_formatted(console, prompt);
  fio::read_formatted(console, "(i4)", {In(value)});
}

// A prompt, then a list-directed integer read.
void ask_integer(fio::Unit& console, std::string_view prompt, std::int32_t& value) {
  fio::write_formatted(console, prompt);
  fio::read_list(console, {In(value)});
}

void reset_style(PlotStyle& style, std::string_view device) {
  style.device = device;
  style.bgRed = whiteLevel;
  style.bgGreen = whiteLevel;
  style.bgBlue = whiteLevel;
  style.blackBackground = 0;
  style.frameColour = 15;
  style.textColour = 15;
  style.lineColour = 15;
  style.curveColour = 1;
  style.lineStyle = 1;
  style.curveWidth = 2;
  // Maximum below minimum: not chosen yet, derived from the data.
  style.xMax = -1.0e6f;
  style.xMin = 1.0e6f;
  style.yMax = -1.0e6f;
  style.yMin = 1.0e6f;
}

// A prompt and a list-directed integer read, until the answer lies in 0..255.
void ask_level(fio::Unit& console, std::string_view prompt, std::int32_t& value) {
  for (;;) {
    std::int32_t answer = 0;
    ask_integer(console, prompt, answer);
    if (answer >= 0 && answer <= lastLevel) {
      value = answer;
      return;
    }
    warn_range(console, 0, lastLevel);
  }
}

void background_dialogue(PlotStyle& style, fio::Unit& console) {
  std::int32_t b = -1;
  ask_integer(console, "(/13x,'select new background color [0 or 1] : ',$)", b);
  if (b == 0) {
    style.blackBackground = 1;
    style.bgRed = 0;
    style.bgGreen = 0;
    style.bgBlue = 0;
  } else if (b == 1) {
    style.blackBackground = 0;
    style.bgRed = whiteLevel;
    style.bgGreen = whiteLevel;
    style.bgBlue = whiteLevel;
  } else if (b == 2) {
    ask_level(console, "(13x,'enter red value [0-255] > ',$)", style.bgRed);
    ask_level(console, "(13x,'enter green value [0-255] > ',$)", style.bgGreen);
    ask_level(console, "(13x,'enter blue value [0-255] > ',$)", style.bgBlue);
  }
}


// The limits and the major tick spacing of one axis of the style.
struct Axis {
  float PlotStyle::*min;
  float PlotStyle::*max;
  float PlotStyle::*tick;
};

constexpr Axis xAxis{&PlotStyle::xMin, &PlotStyle::xMax, &PlotStyle::xMajorTick};
constexpr Axis yAxis{&PlotStyle::yMin, &PlotStyle::yMax, &PlotStyle::yMajorTick};

// One style option of pltstyle: its number, the table shown first (if
// any), its text (a prompt format, or the free-form text before the
// current value), the field its answer goes to, how it asks, and whether
// the style with the answer stored is one PLplot can draw (`fits` writes
// the warning line of a refused answer). `lo`..`hi` is the range of an
// integer answer; `axis` is the axis of a spacing or limit.
struct StyleOption {
  std::int32_t option;
  std::span<const std::string_view> shownFirst;
  std::string_view text;
  std::int32_t PlotStyle::*integer;
  float PlotStyle::*real;
  void (*ask)(const StyleOption& o, PlotStyle& style, fio::Unit& console, std::string_view device);
  bool (*fits)(const StyleOption& o, const PlotStyle& answer, fio::Unit& console);
  std::int32_t lo;
  std::int32_t hi;
  const Axis* axis;
};

// The prompt, then a list-directed integer read.
void ask_listed(const StyleOption& o, PlotStyle& style, fio::Unit& console, std::string_view /*device*/) {
  ask_integer(console, o.text, style.*o.integer);
}

// The prompt, then an integer read with "(i4)".
void ask_fixed(const StyleOption& o, PlotStyle& style, fio::Unit& console, std::string_view /*device*/) {
  ask_i4(console, o.text, style.*o.integer);
}

// A free-form line of the text and the current value, the to-prompt, and a
// list-directed read of the new value.
void change_real(const StyleOption& o, PlotStyle& style, fio::Unit& console, std::string_view /*device*/) {
  fio::write_list(console, {o.text, style.*o.real});
  fio::write_formatted(console, toPrompt);
  fio::read_list(console, {In(style.*o.real)});
}

// The same after an empty free-form line.
void change_real_after_blank(const StyleOption& o, PlotStyle& style, fio::Unit& console, std::string_view device) {
  fio::write_list(console);
  change_real(o, style, console, device);
}

// The text format with the current count, the to-prompt, and a
// list-directed read.
void change_count_listed(const StyleOption& o, PlotStyle& style, fio::Unit& console, std::string_view /*device*/) {
  fio::write_formatted(console, o.text, {Out(style.*o.integer)});
  fio::write_formatted(console, toPrompt);
  fio::read_list(console, {In(style.*o.integer)});
}

// The text format with the current count, the to-prompt, and a read with
// "(i4)".
void change_count_fixed(const StyleOption& o, PlotStyle& style, fio::Unit& console, std::string_view /*device*/) {
  fio::write_formatted(console, o.text, {Out(style.*o.integer)});
  ask_i4(console, toPrompt, style.*o.integer);
}

void ask_background(const StyleOption& /*o*/, PlotStyle& style, fio::Unit& console, std::string_view /*device*/) {
  background_dialogue(style, console);
}

void reset(const StyleOption& /*o*/, PlotStyle& style, fio::Unit& /*console*/, std::string_view device) {
  reset_style(style, device);
}

// Option 1 checks its colour levels itself; the reset needs no check.
bool always(const StyleOption& /*o*/, const PlotStyle& /*answer*/, fio::Unit& /*console*/) { return true; }

// An integer answer within lo..hi.
bool in_range(const StyleOption& o, const PlotStyle& answer, fio::Unit& console) {
  const std::int32_t v = answer.*o.integer;
  if (v >= o.lo && v <= o.hi) return true;
  warn_range(console, o.lo, o.hi);
  return false;
}

// True when `spacing` divides the width `width` of a window into at most
// mostTickIntervals intervals.
bool few_ticks(double width, float spacing) {
  return width <= mostTickIntervals * static_cast<double>(spacing) * (1.0 + boundSlack);
}

// A major tick spacing: a finite number above 0 that gives at most
// mostTickIntervals intervals between the axis limits (when they are set:
// maximum above minimum; the z axis has none).
bool spacing_fits(const StyleOption& o, const PlotStyle& answer, fio::Unit& console) {
  const float spacing = answer.*o.real;
  const double width = o.axis == nullptr ? 0.0
                                         : static_cast<double>(answer.*o.axis->max) -
                                               static_cast<double>(answer.*o.axis->min);
  const bool windowSet = width > 0.0;
  if (std::isfinite(spacing) && spacing > 0.0f && (!windowSet || few_ticks(width, spacing))) return true;
  if (windowSet) {
    fio::write_list(console, {"WARNING: enter a spacing of at least", static_cast<float>(width / mostTickIntervals),
                              "for at most", static_cast<std::int32_t>(mostTickIntervals), "tics on the axis"});
  } else {
    fio::write_list(console, {"WARNING: enter a spacing above 0"});
  }
  return false;
}

// The spacing that limits the width of an axis window, or 0 when PLplot
// chooses the spacing itself (a spacing of 0: limits not yet derived).
float counted_spacing(const PlotStyle& s, const Axis& a) {
  const float spacing = s.*a.tick;
  return std::isfinite(spacing) && spacing > 0.0f ? spacing : 0.0f;
}

// An axis maximum: finite, above the minimum, and at most mostTickIntervals
// major ticks away from it.
bool maximum_fits(const StyleOption& o, const PlotStyle& answer, fio::Unit& console) {
  const Axis& a = *o.axis;
  const float low = answer.*a.min;
  const float high = answer.*a.max;
  const float spacing = counted_spacing(answer, a);
  const double width = static_cast<double>(high) - static_cast<double>(low);
  if (std::isfinite(high) && high > low && (spacing == 0.0f || few_ticks(width, spacing))) return true;
  constexpr double largest = std::numeric_limits<float>::max();
  const double top = spacing == 0.0f ? largest : static_cast<double>(low) + mostTickIntervals * spacing;
  fio::write_list(console, {"WARNING: enter a value above", low, "and at most", static_cast<float>(std::min(top, largest))});
  return false;
}

// An axis minimum: finite, below the maximum, and at most mostTickIntervals
// major ticks away from it.
bool minimum_fits(const StyleOption& o, const PlotStyle& answer, fio::Unit& console) {
  const Axis& a = *o.axis;
  const float low = answer.*a.min;
  const float high = answer.*a.max;
  const float spacing = counted_spacing(answer, a);
  const double width = static_cast<double>(high) - static_cast<double>(low);
  if (std::isfinite(low) && low < high && (spacing == 0.0f || few_ticks(width, spacing))) return true;
  constexpr double largest = std::numeric_limits<float>::max();
  const double bottom = spacing == 0.0f ? -largest : static_cast<double>(high) - mostTickIntervals * spacing;
  fio::write_list(console, {"WARNING: enter a value of at least", static_cast<float>(std::max(bottom, -largest)),
                            "and below", high});
  return false;
}

constexpr std::span<const std::string_view> noTable;

constexpr StyleOption styleOptions[] = {
    {1, backgroundTable, {}, nullptr, nullptr, ask_background, always, 0, 0, nullptr},
    {2, colourTable, "(13x,'select new frame color [0-15] : ',$)", &PlotStyle::frameColour, nullptr, ask_listed,
     in_range, 0, lastColour, nullptr},
    {3, colourTable, "(/13x,'select new text color: [0-15] : ',$)", &PlotStyle::textColour, nullptr, ask_listed,
     in_range, 0, lastColour, nullptr},
    {4, colourTable, "(13x,'select new line color: [0-15] : ',$)", &PlotStyle::lineColour, nullptr, ask_fixed,
     in_range, 0, lastColour, nullptr},
    {5, colourTable, "(13x,'select new curve color: [0-15] : ',$)", &PlotStyle::curveColour, nullptr, ask_fixed,
     in_range, 0, lastColour, nullptr},
    {6, noTable, "(/13x,'select new line style: [0-8] : ',$)", &PlotStyle::lineStyle, nullptr, ask_fixed, in_range,
     firstLineStyle, lastLineStyle, nullptr},
    {7, noTable, "(/13x,'select new curve width: [0-8]  : ',$)", &PlotStyle::curveWidth, nullptr, ask_fixed,
     in_range, 0, lastWidth, nullptr},
    {8, noTable, "             change x axis major tics from: ", nullptr, &PlotStyle::xMajorTick,
     change_real_after_blank, spacing_fits, 0, 0, &xAxis},
    {9, noTable, "(/13x,'change x axis minor tics from: ',i8)", &PlotStyle::xMinorTicks, nullptr,
     change_count_listed, in_range, fewestMinorTicks, mostMinorTicks, nullptr},
    {10, noTable, "             change y axis major tics from: ", nullptr, &PlotStyle::yMajorTick, change_real,
     spacing_fits, 0, 0, &yAxis},
    {11, noTable, "(/13x,'change y axis minor tics from: ',i8)", &PlotStyle::yMinorTicks, nullptr,
     change_count_fixed, in_range, fewestMinorTicks, mostMinorTicks, nullptr},
    {12, noTable, "             change z axis major tics from: ", nullptr, &PlotStyle::zMajorTick, change_real,
     spacing_fits, 0, 0, nullptr},
    {13, noTable, "(/13x,'change z axis minor tics from: ',i8)", &PlotStyle::zMinorTicks, nullptr,
     change_count_fixed, in_range, fewestMinorTicks, mostMinorTicks, nullptr},
    {14, noTable, "             change x axis max value from: ", nullptr, &PlotStyle::xMax, change_real,
     maximum_fits, 0, 0, &xAxis},
    {15, noTable, "             change x axis min value from: ", nullptr, &PlotStyle::xMin, change_real,
     minimum_fits, 0, 0, &xAxis},
    {16, noTable, "             change y axis max value from: ", nullptr, &PlotStyle::yMax, change_real,
     maximum_fits, 0, 0, &yAxis},
    {17, noTable, "             change y axis min value from: ", nullptr, &PlotStyle::yMin, change_real,
     minimum_fits, 0, 0, &yAxis},
    {99, noTable, {}, nullptr, nullptr, reset, always, 0, 0, nullptr},
};

}  // namespace

PlotMenuChoice plot_options_menu(fio::Unit& console, std::int32_t& option) {
  write_lines(console, menuLines);
  Text<2> answer;
  fio::read_formatted(console, "(a2)", {In(answer)});
  if (answer == "s" || answer == "S") return PlotMenuChoice::save;
  if (answer == "c" || answer == "C" || answer == "y" || answer == "Y" || answer == "") {
    return PlotMenuChoice::leave;
  }
  // Extension: an answer that is no number ("ab", "sv") shows the menu again
  // instead of ending the program.
  fio::InternalUnit field(answer.view());
  std::int32_t number = 0;
  if (fio::read_formatted(field, "(i2)", {In(number)}, fio::Handles::both) != fio::Outcome::ok) {
    return PlotMenuChoice::again;
  }
  option = number;
  return PlotMenuChoice::option;
}

void pltstyle(PlotStyle& style, std::int32_t option, fio::Unit& console, std::string_view device) {
  for (const StyleOption& o : styleOptions) {
    if (o.option != option) continue;
    write_lines(console, o.shownFirst);
    // The answer is tried on a copy: a refused one gets its warning line
    // and the option's question again, and leaves the style as it was.
    for (;;) {
      PlotStyle answer = style;
      o.ask(o, answer, console, device);
      if (o.fits(o, answer, console)) {
        style = answer;
        return;
      }
    }
  }
}

}  // namespace varnelo
