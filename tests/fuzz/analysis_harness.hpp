// The analysis under fuzzing: a short series and settings within the
// ranges the dialogue accepts, both taken from the fuzzer's bytes, through
// the spectral run; or a series and the command line's choices (beyond the
// dialogue's too: detrending, padding, concentrations, jackknife) through
// the run of one series. The run may refuse; a run it completes must leave
// only finite numbers in its spectra, levels and peak list. Shared by the
// libFuzzer target and the regression tests.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "analysis/series_run.hpp"
#include "analysis/settings.hpp"
#include "analysis/spectral_run.hpp"

namespace varnelo::fuzzing {

// Reads the fuzzer's bytes in order; past their end every value is 0.
class ByteSource {
 public:
  ByteSource(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  std::uint8_t byte() { return pos_ < size_ ? data_[pos_++] : 0; }
  std::uint32_t u32() {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = (v << 8) | byte();
    return v;
  }
  // An integer in lo..hi.
  std::int32_t in_range(std::int32_t lo, std::int32_t hi) {
    const auto span = static_cast<std::uint32_t>(hi - lo) + 1u;
    return lo + static_cast<std::int32_t>(u32() % span);
  }
  // A fraction in [0, 1].
  float fraction() { return static_cast<float>(u32() >> 8) / 16777215.0f; }
  // A finite 32-bit value from four bytes (not-a-number and infinities,
  // which no reader gives, become 0).
  float finite_value() {
    const std::uint32_t bits = u32();
    float v = 0.0f;
    std::memcpy(&v, &bits, sizeof v);
    return std::isfinite(v) ? v : 0.0f;
  }
  bool exhausted() const { return pos_ >= size_; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

// The records of the runs, made once (about 30 MB) and kept, as a session
// keeps them.
struct AnalysisFuzzRecords {
  std::unique_ptr<TimeSeries> series = std::make_unique<TimeSeries>();
  std::unique_ptr<AnalysisSettings> settings = std::make_unique<AnalysisSettings>();
  std::unique_ptr<SpectralRecords> spectral = std::make_unique_for_overwrite<SpectralRecords>();
  std::unique_ptr<BackgroundWork> background = std::make_unique_for_overwrite<BackgroundWork>();
  std::unique_ptr<SpectrumResult> spectrum = std::make_unique_for_overwrite<SpectrumResult>();
  std::unique_ptr<FindpeaksWork> peakWork = std::make_unique_for_overwrite<FindpeaksWork>();
  std::unique_ptr<PeakList> peaks = std::make_unique_for_overwrite<PeakList>();
};

inline AnalysisFuzzRecords& analysis_records() {
  static AnalysisFuzzRecords records;
  return records;
}

[[noreturn]] inline void fail(const char* what, std::int32_t i) {
  std::fprintf(stderr, "analysis fuzz: %s (element %d) in a run that was not refused\n", what, i);
  std::abort();
}

// The longest series a fuzz input makes: long enough for every setting,
// short enough for thousands of runs.
inline constexpr std::int32_t kFuzzSeriesLimit = 600;

// The numbers a completed run must leave: finite spectra, levels and
// peaks; with the jackknife, limits around the raw estimate (a silent taper
// gives 0 and infinity, never a NaN).
inline void check_completed_run(const AnalysisFuzzRecords& r, bool jackknife) {

  const SpectrumResult& sp = *r.spectrum;
  const std::int32_t m = sp.frequencyCount - 1;
  for (std::int32_t i = 1; i <= m; ++i) {
    if (!std::isfinite(sp.specraw0[i])) fail("specraw0 not finite", i);
    if (!std::isfinite(sp.specback0[i])) fail("specback0 not finite", i);
    if (!std::isfinite(sp.specresh0[i])) fail("specresh0 not finite", i);
    if (!std::isfinite(sp.harmonic0[i])) fail("harmonic0 not finite", i);
    if (!std::isfinite(sp.specmed0[i])) fail("specmed0 not finite", i);
    if (!std::isfinite(sp.ftest[i])) fail("ftest not finite", i);
  }
  for (std::int32_t j = 1; j <= 4; ++j) {
    if (!std::isfinite(sp.conf[j])) fail("conf not finite", j);
  }
  const PeakList& peaks = *r.peaks;
  if (peaks.count < 0 || peaks.count > peakListLimit) fail("peak count out of range", peaks.count);
  for (std::int32_t i = 1; i <= peaks.count; ++i) {
    if (!std::isfinite(peaks.peaks[i].frequency)) fail("peak frequency not finite", i);
    if (!(peaks.peaks[i].statistic == peaks.peaks[i].statistic)) fail("peak statistic not a number", i);
  }
  if (!jackknife) return;
  for (std::int32_t i = 1; i <= m; ++i) {
    if (!(sp.lower95[i] >= 0.0f) || !(sp.upper95[i] >= sp.lower95[i])) fail("jackknife limits out of order", i);
  }
}

// One analysis of the series and settings that `data` describes.
inline void run_analysis(const std::uint8_t* data, std::size_t size) {
  ByteSource in(data, size);
  AnalysisFuzzRecords& r = analysis_records();
  TimeSeries& series = *r.series;

  // The series: N values, then a time step among those the readers give.
  const std::int32_t previous = series.count;
  const std::int32_t n = in.in_range(3, kFuzzSeriesLimit);
  const float steps[] = {1.0f, 1.0f / 12.0f, 0.5f, 10.0f, 1.0e-3f, 250.0f};
  series.dt = steps[in.in_range(0, 5)];
  // A scale that lets the values reach from tiny to near the float range.
  const float scales[] = {1.0f, 1.0e-20f, 1.0e3f, 1.0e15f, 1.0e30f, 0.0f};
  const float scale = scales[in.in_range(0, 5)];
  for (std::int32_t t = 1; t <= n; ++t) {
    series.values[t] = in.exhausted() ? static_cast<float>(t % 7) : in.finite_value() * (scale == 0.0f ? 1.0f : scale);
    if (!std::isfinite(series.values[t])) series.values[t] = 0.0f;
  }
  for (std::int32_t t = n + 1; t <= previous; ++t) series.values[t] = 0.0f;
  series.count = n;

  // The settings, each within the dialogue's bounds.
  AnalysisSettings s;
  reset_settings(s, n, series.dt);
  const std::int32_t pMax = (n - 1) / 2;  // p < N/2
  set_resolution(s, in.in_range(1, pMax), in.in_range(1, 8));
  from_code(in.in_range(0, 1), s.estimateKind);
  from_code(in.in_range(0, 2), s.normalization);
  ReshapingLevel level{};
  from_code(in.in_range(1, 6), level);
  set_reshaping(s, in.in_range(0, 1) == 1, level);
  if (in.in_range(0, 1) == 1) {
    const float nyq = nyquist(series.dt);
    const float lo = in.fraction() * nyq * 0.999f;
    const float hi = lo + (nyq - lo) * (0.001f + 0.999f * in.fraction());
    if (check_fmin(lo, series.dt) == SettingRefusal::none && check_fmax(hi, lo, series.dt) == SettingRefusal::none) {
      set_band(s, lo, hi);
    }
  }
  from_code(in.in_range(0, 2), s.nullHypothesis);
  from_code(in.in_range(0, 1), s.backgroundEstimation);
  from_code(in.in_range(0, 1), s.redNoiseFit);
  const SmoothingRange range = smoothing_range(s);
  if (range.lower <= range.upper) s.fsmooth = range.lower + (range.upper - range.lower) * in.fraction();
  SignalAssumption assumption{};
  from_code(in.in_range(0, 2), assumption);
  set_signal_assumption(s, assumption);

  const SpectralRunOutcome outcome =
      spectral_run(series, s, SpectralRunRecords{*r.spectral, *r.background, *r.spectrum, *r.peakWork, *r.peaks});
  if (outcome.status != SpectralRunStatus::completed) return;
  check_completed_run(r, false);
}

// One series with the command line's choices, each within what its
// options accept, through the run of one series. True when it was
// analysed (not refused).
inline bool run_series_choice(const std::uint8_t* data, std::size_t size) {
  ByteSource in(data, size);
  AnalysisFuzzRecords& r = analysis_records();
  // The series' length and scale first, its choices next, its values last.
  const std::int32_t n = in.in_range(0, kFuzzSeriesLimit);
  const float steps[] = {1.0f, 1.0f / 12.0f, 0.5f, 10.0f, 1.0e-3f, 250.0f};
  const float dt = steps[in.in_range(0, 5)];
  const float scales[] = {1.0f, 1.0e-20f, 1.0e3f, 1.0e15f, 1.0e30f, 0.0f};
  const float scale = scales[in.in_range(0, 5)];
  // Raw 32-bit patterns, or gentle positive values such as ring widths.
  const bool gentle = in.in_range(0, 1) == 1;
  SettingsChoice c;
  if (in.in_range(0, 1) == 1) c.resolution = in.in_range(0, 3) == 0 ? in.in_range(1, 300) : in.in_range(1, 8);
  if (in.in_range(0, 1) == 1) c.tapers = in.in_range(1, 8);
  if (in.in_range(0, 1) == 1) {
    NullHypothesis e{};
    from_code(in.in_range(0, 2), e);
    c.nullHypothesis = e;
  }
  if (in.in_range(0, 1) == 1) {
    EstimateKind e{};
    from_code(in.in_range(0, 1), e);
    c.estimateKind = e;
  }
  if (in.in_range(0, 1) == 1) {
    SignalAssumption e{};
    from_code(in.in_range(0, 1), e);  // harmonic needs the locally-white null: the command line checks that
    c.signalAssumption = e;
  }
  const std::int32_t pads[] = {1, 2, 4, 8};
  c.pad = pads[in.in_range(0, 3)];
  c.concentrations = static_cast<Concentrations>(in.in_range(0, 1));
  c.jackknife = in.in_range(0, 1) == 1;
  c.detrend.curve = static_cast<DetrendCurve>(in.in_range(0, 4));
  c.detrend.index = static_cast<IndexKind>(in.in_range(0, 1));
  if (in.in_range(0, 1) == 1) c.detrend.splineLength = static_cast<double>(in.in_range(1, 2000)) * 0.5;

  std::unique_ptr<float[]> values = std::make_unique<float[]>(static_cast<std::size_t>(n) + 1);
  for (std::int32_t t = 0; t < n; ++t) {
    float v = in.exhausted() ? static_cast<float>(t % 7 + 1)
              : gentle      ? 10.0f + static_cast<float>(in.byte()) / 32.0f - 4.0f
                            : in.finite_value() * (scale == 0.0f ? 1.0f : scale);
    if (!std::isfinite(v)) v = 0.0f;
    values[static_cast<std::size_t>(t)] = v;
  }

  const SeriesRun run = run_series(std::span<const float>(values.get(), static_cast<std::size_t>(n)), dt, "fuzz", c,
                                   SeriesRunRecords{*r.series, *r.settings,
                                                    SpectralRunRecords{*r.spectral, *r.background, *r.spectrum,
                                                                       *r.peakWork, *r.peaks}});
  if (!run.analysed) return false;
  check_completed_run(r, r.settings->jackknife);
  return true;
}

// The first byte chooses the path: the spectral run with the dialogue's
// settings, or the run of one series with the command line's choices.
inline void run_any_analysis(const std::uint8_t* data, std::size_t size) {
  if (size > 0 && (data[0] & 1u) == 1u) {
    static_cast<void>(run_series_choice(data + 1, size - 1));
  } else {
    run_analysis(size > 0 ? data + 1 : data, size > 0 ? size - 1 : 0);
  }
}

}  // namespace varnelo::fuzzing
