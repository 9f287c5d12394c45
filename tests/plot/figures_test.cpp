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

RecordingPlotDevice drawn(Constructed& c, FigureKind kind, PowerAxis axis = PowerAxis::log) {
  RecordingPlotDevice device;
  FigureStyle style;
  style.powerAxis = axis;
  EXPECT_TRUE(draw_figure(device, c.source(), kind, style, "out/001-BCS07C-x.svg"));
  return device;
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
    std::vector<std::string> left;
    for (const std::string& line : d.calls()) {
      if (line.rfind("plmtex l ", 0) == 0) left.push_back(line.substr(line.find(' ', 9) + 1));
    }
    ASSERT_EQ(left.size(), 1u);
    EXPECT_NE(left.front().find(k.label), std::string::npos) << left.front();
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
    std::vector<std::string> labels;
    bool titled = false;
    for (const std::string& line : d.calls()) {
      const std::vector<std::string> w = words(line);
      if (line == "plmtex t 2 0.5 0.5 Period (years)") titled = true;
      if (w.size() != 6 || w[0] != "plmtex" || w[1] != "t" || w[2] != "0.6") continue;
      const double period = std::strtod(w[5].c_str(), nullptr);
      const double f = std::strtod(w[3].c_str(), nullptr) * xmax;
      EXPECT_NEAR(f * period, 1.0, 5e-3) << line;  // 3 significant digits
      EXPECT_GT(f, 0.0);
      EXPECT_LE(f, xmax * (1 + 1e-6));
      labels.push_back(w[5]);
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
    // The legend is what follows the second viewport.
    std::vector<std::string> texts;
    std::string colour;
    std::string sampleColour;
    int viewports = 0;
    for (const std::string& line : d.calls()) {
      if (line.rfind("plvpor ", 0) == 0) ++viewports;
      if (viewports < 2) continue;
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
    const auto at = [log](double v) { return log ? std::log10(v) : v; };
    for (std::size_t i = 0; i < 10; ++i) {
      SCOPED_TRACE(i);
      const std::size_t back = 19 - i;  // the lower limit of point i on the way back
      EXPECT_NEAR(x[i], 0.05 * static_cast<double>(i), 1e-6);
      EXPECT_EQ(x[back], x[i]);
      EXPECT_NEAR(y[i], std::min(at(c->spectrum.upper95[i + 1]), w[3]), 1e-5);
      if (log && i == 5) {
        // 0 lies at the floor (the background's 5 over 10), held in the window.
        EXPECT_NEAR(y[back], std::max(std::log10(0.5), w[2]), 1e-5);
      } else {
        EXPECT_NEAR(y[back], std::max(at(c->spectrum.lower95[i + 1]), w[2]), 1e-5);
      }
      for (float v : {y[i], y[back]}) {
        EXPECT_GE(v, w[2]);
        EXPECT_LE(v, w[3]);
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
    std::vector<std::string> texts;
    for (const std::string& line : d.calls()) {
      if (line.rfind("plptex ", 0) == 0) texts.push_back(ptex_text(line));
    }
    ASSERT_GE(texts.size(), 3u);
    EXPECT_EQ(texts[0], "spectrum");
    EXPECT_EQ(texts[1], "95 % jackknife");  // over two lines at 1000 pixels
    EXPECT_EQ(texts[2], "limits");
    // The limits do not move the window: it is that of the figure without them.
    EXPECT_EQ(first_call(d, "plwind"), first_call(plain, "plwind"));
  }
}

// The reconstruction against the years: first + (i - 1) dt, the series
// minus its mean (3) and the sum, and a legend naming both and the period
// rebuilt.
TEST(Figures, ReconstructionAgainstTheYears) {
  auto c = constructed(11, 0.05f);
  c->peaks = {{0.1f, 99.0f, true}, {0.25f, 95.0f, false}};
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
  EXPECT_NE(std::find(texts.begin(), texts.end(), "10"), texts.end());  // the period 1/0.1 rebuilt
  EXPECT_EQ(std::find(texts.begin(), texts.end(), "4"), texts.end());   // 1/0.25, not rebuilt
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
