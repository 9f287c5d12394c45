// The figures of the command line: the spectra, the F-test and the
// reconstruction of one series drawn for reading and keeping (log power
// axis, period axis, band and peaks marked, legend, one palette).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "plot/plot_device.hpp"
#include "records/analysis_settings.hpp"
#include "records/shared_records.hpp"
#include "records/spectrum_curves.hpp"

namespace varnelo {

// What a figure shows.
enum class FigureKind : std::uint8_t {
  spectrum,           // the spectrum, its background and the 50/90/95/99 % levels
  f_test,             // the harmonic F statistic and its 90/95/99 % levels
  reshaped_harmonic,  // the reshaped spectrum and the harmonic lines taken out of it
  median_spectrum,    // the median-smoothed spectrum over the spectrum
  reconstruction,     // the demeaned series and its reconstruction, against time
};

// The power axis of the spectral figures.
enum class PowerAxis : std::uint8_t { log, linear };

// The kind's part of a file name: "spectrum", "f-test", "reshaped-harmonic",
// "median-spectrum", "reconstruction".
std::string_view figure_kind_name(FigureKind kind);

// A listed peak, marked with its period.
struct FigurePeak {
  float frequency = 0.0f;      // cycles per time unit
  float significance = 0.0f;   // 99, 95 or 90
  bool reconstructed = false;  // rebuilt in the reconstruction
};

// Everything the figures of one series draw from. The spans and pointers
// must stay valid while a figure is drawn.
struct FigureSource {
  std::string_view name;           // the series' name
  std::int32_t first = 0;          // its first and last year
  std::int32_t last = 0;
  float dt = 1.0f;                 // years between values
  const AnalysisSettings* settings = nullptr;
  const SpectrumCurves* spectrum = nullptr;
  std::span<const float> values;   // the series, N values
  std::span<const float> reconstruction;  // the summed reconstruction (N values), or empty
  std::span<const FigurePeak> peaks;
  // What the values are when a growth curve was taken out, such as
  // "negexp ratio indices"; empty for the series as read.
  std::string detrending;
};

// Size and power axis of the figures.
struct FigureStyle {
  std::int32_t width = 1000;   // pixels
  std::int32_t height = 650;
  PowerAxis powerAxis = PowerAxis::log;
};

// The figures of a series, in the order they are drawn: the kinds whose
// toggles are on in `settings` (the spectrum needs both the raw-spectrum
// and the confidence-level toggles), then the reconstruction when there is one.
std::vector<FigureKind> figure_kinds(const AnalysisSettings& settings, bool reconstruction);

// The periods labelled on the top axis of a frequency window xmin..xmax
// (cycles per time unit): round periods (1, 2, 5 times a power of ten,
// then 1.5, 3, 4 and 7 times one where there is room) whose frequencies lie
// in the window at least 6 % of its width apart, in decreasing period.
std::vector<double> period_ticks(double xmin, double xmax);

// Draws one figure of `source` on `device` into the file `path` (a file
// device writes it there; others ignore the path). False when the device
// could not begin the drawing (the reason is on its error stream).
bool draw_figure(PlotDevice& device, const FigureSource& source, FigureKind kind, const FigureStyle& style,
                 std::string_view path);

}  // namespace varnelo
