// The plot displays: each draws one plot of the analysis on the plot device
// and then keeps the user in the plot options menu until they move on.
#pragma once

#include <cstdint>
#include <string_view>

#include "formatted_io/formatted_io.hpp"
#include "plot/plot_device.hpp"
#include "records/plot_records.hpp"
#include "records/shared_records.hpp"
#include "records/spectrum_curves.hpp"

namespace varnelo {

// The plot kinds (there is no kind 4).
inline constexpr std::int32_t rawSpectrumPlot = 1;        // specraw0 and its four confidence curves
inline constexpr std::int32_t reshapedHarmonicPlot = 2;   // specresh0 above, harmonic0 below
inline constexpr std::int32_t medianSpectrumPlot = 3;     // specmed0
inline constexpr std::int32_t fTestPlot = 5;              // ftest and its four thresholds
inline constexpr std::int32_t reconstructionPlot = 6;     // summed reconstruction and the demeaned series

// The name of a plot kind in the names of drawing files ("raw-spectrum", ...);
// "plot" for a kind that has no drawing.
std::string_view plot_kind_name(std::int32_t kind);

// The records a display draws from; a kind reads only its own (null
// pointers for the others are fine).
struct PlotSources {
  const SpectrumCurves* spectrum = nullptr;      // kinds 1-5
  const TimeSeries* series = nullptr;            // title (kind 1), values (kind 6)
  const Reconstruction* reconstruction = nullptr;  // sum (kind 6)
};

// display: draws plot `kind` on `device`, then shows the plot options menu
// on `console` and carries out its answers (restyle and redraw, reset, save
// the plot data, leave) until the user leaves. The style in `records` is
// reset at the first drawing of every call.
//   kinds 1, 2, 3, 5: count = frequencyCount nf (nf - 1 points are drawn),
//     start = the frequency of spectrum element 1 (f0), spacing = df,
//     bandTop = fmax, the right end of the x window;
//   kind 6: count = N, start = the series mean, spacing = dt; bandTop unused.
// Any other kind draws nothing and goes straight to the menu.
// nf - 1 must not exceed 32768 and N not 50000.
void display(PlotDevice& device, fio::Unit& console, PlotRecords& records, std::int32_t kind, std::int32_t count,
             float start, float spacing, float bandTop, const PlotSources& sources);

// The displays after a spectral run, in order: kind 1 when both the
// raw-spectrum and the confidence-level toggles are on, kind 2, 3 and 5
// when their toggles are on.
void display_spectral_run(PlotDevice& device, fio::Unit& console, PlotRecords& records,
                          const AnalysisSettings& settings, const SpectrumCurves& spectrum,
                          const TimeSeries& series, const Reconstruction& reconstruction);

// The display after a reconstruction run: kind 6, the summed reconstruction
// against the series minus `seriesMean`.
void display_reconstruction(PlotDevice& device, fio::Unit& console, PlotRecords& records,
                            const TimeSeries& series, float seriesMean, const Reconstruction& reconstruction);

}  // namespace varnelo
