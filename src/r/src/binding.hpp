// What the package's functions share: the settings an R call chose, its
// values taken as the analysis takes them, the records kept between calls,
// the runs that R's interrupt can stop, and the outcome as R values.
#pragma once

#include <Rcpp.h>

#include <atomic>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "analysis/cancellable_run.hpp"
#include "analysis/series_outcome.hpp"
#include "analysis/settings_choice.hpp"

namespace varnelo::r {

// The settings named in `given` (only the arguments the caller gave, by
// their R names) into `choice`; the first one refused, in R's words, or
// empty.
std::string take_settings(const Rcpp::List& given, SettingsChoice& choice);

// What a series' run asks beyond the spectrum, from the same arguments,
// for the series at place `seriesNumber` (from 1) of a file; the first
// argument refused, or empty.
std::string take_request(const Rcpp::List& given, std::int32_t seriesNumber, OutcomeRequest& request);

// `x` as the float32 values the analysis takes, or why not (an NA, an
// infinite value, one beyond float32), naming `what` and the element from 1.
std::string take_values(const Rcpp::NumericVector& x, const std::string& what, std::vector<float>& values);

// The records a call's worker `worker` (from 0) runs on, made on first use
// and kept for later calls, with the reconstruction and calibration
// records when asked for. Called on R's thread only.
SeriesRecords& kept_records(std::size_t worker, bool reconstruction, bool calibration);

// Runs `work(cancel)` on a thread of its own while R's thread waits and,
// every 50 ms, asks R whether the user interrupted; if so the cancel flag
// is raised and the work waited for. False when interrupted. `work`
// touches no R object.
bool user_interrupted();
template <class Work>
bool run_interruptible(Work&& work) {
  return run_cancellable(std::forward<Work>(work), [] { return user_interrupted(); });
}

// A list of equal-length columns as an R data frame.
Rcpp::List data_frame(Rcpp::List columns);

// The spectrum of an outcome as a data frame, one row per frequency.
Rcpp::List spectrum_frame(const SeriesOutcome& out);

// The peaks of outcomes as one data frame; with `labels`, a first column
// `series` gives each peak's series.
Rcpp::List peaks_frame(const std::vector<const SeriesOutcome*>& outs, const Rcpp::CharacterVector* labels);

// The summary values of outcomes as one data frame, a row per outcome
// (`counts` the values of each series): the calibration's columns when
// `calibrated`, the curve's when `detrended`.
Rcpp::List summary_frame(const std::vector<const SeriesOutcome*>& outs, const std::vector<std::int32_t>& counts,
                         bool calibrated, bool detrended);

// The calibration of an outcome (NULL when none was asked for), and the
// growth curve with its value at each value of the series (NULL without one).
SEXP calibration_list(const SeriesOutcome& out);
SEXP growth_list(const SeriesOutcome& out);

}  // namespace varnelo::r
