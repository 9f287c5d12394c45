// The settings rules: start values, the values that follow a change, the
// checks with their reasons, and the level table.
#include "analysis/settings.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>

#include "records/shared_records.hpp"

namespace varnelo {
namespace {

// A series of 621 yearly values: Rayleigh frequency 1/621, Nyquist 0.5.
constexpr std::int32_t kCount = 621;
// With dt = 1, the Nyquist frequency is 1/(2 dt) = 0.5 and the Rayleigh frequency is 1/(N dt) =
// 1/621.
constexpr float kDt = 1.0f;

TEST(Settings, StartValuesAfterASeriesIsRead) {
  AnalysisSettings s;
  // Values that differ from the start values are set first, so the test shows which ones
  // reset_settings keeps (constraintOption) and which it restores (resolution, null hypothesis).
  s.constraintOption = 2;  // chosen once per program, kept
  s.resolution = 7;
  s.nullHypothesis = NullHypothesis::white;
  reset_settings(s, kCount, kDt);
  const float rayleigh = 1.0f / 621.0f;
  EXPECT_EQ(s.constraintOption, 2);
  EXPECT_EQ(s.resolution, 2);
  EXPECT_EQ(s.taperCount, 3);
  EXPECT_EQ(s.rayleighFrequency, rayleigh);
  // With p = 2, the bandwidth is 4/621, about 0.00644.
  EXPECT_EQ(s.bandwidth, 2.0f * 2.0f * rayleigh);  // 2p / (N dt)
  EXPECT_EQ(s.fmin, 0.0f);
  EXPECT_EQ(s.fmax, 0.5f);
  EXPECT_EQ(s.frequencyRange, 0.5f);
  // The band is 0 to 0.5, so a fifth of it is 0.1, which is above the bandwidth of 0.00644.
  EXPECT_EQ(s.fsmooth, 0.1f);  // a fifth of the band, above the bandwidth
  EXPECT_EQ(s.nullHypothesis, NullHypothesis::red);
  EXPECT_EQ(s.backgroundEstimation, BackgroundEstimation::robust);
  EXPECT_EQ(s.redNoiseFit, FitKind::log);
  EXPECT_EQ(s.signalAssumption, SignalAssumption::harmonic_or_narrowband);
  EXPECT_EQ(s.estimateKind, EstimateKind::adaptive);
  EXPECT_EQ(s.normalization, Normalisation::none);
  EXPECT_TRUE(s.reshaping);
  // The start reshaping level is the one whose table percent is 95.
  EXPECT_EQ(level_percent(s.reshapingLevel), 95.0f);

  // A short series: the bandwidth 4/(10 dt) = 0.4 exceeds a fifth of the band.
  reset_settings(s, 10, kDt);
  // Here the bandwidth of 0.4 exceeds the fifth of the band, 0.1, so fsmooth is floored at the
  // bandwidth.
  EXPECT_EQ(s.fsmooth, s.bandwidth);
}

// One change through the module and the values that must follow it.
TEST(Settings, DerivedValuesFollowEachChange) {
  // Each case changes settings that reset_settings has just prepared for N = 621, then checks the
  // fields that must follow the change.
  struct Case {
    const char* name;
    std::function<void(AnalysisSettings&)> change;
    std::function<void(const AnalysisSettings&)> check;
  };
  const float rayleigh = 1.0f / 621.0f;
  const Case cases[] = {
      {"resolution 4: bandwidth 8/N, fsmooth stays a fifth of the band",
       [](AnalysisSettings& s) { set_resolution(s, 4, 7); },
       [&](const AnalysisSettings& s) {
         // With p = 4, the bandwidth is 8/621, about 0.0129, which is still below 0.1, so fsmooth
         // stays at a fifth of the band.
         EXPECT_EQ(s.resolution, 4);
         EXPECT_EQ(s.timeBandwidth, 4.0f);
         EXPECT_EQ(s.taperCount, 7);
         EXPECT_EQ(s.bandwidth, 4.0f * 2.0f * rayleigh);
         EXPECT_EQ(s.fsmooth, 0.1f);
       }},
      {"real p 2.5: bandwidth 5/N, the menu's whole part 2",
       [](AnalysisSettings& s) { set_time_bandwidth(s, 2.5f, 4); },
       [&](const AnalysisSettings& s) {
         // The real p is kept whole in timeBandwidth, while resolution keeps only its whole part:
         // 2.5 gives 2.
         EXPECT_EQ(s.timeBandwidth, 2.5f);
         EXPECT_EQ(s.resolution, 2);
         EXPECT_EQ(s.taperCount, 4);
         EXPECT_EQ(s.bandwidth, 2.5f * 2.0f * rayleigh);
         EXPECT_EQ(s.fsmooth, 0.1f);
       }},
      {"real p 150.75: the bandwidth 301.5/N lifts fsmooth",
       [](AnalysisSettings& s) { set_time_bandwidth(s, 150.75f, 3); },
       [&](const AnalysisSettings& s) {
         // The bandwidth 301.5/621 is about 0.486, which exceeds 0.1, so fsmooth rises to it;
         // resolution drops the fraction and becomes 150.
         EXPECT_EQ(s.bandwidth, 150.75f * 2.0f * rayleigh);
         EXPECT_EQ(s.fsmooth, s.bandwidth);
         EXPECT_EQ(s.resolution, 150);
       }},
      {"resolution 100: the bandwidth 200/N lifts fsmooth",
       [](AnalysisSettings& s) { set_resolution(s, 100, 3); },
       [&](const AnalysisSettings& s) {
         // The bandwidth 200/621 is about 0.322, which is above 0.1, so fsmooth is lifted to it.
         EXPECT_EQ(s.bandwidth, 100.0f * 2.0f * rayleigh);
         EXPECT_EQ(s.fsmooth, s.bandwidth);
       }},
      {"band 0.05..0.4: fsmooth a fifth of 0.35",
       [](AnalysisSettings& s) { set_band(s, 0.05f, 0.4f); },
       [](const AnalysisSettings& s) {
         // For the band 0.05 to 0.4, the range is 0.35 and fsmooth is 0.35/5 = 0.07, well above
         // the bandwidth.
         EXPECT_EQ(s.frequencyRange, 0.4f - 0.05f);
         EXPECT_EQ(s.fsmooth, (0.4f - 0.05f) / 5.0f);
       }},
      {"a narrow band: fsmooth floored at the bandwidth",
       [](AnalysisSettings& s) { set_band(s, 0.1f, 0.11f); },
       [](const AnalysisSettings& s) { EXPECT_EQ(s.fsmooth, s.bandwidth); }},
      {"a wider resolution after a narrow band keeps fsmooth at the bandwidth",
       [](AnalysisSettings& s) {
         // The narrow band gives 0.01/5 = 0.002, so fsmooth is floored at the bandwidth 4/621.
         set_band(s, 0.1f, 0.11f);
         // The new bandwidth of 12/621, about 0.0193, must become the new floor, so set_resolution
         // recomputes fsmooth against the band already set.
         set_resolution(s, 6, 5);
       },
       [&](const AnalysisSettings& s) { EXPECT_EQ(s.fsmooth, 6.0f * 2.0f * rayleigh); }},
      {"harmonic: locally-white noise and no background plots",
       [](AnalysisSettings& s) { set_signal_assumption(s, SignalAssumption::harmonic); },
       [](const AnalysisSettings& s) {
         // The harmonic assumption replaces the red null with the locally-white one and turns off
         // the median-background and confidence-level plots, while the F-test plot stays on.
         EXPECT_EQ(s.nullHypothesis, NullHypothesis::locally_white);
         EXPECT_EQ(s.showMedianBackground, 0);
         EXPECT_EQ(s.showConfidenceLevels, 0);
         EXPECT_EQ(s.showFTest, 1);
       }},
      {"narrowband keeps the null hypothesis",
       [](AnalysisSettings& s) {
         // A null that is not the start value is set first, so the test shows that narrowband
         // leaves it as it is.
         s.nullHypothesis = NullHypothesis::white;
         set_signal_assumption(s, SignalAssumption::narrowband);
       },
       [](const AnalysisSettings& s) {
         EXPECT_EQ(s.nullHypothesis, NullHypothesis::white);
         EXPECT_EQ(s.showMedianBackground, 1);
       }},
      {"narrowband displays: no reshaped or F-test plots",
       [](AnalysisSettings& s) {
         set_signal_assumption(s, SignalAssumption::narrowband);
         // restrict_displays acts on the assumption already chosen: with narrowband it turns off
         // the reshaped and F-test plots and leaves the raw spectrum on.
         restrict_displays(s);
       },
       [](const AnalysisSettings& s) {
         EXPECT_EQ(s.showReshapedHarmonic, 0);
         EXPECT_EQ(s.showFTest, 0);
         EXPECT_EQ(s.showRawSpectrum, 1);
       }},
      {"reshaping off keeps the level chosen before",
       [](AnalysisSettings& s) {
         set_reshaping(s, true, ReshapingLevel::p99_5);
         // When reshaping is switched off, the level passed in (p50) is ignored and the earlier
         // p99_5 is kept.
         set_reshaping(s, false, ReshapingLevel::p50);
       },
       [](const AnalysisSettings& s) {
         EXPECT_FALSE(s.reshaping);
         EXPECT_EQ(s.reshapingLevel, ReshapingLevel::p99_5);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case starts from its own freshly reset settings.
    AnalysisSettings s;
    reset_settings(s, kCount, kDt);
    c.change(s);
    c.check(s);
  }
}

TEST(Settings, ChecksAndTheirReasons) {
  AnalysisSettings s;
  // The fsmooth cases below read s.bandwidth (4/621) and the band 0 to 0.5 from these start
  // settings.
  reset_settings(s, kCount, kDt);
  struct Case {
    const char* name;
    SettingRefusal got;
    SettingRefusal expected;
  };
  const float nyq = 0.5f;
  // For the odd N = 621, the upper limit for p is N/2 = 310.5, so 310 and 310.49 pass and 310.5 is
  // refused; for N = 10 the limit is 5 itself. fmax may overshoot Nyquist only within the rounding
  // of the printed value, and fsmooth must lie between the bandwidth and half the band, which is
  // 0.25 here.
  const Case cases[] = {
      {"p = 1", check_resolution(1, kCount), SettingRefusal::none},
      {"p = 0", check_resolution(0, kCount), SettingRefusal::resolution_out_of_range},
      {"p just below N/2", check_resolution(310, kCount), SettingRefusal::none},
      {"p at N/2 of an even N", check_resolution(5, 10), SettingRefusal::resolution_out_of_range},
      {"p far beyond 32 bits of 2p", check_resolution(2000000000, kCount), SettingRefusal::resolution_out_of_range},
      {"real p = 1", check_time_bandwidth(1.0f, kCount), SettingRefusal::none},
      {"real p 2.5", check_time_bandwidth(2.5f, kCount), SettingRefusal::none},
      {"real p just below 1", check_time_bandwidth(0.9999f, kCount), SettingRefusal::resolution_out_of_range},
      {"real p just below N/2", check_time_bandwidth(310.49f, kCount), SettingRefusal::none},
      {"real p at N/2 of an odd N", check_time_bandwidth(310.5f, kCount), SettingRefusal::resolution_out_of_range},
      {"real p NaN", check_time_bandwidth(NAN, kCount), SettingRefusal::resolution_out_of_range},
      {"real p infinite", check_time_bandwidth(INFINITY, kCount), SettingRefusal::resolution_out_of_range},
      {"K = 8", check_tapers(8), SettingRefusal::none},
      {"K = 9", check_tapers(9), SettingRefusal::tapers_out_of_range},
      {"K = 0", check_tapers(0), SettingRefusal::tapers_out_of_range},
      {"fmin 0", check_fmin(0.0f, kDt), SettingRefusal::none},
      {"fmin negative", check_fmin(-0.01f, kDt), SettingRefusal::fmin_out_of_range},
      {"fmin at Nyquist", check_fmin(nyq, kDt), SettingRefusal::fmin_out_of_range},
      {"fmax at Nyquist", check_fmax(nyq, 0.0f, kDt), SettingRefusal::none},
      {"fmax within the rounding of Nyquist", check_fmax(0.500004f, 0.0f, kDt), SettingRefusal::none},
      {"fmax beyond the rounding", check_fmax(0.5001f, 0.0f, kDt), SettingRefusal::fmax_out_of_range},
      {"fmax at fmin", check_fmax(0.2f, 0.2f, kDt), SettingRefusal::fmax_out_of_range},
      {"fsmooth at the bandwidth", check_fsmooth(s.bandwidth, s), SettingRefusal::none},
      {"fsmooth at half the band", check_fsmooth(0.25f, s), SettingRefusal::none},
      {"fsmooth below the bandwidth", check_fsmooth(0.5f * s.bandwidth, s), SettingRefusal::fsmooth_out_of_range},
      {"fsmooth beyond half the band", check_fsmooth(0.26f, s), SettingRefusal::fsmooth_out_of_range},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.got, c.expected);
  }
  // A band narrower than two bandwidths leaves no smoothing width at all.
  set_band(s, 0.1f, 0.1f + s.bandwidth);
  EXPECT_EQ(check_fsmooth(s.bandwidth, s), SettingRefusal::no_smoothing_width);
  // A refusal has explaining text, while none has an empty one.
  EXPECT_FALSE(refusal_text(SettingRefusal::no_smoothing_width).empty());
  EXPECT_TRUE(refusal_text(SettingRefusal::none).empty());
}

TEST(Settings, NyquistClampTakesOnlyTheRoundingOfThePrintedValue) {
  // nyquist(4) = 1/(2 x 4) = 0.125.
  const float nyq = nyquist(4.0f);  // 0.125
  EXPECT_EQ(nyq, 0.125f);
  // A value just above Nyquist, within rounding, is snapped to Nyquist.
  EXPECT_EQ(clamp_to_nyquist(0.125001f, nyq), nyq);
  // 0.126 lies beyond rounding, so it passes through unchanged and is left for the fmax check to
  // refuse.
  EXPECT_EQ(clamp_to_nyquist(0.126f, nyq), 0.126f);
  EXPECT_EQ(clamp_to_nyquist(0.1f, nyq), 0.1f);
}

TEST(Settings, LevelTableAndMenuNumbers) {
  const float percents[] = {50.0f, 90.0f, 95.0f, 99.0f, 99.5f, 99.9f};
  ASSERT_EQ(reshaping_levels().size(), 6u);
  // Menu codes 1 to 6 map both ways to levels in table order, and table index code-1 holds the
  // same level, with percents rising from 50 to 99.9.
  for (std::int32_t i = 1; i <= 6; ++i) {
    SCOPED_TRACE(i);
    ReshapingLevel level{};
    ASSERT_TRUE(from_code(i, level));
    EXPECT_EQ(code(level), i);
    EXPECT_EQ(level_percent(level), percents[i - 1]);
    EXPECT_EQ(reshaping_levels()[static_cast<std::size_t>(i - 1)].level, level);
  }
  ReshapingLevel level{};
  // Codes outside 1 to 6 are refused.
  EXPECT_FALSE(from_code(0, level));
  EXPECT_FALSE(from_code(7, level));
  NullHypothesis null{};
  // For the null hypothesis, code 2 reads as locally_white and code 3 is refused.
  EXPECT_TRUE(from_code(2, null));
  EXPECT_EQ(null, NullHypothesis::locally_white);
  EXPECT_FALSE(from_code(3, null));
  Normalisation norm{};
  EXPECT_FALSE(from_code(-1, norm));
}

}  // namespace
}  // namespace varnelo
