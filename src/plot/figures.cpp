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

constexpr double textScale = 0.85;
constexpr double titleScale = 1.1;

// PLplot scales its characters with the page: at the text scale 0.85 a
// text is drawn in a font of 0.011 (width + height) pixels (11 on a page
// of 600 x 400, 45 on one of 2400 x 1600; measured on the svg drawings).
// Its box in a browser is 1.2 font sizes high, and a character at most 0.62
// of one wide on average (digits 0.64, so labels of digits take that).
constexpr double fontPerPagePixel = 0.011;
constexpr double textBoxHeight = 1.2;
constexpr double characterWidth = 0.62;
constexpr double digitWidth = 0.66;

// Space between lines of text and around the texts, in font sizes.
constexpr double lineStep = 1.3;      // from one line of a block to the next
constexpr double entryStep = 1.45;    // from one legend entry to the next
constexpr double pad = 0.4;           // between a text and its neighbour or the page's edge
constexpr double sampleLength = 2.2;  // a legend's line sample
constexpr double markerSize = 0.7;    // a peak's triangle, side and height

// Minimum distance between two labelled periods, as a fraction of the
// window's width.
constexpr double periodGap = 0.06;

// The log axis' floor: the 1st percentile of the background divided by 10,
// one decade under the background's low end, so a trough deeper than that
// is cut at the floor instead of squashing the rest of the figure.
constexpr double floorPercentile = 0.01;
constexpr double floorDecades = 10.0;

// The sizes of text on a page, in pixels.
struct Metrics {
  double font = 11.0;  // the font size of the text scale
  explicit Metrics(const FigureStyle& style)
      : font(fontPerPagePixel * static_cast<double>(style.width + style.height)) {}
  // The width of `text` at `scale` times the text scale (digits when `digits`).
  double width(std::string_view text, double scale = 1.0, bool digits = false) const {
    return (digits ? digitWidth : characterWidth) * font * scale * static_cast<double>(text.size());
  }
  // How many characters fit in `pixels` at `scale`.
  std::size_t fitting(double pixels, double scale = 1.0) const {
    return static_cast<std::size_t>(std::max(1.0, pixels / (characterWidth * font * scale)));
  }
  double at(double fonts) const { return fonts * font; }
};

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

// One entry of the legend: a line sample, a filled swatch for a band, a
// peak's triangle (filled or hollow), or none; and its text.
enum class Sample : std::uint8_t { line, band, filled_marker, hollow_marker, none };
struct LegendEntry {
  std::int32_t colour;
  std::int32_t style;
  double width;
  std::string text;
  Sample sample = Sample::line;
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

// The x window: frequencies (or years) and how they map into it.
struct XAxis {
  bool log = false;
  double low = 0.0;  // window, in axis units (log10 of the frequency on a log axis)
  double high = 1.0;
  double at(double f) const { return log ? std::log10(f) : f; }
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

// The page: its size, the box's edges and the legend's, in pixels from the
// page's lower left corner, and the text blocks above the box.
struct Layout {
  Metrics m;
  double width, height;
  double left, right, bottom, top;  // the box
  double legendLeft, legendRight;
  std::vector<std::string> title, subtitle;  // lines
  bool periodAxis = true;
  explicit Layout(const FigureStyle& style) : m(style), width(style.width), height(style.height) {}
  double box_width() const { return right - left; }
  double box_height() const { return top - bottom; }
};

// `words` in lines of at most `budget` characters, joined by blanks and
// broken between words; a word longer than that keeps a line of its own.
std::vector<std::string> wrapped_words(const std::vector<std::string>& words, std::size_t budget) {
  std::vector<std::string> lines;
  std::string line;
  for (const std::string& word : words) {
    if (!line.empty() && line.size() + 1 + word.size() > budget) {
      lines.push_back(line);
      line.clear();
    }
    if (!line.empty()) line += ' ';
    line += word;
  }
  lines.push_back(line);
  return lines;
}

// `text` in lines of at most `budget` characters, broken at blanks.
std::vector<std::string> wrapped(std::string_view text, std::size_t budget) {
  std::vector<std::string> words;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find(' ', start), text.size());
    if (end > start) words.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return wrapped_words(words, budget);
}

// The subtitle's phrases, kept whole when it goes on over two lines.
std::vector<std::string> subtitle_phrases(const FigureSource& s) {
  const AnalysisSettings& a = *s.settings;
  return {std::to_string(s.first) + "-" + std::to_string(s.last) + ",",
          "N = " + std::to_string(s.values.size()) + ",",
          "dt = " + spacing_text(s.dt) + " year;",
          "p = " + time_bandwidth_text(a.timeBandwidth) + ",",
          "K = " + std::to_string(a.taperCount) + ",",
          "null: " + std::string(null_text(a.nullHypothesis)) + ",",
          std::string("background: ") + (a.backgroundEstimation == BackgroundEstimation::robust ? "robust" : "raw")};
}

// The legend's text width: the longest text, wrapped within at most 30 %
// of the page.
double legend_width(const Layout& l, const std::vector<LegendEntry>& entries) {
  double longest = 0.0;
  for (const LegendEntry& e : entries) longest = std::max(longest, l.m.width(e.text));
  const double sample = l.m.at(sampleLength + pad);
  return std::min(sample + longest, 0.3 * l.width);
}

// The page laid out around its texts: the title and subtitle wrapped to
// the page's width above the period axis, the legend right of the box as
// wide as its texts (at most 30 % of the page), the value axis' labels
// left of the box and the frequency axis' below it.
Layout layout(const FigureStyle& style, const FigureSource& s, FigureKind kind, bool periodAxis,
              const std::vector<LegendEntry>& legend) {
  Layout l(style);
  const Metrics& m = l.m;
  l.periodAxis = periodAxis;
  // Left: the tick labels (up to five digits) and the axis label turned up.
  l.left = m.at(pad + textBoxHeight + pad + 5.0 * digitWidth + pad);
  l.bottom = m.at(pad + textBoxHeight + 2.0 * pad + 1.7);
  const double across = l.width - l.left - m.at(pad);
  const std::string title = plplot_text(std::string(s.name)) + ": " + std::string(kind_title(kind));
  l.title = wrapped(title, m.fitting(across, titleScale / textScale));
  l.subtitle = wrapped_words(subtitle_phrases(s), m.fitting(across));
  const double titleStep = lineStep * titleScale / textScale;
  double above = m.at(pad) + m.at(titleStep) * static_cast<double>(l.title.size()) +
                 m.at(lineStep) * static_cast<double>(l.subtitle.size()) + m.at(pad);
  if (periodAxis) above += m.at(2.0 * lineStep + pad);
  l.top = l.height - above;
  l.legendRight = l.width - m.at(pad);
  l.legendLeft = l.legendRight - legend_width(l, legend);
  l.right = l.legendLeft - m.at(2.0 * pad);
  return l;
}

// The y window that holds every value of `curves` with `headroom` pixels
// above the highest and `footroom` below the lowest in a box `boxHeight`
// pixels high: on a log axis from the smallest value (but not below the
// floor) to the largest, on a linear one from the smallest (at most
// `linearBottom`) to the largest.
YAxis y_window(const std::vector<std::span<const float>>& curves, bool log, std::span<const float> background,
               double linearBottom, double boxHeight, double headroom, double footroom) {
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
  // The curves take the box's height less the room above and below, and
  // at least a third of it.
  const double curvesHeight = std::max(boxHeight - headroom - footroom, boxHeight / 3.0);
  const double perPixel = (high - low) / curvesHeight;
  axis.low = low - footroom * perPixel;
  axis.high = high + headroom * perPixel;
  return axis;
}

// The frame of a figure: its window and axis labels.
struct Frame {
  XAxis x;
  YAxis y;
  std::string xLabel, yLabel;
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

// The box's viewport and window.
void box_viewport(PlotDevice& device, const Layout& l, const Frame& f) {
  device.plvpor(l.left / l.width, l.right / l.width, l.bottom / l.height, l.top / l.height);
  device.plwind(f.x.low, f.x.high, f.y.low, f.y.high);
}

// The whole page as a window in pixels from its lower left corner.
void page_viewport(PlotDevice& device, const Layout& l) {
  device.plvpor(0.0, 1.0, 0.0, 1.0);
  device.plwind(0.0, l.width, 0.0, l.height);
}

// The pixel (from the page's left) of the axis position `x` of the box.
double pixel_x(const Layout& l, const Frame& f, double x) {
  return l.left + (x - f.x.low) / (f.x.high - f.x.low) * l.box_width();
}

// The box, its axes and the period ticks; `underlay`, when given, draws in
// the window before them, so that they stay on top of it.
void draw_box(PlotDevice& device, const Layout& l, const Frame& f, const std::function<void()>& underlay) {
  box_viewport(device, l, f);
  if (underlay) underlay();
  device.plcol0(black);
  device.plwidth(1.0);
  device.pllsty(solid);
  // The top edge carries the period axis, so the frequency axis has only
  // the bottom, left and right edges.
  const std::string xopt = std::string(l.periodAxis ? "bnst" : "bcnst") + (f.x.log ? "l" : "");
  device.plaxes(f.x.low, f.y.low, xopt, 0.0, 0, f.y.log ? "bcnstlv" : "bcnstv", 0.0, 0);
  if (!l.periodAxis) return;
  const std::array<float, 2> edgeX = {static_cast<float>(f.x.low), static_cast<float>(f.x.high)};
  const std::array<float, 2> edgeY = {static_cast<float>(f.y.high), static_cast<float>(f.y.high)};
  device.plline(edgeX, edgeY);
  const double tick = 0.3 * l.m.font / l.box_height() * (f.y.high - f.y.low);
  const double lo = f.x.log ? std::pow(10.0, f.x.low) : f.x.low;
  const double hi = f.x.log ? std::pow(10.0, f.x.high) : f.x.high;
  for (double period : period_ticks(lo, hi, f.x.log)) {
    const auto x = static_cast<float>(f.x.at(1.0 / period));
    const std::array<float, 2> tx = {x, x};
    const std::array<float, 2> ty = {static_cast<float>(f.y.high), static_cast<float>(f.y.high - tick)};
    device.plline(tx, ty);
  }
}

// The texts around the box, placed in pixels: the period labels and their
// axis title above it, the subtitle and title above those, the frequency
// (or year) label below and the value label left of it.
void draw_page_texts(PlotDevice& device, const Layout& l, const Frame& f) {
  const Metrics& m = l.m;
  page_viewport(device, l);
  device.plcol0(black);
  double y = l.top + m.at(pad + 0.5 * textBoxHeight);
  if (l.periodAxis) {
    const double lo = f.x.log ? std::pow(10.0, f.x.low) : f.x.low;
    const double hi = f.x.log ? std::pow(10.0, f.x.high) : f.x.high;
    for (double period : period_ticks(lo, hi, f.x.log)) {
      device.plptex(pixel_x(l, f, f.x.at(1.0 / period)), y, 1.0, 0.0, 0.5, number(period));
    }
    y += m.at(lineStep);
    device.plptex(0.5 * (l.left + l.right), y, 1.0, 0.0, 0.5, "Period (years)");
    y += m.at(lineStep + pad);
  }
  for (std::size_t i = l.subtitle.size(); i-- > 0;) {
    device.plptex(l.left, y, 1.0, 0.0, 0.0, plplot_text(l.subtitle[i]));
    y += m.at(lineStep);
  }
  device.plschr(0.0, titleScale);
  const double titleStep = m.at(lineStep * titleScale / textScale);
  y += 0.5 * (titleStep - m.at(lineStep));
  for (std::size_t i = l.title.size(); i-- > 0;) {
    device.plptex(l.left, y, 1.0, 0.0, 0.0, l.title[i]);
    y += titleStep;
  }
  device.plschr(0.0, textScale);
  // Below the tick labels, and left of the value axis' labels.
  device.plptex(0.5 * (l.left + l.right), m.at(pad + 0.5 * textBoxHeight), 1.0, 0.0, 0.5, f.xLabel);
  device.plptex(m.at(pad + 0.5 * textBoxHeight), 0.5 * (l.bottom + l.top), 0.0, 1.0, 0.5, f.yLabel);
}

// Curves of more points than the longest spectrum of the dialogue are
// thinned to what their pixel columns show.
constexpr std::size_t thinAbove = 32768;

// The curve as the box draws it: beyond thinAbove points, the points that
// column_extremes keeps of their pixel columns.
Curve thinned(Curve c, const Layout& l, const Frame& f) {
  const std::size_t n = std::min(c.x.size(), c.y.size());
  if (n <= thinAbove) return c;
  std::vector<double> pixels(n);
  for (std::size_t i = 0; i < n; ++i) pixels[i] = pixel_x(l, f, c.x[i]);
  Curve out{{}, {}, c.colour, c.style, c.width};
  for (const std::size_t i : column_extremes(pixels, std::span<const float>(c.y).first(n))) {
    out.x.push_back(c.x[i]);
    out.y.push_back(c.y[i]);
  }
  return out;
}

void draw_curve(PlotDevice& device, const Curve& c) {
  device.plcol0(c.colour);
  device.pllsty(c.style);
  device.plwidth(c.width);
  device.plline(c.x, c.y);
}

// A peak's triangle pointing down at (x, y) in the current window, `w`
// wide and `h` high; filled, or its outline.
void draw_marker(PlotDevice& device, double x, double y, double w, double h, bool filled) {
  const std::array<float, 4> tx = {static_cast<float>(x - 0.5 * w), static_cast<float>(x + 0.5 * w),
                                   static_cast<float>(x), static_cast<float>(x - 0.5 * w)};
  const std::array<float, 4> ty = {static_cast<float>(y + h), static_cast<float>(y + h), static_cast<float>(y),
                                   static_cast<float>(y + h)};
  if (filled) {
    device.plfill(std::span<const float>(tx).first(3), std::span<const float>(ty).first(3));
  } else {
    device.plwidth(1.0);
    device.plline(tx, ty);
  }
}

// The legend in its own viewport right of the box, in pixels from its
// lower left corner. A text that would run past the page's edge goes on
// over the next lines; entries that do not fit above the box's bottom are
// left out.
void draw_legend(PlotDevice& device, const Layout& l, const std::vector<LegendEntry>& entries) {
  const Metrics& m = l.m;
  const double width = l.legendRight - l.legendLeft;
  device.plvpor(l.legendLeft / l.width, l.legendRight / l.width, l.bottom / l.height, l.top / l.height);
  device.plwind(0.0, width, 0.0, l.box_height());
  const double start = m.at(sampleLength + pad);
  const std::size_t budget = m.fitting(width - start);
  double y = l.box_height() - m.at(0.5 * textBoxHeight);
  for (const LegendEntry& e : entries) {
    const std::vector<std::string> lines = wrapped(e.text, budget);
    const double needed = m.at(lineStep) * static_cast<double>(lines.size() - 1) + m.at(0.5 * textBoxHeight);
    if (y - needed < 0.0) break;
    const double x0 = m.at(0.1);
    const double x1 = m.at(sampleLength - 0.1);
    device.plcol0(e.colour);
    switch (e.sample) {
      case Sample::band: {
        const auto y0 = static_cast<float>(y - m.at(0.35));
        const auto y1 = static_cast<float>(y + m.at(0.35));
        const std::array<float, 4> bx = {static_cast<float>(x0), static_cast<float>(x1), static_cast<float>(x1),
                                         static_cast<float>(x0)};
        const std::array<float, 4> by = {y0, y0, y1, y1};
        device.plfill(bx, by);
        break;
      }
      case Sample::line: {
        const std::array<float, 2> lx = {static_cast<float>(x0), static_cast<float>(x1)};
        const std::array<float, 2> ly = {static_cast<float>(y), static_cast<float>(y)};
        device.pllsty(e.style);
        device.plwidth(e.width);
        device.plline(lx, ly);
        break;
      }
      case Sample::filled_marker:
      case Sample::hollow_marker:
        draw_marker(device, 0.5 * (x0 + x1), y - m.at(0.5 * markerSize), m.at(markerSize), m.at(markerSize),
                    e.sample == Sample::filled_marker);
        break;
      case Sample::none: break;
    }
    device.plcol0(black);
    device.pllsty(solid);
    device.plwidth(1.0);
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (i > 0) y -= m.at(lineStep);
      device.plptex(start, y, 1.0, 0.0, 0.0, lines[i]);
    }
    y -= m.at(entryStep);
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

// What a peak's label says: its period, or "trend" below the bandwidth
// and for a period longer than the series (which no period can be).
std::string peak_text(const FigurePeak& p, double span) {
  if (p.trend || !(p.frequency > 0.0f) || 1.0 / static_cast<double>(p.frequency) > span) return "trend";
  return number(1.0 / static_cast<double>(p.frequency));
}

// A peak placed on the figure: its axis position and its label.
struct PlacedPeak {
  FigurePeak peak;
  double x;       // the label's axis position
  double markX;   // the triangle's: the peak's own, held inside the box
  std::string text;
};

// The peaks whose marks are drawn: inside the window, the trend last and
// once, the others by level and then statistic, strongest first; each kept
// when its label stands clear of those kept before (the label's box is one
// text height across). A label at the box's edge moves inside it, so the
// edges take labels too. What is left out is in the tables.
std::vector<PlacedPeak> placed_peaks(std::span<const FigurePeak> peaks, const Layout& l, const Frame& f,
                                     double span) {
  std::vector<FigurePeak> order;
  for (const FigurePeak& p : peaks) {
    if (p.frequency <= 0.0f) continue;
    const double x = f.x.at(p.frequency);
    if (x > f.x.low && x <= f.x.high) order.push_back(p);
  }
  const auto trend = [span](const FigurePeak& p) { return peak_text(p, span) == "trend"; };
  std::stable_sort(order.begin(), order.end(), [&](const FigurePeak& a, const FigurePeak& b) {
    if (trend(a) != trend(b)) return !trend(a);
    if (a.significance != b.significance) return a.significance > b.significance;
    return a.statistic > b.statistic;
  });
  const double across = l.m.at(textBoxHeight + 0.1);
  if (l.box_width() < across) return {};
  const auto axis_x = [&](double px) { return f.x.low + (px - l.left) / l.box_width() * (f.x.high - f.x.low); };
  std::vector<PlacedPeak> kept;
  std::vector<double> keptPixels;
  bool trendKept = false;
  for (const FigurePeak& p : order) {
    if (trend(p) && trendKept) continue;
    const double at = pixel_x(l, f, f.x.at(p.frequency));
    const double px = std::clamp(at, l.left + 0.5 * across, l.right - 0.5 * across);
    const bool room =
        std::all_of(keptPixels.begin(), keptPixels.end(), [&](double k) { return std::fabs(k - px) >= across; });
    if (!room) continue;
    trendKept = trendKept || trend(p);
    const double half = l.m.at(0.5 * markerSize);
    kept.push_back({p, axis_x(px), axis_x(std::clamp(at, l.left + half, l.right - half)), peak_text(p, span)});
    keptPixels.push_back(px);
  }
  return kept;
}

// The room above the curves that the peaks' labels and triangles take, in
// pixels (none without peaks).
double peak_room(const Layout& l, const std::vector<PlacedPeak>& placed) {
  double longest = 0.0;
  for (const PlacedPeak& p : placed) longest = std::max(longest, l.m.width(p.text, 1.0, true));
  return placed.empty() ? l.m.at(pad) : longest + l.m.at(3.0 * pad + markerSize);
}

// The room below the curves for the bandwidth's bar and label, in pixels.
double bandwidth_room(const Layout& l) { return l.m.at(textBoxHeight + 2.0 * pad); }

// The bandwidth 2W as a bar in the strip below the curves, from the
// window's left (on a log axis from 2W, where the trend ends), with its
// label beside it where both fit in the box.
void draw_bandwidth(PlotDevice& device, const Layout& l, const Frame& f, double bandwidth) {
  if (!(bandwidth > 0.0)) return;
  const double lo = f.x.log ? std::pow(10.0, f.x.low) : f.x.low;
  const double hi = f.x.log ? std::pow(10.0, f.x.high) : f.x.high;
  const double from = f.x.log ? std::max(bandwidth, lo) : lo + 0.02 * (hi - lo);
  if (from + bandwidth > hi) return;
  const double x0 = f.x.at(from);
  const double x1 = f.x.at(from + bandwidth);
  const std::string label = "bandwidth 2W";
  const double textAt = pixel_x(l, f, x1) + l.m.at(pad);
  if (textAt + l.m.width(label) > l.right) return;
  const double perPixel = (f.y.high - f.y.low) / l.box_height();
  const double y = f.y.low + 0.5 * bandwidth_room(l) * perPixel;
  const std::array<float, 2> bx = {static_cast<float>(x0), static_cast<float>(x1)};
  const std::array<float, 2> by = {static_cast<float>(y), static_cast<float>(y)};
  device.plcol0(black);
  device.pllsty(solid);
  device.plwidth(3.0);
  device.plline(bx, by);
  device.plwidth(1.0);
  const double xPerPixel = (f.x.high - f.x.low) / l.box_width();
  device.plptex(x1 + l.m.at(pad) * xPerPixel, y, 1.0, 0.0, 0.0, label);
}

// Each placed peak: its label written upwards below the box's top edge,
// and under the labels, in one row, a triangle pointing at the peak's
// frequency, filled unless the peaks are calibrated and this one is not
// within the family-wise level.
void draw_peaks(PlotDevice& device, const Layout& l, const Frame& f, const std::vector<PlacedPeak>& placed,
                bool calibrated) {
  const double yPerPixel = (f.y.high - f.y.low) / l.box_height();
  const double xPerPixel = (f.x.high - f.x.low) / l.box_width();
  const double top = f.y.high - l.m.at(pad) * yPerPixel;
  const double below = f.y.high - (peak_room(l, placed) - l.m.at(pad)) * yPerPixel;
  for (const PlacedPeak& p : placed) {
    device.plcol0(level_colour(p.peak.significance));
    device.plptex(p.x, top, 0.0, 1.0, 1.0, p.text);
    draw_marker(device, p.markX, below, l.m.at(markerSize) * xPerPixel, l.m.at(markerSize) * yPerPixel,
                !calibrated || p.peak.familyPass);
  }
  device.plcol0(black);
}

// The legend entries of the peaks' marks.
void peak_legend(std::vector<LegendEntry>& legend, bool calibrated, float alpha) {
  if (!calibrated) {
    legend.push_back({black, solid, 1.0, "peak periods (years)", Sample::filled_marker});
    return;
  }
  // A heading over the two kinds of triangle.
  legend.push_back({black, solid, 1.0, "peak periods (years):", Sample::none});
  legend.push_back({black, solid, 1.0, "pFamily <= " + number(alpha), Sample::filled_marker});
  legend.push_back({black, solid, 1.0, "pFamily > " + number(alpha), Sample::hollow_marker});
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

// The band between lower(i) and upper(i) over the positions x(i) as one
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

// The frequency window drawn: the analysed band [f0, fmax], cut to the
// style's band when that overlaps it; on a log axis it starts at the first
// positive frequency of the grid.
XAxis frequency_window(const SpectrumCurves& r, const FigureSource& s, const FigureStyle& style) {
  XAxis x;
  x.log = style.frequencyAxis == FrequencyAxis::log ||
          (style.frequencyAxis == FrequencyAxis::automatic && s.dt < 1.0f);
  double lo = r.f0;
  double hi = s.settings->fmax;
  if (style.bandHigh > style.bandLow && style.bandHigh > lo && style.bandLow < hi) {
    lo = std::max(lo, style.bandLow);
    hi = std::min(hi, style.bandHigh);
  }
  if (x.log && lo <= 0.0) lo = r.frequencySpacing > 0.0f ? std::max<double>(r.frequencySpacing, r.f0) : 0.0;
  if (x.log && !(lo > 0.0 && hi > lo)) x.log = false;
  if (!(hi > lo)) hi = lo + 1.0;
  x.low = x.at(lo);
  x.high = x.at(hi);
  return x;
}

// The points of the grid that the window draws: those inside it and one
// more on each side that the box cuts, none at 0 on a log axis; [begin,
// end) of them, and [inBegin, inEnd) those inside.
struct Drawn {
  std::size_t begin = 0, end = 0, inBegin = 0, inEnd = 0;
};
Drawn drawn_points(const std::vector<float>& f, const XAxis& x) {
  Drawn d;
  const double lo = x.log ? std::pow(10.0, x.low) : x.low;
  const double hi = x.log ? std::pow(10.0, x.high) : x.high;
  const double slack = 1e-6 * (hi - lo);
  d.inBegin = f.size();
  for (std::size_t i = 0; i < f.size(); ++i) {
    if (f[i] >= lo - slack && f[i] <= hi + slack && (!x.log || f[i] > 0.0f)) {
      d.inBegin = std::min(d.inBegin, i);
      d.inEnd = i + 1;
    }
  }
  if (d.inBegin >= d.inEnd) d.inBegin = d.inEnd = 0;
  d.begin = d.inBegin > 0 && (!x.log || f[d.inBegin - 1] > 0.0f) ? d.inBegin - 1 : d.inBegin;
  d.end = std::min(f.size(), d.inEnd + 1);
  return d;
}

// Elements [from, to) of v.
std::vector<float> slice(const std::vector<float>& v, std::size_t from, std::size_t to) {
  to = std::min(to, v.size());
  from = std::min(from, to);
  return std::vector<float>(v.begin() + static_cast<std::ptrdiff_t>(from), v.begin() + static_cast<std::ptrdiff_t>(to));
}

// The marks of the figure: the listed peaks, but the F-test marks the F
// maxima above its levels unless the listed peaks are those.
struct Marks {
  std::vector<FigurePeak> peaks;
  bool calibrated = false;
};
Marks marks_of(const FigureSource& s, FigureKind kind) {
  if (kind == FigureKind::f_test && !s.peaksAreF) return {f_test_maxima(*s.spectrum, s.settings->bandwidth), false};
  return {std::vector<FigurePeak>(s.peaks.begin(), s.peaks.end()), s.calibrated};
}

// The spectral kinds: curves over frequency on the power axis (the F
// statistic on a linear one).
bool draw_spectral(PlotDevice& device, const FigureSource& s, FigureKind kind, const FigureStyle& style) {
  const SpectrumCurves& r = *s.spectrum;
  const std::vector<float> allX = frequencies(r);
  const std::size_t n = allX.size();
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

  const Marks marks = marks_of(s, kind);
  std::vector<LegendEntry> legend;
  for (const Raw& c : raws) {
    legend.push_back({c.colour, c.style, c.width, c.text});
    if (band && legend.size() == 1) legend.push_back({paleBlue, solid, 1.0, "95 % jackknife limits", Sample::band});
  }
  if (!marks.peaks.empty()) peak_legend(legend, marks.calibrated, s.familyAlpha);

  Frame f{frequency_window(r, s, style), {}, std::string(frequencyLabel),
          kind == FigureKind::f_test ? "F statistic (harmonic line against the rest)" : power_label(s)};
  const Layout l = layout(style, s, kind, true, legend);
  const double span = static_cast<double>(s.values.size()) * static_cast<double>(s.dt);
  const std::vector<PlacedPeak> placed = placed_peaks(marks.peaks, l, f, span);

  // The window holds the curves inside the frequency window, the peaks'
  // labels above them and the bandwidth's strip below.
  const Drawn d = drawn_points(allX, f.x);
  std::vector<float> x;
  for (std::size_t i = d.begin; i < d.end; ++i) x.push_back(static_cast<float>(f.x.at(allX[i])));
  std::vector<std::vector<float>> inside;
  for (const Raw& c : raws) inside.push_back(slice(c.y, d.inBegin, d.inEnd));
  std::vector<std::span<const float>> held(inside.begin(), inside.end());
  f.y = y_window(held, log, background, 0.0, l.box_height(), peak_room(l, placed), bandwidth_room(l));

  begin_page(device, style);
  // The band lies under the box, so that the box and its ticks stay on top.
  std::function<void()> underlay;
  if (band) {
    underlay = [&] {
      draw_band(device, x, slice(points(r.lower95, n), d.begin, d.end), slice(points(r.upper95, n), d.begin, d.end),
                f.y, paleBlue);
    };
  }
  draw_box(device, l, f, underlay);
  for (const Raw& c : raws) {
    Curve curve{x, {}, c.colour, c.style, c.width};
    curve.y.reserve(x.size());
    for (float v : slice(c.y, d.begin, d.end)) curve.y.push_back(f.y.at(v));
    draw_curve(device, thinned(std::move(curve), l, f));
  }
  draw_bandwidth(device, l, f, s.settings->bandwidth);
  draw_peaks(device, l, f, placed, marks.calibrated);
  draw_page_texts(device, l, f);
  draw_legend(device, l, legend);
  return true;
}

// The legend lines of the rebuilt periods, a few to a line ("trend" for
// the trend).
std::vector<LegendEntry> rebuilt_legend(const FigureSource& s) {
  constexpr std::size_t periodsPerLine = 4;
  const double span = static_cast<double>(s.values.size()) * static_cast<double>(s.dt);
  std::vector<std::string> periods;
  for (const FigurePeak& p : s.peaks) {
    if (p.reconstructed && p.frequency > 0.0f) periods.push_back(peak_text(p, span));
  }
  std::vector<LegendEntry> legend;
  legend.push_back({black, solid, 1.0, periods.empty() ? "no period rebuilt" : "periods rebuilt (years):",
                    Sample::none});
  for (std::size_t k = 0; k < periods.size(); k += periodsPerLine) {
    std::string line;
    for (std::size_t j = k; j < std::min(periods.size(), k + periodsPerLine); ++j) {
      line += periods[j];
      if (j + 1 < periods.size()) line += ",";
      if (j + 1 < std::min(periods.size(), k + periodsPerLine)) line += ' ';
    }
    legend.push_back({black, solid, 1.0, line, Sample::none});
  }
  return legend;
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
  std::vector<LegendEntry> legend = {{grey, solid, 1.0, "series - its mean"}, {blue, solid, 2.0, "reconstruction"}};
  for (LegendEntry& e : rebuilt_legend(s)) legend.push_back(std::move(e));
  Frame f{{false, n > 0 ? t.front() : 0.0, n > 1 ? t.back() : 1.0}, {}, "Year",
          "Departure from the mean (" + value_units(s) + ")"};
  if (f.x.high <= f.x.low) f.x.high = f.x.low + 1.0;
  const Layout l = layout(style, s, FigureKind::reconstruction, false, legend);
  f.y = y_window({demeaned, rebuilt}, false, {}, std::numeric_limits<double>::infinity(), l.box_height(),
                 l.m.at(pad), l.m.at(pad));
  begin_page(device, style);
  draw_box(device, l, f, nullptr);
  draw_curve(device, thinned({t, demeaned, grey, solid, 1.0}, l, f));
  draw_curve(device, thinned({t, rebuilt, blue, solid, 2.0}, l, f));
  draw_page_texts(device, l, f);
  draw_legend(device, l, legend);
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

std::vector<double> period_ticks(double xmin, double xmax) { return period_ticks(xmin, xmax, false); }

std::vector<double> period_ticks(double xmin, double xmax, bool log) {
  std::vector<double> chosen;  // axis positions: frequencies, or their log10
  if (!(xmax > xmin) || xmax <= 0.0 || (log && xmin <= 0.0)) return {};
  const auto at = [log](double f) { return log ? std::log10(f) : f; };
  const double low = at(xmin);
  const double high = at(xmax);
  const double gap = periodGap * (high - low);
  auto room = [&](double x) {
    return std::all_of(chosen.begin(), chosen.end(), [&](double c) { return std::fabs(c - x) >= gap; });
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
        // Not at the left edge, where periods crowd towards infinity on a
        // linear axis.
        if (f > xmax * (1.0 + 1e-9) || (log ? f < xmin * (1.0 - 1e-9) : f < xmin + 0.5 * gap)) continue;
        if (room(at(f))) chosen.push_back(at(f));
      }
    }
  }
  std::sort(chosen.begin(), chosen.end());
  std::vector<double> periods;
  for (double x : chosen) periods.push_back(1.0 / (log ? std::pow(10.0, x) : x));
  return periods;
}

std::vector<FigurePeak> f_test_maxima(const SpectrumCurves& curves, double bandwidth) {
  std::vector<FigurePeak> peaks;
  const std::int32_t m = std::min<std::int32_t>(curves.points(), static_cast<std::int32_t>(curves.ftest.size()));
  const std::int32_t w = std::max<std::int32_t>(1, curves.bandwidthBins);
  const float lowest = curves.fconf[2];
  for (std::int32_t i = 1; i <= m; ++i) {
    const float v = curves.ftest[static_cast<std::size_t>(i)];
    if (!(v > lowest)) continue;
    bool maximum = true;
    for (std::int32_t j = std::max(1, i - w); j <= std::min(m, i + w) && maximum; ++j) {
      const float u = curves.ftest[static_cast<std::size_t>(j)];
      maximum = !(u > v) && !(j < i && u == v);
    }
    if (!maximum) continue;
    FigurePeak p;
    p.frequency = curves.frequency(i);
    p.significance = v > curves.fconf[4] ? 99.0f : v > curves.fconf[3] ? 95.0f : 90.0f;
    p.statistic = v;
    p.trend = static_cast<double>(p.frequency) < bandwidth;
    peaks.push_back(p);
  }
  return peaks;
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

std::vector<std::size_t> column_extremes(std::span<const double> pixels, std::span<const float> y) {
  std::vector<std::size_t> kept;
  const std::size_t n = std::min(pixels.size(), y.size());
  for (std::size_t i = 0; i < n;) {
    const double column = std::floor(pixels[i]);
    std::size_t end = i + 1;
    while (end < n && std::floor(pixels[end]) == column) ++end;
    if (end - i <= 4) {
      for (std::size_t k = i; k < end; ++k) kept.push_back(k);
    } else {
      std::size_t lowest = i;
      std::size_t highest = i;
      for (std::size_t k = i + 1; k < end; ++k) {
        if (y[k] < y[lowest]) lowest = k;
        if (y[k] > y[highest]) highest = k;
      }
      std::array<std::size_t, 4> four = {i, lowest, highest, end - 1};
      std::sort(four.begin(), four.end());
      const auto last = std::unique(four.begin(), four.end());
      kept.insert(kept.end(), four.begin(), last);
    }
    i = end;
  }
  return kept;
}

}  // namespace varnelo
