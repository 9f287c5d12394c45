// The signal-selection dialogue: the user marks listed signals for
// reconstruction, adds frequencies of their own and, on an empty list,
// chooses the reconstruction constraint.
#pragma once

#include <cstdint>

#include "formatted_io/formatted_io.hpp"
#include "records/shared_records.hpp"

namespace varnelo {

// How the dialogue was left: back to the main menu, or on to the run step.
enum class SelectionEnd : std::uint8_t {
  toMenu,   // answer 0 on the empty list: nothing is run
  runStep,  // the caller performs the run step, then shows the menu
};

// Runs the dialogue on `console` over `signals`.
//
// Empty list: the user may enter one frequency of their own (it is listed
// with significance 0 and flag 0), then chooses `settings.constraintOption`
// (0 min misfit, 1 min norm, 2 min slope, 3 min roughness; other answers
// are refused and asked again); answering 0 at once returns `toMenu`.
//
// Listed signals: each line shows the frequency (or TREND when it lies
// below `settings.bandwidth`), the rounded significance and the flag;
// answering a listed number toggles its flag, the number after the last
// adds a frequency (refused once the list holds `signalCapacity` entries),
// 0 leaves with `runStep`, and any other answer shows the list again.
//
// A typed frequency at or above the Nyquist frequency 0.5/dt is refused and
// asked again. The caller marks the selection as visited.
SelectionEnd signal_selection_dialogue(fio::Unit& console, SignalList& signals, AnalysisSettings& settings,
                                       float dt);

}  // namespace varnelo
