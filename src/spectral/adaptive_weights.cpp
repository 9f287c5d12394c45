// The adaptive weighting iteration over a few bins side by side.
#include "spectral/adaptive_weights.hpp"

#include <cmath>

namespace varnelo {

namespace {

constexpr double adaptiveTolerance = 0.0003;  // relative change that ends the weighting
constexpr std::int32_t adaptivePassLimit = 20;

}  // namespace

AdaptiveTapers adaptive_tapers(const Array1<double, taperCapacity>& lambda, const std::int32_t* which,
                               std::size_t count) {
  AdaptiveTapers t;
  t.count = count;
  for (std::size_t j = 0; j < count; ++j) {
    const double l = lambda[which[j]];
    t.lambda[j] = l;
    t.root[j] = std::sqrt(l);
    t.leak[j] = 1.0 - l;
  }
  return t;
}

void adaptive_iterate(const AdaptiveTapers& t, AdaptiveLaneBins& bins) {
  constexpr std::size_t lanes = adaptiveLanes;
  const std::size_t uk = t.count;
  // Each bin's iteration is a chain of dependent divisions; the lanes let
  // the chains overlap. A lane that has stopped keeps its value while the
  // others finish.
  // Local estimates: no store to them can be taken for one to the powers.
  double estimate[lanes];
  bool active[lanes];
  for (std::size_t l = 0; l < lanes; ++l) {
    active[l] = l < bins.used;
    estimate[l] = !active[l] ? 1.0 : uk >= 2 ? (bins.power[0][l] + bins.power[1][l]) / 2.0 : bins.power[0][l];
  }
  for (std::int32_t pass = 1; pass <= adaptivePassLimit; ++pass) {
    double numerator[lanes] = {};
    double denominator[lanes] = {};
    for (std::size_t j = 0; j < uk; ++j) {
      for (std::size_t l = 0; l < lanes; ++l) {
        const double d = t.root[j] * estimate[l] / (t.lambda[j] * estimate[l] + t.leak[j]);
        numerator[l] += d * d * bins.power[j][l];
        denominator[l] += d * d;
      }
    }
    bool more = false;
    for (std::size_t l = 0; l < lanes; ++l) {
      if (!active[l]) continue;
      const double next = numerator[l] / denominator[l];
      if (std::fabs(next - estimate[l]) / estimate[l] < adaptiveTolerance) {
        active[l] = false;  // converged: keep the estimate behind these weights
      } else {
        estimate[l] = next;
        more = true;
      }
    }
    if (!more) break;
  }
  for (std::size_t l = 0; l < lanes; ++l) bins.estimate[l] = estimate[l];
}

}  // namespace varnelo
