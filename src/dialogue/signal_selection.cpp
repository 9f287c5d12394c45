// The signal-selection dialogue over the signal list.
#include "dialogue/signal_selection.hpp"

#include <cmath>
#include <string_view>

#include "dialogue/reader_questions.hpp"

namespace varnelo {
namespace {

using fio::In;
using fio::Out;

// Answer prompt of every question; the answer stays on the prompt line.
constexpr std::string_view kPrompt = "(4x,'enter Response :>> ',$)";
// A listed signal: blank, number (i2), ") ", frequency (f9.4), rounded
// significance (i9), "%", flag (i6). The a1 edit of "   (" writes one blank.
constexpr std::string_view kSignalLine = "(a1,i2,a2,f9.4,i9,a1,i6)";
// A signal below the bandwidth: ")   TREND  " stands for ") " and the frequency.
constexpr std::string_view kTrendLine = "(a1,i2,a11,i9,a1,i6)";
// The last line of the list: the number that adds a frequency.
constexpr std::string_view kAddLine = "(a1,i2,a22)";
// Entry numbers from 100 on do not fit i2: those lines show them whole,
// one column wider, instead of "**".
constexpr std::string_view kWideSignalLine = "(a1,i3,a2,f9.4,i9,a1,i6)";
constexpr std::string_view kWideTrendLine = "(a1,i3,a11,i9,a1,i6)";
constexpr std::string_view kWideAddLine = "(a1,i3,a22)";
constexpr std::int32_t kFirstWideNumber = 100;


std::int32_t ask_int(fio::Unit& console) {
  fio::write_formatted(console, kPrompt);
  std::int32_t v = 0;
  fio::read_list(console, {In(v)});
  return v;
}

// A frequency of the user's own, below the Nyquist frequency 0.5/dt (a
// frequency at or above it has no meaning for the series and is asked
// again). Negative frequencies and those below the bandwidth are taken:
// the list shows them as the trend. A series without a positive finite
// spacing has no Nyquist frequency to hold against.
float ask_frequency(fio::Unit& console, float dt) {
  const float nyquist = 0.5f / dt;
  const bool bounded = dt > 0.0f && std::isfinite(nyquist);
  for (;;) {
    say(console, "   frequency?");
    fio::write_formatted(console, kPrompt);
    float f = 0.0f;
    fio::read_list(console, {In(f)});
    if (!bounded || f < nyquist) return f;
    fio::write_list(console, {"WARNING: the frequency must lie below the Nyquist frequency", nyquist});
  }
}

// Appends a frequency of the user's own: significance 0, not marked.
void append(SignalList& signals, float f) {
  signals.count += 1;
  signals.frequency[signals.count] = f;
  signals.significance[signals.count] = 0.0f;
  signals.reconstruct[signals.count] = 0;
}

// The reconstruction constraint, 0 to 3, asked until the answer is one of them.
std::int32_t ask_constraint(fio::Unit& console) {
  for (;;) {
    say(console, "   constraint option:");
    say(console, "   (0) min misfit (1) min norm (2) min slope (3) min rough");
    const std::int32_t v = ask_int(console);
    if (v >= 0 && v <= 3) return v;
    fio::write_list(console, {"WARNING: enter a value between", 0, "and", 3});
  }
}

void show_list(fio::Unit& console, const SignalList& signals, float bandwidth) {
  say(console, "   signal frequency signif% reconstruct");
  for (std::int32_t i = 1; i <= signals.count; ++i) {
    // The significance rounded half up to whole percent (99.0 -> 99).
    const auto percent = static_cast<std::int32_t>(signals.significance[i] + 0.5f);
    const float f = signals.frequency[i];
    const bool wide = i >= kFirstWideNumber;
    if (f < bandwidth) {
      fio::write_formatted(console, wide ? kWideTrendLine : kTrendLine,
                           {"   (", i, ")   TREND  ", percent, "%", signals.reconstruct[i]});
    } else {
      fio::write_formatted(console, wide ? kWideSignalLine : kSignalLine,
                           {"   (", i, ") ", f, percent, "%", signals.reconstruct[i]});
    }
  }
  const std::int32_t add = signals.count + 1;
  fio::write_formatted(console, add >= kFirstWideNumber ? kWideAddLine : kAddLine,
                       {"   (", add, ")    ADD NEW frequency"});
}

SelectionEnd empty_list(fio::Unit& console, SignalList& signals, AnalysisSettings& settings, float dt) {
  say(console, "   no signals to reconstruct");
  fio::write_list(console, {"   (", signals.count + 1, ") ", "   enter your own frequency?"});
  say(console, "   select (toggle) 0=continue");
  if (ask_int(console) == 0) return SelectionEnd::toMenu;
  append(signals, ask_frequency(console, dt));
  settings.constraintOption = ask_constraint(console);
  return SelectionEnd::runStep;
}

SelectionEnd listed_signals(fio::Unit& console, SignalList& signals, const AnalysisSettings& settings, float dt) {
  for (;;) {
    show_list(console, signals, settings.bandwidth);
    say(console, "   select (toggle) 0=continue");
    const std::int32_t r = ask_int(console);
    if (r == 0) return SelectionEnd::runStep;
    if (r == signals.count + 1) {
      if (signals.count >= signalCapacity) {
        say(console, "WARNING: the signal list is full; no frequency added");
      } else {
        append(signals, ask_frequency(console, dt));
      }
    } else if (r >= 1 && r <= signals.count) {
      signals.reconstruct[r] = 1 - signals.reconstruct[r];
    }
    // Any other answer changes nothing: the list is shown again.
  }
}

}  // namespace

SelectionEnd signal_selection_dialogue(fio::Unit& console, SignalList& signals, AnalysisSettings& settings,
                                       float dt) {
  fio::write_list(console, {"   4) signals to reconstruct: ", signals.count});
  if (signals.count == 0) return empty_list(console, signals, settings, dt);
  return listed_signals(console, signals, settings, dt);
}

}  // namespace varnelo
