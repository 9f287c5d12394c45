// The settings, values, records and outcomes of the package's calls, as
// conversions between R values and the analysis library's.
#include "binding.hpp"

#include <Rinternals.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>

#include "analysis/calibration.hpp"
#include "analysis/detrend.hpp"
#include "analysis/settings.hpp"

namespace varnelo::r {
namespace {

// How the package spells an argument in the analysis' messages: null = "local".
constexpr OptionVoice kArgumentVoice{"", "", " = \"", "\""};

// Presence is judged by the element's name alone, so when a name is absent each reader below
// leaves its field in the choice as it was.
bool has(const Rcpp::List& given, const char* name) { return given.containsElementNamed(name); }

// Rcpp::as converts the element to a single integer and throws instead of returning when the
// element cannot be read as one.
std::int32_t int_of(const Rcpp::List& given, const char* name) { return Rcpp::as<std::int32_t>(given[name]); }

std::string word_of(const Rcpp::List& given, const char* name) { return Rcpp::as<std::string>(given[name]); }

// The code of the word given for `name` among `words`, or the refusal.
template <class E>
std::string take_word(const Rcpp::List& given, const char* name, std::span<const ChoiceWord> words,
                      std::optional<E>& choice) {
  // An absent name is not a refusal: the empty string tells the caller to go on, and `choice`
  // keeps its earlier value.
  if (!has(given, name)) return {};
  const std::string word = word_of(given, name);
  const std::optional<std::int32_t> code = choice_code(words, word);
  // The refusal names the argument and repeats the word, e.g. fit = "foo" gives: fit: "foo" is not
  // one of its choices.
  if (!code) return std::string(name) + ": \"" + word + "\" is not one of its choices";
  // The code becomes the enum through from_code and is stored only after that, so a refused word
  // never touches `choice`.
  E e{};
  from_code(*code, e);
  choice = e;
  return {};
}

// The reshaping level, a percentage, or "off".
std::string take_reshape(const Rcpp::List& given, SettingsChoice& c) {
  if (!has(given, "reshape")) return {};
  const SEXP level = given["reshape"];
  // A character value turns reshaping off. Only the type is tested here, and reshapingLevel keeps
  // whatever value it had.
  if (TYPEOF(level) == STRSXP) {
    c.reshaping = false;
    return {};
  }
  // The number is compared exactly with each table percent widened to double; the first equal
  // entry sets the level and turns reshaping on.
  const double percent = Rcpp::as<double>(level);
  for (const LevelEntry& e : reshaping_levels()) {
    if (static_cast<double>(e.percent) == percent) {
      c.reshaping = true;
      c.reshapingLevel = e.level;
      return {};
    }
  }
  return "reshape: " + number_text(static_cast<float>(percent)) + " is not one of 50, 90, 95, 99, 99.5, 99.9 or \"off\"";
}

}  // namespace

// The fields are filled in a fixed order, and the first refusal returns at once, so fields already
// set stay in `c`. When every step passes, check_choice judges the whole combination.
std::string take_settings(const Rcpp::List& given, SettingsChoice& c) {
  // The resolution p: any real number, taken as float32 as the command line reads it.
  if (has(given, "resolution")) c.resolution = static_cast<float>(Rcpp::as<double>(given["resolution"]));
  if (has(given, "tapers")) c.tapers = int_of(given, "tapers");
  // All eight readers run while the list is built, before the loop starts. Each word choice is
  // therefore applied even if an earlier one refused, and only the first refusal in list order is
  // returned.
  for (const std::string& problem :
       {take_word(given, "null", nullWords, c.nullHypothesis),
        take_word(given, "background", backgroundWords, c.backgroundEstimation),
        take_word(given, "fit", fitWords, c.redNoiseFit),
        take_word(given, "signal", signalWords, c.signalAssumption),
        take_word(given, "estimate", estimateWords, c.estimateKind),
        take_word(given, "normalise", normalisationWords, c.normalization),
        take_word(given, "concentrations", concentrationWords, c.concentrations), take_reshape(given, c)}) {
    if (!problem.empty()) return problem;
  }
  // The first two elements give fmin and fmax, each narrowed to float32.
  if (has(given, "band")) {
    const Rcpp::NumericVector band = given["band"];
    c.fmin = static_cast<float>(band[0]);
    c.fmax = static_cast<float>(band[1]);
  }
  if (has(given, "pad")) c.pad = int_of(given, "pad");
  if (has(given, "jackknife")) c.jackknife = Rcpp::as<bool>(given["jackknife"]);
  // detrend is read before index and spline_length because both checks below test the curve it
  // sets.
  if (has(given, "detrend")) {
    const std::optional<std::int32_t> code = choice_code(detrendWords, word_of(given, "detrend"));
    if (!code) return "detrend: \"" + word_of(given, "detrend") + "\" is not one of its choices";
    // The code is cast straight to DetrendCurve, so the codes in detrendWords are taken as that
    // enum's values.
    c.detrend.curve = static_cast<DetrendCurve>(*code);
  }
  if (has(given, "index")) {
    const std::optional<std::int32_t> code = choice_code(indexWords, word_of(given, "index"));
    if (!code) return "index: \"" + word_of(given, "index") + "\" is not one of its choices";
    c.detrend.index = static_cast<IndexKind>(*code);
    // An index is taken against a curve.
    if (c.detrend.curve == DetrendCurve::none) return "index needs detrend = \"mean\", \"linear\", \"negexp\" or \"spline\"";
  }
  // A length goes only with a spline curve. The curve is the one in `c` after the detrend step
  // above.
  if (has(given, "spline_length")) {
    if (c.detrend.curve != DetrendCurve::spline) return "spline_length needs detrend = \"spline\"";
    // Taken as float32, as the command line reads it.
    const auto length = static_cast<float>(Rcpp::as<double>(given["spline_length"]));
    // The test is made on the float32 value. 1e39 becomes inf and 1e-50 becomes 0, so both are
    // refused, and NaN fails isfinite.
    if (!(std::isfinite(length) && length > 0.0f)) return "spline_length must be a positive number";
    // The stored length is the float32-rounded value widened back to double, e.g. 0.1 is kept as
    // 0.100000001490116…
    c.detrend.splineLength = static_cast<double>(length);
  }
  // check_choice returns the empty string when the combination passes, and it spells arguments in
  // its messages by kArgumentVoice.
  return check_choice(c, kArgumentVoice);
}

// Fields set before a refusal stay in `request`. The stream seed is set on every call that gets
// past calibrate, from either the given seed or the default.
std::string take_request(const Rcpp::List& given, std::int32_t seriesNumber, OutcomeRequest& request) {
  if (has(given, "calibrate")) {
    request.surrogates = int_of(given, "calibrate");
    // The check follows the assignment, so an out-of-range count is left in request.surrogates
    // when the refusal comes back.
    if (request.surrogates < 0 || request.surrogates > 100000) return "calibrate: between 0 and 100000 surrogates";
  }
  // The seed comes as a whole number from 0 to 2^53 (checked in R).
  const std::uint64_t seed =
      has(given, "seed") ? static_cast<std::uint64_t>(Rcpp::as<double>(given["seed"])) : defaultCalibrationSeed;
  // Every series of one call takes its stream seed from the same base seed together with its own
  // seriesNumber.
  request.streamSeed = series_stream_seed(seed, 1, seriesNumber);
  if (has(given, "reconstruct")) {
    const std::int32_t level = int_of(given, "reconstruct");
    // Only the three levels 90, 95 and 99 are taken, e.g. 80 gives: reconstruct: 80 is not one of
    // 90, 95, 99.
    if (level != 90 && level != 95 && level != 99) {
      return "reconstruct: " + std::to_string(level) + " is not one of 90, 95, 99";
    }
    request.reconstructLevel = level;
  }
  if (has(given, "reconstruct_band")) {
    // A zero level means no reconstruction. The band passes only if reconstruct was given just
    // above or `request` already held a level.
    if (request.reconstructLevel == 0) return "reconstruct_band needs reconstruct = 90, 95 or 99";
    const Rcpp::NumericVector band = given["reconstruct_band"];
    // The negated comparisons also refuse NaN, since every comparison with NaN is false. c(0.1,
    // 0.1) fails as well, because fmax must exceed fmin.
    if (!(band[0] >= 0.0) || !(band[1] > band[0])) return "reconstruct_band: needs 0 <= fmin < fmax";
    request.reconstructFmin = static_cast<float>(band[0]);
    request.reconstructFmax = static_cast<float>(band[1]);
  }
  return {};
}

// Each value is narrowed to float32 in order. The first one that is not finite ends the call with
// its 1-based position; `values` is still fully sized, but only the elements before it are
// written.
std::string take_values(const Rcpp::NumericVector& x, const std::string& what, std::vector<float>& values) {
  const auto n = static_cast<std::size_t>(x.size());
  values.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    const double v = x[static_cast<R_xlen_t>(i)];
    const auto f = static_cast<float>(v);
    // The test is on the float, so finite doubles beyond float32 range are caught together with
    // NA, NaN and infinities.
    if (!std::isfinite(f)) {
      const std::string at = what + ": element " + std::to_string(i + 1) + " is ";
      // ISNAN is true for both R's NA and NaN, so both get this message.
      if (ISNAN(v)) return at + "NA; the analysis needs every value of an evenly spaced series";
      if (!std::isfinite(v)) return at + (v > 0 ? "Inf" : "-Inf");
      // Only a finite double that overflows when cast to float32 reaches this line, e.g. 1e39
      // becomes inf.
      return at + number_text(f) + " as a float32 number (beyond its range)";
    }
    values[i] = f;
  }
  return {};
}

// The records are kept per worker index, grown on demand and never released. The optional parts
// are made the first time a call asks for them and kept for later calls, so a worker index of 3 on
// an empty store makes four records, for indices 0 to 3.
SeriesRecords& kept_records(std::size_t worker, bool reconstruction, bool calibration) {
  // One owner for the process: the records of each worker, made once.
  static std::vector<std::unique_ptr<SeriesRecords>> kept;
  while (kept.size() <= worker) kept.push_back(std::make_unique_for_overwrite<SeriesRecords>());
  // The reference points at the record itself, not at the vector slot, so it stays valid when a
  // later call grows `kept`.
  SeriesRecords& r = *kept[worker];
  // The signal list, reconstruction work and reconstruction are made together, and the test looks
  // at reconWork alone.
  if (reconstruction && !r.reconWork) {
    r.signals = std::make_unique_for_overwrite<SignalList>();
    r.reconWork = std::make_unique_for_overwrite<ReconstructionWork>();
    r.reconstruction = std::make_unique_for_overwrite<Reconstruction>();
  }
  if (calibration && !r.surrogates) r.surrogates = std::make_unique_for_overwrite<SurrogateRecords>();
  return r;
}

namespace {
// This runs inside R_ToplevelExec, so the long jump of an interrupt ends there instead of
// unwinding through C++ frames.
void check_interrupt(void*) { R_CheckUserInterrupt(); }
}  // namespace

// R_ToplevelExec returns FALSE when the check jumped out: an interrupt.
bool user_interrupted() { return R_ToplevelExec(check_interrupt, nullptr) == FALSE; }

// The list becomes a data.frame in place, with compact row names c(NA, -rows) taken from the first
// column's length, e.g. 12 rows give c(NA, -12). An empty list gives zero rows.
Rcpp::List data_frame(Rcpp::List columns) {
  const R_xlen_t rows = columns.size() > 0 ? Rf_xlength(columns[0]) : 0;
  columns.attr("row.names") = Rcpp::IntegerVector::create(NA_INTEGER, -static_cast<int>(rows));
  columns.attr("class") = "data.frame";
  return columns;
}

namespace {

// Float32 values as R numbers (exactly), or a column of NA; each element
// written once.
Rcpp::NumericVector column_of(const Vector1<float>& v, bool computed, std::int32_t m) {
  // A column that was not computed is all NA but still has m rows, so its length matches the other
  // columns.
  if (!computed) return Rcpp::NumericVector(m, NA_REAL);
  // Zero-filling is skipped because the loop below writes every element.
  Rcpp::NumericVector c(Rcpp::no_init(m));
  double* out = c.begin();
  // v is 1-based: element i goes to row i - 1.
  for (std::int32_t i = 1; i <= m; ++i) out[i - 1] = static_cast<double>(v[i]);
  return c;
}

// Widening float to double is exact, so every value reaches R unchanged.
double real(float v) { return static_cast<double>(v); }

}  // namespace

Rcpp::List spectrum_frame(const SeriesOutcome& out) {
  const SpectrumCurves& c = out.spectrum;
  const std::int32_t m = c.points();
  Rcpp::NumericVector frequency(Rcpp::no_init(m)), period(Rcpp::no_init(m));
  for (std::int32_t i = 1; i <= m; ++i) {
    const float f = c.frequency(i);
    frequency[i - 1] = real(f);
    // The period as the spectra table forms it, in 32-bit.
    period[i - 1] = f != 0.0f ? real(1.0f / f) : R_PosInf;
  }
  Rcpp::List columns;
  columns["frequency"] = frequency;
  columns["period"] = period;
  columns["raw"] = column_of(c.specraw0, true, m);
  columns["background"] = column_of(c.specback0, true, m);
  const char* levelNames[] = {"level50", "level90", "level95", "level99"};
  // Each level column is the background times conf(j) for j = 1..4, in the order of levelNames,
  // multiplied in float32 before widening. For example, background 2.0 with conf 1.5 gives 3.0.
  for (std::int32_t j = 1; j <= 4; ++j) {
    if (!out.computed.levels) {
      columns[levelNames[j - 1]] = Rcpp::NumericVector(m, NA_REAL);
      continue;
    }
    Rcpp::NumericVector level(Rcpp::no_init(m));
    double* at = level.begin();
    for (std::int32_t i = 1; i <= m; ++i) at[i - 1] = real(c.specback0[i] * c.conf[j]);
    columns[levelNames[j - 1]] = level;
  }
  // The median and F columns follow their computed flags; raw, background, reshaped and harmonic
  // are always filled.
  columns["median"] = column_of(c.specmed0, out.computed.median, m);
  columns["reshaped"] = column_of(c.specresh0, true, m);
  columns["harmonic"] = column_of(c.harmonic0, true, m);
  columns["F"] = column_of(c.ftest, out.computed.fTest, m);
  // The 90, 95 and 99 % thresholds fconf(2..4), the same on every row.
  const char* fNames[] = {"F90", "F95", "F99"};
  for (std::int32_t j = 2; j <= 4; ++j) {
    columns[fNames[j - 2]] = Rcpp::NumericVector(m, out.computed.fTest ? real(c.fconf[j]) : NA_REAL);
  }
  // The confidence columns appear only when the settings asked for the jackknife, so the frame's
  // width depends on the run.
  if (out.settings.jackknife) {
    columns["lower95"] = column_of(c.lower95, true, m);
    columns["upper95"] = column_of(c.upper95, true, m);
  }
  return data_frame(columns);
}

// The frame is built in two passes. The first counts one row per peak of each analysed outcome to
// size the columns, and the second fills them in the same order. When labels is given, it is
// indexed by position in `outs` and adds a series column.
Rcpp::List peaks_frame(const std::vector<const SeriesOutcome*>& outs, const Rcpp::CharacterVector* labels) {
  std::size_t rows = 0;
  for (const SeriesOutcome* o : outs) rows += o->analysed ? o->peaks.size() : 0;
  const auto n = static_cast<R_xlen_t>(rows);
  Rcpp::CharacterVector series(n);
  Rcpp::NumericVector frequency(n), period(n), periodMin(n), periodMax(n), level(n), statistic(n), pLocal(n),
      pFamily(n);
  Rcpp::CharacterVector test(n);
  Rcpp::LogicalVector trend(n), reconstructed(n);
  R_xlen_t row = 0;
  for (std::size_t s = 0; s < outs.size(); ++s) {
    const SeriesOutcome& o = *outs[s];
    if (!o.analysed) continue;
    const bool calibrated = o.calibration.made;
    for (const OutcomePeak& k : o.peaks) {
      const PeriodRange range = period_range(k.frequency, o.settings.bandwidth);
      if (labels != nullptr) series[row] = (*labels)[static_cast<R_xlen_t>(s)];
      frequency[row] = real(k.frequency);
      // A trend peak has no period and gets NA. Any other period is 1/f taken in float32.
      period[row] = k.trend ? NA_REAL : real(1.0f / k.frequency);
      periodMin[row] = real(range.shortest);
      // An infinite longest period is given as R's Inf.
      periodMax[row] = std::isinf(range.longest) ? R_PosInf : real(range.longest);
      level[row] = real(k.level);
      statistic[row] = real(k.statistic);
      test[row] = o.fStatistic ? "F" : "ratio";
      trend[row] = k.trend;
      reconstructed[row] = k.reconstructed;
      // The p-values are filled only when that outcome's calibration was made, and are NA
      // otherwise.
      pLocal[row] = calibrated ? real(k.pLocal) : NA_REAL;
      pFamily[row] = calibrated ? real(k.pFamily) : NA_REAL;
      ++row;
    }
  }
  Rcpp::List columns;
  if (labels != nullptr) columns["series"] = series;
  columns["frequency"] = frequency;
  columns["period"] = period;
  columns["period_min"] = periodMin;
  columns["period_max"] = periodMax;
  columns["level"] = level;
  columns["statistic"] = statistic;
  columns["test"] = test;
  columns["trend"] = trend;
  columns["reconstructed"] = reconstructed;
  columns["p_local"] = pLocal;
  columns["p_family"] = pFamily;
  return data_frame(columns);
}

// There is one row per outcome, and `counts` runs parallel to `outs`.
Rcpp::List summary_frame(const std::vector<const SeriesOutcome*>& outs, const std::vector<std::int32_t>& counts,
                         bool calibrated, bool detrended) {
  const auto n = static_cast<R_xlen_t>(outs.size());
  Rcpp::IntegerVector count(n), peaks99(n), peaks95(n), peaks90(n), familyPeaks(n);
  Rcpp::NumericVector dt(n), rhoData(n), rho1(n), rhoFit(n), tauFit(n), meanRaw(n), meanFit(n), bandwidth(n);
  Rcpp::NumericVector exceed[3] = {Rcpp::NumericVector(n), Rcpp::NumericVector(n), Rcpp::NumericVector(n)};
  Rcpp::NumericVector falsePeaks[3] = {Rcpp::NumericVector(n), Rcpp::NumericVector(n), Rcpp::NumericVector(n)};
  Rcpp::NumericVector seriesExceed99(n);
  Rcpp::CharacterVector reason(n), detrend(n);
  for (R_xlen_t s = 0; s < n; ++s) {
    const SeriesOutcome& o = *outs[static_cast<std::size_t>(s)];
    const bool made = o.analysed && o.calibration.made;
    count[s] = counts[static_cast<std::size_t>(s)];
    dt[s] = real(o.dt);
    // An analysed series reports its calibration's reason, while one that was refused reports the
    // analysis' reason.
    reason[s] = o.analysed ? o.calibration.reason : o.reason;
    if (!o.analysed) {
      count[s] = NA_INTEGER;
      // dt was written above and is overwritten with NA here together with the fitted values.
      for (Rcpp::NumericVector* v : {&dt, &rhoData, &rho1, &rhoFit, &tauFit, &meanRaw, &meanFit, &bandwidth}) {
        (*v)[s] = NA_REAL;
      }
      peaks99[s] = peaks95[s] = peaks90[s] = NA_INTEGER;
    } else {
      rhoData[s] = real(o.spectrum.rhoData);
      rho1[s] = real(o.rho1);
      rhoFit[s] = real(o.spectrum.rhoFit);
      // The decorrelation time -dt/ln(rho) is defined for rho > 0 only.
      tauFit[s] = o.spectrum.rhoFit > 0.0f ? real(o.spectrum.tauFit) : NA_REAL;
      meanRaw[s] = real(o.spectrum.meanRawLevel);
      meanFit[s] = real(o.spectrum.meanFitLevel);
      bandwidth[s] = real(o.settings.bandwidth);
      // Each peak has one level, so it is counted in only one column. The counts are per level and
      // do not accumulate.
      peaks99[s] = peaks95[s] = peaks90[s] = 0;
      for (const OutcomePeak& p : o.peaks) {
        if (p.level == 99.0f) ++peaks99[s];
        if (p.level == 95.0f) ++peaks95[s];
        if (p.level == 90.0f) ++peaks90[s];
      }
    }
    // The shares as the summary table gives them, rounded to float32.
    for (std::size_t j = 0; j < 3; ++j) {
      // The double share is rounded to float32 and widened back, e.g. 0.1 appears as
      // 0.100000001490116…
      exceed[j][s] = made ? real(static_cast<float>(o.calibration.exceed[j])) : NA_REAL;
      falsePeaks[j][s] = made ? real(static_cast<float>(o.calibration.falsePeaks[j])) : NA_REAL;
    }
    seriesExceed99[s] = made ? real(static_cast<float>(o.seriesExceed99)) : NA_REAL;
    familyPeaks[s] = made ? o.calibration.familyPeaks : NA_INTEGER;
    // The detrend word is written for every row, including rows that were not analysed.
    detrend[s] = std::string(choice_word(detrendWords, code(o.detrendUsed)));
  }
  Rcpp::List columns;
  columns["n"] = count;
  columns["dt"] = dt;
  columns["rho_data"] = rhoData;
  columns["rho1"] = rho1;
  columns["rho_fit"] = rhoFit;
  columns["tau_fit"] = tauFit;
  columns["mean_raw_level"] = meanRaw;
  columns["mean_fit_level"] = meanFit;
  columns["bandwidth"] = bandwidth;
  columns["peaks99"] = peaks99;
  columns["peaks95"] = peaks95;
  columns["peaks90"] = peaks90;
  columns["reason"] = reason;
  // The calibration columns appear only when `calibrated` is set, and the detrend column only when
  // `detrended` is.
  if (calibrated) {
    columns["exceed90"] = exceed[0];
    columns["exceed95"] = exceed[1];
    columns["exceed99"] = exceed[2];
    columns["series_exceed99"] = seriesExceed99;
    columns["false_peaks90"] = falsePeaks[0];
    columns["false_peaks95"] = falsePeaks[1];
    columns["false_peaks99"] = falsePeaks[2];
    columns["family_peaks"] = familyPeaks;
  }
  if (detrended) columns["detrend"] = detrend;
  return data_frame(columns);
}

SEXP calibration_list(const SeriesOutcome& out) {
  const OutcomeCalibration& c = out.calibration;
  // NULL means calibration was not asked for. When it was asked but not made, only `made` and the
  // reason are given.
  if (!c.asked) return R_NilValue;
  if (!c.made) return Rcpp::List::create(Rcpp::Named("made") = false, Rcpp::Named("reason") = c.reason);
  // exceed and false_peaks keep their double values here, while series_exceed99 is rounded to
  // float32 as in the summary frame.
  return Rcpp::List::create(
      Rcpp::Named("made") = true,
      Rcpp::Named("exceed") = Rcpp::NumericVector::create(c.exceed[0], c.exceed[1], c.exceed[2]),
      Rcpp::Named("false_peaks") = Rcpp::NumericVector::create(c.falsePeaks[0], c.falsePeaks[1], c.falsePeaks[2]),
      Rcpp::Named("series_exceed99") = real(static_cast<float>(out.seriesExceed99)),
      Rcpp::Named("family_peaks") = c.familyPeaks, Rcpp::Named("family_alpha") = c.familyAlpha);
}

SEXP growth_list(const SeriesOutcome& out) {
  // NULL is returned only when no curve was asked for. Otherwise the list names the curve the run
  // used, g.used.
  if (out.detrendAsked == DetrendCurve::none) return R_NilValue;
  const GrowthCurve& g = out.growth;
  Rcpp::List curve;
  curve["curve"] = std::string(choice_word(detrendWords, code(g.used)));
  // Each curve adds its own parameters. When the curve used is none, the list holds only the
  // curve's name and its values.
  switch (g.used) {
    case DetrendCurve::none: break;
    case DetrendCurve::mean: curve["mean"] = g.mean; break;
    case DetrendCurve::linear:
      curve["intercept"] = g.intercept;
      curve["slope"] = g.slope;
      break;
    case DetrendCurve::negexp:
      curve["a"] = g.a;
      curve["b"] = g.b;
      curve["k"] = g.k;
      break;
    case DetrendCurve::spline:
      curve["length"] = g.splineLength;
      curve["lambda"] = g.splineLambda;
      break;
  }
  // The curve at each value, in 64-bit, as the run took the indices against it.
  curve["values"] = Rcpp::NumericVector(g.values.begin(), g.values.end());
  return curve;
}

}  // namespace varnelo::r
