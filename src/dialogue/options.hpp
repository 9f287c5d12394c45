// The analysis option dialogues of the main menu: variance/resolution
// trade-off (1), null hypothesis (2), signal assumption (3), spectrum (4)
// and display toggles (6).
#pragma once

#include <cstdint>

#include "formatted_io/formatted_io.hpp"
#include "records/shared_records.hpp"

namespace varnelo {

// Each asks its questions on `console` and changes `s` through the settings
// rules.
void resolution_dialogue(fio::Unit& console, AnalysisSettings& s, std::int32_t count);
void null_hypothesis_dialogue(fio::Unit& console, AnalysisSettings& s);
void signal_assumption_dialogue(fio::Unit& console, AnalysisSettings& s);
void spectrum_dialogue(fio::Unit& console, AnalysisSettings& s, float dt);
void display_dialogue(fio::Unit& console, AnalysisSettings& s);

}  // namespace varnelo
