// The pool of run records and the module's runs on them.
#include "python/run_records.hpp"

#include <algorithm>
#include <mutex>
#include <thread>
#include <utility>

#include "analysis/reconstruction_run.hpp"
#include "analysis/run_refusal.hpp"
#include "analysis/series_run.hpp"
#include "recon/recon.hpp"
#include "spectral/fft.hpp"

namespace varnelo::python {
namespace {

// The records not lent, at most `keep` of them; more are released when
// given back, so the memory held stays that of the calls made at once.
class RecordsPool {
 public:
  std::unique_ptr<RunRecords> take() {
    const std::lock_guard<std::mutex> hold(lock_);
    if (free_.empty()) return nullptr;
    std::unique_ptr<RunRecords> r = std::move(free_.back());
    free_.pop_back();
    return r;
  }
  void give_back(std::unique_ptr<RunRecords> records) {
    const std::lock_guard<std::mutex> hold(lock_);
    if (free_.size() < keep()) free_.push_back(std::move(records));
  }

 private:
  static std::size_t keep() { return std::max<std::size_t>(2, std::thread::hardware_concurrency()); }
  std::mutex lock_;
  std::vector<std::unique_ptr<RunRecords>> free_;
};

// One pool for the process, never destroyed: its plans would otherwise be
// released after the transform library's own state at exit.
RecordsPool& pool() {
  static RecordsPool* const p = new RecordsPool;
  return *p;
}

// Makes the plan of every transform length, 2^0 .. 2^15, in `fourier`.
void make_every_plan(FourierWork& fourier) {
  for (std::int32_t b = 0; b < transformPlanSlots; ++b) fft2(fourier, std::int32_t{1} << b);
}

}  // namespace

LentRecords::~LentRecords() {
  if (records_) pool().give_back(std::move(records_));
}

LentRecords lend_records(RecordsNeed need) {
  std::unique_ptr<RunRecords> r = pool().take();
  if (!r) {
    r = std::make_unique<RunRecords>();
    make_every_plan(r->spectral->fourier);
  }
  if (need.reconstruction && !r->reconWork) {
    r->signals = std::make_unique_for_overwrite<SignalList>();
    r->reconWork = std::make_unique_for_overwrite<ReconstructionWork>();
    r->reconstruction = std::make_unique_for_overwrite<Reconstruction>();
  }
  if (need.calibration && !r->surrogates) {
    r->surrogates = std::make_unique_for_overwrite<SurrogateRecords>();
    make_every_plan(r->surrogates->spectral.fourier);
  }
  return LentRecords(std::move(r));
}

AnalysisOut analyse_values(std::span<const float> values, float dt, const SettingsChoice& choice,
                           const CalibrationAsk& calibration, RunRecords& records) {
  AnalysisOut out;
  AnalysisSettings& a = records.settings;
  SeriesRun run = run_series(values, dt, "", choice, records.run_records());
  out.messages = std::move(run.messages);
  if (!run.analysed) {
    out.reason = std::move(run.reason);
    return out;
  }
  out.detrended = choice.detrend.curve != DetrendCurve::none;
  out.detrendUsed = run.detrendUsed;
  out.growth = run.growthCurve;
  const SpectrumResult& r = *records.spectrum;
  out.analysed = true;
  const auto m = static_cast<std::size_t>(std::max(r.frequencyCount - 1, 0));
  out.frequency.resize(m);
  for (std::size_t i = 0; i < m; ++i) out.frequency[i] = r.frequency(static_cast<std::int32_t>(i + 1));
  auto take = [m](const Array1<float, spectrumCapacity>& a1) { return std::vector<float>(a1.data(), a1.data() + m); };
  out.raw = take(r.specraw0);
  out.background = take(r.specback0);
  out.median = take(r.specmed0);
  out.reshaped = take(r.specresh0);
  out.harmonic = take(r.harmonic0);
  out.ftest = take(r.ftest);
  out.jackknife = a.jackknife;
  if (out.jackknife) {
    out.lower95 = take(r.lower95);
    out.upper95 = take(r.upper95);
  }
  for (std::size_t j = 0; j < 4; ++j) out.conf[j] = r.conf[j + 1];
  for (std::size_t j = 0; j < 3; ++j) out.fconf[j] = r.fconf[j + 2];
  // The columns the spectra export fills for these settings.
  out.harmonicTest = a.signalAssumption == SignalAssumption::harmonic;
  const ComputedResults computed = computed_results(a);
  out.levels = computed.levels;
  out.hasMedian = computed.median;
  out.fTest = computed.fTest;
  out.rhoData = r.rhoData;
  out.rhoFit = r.rhoFit;
  out.tauData = r.tauData;
  out.tauFit = r.tauFit;
  out.meanRawLevel = r.meanRawLevel;
  out.meanFitLevel = r.meanFitLevel;
  out.bandwidth = a.bandwidth;
  const PeakList& found = *records.peaks;
  for (std::int32_t i = 1; i <= found.count; ++i) {
    const Peak& p = found.peaks[i];
    out.peaks.push_back(PeakOut{p.frequency, p.level, p.statistic, p.frequency < a.bandwidth, 0.0f, 0.0f});
  }
  if (calibration.surrogates > 0 && records.surrogates) {
    out.calibrationAsked = true;
    const Calibration c = calibrate(*records.series, a, r, found, calibration.surrogates,
                                    series_stream_seed(calibration.seed, 1, calibration.seriesNumber),
                                    *records.surrogates);
    out.calibrated = c.refusal == CalibrationRefusal::none;
    if (!out.calibrated) {
      out.calibrationReason = std::string(refusal_text(c.refusal));
    } else {
      out.exceed = c.exceed;
      out.falsePeaks = c.falsePeaks;
      for (std::size_t p = 0; p < out.peaks.size() && p < c.pLocal.size(); ++p) {
        out.peaks[p].pLocal = c.pLocal[p];
        out.peaks[p].pFamily = c.pFamily[p];
      }
    }
  }
  return out;
}

ReconstructionOut reconstruct_values(std::span<const float> values, float dt, std::span<const float> frequencies,
                                     std::int32_t constraint, const SettingsChoice& choice, RunRecords& records) {
  ReconstructionOut out;
  if (values.size() > static_cast<std::size_t>(reconSeriesLimit)) {
    out.reason = "the series has " + std::to_string(values.size()) + " values, more than the " +
                 std::to_string(reconSeriesLimit) + " a reconstruction takes";
    return out;
  }
  if (frequencies.size() > static_cast<std::size_t>(signalCapacity)) {
    out.reason = "at most " + std::to_string(signalCapacity) + " frequencies are rebuilt at once";
    return out;
  }
  TimeSeries& ts = *records.series;
  load_series(values, dt, "", ts);
  AnalysisSettings& a = records.settings;
  out.reason = series_refusal(ts, a, apply_settings(choice, ts.count, dt, a));
  if (!out.reason.empty()) return out;
  a.constraintOption = constraint;
  SignalList& signals = *records.signals;
  signals.count = static_cast<std::int32_t>(frequencies.size());
  for (std::int32_t i = 1; i <= signals.count; ++i) {
    signals.frequency[i] = frequencies[static_cast<std::size_t>(i - 1)];
    signals.significance[i] = 0.0f;
    signals.reconstruct[i] = 1;
  }
  const std::size_t n = values.size();
  out.components.assign(frequencies.size() * n, 0.0f);
  out.rebuilt.assign(frequencies.size(), false);
  out.reasons.assign(frequencies.size(), std::string());
  const ReconRunOutcome run = reconstruction_run(
      signals, ts, a, *records.spectral, *records.reconWork, *records.reconstruction,
      [&out, n](std::int32_t entry, const Array1<float, seriesCapacity>& signal) {
        const auto row = static_cast<std::size_t>(entry - 1);
        std::copy(signal.data(), signal.data() + n, out.components.begin() + static_cast<std::ptrdiff_t>(row * n));
        out.rebuilt[row] = true;
      });
  // The failures come in list order: each is the next entry not rebuilt.
  std::int32_t failure = 1;
  for (std::size_t row = 0; row < frequencies.size() && failure <= run.failed; ++row) {
    if (out.rebuilt[row]) continue;
    out.reasons[row] = left_out_reason(run.failures[failure].status);
    ++failure;
  }
  out.sum.assign(records.reconstruction->sum.data(), records.reconstruction->sum.data() + n);
  return out;
}

}  // namespace varnelo::python
