// The figures of the command line on the recording device: the power axis,
// the y window that holds every curve, the period axis, the legend, the
// reconstruction against the years, and the choice of kinds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "plot/figures.hpp"
#include "plot/recording_device.hpp"

namespace varnelo {
namespace {

// A constructed spectrum of nf frequencies 0, df, ..., with `raw`(i) as
// the spectrum, a flat background 5 and levels 0.7, 1.6, 2, 3 times it, so
// that the 99 % curve (15) lies above the spectrum's top (10): the
// dialogue's window, which follows the spectrum alone, cuts it off.
struct Constructed {
  SpectrumResult spectrum;
  AnalysisSettings settings;
  std::vector<float> values;
  std::vector<float> rebuilt;
  std::vector<FigurePeak> peaks;
  std::string detrending;
  // The curves the figures read, as the run's outcome holds them.
  SpectrumCurves curves;
  FigureSource source() {
    curves = spectrum_curves(spectrum, settings.jackknife);
    FigureSource s;
    s.name = "BCS07C";
    s.first = 1370;
    s.last = 1370 + static_cast<std::int32_t>(values.size()) - 1;
    s.dt = 1.0f;
    s.settings = &settings;
    s.spectrum = &curves;
    s.values = values;
    s.reconstruction = rebuilt;
    s.peaks = peaks;
    s.detrending = detrending;
    return s;
  }
};

std::unique_ptr<Constructed> constructed(std::int32_t nf, float df) {
  auto c = std::make_unique<Constructed>();
  SpectrumResult& r = c->spectrum;
  r.frequencyCount = nf;
  r.frequencySpacing = df;
  r.f0 = 0.0f;
  for (std::int32_t i = 1; i <= nf; ++i) {
    const auto k = static_cast<std::size_t>(i);
    r.specraw0[k] = static_cast<float>(1 + (i - 1) % 10);  // 1..10
    r.specback0[k] = 5.0f;
    r.specresh0[k] = 4.0f;
    r.harmonic0[k] = 4.0f;
    r.specmed0[k] = 0.5f;  // below the spectrum's lowest value
    r.ftest[k] = static_cast<float>(i % 4);
  }
  r.conf[1] = 0.7f;
  r.conf[2] = 1.6f;
  r.conf[3] = 2.0f;
  r.conf[4] = 3.0f;
  r.fconf[2] = 2.5f;
  r.fconf[3] = 3.5f;
  r.fconf[4] = 7.0f;  // above every F value
  c->settings.fmax = static_cast<float>(nf - 1) * df;
  c->values = {1.0f, 2.0f, 6.0f, 3.0f};
  c->rebuilt = {-1.5f, -0.5f, 2.0f, 0.0f};
  return c;
}

std::vector<std::string> words(const std::string& line) {
  std::vector<std::string> w;
  std::size_t start = 0;
  while (start < line.size()) {
    const std::size_t end = line.find(' ', start);
    w.push_back(line.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return w;
}

// The numbers of the first call that starts with `name`.
std::vector<double> first_call(const RecordingPlotDevice& d, const std::string& name) {
  for (const std::string& line : d.calls()) {
    if (line.rfind(name + " ", 0) != 0) continue;
    std::vector<double> v;
    for (const std::string& w : words(line)) v.push_back(std::strtod(w.c_str(), nullptr));
    v.erase(v.begin());
    return v;
  }
  return {};
}

// The polylines of more than two points, the curves (ticks, legend
// samples and marks have two), as (x, y) pairs in drawing order.
std::vector<std::pair<std::vector<float>, std::vector<float>>> curves(const RecordingPlotDevice& d) {
  std::vector<std::pair<std::vector<float>, std::vector<float>>> c;
  for (std::size_t i = 0; i < d.lineY().size(); ++i) {
    if (d.lineY()[i].size() > 2) c.emplace_back(d.lineX()[i], d.lineY()[i]);
  }
  return c;
}

// The text of a plptex call.
std::string ptex_text(const std::string& line) {
  const std::vector<std::string> w = words(line);
  std::string text;
  for (std::size_t i = 6; i < w.size(); ++i) text += (i > 6 ? " " : "") + w[i];
  return text;
}

RecordingPlotDevice drawn(Constructed& c, FigureKind kind, PowerAxis axis = PowerAxis::log,
                          FigureStyle style = {}) {
  RecordingPlotDevice device;
  style.powerAxis = axis;
  EXPECT_TRUE(draw_figure(device, c.source(), kind, style, "out/001-BCS07C-x.svg"));
  return device;
}

// The calls made in viewport `k` (1: the box, 2: the page, 3: the legend),
// from its plvpor to the next.
std::vector<std::string> in_viewport(const RecordingPlotDevice& d, int k) {
  std::vector<std::string> calls;
  int viewport = 0;
  for (const std::string& line : d.calls()) {
    if (line.rfind("plvpor ", 0) == 0) ++viewport;
    if (viewport == k) calls.push_back(line);
  }
  return calls;
}

// The texts of the plptex calls among `calls`, written along (dx, dy).
std::vector<std::string> texts_along(const std::vector<std::string>& calls, const std::string& dx,
                                     const std::string& dy) {
  std::vector<std::string> texts;
  for (const std::string& line : calls) {
    const std::vector<std::string> w = words(line);
    if (w[0] == "plptex" && w[3] == dx && w[4] == dy) texts.push_back(ptex_text(line));
  }
  return texts;
}

// The pixel from the page's left of the box's axis position x.
double box_pixel(const RecordingPlotDevice& d, double x) {
  const std::vector<double> page = first_call(d, "plspage");
  const std::vector<double> v = first_call(d, "plvpor");
  const std::vector<double> w = first_call(d, "plwind");
  return (v[0] + (x - w[0]) / (w[1] - w[0]) * (v[1] - v[0])) * page[2];
}

// The peaks' labels, written upwards in the box: (axis position, text).
std::vector<std::pair<double, std::string>> peak_labels(const RecordingPlotDevice& d) {
  std::vector<std::pair<double, std::string>> labels;
  for (const std::string& line : in_viewport(d, 1)) {
    const std::vector<std::string> w = words(line);
    if (w[0] == "plptex" && w[3] == "0" && w[4] == "1") labels.emplace_back(std::strtod(w[1].c_str(), nullptr), ptex_text(line));
  }
  return labels;
}

TEST(Figures, FileSizeAndOpeningOfADrawing) {
  auto c = constructed(11, 0.05f);
  RecordingPlotDevice device;
  FigureStyle style;
  style.width = 1200;
  style.height = 700;
  ASSERT_TRUE(draw_figure(device, c->source(), FigureKind::spectrum, style, "out/001-BCS07C-spectrum.svg"));
  ASSERT_GE(device.calls().size(), 3u);
  EXPECT_EQ(device.calls()[0], "figure out/001-BCS07C-spectrum.svg");
  EXPECT_EQ(device.calls()[1], "plsdev rec");
  EXPECT_EQ(device.calls()[2], "plspage 0 0 1200 700 0 0");
  EXPECT_EQ(device.calls().back(), "plend");
}

// Log axis: PLplot's "l" option on y and the curves handed over as log10
// of the values; linear: neither.
TEST(Figures, PowerAxisLogOrLinear) {
  auto c = constructed(11, 0.05f);
  for (PowerAxis axis : {PowerAxis::log, PowerAxis::linear}) {
    const bool log = axis == PowerAxis::log;
    SCOPED_TRACE(log ? "log" : "linear");
    const RecordingPlotDevice d = drawn(*c, FigureKind::spectrum, axis);
    std::string yopt;
    for (const std::string& line : d.calls()) {
      if (line.rfind("plaxes ", 0) == 0) yopt = words(line)[6];
    }
    EXPECT_EQ(yopt.find('l') != std::string::npos, log) << yopt;
    // The first curve is the spectrum: 10 points 1..10.
    const auto drawnCurves = curves(d);
    ASSERT_FALSE(drawnCurves.empty());
    const auto& [x, y] = drawnCurves[0];
    ASSERT_EQ(y.size(), 10u);
    for (std::size_t i = 0; i < 10; ++i) {
      const double v = c->spectrum.specraw0[i + 1];
      EXPECT_NEAR(y[i], log ? std::log10(v) : v, 1e-6);
      EXPECT_NEAR(x[i], 0.05 * static_cast<double>(i), 1e-6);
    }
  }
}

// Every value of every curve drawn in the box lies inside the window: the
// 99 % level (15) above the spectrum's top and the median (0.5) below its
// bottom, which a window following one curve would cut off.
TEST(Figures, WindowHoldsEveryCurve) {
  auto c = constructed(11, 0.05f);
  for (FigureKind kind : {FigureKind::spectrum, FigureKind::median_spectrum, FigureKind::f_test,
                          FigureKind::reshaped_harmonic}) {
    for (PowerAxis axis : {PowerAxis::log, PowerAxis::linear}) {
      SCOPED_TRACE(std::string(figure_kind_name(kind)) + (axis == PowerAxis::log ? " log" : " linear"));
      const RecordingPlotDevice d = drawn(*c, kind, axis);
      const std::vector<double> w = first_call(d, "plwind");
      ASSERT_EQ(w.size(), 4u);
      const auto drawnCurves = curves(d);
      for (const auto& [x, y] : drawnCurves) {
        for (float v : y) {
          EXPECT_GE(v, w[2]);
          EXPECT_LE(v, w[3]);
        }
      }
      EXPECT_GE(drawnCurves.size(), 3u);
    }
  }
  const RecordingPlotDevice d = drawn(*c, FigureKind::spectrum);
  const std::vector<double> w = first_call(d, "plwind");
  EXPECT_GT(w[3], std::log10(15.0));  // the 99 % level
  EXPECT_LT(w[2], std::log10(1.0));   // the spectrum's lowest value
}

// A trough far below the background is cut at the floor (the background's
// 1st percentile over 10, here 5/10) instead of stretching the axis down
// to it.
TEST(Figures, DeepTroughStopsAtTheFloor) {
  auto c = constructed(11, 0.05f);
  c->spectrum.specraw0[4] = 1e-9f;
  const RecordingPlotDevice d = drawn(*c, FigureKind::spectrum);
  const std::vector<double> w = first_call(d, "plwind");
  ASSERT_EQ(w.size(), 4u);
  EXPECT_GT(w[2], std::log10(0.5) - 0.5);
  EXPECT_LE(w[2], std::log10(0.5));
  EXPECT_NEAR(curves(d).at(0).second.at(3), std::log10(0.5), 1e-6);  // drawn at the floor
}

// The value axis names the units of what was analysed: the series' own,
// or the indices a growth curve left, squared for the power.
TEST(Figures, ValueAxisNamesTheUnitsAnalysed) {
  struct Case {
    const char* detrending;
    Normalisation normalisation;
    FigureKind kind;
    const char* label;
  };
  const Case cases[] = {
      {"", Normalisation::none, FigureKind::spectrum, "Power (squared series units)"},
      {"negexp ratio indices", Normalisation::none, FigureKind::spectrum, "Power (squared negexp ratio indices)"},
      {"spline differences", Normalisation::by_n, FigureKind::median_spectrum,
       "Power (squared spline differences, divided by N squared)"},
      {"", Normalisation::by_dt, FigureKind::spectrum, "Power (squared series units times squared years)"},
      {"", Normalisation::density, FigureKind::spectrum,
       "Power spectral density (squared series units per cycle per year)"},
      {"", Normalisation::none, FigureKind::reconstruction, "Departure from the mean (series units)"},
      {"linear ratio indices", Normalisation::none, FigureKind::reconstruction,
       "Departure from the mean (linear ratio indices)"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.label);
    auto c = constructed(11, 0.05f);
    c->detrending = k.detrending;
    c->settings.normalization = k.normalisation;
    const RecordingPlotDevice d = drawn(*c, k.kind);
    // The one text written upwards on the page, left of the box.
    const std::vector<std::string> left = texts_along(in_viewport(d, 2), "0", "1");
    ASSERT_EQ(left.size(), 1u);
    EXPECT_NE(left.front().find(k.label), std::string::npos) << left.front();
  }
}

// The subtitle names the resolution p as the run took it: a whole p as a
// whole number, a real one with its decimals.
TEST(Figures, SubtitleNamesTheRealResolution) {
  struct Case {
    float p;
    const char* phrase;
  };
  for (const Case k : {Case{2.0f, "p = 2,"}, Case{2.5f, "p = 2.5,"}, Case{3.3f, "p = 3.3,"}}) {
    SCOPED_TRACE(k.phrase);
    auto c = constructed(11, 0.05f);
    c->settings.timeBandwidth = k.p;
    const RecordingPlotDevice d = drawn(*c, FigureKind::spectrum);
    // The phrase as one of the subtitle's space-separated phrases.
    std::string phrase(" ");
    phrase.append(k.phrase).append(" ");
    std::int32_t found = 0;
    for (const std::string& line : d.calls()) {
      if (line.rfind("plptex ", 0) != 0) continue;
      std::string text(" ");
      text.append(ptex_text(line)).append(" ");
      if (text.find(phrase) != std::string::npos) ++found;
    }
    EXPECT_EQ(found, 1);
  }
}

// The labels of the top axis: each names a period P written at the place
// of the frequency 1/P in the window; yearly and monthly series alike give
// periods in years.
TEST(Figures, PeriodLabelsOnTheTopAxis) {
  struct Case {
    const char* name;
    std::int32_t nf;
    float df;
    std::vector<std::string> expected;  // labels that must be there
  };
  const Case cases[] = {
      {"yearly, 0..0.5 per year", 11, 0.05f, {"2", "5", "10"}},
      {"monthly, 0..6 per year", 13, 0.5f, {"0.2", "0.5", "1", "2"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    auto c = constructed(k.nf, k.df);
    const RecordingPlotDevice d = drawn(*c, FigureKind::spectrum);
    const double xmax = static_cast<double>(k.nf - 1) * k.df;
    // The period labels open the page's texts, on one line, before their
    // axis title; the page is 1000 pixels wide.
    std::vector<std::string> labels;
    bool titled = false;
    for (const std::string& line : in_viewport(d, 2)) {
      const std::vector<std::string> w = words(line);
      if (w[0] != "plptex") continue;
      if (ptex_text(line) == "Period (years)") {
        titled = true;
        break;
      }
      const double period = std::strtod(w[6].c_str(), nullptr);
      const double px = std::strtod(w[1].c_str(), nullptr);
      const double f = (px - box_pixel(d, 0.0)) / (box_pixel(d, xmax) - box_pixel(d, 0.0)) * xmax;
      EXPECT_NEAR(f * period, 1.0, 5e-3) << line;  // 3 significant digits
      EXPECT_GT(f, 0.0);
      EXPECT_LE(f, xmax * (1 + 1e-6));
      labels.push_back(w[6]);
    }
    EXPECT_TRUE(titled);
    for (const std::string& e : k.expected) {
      EXPECT_NE(std::find(labels.begin(), labels.end(), e), labels.end()) << e;
    }
  }
  // Labels keep 6 % of the width apart.
  const std::vector<double> p = period_ticks(0.0, 6.0);
  for (std::size_t i = 1; i < p.size(); ++i) {
    EXPECT_GT(p[i - 1], p[i]);
    EXPECT_GE(1.0 / p[i] - 1.0 / p[i - 1], 0.06 * 6.0 - 1e-9);
  }
}

// The legend's texts, each after its line sample, and the same colour for
// the same level in the spectrum and the F-test.
TEST(Figures, LegendEntriesAndOneColourPerLevel) {
  auto c = constructed(11, 0.05f);
  c->peaks = {{0.1f, 99.0f, false}};
  struct Case {
    FigureKind kind;
    std::vector<std::string> texts;
  };
  const Case cases[] = {
      {FigureKind::spectrum,
       {"spectrum", "background", "50 % level", "90 % level", "95 % level", "99 % level", "peak periods (years)"}},
      {FigureKind::f_test, {"F statistic", "90 % level", "95 % level", "99 % level", "peak periods (years)"}},
      // At the default 1000 pixels the median's text goes on over two lines.
      {FigureKind::median_spectrum,
       {"spectrum", "median-smoothed", "spectrum", "background", "peak periods (years)"}},
      {FigureKind::reshaped_harmonic,
       {"harmonic spectrum", "reshaped spectrum", "background", "peak periods (years)"}},
  };
  std::map<std::string, std::string> levelColour;
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(figure_kind_name(k.kind)));
    const RecordingPlotDevice d = drawn(*c, k.kind);
    // The legend is the third viewport.
    std::vector<std::string> texts;
    std::string colour;
    std::string sampleColour;
    for (const std::string& line : in_viewport(d, 3)) {
      if (line.rfind("plcol0 ", 0) == 0) colour = line.substr(7);
      if (line == "plline 2") sampleColour = colour;
      if (line.rfind("plptex ", 0) == 0) {
        const std::string text = ptex_text(line);
        texts.push_back(text);
        if (text.find("% level") != std::string::npos) {
          auto [it, added] = levelColour.emplace(text, sampleColour);
          EXPECT_EQ(it->second, sampleColour) << text;
        }
      }
    }
    EXPECT_EQ(texts, k.texts);
  }
  EXPECT_EQ(levelColour.size(), 4u);
}

// With the jackknife's limits the spectrum figure shades the band between
// them: one polygon along the upper limits and back along the lower ones,
// in axis units, inside the window, drawn before the box (under it), and a
// swatch in the legend after the spectrum. Without them nothing is filled.
TEST(Figures, JackknifeBandUnderTheSpectrum) {
  auto c = constructed(11, 0.05f);
  for (std::size_t i = 1; i <= 11; ++i) {
    c->spectrum.lower95[i] = c->spectrum.specraw0[i] / 2.0f;
    c->spectrum.upper95[i] = c->spectrum.specraw0[i] * 4.0f;  // up to 40, above the 99 % level
  }
  c->spectrum.upper95[5] = 1e30f;  // far above every curve: cut at the window's top
  c->spectrum.lower95[6] = 0.0f;   // below the log axis' floor
  for (PowerAxis axis : {PowerAxis::log, PowerAxis::linear}) {
    const bool log = axis == PowerAxis::log;
    SCOPED_TRACE(log ? "log" : "linear");
    c->settings.jackknife = false;
    const RecordingPlotDevice plain = drawn(*c, FigureKind::spectrum, axis);
    EXPECT_TRUE(plain.fillX().empty());

    c->settings.jackknife = true;
    const RecordingPlotDevice d = drawn(*c, FigureKind::spectrum, axis);
    ASSERT_EQ(d.fillY().size(), 2u);  // the band and its legend swatch
    const std::vector<float>& x = d.fillX()[0];
    const std::vector<float>& y = d.fillY()[0];
    ASSERT_EQ(y.size(), 20u);
    const std::vector<double> w = first_call(d, "plwind");
    ASSERT_EQ(w.size(), 4u);
    // The recording writes the window with 6 significant digits.
    const double written = 1e-5 * std::max(std::fabs(w[2]), std::fabs(w[3]));
    const auto at = [log](double v) { return log ? std::log10(v) : v; };
    for (std::size_t i = 0; i < 10; ++i) {
      SCOPED_TRACE(i);
      const std::size_t back = 19 - i;  // the lower limit of point i on the way back
      EXPECT_NEAR(x[i], 0.05 * static_cast<double>(i), 1e-6);
      EXPECT_EQ(x[back], x[i]);
      EXPECT_NEAR(y[i], std::min(at(c->spectrum.upper95[i + 1]), w[3]), 1e-5 + written);
      if (log && i == 5) {
        // 0 lies at the floor (the background's 5 over 10), held in the window.
        EXPECT_NEAR(y[back], std::max(std::log10(0.5), w[2]), 1e-5 + written);
      } else {
        EXPECT_NEAR(y[back], std::max(at(c->spectrum.lower95[i + 1]), w[2]), 1e-5 + written);
      }
      for (float v : {y[i], y[back]}) {
        EXPECT_GE(v, w[2] - written);
        EXPECT_LE(v, w[3] + written);
      }
    }
    // Filled before the box and axes are drawn, in the band's own colour.
    std::size_t fillAt = 0;
    std::size_t axesAt = 0;
    std::string colour;
    std::string fillColour;
    for (std::size_t i = 0; i < d.calls().size(); ++i) {
      const std::string& line = d.calls()[i];
      if (line.rfind("plcol0 ", 0) == 0) colour = line;
      if (line == "plfill 20") {
        fillAt = i;
        fillColour = colour;
      }
      if (axesAt == 0 && line.rfind("plaxes ", 0) == 0) axesAt = i;
    }
    EXPECT_GT(fillAt, 0u);
    EXPECT_LT(fillAt, axesAt);
    EXPECT_NE(fillColour, "plcol0 1");  // not the spectrum's black
    const std::vector<std::string> texts = texts_along(in_viewport(d, 3), "1", "0");
    ASSERT_GE(texts.size(), 3u);
    EXPECT_EQ(texts[0], "spectrum");
    EXPECT_EQ(texts[1], "95 % jackknife");  // over two lines at 1000 pixels
    EXPECT_EQ(texts[2], "limits");
    // The limits do not move the window: it is that of the figure without them.
    EXPECT_EQ(first_call(d, "plwind"), first_call(plain, "plwind"));
  }
}

// The reconstruction against the years: first + (i - 1) dt, the series
// minus its mean (3) and the sum, and a legend naming both and the periods
// rebuilt, the trend as "trend" and never as a period longer than the
// series.
TEST(Figures, ReconstructionAgainstTheYears) {
  auto c = constructed(11, 0.05f);
  FigurePeak trend{0.05f, 99.0f, true};
  trend.trend = true;
  c->peaks = {trend, {0.5f, 99.0f, true}, {0.3f, 95.0f, false}};
  const RecordingPlotDevice d = drawn(*c, FigureKind::reconstruction);
  const std::vector<double> w = first_call(d, "plwind");
  ASSERT_EQ(w.size(), 4u);
  EXPECT_EQ(w[0], 1370.0);
  EXPECT_EQ(w[1], 1373.0);
  const auto drawnCurves = curves(d);
  ASSERT_EQ(drawnCurves.size(), 2u);
  const std::vector<float> years = {1370.0f, 1371.0f, 1372.0f, 1373.0f};
  EXPECT_EQ(drawnCurves[0].first, years);
  EXPECT_EQ(drawnCurves[0].second, (std::vector<float>{-2.0f, -1.0f, 3.0f, 0.0f}));
  EXPECT_EQ(drawnCurves[1].first, years);
  EXPECT_EQ(drawnCurves[1].second, c->rebuilt);
  EXPECT_LE(w[2], -2.0);
  EXPECT_GE(w[3], 3.0);
  std::vector<std::string> texts;
  for (const std::string& line : d.calls()) {
    if (line.rfind("plptex ", 0) == 0) texts.push_back(ptex_text(line));
  }
  EXPECT_NE(std::find(texts.begin(), texts.end(), "series - its mean"), texts.end());
  EXPECT_NE(std::find(texts.begin(), texts.end(), "reconstruction"), texts.end());
  EXPECT_NE(std::find(texts.begin(), texts.end(), "trend, 2"), texts.end());  // 1/0.5 rebuilt with the trend
  for (const std::string& t : texts) {
    EXPECT_EQ(t.find("20"), std::string::npos) << t;    // 1/0.05, longer than the 4 years
    EXPECT_EQ(t.find("3.33"), std::string::npos) << t;  // 1/0.3, not rebuilt
  }
  // Monthly values are a twelfth of a year apart.
  c->values.resize(13, 0.0f);
  c->rebuilt.resize(13, 0.0f);
  FigureSource monthly = c->source();
  monthly.dt = 1.0f / 12.0f;
  RecordingPlotDevice m;
  ASSERT_TRUE(draw_figure(m, monthly, FigureKind::reconstruction, {}, "r.svg"));
  const std::vector<double> mw = first_call(m, "plwind");
  EXPECT_NEAR(mw[1], 1371.0, 1e-4);
}

// The F maxima above the 90 % level (2.5): element 5 (8, above the 99 %
// level 7) beside a lower neighbour, 15 (3, 90 %) and 25 (4, 95 %); 30 (2)
// stays below every level. With the bandwidth 0.06, element 5 (0.05 cycles)
// is the trend.
std::unique_ptr<Constructed> f_spikes() {
  auto c = constructed(41, 0.0125f);
  for (std::size_t i = 1; i <= 41; ++i) c->spectrum.ftest[i] = 0.5f;
  c->spectrum.ftest[5] = 8.0f;
  c->spectrum.ftest[6] = 7.5f;
  c->spectrum.ftest[15] = 3.0f;
  c->spectrum.ftest[25] = 4.0f;
  c->spectrum.ftest[30] = 2.0f;
  c->spectrum.bandwidthBins = 2;
  c->settings.bandwidth = 0.06f;
  c->values.assign(64, 1.0f);  // 64 years
  return c;
}

TEST(Figures, FTestMaximaAboveItsLevels) {
  auto c = f_spikes();
  c->source();
  const std::vector<FigurePeak> m = f_test_maxima(c->curves, c->settings.bandwidth);
  ASSERT_EQ(m.size(), 3u);
  const float f[] = {0.05f, 0.175f, 0.3f};
  const float level[] = {99.0f, 90.0f, 95.0f};
  const float statistic[] = {8.0f, 3.0f, 4.0f};
  for (std::size_t k = 0; k < 3; ++k) {
    EXPECT_NEAR(m[k].frequency, f[k], 1e-6);
    EXPECT_EQ(m[k].significance, level[k]);
    EXPECT_EQ(m[k].statistic, statistic[k]);
    EXPECT_EQ(m[k].trend, k == 0);
  }
  // A plateau of equal values is one maximum, at its first element.
  c->spectrum.ftest[16] = 3.0f;
  c->source();
  EXPECT_EQ(f_test_maxima(c->curves, 0.06).size(), 3u);
}

// The F-test figure marks its own maxima, not the listed ratio peaks
// (0.4 here), unless the listed peaks are F maxima; the trend is marked
// "trend", never 1/f.
TEST(Figures, FTestFigureMarksItsOwnMaxima) {
  auto c = f_spikes();
  c->peaks = {{0.4f, 99.0f, false, 30.0f}};
  const auto texts = [](const RecordingPlotDevice& d) {
    std::vector<std::string> t;
    for (const auto& [x, text] : peak_labels(d)) t.push_back(text);
    std::sort(t.begin(), t.end());
    return t;
  };
  EXPECT_EQ(texts(drawn(*c, FigureKind::f_test)), (std::vector<std::string>{"3.33", "5.71", "trend"}));
  // The spectrum figure marks the listed peaks.
  EXPECT_EQ(texts(drawn(*c, FigureKind::spectrum)), (std::vector<std::string>{"2.5"}));
  FigureSource listedF = c->source();
  listedF.peaksAreF = true;
  RecordingPlotDevice d;
  ASSERT_TRUE(draw_figure(d, listedF, FigureKind::f_test, {}, "f.svg"));
  EXPECT_EQ(texts(d), (std::vector<std::string>{"2.5"}));
}

// Crowded peaks: each label is placed only where it keeps a text's height
// (1.2 fonts of 0.011 (width + height) pixels) clear of every label placed,
// the strongest first, so a label is left out only beside a stronger one;
// the trend is labelled once, after every peak, and never with a period.
TEST(Figures, PeakLabelsStrongestFirstAndClearOfEachOther) {
  auto c = constructed(201, 0.0025f);
  const float levels[] = {90.0f, 95.0f, 99.0f};
  for (std::int32_t k = 1; k <= 60; ++k) {
    FigurePeak p{0.003f + 0.0075f * static_cast<float>(k), levels[k % 3], false,
                 static_cast<float>((k * 37) % 61)};
    c->peaks.push_back(p);
  }
  FigurePeak trend{0.002f, 99.0f, false, 1000.0f};
  trend.trend = true;
  c->peaks.push_back(trend);
  c->values.assign(300, 1.0f);
  for (const auto& [width, height] : {std::pair{600, 400}, std::pair{2400, 1600}}) {
    SCOPED_TRACE(width);
    FigureStyle style;
    style.width = width;
    style.height = height;
    const RecordingPlotDevice d = drawn(*c, FigureKind::spectrum, PowerAxis::log, style);
    const auto labels = peak_labels(d);
    const double clear = 1.2 * 0.011 * (width + height);
    std::vector<double> placed;
    for (const auto& [x, text] : labels) placed.push_back(box_pixel(d, x));
    ASSERT_GE(labels.size(), 5u);
    for (std::size_t i = 0; i < placed.size(); ++i) {
      for (std::size_t j = i + 1; j < placed.size(); ++j) EXPECT_GE(std::fabs(placed[i] - placed[j]), clear);
    }
    EXPECT_LE(std::count_if(labels.begin(), labels.end(), [](const auto& l) { return l.second == "trend"; }), 1);
    for (const auto& [x, text] : labels) {
      if (text != "trend") {
        EXPECT_LT(std::strtod(text.c_str(), nullptr), 300.0) << text;  // the series' 300 years
      }
    }
    const auto stronger = [](const FigurePeak& a, const FigurePeak& b) {
      return a.significance != b.significance ? a.significance > b.significance : a.statistic > b.statistic;
    };
    // Where a peak's label goes: at its frequency, moved inside the box at
    // its edges; and whether its period is written there.
    const double left = box_pixel(d, 0.0) + 0.5 * clear;
    const double right = box_pixel(d, 0.5) - 0.5 * clear;
    const auto spot = [&](const FigurePeak& p) { return std::clamp(box_pixel(d, p.frequency), left, right); };
    const auto labelled = [&](const FigurePeak& p) {
      char period[16];
      std::snprintf(period, sizeof period, "%.3g", 1.0 / p.frequency);
      return std::any_of(labels.begin(), labels.end(), [&](const auto& l) {
        return std::fabs(box_pixel(d, l.first) - spot(p)) < 0.5 && l.second == period;
      });
    };
    for (const FigurePeak& p : c->peaks) {
      if (p.trend || labelled(p)) continue;
      // Left out only beside a stronger peak's label.
      const bool excused = std::any_of(c->peaks.begin(), c->peaks.end(), [&](const FigurePeak& q) {
        return !q.trend && labelled(q) && stronger(q, p) && std::fabs(spot(q) - spot(p)) < clear;
      });
      EXPECT_TRUE(excused) << p.frequency;
    }
    // The strongest peak is always labelled.
    const FigurePeak strongest = *std::min_element(
        c->peaks.begin(), c->peaks.end() - 1, [&](const FigurePeak& a, const FigurePeak& b) { return stronger(a, b); });
    EXPECT_TRUE(labelled(strongest));
  }
  // Alone, the trend is labelled "trend" (its label moved off the box's
  // edge) and its period (500) nowhere.
  c->peaks = {trend};
  const auto alone = peak_labels(drawn(*c, FigureKind::spectrum));
  ASSERT_EQ(alone.size(), 1u);
  EXPECT_EQ(alone[0].second, "trend");
}

// With a calibration the peaks within the family-wise level get a filled
// triangle and the others a hollow one (a closed outline of 4 points), and
// the legend names both; without one every triangle is filled.
TEST(Figures, CalibratedPeaksPassingTheFamilyLevelAreFilled) {
  auto c = constructed(11, 0.05f);
  FigurePeak pass{0.1f, 99.0f, false, 9.0f};
  pass.familyPass = true;
  c->peaks = {pass, {0.25f, 99.0f, false, 8.0f}, {0.4f, 95.0f, false, 7.0f}};
  for (bool calibrated : {false, true}) {
    SCOPED_TRACE(calibrated);
    FigureSource s = c->source();
    s.calibrated = calibrated;
    s.familyAlpha = 0.05f;
    RecordingPlotDevice d;
    ASSERT_TRUE(draw_figure(d, s, FigureKind::spectrum, {}, "c.svg"));
    const std::vector<std::string> box = in_viewport(d, 1);
    EXPECT_EQ(std::count(box.begin(), box.end(), "plfill 3"), calibrated ? 1 : 3);
    EXPECT_EQ(std::count(box.begin(), box.end(), "plline 4"), calibrated ? 2 : 0);
    const std::vector<std::string> lines = texts_along(in_viewport(d, 3), "1", "0");
    std::string legend;
    for (const std::string& line : lines) legend += line + " ";
    const auto says = [&legend](const std::string& text) { return legend.find(text) != std::string::npos; };
    const bool named = says("pFamily <= 0.05") && says("pFamily > 0.05");
    EXPECT_EQ(named, calibrated);
  }
}

// The frequency axis: log for values less than a year apart (automatic),
// or when asked: PLplot's "l" on x and the curves at log10 of their
// positive frequencies. A plot band zooms the window to it, and the
// power window follows the curves inside it only.
TEST(Figures, FrequencyAxisAndPlotBand) {
  auto c = constructed(11, 0.05f);
  c->spectrum.specraw0[1] = 1e6f;  // at 0 cycles, outside the band below
  struct Case {
    float dt;
    FrequencyAxis axis;
    double bandLow, bandHigh;
    bool log;
    double low, high;  // the x window
  };
  const Case cases[] = {
      {1.0f, FrequencyAxis::automatic, 0, 0, false, 0.0, 0.5},
      {1.0f / 12.0f, FrequencyAxis::automatic, 0, 0, true, std::log10(0.05), std::log10(0.5)},
      {1.0f / 12.0f, FrequencyAxis::linear, 0, 0, false, 0.0, 0.5},
      {1.0f, FrequencyAxis::log, 0, 0, true, std::log10(0.05), std::log10(0.5)},
      {1.0f, FrequencyAxis::automatic, 0.1, 0.3, false, 0.1, 0.3},
      {1.0f, FrequencyAxis::log, 0.1, 0.3, true, std::log10(0.1), std::log10(0.3)},
      {1.0f, FrequencyAxis::automatic, 0.2, 9.0, false, 0.2, 0.5},  // cut to the analysed band
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.dt) + " " + std::to_string(k.bandLow) + ":" + std::to_string(k.bandHigh));
    FigureSource s = c->source();
    s.dt = k.dt;
    FigureStyle style;
    style.frequencyAxis = k.axis;
    style.bandLow = k.bandLow;
    style.bandHigh = k.bandHigh;
    RecordingPlotDevice d;
    ASSERT_TRUE(draw_figure(d, s, FigureKind::spectrum, style, "b.svg"));
    const std::vector<double> w = first_call(d, "plwind");
    EXPECT_NEAR(w[0], k.low, 1e-6);
    EXPECT_NEAR(w[1], k.high, 1e-6);
    std::string xopt;
    for (const std::string& line : d.calls()) {
      if (line.rfind("plaxes ", 0) == 0) xopt = words(line)[3];
    }
    EXPECT_EQ(xopt.find('l') != std::string::npos, k.log) << xopt;
    const auto drawnCurves = curves(d);
    ASSERT_FALSE(drawnCurves.empty());
    const auto& [x, y] = drawnCurves[0];
    for (std::size_t i = 0; i < x.size(); ++i) {
      const double f = k.log ? std::pow(10.0, x[i]) : x[i];
      const std::size_t element = static_cast<std::size_t>(std::lround(f / 0.05)) + 1;
      EXPECT_NEAR(y[i], std::log10(c->spectrum.specraw0[element]), 1e-5);
    }
    const bool zero = k.bandHigh == 0 && !k.log;
    EXPECT_EQ(w[3] > 6.0, zero);  // 1e6 at 0 cycles sets the window only when drawn
  }
}

TEST(Figures, KindsFollowTheToggles) {
  AnalysisSettings a;
  using K = FigureKind;
  EXPECT_EQ(figure_kinds(a, false),
            (std::vector<K>{K::spectrum, K::reshaped_harmonic, K::median_spectrum, K::f_test}));
  a.showConfidenceLevels = 0;
  a.showMedianBackground = 0;
  EXPECT_EQ(figure_kinds(a, true), (std::vector<K>{K::reshaped_harmonic, K::f_test, K::reconstruction}));
}

}  // namespace
}  // namespace varnelo
