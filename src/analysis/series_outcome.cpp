// One series analysed once into its outcome: the run, the calibration, the
// family selection and the reconstruction, copied out of the working
// records into values sized to the series.
#include "analysis/series_outcome.hpp"

#include <algorithm>
#include <utility>

#include "analysis/findpeaks.hpp"
#include "analysis/series_checks.hpp"

namespace varnelo {
namespace {

// The peaks of the run's list, the trend being those below the bandwidth.
std::vector<OutcomePeak> listed_peaks(const PeakList& found, float bandwidth) {
  // The peak list is indexed from 1, so list entry i becomes element i-1 here; calibrate_outcome
  // and reconstruct_outcome rely on that pairing.
  std::vector<OutcomePeak> peaks;
  peaks.reserve(static_cast<std::size_t>(found.count));
  for (std::int32_t i = 1; i <= found.count; ++i) {
    const Peak& p = found.peaks[i];
    OutcomePeak row;
    row.frequency = p.frequency;
    row.level = p.level;
    row.statistic = p.statistic;
    // A peak below the full bandwidth counts as trend: with bandwidth 0.02, a peak at 0.015 is
    // trend and one at 0.025 is not.
    row.trend = p.frequency < bandwidth;
    peaks.push_back(row);
  }
  return peaks;
}

// The run calibrated against surrogates; with a family selection only the
// peaks whose pFamily is at most alpha stay, in the outcome and in the
// records' list (which the reconstruction takes), and none when the
// calibration could not be made.
void calibrate_outcome(const OutcomeRequest& request, SeriesRecords& records, SeriesOutcome& out) {
  // The surrogate records are made on the first calibration on these records. Fitting them to
  // `held` gives them the sizes the other records already have.
  if (!records.surrogates) {
    records.surrogates = std::make_unique_for_overwrite<SurrogateRecords>();
    records.fit(records.held);
  }
  const Calibration c = calibrate(*records.series, records.settings, *records.spectrum, *records.peaks,
                                  request.surrogates, request.streamSeed, *records.surrogates, request.cancel,
                                  request.progress != nullptr ? &request.progress->done : nullptr);
  out.calibration.asked = true;
  out.calibration.made = c.refusal == CalibrationRefusal::none;
  // A refused calibration leaves every peak's pLocal and pFamily at 0 and familyPass false; only
  // the reason is filled.
  if (!out.calibration.made) {
    out.calibration.reason = std::string(refusal_text(c.refusal));
  } else {
    out.calibration.exceed = c.exceed;
    out.calibration.falsePeaks = c.falsePeaks;
    out.calibration.familyAlpha = request.alpha;
    // The loop is bounded by both sizes, so a p-value list shorter than the peak list leaves the
    // remaining peaks uncalibrated instead of reading past it.
    for (std::size_t p = 0; p < out.peaks.size() && p < c.pLocal.size(); ++p) {
      OutcomePeak& peak = out.peaks[p];
      peak.pLocal = c.pLocal[p];
      peak.pFamily = c.pFamily[p];
      // With alpha 0.05, a pFamily of 0.03 passes and 0.07 does not.
      peak.familyPass = peak.pFamily <= request.alpha;
      if (peak.familyPass) ++out.calibration.familyPeaks;
    }
  }
  // Without family selection, every nominal peak stays in both the outcome and the records' list.
  if (!request.familySelect) return;
  PeakList& list = *records.peaks;
  std::vector<OutcomePeak> kept;
  std::int32_t count = 0;
  for (std::size_t p = 0; p < out.peaks.size(); ++p) {
    // The negated test also drops a NaN pFamily. When the calibration was not made, every peak is
    // dropped, which leaves an empty list.
    if (!out.calibration.made || !(out.peaks[p].pFamily <= request.alpha)) continue;
    kept.push_back(out.peaks[p]);
    ++count;
    // This compacts the 1-based list in place. Kept peak p is list entry p+1, and count never
    // exceeds p+1, so no entry is overwritten before it is read.
    list.peaks[count] = list.peaks[p + 1];
  }
  // After this step, out.peaks[p] and list entry p+1 describe the same peak again, which the
  // reconstruction's per-peak flags depend on.
  list.count = count;
  out.peaks = std::move(kept);
}

// The listed signals at or above the level, within the band asked for,
// marked and rebuilt under the minimum-misfit constraint, as the dialogue's run step does after the
// signal selection; each peak says whether its signal is in the sum, and
// each signal left out is one message.
void reconstruct_outcome(const OutcomeRequest& request, SeriesRecords& records, SeriesOutcome& out) {
  // The reconstruction records are made only when a reconstruction is first asked for. The fit
  // below sizes new ones to what the other records hold.
  if (!records.signals) records.signals = std::make_unique_for_overwrite<SignalList>();
  if (!records.reconWork) records.reconWork = std::make_unique_for_overwrite<ReconstructionWork>();
  if (!records.reconstruction) records.reconstruction = std::make_unique_for_overwrite<Reconstruction>();
  records.fit(records.held);
  SignalList& signals = *records.signals;
  signals.count = 0;
  to_signal_list(*records.peaks, signals);
  // The integer level is compared as a float, so a level of 95 marks signals whose significance is
  // at least 95.0.
  const auto level = static_cast<float>(request.reconstructLevel);
  for (std::int32_t i = 1; i <= signals.count; ++i) {
    const float f = signals.frequency[i];
    const bool inBand = f >= request.reconstructFmin && f <= request.reconstructFmax;
    // A signal is marked only when both tests hold, and both band limits are inclusive. At level
    // 95, a 99 signal inside the band is marked; a 90 signal, or one outside the band, is not.
    signals.reconstruct[i] = signals.significance[i] >= level && inBand ? 1 : 0;
  }
  // This writes into the shared settings, so the value stays in records.settings after this call.
  records.settings.constraintOption = 0;
  const RebuiltSignals rebuilt = rebuild_marked(signals, records);
  for (std::int32_t i = 1; i <= signals.count; ++i) {
    const auto entry = static_cast<std::size_t>(i - 1);
    if (!rebuilt.reasons[entry].empty()) {
      out.messages.push_back("frequency " + number_text(signals.frequency[i]) +
                             " not reconstructed: " + rebuilt.reasons[entry]);
    }
    // Signal entry i is paired with out.peaks[i-1], following the same peak list that
    // calibrate_outcome keeps in step with out.peaks.
    out.peaks[entry].reconstructed = rebuilt.rebuilt[entry];
  }
  const auto n = static_cast<std::size_t>(records.series->count);
  out.reconstructed = true;
  // The sum may be longer than the series, because it is sized to the widest series fitted on
  // these records, so only the first N values are copied.
  out.reconstruction.assign(records.reconstruction->sum.data(), records.reconstruction->sum.data() + n);
}

}  // namespace

double SeriesProgress::share() const {
  const std::int32_t s = steps.load(std::memory_order_relaxed);
  const std::int32_t d = done.load(std::memory_order_relaxed);
  // With 1 run, 10 surrogates and a reconstruction, steps is 12, and done = 6 gives 0.5. The clamp
  // keeps the result within 0..1, and unset steps give 0.
  return s > 0 ? std::clamp(static_cast<double>(d) / static_cast<double>(s), 0.0, 1.0) : 0.0;
}

PeriodRange period_range(float frequency, float bandwidth) {
  const float w = 0.5f * bandwidth;
  PeriodRange r;
  r.shortest = 1.0f / (frequency + w);
  // For f = 0.1 and bandwidth 0.04, W is 0.02, so shortest is 1/0.12 ≈ 8.33 and longest is 1/0.08
  // = 12.5; when f ≤ W, longest is infinity.
  r.longest = frequency > w ? 1.0f / (frequency - w) : std::numeric_limits<float>::infinity();
  return r;
}

float SeriesOutcome::values_mean() const {
  float sum = 0.0f;
  for (const float v : values) sum += v;
  // With no values this is 0/0, which gives NaN for IEEE floats.
  return sum / static_cast<float>(values.size());
}

void SeriesOutcome::release_curves() {
  for (Vector1<float>* curve : {&spectrum.specraw0, &spectrum.specmed0, &spectrum.specresh0, &spectrum.harmonic0,
                                &spectrum.specback0, &spectrum.ftest, &spectrum.lower95, &spectrum.upper95}) {
    curve->clear();
  }
  // Swapping with an empty vector releases the storage; clear alone would keep the capacity.
  std::vector<float>().swap(values);
  std::vector<float>().swap(reconstruction);
}

RebuiltSignals rebuild_marked(const SignalList& signals, SeriesRecords& records, const ReconstructedSignal& each) {
  RebuiltSignals out;
  const auto count = static_cast<std::size_t>(signals.count);
  // Entry k of the list is at index k-1. Unmarked entries stay false with an empty reason.
  out.rebuilt.assign(count, false);
  out.reasons.assign(count, std::string());
  const ReconRunOutcome run = reconstruction_run(
      signals, *records.series, records.settings, *records.spectral, *records.reconWork, *records.reconstruction,
      [&out, &each](std::int32_t entry, const Array1<float, seriesCapacity>& signal) {
        // Each signal the run reports as rebuilt is flagged here before it is passed on to `each`,
        // when one is given.
        out.rebuilt[static_cast<std::size_t>(entry - 1)] = true;
        if (each) each(entry, signal);
      });
  // The failures come in list order: each is the next marked entry not rebuilt.
  std::int32_t failure = 1;
  // The failures are numbered from 1, and the loop stops once run.failed of them have been placed.
  for (std::int32_t i = 1; i <= signals.count && failure <= run.failed; ++i) {
    const auto entry = static_cast<std::size_t>(i - 1);
    // Only entries that were marked and not rebuilt take the next failure.
    if (signals.reconstruct[i] != 1 || out.rebuilt[entry]) continue;
    out.reasons[entry] = left_out_reason(run.failures[failure].status);
    ++failure;
  }
  return out;
}

SeriesOutcome analyse_series(std::span<const float> values, float dt, std::string_view title,
                             const SettingsChoice& choice, const OutcomeRequest& request, SeriesRecords& records) {
  SeriesOutcome out;
  out.dt = dt;
  out.detrendAsked = choice.detrend.curve;
  out.detrendIndex = choice.detrend.index;
  // The size asked for is capped at the series limit, so an overlong series does not request
  // outsized memory; run_series then refuses it.
  if (!records.fit(record_sizes(static_cast<std::int32_t>(std::min<std::size_t>(
                                    values.size(), static_cast<std::size_t>(runSizedLimits.seriesValues))),
                                choice, request.reconstructLevel != 0))) {
    out.reason = "the memory for a series of " + std::to_string(values.size()) + " values cannot be had";
    return out;
  }
  SeriesProgress* progress = request.progress;
  if (progress != nullptr) {
    progress->done.store(0, std::memory_order_relaxed);
    // A negative surrogate count counts as none. For example, 10 surrogates with a reconstruction
    // give 12 steps.
    progress->steps.store(1 + std::max(request.surrogates, 0) + (request.reconstructLevel != 0 ? 1 : 0),
                          std::memory_order_relaxed);
  }
  SeriesRun run = run_series(values, dt, title, choice, records.run_records());
  if (progress != nullptr) progress->done.fetch_add(1, std::memory_order_relaxed);
  out.messages = std::move(run.messages);
  out.warnings = std::move(run.warnings);
  out.rho1 = run.rho1;
  out.detrendUsed = run.detrendUsed;
  out.growth = std::move(run.growthCurve);
  // A refused run still returns its messages, warnings and growth curve along with the reason.
  if (!run.analysed) {
    out.reason = std::move(run.reason);
    return out;
  }
  const AnalysisSettings& a = records.settings;
  out.analysed = true;
  out.settings = a;
  out.computed = computed_results(a);
  out.fStatistic = a.signalAssumption == SignalAssumption::harmonic;
  const TimeSeries& ts = *records.series;
  out.values.assign(ts.values.data(), ts.values.data() + ts.count);
  out.spectrum = spectrum_curves(*records.spectrum, a.jackknife);
  out.seriesExceed99 = share_above_99(*records.spectrum, out.fStatistic);
  out.peaks = listed_peaks(*records.peaks, a.bandwidth);
  // Calibration runs before reconstruction, so with family selection only the kept peaks can be
  // rebuilt.
  if (request.surrogates > 0) calibrate_outcome(request, records, out);
  if (request.reconstructLevel != 0) reconstruct_outcome(request, records, out);
  // Setting done to steps lets share reach 1 even when a calibration stopped early.
  if (progress != nullptr) progress->done.store(progress->steps.load(std::memory_order_relaxed));
  return out;
}

}  // namespace varnelo
