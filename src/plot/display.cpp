// The plot displays of the spectra, the F-test and the reconstruction: the
// curves of each kind, the axis windows, the PLplot call sequence of one
// drawing, and the plot options menu loop around it.
#include "plot/display.hpp"

#include <algorithm>
#include <array>
#include <span>

#include "plot/plot_curves.hpp"
#include "plot/plot_data.hpp"
#include "plot/plot_menu.hpp"
#include "plot/scale.hpp"

namespace varnelo {

namespace {

// Tick marks of the y axis (and of the time axis of kind 6) given to scale,
// and the minor ticks between two major ones.
constexpr std::int32_t axisMarks = 10;
constexpr std::int32_t minorTicks = 5;
// Major ticks across the frequency band of kinds 1-5.
constexpr float bandTicks = 5.0f;

// The viewport in normalised device coordinates; kind 1 starts its box
// lower to leave room for the series title above it.
constexpr double viewLeft = 0.12;
constexpr double viewRight = 0.90;
constexpr double viewBottomRaw = 0.15;
constexpr double viewBottom = 0.20;
constexpr double viewTop = 0.85;

// Line width of the main curve of kinds 1, 2 and 5, and the width restored
// after a curve drawn with the user's curve width.
constexpr double mainWidth = 2.0;
constexpr double thinWidth = 1.0;

// The series title of kind 1, above the box near its middle.
constexpr double titleDisp = 0.1;
constexpr double titlePos = 0.45;
// The legend texts sit inside the top edge of the box at 0.9 of its width,
// left-justified, stacked from "99%" at the top down to "50%".
constexpr double legendPos = 0.9;
constexpr double legendJust = 0.0;

constexpr std::string_view xAxisOptions = "abinst";
constexpr std::string_view yAxisOptions = "abinstv";

// Colour map 0 entries that the displays set: 0 and 15 follow the
// background (white on black or black on white).
constexpr std::int32_t backgroundEntry = 0;
constexpr std::int32_t foregroundEntry = 15;
constexpr std::int32_t full = 255;
// Colour of the demeaned series in kind 6 (red).
constexpr std::int32_t seriesColour = 1;

struct Labels {
  std::string_view x, y, title;
};

// Axis labels and titles; kind 5 is drawn against frequency, kind 6 against time.
constexpr Labels rawLabels{"Frequency", "Power", "Raw Spectrum with Confidence Limits"};
constexpr Labels reshapedLabels{"Frequency", "Power", "Specresh"};
constexpr Labels harmonicLabels{"Frequency", "Power", "Harmonic"};
constexpr Labels medianLabels{"Frequency", "Power", "SpecMed"};
constexpr Labels fTestLabels{"Frequency", "F-score", "F-test"};
constexpr Labels reconLabels{"Time", "Amplitude", "Reconstruction"};

// One labelled limit curve: its colour, the legend's displacement from the
// top edge (in character heights; negative is inside the box) and its text.
struct Limit {
  std::int32_t colour;
  double disp;
  std::string_view text;
};

// Kind 1: 50 % blue, 90 % cyan, 95 % green, 99 % red.
constexpr std::array<Limit, 4> rawLimits = {
    {{9, -4.5, "50%"}, {11, -3.0, "90%"}, {3, -1.5, "95%"}, {1, -0.01, "99%"}}};
// Kind 5: the 90 % and 95 % colours are swapped against kind 1.
constexpr std::array<Limit, 4> fTestLimits = {
    {{9, -4.5, "50%"}, {3, -3.0, "90%"}, {11, -1.5, "95%"}, {1, -0.01, "99%"}}};

bool spectral_kind(std::int32_t kind) { return kind == 1 || kind == 2 || kind == 3 || kind == 5; }
bool drawn_kind(std::int32_t kind) { return spectral_kind(kind) || kind == reconstructionPlot; }

// What one display call draws: the kind, the three scalars of the caller
// and the records behind them.
struct Drawing {
  std::int32_t kind;
  float start;
  float spacing;
  float bandTop;
  const PlotSources& sources;
};

// Prepares the kind from a freshly reset style: x values, curves, windows.
void prepare(PlotDevice& device, fio::Unit& console, PlotRecords& p, const Drawing& d) {
  PlotStyle& s = p.style;
  pltstyle(s, 99, console, device.name());
  const std::int32_t n = p.npts;

  // The range curve's extremes, from the reset limits.
  float top = s.yMax;
  float bottom = s.yMin;
  auto track = [&](float v) {
    top = std::max(top, v);
    bottom = std::min(bottom, v);
  };

  if (spectral_kind(d.kind)) {
    // The x window covers the analysed band.
    s.xMin = d.start;
    s.xMax = d.bandTop;
    s.xMajorTick = (s.xMax - s.xMin) / bandTicks;
    s.xMinorTicks = minorTicks;
    fill_spectral_curves(p, d.kind, d.start, d.spacing, *d.sources.spectrum);
    // The y window follows the main curve; the F-test's starts at 0 and
    // reaches the 99 % threshold.
    for (std::int32_t i = 1; i <= p.npts; ++i) track(p.y0[i]);
    if (d.kind == fTestPlot && p.npts > 0) {
      track(d.sources.spectrum->fconf[4]);
      track(0.0f);
    }
  } else {
    const TimeSeries& series = *d.sources.series;
    const Reconstruction& recon = *d.sources.reconstruction;
    for (std::int32_t i = 1; i <= n; ++i) {
      p.t[i] = static_cast<float>(i - 1) * d.spacing;  // no time offset
      p.r[i] = recon.sum[i];
      p.d[i] = series.values[i] - d.start;
      track(p.r[i]);
    }
    // The x window covers the time axis 0 .. (N - 1) dt.
    float low = 0.0f, step = 0.0f, high = 0.0f;
    std::int32_t flag = 1;
    scale(0.0f, static_cast<float>(n - 1) * d.spacing, axisMarks, low, step, high, flag);
    if (flag == 0) {
      s.xMin = low;
      s.xMax = high;
      s.xMajorTick = step;
    }
    s.xMinorTicks = minorTicks;
  }

  float low = 0.0f, step = 0.0f, high = 0.0f;
  std::int32_t flag = 1;
  scale(bottom, top, axisMarks, low, step, high, flag);
  // With no points nothing is computed and the limits keep their reset values.
  if (flag == 0) {
    s.yMin = low;
    s.yMax = high;
    s.yMajorTick = step;
    s.yMinorTicks = minorTicks;
    if (d.kind == fTestPlot) s.yMin = 0.0f;
  }
}

// The box, axes and labels of one panel, then its line style. `seriesTitle`
// (kind 1 only) goes above the box.
void draw_panel(PlotDevice& device, const PlotStyle& s, double viewBottomEdge, const Labels& labels,
                std::string_view seriesTitle) {
  device.plvpor(viewLeft, viewRight, viewBottomEdge, viewTop);
  device.plwind(s.xMin, s.xMax, s.yMin, s.yMax);
  device.plcol0(s.frameColour);
  device.plaxes(s.xMin, s.yMin, xAxisOptions, s.xMajorTick, s.xMinorTicks, yAxisOptions, s.yMajorTick,
                s.yMinorTicks);
  device.plcol0(s.textColour);
  device.pllab(labels.x, labels.y, labels.title);
  if (!seriesTitle.empty()) device.plmtex("t", titleDisp, titlePos, 0.0, seriesTitle);
  device.pllsty(s.lineStyle);
}

// The four labelled limit curves of kinds 1 and 5.
void draw_limits(PlotDevice& device, const std::array<Limit, 4>& limits, std::span<const float> x,
                 const std::array<std::span<const float>, 4>& curves) {
  for (std::size_t k = 0; k < limits.size(); ++k) {
    device.plcol0(limits[k].colour);
    device.plmtex("t", limits[k].disp, legendPos, legendJust, limits[k].text);
    device.plline(x, curves[k]);
  }
}

// One drawing of the kind on screen: a whole plinit ... plend cycle.
void draw(PlotDevice& device, fio::Unit& console, PlotRecords& p, const Drawing& d) {
  if (!drawn_kind(d.kind)) return;
  PlotStyle& s = p.style;
  if (s.styleSet == 0) prepare(device, console, p, d);

  ++p.drawingCount;
  if (!device.begin_drawing(p.drawingCount, plot_kind_name(d.kind))) {
    s.styleSet = 1;  // prepared: redraws and the plot-data file still work
    return;
  }
  device.plsdev(s.device.trimmed());
  if (s.blackBackground == 0) {
    device.plscol0(backgroundEntry, full, full, full);
    device.plscol0(foregroundEntry, 0, 0, 0);
  } else {
    device.plscol0(foregroundEntry, full, full, full);
    device.plscol0(backgroundEntry, 0, 0, 0);
  }
  device.plscolbg(s.bgRed, s.bgGreen, s.bgBlue);
  device.plinit();
  device.plfontld(1);
  device.plfont(1);
  device.plssub(1, d.kind == reshapedHarmonicPlot ? 2 : 1);
  device.pladv(0);

  const auto n = static_cast<std::size_t>(p.npts);
  const std::span<const float> x = p.x.range(1, n);
  const std::span<const float> y0 = p.y0.range(1, n);
  switch (d.kind) {
    case rawSpectrumPlot:
      draw_panel(device, s, viewBottomRaw, rawLabels,
                 d.sources.series != nullptr ? d.sources.series->title.trimmed() : std::string_view());
      device.plwidth(mainWidth);
      device.plcol0(s.lineColour);
      device.plline(x, y0);
      device.plwidth(s.curveWidth);
      draw_limits(device, rawLimits, x, {p.c1.range(1, n), p.c2.range(1, n), p.c3.range(1, n), p.c4.range(1, n)});
      break;
    case reshapedHarmonicPlot:
      draw_panel(device, s, viewBottom, reshapedLabels, {});
      device.plwidth(mainWidth);
      device.plcol0(s.lineColour);
      device.plline(x, y0);
      device.plwidth(thinWidth);
      device.pladv(0);
      draw_panel(device, s, viewBottom, harmonicLabels, {});
      device.plwidth(s.curveWidth);
      device.plcol0(s.curveColour);
      device.plline(x, p.c1.range(1, n));
      break;
    case medianSpectrumPlot:
      draw_panel(device, s, viewBottom, medianLabels, {});
      device.plwidth(s.curveWidth);
      device.plcol0(s.lineColour);
      device.plline(x, y0);
      device.plwidth(thinWidth);
      break;
    case fTestPlot:
      draw_panel(device, s, viewBottom, fTestLabels, {});
      device.plwidth(mainWidth);
      device.plcol0(s.lineColour);
      device.plline(x, y0);
      device.plwidth(s.curveWidth);
      draw_limits(device, fTestLimits, x, {p.c1.range(1, n), p.c2.range(1, n), p.c3.range(1, n), p.c4.range(1, n)});
      break;
    case reconstructionPlot: {
      const std::span<const float> t = p.t.range(1, n);
      draw_panel(device, s, viewBottom, reconLabels, {});
      device.plwidth(s.curveWidth);
      device.plcol0(s.lineColour);
      device.plline(t, p.r.range(1, n));
      device.plcol0(seriesColour);
      device.plline(t, p.d.range(1, n));
      device.plwidth(thinWidth);
      break;
    }
    default:
      break;
  }
  device.plend();
  s.styleSet = 1;
}

}  // namespace

std::string_view plot_kind_name(std::int32_t kind) {
  switch (kind) {
    case rawSpectrumPlot: return "raw-spectrum";
    case reshapedHarmonicPlot: return "reshaped-harmonic";
    case medianSpectrumPlot: return "median-spectrum";
    case fTestPlot: return "f-test";
    case reconstructionPlot: return "reconstruction";
    default: return "plot";
  }
}

void display(PlotDevice& device, fio::Unit& console, PlotRecords& records, std::int32_t kind, std::int32_t count,
             float start, float spacing, float bandTop, const PlotSources& sources) {
  // The spectra lose their last frequency; kind 6 plots every value.
  const std::int32_t points = kind == reconstructionPlot ? count : count - 1;
  records.kind = kind;
  records.npts = std::max(points, 0);
  records.style.styleSet = 0;
  const Drawing drawing{kind, start, spacing, bandTop, sources};

  draw(device, console, records, drawing);
  for (;;) {
    std::int32_t option = 0;
    switch (plot_options_menu(console, option)) {
      case PlotMenuChoice::save:
        save_plot_data(console, records);
        break;
      case PlotMenuChoice::leave:
        return;
      case PlotMenuChoice::again:
        break;
      case PlotMenuChoice::option:
        if (option == 99) {
          records.style.styleSet = 0;
        } else if (option >= 1 && option <= 17) {
          pltstyle(records.style, option, console, device.name());
        }
        draw(device, console, records, drawing);
        break;
    }
  }
}

void display_spectral_run(PlotDevice& device, fio::Unit& console, PlotRecords& records,
                          const AnalysisSettings& settings, const SpectrumCurves& spectrum,
                          const TimeSeries& series, const Reconstruction& reconstruction) {
  const PlotSources sources{&spectrum, &series, &reconstruction};
  auto show = [&](std::int32_t kind) {
    display(device, console, records, kind, spectrum.frequencyCount, spectrum.f0, spectrum.frequencySpacing,
            settings.fmax, sources);
  };
  if (settings.showRawSpectrum == 1 && settings.showConfidenceLevels == 1) show(rawSpectrumPlot);
  if (settings.showReshapedHarmonic == 1) show(reshapedHarmonicPlot);
  if (settings.showMedianBackground == 1) show(medianSpectrumPlot);
  if (settings.showFTest == 1) show(fTestPlot);
}

void display_reconstruction(PlotDevice& device, fio::Unit& console, PlotRecords& records,
                            const TimeSeries& series, float seriesMean, const Reconstruction& reconstruction) {
  const PlotSources sources{nullptr, &series, &reconstruction};
  display(device, console, records, reconstructionPlot, series.count, seriesMean, series.dt, 0.0f, sources);
}

}  // namespace varnelo
