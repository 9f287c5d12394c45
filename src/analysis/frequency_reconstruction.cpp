// Chosen frequencies of a series rebuilt, for the bindings.
#include "analysis/frequency_reconstruction.hpp"

#include <algorithm>
#include <utility>

#include "analysis/reconstruction_run.hpp"
#include "analysis/run_refusal.hpp"
#include "analysis/series_run.hpp"
#include "recon/recon.hpp"

namespace varnelo {

// Each refusal returns at once with only `reason` set and the other vectors empty, and the checks
// run in this order: series length, frequency count, record sizing, then the series and settings.
ReconstructionOut reconstruct_values(std::span<const float> values, float dt, std::span<const float> frequencies,
                                     std::int32_t constraint, const SettingsChoice& choice, SeriesRecords& records) {
  ReconstructionOut out;
  // The series length is checked before the records are sized, so a series over
  // runSizedLimits.seriesValues never reaches records.fit.
  if (values.size() > static_cast<std::size_t>(runSizedLimits.seriesValues)) {
    out.reason = "the series has " + std::to_string(values.size()) + " values, more than the " +
                 std::to_string(runSizedLimits.seriesValues) + " a reconstruction takes";
    return out;
  }
  if (frequencies.size() > static_cast<std::size_t>(signalCapacity)) {
    out.reason = "at most " + std::to_string(signalCapacity) + " frequencies are rebuilt at once";
    return out;
  }
  // The records are sized for this series before load_series writes into them; a false from fit
  // ends the call with the memory reason.
  if (!records.fit(record_sizes(static_cast<std::int32_t>(values.size()), choice, true))) {
    out.reason = "the memory for a series of " + std::to_string(values.size()) + " values cannot be had";
    return out;
  }
  TimeSeries& ts = *records.series;
  load_series(values, dt, "", ts);
  AnalysisSettings& a = records.settings;
  // series_refusal takes the series, the filled settings and apply_settings' result; an empty
  // string lets the run go on, and the constraint is set only after that.
  out.reason = series_refusal(ts, a, apply_settings(choice, ts.count, dt, a));
  if (!out.reason.empty()) return out;
  a.constraintOption = constraint;
  SignalList& signals = *records.signals;
  signals.count = static_cast<std::int32_t>(frequencies.size());
  // Entries 1..s take the frequencies in input order with significance 0 and the reconstruct flag
  // 1, so list entry i stands for frequencies[i - 1].
  for (std::int32_t i = 1; i <= signals.count; ++i) {
    signals.frequency[i] = frequencies[static_cast<std::size_t>(i - 1)];
    signals.significance[i] = 0.0f;
    signals.reconstruct[i] = 1;
  }
  const std::size_t n = values.size();
  // The components start as zeros, so a row that the callback never fills stays all zero.
  out.components.assign(frequencies.size() * n, 0.0f);
  RebuiltSignals rebuilt = rebuild_marked(
      signals, records, [&out, n](std::int32_t entry, const Array1<float, seriesCapacity>& signal) {
        // Entry i fills row i - 1: with n = 100, entry 3 writes components[200..299].
        const auto row = static_cast<std::size_t>(entry - 1);
        std::copy(signal.data(), signal.data() + n, out.components.begin() + static_cast<std::ptrdiff_t>(row * n));
      });
  out.rebuilt = std::move(rebuilt.rebuilt);
  out.reasons = std::move(rebuilt.reasons);
  // The sum is read from the reconstruction records once the whole run has finished, taking its
  // first n values.
  out.sum.assign(records.reconstruction->sum.data(), records.reconstruction->sum.data() + n);
  return out;
}

}  // namespace varnelo
