// The chronology of a site: the year-by-year mean or Tukey biweight robust
// mean of its (detrended) annual series, with the sample depth, the mean
// inter-series correlation rbar and the expressed population signal EPS.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "analysis/settings_choice.hpp"

namespace varnelo {

// One annual series: value i (from 0) belongs to the year first + i.
struct YearSeries {
  std::int32_t first = 0;
  std::span<const float> values;
};

enum class ChronologyMethod : std::uint8_t {
  mean,    // the arithmetic mean of the year's values
  robust,  // Tukey's biweight robust mean, one step from the median
};

// The biweight's tuning constant C: values C unscaled MADs from the median
// (about 6 standard deviations of a normal sample) get weight 0.
inline constexpr double biweightTuning = 9.0;
// Added to C * MAD so that a year whose values are mostly equal divides by
// a number above zero.
inline constexpr double biweightEpsilon = 1e-6;
// Years two series must share for their correlation to enter rbar.
inline constexpr std::int32_t rbarMinOverlap = 30;
// The default least sample depth of a chronology's year.
inline constexpr std::int32_t defaultMinDepth = 3;

// How a chronology is built.
struct ChronologyChoice {
  ChronologyMethod method = ChronologyMethod::robust;
  std::int32_t minDepth = defaultMinDepth;  // years with fewer series are dropped (at least 1)
  // Residual chronology: each series replaced first by the residuals of
  // its autoregressive fit (prewhiten_series) before the averaging.
  bool prewhiten = false;
};

// A series' autoregressive fit and its residuals.
struct ArResiduals {
  std::int32_t order = 0;              // the order AIC chose, 0..order limit
  std::vector<double> coefficients;    // phi_1..phi_order
  double mean = 0.0;                   // the series' mean, put back on the residuals
  // mean + e_t for t = order..n-1 (n - order values): the first `order`
  // years have no residual.
  std::vector<float> residuals;
};

// The highest order the AIC search tries for n values: floor(10 log10 n),
// at most n - 1 (and 0 for n < 2).
std::int32_t ar_order_limit(std::int32_t n);

// The Yule-Walker autoregressive fit of values x(0..n-1) whose order
// minimises AIC = n ln(sigma2_k) + 2k over k = 0..ar_order_limit(n), the
// biased autocovariances of the demeaned series solved by the
// Levinson-Durbin recursion (sigma2_k its innovation variance); the
// residuals e_t = (x_t - m) - sum_j phi_j (x_{t-j} - m), in 64-bit, with
// the mean m put back so that a residual series of indices stays near 1.
ArResiduals prewhiten_series(std::span<const float> values);

// Tukey's biweight robust mean of x (not empty), one step from the median
// M: u_i = (x_i - M) / (C * MAD + 1e-6) with MAD = median |x_i - M|, the
// unscaled median absolute deviation (not multiplied by 1.4826), weights
// w_i = (1 - u_i^2)^2 for |u_i| <= 1 and 0 beyond, and the mean
// sum w_i x_i / sum w_i. The median of an even count is the mean of the
// two middle values. `work` is reordered.
double biweight_mean(std::span<double> work);

// A site chronology.
struct Chronology {
  bool built = false;
  std::string reason;  // why not, when not built
  std::int32_t first = 0;          // the year of values[0]
  std::vector<float> values;       // one per year, first..first + size - 1, no gaps
  std::vector<std::int32_t> depth; // series with a value in that year
  std::int32_t seriesUsed = 0;     // the series that entered (each with at least one value)
  // The mean of the Pearson correlations of every pair of the series over
  // the years both hold (their own overlap, not a period common to all),
  // pairs that share fewer than rbarMinOverlap years left out; with the
  // pairs that entered. NaN when no pair did.
  double rbar = 0.0;
  std::int32_t rbarPairs = 0;
  // The series averaged in a chronology year, on the mean over its years:
  // EPS = n rbar / (1 + (n - 1) rbar) with this n (NaN with rbar).
  double meanDepth = 0.0;
  double eps = 0.0;
  // With prewhitening: the order AIC chose for each series, in input order.
  std::vector<std::int32_t> arOrders;
  // The series site_chronology left out (their curve refused): their
  // places in its input, from 0, and the reasons.
  std::vector<std::size_t> leftOut;
  std::vector<std::string> leftOutReasons;
  // How it was built, in words: the method, its constants, the least
  // depth, the prewhitening and how rbar and EPS were computed.
  std::string how;
};

// The chronology of `series` (annual values, already standardised) with
// `choice`: per year the mean or biweight mean of the series holding it,
// kept over the longest run of consecutive years whose depth is at least
// choice.minDepth (the earliest such run on a tie), so that the years
// follow each other. rbar and EPS are those of the series as averaged
// (the residuals when prewhitened). Refused, with the reason: no series,
// a value not finite, a least depth below 1, no year deep enough. Prints
// nothing.
Chronology build_chronology(std::span<const YearSeries> series, const ChronologyChoice& choice);

// The chronology of a site's series as read: each series' indices against
// its growth curve (detrend(), in 32-bit; the values themselves with the
// curve none), then build_chronology of those. A series whose curve is
// refused is left out, with its reason in `leftOut`.
Chronology site_chronology(std::span<const YearSeries> series, const DetrendChoice& detrend,
                           const ChronologyChoice& choice);

// The method's word as the command line and the module name it.
const char* chronology_method_word(ChronologyMethod method);

}  // namespace varnelo
