// The curves of the spectral plot kinds, filled from a run's curves.
#include "plot/plot_curves.hpp"

#include <algorithm>

#include "plot/display.hpp"

namespace varnelo {

void fill_spectral_curves(PlotRecords& p, std::int32_t kind, float start, float spacing,
                          const SpectrumCurves& spectrum) {
  p.npts = std::clamp(p.npts, 0, spectrum.points());
  const std::int32_t n = p.npts;
  // Element i of the spectra is frequency f0 + (i - 1) df.
  for (std::int32_t i = 1; i <= n; ++i) p.x[i] = start + static_cast<float>(i - 1) * spacing;
  switch (kind) {
    case rawSpectrumPlot:
      for (std::int32_t i = 1; i <= n; ++i) {
        p.y0[i] = spectrum.specraw0[i];
        p.c1[i] = spectrum.specback0[i] * spectrum.conf[1];
        p.c2[i] = spectrum.specback0[i] * spectrum.conf[2];
        p.c3[i] = spectrum.specback0[i] * spectrum.conf[3];
        p.c4[i] = spectrum.specback0[i] * spectrum.conf[4];
      }
      break;
    case reshapedHarmonicPlot:
      for (std::int32_t i = 1; i <= n; ++i) {
        p.y0[i] = spectrum.specresh0[i];
        p.c1[i] = spectrum.harmonic0[i];
      }
      break;
    case medianSpectrumPlot:
      for (std::int32_t i = 1; i <= n; ++i) p.y0[i] = spectrum.specmed0[i];
      break;
    case fTestPlot:
      // The F values, and each labelled curve flat at its own threshold
      // (50, 90, 95 and 99 %), as the legend and the saved data say.
      for (std::int32_t i = 1; i <= n; ++i) {
        p.y0[i] = spectrum.ftest[i];
        p.c1[i] = spectrum.fconf[1];
        p.c2[i] = spectrum.fconf[2];
        p.c3[i] = spectrum.fconf[3];
        p.c4[i] = spectrum.fconf[4];
      }
      break;
    default:
      break;
  }
}

}  // namespace varnelo
