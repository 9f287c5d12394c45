// The reconstruction run: the marked signals rebuilt and summed.
#include "analysis/reconstruction_run.hpp"

namespace varnelo {

ReconRunOutcome reconstruction_run(const SignalList& signals, const TimeSeries& series,
                                   const AnalysisSettings& settings, SpectralRecords& spectral,
                                   ReconstructionWork& work, Reconstruction& reconstruction,
                                   const ReconstructedSignal& each) {
  ReconRunOutcome run;
  // Both buffers are cleared first, so a list with no marked signal, or only failing ones, leaves
  // a zero sum.
  reconstruction.signal.fill(0.0f);
  reconstruction.sum.fill(0.0f);
  const std::int32_t n = series.count;
  for (std::int32_t i = 1; i <= signals.count; ++i) {
    // Only a flag of exactly 1 counts; any other value is skipped and is counted neither as
    // reconstructed nor as failed.
    if (signals.reconstruct[i] != 1) continue;
    const float f = signals.frequency[i];
    const ReconOutcome outcome =
        recon(series.values, settings.taperCount, settings.timeBandwidth, series.dt, n, settings.bandwidth, f,
              settings.constraintOption, spectral, work, reconstruction.signal);
    if (outcome.status != ReconStatus::ok) {
      // The count is raised before the store, so failures fill from index 1 and
      // failures(1..failed) stay in list order.
      ++run.failed;
      run.failures[run.failed] = {f, outcome.status};
      continue;
    }
    // sum(t) = sum(t) + signal(t), in 32-bit, signal by signal in list order.
    for (std::int32_t t = 1; t <= n; ++t) reconstruction.sum[t] = reconstruction.sum[t] + reconstruction.signal[t];
    ++run.reconstructed;
    // `each` receives the list index i, not the running count of reconstructed signals.
    if (each) each(i, reconstruction.signal);
  }
  return run;
}

// ReconStatus::ok, or any value outside the enumerators, gives an empty string.
const char* left_out_reason(ReconStatus status) {
  switch (status) {
    case ReconStatus::envelopeBreakdown: return "the envelope inversion breaks down";
    case ReconStatus::taperFailure: return "its tapers could not be computed";
    case ReconStatus::transformFailure: return "its grid could not be transformed";
    case ReconStatus::badArgument: return "the series length or taper count is out of range";
    case ReconStatus::ok: break;
  }
  return "";
}

}  // namespace varnelo
