// The figures of the command line, one PLplot drawing each: frame, axes,
// curves, marks and legend laid out for reading.
#include "plot/figures.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace varnelo {

namespace {

// The palette, colour map 0. The colours are those of Okabe and Ito (2008,
// "Color Universal Design"), told apart under every common colour-vision
// deficiency; each significance level keeps its colour in every figure.
struct Rgb {
  std::int32_t index, r, g, b;
};
constexpr std::int32_t white = 0;
constexpr std::int32_t black = 1;
constexpr std::int32_t grey = 2;
constexpr std::int32_t skyBlue = 3;       // 50 %
constexpr std::int32_t bluishGreen = 4;   // 90 %
constexpr std::int32_t orange = 5;        // 95 %
constexpr std::int32_t vermillion = 6;    // 99 %
constexpr std::int32_t blue = 7;          // reshaped, median-smoothed, reconstruction
constexpr std::int32_t reddishPurple = 8;  // harmonic lines
constexpr std::int32_t lightGrey = 9;     // the spectrum behind its median
constexpr std::int32_t paleBlue = 10;     // the band of the jackknife limits (sky blue on white)
constexpr std::array<Rgb, 11> palette = {{{white, 255, 255, 255},
                                          {black, 0, 0, 0},
                                          {grey, 110, 110, 110},
                                          {skyBlue, 86, 180, 233},
                                          {bluishGreen, 0, 158, 115},
                                          {orange, 230, 159, 0},
                                          {vermillion, 213, 94, 0},
                                          {blue, 0, 114, 178},
                                          {reddishPurple, 204, 121, 167},
                                          {lightGrey, 190, 190, 190},
                                          {paleBlue, 204, 231, 247}}};

// The colour of a significance level (50, 90, 95, 99 %).
std::int32_t level_colour(float level) {
  if (level >= 98.5f) return vermillion;
  if (level >= 94.5f) return orange;
  if (level >= 89.5f) return bluishGreen;
  return skyBlue;
}

// PLplot line styles: 1 full, 2 short dashes, 3 long dashes.
constexpr std::int32_t solid = 1;
constexpr std::int32_t dashed = 3;

// The layout in normalised page coordinates: the box, and the legend to
// its right, outside the box so that no curve is covered.
constexpr double boxLeft = 0.085;
constexpr double boxRight = 0.745;
constexpr double boxBottom = 0.115;
constexpr double boxTop = 0.775;
constexpr double legendLeft = 0.76;
constexpr double legendRight = 0.995;
// A legend text's characters are about 10 pixels wide at the text scale
// (measured on the png and svg drawings); a text that goes on over the
// next line steps down this fraction of the legend's height.
constexpr double legendCharacterPixels = 10.0;
constexpr double legendContinuation = 0.045;

// Above the box, in character heights: the period labels, the period
// axis label, the subtitle and the title.
constexpr double periodLabelDisp = 0.6;
constexpr double periodTitleDisp = 2.0;
constexpr double subtitleDisp = 3.7;
constexpr double titleDisp = 5.3;
constexpr double textScale = 0.85;
constexpr double titleScale = 1.1;

// Peak labels closer than this fraction of the window's width to a label
// already placed are left out; the more significant peaks are placed first.
constexpr double peakLabelGap = 0.025;

// Headroom above the highest curve for the peaks' period labels, and the
// margin below the lowest, as fractions of the curves' span.
constexpr double headroom = 0.16;
constexpr double footroom = 0.04;

// The log axis' floor: the 1st percentile of the background divided by 10,
// one decade under the background's low end, so a trough deeper than that
// is cut at the floor instead of squashing the rest of the figure.
constexpr double floorPercentile = 0.01;
constexpr double floorDecades = 10.0;

// Minimum distance between two labelled periods, as a fraction of the
// window's width.
constexpr double periodGap = 0.06;

// Text for PLplot, whose escape character '#' is doubled to print itself.
std::string plplot_text(std::string_view s) {
  std::string out;
  for (char c : s) {
    out += c;
    if (c == '#') out += '#';
  }
  return out;
}

// A number with `digits` significant digits, as %g writes it.
std::string number(double v, int digits = 3) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.*g", digits, v);
  return buffer;
}

// dt as a reader says it: "1", or "1/12" for a twelfth.
std::string spacing_text(float dt) {
  const double inverse = 1.0 / static_cast<double>(dt);
  const double whole = std::round(inverse);
  if (dt < 1.0f && whole > 1.0 && std::fabs(inverse - whole) < 1e-3 * whole) {
    return "1/" + number(whole, 6);
  }
  return number(dt, 4);
}

std::string_view null_text(NullHypothesis h) {
  switch (h) {
    case NullHypothesis::white: return "white noise";
    case NullHypothesis::locally_white: return "locally white noise";
    case NullHypothesis::red: break;
  }
  return "red noise";
}

std::string subtitle(const FigureSource& s) {
  const AnalysisSettings& a = *s.settings;
  return std::to_string(s.first) + "-" + std::to_string(s.last) + ",  N = " + std::to_string(s.values.size()) +
         ",  dt = " + spacing_text(s.dt) + " year;   p = " + std::to_string(a.resolution) +
         ", K = " + std::to_string(a.taperCount) + ", null: " + std::string(null_text(a.nullHypothesis)) +
         ", background: " + (a.backgroundEstimation == BackgroundEstimation::robust ? "robust" : "raw");
}

std::string_view kind_title(FigureKind kind) {
  switch (kind) {
    case FigureKind::spectrum: return "spectrum, noise background and significance levels";
    case FigureKind::f_test: return "harmonic F-test";
    case FigureKind::reshaped_harmonic: return "reshaped spectrum and harmonic lines";
    case FigureKind::median_spectrum: return "median-smoothed spectrum";
    case FigureKind::reconstruction: return "reconstruction of the significant signals";
  }
  return "";
}

// One entry of the legend: a line sample (unless `sample` is false), or a
// filled swatch for a band, and its text.
struct LegendEntry {
  std::int32_t colour;
  std::int32_t style;
  double width;
  std::string text;
  bool sample = true;
  bool band = false;
};

// One curve to draw: points, colour, style and width.
struct Curve {
  std::vector<float> x;
  std::vector<float> y;
  std::int32_t colour;
  std::int32_t style;
  double width;
};

// The y window and how values map into it.
struct YAxis {
  bool log = false;
  double floor = 0.0;  // the smallest value drawn on a log axis
  double low = 0.0;    // window, in axis units (log10 of the value on a log axis)
  double high = 1.0;
  float at(double v) const {
    if (!log) return static_cast<float>(v);
    return static_cast<float>(std::log10(std::max(v, floor)));
  }
};

// The quantile q of the positive values of `v` (0 when there is none).
double positive_quantile(std::span<const float> v, double q) {
  std::vector<float> kept;
  for (float x : v) {
    if (x > 0.0f && std::isfinite(x)) kept.push_back(x);
  }
  if (kept.empty()) return 0.0;
  const auto k = static_cast<std::size_t>(q * static_cast<double>(kept.size() - 1));
  std::nth_element(kept.begin(), kept.begin() + static_cast<std::ptrdiff_t>(k), kept.end());
  return kept[k];
}

// The y window that holds every value of `curves`: on a log axis from the
// smallest value (but not below the floor) to the largest, on a linear one
// from the smallest (at most `linearBottom`) to the largest; with room for
// the peak labels above.
YAxis y_window(const std::vector<std::span<const float>>& curves, bool log, std::span<const float> background,
               double linearBottom) {
  YAxis axis;
  axis.log = log;
  double low = std::numeric_limits<double>::infinity();
  double high = -std::numeric_limits<double>::infinity();
  double lowPositive = std::numeric_limits<double>::infinity();
  for (std::span<const float> c : curves) {
    for (float v : c) {
      if (!std::isfinite(v)) continue;
      low = std::min(low, static_cast<double>(v));
      high = std::max(high, static_cast<double>(v));
      if (v > 0.0f) lowPositive = std::min(lowPositive, static_cast<double>(v));
    }
  }
  if (log) {
    if (!std::isfinite(lowPositive)) {
      lowPositive = 1.0;
      high = 10.0;
    }
    double floor = positive_quantile(background, floorPercentile) / floorDecades;
    if (floor <= 0.0) floor = lowPositive;
    axis.floor = std::min(floor, high);
    low = std::log10(std::max(lowPositive, axis.floor));
    high = std::log10(std::max(high, lowPositive));
    if (high - low < 1e-3) {
      low -= 0.5;
      high += 0.5;
    }
  } else {
    if (!std::isfinite(low)) {
      low = 0.0;
      high = 1.0;
    }
    low = std::min(low, linearBottom);
    if (high - low < 1e-30) high = low + 1.0;
  }
  const double span = high - low;
  axis.low = low - (log || low < linearBottom ? footroom * span : 0.0);
  axis.high = high + headroom * span;
  return axis;
}

// The frame of a figure: page, palette, box, axes, labels, titles.
struct Frame {
  double xmin, xmax;
  YAxis y;
  std::string xLabel, yLabel;
  bool periodAxis;
};

void begin_page(PlotDevice& device, const FigureStyle& style) {
  device.plsdev(device.name());
  device.plspage(0.0, 0.0, style.width, style.height, 0, 0);
  for (const Rgb& c : palette) device.plscol0(c.index, c.r, c.g, c.b);
  device.plscolbg(255, 255, 255);
  device.plinit();
  device.plfontld(1);
  device.plfont(1);
  device.plschr(0.0, textScale);
  device.pladv(0);
}

// `underlay`, when given, draws in the window before the box and axes, which
// stay on top of it.
void draw_frame(PlotDevice& device, const Frame& f, const FigureSource& s, FigureKind kind,
                const std::function<void()>& underlay = nullptr) {
  device.plvpor(boxLeft, boxRight, boxBottom, boxTop);
  device.plwind(f.xmin, f.xmax, f.y.low, f.y.high);
  if (underlay) underlay();
  device.plcol0(black);
  device.plwidth(1.0);
  device.pllsty(solid);
  // The top edge carries the period axis, so the frequency axis has only
  // the bottom, left and right edges.
  device.plaxes(f.xmin, f.y.low, f.periodAxis ? "bnst" : "bcnst", 0.0, 0, f.y.log ? "bcnstlv" : "bcnstv", 0.0, 0);
  const std::array<float, 2> edgeX = {static_cast<float>(f.xmin), static_cast<float>(f.xmax)};
  const std::array<float, 2> edgeY = {static_cast<float>(f.y.high), static_cast<float>(f.y.high)};
  if (f.periodAxis) {
    device.plline(edgeX, edgeY);
    const double tick = 0.015 * (f.y.high - f.y.low);
    for (double period : period_ticks(f.xmin, f.xmax)) {
      const auto x = static_cast<float>(1.0 / period);
      const std::array<float, 2> tx = {x, x};
      const std::array<float, 2> ty = {static_cast<float>(f.y.high), static_cast<float>(f.y.high - tick)};
      device.plline(tx, ty);
      device.plmtex("t", periodLabelDisp, (1.0 / period - f.xmin) / (f.xmax - f.xmin), 0.5, number(period));
    }
    device.plmtex("t", periodTitleDisp, 0.5, 0.5, "Period (years)");
  }
  device.plmtex("b", 2.6, 0.5, 0.5, f.xLabel);
  device.plmtex("l", 4.6, 0.5, 0.5, f.yLabel);
  device.plmtex("t", subtitleDisp, 0.0, 0.0, plplot_text(subtitle(s)));
  device.plschr(0.0, titleScale);
  device.plmtex("t", titleDisp * textScale / titleScale, 0.0, 0.0,
                plplot_text(std::string(s.name)) + ": " + std::string(kind_title(kind)));
  device.plschr(0.0, textScale);
}

void draw_curve(PlotDevice& device, const Curve& c) {
  device.plcol0(c.colour);
  device.pllsty(c.style);
  device.plwidth(c.width);
  device.plline(c.x, c.y);
}

// `text` in lines of at most `budget` characters, broken at blanks; a word
// longer than that keeps a line of its own.
std::vector<std::string> wrapped(std::string_view text, std::size_t budget) {
  std::vector<std::string> lines;
  std::string line;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find(' ', start), text.size());
    const std::string_view word = text.substr(start, end - start);
    if (!line.empty() && line.size() + 1 + word.size() > budget) {
      lines.push_back(line);
      line.clear();
    }
    if (!line.empty()) line += ' ';
    line += word;
    start = end + 1;
  }
  lines.push_back(line);
  return lines;
}

// The legend, in its own viewport right of the box, on a page `width`
// pixels wide. A text that would run past the page's edge goes on over
// the next lines.
void draw_legend(PlotDevice& device, const std::vector<LegendEntry>& entries, std::int32_t width) {
  device.plvpor(legendLeft, legendRight, boxBottom, boxTop);
  device.plwind(0.0, 1.0, 0.0, 1.0);
  // The characters that fit from a text's start to the legend's right end.
  const auto budget = [width](double start) {
    const double pixels = (legendRight - legendLeft) * (1.0 - start) * static_cast<double>(width);
    return static_cast<std::size_t>(std::max(8.0, pixels / legendCharacterPixels));
  };
  double y = 0.97;
  for (const LegendEntry& e : entries) {
    if (e.band) {
      const auto y0 = static_cast<float>(y - 0.018);
      const auto y1 = static_cast<float>(y + 0.018);
      const std::array<float, 4> bx = {0.02f, 0.2f, 0.2f, 0.02f};
      const std::array<float, 4> by = {y0, y0, y1, y1};
      device.plcol0(e.colour);
      device.plfill(bx, by);
    } else if (e.sample) {
      const std::array<float, 2> lx = {0.02f, 0.2f};
      const std::array<float, 2> ly = {static_cast<float>(y), static_cast<float>(y)};
      device.plcol0(e.colour);
      device.pllsty(e.style);
      device.plwidth(e.width);
      device.plline(lx, ly);
    }
    device.plcol0(black);
    device.pllsty(solid);
    device.plwidth(1.0);
    const double start = e.sample ? 0.24 : 0.04;
    const std::vector<std::string> lines = wrapped(e.text, budget(start));
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (i > 0) y -= legendContinuation;
      device.plptex(start, y, 1.0, 0.0, 0.0, lines[i]);
    }
    y -= 0.065;
  }
}

// The frequencies f0 + (i - 1) df of the nf - 1 drawn spectrum points.
std::vector<float> frequencies(const SpectrumCurves& r) {
  const std::int32_t n = r.points();
  std::vector<float> x(static_cast<std::size_t>(n));
  for (std::int32_t i = 1; i <= n; ++i) x[static_cast<std::size_t>(i - 1)] = r.frequency(i);
  return x;
}

// Points 1..n of a spectrum record, or a level times the background.
std::vector<float> points(const Vector1<float>& a, std::size_t n, float factor = 1.0f) {
  std::vector<float> v(std::min(n, a.size()));
  for (std::size_t i = 1; i <= v.size(); ++i) v[i - 1] = a[i] * factor;
  return v;
}

// The peaks whose periods are written: inside the window, the most
// significant first, none crowding one already kept; in frequency order.
std::vector<FigurePeak> labelled_peaks(std::span<const FigurePeak> peaks, double xmin, double xmax) {
  std::vector<FigurePeak> order;
  for (const FigurePeak& p : peaks) {
    if (p.frequency > xmin && p.frequency <= xmax) order.push_back(p);
  }
  std::stable_sort(order.begin(), order.end(),
                   [](const FigurePeak& a, const FigurePeak& b) { return a.significance > b.significance; });
  std::vector<FigurePeak> kept;
  const double gap = peakLabelGap * (xmax - xmin);
  for (const FigurePeak& p : order) {
    const bool room = std::all_of(kept.begin(), kept.end(),
                                  [&](const FigurePeak& k) { return std::fabs(k.frequency - p.frequency) >= gap; });
    if (room) kept.push_back(p);
  }
  std::sort(kept.begin(), kept.end(), [](const FigurePeak& a, const FigurePeak& b) { return a.frequency < b.frequency; });
  return kept;
}

// The bandwidth 2W as a bar at the lower left, and each listed peak's
// period above the curves.
void draw_marks(PlotDevice& device, const Frame& f, const FigureSource& s) {
  const double width = f.xmax - f.xmin;
  const double height = f.y.high - f.y.low;
  const double bandwidth = s.settings->bandwidth;
  if (bandwidth > 0.0 && bandwidth < 0.5 * width) {
    const double x0 = f.xmin + 0.02 * width;
    const auto y = static_cast<float>(f.y.low + 0.03 * height);
    const std::array<float, 2> bx = {static_cast<float>(x0), static_cast<float>(x0 + bandwidth)};
    const std::array<float, 2> by = {y, y};
    device.plcol0(black);
    device.pllsty(solid);
    device.plwidth(3.0);
    device.plline(bx, by);
    device.plwidth(1.0);
    device.plptex(x0 + bandwidth + 0.01 * width, y, 1.0, 0.0, 0.0, "bandwidth 2W");
  }
  for (const FigurePeak& p : labelled_peaks(s.peaks, f.xmin, f.xmax)) {
    device.plcol0(level_colour(p.significance));
    device.plptex(p.frequency, f.y.high - 0.015 * height, 0.0, 1.0, 1.0, number(1.0 / p.frequency));
  }
  device.plcol0(black);
}

// The units of the values: those of the series, or the indices or
// differences that a growth curve left.
std::string value_units(const FigureSource& s) { return s.detrending.empty() ? "series units" : s.detrending; }

std::string power_label(const FigureSource& s) {
  switch (s.settings->normalization) {
    case Normalisation::by_n: return "Power (squared " + value_units(s) + ", divided by N squared)";
    case Normalisation::by_dt: return "Power (squared " + value_units(s) + " times squared years)";
    case Normalisation::density: return "Power spectral density (squared " + value_units(s) + " per cycle per year)";
    case Normalisation::none: break;
  }
  return "Power (squared " + value_units(s) + ")";
}

constexpr std::string_view frequencyLabel = "Frequency (cycles per year)";

// The band between lower(i) and upper(i) over the frequencies x(i) as one
// polygon, along the upper limits and back along the lower ones, each point
// held inside the window (a limit that is not finite lies on its edge).
void draw_band(PlotDevice& device, const std::vector<float>& x, const std::vector<float>& lower,
               const std::vector<float>& upper, const YAxis& y, std::int32_t colour) {
  const std::size_t n = x.size();
  if (n < 2) return;
  const auto held = [&y](float v, double outside) {
    const double at = std::isfinite(v) ? static_cast<double>(y.at(v)) : outside;
    return static_cast<float>(std::clamp(std::isfinite(at) ? at : outside, y.low, y.high));
  };
  std::vector<float> px;
  std::vector<float> py;
  px.reserve(2 * n);
  py.reserve(2 * n);
  for (std::size_t i = 0; i < n; ++i) {
    px.push_back(x[i]);
    py.push_back(held(upper[i], y.high));
  }
  for (std::size_t i = n; i-- > 0;) {
    px.push_back(x[i]);
    py.push_back(held(lower[i], y.low));
  }
  device.plcol0(colour);
  device.plfill(px, py);
}

// The spectral kinds: curves over frequency on the power axis (the F
// statistic on a linear one).
bool draw_spectral(PlotDevice& device, const FigureSource& s, FigureKind kind, const FigureStyle& style) {
  const SpectrumCurves& r = *s.spectrum;
  const std::vector<float> x = frequencies(r);
  const std::size_t n = x.size();
  const std::vector<float> background = points(r.specback0, n);
  const bool log = style.powerAxis == PowerAxis::log && kind != FigureKind::f_test;

  struct Raw {
    std::vector<float> y;
    std::int32_t colour, style;
    double width;
    std::string text;
  };
  std::vector<Raw> raws;
  // The jackknife's 95 % limits of the spectrum, shaded under its curve.
  // They do not set the window: with few tapers they reach decades beyond
  // the spectrum, and the band is cut at the window's edges instead.
  const bool band = kind == FigureKind::spectrum && s.settings->jackknife && r.lower95.size() >= n && r.upper95.size() >= n;
  const std::vector<float> lower = band ? points(r.lower95, n) : std::vector<float>();
  const std::vector<float> upper = band ? points(r.upper95, n) : std::vector<float>();
  switch (kind) {
    case FigureKind::spectrum: {
      raws.push_back({points(r.specraw0, n), black, solid, 1.5, "spectrum"});
      raws.push_back({background, grey, dashed, 1.5, "background"});
      constexpr std::array<std::pair<float, std::int32_t>, 4> levels = {{{50.0f, 1}, {90.0f, 2}, {95.0f, 3}, {99.0f, 4}}};
      for (const auto& [level, index] : levels) {
        raws.push_back({points(r.specback0, n, r.conf[static_cast<std::size_t>(index)]), level_colour(level), solid,
                        1.5, number(level) + " % level"});
      }
      break;
    }
    case FigureKind::f_test: {
      raws.push_back({points(r.ftest, n), black, solid, 1.5, "F statistic"});
      constexpr std::array<std::pair<float, std::int32_t>, 3> levels = {{{90.0f, 2}, {95.0f, 3}, {99.0f, 4}}};
      for (const auto& [level, index] : levels) {
        raws.push_back({std::vector<float>(n, r.fconf[static_cast<std::size_t>(index)]), level_colour(level), solid, 1.5,
                        number(level) + " % level"});
      }
      break;
    }
    case FigureKind::reshaped_harmonic:
      // The harmonic spectrum is the reshaped one with the lines put back:
      // drawn first, its lines stand out of the reshaped curve.
      raws.push_back({points(r.harmonic0, n), reddishPurple, solid, 2.0, "harmonic spectrum"});
      raws.push_back({points(r.specresh0, n), blue, solid, 1.5, "reshaped spectrum"});
      raws.push_back({background, grey, dashed, 1.5, "background"});
      break;
    case FigureKind::median_spectrum:
      raws.push_back({points(r.specraw0, n), lightGrey, solid, 1.0, "spectrum"});
      raws.push_back({points(r.specmed0, n), blue, solid, 2.0, "median-smoothed spectrum"});
      raws.push_back({background, grey, dashed, 1.5, "background"});
      break;
    case FigureKind::reconstruction:
      return false;
  }

  std::vector<std::span<const float>> held;
  for (const Raw& c : raws) held.emplace_back(c.y);
  Frame f{x.empty() ? 0.0 : static_cast<double>(r.f0), static_cast<double>(s.settings->fmax), {}, std::string(frequencyLabel),
          kind == FigureKind::f_test ? "F statistic (harmonic line against the rest)" : power_label(s), true};
  if (f.xmax <= f.xmin) f.xmax = f.xmin + 1.0;
  f.y = y_window(held, log, background, 0.0);

  begin_page(device, style);
  // The band lies under the frame, so that the box and its ticks stay on top.
  if (band) {
    draw_frame(device, f, s, kind, [&] { draw_band(device, x, lower, upper, f.y, paleBlue); });
  } else {
    draw_frame(device, f, s, kind);
  }
  std::vector<LegendEntry> legend;
  for (const Raw& c : raws) {
    Curve curve{x, {}, c.colour, c.style, c.width};
    curve.y.reserve(n);
    for (float v : c.y) curve.y.push_back(f.y.at(v));
    draw_curve(device, curve);
    legend.push_back({c.colour, c.style, c.width, c.text});
    if (band && legend.size() == 1) legend.push_back({paleBlue, solid, 1.0, "95 % jackknife limits", true, true});
  }
  draw_marks(device, f, s);
  if (!s.peaks.empty()) legend.push_back({black, solid, 1.0, "peak periods (years)", false});
  draw_legend(device, legend, style.width);
  return true;
}

// The reconstruction against the years: the series minus its mean and the
// summed reconstruction.
void draw_reconstruction(PlotDevice& device, const FigureSource& s, const FigureStyle& style) {
  const std::size_t n = s.values.size();
  double sum = 0.0;
  for (float v : s.values) sum += v;
  const double mean = n > 0 ? sum / static_cast<double>(n) : 0.0;
  std::vector<float> t(n), demeaned(n), rebuilt(n);
  for (std::size_t i = 0; i < n; ++i) {
    // Value i (from 1) is dated first + (i - 1) dt.
    t[i] = static_cast<float>(s.first + static_cast<double>(i) * static_cast<double>(s.dt));
    demeaned[i] = static_cast<float>(s.values[i] - mean);
    rebuilt[i] = i < s.reconstruction.size() ? s.reconstruction[i] : 0.0f;
  }
  Frame f{n > 0 ? t.front() : 0.0, n > 1 ? t.back() : 1.0, {}, "Year", "Departure from the mean (" + value_units(s) + ")",
          false};
  if (f.xmax <= f.xmin) f.xmax = f.xmin + 1.0;
  f.y = y_window({demeaned, rebuilt}, false, {}, std::numeric_limits<double>::infinity());
  begin_page(device, style);
  draw_frame(device, f, s, FigureKind::reconstruction);
  draw_curve(device, {t, demeaned, grey, solid, 1.0});
  draw_curve(device, {t, rebuilt, blue, solid, 2.0});
  std::vector<LegendEntry> legend = {{grey, solid, 1.0, "series - its mean"},
                                     {blue, solid, 2.0, "reconstruction"}};
  // The rebuilt periods, a few to a line.
  constexpr std::size_t periodsPerLine = 4;
  std::vector<std::string> periods;
  for (const FigurePeak& p : s.peaks) {
    if (p.reconstructed && p.frequency > 0.0f) periods.push_back(number(1.0 / p.frequency));
  }
  legend.push_back({black, solid, 1.0, periods.empty() ? "no period rebuilt" : "periods rebuilt (years):", false});
  for (std::size_t k = 0; k < periods.size(); k += periodsPerLine) {
    std::string line;
    for (std::size_t j = k; j < std::min(periods.size(), k + periodsPerLine); ++j) {
      line += periods[j];
      if (j + 1 < periods.size()) line += ", ";
    }
    legend.push_back({black, solid, 1.0, line, false});
  }
  draw_legend(device, legend, style.width);
}

}  // namespace

std::string_view figure_kind_name(FigureKind kind) {
  switch (kind) {
    case FigureKind::spectrum: return "spectrum";
    case FigureKind::f_test: return "f-test";
    case FigureKind::reshaped_harmonic: return "reshaped-harmonic";
    case FigureKind::median_spectrum: return "median-spectrum";
    case FigureKind::reconstruction: return "reconstruction";
  }
  return "figure";
}

std::vector<FigureKind> figure_kinds(const AnalysisSettings& settings, bool reconstruction) {
  std::vector<FigureKind> kinds;
  if (settings.showRawSpectrum == 1 && settings.showConfidenceLevels == 1) kinds.push_back(FigureKind::spectrum);
  if (settings.showReshapedHarmonic == 1) kinds.push_back(FigureKind::reshaped_harmonic);
  if (settings.showMedianBackground == 1) kinds.push_back(FigureKind::median_spectrum);
  if (settings.showFTest == 1) kinds.push_back(FigureKind::f_test);
  if (reconstruction) kinds.push_back(FigureKind::reconstruction);
  return kinds;
}

std::vector<double> period_ticks(double xmin, double xmax) {
  std::vector<double> chosen;  // frequencies
  if (!(xmax > xmin) || xmax <= 0.0) return {};
  const double gap = periodGap * (xmax - xmin);
  auto room = [&](double f) {
    return std::all_of(chosen.begin(), chosen.end(), [&](double c) { return std::fabs(c - f) >= gap; });
  };
  // Coarse periods first, then finer ones where they fit.
  constexpr std::array<double, 3> coarse = {1.0, 2.0, 5.0};
  constexpr std::array<double, 4> fine = {1.5, 3.0, 4.0, 7.0};
  const int lowest = static_cast<int>(std::floor(std::log10(1.0 / xmax)));
  const int highest = lowest + 6;  // periods up to a million times the shortest
  for (const auto* set : {&coarse[0], &fine[0]}) {
    const std::size_t count = set == &coarse[0] ? coarse.size() : fine.size();
    for (int e = lowest; e <= highest; ++e) {
      for (std::size_t k = 0; k < count; ++k) {
        const double period = set[k] * std::pow(10.0, e);
        const double f = 1.0 / period;
        // Not at the left edge, where periods crowd towards infinity.
        if (f < xmin + 0.5 * gap || f > xmax * (1.0 + 1e-9)) continue;
        if (room(f)) chosen.push_back(f);
      }
    }
  }
  std::sort(chosen.begin(), chosen.end());
  std::vector<double> periods;
  for (double f : chosen) periods.push_back(1.0 / f);
  return periods;
}

bool draw_figure(PlotDevice& device, const FigureSource& source, FigureKind kind, const FigureStyle& style,
                 std::string_view path) {
  if (source.settings == nullptr) return false;
  if (kind != FigureKind::reconstruction && source.spectrum == nullptr) return false;
  if (!device.begin_figure(path)) return false;
  if (kind == FigureKind::reconstruction) {
    draw_reconstruction(device, source, style);
  } else {
    draw_spectral(device, source, kind, style);
  }
  device.plend();
  return true;
}

}  // namespace varnelo
