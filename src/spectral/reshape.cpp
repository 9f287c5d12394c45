// Line detection and reshaping: marks the elements that pass the F-test and
// the spectral test, replaces each line band of the spectrum by the level
// just outside it, and gathers the line's power into the harmonic band.
#include "spectral/reshape.hpp"

#include <algorithm>

namespace varnelo {

void clear_line_marks(const SpecRun& run, BackgroundWork& work) {
  for (std::int32_t i = 1; i <= run.m; ++i) {
    work.lineMark[i] = 0;
    work.doneMark[i] = 0;
  }
}

// With w = bandwidthBins, h = w/2 and r = nper/2 (integer halves):
//   line mark of i (i = w..M):  F(i) > Fthr and S(i) > B(i) s   (both strict)
//   line band     lo = max(i - h, w + 1) .. hi = min(i + h, M - 1)
//   harmonic band lo2 = max(i - r - 1, w) .. hi2 = min(i + r + 1, M)
// For each marked i not inside an earlier band (ascending i): the line band
// of specresh0 and harmonic0 takes a = (S(lo - 1) + S(hi + 1))/2, the line
// power P = sum of S over the line band, and the harmonic band of harmonic0
// then takes P/(hi2 - lo2 + 1). S is specraw0; every value is 32-bit.
void detect_and_reshape(const SpecRun& run, BackgroundWork& work, SpectrumResult& result) {
  const std::int32_t m = run.m;
  const std::int32_t w = result.bandwidthBins;
  // One taper gives no F values, and w = 0 would start at element 0.
  if (!run.reshaping || run.k < 2 || w < 1 || w > m) return;

  const auto& raw = result.specraw0;
  const auto& ftest = result.ftest;
  const float fthr = run.fThreshold;
  const float s = run.spectralThreshold;
  for (std::int32_t i = w; i <= m; ++i) {
    work.lineMark[i] = (ftest[i] > fthr && raw[i] > work.detection[i] * s) ? 1 : 0;
  }

  const std::int32_t h = w / 2;
  const std::int32_t r = run.nper / 2;
  for (std::int32_t i = w; i <= m; ++i) {
    if (work.doneMark[i] != 0 || work.lineMark[i] == 0) continue;
    const std::int32_t lo = std::max(i - h, w + 1);
    const std::int32_t hi = std::min(i + h, m - 1);
    const std::int32_t lo2 = std::max(i - r - 1, w);
    const std::int32_t hi2 = std::min(i + r + 1, m);
    float power = 0.0f;
    if (lo <= hi) {
      const float a = (raw[lo - 1] + raw[hi + 1]) / 2.0f;
      for (std::int32_t j = lo; j <= hi; ++j) {
        result.specresh0[j] = a;
        result.harmonic0[j] = a;
        work.doneMark[j] = 1;
        power += raw[j];
      }
    }
    if (lo2 <= hi2) {
      const float share = power / static_cast<float>(hi2 - lo2 + 1);
      for (std::int32_t j = lo2; j <= hi2; ++j) result.harmonic0[j] = share;
    }
  }
}

}  // namespace varnelo
