// The analysis option dialogues of the main menu: variance/resolution
// trade-off (1), null hypothesis (2), signal assumption (3), spectrum (4)
// and display toggles (6).
#pragma once

#include <cstdint>

#include "records/shared_records.hpp"

namespace varnelo {

void resolution_dialogue(AnalysisSettings& s, std::int32_t count);
void null_hypothesis_dialogue(AnalysisSettings& s);
void signal_assumption_dialogue(AnalysisSettings& s);
void spectrum_dialogue(AnalysisSettings& s, float dt);
void display_dialogue(AnalysisSettings& s);

}  // namespace varnelo
