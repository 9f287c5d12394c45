// The drawing of every plot kind as the sequence of PLplot calls on the
// recording device, the curves handed to plline, the axis windows, and the
// displays a spectral run shows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plot/display.hpp"
#include "plot/plot_test_support.hpp"

namespace varnelo {
namespace {

using testing_support::calls_starting;
using testing_support::make_plot_fixture;
using testing_support::run_display;

using Calls = std::vector<std::string>;

// The opening of every drawing with the default style: white background
// (colour 0 white, 15 black), background 254, one font, one page.
Calls opening(const std::string& drawing, const std::string& subpages) {
  // The recorded sequence starts with the drawing's own marker line, then selects the recording
  // device, sets colour-map entries 0 and 15 and the background, and only after plinit loads and
  // picks the font; plssub takes columns then rows, so "1 2" gives two stacked panels.
  return {drawing,         "plsdev rec", "plscol0 0 255 255 255", "plscol0 15 0 0 0", "plscolbg 254 254 254",
          "plinit",        "plfontld 1", "plfont 1",              "plssub " + subpages, "pladv 0"};
}

// The left list is taken by value so it can be appended to and returned without touching the
// caller's list, which lets each expected sequence be written as opening(...) + Calls{...} + ....
Calls operator+(Calls a, const Calls& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The fixture (plot_fixture.hpp) has 11 frequencies 0..0.5 with df 0.05, so
// 10 points 0..0.45 are drawn; the x window is the band 0..0.5 in ticks of
// 0.1. Each y window is worked out by hand from the nice-scale rounding.
TEST(DisplaySequence, RawSpectrumWithConfidenceLimits) {
  auto f = make_plot_fixture();
  // The input string is what the menu shown after the drawing reads: "c" ends the display, while a
  // leading "0" (see the later tests) draws the same kind again.
  const auto run = run_display(*f, rawSpectrumPlot, "c\n");
  // specraw0 = 1..10: w = 1, step 1, span 9 < 10, centred from 1: 1..10.
  const Calls expected = opening("drawing 1 raw-spectrum", "1 1") +
                         Calls{"plvpor 0.12 0.9 0.15 0.85",
                               "plwind 0 0.5 1 10",
                               "plcol0 15",
                               "plaxes 0 1 abinst 0.1 5 abinstv 1 5",
                               "plcol0 15",
                               "pllab Frequency|Power|Raw Spectrum with Confidence Limits",
                               "plmtex t 0.1 0.45 0 ABC",
                               "pllsty 1",
                               "plwidth 2",
                               "plcol0 15",
                               "plline 10",
                               "plwidth 2",
                               "plcol0 9",
                               "plmtex t -4.5 0.9 0 50%",
                               "plline 10",
                               "plcol0 11",
                               "plmtex t -3 0.9 0 90%",
                               "plline 10",
                               "plcol0 3",
                               "plmtex t -1.5 0.9 0 95%",
                               "plline 10",
                               "plcol0 1",
                               "plmtex t -0.01 0.9 0 99%",
                               "plline 10",
                               "plend"};
  // Comparing the whole sequence means any added, dropped or reordered call fails, including the
  // colour chosen for each confidence curve. In these windows w is the data range over 9, and the
  // window spans nine steps: 1..10 gives w = 1, step 1, span 9.
  EXPECT_EQ(run.calls, expected);
  // One plline for the spectrum and one per confidence level; lineX and lineY keep the plline
  // calls in drawing order.
  ASSERT_EQ(run.lineY.size(), 5u);
  // x(i) = f0 + (i - 1) df; the main curve is specraw0, the limits
  // specback0 (1) times conf = 1.5, 2, 3, 4.
  const float limits[] = {1.5f, 2.0f, 3.0f, 4.0f};
  for (std::size_t i = 0; i < 10; ++i) {
    // Frequency of point i is 0.05 i, so the tenth point, i = 9, lies at 0.45 and the band's end
    // 0.5 is never drawn.
    EXPECT_FLOAT_EQ(run.lineX[0][i], 0.05f * static_cast<float>(i));
    EXPECT_FLOAT_EQ(run.lineY[0][i], static_cast<float>(i + 1));
    // Curve k + 1 is flat at its limit, e.g. k = 3 gives 1 × 4 = 4 at every frequency.
    for (std::size_t k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(run.lineY[k + 1][i], limits[k]);
  }
}

TEST(DisplaySequence, ReshapedAndHarmonicPanels) {
  auto f = make_plot_fixture();
  const auto run = run_display(*f, reshapedHarmonicPlot, "c\n");
  // specresh0 = 0.5..5: w = 0.5, step 0.5, span 4.5 < 5, centred: 0.5..5.
  const Calls panel = {"plvpor 0.12 0.9 0.2 0.85", "plwind 0 0.5 0.5 5", "plcol0 15",
                       "plaxes 0 0.5 abinst 0.1 5 abinstv 0.5 5", "plcol0 15"};
  // Between the panels the width goes back to 1 and pladv 0 moves to the second subpage; both
  // panels repeat the same viewport, window and axes calls.
  const Calls expected = opening("drawing 1 reshaped-harmonic", "1 2") + panel +
                         Calls{"pllab Frequency|Power|Specresh", "pllsty 1", "plwidth 2", "plcol0 15", "plline 10",
                               "plwidth 1", "pladv 0"} +
                         panel +
                         Calls{"pllab Frequency|Power|Harmonic", "pllsty 1", "plwidth 2", "plcol0 1", "plline 10",
                               "plend"};
  EXPECT_EQ(run.calls, expected);
  ASSERT_EQ(run.lineY.size(), 2u);
  EXPECT_FLOAT_EQ(run.lineY[0][0], 0.5f);   // specresh0(1)
  // 19 is well above the window top of 5, which shows the window comes from specresh0 alone and
  // the harmonic values reach plline unclipped.
  EXPECT_FLOAT_EQ(run.lineY[1][0], 19.0f);  // harmonic0(1), outside the shared window
}

TEST(DisplaySequence, MedianSmoothedSpectrum) {
  auto f = make_plot_fixture();
  const auto run = run_display(*f, medianSpectrumPlot, "c\n");
  // specmed0 = 2..20: w = 2, step 2, span 18 < 20, centred: 2..20.
  const Calls expected = opening("drawing 1 median-spectrum", "1 1") +
                         Calls{"plvpor 0.12 0.9 0.2 0.85", "plwind 0 0.5 2 20", "plcol0 15",
                               "plaxes 0 2 abinst 0.1 5 abinstv 2 5", "plcol0 15", "pllab Frequency|Power|SpecMed",
                               "pllsty 1", "plwidth 2", "plcol0 15", "plline 10", "plwidth 1", "plend"};
  EXPECT_EQ(run.calls, expected);
}

// The colour order here differs from the raw-spectrum plot: 90% uses colour 3 and 95% colour 11,
// so the two expected lists cannot share their threshold part. Zero lies in the range, so the axes
// cross at y = 0: 10/9 = 1.11 rounds to step 1.2, and nine steps reach 10.8.
TEST(DisplaySequence, FTestWithFlatThresholds) {
  auto f = make_plot_fixture();
  const auto run = run_display(*f, fTestPlot, "c\n");
  // ftest = 1..10 with fconf(4) = 7 and 0 in range: w = 1.11 -> step 1.2,
  // from 0 to 10.8; the axis starts at 0.
  const Calls expected = opening("drawing 1 f-test", "1 1") +
                         Calls{"plvpor 0.12 0.9 0.2 0.85",
                               "plwind 0 0.5 0 10.8",
                               "plcol0 15",
                               "plaxes 0 0 abinst 0.1 5 abinstv 1.2 5",
                               "plcol0 15",
                               "pllab Frequency|F-score|F-test",
                               "pllsty 1",
                               "plwidth 2",
                               "plcol0 15",
                               "plline 10",
                               "plwidth 2",
                               "plcol0 9",
                               "plmtex t -4.5 0.9 0 50%",
                               "plline 10",
                               "plcol0 3",
                               "plmtex t -3 0.9 0 90%",
                               "plline 10",
                               "plcol0 11",
                               "plmtex t -1.5 0.9 0 95%",
                               "plline 10",
                               "plcol0 1",
                               "plmtex t -0.01 0.9 0 99%",
                               "plline 10",
                               "plend"};
  EXPECT_EQ(run.calls, expected);
  ASSERT_EQ(run.lineY.size(), 5u);
  // The F values, then each labelled curve flat at its own threshold.
  const float thresholds[] = {1.0f, 2.5f, 3.5f, 7.0f};
  for (std::size_t i = 0; i < 10; ++i) {
    EXPECT_FLOAT_EQ(run.lineY[0][i], static_cast<float>(i + 1));
    for (std::size_t k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(run.lineY[k + 1][i], thresholds[k]);
  }
}

TEST(DisplaySequence, FTestAxisReachesThe99PercentThreshold) {
  auto f = make_plot_fixture();
  // Raising only the 99% threshold checks that the window's top follows the thresholds as well as
  // the F values: 25/9 = 2.78 rounds to step 3, and nine steps give 27.
  f->spectrum.fconf[4] = 25.0f;  // far above every F value (at most 10)
  const auto run = run_display(*f, fTestPlot, "c\n");
  // 0..25: w = 2.78 -> step 3, span 27 from 0.
  EXPECT_EQ(calls_starting(run.calls, "plwind"), Calls{"plwind 0 0.5 0 27"});
}

TEST(DisplaySequence, Reconstruction) {
  auto f = make_plot_fixture();
  const auto run = run_display(*f, reconstructionPlot, "c\n");
  // Time axis 0..2 (N = 3, dt = 1): w = 0.222 -> step 0.25, 0..2.25.
  // Sum -1..0.5: w = 0.167 -> step 0.2, span 1.8, c = -5.25, k = -6: -1.2..0.6.
  const Calls expected = opening("drawing 1 reconstruction", "1 1") +
                         Calls{"plvpor 0.12 0.9 0.2 0.85",
                               "plwind 0 2.25 -1.2 0.6",
                               "plcol0 15",
                               "plaxes 0 -1.2 abinst 0.25 5 abinstv 0.2 5",
                               "plcol0 15",
                               "pllab Time|Amplitude|Reconstruction",
                               "pllsty 1",
                               "plwidth 2",
                               "plcol0 15",
                               "plline 3",
                               "plcol0 1",
                               "plline 3",
                               "plwidth 1",
                               "plend"};
  EXPECT_EQ(run.calls, expected);
  ASSERT_EQ(run.lineY.size(), 2u);
  // T = 0, 1, 2; R = the sum; D = values 1, 2, 6 minus their mean 3.
  EXPECT_EQ(run.lineX[0], (std::vector<float>{0.0f, 1.0f, 2.0f}));
  // The first curve is the summed reconstruction, whose extremes −1 and 0.5 set the y window; the
  // second, drawn in colour 1, is the centred data.
  EXPECT_EQ(run.lineY[0], (std::vector<float>{0.5f, -1.0f, 0.5f}));
  EXPECT_EQ(run.lineY[1], (std::vector<float>{-2.0f, -1.0f, 3.0f}));
}

TEST(DisplaySequence, BandAboveZeroSetsTheWindowAndTheFrequencies) {
  // A band of monthly data from 0.5 to 6 cycles per year, element 1 at f0.
  auto f = make_plot_fixture();
  // The first drawn x is f0, so the window's left edge and the axes' x origin both move to 0.5;
  // fmax sets the right edge at 6.
  f->spectrum.f0 = 0.5f;
  f->spectrum.frequencySpacing = 0.5f;
  f->settings.fmax = 6.0f;
  const auto run = run_display(*f, medianSpectrumPlot, "c\n");
  // xMajorTick = (6 - 0.5)/5 = 1.1.
  EXPECT_EQ(calls_starting(run.calls, "plwind"), Calls{"plwind 0.5 6 2 20"});
  // The axes cross at the window's lower-left corner, here x = 0.5 and y = 2, just as the earlier
  // tests cross at (0, window bottom).
  EXPECT_EQ(calls_starting(run.calls, "plaxes"), Calls{"plaxes 0.5 2 abinst 1.1 5 abinstv 2 5"});
  ASSERT_EQ(run.lineX.size(), 1u);
  EXPECT_FLOAT_EQ(run.lineX[0].front(), 0.5f);
  // With 10 points at spacing 0.5 the last x is 0.5 + 9 × 0.5 = 5, short of fmax.
  EXPECT_FLOAT_EQ(run.lineX[0].back(), 0.5f + 9.0f * 0.5f);
}

TEST(DisplaySequence, NoPointsKeepTheResetLimits) {
  auto f = make_plot_fixture();
  // With no points, no value moves the running y limits, so plwind receives them as reset: low 1e6
  // above high −1e6. plline is still called, with 0 points.
  f->spectrum.frequencyCount = 1;  // nf - 1 = 0 points
  const auto run = run_display(*f, medianSpectrumPlot, "c\n");
  EXPECT_EQ(calls_starting(run.calls, "plwind"), Calls{"plwind 0 0.5 1e+06 -1e+06"});
  EXPECT_EQ(calls_starting(run.calls, "plline"), Calls{"plline 0"});
}

TEST(DisplaySequence, KindWithoutPlotDrawsNothingAndShowsTheMenu) {
  auto f = make_plot_fixture();
  // For kind 4 nothing reaches the device; the menu is printed once for each of the two answers
  // read, "0" and "c".
  const auto run = run_display(*f, 4, "0\nc\n");
  EXPECT_TRUE(run.calls.empty());
  EXPECT_EQ(run.console, testing_support::menu_text() + testing_support::menu_text());
}

TEST(DisplaySequence, DrawingsAreNumberedOverTheSession) {
  auto f = make_plot_fixture();
  const auto first = run_display(*f, medianSpectrumPlot, "0\nc\n");
  // The same fixture is reused, so the count carries on: the redraw requested by "0" is drawing 2,
  // and this call's first drawing is 3.
  const auto second = run_display(*f, fTestPlot, "c\n");
  EXPECT_EQ(calls_starting(first.calls, "drawing"),
            (Calls{"drawing 1 median-spectrum", "drawing 2 median-spectrum"}));
  EXPECT_EQ(calls_starting(second.calls, "drawing"), Calls{"drawing 3 f-test"});
}

// The displays of a spectral run, in order and under the toggles.
TEST(SpectralRun, ShowsTheEnabledDisplaysInOrder) {
  struct Case {
    const char* name;
    std::int32_t raw, conf, reshaped, median, ftest;
    Calls drawings;
  };
  // These cases show the order raw, reshaped-harmonic, median, F-test. The raw-spectrum drawing
  // appears only when both the raw and confidence toggles are set, while the median drawing needs
  // only its own toggle.
  const Case cases[] = {
      {"all on", 1, 1, 1, 1, 1,
       {"drawing 1 raw-spectrum", "drawing 2 reshaped-harmonic", "drawing 3 median-spectrum", "drawing 4 f-test"}},
      {"raw spectrum without levels", 1, 0, 1, 0, 0, {"drawing 1 reshaped-harmonic"}},
      {"levels without raw spectrum", 0, 1, 0, 0, 1, {"drawing 1 f-test"}},
      {"all off", 0, 0, 0, 0, 0, {}},
      {"median only", 0, 0, 0, 1, 0, {"drawing 1 median-spectrum"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto f = make_plot_fixture();
    f->settings.showRawSpectrum = c.raw;
    f->settings.showConfidenceLevels = c.conf;
    f->settings.showReshapedHarmonic = c.reshaped;
    f->settings.showMedianBackground = c.median;
    f->settings.showFTest = c.ftest;
    RecordingPlotDevice device;
    // One "c" answer for each of the four possible displays; the capture object must stay alive
    // while display_spectral_run reads the console. Each case starts at drawing 1 with its own
    // fixture and device.
    testing_support::CapturedConsole console("c\nc\nc\nc\n");
    display_spectral_run(device, fio::console(), f->records, f->settings, spectrum_curves(f->spectrum), f->series,
                         f->reconstruction);
    EXPECT_EQ(calls_starting(device.calls(), "drawing"), c.drawings);
  }
}

TEST(ReconstructionRun, DrawsKind6FromTheSeriesAndItsMean) {
  auto f = make_plot_fixture();
  RecordingPlotDevice device;
  testing_support::CapturedConsole console("c\n");
  // The second curve is the series minus seriesMean, 1, 2, 6 less 3, giving the same centred
  // values as the reconstruction plot test.
  display_reconstruction(device, fio::console(), f->records, f->series, f->seriesMean, f->reconstruction);
  EXPECT_EQ(calls_starting(device.calls(), "drawing"), Calls{"drawing 1 reconstruction"});
  ASSERT_EQ(device.lineY().size(), 2u);
  EXPECT_EQ(device.lineY()[1], (std::vector<float>{-2.0f, -1.0f, 3.0f}));
}

}  // namespace
}  // namespace varnelo
