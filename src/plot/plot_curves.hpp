// The curves of a spectral plot kind as the displays draw them and the
// plot-data files list them, filled from a spectral run's curves.
#pragma once

#include <cstdint>

#include "records/plot_records.hpp"
#include "records/spectrum_curves.hpp"

namespace varnelo {

// Fills points 1..records.npts of spectral plot kind `kind` (1, 2, 3 or 5;
// any other kind fills nothing) from `spectrum`: x(i) = start + (i - 1)
// spacing, and
//   kind 1: y0 = specraw0, c1..c4 = specback0 conf(1..4);
//   kind 2: y0 = specresh0, c1 = harmonic0;
//   kind 3: y0 = specmed0;
//   kind 5: y0 = ftest, c1..c4 flat at fconf(1..4).
// records.npts is first held to the points of `spectrum`.
void fill_spectral_curves(PlotRecords& records, std::int32_t kind, float start, float spacing,
                          const SpectrumCurves& spectrum);

}  // namespace varnelo
