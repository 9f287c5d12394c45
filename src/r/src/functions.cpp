// The package's compiled functions, called by the R functions of R/ once
// those have checked the arguments' types: each returns its result as a
// list, or a list whose `error` says why there is none, which the R side
// turns into stop().
#include <Rcpp.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "analysis/chronology.hpp"
#include "analysis/frequency_reconstruction.hpp"
#include "binding.hpp"
#include "input/whole_file.hpp"
#include "records/reader_tables.hpp"

using namespace varnelo;
using namespace varnelo::r;

namespace {

Rcpp::List failure(const std::string& reason) { return Rcpp::List::create(Rcpp::Named("error") = reason); }

// How the package names itself and its arguments in the lines of a reading.
constexpr ReadingVoice kReadVoice{"read_series", "layout = ", "", " = "};

Rcpp::List interrupted() { return failure("interrupted by the user"); }

}  // namespace

// The analysis of one series (see analyse() in R/analyse.R).
// [[Rcpp::export(name = ".analyse")]]
Rcpp::List analyse_one(Rcpp::NumericVector x, double dt, Rcpp::List given) {
  std::vector<float> values;
  std::string problem = take_values(x, "x", values);
  if (!problem.empty()) return failure(problem);
  SettingsChoice choice;
  problem = take_settings(given, choice);
  OutcomeRequest request;
  if (problem.empty()) problem = take_request(given, 1, request);
  if (!problem.empty()) return failure(problem);
  const auto step = static_cast<float>(dt);
  SeriesRecords& records = kept_records(0, request.reconstructLevel != 0, request.surrogates > 0);
  SeriesOutcome out;
  // Only a calibration reads the cancel flag (between surrogates), so only
  // a calibration runs on a thread of its own that R's interrupt can stop;
  // any other run is made on R's thread (a thread started per call, with
  // its fresh stack and allocation arena, costs about a third of a run at
  // N = 32768).
  if (request.surrogates == 0) {
    out = analyse_series(values, step, "", choice, request, records);
  } else if (!run_interruptible([&](const std::atomic<bool>& cancel) {
               request.cancel = &cancel;
               out = analyse_series(values, step, "", choice, request, records);
             })) {
    return interrupted();
  }
  if (!out.analysed) return failure(out.reason);
  const std::vector<const SeriesOutcome*> one{&out};
  Rcpp::List result;
  result["spectrum"] = spectrum_frame(out);
  result["peaks"] = peaks_frame(one, nullptr);
  result["summary"] = summary_frame(one, {static_cast<std::int32_t>(values.size())}, request.surrogates > 0, out.detrendAsked != DetrendCurve::none);
  result["statistic"] = out.fStatistic ? "F" : "ratio";
  result["bandwidth"] = static_cast<double>(out.settings.bandwidth);
  result["tau_data"] = static_cast<double>(out.spectrum.tauData);
  result["calibration"] = calibration_list(out);
  result["growth"] = growth_list(out);
  result["reconstruction"] = out.reconstructed
                                 ? Rcpp::NumericVector(out.reconstruction.begin(), out.reconstruction.end())
                                 : Rcpp::NumericVector();
  result["messages"] = Rcpp::wrap(out.messages);
  result["warnings"] = Rcpp::wrap(out.warnings);
  return result;
}

// Every series of `series` (a list of numeric vectors) on `jobs` workers,
// each taking the next series not taken; the summary and the peaks of all
// of them, in the order given (see analyse_rwl() in R/analyse_rwl.R).
// [[Rcpp::export(name = ".analyse_many")]]
Rcpp::List analyse_many(Rcpp::List series, Rcpp::CharacterVector labels, double dt, Rcpp::List given, int jobs) {
  SettingsChoice choice;
  std::string problem = take_settings(given, choice);
  const auto count = static_cast<std::size_t>(series.size());
  std::vector<OutcomeRequest> requests(count);
  for (std::size_t i = 0; i < count && problem.empty(); ++i) {
    problem = take_request(given, static_cast<std::int32_t>(i + 1), requests[i]);
  }
  if (!problem.empty()) return failure(problem);
  std::vector<std::vector<float>> values(count);
  for (std::size_t i = 0; i < count; ++i) {
    problem = take_values(Rcpp::as<Rcpp::NumericVector>(series[static_cast<R_xlen_t>(i)]), std::string(labels[static_cast<R_xlen_t>(i)]), values[i]);
    if (!problem.empty()) return failure(problem);
  }
  const std::size_t workers = std::max<std::size_t>(1, std::min(static_cast<std::size_t>(jobs), count));
  std::vector<SeriesRecords*> records;
  const bool rebuild = count > 0 && requests.front().reconstructLevel != 0;
  const bool calibrate = count > 0 && requests.front().surrogates > 0;
  for (std::size_t w = 0; w < workers; ++w) records.push_back(&kept_records(w, rebuild, calibrate));
  const auto step = static_cast<float>(dt);
  std::vector<SeriesOutcome> outs(count);
  const bool finished = run_interruptible([&](const std::atomic<bool>& cancel) {
    std::atomic<std::size_t> next{0};
    auto work = [&](std::size_t w) {
      for (std::size_t i = next++; i < count && !cancel; i = next++) {
        requests[i].cancel = &cancel;
        outs[i] = analyse_series(values[i], step, "", choice, requests[i], *records[w]);
        // The tables read the peaks and the scalars only.
        outs[i].release_curves();
      }
    };
    std::vector<std::thread> threads;
    for (std::size_t w = 1; w < workers; ++w) threads.emplace_back(work, w);
    work(0);
    for (std::thread& t : threads) t.join();
  });
  if (!finished) return interrupted();
  std::vector<const SeriesOutcome*> all;
  std::vector<std::int32_t> counts;
  Rcpp::List warnings;
  for (std::size_t i = 0; i < count; ++i) {
    all.push_back(&outs[i]);
    counts.push_back(static_cast<std::int32_t>(values[i].size()));
    for (const std::string& w : outs[i].warnings) {
      warnings.push_back(std::string(labels[static_cast<R_xlen_t>(i)]) + ": " + w);
    }
  }
  Rcpp::List result;
  result["summary"] = summary_frame(all, counts, calibrate, choice.detrend.curve != DetrendCurve::none);
  result["peaks"] = peaks_frame(all, &labels);
  result["warnings"] = warnings;
  return result;
}

// The signals at `frequencies` of `x` rebuilt (see reconstruct() in
// R/reconstruct.R); `constraint` 0 is the minimum-misfit blend, 1..3 one
// constraint.
// [[Rcpp::export(name = ".reconstruct")]]
Rcpp::List reconstruct_frequencies(Rcpp::NumericVector x, Rcpp::NumericVector frequencies, double dt,
                                   int constraint, Rcpp::List given) {
  std::vector<float> values;
  std::vector<float> f;
  std::string problem = take_values(x, "x", values);
  if (problem.empty()) problem = take_values(frequencies, "frequencies", f);
  SettingsChoice choice;
  if (problem.empty()) problem = take_settings(given, choice);
  if (!problem.empty()) return failure(problem);
  const auto step = static_cast<float>(dt);
  // Each frequency within 0 < f <= the Nyquist frequency 0.5/dt (float32).
  const float nyquist = 0.5f / step;
  for (std::size_t i = 0; i < f.size(); ++i) {
    if (!(f[i] > 0.0f && f[i] <= nyquist)) {
      return failure("frequencies: element " + std::to_string(i + 1) + " is " + number_text(f[i]) +
                     ", outside 0 < f <= the Nyquist frequency 0.5/dt = " + number_text(nyquist));
    }
  }
  SeriesRecords& records = kept_records(0, true, false);
  // The reconstruction reads no cancel flag: it runs on R's thread.
  const ReconstructionOut out = reconstruct_values(values, step, f, constraint, choice, records);
  if (!out.reason.empty()) return failure(out.reason);
  const auto n = static_cast<int>(values.size());
  const auto s = static_cast<int>(f.size());
  // One column per frequency, one row per value.
  Rcpp::NumericMatrix components(n, s);
  for (int j = 0; j < s; ++j) {
    for (int i = 0; i < n; ++i) {
      components(i, j) = static_cast<double>(out.components[static_cast<std::size_t>(j) * values.size() +
                                                            static_cast<std::size_t>(i)]);
    }
  }
  Rcpp::LogicalVector rebuilt(s);
  for (int j = 0; j < s; ++j) rebuilt[j] = out.rebuilt[static_cast<std::size_t>(j)];
  return Rcpp::List::create(Rcpp::Named("sum") = Rcpp::NumericVector(out.sum.begin(), out.sum.end()),
                            Rcpp::Named("components") = components, Rcpp::Named("rebuilt") = rebuilt,
                            Rcpp::Named("reasons") = Rcpp::wrap(out.reasons));
}

// Every series of the file `path` read with `layout` and the reader's
// answers (each an empty vector when not given); see read_series() in
// R/read_series.R.
// [[Rcpp::export(name = ".read")]]
Rcpp::List read_file(std::string path, std::string layout, Rcpp::IntegerVector skip, Rcpp::IntegerVector columns,
                     Rcpp::CharacterVector filler, Rcpp::NumericVector multiplier, Rcpp::CharacterVector format) {
  const std::optional<std::int32_t> number = parse_layout(layout);
  if (!number) {
    return failure("layout: \"" + layout +
                   "\" is not auto, 1..7, ring-widths, chronology, single, two-columns, columns, monthly, rows, "
                   "heidelberg nor csv");
  }
  ReaderAnswers answers;
  if (skip.size() > 0) answers.skip = skip[0];
  if (columns.size() > 0) answers.columns = columns[0];
  if (filler.size() > 0) answers.filler = std::string(filler[0]);
  if (multiplier.size() > 0) answers.multiplier = static_cast<float>(multiplier[0]);
  if (format.size() > 0) answers.format = std::string(format[0]);
  const std::string problem = check_answers(*number, answers, kReadVoice);
  if (!problem.empty()) return failure(problem);
  std::error_code e;
  if (std::filesystem::is_directory(path, e)) return failure("read_series: " + path + " is a folder");
  auto store = std::make_unique_for_overwrite<SeriesStore>();
  auto tables = std::make_unique_for_overwrite<ReaderTables>();
  std::vector<FileSeries> series;
  std::vector<std::string> messages;
  const ReadOutcome outcome = read_whole_file(path, *number, answers, *store, *tables, series, messages, nullptr,
                                              kReadVoice);
  std::string joined;
  for (const std::string& m : messages) joined += (joined.empty() ? "" : "\n") + m;
  switch (outcome) {
    case ReadOutcome::cannot_open:
    case ReadOutcome::stopped:
    case ReadOutcome::unplaced: return failure(joined);
    case ReadOutcome::no_series:
      return failure("read_series: no series found in " + path + " read as layout " + layout_name(*number) +
                     (joined.empty() ? "" : "\n" + joined));
    case ReadOutcome::read: break;
  }
  Rcpp::List all;
  for (const FileSeries& s : series) {
    all.push_back(Rcpp::List::create(
        Rcpp::Named("name") = s.name, Rcpp::Named("number") = s.number, Rcpp::Named("first") = s.first,
        Rcpp::Named("last") = s.last, Rcpp::Named("dt") = static_cast<double>(s.dt),
        Rcpp::Named("values") = Rcpp::NumericVector(s.values.begin(), s.values.end()),
        Rcpp::Named("refusal") = s.refusal));
  }
  return Rcpp::List::create(Rcpp::Named("series") = all, Rcpp::Named("warnings") = Rcpp::wrap(messages));
}

// The site chronology of the series of a ring-width data frame (see
// chronology() in R/chronology.R): each series a list(first, values), the
// detrending among `given`.
// [[Rcpp::export(name = ".chronology")]]
Rcpp::List chronology_of(Rcpp::List series, Rcpp::CharacterVector labels, std::string method, int minDepth,
                         bool prewhiten, Rcpp::List given) {
  SettingsChoice choice;
  const std::string problem = take_settings(given, choice);
  if (!problem.empty()) return failure(problem);
  if (minDepth < 1) return failure("min_depth must be at least 1");
  ChronologyChoice chosen;
  chosen.method = method == "mean" ? ChronologyMethod::mean : ChronologyMethod::robust;
  chosen.minDepth = minDepth;
  chosen.prewhiten = prewhiten;
  std::vector<std::vector<float>> values(static_cast<std::size_t>(series.size()));
  std::vector<YearSeries> years;
  for (R_xlen_t j = 0; j < series.size(); ++j) {
    const auto one = Rcpp::as<Rcpp::List>(series[j]);
    const std::string label = Rcpp::as<std::string>(labels[j]);
    const Rcpp::NumericVector x = one["values"];
    const std::string taken = take_values(x, label, values[static_cast<std::size_t>(j)]);
    if (!taken.empty()) return failure(taken);
    years.push_back(YearSeries{static_cast<std::int32_t>(Rcpp::as<double>(one["first"])),
                               std::span<const float>(values[static_cast<std::size_t>(j)])});
  }
  const Chronology c = site_chronology(years, choice.detrend, chosen);
  std::vector<std::string> warnings;
  for (std::size_t k = 0; k < c.leftOut.size(); ++k) {
    warnings.push_back(Rcpp::as<std::string>(labels[static_cast<R_xlen_t>(c.leftOut[k])]) +
                       " left out of the chronology: " + c.leftOutReasons[k]);
  }
  if (!c.built) return failure("no chronology: " + c.reason);
  return Rcpp::List::create(
      Rcpp::Named("first") = c.first, Rcpp::Named("values") = Rcpp::NumericVector(c.values.begin(), c.values.end()),
      Rcpp::Named("depth") = Rcpp::IntegerVector(c.depth.begin(), c.depth.end()), Rcpp::Named("rbar") = c.rbar,
      Rcpp::Named("eps") = c.eps, Rcpp::Named("pairs") = c.rbarPairs, Rcpp::Named("how") = c.how,
      Rcpp::Named("warnings") = Rcpp::wrap(warnings));
}

// `x` rounded to float32 numbers, as the analysis takes them.
// [[Rcpp::export(name = ".float32")]]
Rcpp::NumericVector float32_of(Rcpp::NumericVector x) {
  Rcpp::NumericVector out(x.size());
  for (R_xlen_t i = 0; i < x.size(); ++i) out[i] = static_cast<double>(static_cast<float>(x[i]));
  return out;
}
