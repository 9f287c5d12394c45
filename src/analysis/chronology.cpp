// The site chronology: per-year means or biweight means of annual series,
// their sample depth, rbar and EPS, and the series' AR prewhitening.
#include "analysis/chronology.hpp"

#include <algorithm>
#include <cstdio>
#include <cmath>
#include <limits>
#include <numeric>
#include <utility>

#include "analysis/detrend.hpp"

namespace varnelo {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The median of `work` (not empty), reordered: the middle value, or the
// mean of the two middle values of an even count.
double median_of(std::span<double> work) {
  // The middle element is found by std::nth_element, so the caller's values come back reordered.
  // For an even count the lower middle is the largest value left of mid, since nth_element puts
  // only values no greater than *mid there. Example: {4, 1, 3, 2} gives upper 3, lower 2, median
  // 2.5.
  const std::size_t n = work.size();
  const auto mid = work.begin() + static_cast<std::ptrdiff_t>(n / 2);
  std::nth_element(work.begin(), mid, work.end());
  const double upper = *mid;
  if (n % 2 == 1) return upper;
  const double lower = *std::max_element(work.begin(), mid);
  return 0.5 * (lower + upper);
}

// Year y of series s, or NaN when s holds no value then.
struct YearView {
  std::int32_t first = 0;
  std::int32_t last = 0;  // first + size - 1
  std::span<const float> values;
  bool holds(std::int32_t year) const { return year >= first && year <= last; }
  // Reads without a range check, so callers test holds(year) first or stay inside [first, last].
  double at(std::int32_t year) const { return static_cast<double>(values[static_cast<std::size_t>(year - first)]); }
};

// The Pearson correlation of a and b over the years both hold, and how
// many years that is; NaN when fewer than two or either has no variance.
double pair_correlation(const YearView& a, const YearView& b, std::int32_t& overlap) {
  // The overlap is the years both series hold. It is reported even when the result is NaN, so
  // fill_rbar can test it apart from the correlation.
  const std::int32_t from = std::max(a.first, b.first);
  const std::int32_t to = std::min(a.last, b.last);
  overlap = std::max(0, to - from + 1);
  if (overlap < 2) return kNaN;
  double ma = 0.0;
  double mb = 0.0;
  for (std::int32_t y = from; y <= to; ++y) {
    ma += a.at(y);
    mb += b.at(y);
  }
  ma /= overlap;
  mb /= overlap;
  double sab = 0.0;
  double saa = 0.0;
  double sbb = 0.0;
  for (std::int32_t y = from; y <= to; ++y) {
    const double da = a.at(y) - ma;
    const double db = b.at(y) - mb;
    sab += da * db;
    saa += da * da;
    sbb += db * db;
  }
  // A series constant over the overlap has a zero sum of squares. It yields NaN rather than a
  // division by zero.
  if (!(saa > 0.0) || !(sbb > 0.0)) return kNaN;
  return sab / std::sqrt(saa * sbb);
}

// rbar over every pair's own overlap of at least rbarMinOverlap years.
void fill_rbar(std::span<const YearView> views, Chronology& c) {
  // Every unordered pair of views counts once. Pairs whose overlap is shorter than rbarMinOverlap,
  // or whose correlation is NaN, are left out of both the sum and rbarPairs.
  double sum = 0.0;
  std::int32_t pairs = 0;
  for (std::size_t i = 0; i < views.size(); ++i) {
    for (std::size_t j = i + 1; j < views.size(); ++j) {
      std::int32_t overlap = 0;
      const double r = pair_correlation(views[i], views[j], overlap);
      if (overlap < rbarMinOverlap || std::isnan(r)) continue;
      sum += r;
      ++pairs;
    }
  }
  c.rbarPairs = pairs;
  c.rbar = pairs > 0 ? sum / pairs : kNaN;
}

// The longest run of consecutive years (offsets into `depth`) whose depth
// is at least `least`, the earliest on a tie: [begin, end); empty when none.
std::pair<std::size_t, std::size_t> deepest_run(const std::vector<std::int32_t>& depth, std::int32_t least) {
  std::size_t bestBegin = 0;
  std::size_t bestEnd = 0;
  std::size_t i = 0;
  // Years below `least` are stepped over one at a time; each run at or above it is measured whole,
  // then skipped past.
  while (i < depth.size()) {
    if (depth[i] < least) {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < depth.size() && depth[j] >= least) ++j;
    // The strict comparison keeps the earlier of two runs of equal length. Example: depth {1, 3,
    // 3, 1, 3, 3} with least 2 has runs [1, 3) and [4, 6), and [1, 3) is returned.
    if (j - i > bestEnd - bestBegin) {
      bestBegin = i;
      bestEnd = j;
    }
    i = j;
  }
  return {bestBegin, bestEnd};
}

std::string number_words(double v) {
  char text[32];
  // The value is printed to four significant digits, so a mean depth of 12.3456 reads "12.35".
  std::snprintf(text, sizeof text, "%.4g", v);
  return text;
}

// The text records the averaging method, the least depth, the prewhitening when chosen, and how
// rbar and EPS were found, with the pair count and mean depth of this chronology.
std::string how_built(const ChronologyChoice& choice, const Chronology& c) {
  std::string how = choice.method == ChronologyMethod::robust
                        ? "Tukey biweight robust mean per year, one step from the median, weights (1 - u^2)^2 for "
                          "|u| <= 1, u = (x - median)/(9 MAD + 1e-6), MAD the unscaled median absolute deviation"
                        : "arithmetic mean per year";
  how += "; years with at least " + std::to_string(choice.minDepth) + " series";
  if (choice.prewhiten) {
    how += "; each series prewhitened first: residuals of its Yule-Walker AR fit, order by AIC up to "
           "floor(10 log10 n), mean put back";
  }
  how += "; rbar the mean Pearson correlation over each pair's own overlap (" + std::to_string(c.rbarPairs) +
         " pairs sharing at least " + std::to_string(rbarMinOverlap) + " years); EPS = n rbar/(1 + (n-1) rbar) with n " +
         "the mean sample depth, " + number_words(c.meanDepth);
  return how;
}

}  // namespace

const char* chronology_method_word(ChronologyMethod method) {
  return method == ChronologyMethod::robust ? "robust" : "mean";
}

std::int32_t ar_order_limit(std::int32_t n) {
  // The limit is floor(10 log10 n), capped at n - 1 so that every lag has a term. Example: n = 100
  // gives 20; n = 5 gives floor(6.99) = 6, capped to 4.
  if (n < 2) return 0;
  const auto limit = static_cast<std::int32_t>(std::floor(10.0 * std::log10(static_cast<double>(n))));
  return std::min(limit, n - 1);
}

ArResiduals prewhiten_series(std::span<const float> values) {
  ArResiduals fit;
  const auto n = static_cast<std::int32_t>(values.size());
  // An empty span returns the default fit, with no residuals.
  if (n == 0) return fit;
  double mean = 0.0;
  for (float v : values) mean += static_cast<double>(v);
  mean /= n;
  fit.mean = mean;
  const std::int32_t limit = ar_order_limit(n);
  // Biased autocovariances c_0..c_limit of the demeaned series.
  std::vector<double> acov(static_cast<std::size_t>(limit) + 1, 0.0);
  for (std::int32_t lag = 0; lag <= limit; ++lag) {
    double s = 0.0;
    for (std::int32_t t = lag; t < n; ++t) {
      s += (static_cast<double>(values[static_cast<std::size_t>(t)]) - mean) *
           (static_cast<double>(values[static_cast<std::size_t>(t - lag)]) - mean);
    }
    acov[static_cast<std::size_t>(lag)] = s / n;
  }
  // Levinson-Durbin: phi of order k from that of order k - 1, with the
  // innovation variance sigma2_k = sigma2_{k-1} (1 - phi_kk^2).
  std::vector<double> phi;
  std::vector<double> best;
  double sigma2 = acov[0];
  // The order-0 model is the starting best, with no coefficients. A constant series (zero
  // variance) skips the loop and keeps order 0, so its residuals are its own values.
  double bestAic = sigma2 > 0.0 ? n * std::log(sigma2) : 0.0;
  for (std::int32_t k = 1; k <= limit && sigma2 > 0.0; ++k) {
    double num = acov[static_cast<std::size_t>(k)];
    for (std::int32_t j = 1; j < k; ++j) {
      num -= phi[static_cast<std::size_t>(j - 1)] * acov[static_cast<std::size_t>(k - j)];
    }
    const double reflection = num / sigma2;
    std::vector<double> next(static_cast<std::size_t>(k));
    for (std::int32_t j = 1; j < k; ++j) {
      next[static_cast<std::size_t>(j - 1)] =
          phi[static_cast<std::size_t>(j - 1)] - reflection * phi[static_cast<std::size_t>(k - j - 1)];
    }
    next[static_cast<std::size_t>(k - 1)] = reflection;
    phi = std::move(next);
    sigma2 *= 1.0 - reflection * reflection;
    // The recursion stops before the logarithm once the innovation variance is no longer positive;
    // the best order found so far stands.
    if (!(sigma2 > 0.0)) break;
    const double aic = n * std::log(sigma2) + 2.0 * k;
    // AIC = n ln sigma2 + 2k, and only a strictly lower value replaces the best, so ties keep the
    // lower order.
    if (aic < bestAic) {
      bestAic = aic;
      best = phi;
    }
  }
  fit.order = static_cast<std::int32_t>(best.size());
  fit.coefficients = best;
  // Residuals start at t = order, since the first `order` values have no full set of predecessors.
  // The series is therefore n - order long, and build_chronology moves its first year on by the
  // order.
  for (std::int32_t t = fit.order; t < n; ++t) {
    double e = static_cast<double>(values[static_cast<std::size_t>(t)]) - mean;
    for (std::int32_t j = 1; j <= fit.order; ++j) {
      e -= best[static_cast<std::size_t>(j - 1)] * (static_cast<double>(values[static_cast<std::size_t>(t - j)]) - mean);
    }
    fit.residuals.push_back(static_cast<float>(mean + e));
  }
  return fit;
}

namespace {

// biweight_mean with the caller's buffer of the deviations |x - M|.
double biweight_with(std::span<double> work, std::vector<double>& deviation) {
  const double median = median_of(work);
  deviation.resize(work.size());
  for (std::size_t i = 0; i < work.size(); ++i) deviation[i] = std::fabs(work[i] - median);
  const double mad = median_of(deviation);
  // The scale is the median absolute deviation times the tuning constant, plus a small epsilon.
  // The epsilon keeps the scale positive when over half the values equal the median (MAD 0).
  const double scale = biweightTuning * mad + biweightEpsilon;
  double weighted = 0.0;
  double weights = 0.0;
  for (double x : work) {
    const double u = (x - median) / scale;
    // Values farther than one scale from the median get weight zero.
    if (std::fabs(u) > 1.0) continue;
    const double w = (1.0 - u * u) * (1.0 - u * u);
    weighted += w * x;
    weights += w;
  }
  // At least the values at the median have weight 1.
  return weighted / weights;
}

}  // namespace

double biweight_mean(std::span<double> work) {
  // A buffer is made for each call; build_chronology passes its own through biweight_with so that
  // it is reused across years. The caller's values are reordered.
  std::vector<double> deviation;
  return biweight_with(work, deviation);
}

Chronology build_chronology(std::span<const YearSeries> series, const ChronologyChoice& choice) {
  Chronology c;
  if (choice.minDepth < 1) {
    c.reason = "the least sample depth " + std::to_string(choice.minDepth) + " is below 1";
    return c;
  }
  // The series as averaged: their values, or their AR residuals.
  std::vector<ArResiduals> whitened;
  std::vector<YearView> views;
  // Every series is checked for non-finite values before any is averaged. With prewhitening on,
  // each series gets an entry in whitened and arOrders, an empty one included, so whitened[s]
  // matches series[s] below.
  for (std::size_t s = 0; s < series.size(); ++s) {
    const YearSeries& in = series[s];
    for (float v : in.values) {
      if (!std::isfinite(v)) {
        c.reason = "series " + std::to_string(s + 1) + " has a value that is not a finite number";
        return c;
      }
    }
    if (choice.prewhiten) {
      whitened.push_back(prewhiten_series(in.values));
      c.arOrders.push_back(whitened.back().order);
    }
  }
  for (std::size_t s = 0; s < series.size(); ++s) {
    YearView v;
    v.first = series[s].first;
    v.values = series[s].values;
    if (choice.prewhiten) {
      v.first += whitened[s].order;
      v.values = whitened[s].residuals;
    }
    // Series with no values (or no residuals) take no part in depth, averaging or rbar.
    if (v.values.empty()) continue;
    v.last = v.first + static_cast<std::int32_t>(v.values.size()) - 1;
    views.push_back(v);
  }
  if (views.empty()) {
    c.reason = "no series with values to average";
    return c;
  }
  c.seriesUsed = static_cast<std::int32_t>(views.size());
  std::int32_t from = views.front().first;
  std::int32_t to = views.front().last;
  for (const YearView& v : views) {
    from = std::min(from, v.first);
    to = std::max(to, v.last);
  }
  // The depth counts, per calendar year from the earliest first to the latest last, how many
  // series hold a value that year.
  std::vector<std::int32_t> depth(static_cast<std::size_t>(to - from) + 1, 0);
  for (const YearView& v : views) {
    for (std::int32_t y = v.first; y <= v.last; ++y) ++depth[static_cast<std::size_t>(y - from)];
  }
  // Only the longest run of years with enough depth is averaged. Years outside it are dropped,
  // even where they also reach the least depth.
  const auto [begin, end] = deepest_run(depth, choice.minDepth);
  if (begin == end) {
    c.reason = "no year has " + std::to_string(choice.minDepth) + " series or more";
    return c;
  }
  c.first = from + static_cast<std::int32_t>(begin);
  std::vector<double> work;
  std::vector<double> deviation;
  double depthSum = 0.0;
  for (std::size_t k = begin; k < end; ++k) {
    const std::int32_t year = from + static_cast<std::int32_t>(k);
    work.clear();
    for (const YearView& v : views) {
      // Each year in the run has at least minDepth >= 1 values, so the mean and the median never
      // see an empty set.
      if (v.holds(year)) work.push_back(v.at(year));
    }
    double value = 0.0;
    if (choice.method == ChronologyMethod::robust) {
      value = biweight_with(work, deviation);
    } else {
      value = std::accumulate(work.begin(), work.end(), 0.0) / static_cast<double>(work.size());
    }
    c.values.push_back(static_cast<float>(value));
    c.depth.push_back(depth[k]);
    depthSum += depth[k];
  }
  c.meanDepth = depthSum / static_cast<double>(c.depth.size());
  // rbar uses every series over its own overlaps, not only the years of the chosen run.
  fill_rbar(views, c);
  // EPS = n rbar/(1 + (n - 1) rbar), with n the mean depth. Example: n = 10, rbar = 0.3 gives
  // 3/3.7 ≈ 0.81.
  c.eps = std::isnan(c.rbar) ? kNaN : c.meanDepth * c.rbar / (1.0 + (c.meanDepth - 1.0) * c.rbar);
  c.how = how_built(choice, c);
  c.built = true;
  return c;
}

}  // namespace varnelo

namespace varnelo {

Chronology site_chronology(std::span<const YearSeries> series, const DetrendChoice& detrend,
                           const ChronologyChoice& choice) {
  std::vector<std::vector<float>> indices;
  std::vector<YearSeries> kept;
  std::vector<std::size_t> leftOut;
  std::vector<std::string> reasons;
  indices.reserve(series.size());
  // Each series becomes an index series: a copy when no curve is chosen, otherwise the detrended
  // values. A series whose curve cannot be fitted is left out, with its position in the input and
  // the reason kept.
  for (std::size_t s = 0; s < series.size(); ++s) {
    std::vector<float> index(series[s].values.size());
    if (detrend.curve == DetrendCurve::none) {
      std::copy(series[s].values.begin(), series[s].values.end(), index.begin());
    } else {
      const GrowthCurve curve = varnelo::detrend(series[s].values, 1.0, detrend, index);
      if (!curve.fitted) {
        leftOut.push_back(s);
        reasons.push_back(curve.reason);
        continue;
      }
    }
    indices.push_back(std::move(index));
    kept.push_back(YearSeries{series[s].first, indices.back()});
  }
  // The series numbers in build_chronology's messages count only the kept series, so they differ
  // from input positions once any series is left out.
  Chronology c = build_chronology(kept, choice);
  c.leftOut = std::move(leftOut);
  c.leftOutReasons = std::move(reasons);
  return c;
}

}  // namespace varnelo
