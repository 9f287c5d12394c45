// Peak detection on constructed spectra: window maxima, the taken mask, the
// three levels, the 40-entry and 300-candidate limits, both statistics,
// and undefined or infinite ratios.
#include "analysis/findpeaks.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "records/shared_records.hpp"

namespace varnelo {
namespace {

// A 513-element grid with spacing 1/1024 over a flat background of 1, so the
// ratio statistic of element j is specraw0(j). The thresholds are the
// published levels for K = 3 tapers: conf = chi-square(6) percent points / 6
// at 50, 90, 95, 99 %, and fconf = F(2, 4) critical values at 50, 90, 95,
// 99, 99.5, 99.9 %.
class FindpeaksTest : public ::testing::Test {
 protected:
  static constexpr std::int32_t kCount = 513;
  static constexpr float kDf = 1.0f / 1024.0f;

  void SetUp() override {
    spectrum->frequencyCount = kCount;
    spectrum->frequencySpacing = kDf;
    spectrum->f0 = 0.0f;
    spectrum->bandwidthBins = 3;
    for (std::int32_t j = 1; j <= kCount; ++j) {
      spectrum->specraw0[j] = 1.0f;
      spectrum->specback0[j] = 1.0f;
      spectrum->ftest[j] = 1.0f;
    }
    const float conf[4] = {0.8914f, 1.7741f, 2.0986f, 2.8020f};
    const float fconf[6] = {0.828f, 4.32f, 6.94f, 18.0f, 26.28f, 61.25f};
    for (std::size_t i = 1; i <= 4; ++i) spectrum->conf[i] = conf[i - 1];
    for (std::size_t i = 1; i <= 6; ++i) spectrum->fconf[i] = fconf[i - 1];
  }

  void run(std::int32_t assumption = 0, std::int32_t tapers = 3) {
    findpeaks(*spectrum, static_cast<SignalAssumption>(assumption), tapers, *work, *found);
  }

  // Frequency of element j on the grid: f0 + (j - 1) df in 32-bit.
  float freq(std::int32_t j) const { return spectrum->f0 + static_cast<float>(j - 1) * spectrum->frequencySpacing; }

  // The list as (frequency, significance) pairs.
  std::vector<std::pair<float, float>> listed() const {
    std::vector<std::pair<float, float>> out;
    for (std::int32_t i = 1; i <= found->count; ++i) out.emplace_back(found->peaks[i].frequency, found->peaks[i].level);
    return out;
  }

  std::unique_ptr<SpectrumResult> spectrum = std::make_unique_for_overwrite<SpectrumResult>();
  std::unique_ptr<FindpeaksWork> work = std::make_unique_for_overwrite<FindpeaksWork>();
  std::unique_ptr<PeakList> found = std::make_unique_for_overwrite<PeakList>();
  std::unique_ptr<SignalList> signals = std::make_unique<SignalList>();
};

TEST_F(FindpeaksTest, OneLinePerWindowAtEachLevel) {
  // A strong line whose window maximum is element 100; the first element
  // above the 99 % factor is 99, which must record 100, not itself. Its
  // neighbours 97 and 103 lie between the 95 and 99 % factors but within
  // w = 3 of the line. Separate peaks at 95 % (300) and 90 % (400).
  auto& s = spectrum->specraw0;
  s[97] = 2.5f;
  s[99] = 10.0f;
  s[100] = 20.0f;
  s[101] = 10.0f;
  s[103] = 2.5f;
  s[300] = 2.5f;
  s[400] = 1.9f;
  signals->reconstruct[1] = 1;
  signals->frequency[4] = 0.375f;
  run();
  const std::vector<std::pair<float, float>> expected = {
      {freq(100), 99.0f}, {freq(300), 95.0f}, {freq(400), 90.0f}};
  EXPECT_EQ(listed(), expected);
  to_signal_list(*found, *signals);
  ASSERT_EQ(signals->count, 3);
  for (std::int32_t i = 1; i <= 3; ++i) {
    EXPECT_EQ(signals->frequency[i], expected[static_cast<std::size_t>(i - 1)].first);
    EXPECT_EQ(signals->significance[i], expected[static_cast<std::size_t>(i - 1)].second);
  }
  EXPECT_EQ(signals->reconstruct[1], 1) << "the flags are not detection's to change";
  EXPECT_EQ(signals->frequency[4], 0.375f) << "entries beyond the count stay";
}

TEST_F(FindpeaksTest, EachPeakKeepsItsOwnStatisticInFrequencyOrder) {
  // Found strongest first (the 99 % pass scans upwards, then the sort by
  // statistic), listed by frequency: each entry keeps the ratio of its own
  // element, whatever order the two sorts left.
  auto& s = spectrum->specraw0;
  s[50] = 3.0f;    // 99 %, weakest
  s[200] = 30.0f;  // 99 %, strongest
  s[300] = 2.5f;   // 95 %
  s[420] = 12.0f;  // 99 %
  s[480] = 1.9f;   // 90 %
  run();
  struct Expected {
    std::int32_t element;
    float level;
  };
  const Expected expected[] = {{50, 99.0f}, {200, 99.0f}, {300, 95.0f}, {420, 99.0f}, {480, 90.0f}};
  ASSERT_EQ(found->count, 5);
  for (std::int32_t i = 1; i <= found->count; ++i) {
    const Expected& e = expected[i - 1];
    SCOPED_TRACE(e.element);
    EXPECT_EQ(found->peaks[i].frequency, freq(e.element));
    EXPECT_EQ(found->peaks[i].level, e.level);
    EXPECT_EQ(found->peaks[i].statistic, s[e.element]);
  }
}

TEST_F(FindpeaksTest, NearbyLinesAndTakenWindowMaxima) {
  // Peaks are (element, ratio) pairs on the flat background, w = 3.
  struct Case {
    const char* name;
    std::vector<std::pair<std::int32_t, float>> peaks;
    std::vector<std::int32_t> expected;  // elements listed
  };
  const Case cases[] = {
      {"closer than w + 1, the first is stronger", {{100, 20.0f}, {103, 15.0f}}, {100}},
      {"closer than w + 1, the second is stronger", {{100, 15.0f}, {103, 20.0f}}, {103}},
      {"exactly w + 1 apart", {{100, 20.0f}, {104, 15.0f}}, {100, 104}},
      {"window maximum already taken", {{100, 20.0f}, {103, 15.0f}, {106, 5.0f}}, {100}},
      {"equal statistics keep the first", {{100, 20.0f}, {102, 20.0f}}, {100}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    for (const auto& [j, r] : c.peaks) spectrum->specraw0[j] = r;
    run();
    std::vector<std::pair<float, float>> expected;
    for (std::int32_t j : c.expected) expected.emplace_back(freq(j), 99.0f);
    EXPECT_EQ(listed(), expected);
  }
}

TEST_F(FindpeaksTest, KeepsTheFortyStrongestInFrequencyOrder) {
  // 60 isolated peaks (5 elements apart, w = 2) with distinct ratios
  // 3.0 + 0.1 v, v = 37 i mod 60 running through 0..59 once; all pass the
  // 99 % factor. The 40 strongest are those with v >= 20.
  spectrum->bandwidthBins = 2;
  std::vector<std::pair<float, float>> expected;
  for (std::int32_t i = 0; i < 60; ++i) {
    const std::int32_t j = 10 + 5 * i;
    const std::int32_t v = (37 * i) % 60;
    spectrum->specraw0[j] = 3.0f + 0.1f * static_cast<float>(v);
    if (v >= 20) expected.emplace_back(freq(j), 99.0f);
  }
  run();
  ASSERT_EQ(expected.size(), 40u);
  EXPECT_EQ(listed(), expected);
}

TEST_F(FindpeaksTest, SearchStopsAtThreeHundredCandidates) {
  // With w = 0 every element above the factor is a candidate of its own.
  // Ratios rise with j over 1..400, so the search stops before 301 and the
  // strongest kept are 261..300; 361..400 would be kept without the stop.
  spectrum->bandwidthBins = 0;
  for (std::int32_t j = 1; j <= 400; ++j) spectrum->specraw0[j] = 3.0f + 0.01f * static_cast<float>(j);
  run();
  std::vector<std::pair<float, float>> expected;
  for (std::int32_t j = 261; j <= 300; ++j) expected.emplace_back(freq(j), 99.0f);
  EXPECT_EQ(listed(), expected);
}

TEST_F(FindpeaksTest, RunsSizedToTheirSeriesKeepTheStrongestOfTheWholeBand) {
  // The same 400 rising candidates, and one far stronger line at 500 beyond
  // them: keeping the strongest, the search passes the full store and lists
  // 361..400 with the line, the 40 strongest less the weakest of them.
  spectrum->bandwidthBins = 0;
  for (std::int32_t j = 1; j <= 400; ++j) spectrum->specraw0[j] = 3.0f + 0.01f * static_cast<float>(j);
  spectrum->specraw0[500] = 50.0f;
  findpeaks(*spectrum, SignalAssumption::harmonic_or_narrowband, 3, *work, *found, true);
  std::vector<std::pair<float, float>> expected;
  for (std::int32_t j = 362; j <= 400; ++j) expected.emplace_back(freq(j), 99.0f);
  expected.emplace_back(freq(500), 99.0f);
  EXPECT_EQ(listed(), expected);
  // The dialogue's search stops at the 301st candidate and never sees it.
  run();
  EXPECT_EQ(listed().back().first, freq(300));
}

TEST_F(FindpeaksTest, SignalAssumptionChoosesTheStatistic) {
  // An F peak at 200 (above fconf(4) = 18) and a weaker one at 250 (between
  // fconf(2) and fconf(3)); a spectral peak at 300 that only the ratio sees.
  spectrum->ftest[200] = 20.0f;
  spectrum->ftest[250] = 5.0f;
  spectrum->specraw0[300] = 10.0f;
  struct Case {
    const char* name;
    std::int32_t assumption;
    std::int32_t tapers;
    std::vector<std::pair<std::int32_t, float>> expected;
  };
  const Case cases[] = {
      {"harmonic or narrowband: ratio", 0, 3, {{300, 99.0f}}},
      {"narrowband: ratio", 1, 3, {{300, 99.0f}}},
      {"harmonic: F against fconf", 2, 3, {{200, 99.0f}, {250, 90.0f}}},
      {"harmonic with one taper: no F-test, no peaks", 2, 1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    found->count = 7;
    run(c.assumption, c.tapers);
    std::vector<std::pair<float, float>> expected;
    for (const auto& [j, level] : c.expected) expected.emplace_back(freq(j), level);
    EXPECT_EQ(listed(), expected);
  }
}

TEST_F(FindpeaksTest, UndefinedAndInfiniteRatios) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  auto& raw = spectrum->specraw0;
  auto& back = spectrum->specback0;
  back[150] = 0.0f;  // 1/0 = +inf: above every factor
  raw[250] = 0.0f;   // 0/0 = NaN: never detected
  back[250] = 0.0f;
  raw[260] = -1.0f;  // -1/0 = -inf
  back[260] = 0.0f;
  raw[349] = nan;    // a NaN beside a peak does not disturb its window
  raw[350] = 10.0f;
  raw[400] = 10.0f;  // the infinite ratio at 402 is this window's maximum
  back[402] = 0.0f;
  run();
  const std::vector<std::pair<float, float>> expected = {{freq(150), 99.0f}, {freq(350), 99.0f}, {freq(402), 99.0f}};
  EXPECT_EQ(listed(), expected);
}

TEST_F(FindpeaksTest, GridEndsAndStartingFrequency) {
  // Elements 1..nf-1 are examined and windows are clamped to them: the
  // larger ratio at nf is never seen, not even as the window maximum of
  // nf - 1. Frequencies start at f0.
  spectrum->f0 = 0.125f;
  spectrum->specraw0[1] = 10.0f;
  spectrum->specraw0[kCount - 1] = 10.0f;
  spectrum->specraw0[kCount] = 50.0f;
  run();
  const std::vector<std::pair<float, float>> expected = {{0.125f, 99.0f},
                                                         {0.125f + static_cast<float>(kCount - 2) * kDf, 99.0f}};
  EXPECT_EQ(listed(), expected);
}

TEST_F(FindpeaksTest, TooShortGridGivesEmptyList) {
  for (std::int32_t nf : {0, 1}) {
    SCOPED_TRACE(nf);
    spectrum->frequencyCount = nf;
    spectrum->specraw0[1] = 10.0f;
    found->count = 5;
    run();
    EXPECT_EQ(found->count, 0);
  }
}

}  // namespace
}  // namespace varnelo
