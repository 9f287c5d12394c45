// The reconstruction run of both front ends: every marked signal of the
// list rebuilt in the time domain and summed.
#pragma once

#include <cstdint>
#include <functional>

#include "recon/recon.hpp"
#include "records/recon_records.hpp"
#include "records/shared_records.hpp"
#include "records/spectral_records.hpp"

namespace varnelo {

// A marked signal that a reconstruction run left out, and why.
struct ReconFailure {
  float frequency = 0.0f;
  ReconStatus status = ReconStatus::ok;
};

// What a reconstruction run did.
struct ReconRunOutcome {
  std::int32_t reconstructed = 0;  // signals added into the sum
  std::int32_t failed = 0;         // marked signals left out: failures(1..failed), in list order
  Array1<ReconFailure, signalCapacity> failures;
};

// The reconstruction run: both buffers of `reconstruction` cleared, then
// for every signal of the list whose reconstruct flag is 1, in list order,
// `recon` with the series and settings, and signal(1..N) added into
// sum(1..N). A signal that cannot be reconstructed adds nothing and is
// listed with its status in the outcome. `each`, when given, is called
// with the list entry i and reconstruction.signal after every signal added
// into the sum. Prints nothing.
using ReconstructedSignal = std::function<void(std::int32_t entry, const Array1<float, seriesCapacity>& signal)>;
ReconRunOutcome reconstruction_run(const SignalList& signals, const TimeSeries& series,
                                   const AnalysisSettings& settings, SpectralRecords& spectral,
                                   ReconstructionWork& work, Reconstruction& reconstruction,
                                   const ReconstructedSignal& each = {});

// Why a marked signal was left out of a reconstruction, in words.
const char* left_out_reason(ReconStatus status);

}  // namespace varnelo
