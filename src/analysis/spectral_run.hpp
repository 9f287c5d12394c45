// The spectral run of both front ends: the checks, the spectrum with its
// background and levels, then the peak list.
#pragma once

#include <cstdint>

#include "analysis/run_refusal.hpp"
#include "records/background_records.hpp"
#include "records/peak_records.hpp"
#include "records/shared_records.hpp"
#include "records/spectral_records.hpp"
#include "spectral/spec.hpp"

namespace varnelo {

// The records a spectral run fills, owned by the caller (the session, or a
// worker of the command line).
struct SpectralRunRecords {
  SpectralRecords& spectral;
  BackgroundWork& background;
  SpectrumResult& spectrum;
  FindpeaksWork& peakWork;
  PeakList& peaks;
};

// How a spectral run ended.
enum class SpectralRunStatus : std::uint8_t {
  completed,  // spectrum, levels and peaks are current
  refused,    // see `refusal`: before the run nothing was changed; a run
              // that gave a number that is not finite leaves its records
              // but no peaks
  failed,     // the tapers or a transform could not be made
};

struct SpectralRunOutcome {
  SpectralRunStatus status = SpectralRunStatus::refused;
  RunRefusal refusal = RunRefusal::none;
  // What `spec` reported (all ok when the checks refused the run before
  // it), for the front end's messages.
  SpecStatus spec;
};

// The results a run with `settings` computes beyond the spectrum and its
// background: the level curves (not under the harmonic assumption), the
// median-smoothed spectrum (with a robust background or the locally-white
// null) and the F-test (with two tapers or more).
struct ComputedResults {
  bool levels = false;
  bool median = false;
  bool fTest = false;
};
ComputedResults computed_results(const AnalysisSettings& settings);

// The run on series.values(1..count) with `settings`: check_run, then the
// spectrum (`spec`), then `findpeaks`. Prints nothing. `tapersReady` as
// for `spec`: the records hold this run's tapers from an earlier run.
SpectralRunOutcome spectral_run(const TimeSeries& series, const AnalysisSettings& settings,
                                const SpectralRunRecords& records, bool tapersReady = false);

}  // namespace varnelo
