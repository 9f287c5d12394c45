// One series through the checks, the spectral run and the peak list.
#include "analysis/series_run.hpp"

#include <algorithm>
#include <charconv>
#include <system_error>

#include "analysis/run_refusal.hpp"
#include "analysis/series_checks.hpp"
#include "numeric/tridiagonal.hpp"
#include "recon/recon.hpp"
#include "spectral/background.hpp"
#include "spectral/spec.hpp"

namespace varnelo {
std::string number_text(float v) {
  char text[32];
  // A 32-character buffer is given to to_chars; on an error the text is empty.
  const auto [end, ec] = std::to_chars(text, text + sizeof text, v);
  return ec == std::errc() ? std::string(text, end) : std::string();
}

namespace {

// What a chsppf call that failed reports, as one line.
std::string percent_point_message(const PercentPoint& point) {
  // A point whose status is ok yields an empty string.
  switch (point.status) {
    case PercentPointStatus::ok:
      break;
    case PercentPointStatus::probabilityOutOfRange:
      return "fatal error--the first input argument to the chsppf subroutine is outside the allowable (0,1) "
             "interval; the value of the argument is " + number_text(point.p);
    case PercentPointStatus::nonPositiveDegrees:
      return "fatal error--the second input argument to the chsppf subroutine is non-positive; the value of the "
             "argument is " + std::to_string(point.nu);
    case PercentPointStatus::seriesNotConverged:
      return "error in internal operations in the chsppf subroutine--the number of iterations exceeds " +
             std::to_string(chsppfSeriesTermLimit) + "; the input value of p is " + number_text(point.p) +
             ", the input value of nu is " + std::to_string(point.nu) +
             "; the output value of ppf has been set to 0.0";
  }
  return {};
}

}  // namespace

std::vector<std::string> spec_messages(const SpecStatus& status) {
  std::vector<std::string> lines;
  // Levels are numbered from 1 up to the capacity. Each failed percent point gives one line, and
  // these lines come before any taper or transform line.
  for (std::size_t j = 1; j <= decltype(status.confidence.level)::capacity; ++j) {
    if (status.confidence.level[j].status != PercentPointStatus::ok) {
      lines.push_back(percent_point_message(status.confidence.level[j]));
    }
  }
  if (status.outcome == SpecOutcome::taperFailure) {
    // When the taper solve did not converge, the message names the taper given in `detail`; any
    // other taper status gives the general message.
    lines.push_back(status.tapers.status == EigenStatus::notConverged
                        ? "Slepian taper " + std::to_string(status.tapers.detail) +
                              " did not converge: the spectral analysis is stopped"
                        : std::string("the Slepian tapers could not be computed: the spectral analysis is stopped"));
  } else if (status.outcome == SpecOutcome::transformFailure) {
    lines.push_back("the Fourier transform could not be made: the spectral analysis is stopped");
  }
  return lines;
}

void load_series(std::span<const float> values, float dt, std::string_view title, TimeSeries& series) {
  const std::int32_t previous = series.count;
  const auto n = static_cast<std::int32_t>(values.size());
  // The series is indexed from 1, so input element i-1 goes to position i.
  for (std::int32_t i = 1; i <= n; ++i) series.values[i] = values[static_cast<std::size_t>(i - 1)];
  // Only positions the previous series used are cleared: going from 200 values to 150 zeroes
  // positions 151..200.
  for (std::int32_t i = n + 1; i <= previous; ++i) series.values[i] = 0.0f;
  series.count = n;
  series.dt = dt;
  series.title = title;
}

std::string series_refusal(const TimeSeries& series, const AnalysisSettings& settings,
                           const std::string& bandProblem) {
  const RunRefusal refusal = check_run(series, settings);
  // The run's checks take precedence, so the band problem is reported only when those checks pass.
  if (refusal != RunRefusal::none) return refusal_reason(refusal, series, settings);
  return bandProblem;
}

RecordSizes record_sizes(std::int32_t n, const SettingsChoice& choice, bool reconstruction) {
  RecordSizes z;
  // At least one value is sized for, so an empty series still gets records.
  z.values = std::max(n, 1);
  const std::int32_t limit = runSizedLimits.transformLength;
  const std::int32_t unpadded = transform_length(z.values);
  const std::int32_t pad =
      choice.pad && pad_factor_valid(*choice.pad) ? *choice.pad : default_pad_factor(z.values, limit);
  const std::int32_t padded = transform_length(z.values, pad);
  // A padded length over the limit falls back to the unpadded transform.
  z.transform = padded <= limit ? padded : unpadded;
  z.solveTapers = taperCapacity;
  if (reconstruction) {
    // A reconstruction needs at least its own grid length and the larger taper solve.
    z.transform = std::max(z.transform, recon_grid_length(z.values));
    z.solveTapers = taperSolveCapacity;
  }
  return z;
}

RecordSizes widest(const RecordSizes& a, const RecordSizes& b) {
  return {std::max(a.values, b.values), std::max(a.transform, b.transform), std::max(a.solveTapers, b.solveTapers)};
}

namespace {

std::size_t size_of(std::int32_t v) { return static_cast<std::size_t>(v); }

// Eigencoefficient bins of a transform: half of it, and 16 spare as in
// the dialogue's tables.
std::size_t coefficient_bins(const RecordSizes& z) { return size_of(z.transform) / 2 + 16; }

}  // namespace

bool fit_records(const RecordSizes& z, TimeSeries& series) {
  // Records already of this size keep their values and count.
  if (series.values.size() == size_of(z.values)) return true;
  // A resize replaces the values, so the count is cleared to match.
  series.count = 0;  // the values go with the old storage
  return series.values.resize(size_of(z.values));
}

bool fit_records(const RecordSizes& z, SpectralRecords& r) {
  const std::size_t n = size_of(z.values);
  const std::size_t spectral = size_of(z.transform);
  // The work array is at least n long, even if the tridiagonal solve asks for less.
  const std::size_t work = std::max(n, tridiagonal_work_size(z.values, z.solveTapers));
  const std::size_t iwork = tridiagonal_iwork_size(z.values, z.solveTapers);
  // The chain stops at the first failed resize, leaving the later arrays at their old sizes.
  return r.smoothed.resize(spectral) && r.tapers.resize_rows(n) && r.yr.resize_rows(coefficient_bins(z)) &&
         r.yi.resize_rows(coefficient_bins(z)) && r.demeaned.resize(n) && r.eigen.diag.resize(n) &&
         r.eigen.sub.resize(n) && r.eigen.eigenvectors.resize(size_of(z.solveTapers) * n) &&
         r.eigen.work.resize(work) && r.eigen.iwork.resize(iwork) && r.fourier.buffer.resize(2 * spectral);
}

bool fit_records(const RecordSizes& z, BackgroundWork& w) {
  const std::size_t spectral = size_of(z.transform);
  return w.lineMark.resize(spectral) && w.doneMark.resize(spectral) && w.detection.resize(spectral) &&
         w.regreOut.resize_rows(spectral) && w.lowerHeap.resize(spectral) && w.upperHeap.resize(spectral) &&
         w.heapSlot.resize(spectral) && w.cosineFit.resize(spectral) && w.cosineCurve.resize(spectral) &&
         w.logSmoothed.resize(spectral);
}

bool fit_records(const RecordSizes& z, SpectrumResult& s) {
  const std::size_t spectral = size_of(z.transform);
  bool held = true;
  for (auto* curve : {&s.specraw0, &s.specmed0, &s.specresh0, &s.harmonic0, &s.specback0, &s.ftest, &s.lower95,
                      &s.upper95}) {
    // After a failure, the remaining curves are not resized.
    held = held && curve->resize(spectral);
  }
  return held;
}

bool fit_records(const RecordSizes& z, FindpeaksWork& w) { return w.taken.resize(size_of(z.transform)); }

bool fit_records(const RecordSizes& z, ReconstructionWork& w) {
  const std::size_t n = size_of(z.values);
  // The bins come from the reconstruction grid, not from z.transform.
  const std::size_t bins = size_of(recon_grid_length(z.values)) / 2 + 16;
  return w.y.resize(n) && w.v.resize_rows(n) && w.er.resize_rows(bins) && w.ei.resize_rows(bins) &&
         w.carrierC.resize(n) && w.carrierS.resize(n) && w.pass.resize_rows(n);
}

bool fit_records(const RecordSizes& z, Reconstruction& r) {
  return r.signal.resize(size_of(z.values)) && r.sum.resize(size_of(z.values));
}

bool fit_records(const RecordSizes& z, SurrogateRecords& s) {
  return fit_records(z, s.series) && fit_records(z, s.spectral) && fit_records(z, s.background) &&
         fit_records(z, s.spectrum) && fit_records(z, s.peakWork);
}

bool SeriesRecords::fit(const RecordSizes& need) {
  // Taking the widest of the held and needed sizes means the records only grow, never shrink.
  const RecordSizes z = widest(held, need);
  bool ok = fit_records(z, *series) && fit_records(z, *spectral) && fit_records(z, *background) &&
            fit_records(z, *spectrum) && fit_records(z, *peakWork);
  // The optional records are sized only once they have been made.
  if (ok && reconWork) ok = fit_records(z, *reconWork);
  if (ok && reconstruction) ok = fit_records(z, *reconstruction);
  if (ok && surrogates) ok = fit_records(z, *surrogates);
  // After a failure, held is reset to zero sizes, so the next fit resizes every record again.
  held = ok ? z : RecordSizes{};
  return ok;
}

SeriesRun run_series(std::span<const float> values, float dt, std::string_view title, const SettingsChoice& choice,
                     const SeriesRunRecords& records) {
  SeriesRun run;
  // A series is refused both above the fixed limit and when the records were sized for fewer
  // values.
  if (values.size() > static_cast<std::size_t>(runSizedLimits.seriesValues) ||
      values.size() > records.series.values.size()) {
    run.reason = "the series has " + std::to_string(values.size()) + " values, more than the " +
                 std::to_string(std::min(records.series.values.size(),
                                         static_cast<std::size_t>(runSizedLimits.seriesValues))) +
                 " its records hold";
    return run;
  }
  TimeSeries& ts = records.series;
  load_series(values, dt, title, ts);
  const std::int32_t n = ts.count;

  AnalysisSettings& a = records.settings;
  // The band problem is kept and reported only after the run's checks.
  const std::string bandProblem = apply_settings(choice, n, dt, a);
  // Detrending is done only when the raw series passes the checks. It writes the indices over
  // positions 1..n of the loaded series.
  if (check_run(ts, a) == RunRefusal::none && choice.detrend.curve != DetrendCurve::none) {
    run.growthCurve = detrend(values.first(static_cast<std::size_t>(n)), static_cast<double>(dt), choice.detrend,
                              ts.values.range(1, static_cast<std::size_t>(n)));
    run.detrendUsed = run.growthCurve.used;
    if (!run.growthCurve.fitted) {
      run.reason = run.growthCurve.reason;
      return run;
    }
  }
  // After a curve, checked again: the indices may have lost what the
  // values had (a difference from the line of a straight series has no
  // variance).
  run.reason = series_refusal(ts, a, bandProblem);
  if (!run.reason.empty()) return run;

  const SpectralRunOutcome outcome = spectral_run(ts, a, records.run);
  run.messages = spec_messages(outcome.spec);
  if (outcome.status != SpectralRunStatus::completed) {
    // A specific refusal from the spectral run takes precedence over the general lines.
    if (outcome.refusal != RunRefusal::none) {
      run.reason = refusal_reason(outcome.refusal, ts, a);
    } else {
      run.reason = outcome.status == SpectralRunStatus::refused ? "the spectral analysis refused the series"
                                                                 : "the spectral analysis could not be completed";
    }
    return run;
  }
  run.analysed = true;
  SpectralRecords& spectral = records.run.spectral;
  // rho1 is computed whatever the null, from the demeaned values the spectral run left.
  run.rho1 = demeaned_lag1(spectral, n);
  for (const std::string& w : {taper_count_warning(a, extra_taper_concentrations(a, n, spectral)),
                               white_null_warning(a, n, run.rho1)}) {
    // Empty warnings are dropped, so each entry is one reportable line.
    if (!w.empty()) run.warnings.push_back(w);
  }
  return run;
}

}  // namespace varnelo
