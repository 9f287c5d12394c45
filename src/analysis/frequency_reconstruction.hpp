// Chosen frequencies of a series rebuilt in the time domain, as the
// bindings (Python and R) offer it: the series and its settings loaded,
// each frequency marked, the reconstruction run, and plain values out.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "analysis/series_outcome.hpp"
#include "analysis/settings_choice.hpp"

namespace varnelo {

// One reconstruction as plain values.
struct ReconstructionOut {
  std::string reason;                  // why nothing was rebuilt (the series refused), or empty
  std::vector<float> sum;              // n values
  std::vector<float> components;       // s rows of n values
  std::vector<bool> rebuilt;           // s flags
  std::vector<std::string> reasons;    // s reasons, empty where rebuilt
};

// The signals `frequencies` of `values` rebuilt under `constraint` (0 the
// minimum-misfit blend, 1..3 one constraint) with the resolution and tapers
// of `choice`, on `records` (with their reconstruction records made).
ReconstructionOut reconstruct_values(std::span<const float> values, float dt, std::span<const float> frequencies,
                                     std::int32_t constraint, const SettingsChoice& choice, SeriesRecords& records);

}  // namespace varnelo
