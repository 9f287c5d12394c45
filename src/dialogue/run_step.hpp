// The run step of the main menu (option 0) and the signal selection that
// leads into reconstruction runs.
#pragma once

#include <cstdint>

#include "records/shared_records.hpp"

namespace varnelo {

// The shared records and flags of the main dialogue that a run reads and
// changes.
struct RunContext {
  TimeSeries& series;
  AnalysisSettings& settings;
  SpectrumResult& spectrum;
  SignalList& signals;
  Reconstruction& reconstruction;
  float& seriesMean;
  std::int32_t& spectrumCurrent;
  std::int32_t& signalsVisited;
};

// A spectral run when the spectrum is out of date, else a reconstruction
// run once the signal selection has been visited, else nothing.
void run_step(RunContext& ctx);

// The signal-selection dialogue (marks signals for reconstruction).
void signal_selection(RunContext& ctx);

}  // namespace varnelo
