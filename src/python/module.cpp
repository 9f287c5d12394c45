// The Python module `varnelo`: numpy arrays and keyword arguments in, the
// analysis library's runs, numpy arrays and result objects out.
//
// Python reports a refused argument by an exception: the binding raises
// pybind11's exceptions (TypeError, ValueError, OSError), always with the
// interpreter lock held, and never lets one cross the analysis.
#include <pybind11/eval.h>
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <string_view>
#include <vector>

#include "analysis/calibration.hpp"
#include "analysis/cancellable_run.hpp"
#include "analysis/chronology.hpp"
#include "analysis/detrend.hpp"
#include "analysis/settings.hpp"
#include "analysis/settings_choice.hpp"
#include "input/whole_file.hpp"
#include "python/docstrings.hpp"
#include "python/run_records.hpp"
#include "records/reader_tables.hpp"

namespace py = pybind11;

namespace varnelo::python {
namespace {

// How the module names itself and its arguments in the lines of a reading.
constexpr ReadingVoice kReadVoice{"varnelo.read", "layout=", "", ""};

// --- Arguments in ------------------------------------------------------

// One parameter of a function: its name, its type as the signature shows
// it, its default there ("" for a required one) and whether it may be
// given by position.
struct Parameter {
  const char* name;
  const char* type;
  const char* shown;
  bool positional;
};

// The arguments of a call, one per parameter in order: None where not given.
// A call that gives too many positional arguments, an unknown keyword, one
// argument twice or misses a required one raises a short TypeError naming
// it, as Python's own functions do.
std::vector<py::object> take_arguments(const char* function, std::span<const Parameter> parameters,
                                       const py::args& args, const py::kwargs& kwargs) {
  std::vector<py::object> given(parameters.size(), py::none());
  std::size_t positional = 0;
  while (positional < parameters.size() && parameters[positional].positional) ++positional;
  const std::string f = std::string(function) + "()";
  if (args.size() > positional) {
    throw py::type_error(f + " takes at most " + std::to_string(positional) + " positional arguments (" +
                         std::to_string(args.size()) + " given)");
  }
  for (std::size_t i = 0; i < args.size(); ++i) given[i] = args[i];
  for (const auto& [key, value] : kwargs) {
    const std::string name = py::str(key);
    const auto at = std::find_if(parameters.begin(), parameters.end(),
                                 [&name](const Parameter& p) { return name == p.name; });
    if (at == parameters.end()) throw py::type_error(f + " got an unexpected keyword argument '" + name + "'");
    const auto i = static_cast<std::size_t>(at - parameters.begin());
    if (i < args.size()) throw py::type_error(f + " got multiple values for argument '" + name + "'");
    given[i] = py::reinterpret_borrow<py::object>(value);
  }
  for (std::size_t i = 0; i < parameters.size(); ++i) {
    if (std::string_view(parameters[i].shown).empty() && given[i].is_none()) {
      throw py::type_error(f + " missing required argument '" + std::string(parameters[i].name) + "'");
    }
  }
  return given;
}

// The signature help() shows first: "name(p: type = default, *, k: ...)".
std::string signature(const char* function, std::span<const Parameter> parameters, const char* returns) {
  std::string text = std::string(function) + "(";
  bool keywordOnly = false;
  for (std::size_t i = 0; i < parameters.size(); ++i) {
    const Parameter& p = parameters[i];
    if (i > 0) text += ", ";
    if (!p.positional && !keywordOnly) {
      text += "*, ";
      keywordOnly = true;
    }
    text += std::string(p.name) + ": " + p.type;
    if (!std::string_view(p.shown).empty()) text += std::string(" = ") + p.shown;
  }
  return text + ") -> " + returns;
}

std::string type_name(const py::handle& object) { return py::str(py::type::of(object).attr("__name__")); }

// An integer argument (Python or numpy integer, not bool), or empty for
// None; beyond 32 bits it is clamped, so that the range checks refuse it.
std::optional<std::int32_t> int_argument(const py::object& v, const char* name) {
  if (v.is_none()) return std::nullopt;
  if (py::isinstance<py::bool_>(v) || !PyIndex_Check(v.ptr())) {
    throw py::type_error(std::string(name) + " must be an int, not " + type_name(v));
  }
  const auto wide = py::reinterpret_steal<py::int_>(PyNumber_Index(v.ptr())).cast<py::object>();
  const py::object low = py::int_(std::numeric_limits<std::int32_t>::min());
  const py::object high = py::int_(std::numeric_limits<std::int32_t>::max());
  if (wide < low) return std::numeric_limits<std::int32_t>::min();
  if (wide > high) return std::numeric_limits<std::int32_t>::max();
  return wide.cast<std::int32_t>();
}

std::optional<std::string> str_argument(const py::object& v, const char* name) {
  if (v.is_none()) return std::nullopt;
  if (!py::isinstance<py::str>(v)) throw py::type_error(std::string(name) + " must be a str, not " + type_name(v));
  return v.cast<std::string>();
}

std::optional<bool> bool_argument(const py::object& v, const char* name) {
  if (v.is_none()) return std::nullopt;
  const py::object numpyBool = py::module_::import("numpy").attr("bool_");
  if (!py::isinstance<py::bool_>(v) && !py::isinstance(v, numpyBool)) {
    throw py::type_error(std::string(name) + " must be a bool, not " + type_name(v));
  }
  return py::bool_(v).cast<bool>();
}

// A real number (int, float, numpy's), not bool nor str; empty for None.
std::optional<double> real_argument(const py::object& v, const char* name) {
  if (v.is_none()) return std::nullopt;
  const py::object real = py::module_::import("numbers").attr("Real");
  if (py::isinstance<py::bool_>(v) || !py::isinstance(v, real)) {
    throw py::type_error(std::string(name) + " must be a number, not " + type_name(v));
  }
  return py::float_(v).cast<double>();
}

// The resolution p, any real number (int, float, numpy's), taken as
// float32 as the command line reads it; empty for None. Its range is
// checked with the other choices.
std::optional<float> resolution_argument(const py::object& v) {
  const std::optional<double> p = real_argument(v, "resolution");
  if (!p) return std::nullopt;
  return static_cast<float>(*p);
}

// --- Values in ---------------------------------------------------------

// A series or list of frequencies as float32 values, or why the values
// cannot be taken (empty when they can).
struct TakenValues {
  std::vector<float> values;
  std::string refusal;
};

// Integers (and unsigned ones) are converted as numpy converts them; other
// kinds of array (bool, complex, objects, strings) raise TypeError. A
// masked array is taken only when nothing is masked: the analysis needs
// every value of an evenly spaced series, and masked values are not data.
// Anything but one dimension, or a value that is not finite, is refused.
TakenValues take_values(const py::handle& object, const std::string& what) {
  const py::module_ numpy = py::module_::import("numpy");
  TakenValues out;
  py::object source = py::reinterpret_borrow<py::object>(object);
  if (numpy.attr("ma").attr("isMaskedArray")(object).cast<bool>()) {
    const auto masked = numpy.attr("ma").attr("count_masked")(object).cast<long long>();
    if (masked > 0) {
      out.refusal = what + " is a masked array with " + std::to_string(masked) +
                    " masked values; the analysis needs every value of an evenly spaced series: fill them "
                    "(.filled(value)) or pass the unmasked stretch you mean";
      return out;
    }
    source = numpy.attr("ma").attr("getdata")(object);
  }
  // A ragged list raises numpy's own ValueError here.
  const py::array any = numpy.attr("asarray")(source);
  const char kind = any.dtype().kind();
  if (kind != 'f' && kind != 'i' && kind != 'u') {
    throw py::type_error(what + " must be real numbers, not an array of dtype " + std::string(py::str(any.dtype())));
  }
  if (any.ndim() != 1) {
    out.refusal = what + " must be one-dimensional, not of shape " + std::string(py::str(py::tuple(any.attr("shape"))));
    return out;
  }
  const auto values = py::array_t<float, py::array::c_style | py::array::forcecast>::ensure(any);
  if (!values) throw py::type_error(what + " cannot be taken as float32 numbers");
  const float* data = values.data();
  const auto n = static_cast<std::size_t>(values.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (!std::isfinite(data[i])) {
      out.refusal = what + " must be finite: element " + std::to_string(i) + " is " +
                    std::string(py::str(py::float_(static_cast<double>(data[i])))) + " as a float32 number";
      return out;
    }
  }
  out.values.assign(data, data + n);
  return out;
}

// The values, or ValueError with the reason they cannot be taken.
std::vector<float> float_values(const py::handle& object, const std::string& what) {
  TakenValues taken = take_values(object, what);
  if (!taken.refusal.empty()) throw py::value_error(taken.refusal);
  return std::move(taken.values);
}

// The spacing as the analysis takes it: a positive finite float32.
float spacing(const py::object& given) {
  const double dt = real_argument(given, "dt").value_or(1.0);
  const auto f = static_cast<float>(dt);
  if (!(std::isfinite(f) && f > 0.0f)) {
    throw py::value_error("dt: the spacing must be a positive finite number, not " +
                          std::string(py::str(py::float_(dt))));
  }
  return f;
}

// The code of `word` among `words` for keyword `name`, or ValueError.
std::int32_t word_code(std::span<const ChoiceWord> words, const std::string& word, const char* name) {
  const std::optional<std::int32_t> code = choice_code(words, word);
  if (!code) {
    std::string list;
    for (const ChoiceWord& w : words) list += (list.empty() ? "\"" : ", \"") + std::string(w.word) + "\"";
    throw py::value_error(std::string(name) + ": \"" + word + "\" is not one of " + list);
  }
  return *code;
}

// The choice named by keyword `name`, when given.
template <class E>
std::optional<E> word_choice(std::span<const ChoiceWord> words, const py::object& given, const char* name) {
  const std::optional<std::string> word = str_argument(given, name);
  if (!word) return std::nullopt;
  E e{};
  from_code(word_code(words, *word, name), e);
  return e;
}

// The keywords of analyse and analyse_many, each None when not given: a
// keyword given is a choice made, as an option given on the command line
// is, even when it names the start value.
constexpr Parameter kAnalysisKeywords[] = {
    {"resolution", "float | None", "None", false},   {"tapers", "int | None", "None", false},
    {"null", "str | None", "None", false},           {"background", "str | None", "None", false},
    {"fit", "str | None", "None", false},            {"signal", "str | None", "None", false},
    {"estimate", "str | None", "None", false},       {"normalise", "str | None", "None", false},
    {"reshape", "float | str | None", "None", false}, {"band", "tuple | None", "None", false},
    {"detrend", "str | None", "None", false},        {"spline_length", "float | None", "None", false},
    {"index", "str | None", "None", false},          {"pad", "int | None", "None", false},
    {"concentrations", "str | None", "None", false}, {"jackknife", "bool | None", "None", false},
    {"calibrate", "int | None", "None", false},      {"seed", "int | None", "None", false},
    {"reconstruct", "int | None", "None", false},    {"reconstruct_band", "tuple | None", "None", false},
};
constexpr std::size_t kKeywordCount = std::size(kAnalysisKeywords);

// The keyword arguments of an analysis as given, in the order above.
struct Keywords {
  std::array<py::object, kKeywordCount> given;
  const py::object& operator[](std::string_view name) const {
    for (std::size_t i = 0; i < kKeywordCount; ++i) {
      if (name == kAnalysisKeywords[i].name) return given[i];
    }
    return given[0];  // not reached: every name asked for is in the table
  }
};

// The keywords of a call whose first `leading` parameters come before them.
Keywords keywords_of(const std::vector<py::object>& arguments, std::size_t leading) {
  Keywords k;
  for (std::size_t i = 0; i < kKeywordCount; ++i) k.given[i] = arguments[leading + i];
  return k;
}

// The reshaping level `level` (a percentage) or "off".
void take_reshape(const py::object& level, SettingsChoice& c) {
  if (level.is_none()) return;
  if (py::isinstance<py::str>(level) && level.cast<std::string>() == "off") {
    c.reshaping = false;
    return;
  }
  const py::object real = py::module_::import("numbers").attr("Real");
  if (py::isinstance<py::bool_>(level) || !py::isinstance(level, real)) {
    throw py::type_error("reshape must be a percentage (50, 90, 95, 99, 99.5, 99.9), \"off\" or None");
  }
  const double percent = level.cast<double>();
  for (const LevelEntry& e : reshaping_levels()) {
    if (static_cast<double>(e.percent) == percent) {
      c.reshaping = true;
      c.reshapingLevel = e.level;
      return;
    }
  }
  throw py::value_error("reshape: " + std::string(py::str(level)) + " is not one of 50, 90, 95, 99, 99.5, 99.9, off");
}

// A pair (low, high) of finite numbers, or empty for None.
std::optional<std::pair<double, double>> pair_argument(const py::object& band, const char* name) {
  if (band.is_none()) return std::nullopt;
  if (!py::isinstance<py::sequence>(band) || py::isinstance<py::str>(band) || py::len(band) != 2) {
    throw py::type_error(std::string(name) + " must be a pair (fmin, fmax) or None");
  }
  const py::sequence pair = band.cast<py::sequence>();
  const py::object real = py::module_::import("numbers").attr("Real");
  double limits[2] = {0.0, 0.0};
  for (std::size_t j = 0; j < 2; ++j) {
    const py::object v = pair[j];
    if (py::isinstance<py::bool_>(v) || !py::isinstance(v, real)) {
      throw py::type_error(std::string(name) + " must be a pair of numbers (fmin, fmax)");
    }
    limits[j] = v.cast<double>();
  }
  if (!std::isfinite(limits[0]) || !std::isfinite(limits[1])) {
    throw py::value_error(std::string(name) + ": the limits must be finite");
  }
  return std::make_pair(limits[0], limits[1]);
}

// The settings the keywords choose, checked as the command line checks its
// options; ValueError with the reason when one is refused.
SettingsChoice settings_choice(const Keywords& k) {
  SettingsChoice c;
  c.resolution = resolution_argument(k["resolution"]);
  c.tapers = int_argument(k["tapers"], "tapers");
  c.nullHypothesis = word_choice<NullHypothesis>(nullWords, k["null"], "null");
  c.backgroundEstimation = word_choice<BackgroundEstimation>(backgroundWords, k["background"], "background");
  c.redNoiseFit = word_choice<FitKind>(fitWords, k["fit"], "fit");
  c.signalAssumption = word_choice<SignalAssumption>(signalWords, k["signal"], "signal");
  c.estimateKind = word_choice<EstimateKind>(estimateWords, k["estimate"], "estimate");
  c.normalization = word_choice<Normalisation>(normalisationWords, k["normalise"], "normalise");
  take_reshape(k["reshape"], c);
  if (const auto band = pair_argument(k["band"], "band")) {
    c.fmin = static_cast<float>(band->first);
    c.fmax = static_cast<float>(band->second);
  }
  c.pad = int_argument(k["pad"], "pad");
  if (const auto word = str_argument(k["concentrations"], "concentrations")) {
    c.concentrations = static_cast<Concentrations>(word_code(concentrationWords, *word, "concentrations"));
  }
  c.jackknife = bool_argument(k["jackknife"], "jackknife").value_or(false);
  if (const auto word = str_argument(k["detrend"], "detrend")) {
    c.detrend.curve = static_cast<DetrendCurve>(word_code(detrendWords, *word, "detrend"));
  }
  if (const auto word = str_argument(k["index"], "index")) {
    c.detrend.index = static_cast<IndexKind>(word_code(indexWords, *word, "index"));
    // As on the command line, an index needs a curve to be taken against.
    if (c.detrend.curve == DetrendCurve::none) {
      throw py::value_error("index needs detrend=\"mean\", \"linear\", \"negexp\" or \"spline\"");
    }
  }
  if (const auto given = real_argument(k["spline_length"], "spline_length")) {
    if (c.detrend.curve != DetrendCurve::spline) throw py::value_error("spline_length needs detrend=\"spline\"");
    // Taken as float32, as the command line reads it.
    const auto length = static_cast<float>(*given);
    if (!(std::isfinite(length) && length > 0.0f)) throw py::value_error("spline_length must be a positive number");
    c.detrend.splineLength = static_cast<double>(length);
  }
  const std::int32_t calibrate = int_argument(k["calibrate"], "calibrate").value_or(0);
  if (calibrate < 0 || calibrate > 100000) throw py::value_error("calibrate: between 0 and 100000 surrogates");
  const std::string problem = check_choice(c, keywordVoice);
  if (!problem.empty()) throw py::value_error(problem);
  return c;
}

// The seed of the calibration's noise: a whole number from 0 to 2^64 - 1.
std::uint64_t seed_of(const py::object& v) {
  if (v.is_none()) return defaultCalibrationSeed;
  if (py::isinstance<py::bool_>(v) || !PyIndex_Check(v.ptr())) {
    throw py::type_error("seed must be an int, not " + type_name(v));
  }
  const auto wide = py::reinterpret_steal<py::int_>(PyNumber_Index(v.ptr())).cast<py::object>();
  if (wide < py::int_(0) || wide > py::int_(std::numeric_limits<std::uint64_t>::max())) {
    throw py::type_error("seed must be a whole number from 0 to 18446744073709551615");
  }
  return wide.cast<std::uint64_t>();
}

// --- Values out --------------------------------------------------------

template <class T>
py::array_t<T> array_of(const std::vector<T>& v) {
  py::array_t<T> a(static_cast<py::ssize_t>(v.size()));
  std::copy(v.begin(), v.end(), a.mutable_data());
  return a;
}

// The analysis of one series, as Python sees it.
struct Analysis {
  py::object frequency, period, raw, background, levels, median, reshaped, harmonic, f, f_levels;
  py::object lower95 = py::none(), upper95 = py::none(), detrend = py::none(), growth_curve = py::none();
  py::object growth_values = py::none(), reconstruction = py::none();
  py::object peaks;
  py::object exceed = py::none(), false_peaks = py::none(), calibration_reason = py::none();
  float rho_data = 0.0f, rho_fit = 0.0f, tau_data = 0.0f, tau_fit = 0.0f, rho1 = 0.0f;
  py::object series_exceed99 = py::none();
  py::object family_peaks = py::none();
  float mean_raw_level = 0.0f, mean_fit_level = 0.0f, bandwidth = 0.0f;
  std::string statistic;
  std::vector<std::string> messages;
};

// The dtype of the peaks array.
py::dtype peak_dtype() {
  py::list fields;
  for (const char* name : {"frequency", "period", "period_min", "period_max", "level", "statistic"}) {
    fields.append(py::make_tuple(name, "<f4"));
  }
  fields.append(py::make_tuple("trend", "?"));
  fields.append(py::make_tuple("reconstructed", "?"));
  fields.append(py::make_tuple("p_local", "<f4"));
  fields.append(py::make_tuple("p_family", "<f4"));
  return py::dtype::from_args(fields);
}

// The record of one peak in the peaks array, packed as its dtype lays it.
#pragma pack(push, 1)
struct PeakRecord {
  float frequency, period, periodMin, periodMax, level, statistic;
  bool trend, reconstructed;
  float pLocal, pFamily;
};
#pragma pack(pop)

// The fitted curve's parameters by name, in time units from the first
// value: {"curve": name} and mean; intercept, slope; a, b, k; or length,
// lambda, as the curve used has them.
py::dict growth_curve_dict(const GrowthCurve& g) {
  py::dict d;
  d["curve"] = std::string(choice_word(detrendWords, code(g.used)));
  switch (g.used) {
    case DetrendCurve::none: break;
    case DetrendCurve::mean: d["mean"] = g.mean; break;
    case DetrendCurve::linear:
      d["intercept"] = g.intercept;
      d["slope"] = g.slope;
      break;
    case DetrendCurve::negexp:
      d["a"] = g.a;
      d["b"] = g.b;
      d["k"] = g.k;
      break;
    case DetrendCurve::spline:
      d["length"] = g.splineLength;
      d["lambda"] = g.splineLambda;
      break;
  }
  return d;
}

Analysis to_python(const SeriesOutcome& out) {
  Analysis r;
  const SpectrumCurves& c = out.spectrum;
  const std::int32_t m = c.points();
  std::vector<float> frequency(static_cast<std::size_t>(m));
  std::vector<float> period(static_cast<std::size_t>(m));
  for (std::int32_t i = 1; i <= m; ++i) {
    const float f = c.frequency(i);
    frequency[static_cast<std::size_t>(i - 1)] = f;
    // The period as the spectra export forms it, in 32-bit.
    period[static_cast<std::size_t>(i - 1)] = f != 0.0f ? 1.0f / f : std::numeric_limits<float>::infinity();
  }
  r.frequency = array_of(frequency);
  r.period = array_of(period);
  r.raw = array_of(c.specraw0.items());
  r.background = array_of(c.specback0.items());
  if (out.computed.levels) {
    py::array_t<float> levels({py::ssize_t{4}, static_cast<py::ssize_t>(m)});
    auto l = levels.mutable_unchecked<2>();
    for (std::int32_t j = 1; j <= 4; ++j) {
      for (std::int32_t i = 1; i <= m; ++i) l(j - 1, i - 1) = c.specback0[i] * c.conf[j];
    }
    r.levels = levels;
  } else {
    r.levels = py::none();
  }
  r.median = out.computed.median ? py::object(array_of(c.specmed0.items())) : py::none();
  r.reshaped = array_of(c.specresh0.items());
  r.harmonic = array_of(c.harmonic0.items());
  if (out.computed.fTest) {
    r.f = array_of(c.ftest.items());
    // The 90, 95 and 99 % thresholds fconf(2..4).
    r.f_levels = array_of(std::vector<float>{c.fconf[2], c.fconf[3], c.fconf[4]});
  } else {
    r.f = py::none();
    r.f_levels = py::none();
  }
  if (out.settings.jackknife) {
    r.lower95 = array_of(c.lower95.items());
    r.upper95 = array_of(c.upper95.items());
  }
  if (out.detrendAsked != DetrendCurve::none) {
    r.detrend = py::str(std::string(choice_word(detrendWords, code(out.detrendUsed))));
    r.growth_curve = growth_curve_dict(out.growth);
  }
  r.rho_data = c.rhoData;
  r.rho1 = out.rho1;
  r.rho_fit = c.rhoFit;
  r.tau_data = c.tauData;
  r.tau_fit = c.tauFit;
  r.mean_raw_level = c.meanRawLevel;
  r.mean_fit_level = c.meanFitLevel;
  r.bandwidth = out.settings.bandwidth;
  r.statistic = out.fStatistic ? "F" : "ratio";
  r.messages = out.messages;

  const float nan = std::numeric_limits<float>::quiet_NaN();
  const bool calibrated = out.calibration.made;
  py::array peaks(peak_dtype(), std::vector<py::ssize_t>{static_cast<py::ssize_t>(out.peaks.size())});
  auto* rows = static_cast<PeakRecord*>(peaks.mutable_data());
  for (std::size_t p = 0; p < out.peaks.size(); ++p) {
    const OutcomePeak& k = out.peaks[p];
    const PeriodRange range = period_range(k.frequency, out.settings.bandwidth);
    rows[p] = PeakRecord{k.frequency,   k.trend ? nan : 1.0f / k.frequency,
                         range.shortest, range.longest,
                         k.level,       k.statistic,
                         k.trend,       k.reconstructed,
                         calibrated ? k.pLocal : nan, calibrated ? k.pFamily : nan};
  }
  r.peaks = peaks;
  if (out.reconstructed) r.reconstruction = array_of(out.reconstruction);
  if (out.calibration.asked) {
    const OutcomeCalibration& cal = out.calibration;
    if (calibrated) {
      r.exceed = array_of(std::vector<double>(cal.exceed.begin(), cal.exceed.end()));
      r.false_peaks = array_of(std::vector<double>(cal.falsePeaks.begin(), cal.falsePeaks.end()));
      r.series_exceed99 = py::float_(static_cast<double>(static_cast<float>(out.seriesExceed99)));
      r.family_peaks = py::int_(cal.familyPeaks);
    } else {
      r.calibration_reason = py::str(cal.reason);
    }
  }
  return r;
}

// What the module asks of a series' run: the calibration with the stream
// that the series would have as the `seriesNumber`th of a file, the
// reconstruction of the listed signals at a level (in a band), and the
// flag that cancels it.
OutcomeRequest module_request(const Keywords& k, std::int32_t seriesNumber, const std::atomic<bool>* cancel) {
  OutcomeRequest request;
  request.surrogates = int_argument(k["calibrate"], "calibrate").value_or(0);
  request.streamSeed = series_stream_seed(seed_of(k["seed"]), 1, seriesNumber);
  request.cancel = cancel;
  if (const auto level = int_argument(k["reconstruct"], "reconstruct")) {
    if (*level != 90 && *level != 95 && *level != 99) {
      throw py::value_error("reconstruct: " + std::to_string(*level) + " is not one of 90, 95, 99");
    }
    request.reconstructLevel = *level;
  }
  if (const auto band = pair_argument(k["reconstruct_band"], "reconstruct_band")) {
    if (request.reconstructLevel == 0) throw py::value_error("reconstruct_band needs reconstruct=90, 95 or 99");
    if (!(band->first >= 0.0) || !(band->second > band->first)) {
      throw py::value_error("reconstruct_band: needs 0 <= fmin < fmax");
    }
    request.reconstructFmin = static_cast<float>(band->first);
    request.reconstructFmax = static_cast<float>(band->second);
  }
  return request;
}

// The growth curve's values at each value of the series, in 64-bit, or
// None without a curve: the curve fitted again to the same values.
py::object growth_values(const SeriesOutcome& out) {
  if (!out.analysed || out.detrendAsked == DetrendCurve::none || out.growth.values.empty()) return py::none();
  return array_of(out.growth.values);
}

// The reconstruction, as Python sees it.
struct Rebuilt {
  py::object sum, components, rebuilt;
  std::vector<std::string> reasons;
};

// A series of a file, as Python sees it.
struct Series {
  std::string name;
  std::int32_t number = 0;
  py::object values, times;
  float dt = 0.0f;
  std::int32_t first = 0, last = 0;
  py::object refusal = py::none();
};


// --- Chronologies --------------------------------------------------------

// A site chronology as varnelo.chronology returns it.
struct SiteChronology {
  py::object years, values, depth, ar_orders;
  double rbar = 0.0, eps = 0.0, mean_depth = 0.0;
  std::int32_t pairs = 0, series_used = 0;
  std::string method, how;
};

constexpr Parameter kChronologyParameters[] = {
    {"series", "list", "", true},                 {"method", "str", "\"robust\"", true},
    {"min_depth", "int", "3", true},              {"detrend", "str | None", "None", false},
    {"spline_length", "float | None", "None", false}, {"index", "str | None", "None", false},
    {"prewhiten", "bool", "False", false}};

// One series of the list: a varnelo.Series (annual, not refused) or a
// pair (first year, values); its values go to `store`.
YearSeries year_series(const py::handle& item, std::size_t place, std::vector<float>& store) {
  const std::string where = "series[" + std::to_string(place) + "]";
  std::int32_t first = 0;
  py::object values;
  if (py::isinstance<Series>(item)) {
    const Series& s = item.cast<const Series&>();
    if (!s.refusal.is_none()) throw py::value_error(where + " is refused: " + py::str(s.refusal).cast<std::string>());
    if (s.dt != 1.0f) throw py::value_error(where + ": a chronology needs values one year apart, not dt " + number_text(s.dt));
    first = s.first;
    values = s.values;
  } else if (py::isinstance<py::tuple>(item) && py::len(item) == 2) {
    const auto f = int_argument(item.cast<py::tuple>()[0], (where + "[0]").c_str());
    first = f.value_or(0);
    values = item.cast<py::tuple>()[1];
  } else {
    throw py::type_error(where + " must be a varnelo.Series or a pair (first year, values), not " + type_name(item));
  }
  store = float_values(values, (where + " values").c_str());
  return YearSeries{first, store};
}

py::object chronology(const py::args& args, const py::kwargs& kwargs) {
  const std::vector<py::object> given = take_arguments("chronology", kChronologyParameters, args, kwargs);
  if (!py::isinstance<py::list>(given[0]) && !py::isinstance<py::tuple>(given[0])) {
    throw py::type_error("series must be a list, not " + type_name(given[0]));
  }
  ChronologyChoice choice;
  const std::string method = str_argument(given[1], "method").value_or("robust");
  if (method != "robust" && method != "mean") throw py::value_error("method must be \"robust\" or \"mean\", not \"" + method + "\"");
  choice.method = method == "robust" ? ChronologyMethod::robust : ChronologyMethod::mean;
  choice.minDepth = int_argument(given[2], "min_depth").value_or(defaultMinDepth);
  if (choice.minDepth < 1) throw py::value_error("min_depth must be 1 or more");
  choice.prewhiten = bool_argument(given[6], "prewhiten").value_or(false);
  DetrendChoice detrend;
  if (const auto word = str_argument(given[3], "detrend")) {
    detrend.curve = static_cast<DetrendCurve>(word_code(detrendWords, *word, "detrend"));
  }
  if (const auto word = str_argument(given[5], "index")) {
    if (detrend.curve == DetrendCurve::none) throw py::value_error("index needs detrend=\"mean\", \"linear\", \"negexp\" or \"spline\"");
    detrend.index = static_cast<IndexKind>(word_code(indexWords, *word, "index"));
  }
  if (const auto length = real_argument(given[4], "spline_length")) {
    if (detrend.curve != DetrendCurve::spline) throw py::value_error("spline_length needs detrend=\"spline\"");
    const auto l = static_cast<float>(*length);
    if (!(std::isfinite(l) && l > 0.0f)) throw py::value_error("spline_length must be a positive number");
    detrend.splineLength = static_cast<double>(l);
  }
  const py::sequence list = given[0].cast<py::sequence>();
  std::vector<std::vector<float>> stores(py::len(list));
  std::vector<YearSeries> series;
  for (std::size_t i = 0; i < stores.size(); ++i) series.push_back(year_series(list[i], i, stores[i]));
  Chronology c;
  {
    py::gil_scoped_release release;
    c = site_chronology(series, detrend, choice);
  }
  if (!c.built) throw py::value_error("no chronology: " + c.reason);
  SiteChronology out;
  const auto n = static_cast<py::ssize_t>(c.values.size());
  py::array_t<std::int32_t> years(n), depth(n);
  py::array_t<float> values(n);
  for (py::ssize_t k = 0; k < n; ++k) {
    years.mutable_at(k) = c.first + static_cast<std::int32_t>(k);
    depth.mutable_at(k) = c.depth[static_cast<std::size_t>(k)];
    values.mutable_at(k) = c.values[static_cast<std::size_t>(k)];
  }
  out.years = years;
  out.values = values;
  out.depth = depth;
  out.ar_orders = choice.prewhiten ? py::object(py::array_t<std::int32_t>(static_cast<py::ssize_t>(c.arOrders.size()), c.arOrders.data())) : py::none();
  out.rbar = c.rbar;
  out.eps = c.eps;
  out.mean_depth = c.meanDepth;
  out.pairs = c.rbarPairs;
  out.series_used = c.seriesUsed;
  out.method = method;
  out.how = c.how;
  return py::cast(out);
}

// A series analyse_many was asked to collect and the analysis refused.
struct Refused {
  std::int32_t index = 0;
  std::string reason;
};

// --- The functions -----------------------------------------------------

// The warnings of a run as Python warnings (UserWarning), each led by
// `label`, attributed to the caller of the module's function.
void warn_outcome(const SeriesOutcome& out, const std::string& label) {
  if (out.warnings.empty()) return;
  const py::object warn = py::module_::import("warnings").attr("warn");
  for (const std::string& m : out.warnings) warn(label + m, py::module_::import("builtins").attr("UserWarning"), 2);
}

// Runs `work(cancel)` on a thread of its own (run_cancellable) without the
// interpreter lock, which is taken every 50 ms to let Python run its
// signal handlers (Ctrl-C); when a handler raises, the work is cancelled
// and waited for, and the handler's exception raised. `work` touches no
// Python object.
template <class Work>
void interruptible(Work&& work) {
  bool finished = false;
  {
    const py::gil_scoped_release release;
    finished = run_cancellable(std::forward<Work>(work), [] {
      const py::gil_scoped_acquire acquire;
      return PyErr_CheckSignals() != 0;
    });
  }
  if (!finished) throw py::error_already_set();
}

// The records every call of a run needs.
RecordsNeed records_need(const OutcomeRequest& request) {
  return RecordsNeed{request.reconstructLevel != 0, request.surrogates > 0};
}

constexpr Parameter kAnalyseLeading[] = {{"values", "array_like", "", true}, {"dt", "float", "1.0", true}};
constexpr Parameter kManyLeading[] = {{"series", "sequence", "", true},
                                      {"dt", "float", "1.0", true},
                                      {"jobs", "int | None", "None", false},
                                      {"errors", "str", "\"raise\"", false},
                                      {"client", "distributed.Client | None", "None", false}};

// The leading parameters followed by the analysis keywords.
std::vector<Parameter> with_keywords(std::span<const Parameter> leading) {
  std::vector<Parameter> all(leading.begin(), leading.end());
  all.insert(all.end(), std::begin(kAnalysisKeywords), std::end(kAnalysisKeywords));
  return all;
}

Analysis analyse(const py::args& args, const py::kwargs& kwargs) {
  static const std::vector<Parameter> parameters = with_keywords(kAnalyseLeading);
  const std::vector<py::object> given = take_arguments("analyse", parameters, args, kwargs);
  const Keywords k = keywords_of(given, std::size(kAnalyseLeading));
  const std::vector<float> v = float_values(given[0], "values");
  const float step = spacing(given[1]);
  const SettingsChoice choice = settings_choice(k);
  OutcomeRequest request = module_request(k, 1, nullptr);
  LentRecords records = lend_records(records_need(request));
  SeriesOutcome out;
  interruptible([&](const std::atomic<bool>& cancel) {
    request.cancel = &cancel;
    out = analyse_series(v, step, "", choice, request, *records);
  });
  if (!out.analysed) throw py::value_error(out.reason);
  warn_outcome(out, "");
  Analysis r = to_python(out);
  r.growth_values = growth_values(out);
  return r;
}

// The workers of analyse_many: one per processor, or `jobs`; with a
// cluster, the threads of one chunk on its worker: 1, or `jobs`.
std::size_t worker_count(const py::object& jobs, std::size_t series, bool onCluster) {
  std::size_t workers = onCluster ? 1 : std::max<std::size_t>(1, std::thread::hardware_concurrency());
  if (!jobs.is_none()) {
    if (!py::isinstance<py::int_>(jobs) || py::isinstance<py::bool_>(jobs)) {
      throw py::type_error("jobs must be an int or None");
    }
    const auto j = jobs.cast<long long>();
    if (j < 1 || j > 1024) throw py::value_error("jobs: between 1 and 1024 series at the same time");
    workers = static_cast<std::size_t>(j);
  }
  return std::max<std::size_t>(1, std::min(workers, series));
}

// One series' entry in the result of analyse_many: its Analysis or its
// Refused, and the warnings of its run, to be given in the series' order.
struct Entry {
  std::int32_t place = 0;  // the series' place in the whole list, from 0
  py::object result;
  std::vector<std::string> warnings;
};

// The series `all`, at places `places` of the whole list (from 0),
// analysed on `workers` threads: the series at place i draws the
// calibration noise of series i + 1 of a file, wherever it runs.
std::vector<Entry> analyse_entries(const std::vector<TakenValues>& all, const std::vector<std::int32_t>& places,
                                   float step, const Keywords& k, std::size_t workers) {
  const SettingsChoice choice = settings_choice(k);
  std::vector<OutcomeRequest> requests;
  for (std::size_t i = 0; i < all.size(); ++i) {
    requests.push_back(module_request(k, places[i] + 1, nullptr));
  }
  const RecordsNeed need = requests.empty() ? RecordsNeed{} : records_need(requests.front());
  workers = std::max<std::size_t>(1, std::min(workers, all.size()));
  std::vector<LentRecords> records;
  for (std::size_t w = 0; w < workers; ++w) records.push_back(lend_records(need));
  std::vector<SeriesOutcome> outs(all.size());
  interruptible([&](const std::atomic<bool>& cancel) {
    // Each worker takes the next series not taken; results stay in order.
    std::atomic<std::size_t> next{0};
    auto work = [&](std::size_t w) {
      for (std::size_t i = next++; i < all.size() && !cancel; i = next++) {
        if (!all[i].refusal.empty()) continue;
        requests[i].cancel = &cancel;
        outs[i] = analyse_series(all[i].values, step, "", choice, requests[i], *records[w]);
      }
    };
    std::vector<std::thread> threads;
    for (std::size_t w = 1; w < workers; ++w) threads.emplace_back(work, w);
    work(0);
    for (std::thread& t : threads) t.join();
  });
  std::vector<Entry> entries;
  for (std::size_t i = 0; i < outs.size(); ++i) {
    if (!outs[i].analysed) {
      const std::string reason = !all[i].refusal.empty() ? all[i].refusal : outs[i].reason;
      entries.push_back(Entry{places[i], py::cast(Refused{places[i], reason}), {}});
      continue;
    }
    Analysis r = to_python(outs[i]);
    r.growth_values = growth_values(outs[i]);
    entries.push_back(Entry{places[i], py::cast(std::move(r)), outs[i].warnings});
  }
  return entries;
}

// The list analyse_many returns: each entry in order, its warnings given
// as UserWarning; with errors="raise", the first refused series raises
// ValueError naming its place instead.
py::list finish_entries(const std::vector<Entry>& entries, bool collect) {
  py::list results;
  for (const Entry& e : entries) {
    if (py::isinstance<Refused>(e.result)) {
      const Refused& r = e.result.cast<const Refused&>();
      if (!collect) throw py::value_error("series " + std::to_string(r.index) + ": " + r.reason);
    } else if (!e.warnings.empty()) {
      const std::string label = "series " + std::to_string(e.place) + ": ";
      const py::object warn = py::module_::import("warnings").attr("warn");
      for (const std::string& m : e.warnings) warn(label + m, py::module_::import("builtins").attr("UserWarning"), 2);
    }
    results.append(e.result);
  }
  return results;
}

// The keywords given (not None) by name: what a chunk carries to a worker.
py::dict given_keywords(const Keywords& k) {
  py::dict d;
  for (std::size_t i = 0; i < kKeywordCount; ++i) {
    if (!k.given[i].is_none()) d[kAnalysisKeywords[i].name] = k.given[i];
  }
  return d;
}

// The keywords of a chunk, back in their places (None where not given).
Keywords keywords_from(const py::dict& d) {
  Keywords k;
  for (std::size_t i = 0; i < kKeywordCount; ++i) {
    const char* name = kAnalysisKeywords[i].name;
    k.given[i] = d.contains(name) ? py::reinterpret_borrow<py::object>(d[name]) : py::none();
  }
  return k;
}

// The entries of a chunk as plain Python values, which pickle: a list of
// (place, result, warnings) triples.
py::list entries_out(const std::vector<Entry>& entries) {
  py::list out;
  for (const Entry& e : entries) out.append(py::make_tuple(e.place, e.result, py::cast(e.warnings)));
  return out;
}

// The entries of the chunks' lists, each at its place in `entries`.
void entries_in(const py::list& parts, std::vector<Entry>& entries) {
  for (const py::handle part : parts) {
    for (const py::handle triple : part.cast<py::list>()) {
      const py::tuple t = triple.cast<py::tuple>();
      const auto place = t[0].cast<std::int32_t>();
      entries[static_cast<std::size_t>(place)] =
          Entry{place, py::reinterpret_borrow<py::object>(t[1]), t[2].cast<std::vector<std::string>>()};
    }
  }
}

// One chunk of analyse_many on a worker of a cluster: the series at places
// `places` of the whole list, as the float32 arrays taken from the caller's.
py::list analyse_chunk(const std::vector<std::int32_t>& places, const py::list& series, float dt, std::int64_t jobs,
                       const py::dict& keywords) {
  std::vector<TakenValues> all;
  for (std::size_t i = 0; i < series.size(); ++i) {
    all.push_back(take_values(series[i], "series " + std::to_string(places[i])));
  }
  return entries_out(analyse_entries(all, places, dt, keywords_from(keywords), static_cast<std::size_t>(jobs)));
}

// The threads of a Dask client's cluster, summed over its workers.
std::size_t cluster_threads(const py::object& client) {
  std::size_t threads = 0;
  const py::dict workers = client.attr("scheduler_info")()["workers"];
  for (const auto& [address, info] : workers) threads += info["nthreads"].cast<std::size_t>();
  return std::max<std::size_t>(1, threads);
}

// Chunks per thread of a cluster: enough that the last ones, of series of
// uneven lengths, leave the workers idle for a small share of the run.
constexpr std::size_t kChunksPerThread = 8;

// The series mapped over the cluster of a Dask client: values taken here
// (a series refused then stays here), then chunks of consecutive series
// (kChunksPerThread per thread of the cluster) submitted as tasks, each
// analysed by analyse_chunk on a worker with the places, and so the noise
// streams, that the series have in the whole list.
std::vector<Entry> cluster_entries(const py::object& client, const std::vector<TakenValues>& all, float step,
                                   const Keywords& k, std::size_t jobs) {
  std::vector<Entry> entries(all.size());
  std::vector<std::int32_t> sent;
  for (std::size_t i = 0; i < all.size(); ++i) {
    const auto place = static_cast<std::int32_t>(i);
    if (all[i].refusal.empty()) {
      sent.push_back(place);
    } else {
      entries[i] = Entry{place, py::cast(Refused{place, all[i].refusal}), {}};
    }
  }
  const std::size_t chunks = std::max<std::size_t>(1, std::min(sent.size(), kChunksPerThread * cluster_threads(client)));
  const std::size_t size = std::max<std::size_t>(1, (sent.size() + chunks - 1) / chunks);
  const py::object chunk = py::module_::import("varnelo").attr("_analyse_chunk");
  const py::dict keywords = given_keywords(k);
  py::list futures;
  for (std::size_t begin = 0; begin < sent.size(); begin += size) {
    const std::size_t end = std::min(sent.size(), begin + size);
    const std::vector<std::int32_t> places(sent.begin() + static_cast<std::ptrdiff_t>(begin),
                                           sent.begin() + static_cast<std::ptrdiff_t>(end));
    py::list values;
    for (const std::int32_t p : places) values.append(array_of(all[static_cast<std::size_t>(p)].values));
    futures.append(client.attr("submit")(chunk, places, values, step, jobs, keywords, py::arg("pure") = false));
  }
  entries_in(client.attr("gather")(futures), entries);
  return entries;
}

py::list analyse_many(const py::args& args, const py::kwargs& kwargs) {
  static const std::vector<Parameter> parameters = with_keywords(kManyLeading);
  const std::vector<py::object> given = take_arguments("analyse_many", parameters, args, kwargs);
  const Keywords k = keywords_of(given, std::size(kManyLeading));
  const std::string errors = str_argument(given[3], "errors").value_or("raise");
  if (errors != "raise" && errors != "collect") {
    throw py::value_error("errors: \"" + errors + "\" is not one of \"raise\", \"collect\"");
  }
  const bool collect = errors == "collect";
  const py::object& client = given[4];
  if (!client.is_none() && !(py::hasattr(client, "submit") && py::hasattr(client, "gather"))) {
    throw py::type_error("client must be a Dask distributed.Client or None, not " + type_name(client));
  }
  if (!py::isinstance<py::sequence>(given[0]) || py::isinstance<py::str>(given[0])) {
    throw py::type_error("series must be a sequence of series, not " + type_name(given[0]));
  }
  const py::sequence series = given[0].cast<py::sequence>();
  std::vector<TakenValues> all;
  for (std::size_t i = 0; i < series.size(); ++i) {
    all.push_back(take_values(series[i], "series " + std::to_string(i)));
    if (!collect && !all.back().refusal.empty()) throw py::value_error(all.back().refusal);
  }
  const float step = spacing(given[1]);
  // The settings and requests are checked here, before any work is sent.
  static_cast<void>(settings_choice(k));
  const std::size_t workers = worker_count(given[2], all.size(), !client.is_none());
  static_cast<void>(module_request(k, 1, nullptr));
  if (client.is_none() || all.empty()) {
    std::vector<std::int32_t> places(all.size());
    for (std::size_t i = 0; i < all.size(); ++i) places[i] = static_cast<std::int32_t>(i);
    return finish_entries(analyse_entries(all, places, step, k, workers), collect);
  }
  return finish_entries(cluster_entries(client, all, step, k, workers), collect);
}

// The constraint words and their numbers.
constexpr ChoiceWord kConstraintWords[] = {{"misfit", 0}, {"norm", 1}, {"slope", 2}, {"roughness", 3}};

constexpr Parameter kReconstructParameters[] = {
    {"values", "array_like", "", true},          {"frequencies", "array_like", "", true},
    {"dt", "float", "1.0", true},                {"constraint", "str", "\"misfit\"", false},
    {"resolution", "float | None", "None", false}, {"tapers", "int | None", "None", false}};

// Each frequency within 0 < f <= the Nyquist frequency 0.5/dt (float32).
void check_frequencies(std::span<const float> f, float dt) {
  const float nyquist = 0.5f / dt;
  for (std::size_t i = 0; i < f.size(); ++i) {
    if (!(f[i] > 0.0f && f[i] <= nyquist)) {
      throw py::value_error("frequencies: element " + std::to_string(i) + " is " +
                            std::string(py::str(py::float_(static_cast<double>(f[i])))) +
                            ", outside 0 < f <= the Nyquist frequency 0.5/dt = " +
                            std::string(py::str(py::float_(static_cast<double>(nyquist)))));
    }
  }
}

Rebuilt reconstruct(const py::args& args, const py::kwargs& kwargs) {
  const std::vector<py::object> given = take_arguments("reconstruct", kReconstructParameters, args, kwargs);
  const std::vector<float> v = float_values(given[0], "values");
  const std::vector<float> f = float_values(given[1], "frequencies");
  const float step = spacing(given[2]);
  check_frequencies(f, step);
  const std::int32_t code =
      word_code(kConstraintWords, str_argument(given[3], "constraint").value_or("misfit"), "constraint");
  SettingsChoice choice;
  choice.resolution = resolution_argument(given[4]);
  choice.tapers = int_argument(given[5], "tapers");
  const std::string problem = check_choice(choice, keywordVoice);
  if (!problem.empty()) throw py::value_error(problem);
  LentRecords records = lend_records(RecordsNeed{true, false});
  ReconstructionOut out;
  interruptible([&](const std::atomic<bool>&) { out = reconstruct_values(v, step, f, code, choice, *records); });
  if (!out.reason.empty()) throw py::value_error(out.reason);
  Rebuilt r;
  r.sum = array_of(out.sum);
  py::array_t<float> components({static_cast<py::ssize_t>(f.size()), static_cast<py::ssize_t>(v.size())});
  std::copy(out.components.begin(), out.components.end(), components.mutable_data());
  r.components = components;
  py::array_t<bool> rebuilt(static_cast<py::ssize_t>(f.size()));
  for (std::size_t i = 0; i < f.size(); ++i) rebuilt.mutable_data()[i] = out.rebuilt[i];
  r.rebuilt = rebuilt;
  r.reasons = out.reasons;
  return r;
}

// Raises OSError for a file that cannot be opened.
[[noreturn]] void raise_os_error(const std::string& message) {
  PyErr_SetString(PyExc_OSError, message.c_str());
  throw py::error_already_set();
}

// The layout as the command line names it: a word, or the format menu's
// number 1..7 as an int or a str.
std::string layout_text(const py::object& layout) {
  if (py::isinstance<py::str>(layout)) return layout.cast<std::string>();
  if (py::isinstance<py::bool_>(layout) || !PyIndex_Check(layout.ptr())) {
    throw py::type_error("layout must be a str or an int, not " + type_name(layout));
  }
  return py::str(py::reinterpret_steal<py::object>(PyNumber_Index(layout.ptr())));
}

std::vector<Series> read_file(const py::object& path, const py::object& layoutGiven,
                              const std::optional<std::int32_t>& skip, const std::optional<std::int32_t>& columns,
                              const std::optional<std::string>& filler, const std::optional<double>& multiplier,
                              const std::optional<std::string>& format) {
  // str, bytes and os.PathLike paths, bytes decoded as the file system does.
  if (!py::isinstance<py::str>(path) && !py::isinstance<py::bytes>(path) &&
      !py::hasattr(path, "__fspath__")) {
    throw py::type_error("path must be a str, bytes or os.PathLike, not " + type_name(path));
  }
  const std::string file = py::str(py::module_::import("os").attr("fsdecode")(path));
  const std::string layout = layout_text(layoutGiven);
  const std::optional<std::int32_t> number = parse_layout(layout);
  if (!number) {
    throw py::value_error("layout: \"" + layout +
                          "\" is not auto, 1..7, ring-widths, chronology, single, two-columns, columns, monthly, "
                          "rows, heidelberg nor csv");
  }
  ReaderAnswers answers;
  answers.skip = skip;
  answers.columns = columns;
  answers.filler = filler;
  if (multiplier) answers.multiplier = static_cast<float>(*multiplier);
  answers.format = format;
  const std::string problem = check_answers(*number, answers, kReadVoice);
  if (!problem.empty()) throw py::value_error(problem);
  std::error_code e;
  if (std::filesystem::is_directory(file, e)) raise_os_error("varnelo.read: " + file + " is a folder");

  auto store = std::make_unique_for_overwrite<SeriesStore>();
  auto tables = std::make_unique_for_overwrite<ReaderTables>();
  std::vector<FileSeries> series;
  std::vector<std::string> messages;
  // The reading keeps the interpreter lock: the format engine under the
  // readers keeps process-wide unit state and serves one thread at a time.
  const ReadOutcome outcome =
      read_whole_file(file, *number, answers, *store, *tables, series, messages, nullptr, kReadVoice);
  auto joined = [&messages] {
    std::string text;
    for (const std::string& m : messages) text += (text.empty() ? "" : "\n") + m;
    return text;
  };
  switch (outcome) {
    case ReadOutcome::cannot_open: raise_os_error(joined());
    case ReadOutcome::no_series:
      throw py::value_error("varnelo.read: no series found in " + file + " read as layout " + layout_name(*number) +
                            (messages.empty() ? "" : "\n" + joined()));
    case ReadOutcome::stopped:
    case ReadOutcome::unplaced: throw py::value_error(joined());
    case ReadOutcome::read: break;
  }
  const py::object warn = py::module_::import("warnings").attr("warn");
  for (const std::string& m : messages) warn(m, py::module_::import("builtins").attr("UserWarning"), 2);
  std::vector<Series> out;
  for (const FileSeries& s : series) {
    Series p;
    p.name = s.name;
    p.number = s.number;
    p.values = array_of(s.values);
    py::array_t<double> times(static_cast<py::ssize_t>(s.values.size()));
    for (std::size_t t = 0; t < s.values.size(); ++t) {
      times.mutable_data()[t] = static_cast<double>(s.first) + static_cast<double>(t) * static_cast<double>(s.dt);
    }
    p.times = times;
    p.dt = s.dt;
    p.first = s.first;
    p.last = s.last;
    if (!s.refusal.empty()) p.refusal = py::str(s.refusal);
    out.push_back(std::move(p));
  }
  return out;
}

// --- Pickling ----------------------------------------------------------

// The members of Analysis in the order its pickled state lists them.
constexpr py::object Analysis::* kAnalysisObjects[] = {
    &Analysis::frequency,      &Analysis::period,         &Analysis::raw,
    &Analysis::background,     &Analysis::levels,         &Analysis::median,
    &Analysis::reshaped,       &Analysis::harmonic,       &Analysis::f,
    &Analysis::f_levels,       &Analysis::lower95,        &Analysis::upper95,
    &Analysis::detrend,        &Analysis::growth_curve,   &Analysis::growth_values,
    &Analysis::reconstruction, &Analysis::peaks,          &Analysis::exceed,
    &Analysis::false_peaks,    &Analysis::calibration_reason, &Analysis::series_exceed99,
    &Analysis::family_peaks};
constexpr float Analysis::* kAnalysisFloats[] = {
    &Analysis::rho_data, &Analysis::rho_fit, &Analysis::tau_data,       &Analysis::tau_fit,
    &Analysis::rho1,     &Analysis::mean_raw_level, &Analysis::mean_fit_level, &Analysis::bandwidth};

// The whole state of an analysis: its objects, its numbers (as float32
// values in a Python float, which holds them exactly), its statistic's
// name and its messages.
py::tuple analysis_state(const Analysis& a) {
  py::list objects;
  for (const auto member : kAnalysisObjects) objects.append(a.*member);
  py::list numbers;
  for (const auto member : kAnalysisFloats) numbers.append(static_cast<double>(a.*member));
  return py::make_tuple(py::tuple(objects), py::tuple(numbers), a.statistic, a.messages);
}

Analysis analysis_from_state(const py::tuple& state) {
  if (state.size() != 4) throw py::value_error("Analysis: the pickled state is not of this version");
  const py::tuple objects = state[0];
  const py::tuple numbers = state[1];
  if (objects.size() != std::size(kAnalysisObjects) || numbers.size() != std::size(kAnalysisFloats)) {
    throw py::value_error("Analysis: the pickled state is not of this version");
  }
  Analysis a;
  for (std::size_t i = 0; i < std::size(kAnalysisObjects); ++i) a.*kAnalysisObjects[i] = objects[i];
  for (std::size_t i = 0; i < std::size(kAnalysisFloats); ++i) a.*kAnalysisFloats[i] = numbers[i].cast<float>();
  a.statistic = state[2].cast<std::string>();
  a.messages = state[3].cast<std::vector<std::string>>();
  return a;
}

py::tuple series_state(const Series& s) {
  return py::make_tuple(s.name, s.number, s.values, s.times, static_cast<double>(s.dt), s.first, s.last, s.refusal);
}

Series series_from_state(const py::tuple& state) {
  if (state.size() != 8) throw py::value_error("Series: the pickled state is not of this version");
  Series s;
  s.name = state[0].cast<std::string>();
  s.number = state[1].cast<std::int32_t>();
  s.values = state[2];
  s.times = state[3];
  s.dt = state[4].cast<float>();
  s.first = state[5].cast<std::int32_t>();
  s.last = state[6].cast<std::int32_t>();
  s.refusal = state[7];
  return s;
}

Refused refused_from_state(const py::tuple& state) {
  if (state.size() != 2) throw py::value_error("Refused: the pickled state is not of this version");
  return Refused{state[0].cast<std::int32_t>(), state[1].cast<std::string>()};
}

Rebuilt rebuilt_from_state(const py::tuple& state) {
  if (state.size() != 4) throw py::value_error("Reconstruction: the pickled state is not of this version");
  Rebuilt r;
  r.sum = state[0];
  r.components = state[1];
  r.rebuilt = state[2];
  r.reasons = state[3].cast<std::vector<std::string>>();
  return r;
}

// analyse_many's chunks are run on a cluster's workers through a Python
// function of the module, which pickles by its name.
constexpr const char* kChunkFunction = R"(
def _analyse_chunk(places, series, dt, jobs, keywords):
    """One chunk of analyse_many(client=...), run on a worker."""
    return _analyse_block(places, series, dt, jobs, keywords)
)";

// A result's repr: its class and its sizes.
std::string analysis_repr(const Analysis& a) {
  return "<varnelo.Analysis: " + std::to_string(py::len(a.frequency)) + " frequencies, " +
         std::to_string(py::len(a.peaks)) + " peaks>";
}

}  // namespace
}  // namespace varnelo::python

namespace varnelo::python {
namespace {

// The documentation of a function bound as (*args, **kwargs): its
// signature, then its text.
std::string documented(const char* function, std::span<const Parameter> parameters, const char* returns,
                       const char* text) {
  return signature(function, parameters, returns) + "\n\n" + text;
}

}  // namespace
}  // namespace varnelo::python

PYBIND11_MODULE(varnelo, m) {
  using namespace varnelo::python;
  m.doc() = moduleDoc;

  py::class_<Analysis>(m, "Analysis", analysisClassDoc)
      .def_readonly("frequency", &Analysis::frequency, "float32 (M,): the frequencies, cycles per time unit")
      .def_readonly("period", &Analysis::period, "float32 (M,): 1/frequency, inf at 0")
      .def_readonly("raw", &Analysis::raw, "float32 (M,): the multitaper spectrum")
      .def_readonly("background", &Analysis::background, "float32 (M,): the noise background")
      .def_readonly("levels", &Analysis::levels,
                    "float32 (4, M): the 50, 90, 95 and 99 % levels; None under the harmonic assumption")
      .def_readonly("median", &Analysis::median,
                    "float32 (M,): the median-smoothed spectrum; None without robust estimation")
      .def_readonly("reshaped", &Analysis::reshaped, "float32 (M,): the spectrum with its lines taken out")
      .def_readonly("harmonic", &Analysis::harmonic, "float32 (M,): the lines' power at their frequencies")
      .def_readonly("f", &Analysis::f, "float32 (M,): the harmonic F statistic; None with one taper")
      .def_readonly("f_levels", &Analysis::f_levels, "float32 (3,): F's 90, 95 and 99 % thresholds; None with one taper")
      .def_readonly("lower95", &Analysis::lower95, "float32 (M,): jackknife 95 % lower limit of raw; None without")
      .def_readonly("upper95", &Analysis::upper95, "float32 (M,): jackknife 95 % upper limit of raw; None without")
      .def_readonly("detrend", &Analysis::detrend, "str: the curve taken out (maybe a fallback); None without detrend")
      .def_readonly("growth_curve", &Analysis::growth_curve,
                    "dict: the curve's name and fitted parameters; None without detrend")
      .def_readonly("growth_values", &Analysis::growth_values,
                    "float64 (n,): the growth curve at each value of the series; None without detrend")
      .def_readonly("peaks", &Analysis::peaks,
                    "structured array: frequency, period, period_min, period_max, level, statistic, trend, "
                    "reconstructed, p_local, p_family")
      .def_readonly("reconstruction", &Analysis::reconstruction,
                    "float32 (n,): the sum of the rebuilt signals (less the mean); None without reconstruct")
      .def_readonly("exceed", &Analysis::exceed,
                    "float64 (3,): shares of the surrogates' values above the 90, 95, 99 % curves; None uncalibrated")
      .def_readonly("false_peaks", &Analysis::false_peaks,
                    "float64 (3,): mean peaks a surrogate lists at 90, 95, 99 %; None uncalibrated")
      .def_readonly("calibration_reason", &Analysis::calibration_reason,
                    "str: why the calibration asked for could not be made; None otherwise")
      .def_readonly("family_peaks", &Analysis::family_peaks,
                    "int: the listed peaks whose p_family is at most 0.05; None uncalibrated")
      .def_readonly("rho_data", &Analysis::rho_data, "float: the series' lag-1 autocorrelation (red null)")
      .def_readonly("rho1", &Analysis::rho1,
                    "float: the series' own lag-1 autocorrelation, whatever the null")
      .def_readonly("series_exceed99", &Analysis::series_exceed99,
                    "float: the share of the series' own frequencies above the 99 % curve; None uncalibrated")
      .def_readonly("rho_fit", &Analysis::rho_fit, "float: the AR(1) coefficient of the background fit")
      .def_readonly("tau_data", &Analysis::tau_data, "float: -dt/ln(rho_data), 1e16 when rho_data <= 0")
      .def_readonly("tau_fit", &Analysis::tau_fit, "float: -dt/ln(rho_fit), 1e16 when rho_fit <= 0")
      .def_readonly("mean_raw_level", &Analysis::mean_raw_level, "float: the mean of raw")
      .def_readonly("mean_fit_level", &Analysis::mean_fit_level, "float: the mean level of the fitted background")
      .def_readonly("bandwidth", &Analysis::bandwidth, "float: the bandwidth 2W = 2p/(n dt)")
      .def_readonly("statistic", &Analysis::statistic, "str: \"F\" (harmonic assumption) or \"ratio\"")
      .def_readonly("messages", &Analysis::messages, "list of str: what the run reported")
      .def("__repr__", &analysis_repr)
      .def(py::pickle(&analysis_state, &analysis_from_state));

  py::class_<Refused>(m, "Refused",
                      "A series analyse_many(errors=\"collect\") was given and the analysis refused.")
      .def_readonly("index", &Refused::index, "int: the series' place in the list, from 0")
      .def_readonly("reason", &Refused::reason, "str: why the series was refused")
      .def("__bool__", [](const Refused&) { return false; })
      .def("__repr__", [](const Refused& r) {
        return "<varnelo.Refused: series " + std::to_string(r.index) + ": " + r.reason + ">";
      })
      .def(py::pickle([](const Refused& r) { return py::make_tuple(r.index, r.reason); }, &refused_from_state));

  py::class_<Rebuilt>(m, "Reconstruction", "Rebuilt signals; see varnelo.reconstruct for its attributes.")
      .def_readonly("sum", &Rebuilt::sum, "float32 (n,): the rebuilt signals added in the order given")
      .def_readonly("components", &Rebuilt::components, "float32 (s, n): each signal, zero where not rebuilt")
      .def_readonly("rebuilt", &Rebuilt::rebuilt, "bool (s,): whether each frequency was rebuilt")
      .def_readonly("reasons", &Rebuilt::reasons, "list of str: why not, empty where rebuilt")
      .def(py::pickle([](const Rebuilt& r) { return py::make_tuple(r.sum, r.components, r.rebuilt, r.reasons); },
                      &rebuilt_from_state));

  py::class_<Series>(m, "Series", "One series of a data file; see varnelo.read for its attributes.")
      .def_readonly("name", &Series::name, "str: the series' name")
      .def_readonly("number", &Series::number, "int: its place in the file, from 1")
      .def_readonly("values", &Series::values, "float32 (n,): the values")
      .def_readonly("times", &Series::times, "float64 (n,): first + i dt")
      .def_readonly("dt", &Series::dt, "float: the spacing")
      .def_readonly("first", &Series::first, "int: the time of the first value")
      .def_readonly("last", &Series::last, "int: the time of the last value")
      .def_readonly("refusal", &Series::refusal, "str: why the series is not to be analysed; None when it is")
      .def("__repr__", [](const Series& s) {
        return "<varnelo.Series " + std::to_string(s.number) + " '" + s.name + "': " + std::to_string(s.first) + " to " +
               std::to_string(s.last) + ", " + std::to_string(py::len(s.values)) + " values>";
      })
      .def(py::pickle(&series_state, &series_from_state));

  py::class_<SiteChronology>(m, "Chronology", "A site chronology; see varnelo.chronology for its attributes.")
      .def_readonly("years", &SiteChronology::years, "int32 (n,): the years, one apart")
      .def_readonly("values", &SiteChronology::values, "float32 (n,): the chronology in each year")
      .def_readonly("depth", &SiteChronology::depth, "int32 (n,): the series averaged in each year")
      .def_readonly("rbar", &SiteChronology::rbar, "float: mean inter-series correlation (nan when no pair)")
      .def_readonly("eps", &SiteChronology::eps, "float: expressed population signal")
      .def_readonly("mean_depth", &SiteChronology::mean_depth, "float: the n of EPS, the mean sample depth")
      .def_readonly("pairs", &SiteChronology::pairs, "int: the pairs of series in rbar")
      .def_readonly("series_used", &SiteChronology::series_used, "int: the series averaged")
      .def_readonly("ar_orders", &SiteChronology::ar_orders, "int32 (s,): each series' AR order; None unprewhitened")
      .def_readonly("method", &SiteChronology::method, "str: \"robust\" or \"mean\"")
      .def_readonly("how", &SiteChronology::how, "str: how it was built, in words")
      .def("__repr__", [](const SiteChronology& c) -> std::string {
        return "<varnelo.Chronology " + c.method + ", " + std::to_string(py::len(c.values)) + " years, rbar " +
               varnelo::number_text(static_cast<float>(c.rbar)) + ", EPS " + varnelo::number_text(static_cast<float>(c.eps)) + ">";
      });

  m.def("read", &read_file, readDoc, py::arg("path"), py::arg("layout") = "auto", py::kw_only(),
        py::arg("skip") = py::none(), py::arg("columns") = py::none(), py::arg("filler") = py::none(),
        py::arg("multiplier") = py::none(), py::arg("format") = py::none());

  // The analyses take their arguments themselves, so that an unknown
  // keyword raises a short TypeError; help() shows the signature written
  // first in their documentation.
  static const std::string analyseText =
      documented("analyse", with_keywords(kAnalyseLeading), "Analysis", analyseDoc);
  static const std::string manyText =
      documented("analyse_many", with_keywords(kManyLeading), "list of Analysis or Refused", analyseManyDoc);
  static const std::string reconstructText =
      documented("reconstruct", kReconstructParameters, "Reconstruction", reconstructDoc);
  static const std::string chronologyText =
      documented("chronology", kChronologyParameters, "Chronology", chronologyDoc);
  py::options options;
  options.disable_function_signatures();
  m.def("chronology", &chronology, chronologyText.c_str());
  m.def("analyse", &analyse, analyseText.c_str());
  m.def("analyse_many", &analyse_many, manyText.c_str());
  m.def("reconstruct", &reconstruct, reconstructText.c_str());
  m.def("_analyse_block", &analyse_chunk, "One chunk of analyse_many(client=...); see _analyse_chunk.");
  py::exec(kChunkFunction, m.attr("__dict__"));
}
