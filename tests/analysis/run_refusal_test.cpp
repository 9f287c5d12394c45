// The checks before a run: each refusal, its words and the option that
// changes it.
#include "analysis/run_refusal.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>

#include "records/shared_records.hpp"

namespace varnelo {
namespace {

// The option column pairs each refusal with what refusal_option returns for it: 0 where nothing is
// refused, 7 for refusals of the series itself (value count, dt, equal values), and 1 for refusals
// of tapers, resolution or the jackknife.
TEST(RunRefusal, EachReasonAndItsOption) {
  struct Case {
    const char* name;
    std::int32_t count;
    float dt;
    std::int32_t tapers;
    float resolution;
    RunRefusal expected;
    std::int32_t option;
    // Defaults to false, so only the last two rows set it: the jackknife is refused with one taper
    // but passes with two.
    bool jackknife = false;
  };
  const float inf = std::numeric_limits<float>::infinity();
  // Resolution rows bound p to at least 1 and below N/2. At N = 10, p = 5 is refused and 4.5
  // passes; at N = 11, 5.5 is exactly N/2 and is refused.
  const Case cases[] = {
      {"ordinary", 100, 1.0f, 3, 2, RunRefusal::none, 0},
      {"three values, one taper", 3, 1.0f, 1, 1, RunRefusal::none, 0},
      {"two values", 2, 1.0f, 1, 1, RunRefusal::too_few_values, 7},
      {"32768 values", 32768, 1.0f, 3, 2, RunRefusal::none, 0},
      {"32769 values", 32769, 1.0f, 3, 2, RunRefusal::too_many_values, 7},
      {"dt zero", 100, 0.0f, 3, 2, RunRefusal::time_not_increasing, 7},
      {"dt infinite", 100, inf, 3, 2, RunRefusal::time_not_increasing, 7},
      {"nine tapers", 100, 1.0f, 9, 2, RunRefusal::tapers_out_of_range, 1},
      {"more tapers than values", 4, 1.0f, 5, 1, RunRefusal::tapers_out_of_range, 1},
      {"p at N/2", 10, 1.0f, 3, 5, RunRefusal::resolution_out_of_range, 1},
      {"p zero", 10, 1.0f, 3, 0, RunRefusal::resolution_out_of_range, 1},
      {"real p 4.5 below N/2", 10, 1.0f, 3, 4.5f, RunRefusal::none, 0},
      {"real p 5.5 at N/2 of 11", 11, 1.0f, 3, 5.5f, RunRefusal::resolution_out_of_range, 1},
      {"real p just below 1", 10, 1.0f, 3, 0.99f, RunRefusal::resolution_out_of_range, 1},
      {"real p infinite", 10, 1.0f, 3, inf, RunRefusal::resolution_out_of_range, 1},
      {"equal values", -100, 1.0f, 3, 2, RunRefusal::no_variance, 7},
      {"jackknife, one taper", 100, 1.0f, 1, 2, RunRefusal::jackknife_one_taper, 1, true},
      {"jackknife, two tapers", 100, 1.0f, 2, 2, RunRefusal::none, 0, true},
  };
  auto series = std::make_unique<TimeSeries>();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Values 1, 2, 3, ...; a negative count in the table means that many
    // equal values.
    series->count = c.count < 0 ? -c.count : c.count;
    // The values are read from index 1 to count; a negative count fills them all with 4, which
    // leaves no variance.
    for (std::int32_t t = 1; t <= series->count; ++t) series->values[t] = c.count < 0 ? 4.0f : static_cast<float>(t);
    series->dt = c.dt;
    AnalysisSettings settings;
    settings.taperCount = c.tapers;
    settings.timeBandwidth = c.resolution;
    settings.jackknife = c.jackknife;
    settings.fmin = 0.0f;
    settings.fmax = 0.5f;  // the Nyquist frequency of dt = 1
    // With the band fixed at 0..0.5, every row expected to pass gets none, so a refusal comes only
    // from the field the row changes.
    const RunRefusal r = check_run(*series, settings);
    EXPECT_EQ(r, c.expected);
    EXPECT_EQ(refusal_option(r), c.option);
    // Refusal words exist for every refusal and for none only.
    EXPECT_EQ(refusal_text(r).empty(), c.expected == RunRefusal::none);
  }
  EXPECT_EQ(refusal_text(RunRefusal::too_few_values), "the series has fewer than 3 values");
}

// The padded transform must be 1, 2, 4 or 8 times the length and hold at
// most 32768 values: N = 4097 (nfft 8192) takes 4 but not 8. No menu
// option sets the padding, so the refusal names none.
TEST(RunRefusal, PaddingFactorAndCapacity) {
  // 4097 values give nfft 8192. Padding by 4 makes 32768, exactly the capacity, while padding by 8
  // makes 65536 and is refused.
  auto series = std::make_unique<TimeSeries>();
  series->count = 4097;
  series->dt = 1.0f;
  for (std::int32_t t = 1; t <= series->count; ++t) series->values[t] = static_cast<float>(t % 5);
  struct Case {
    std::int32_t pad;
    RunRefusal expected;
    const char* reason;
  };
  const Case cases[] = {
      {1, RunRefusal::none, ""},
      {4, RunRefusal::none, ""},
      {8, RunRefusal::padding_out_of_range,
       "padding by 8 makes a transform of 65536 values, beyond the 32768 a transform takes: the largest padding "
       "factor for 4097 values is 4"},
      {0, RunRefusal::padding_out_of_range, "the padding factor 0 is not 1, 2, 4 or 8"},
      {6, RunRefusal::padding_out_of_range, "the padding factor 6 is not 1, 2, 4 or 8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pad);
    AnalysisSettings settings;
    settings.fmin = 0.0f;
    settings.fmax = 0.5f;
    settings.padFactor = c.pad;
    const RunRefusal r = check_run(*series, settings);
    EXPECT_EQ(r, c.expected);
    EXPECT_EQ(refusal_option(r), 0);
    // refusal_reason puts the case's own numbers into the words. It is empty for none, names the
    // factor when it is not 1, 2, 4 or 8, and gives the largest factor that fits when the
    // transform overflows.
    EXPECT_EQ(refusal_reason(r, *series, settings), c.reason);
  }
  // refusal_text carries only the general rule, without the series' numbers.
  EXPECT_EQ(refusal_text(RunRefusal::padding_out_of_range),
            "the padding factor must be 1, 2, 4 or 8 and keep the transform within 32768 values");
}

// N = 100 gives nfft = 1024 and a grid spacing of 1/1024 at dt = 1: a band
// narrower than that spacing may hold no element.
TEST(RunRefusal, BandWithoutAFrequencyOfTheGrid) {
  auto series = std::make_unique<TimeSeries>();
  series->count = 100;
  series->dt = 1.0f;
  for (std::int32_t t = 1; t <= 100; ++t) series->values[t] = static_cast<float>(t % 7);
  struct Case {
    float fmin;
    float fmax;
    RunRefusal expected;
  };
  // The first band is about 1e-7 wide, far below the spacing of 1/1024 ≈ 0.00098. The third starts
  // off the grid at 102.4 spacings and ends at 103.9, so it holds element 103.
  const Case cases[] = {
      {0.1f, 0.1000001f, RunRefusal::empty_band},
      {0.25f, 0.25f + 0.25f / 1024.0f, RunRefusal::empty_band},  // a quarter of a spacing
      {0.1f, 0.1f + 1.5f / 1024.0f, RunRefusal::none},         // one element at least
      {0.0f, 0.5f, RunRefusal::none},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fmax);
    AnalysisSettings settings;
    settings.fmin = c.fmin;
    settings.fmax = c.fmax;
    const RunRefusal r = check_run(*series, settings);
    EXPECT_EQ(r, c.expected);
    // Option 4 is checked only for the empty band; the other rows refuse nothing, and none has
    // option 0.
    if (r == RunRefusal::empty_band) {
      EXPECT_EQ(refusal_option(r), 4);
    }
  }
}

}  // namespace
}  // namespace varnelo
