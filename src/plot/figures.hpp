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

// The frequency axis of the spectral figures: linear, logarithmic, or
// chosen from the series (logarithmic when values are less than a year
// apart, whose decades would otherwise be a sliver at the left edge).
enum class FrequencyAxis : std::uint8_t { automatic, linear, log };

// The kind's part of a file name: "spectrum", "f-test", "reshaped-harmonic",
// "median-spectrum", "reconstruction".
std::string_view figure_kind_name(FigureKind kind);

// A listed peak, marked with its period.
struct FigurePeak {
  float frequency = 0.0f;      // cycles per time unit
  float significance = 0.0f;   // 99, 95 or 90
  bool reconstructed = false;  // rebuilt in the reconstruction
  float statistic = 0.0f;      // spectrum over background, or F: orders peaks of one level
  bool trend = false;          // below the bandwidth 2W: marked "trend", never with a period
  bool familyPass = false;     // calibrated and within the family-wise level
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
  // The listed peaks are maxima of the F statistic (the harmonic
  // assumption): the F-test figure marks them; otherwise it marks the F
  // maxima above its own levels (f_test_maxima).
  bool peaksAreF = false;
  // The peaks carry a calibration: those within `familyAlpha` (pFamily at
  // most it) are drawn filled, the others hollow.
  bool calibrated = false;
  float familyAlpha = 0.05f;
  // What the values are when a growth curve was taken out, such as
  // "negexp ratio indices"; empty for the series as read.
  std::string detrending;
};

// Size, axes and frequency window of the figures.
struct FigureStyle {
  std::int32_t width = 1000;   // pixels
  std::int32_t height = 650;
  PowerAxis powerAxis = PowerAxis::log;
  FrequencyAxis frequencyAxis = FrequencyAxis::automatic;
  // The frequencies drawn (cycles per year), cut to the analysed band;
  // bandHigh 0 for the whole band. Only the drawing zooms: the curves and
  // peaks are those of the analysis.
  double bandLow = 0.0;
  double bandHigh = 0.0;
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
// The same on a log frequency axis (xmin > 0): the labels at least 6 % of
// the window's width apart in log frequency.
std::vector<double> period_ticks(double xmin, double xmax, bool log);

// The maxima of the F statistic above its 90 % level, as the F-test figure
// marks them: element i (1..M) is a maximum when F(i) > fconf(2) and no
// element within bandwidthBins (at least 1) on either side is larger (the
// first of equal values wins). Each gets the highest level it passes (99,
// 95, 90 from fconf(4), fconf(3), fconf(2)), F as its statistic, and the
// trend flag when its frequency is below `bandwidth`. Increasing frequency.
std::vector<FigurePeak> f_test_maxima(const SpectrumCurves& curves, double bandwidth);

// Draws one figure of `source` on `device` into the file `path` (a file
// device writes it there; others ignore the path). False when the device
// could not begin the drawing (the reason is on its error stream).
bool draw_figure(PlotDevice& device, const FigureSource& source, FigureKind kind, const FigureStyle& style,
                 std::string_view path);

// The points of a curve to draw, by index: where more than four points fall
// in one pixel column (floor of `pixels`, their page positions), only the
// first, the lowest, the highest and the last of them by `y`, in their
// order along the curve, so that the line covers the same pixels however
// many points it has; every point of a column of four or fewer.
std::vector<std::size_t> column_extremes(std::span<const double> pixels, std::span<const float> y);

}  // namespace varnelo
