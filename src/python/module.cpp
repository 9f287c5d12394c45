// The Python module `varnelo`: numpy arrays and keyword arguments in, the
// analysis library's runs, numpy arrays and result objects out.
//
// Python reports a refused argument by an exception: the binding raises
// pybind11's exceptions (TypeError, ValueError, OSError), always with the
// interpreter lock held, and never lets one cross the analysis.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "analysis/calibration.hpp"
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

// --- Values in ---------------------------------------------------------

// A series or list of frequencies as float32 values. Integers (and
// unsigned ones) are converted as numpy converts them; other kinds of
// array (bool, complex, objects, strings) raise TypeError, and anything
// but one dimension ValueError.
std::vector<float> float_values(const py::handle& object, const char* what) {
  const py::module_ numpy = py::module_::import("numpy");
  // A ragged list raises numpy's own ValueError here.
  const py::array any = numpy.attr("asarray")(object);
  const char kind = any.dtype().kind();
  if (kind != 'f' && kind != 'i' && kind != 'u') {
    throw py::type_error(std::string(what) + " must be real numbers, not an array of dtype " +
                         std::string(py::str(any.dtype())));
  }
  if (any.ndim() != 1) {
    throw py::value_error(std::string(what) + " must be one-dimensional, not of shape " +
                          std::string(py::str(py::tuple(any.attr("shape")))));
  }
  const auto values = py::array_t<float, py::array::c_style | py::array::forcecast>::ensure(any);
  if (!values) throw py::type_error(std::string(what) + " cannot be taken as float32 numbers");
  const float* data = values.data();
  const auto n = static_cast<std::size_t>(values.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (!std::isfinite(data[i])) {
      throw py::value_error(std::string(what) + " must be finite: element " + std::to_string(i) + " is " +
                            std::string(py::str(py::float_(static_cast<double>(data[i])))) +
                            " as a float32 number");
    }
  }
  return std::vector<float>(data, data + n);
}

// The spacing as the analysis takes it: a positive finite float32.
float spacing(double dt) {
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

template <class E>
E word_choice(std::span<const ChoiceWord> words, const std::string& word, const char* name) {
  E e{};
  from_code(word_code(words, word, name), e);
  return e;
}

// The keyword arguments of an analysis, as given; each starts at the
// keyword's default, the command line's.
struct Keywords {
  std::int32_t resolution = 2;
  std::int32_t tapers = 3;
  std::string null = "red";
  std::string background = "robust";
  std::string fit = "log";
  std::string signal = "both";
  std::string estimate = "adaptive";
  std::string normalise = "none";
  py::object reshape = py::int_(95);
  py::object band = py::none();
  std::string detrend = "none";
  py::object splineLength = py::none();
  std::string index = "ratio";
  std::int32_t pad = 1;
  std::string concentrations = "asymptotic";
  bool jackknife = false;
  std::int32_t calibrate = 0;
  std::uint64_t seed = defaultCalibrationSeed;
};

// A keyword's name fixed at compile time, so that the name and the member
// it fills stand in one entry of the table below.
template <std::size_t N>
struct KeywordName {
  char text[N];
  constexpr KeywordName(const char (&name)[N]) { std::copy_n(name, N, text); }  // NOLINT: implicit by design
};

template <class M>
struct MemberType;
template <class T>
struct MemberType<T Keywords::*> {
  using type = T;
};

// One keyword: its Python name and the member of Keywords that takes it;
// its default is that member's start value.
template <KeywordName Name, auto Member>
struct Keyword {
  using Type = typename MemberType<decltype(Member)>::type;
  static py::arg_v arg(const Keywords& start) { return py::arg(Name.text) = start.*Member; }
  static void set(Keywords& k, Type value) { k.*Member = std::move(value); }
};

// The keywords of a call, in order: they make the call's pybind11
// arguments and fill its Keywords.
template <class... K>
struct KeywordTable {
  // The arguments of the keywords, with their defaults.
  static auto args() {
    const Keywords start;
    return std::make_tuple(K::arg(start)...);
  }
  // `body(leading..., keywords)` as a function of the leading arguments and
  // one parameter per keyword, the form pybind11 binds.
  template <class... Leading, class Body>
  static auto bind(Body body) {
    return [body](Leading... leading, typename K::Type... values) {
      Keywords k;
      (K::set(k, std::move(values)), ...);
      return body(std::forward<Leading>(leading)..., k);
    };
  }
};

// The keywords of analyse and analyse_many.
using AnalysisKeywords =
    KeywordTable<Keyword<"resolution", &Keywords::resolution>, Keyword<"tapers", &Keywords::tapers>,
                 Keyword<"null", &Keywords::null>, Keyword<"background", &Keywords::background>,
                 Keyword<"fit", &Keywords::fit>, Keyword<"signal", &Keywords::signal>,
                 Keyword<"estimate", &Keywords::estimate>, Keyword<"normalise", &Keywords::normalise>,
                 Keyword<"reshape", &Keywords::reshape>, Keyword<"band", &Keywords::band>,
                 Keyword<"detrend", &Keywords::detrend>, Keyword<"spline_length", &Keywords::splineLength>,
                 Keyword<"index", &Keywords::index>, Keyword<"pad", &Keywords::pad>,
                 Keyword<"concentrations", &Keywords::concentrations>, Keyword<"jackknife", &Keywords::jackknife>,
                 Keyword<"calibrate", &Keywords::calibrate>, Keyword<"seed", &Keywords::seed>>;

// The reshaping level `level` (a percentage), None or "off".
void take_reshape(const py::object& level, SettingsChoice& c) {
  if (py::isinstance<py::int_>(level) && !py::isinstance<py::bool_>(level) && level.cast<long long>() == 95) return;
  if (level.is_none() || (py::isinstance<py::str>(level) && level.cast<std::string>() == "off")) {
    c.reshaping = false;
    return;
  }
  if (py::isinstance<py::str>(level) || py::isinstance<py::bool_>(level) ||
      !(py::isinstance<py::int_>(level) || py::isinstance<py::float_>(level))) {
    throw py::type_error("reshape must be a percentage (50, 90, 95, 99, 99.5, 99.9), None or \"off\"");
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

// The band (fmin, fmax), or None.
void take_band(const py::object& band, SettingsChoice& c) {
  if (band.is_none()) return;
  if (!py::isinstance<py::sequence>(band) || py::isinstance<py::str>(band) || py::len(band) != 2) {
    throw py::type_error("band must be a pair (fmin, fmax) or None");
  }
  const py::sequence pair = band.cast<py::sequence>();
  double limits[2] = {0.0, 0.0};
  for (std::size_t j = 0; j < 2; ++j) {
    const py::object v = pair[j];
    if (!(py::isinstance<py::float_>(v) || py::isinstance<py::int_>(v)) || py::isinstance<py::bool_>(v)) {
      throw py::type_error("band must be a pair of numbers (fmin, fmax)");
    }
    limits[j] = v.cast<double>();
  }
  if (!std::isfinite(limits[0]) || !std::isfinite(limits[1])) throw py::value_error("band: the limits must be finite");
  c.fmin = static_cast<float>(limits[0]);
  c.fmax = static_cast<float>(limits[1]);
}

// The settings the keywords choose, checked as the command line checks its
// options; ValueError with the reason when one is refused.
SettingsChoice settings_choice(const Keywords& k) {
  // A keyword left at its default leaves its setting unchosen, as an
  // option not given on the command line does.
  const Keywords start;
  SettingsChoice c;
  if (k.resolution != start.resolution) c.resolution = k.resolution;
  if (k.tapers != start.tapers) c.tapers = k.tapers;
  const auto nullHypothesis = word_choice<NullHypothesis>(nullWords, k.null, "null");
  const auto background = word_choice<BackgroundEstimation>(backgroundWords, k.background, "background");
  const auto fit = word_choice<FitKind>(fitWords, k.fit, "fit");
  const auto signal = word_choice<SignalAssumption>(signalWords, k.signal, "signal");
  const auto estimate = word_choice<EstimateKind>(estimateWords, k.estimate, "estimate");
  const auto normalise = word_choice<Normalisation>(normalisationWords, k.normalise, "normalise");
  if (k.null != start.null) c.nullHypothesis = nullHypothesis;
  if (k.background != start.background) c.backgroundEstimation = background;
  if (k.fit != start.fit) c.redNoiseFit = fit;
  if (k.signal != start.signal) c.signalAssumption = signal;
  if (k.estimate != start.estimate) c.estimateKind = estimate;
  if (k.normalise != start.normalise) c.normalization = normalise;
  take_reshape(k.reshape, c);
  take_band(k.band, c);
  if (k.pad != start.pad) c.pad = k.pad;
  const auto concentrations =
      static_cast<Concentrations>(word_code(concentrationWords, k.concentrations, "concentrations"));
  if (k.concentrations != start.concentrations) c.concentrations = concentrations;
  c.jackknife = k.jackknife;
  c.detrend.curve = static_cast<DetrendCurve>(word_code(detrendWords, k.detrend, "detrend"));
  c.detrend.index = static_cast<IndexKind>(word_code(indexWords, k.index, "index"));
  // As on the command line, an index needs a curve to be taken against.
  if (k.index != start.index && c.detrend.curve == DetrendCurve::none) {
    throw py::value_error("index needs detrend=\"mean\", \"linear\", \"negexp\" or \"spline\"");
  }
  if (!k.splineLength.is_none()) {
    if (c.detrend.curve != DetrendCurve::spline) throw py::value_error("spline_length needs detrend=\"spline\"");
    if (!(py::isinstance<py::float_>(k.splineLength) || py::isinstance<py::int_>(k.splineLength)) ||
        py::isinstance<py::bool_>(k.splineLength)) {
      throw py::type_error("spline_length must be a number or None");
    }
    // Taken as float32, as the command line reads it.
    const auto length = static_cast<float>(k.splineLength.cast<double>());
    if (!(std::isfinite(length) && length > 0.0f)) throw py::value_error("spline_length must be a positive number");
    c.detrend.splineLength = static_cast<double>(length);
  }
  if (k.calibrate < 0 || k.calibrate > 100000) throw py::value_error("calibrate: between 0 and 100000 surrogates");
  const std::string problem = check_choice(c, keywordVoice);
  if (!problem.empty()) throw py::value_error(problem);
  return c;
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
  py::object peaks;
  py::object exceed = py::none(), false_peaks = py::none(), calibration_reason = py::none();
  py::object family_peaks = py::none();
  float rho_data = 0.0f, rho_fit = 0.0f, tau_data = 0.0f, tau_fit = 0.0f;
  float mean_raw_level = 0.0f, mean_fit_level = 0.0f, bandwidth = 0.0f;
  std::string statistic;
  std::vector<std::string> messages;
};

// The dtype of the peaks array.
py::dtype peak_dtype() {
  py::list fields;
  for (const char* name : {"frequency", "period", "level", "statistic"}) fields.append(py::make_tuple(name, "<f4"));
  fields.append(py::make_tuple("trend", "?"));
  fields.append(py::make_tuple("p_local", "<f4"));
  fields.append(py::make_tuple("p_family", "<f4"));
  return py::dtype::from_args(fields);
}

// The record of one peak in the peaks array, packed as its dtype lays it.
#pragma pack(push, 1)
struct PeakRecord {
  float frequency, period, level, statistic;
  bool trend;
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
    rows[p] = PeakRecord{k.frequency, k.trend ? nan : 1.0f / k.frequency, k.level, k.statistic, k.trend,
                         calibrated ? k.pLocal : nan, calibrated ? k.pFamily : nan};
  }
  r.peaks = peaks;
  if (out.calibration.asked) {
    const OutcomeCalibration& cal = out.calibration;
    if (calibrated) {
      r.exceed = array_of(std::vector<double>(cal.exceed.begin(), cal.exceed.end()));
      r.false_peaks = array_of(std::vector<double>(cal.falsePeaks.begin(), cal.falsePeaks.end()));
      r.family_peaks = py::int_(cal.familyPeaks);
    } else {
      r.calibration_reason = py::str(cal.reason);
    }
  }
  return r;
}

// What the module asks of a series' run: the calibration with the stream
// that the series would have as the `seriesNumber`th of a file.
OutcomeRequest module_request(const Keywords& k, std::int32_t seriesNumber) {
  OutcomeRequest request;
  request.surrogates = k.calibrate;
  request.streamSeed = series_stream_seed(k.seed, 1, seriesNumber);
  return request;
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

// --- The functions -----------------------------------------------------

// Runs `work` without the interpreter lock.
template <class Work>
void unlocked(Work&& work) {
  const py::gil_scoped_release release;
  work();
}

Analysis analyse(const py::object& values, double dt, const Keywords& k) {
  const std::vector<float> v = float_values(values, "values");
  const float step = spacing(dt);
  const SettingsChoice choice = settings_choice(k);
  const OutcomeRequest request = module_request(k, 1);
  LentRecords records = lend_records(RecordsNeed{false, k.calibrate > 0});
  SeriesOutcome out;
  unlocked([&] { out = analyse_series(v, step, "", choice, request, *records); });
  if (!out.analysed) throw py::value_error(out.reason);
  return to_python(out);
}

std::vector<Analysis> analyse_many(const py::sequence& series, double dt, const py::object& jobs, const Keywords& k) {
  std::vector<std::vector<float>> all;
  for (std::size_t i = 0; i < series.size(); ++i) {
    all.push_back(float_values(series[i], ("series " + std::to_string(i)).c_str()));
  }
  const float step = spacing(dt);
  const SettingsChoice choice = settings_choice(k);
  std::size_t workers = std::max<std::size_t>(1, std::thread::hardware_concurrency());
  if (!jobs.is_none()) {
    if (!py::isinstance<py::int_>(jobs) || py::isinstance<py::bool_>(jobs)) {
      throw py::type_error("jobs must be an int or None");
    }
    const auto j = jobs.cast<long long>();
    if (j < 1 || j > 1024) throw py::value_error("jobs: between 1 and 1024 series at the same time");
    workers = static_cast<std::size_t>(j);
  }
  workers = std::max<std::size_t>(1, std::min(workers, all.size()));
  std::vector<LentRecords> records;
  for (std::size_t w = 0; w < workers; ++w) records.push_back(lend_records(RecordsNeed{false, k.calibrate > 0}));
  std::vector<SeriesOutcome> outs(all.size());
  unlocked([&] {
    // Each worker takes the next series not taken; results stay in order.
    std::atomic<std::size_t> next{0};
    auto work = [&](std::size_t w) {
      for (std::size_t i = next++; i < all.size(); i = next++) {
        outs[i] = analyse_series(all[i], step, "", choice, module_request(k, static_cast<std::int32_t>(i + 1)),
                                 *records[w]);
      }
    };
    std::vector<std::thread> threads;
    for (std::size_t w = 1; w < workers; ++w) threads.emplace_back(work, w);
    work(0);
    for (std::thread& t : threads) t.join();
  });
  std::vector<Analysis> results;
  for (std::size_t i = 0; i < outs.size(); ++i) {
    if (!outs[i].analysed) throw py::value_error("series " + std::to_string(i) + ": " + outs[i].reason);
    results.push_back(to_python(outs[i]));
  }
  return results;
}

// The constraint words and their numbers.
constexpr ChoiceWord kConstraintWords[] = {{"misfit", 0}, {"norm", 1}, {"slope", 2}, {"roughness", 3}};

Rebuilt reconstruct(const py::object& values, const py::object& frequencies, double dt, const std::string& constraint,
                    std::int32_t resolution, std::int32_t tapers) {
  const std::vector<float> v = float_values(values, "values");
  const std::vector<float> f = float_values(frequencies, "frequencies");
  const float step = spacing(dt);
  const std::int32_t code = word_code(kConstraintWords, constraint, "constraint");
  SettingsChoice choice;
  choice.resolution = resolution;
  choice.tapers = tapers;
  const std::string problem = check_choice(choice, keywordVoice);
  if (!problem.empty()) throw py::value_error(problem);
  LentRecords records = lend_records(RecordsNeed{true, false});
  ReconstructionOut out;
  unlocked([&] { out = reconstruct_values(v, step, f, code, choice, *records); });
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

std::vector<Series> read_file(const py::object& path, const std::string& layout, const std::optional<std::int32_t>& skip,
                         const std::optional<std::int32_t>& columns, const std::optional<std::string>& filler,
                         const std::optional<double>& multiplier, const std::optional<std::string>& format) {
  const std::string file = py::str(py::module_::import("os").attr("fspath")(path));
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

// A result's repr: its class and its sizes.
std::string analysis_repr(const Analysis& a) {
  return "<varnelo.Analysis: " + std::to_string(py::len(a.frequency)) + " frequencies, " +
         std::to_string(py::len(a.peaks)) + " peaks>";
}

}  // namespace
}  // namespace varnelo::python

PYBIND11_MODULE(varnelo, m) {
  using namespace varnelo::python;
  m.doc() = moduleDoc;

  py::class_<Analysis>(m, "Analysis", "The analysis of one series; see varnelo.analyse for its attributes.")
      .def_readonly("frequency", &Analysis::frequency)
      .def_readonly("period", &Analysis::period)
      .def_readonly("raw", &Analysis::raw)
      .def_readonly("background", &Analysis::background)
      .def_readonly("levels", &Analysis::levels)
      .def_readonly("median", &Analysis::median)
      .def_readonly("reshaped", &Analysis::reshaped)
      .def_readonly("harmonic", &Analysis::harmonic)
      .def_readonly("f", &Analysis::f)
      .def_readonly("f_levels", &Analysis::f_levels)
      .def_readonly("lower95", &Analysis::lower95)
      .def_readonly("upper95", &Analysis::upper95)
      .def_readonly("detrend", &Analysis::detrend)
      .def_readonly("growth_curve", &Analysis::growth_curve)
      .def_readonly("peaks", &Analysis::peaks)
      .def_readonly("exceed", &Analysis::exceed)
      .def_readonly("false_peaks", &Analysis::false_peaks)
      .def_readonly("family_peaks", &Analysis::family_peaks)
      .def_readonly("calibration_reason", &Analysis::calibration_reason)
      .def_readonly("rho_data", &Analysis::rho_data)
      .def_readonly("rho_fit", &Analysis::rho_fit)
      .def_readonly("tau_data", &Analysis::tau_data)
      .def_readonly("tau_fit", &Analysis::tau_fit)
      .def_readonly("mean_raw_level", &Analysis::mean_raw_level)
      .def_readonly("mean_fit_level", &Analysis::mean_fit_level)
      .def_readonly("bandwidth", &Analysis::bandwidth)
      .def_readonly("statistic", &Analysis::statistic)
      .def_readonly("messages", &Analysis::messages)
      .def("__repr__", &analysis_repr);

  py::class_<Rebuilt>(m, "Reconstruction", "Rebuilt signals; see varnelo.reconstruct for its attributes.")
      .def_readonly("sum", &Rebuilt::sum)
      .def_readonly("components", &Rebuilt::components)
      .def_readonly("rebuilt", &Rebuilt::rebuilt)
      .def_readonly("reasons", &Rebuilt::reasons);

  py::class_<Series>(m, "Series", "One series of a data file; see varnelo.read for its attributes.")
      .def_readonly("name", &Series::name)
      .def_readonly("number", &Series::number)
      .def_readonly("values", &Series::values)
      .def_readonly("times", &Series::times)
      .def_readonly("dt", &Series::dt)
      .def_readonly("first", &Series::first)
      .def_readonly("last", &Series::last)
      .def_readonly("refusal", &Series::refusal)
      .def("__repr__", [](const Series& s) {
        return "<varnelo.Series " + std::to_string(s.number) + " '" + s.name + "': " + std::to_string(s.first) + " to " +
               std::to_string(s.last) + ", " + std::to_string(py::len(s.values)) + " values>";
      });

  m.def("read", &read_file, readDoc, py::arg("path"), py::arg("layout") = "auto", py::kw_only(),
        py::arg("skip") = py::none(), py::arg("columns") = py::none(), py::arg("filler") = py::none(),
        py::arg("multiplier") = py::none(), py::arg("format") = py::none());

  std::apply(
      [&m](auto... keyword) {
        m.def("analyse", AnalysisKeywords::bind<const py::object&, double>(&analyse), analyseDoc, py::arg("values"),
              py::arg("dt") = 1.0, py::kw_only(), keyword...);
        m.def("analyse_many", AnalysisKeywords::bind<const py::sequence&, double, const py::object&>(&analyse_many),
              analyseManyDoc, py::arg("series"), py::arg("dt") = 1.0, py::kw_only(), py::arg("jobs") = py::none(),
              keyword...);
      },
      AnalysisKeywords::args());

  m.def("reconstruct", &reconstruct, reconstructDoc, py::arg("values"), py::arg("frequencies"), py::arg("dt") = 1.0,
        py::kw_only(), py::arg("constraint") = "misfit", py::arg("resolution") = 2, py::arg("tapers") = 3);
}
