// Chi-square percent points, the confidence factors and the F critical
// values against published quantiles and closed forms, and the messages of
// chsppf byte for byte.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "spectral/confidence.hpp"
#include "spectral/memory_console.hpp"

namespace varnelo {
namespace {

using spectral_testing::MemoryConsole;

// conf(j) = chi2_2K(P_j) / 2K for P = 0.5, 0.9, 0.95, 0.99. For K = 1 the
// quantile is -2 ln(1 - P) (an exponential), so conf = ln 2, ln 10, ln 20,
// ln 100; K = 3 and K = 8 from published chi-square tables (6 and 16
// degrees of freedom: 5.3481, 10.6446, 12.5916, 16.8119 and 15.3382,
// 23.5418, 26.2962, 31.9999).
TEST(ConfidenceFactors, MatchChiSquareQuantilesForOneThreeAndEightTapers) {
  struct Case {
    std::int32_t k;
    float conf[4];
  };
  const Case cases[] = {
      {1, {0.6931f, 2.3026f, 2.9957f, 4.6052f}},
      {3, {0.8914f, 1.7741f, 2.0986f, 2.8020f}},
      {8, {15.3382f / 16, 23.5418f / 16, 26.2962f / 16, 31.9999f / 16}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.k);
    MemoryConsole console;
    Array1<float, 4> conf;
    spectral_confidence(c.k, conf, console);
    for (std::size_t j = 1; j <= 4; ++j) EXPECT_NEAR(conf[j], c.conf[j - 1], 0.6e-4) << "level " << j;
    EXPECT_EQ(console.text, "");
  }
}

TEST(Chsppf, MedianOfTwoDegreesAndZeroProbability) {
  MemoryConsole console;
  EXPECT_NEAR(chsppf(0.5f, 2, console), 2.0 * std::log(2.0), 0.5e-4);  // 1.3863
  // Odd degrees of freedom: chi2_1(0.95) = 1.96^2 = 3.8415, chi2_5(0.99) = 15.0863.
  EXPECT_NEAR(chsppf(0.95f, 1, console), 3.8415f, 1e-4);
  EXPECT_NEAR(chsppf(0.99f, 5, console), 15.0863f, 1e-4);
  EXPECT_EQ(chsppf(0.0f, 6, console), 0.0f);
  EXPECT_EQ(console.text, "");
}

TEST(Chsppf, RefusedArgumentsWriteTheirMessagesAndGiveZero) {
  struct Case {
    const char* name;
    float p;
    std::int32_t nu;
    const char* text;
  };
  const Case cases[] = {
      {"P above 1", 1.5f, 4,
       " ***** fatal error--the first\n"
       " input argument to the chsppf subroutine\n"
       " is outside the allowable (0,1) interval *****)\n"
       " ***** the value of the argument is \n"
       "  0.15000000E+01 *****\n"},
      {"P negative", -0.25f, 4,
       " ***** fatal error--the first\n"
       " input argument to the chsppf subroutine\n"
       " is outside the allowable (0,1) interval *****)\n"
       " ***** the value of the argument is \n"
       " -0.25000000E+00 *****\n"},
      {"P equal to 1", 1.0f, 4,
       " ***** fatal error--the first\n"
       " input argument to the chsppf subroutine\n"
       " is outside the allowable (0,1) interval *****)\n"
       " ***** the value of the argument is \n"
       "  0.10000000E+01 *****\n"},
      {"nu zero", 0.5f, 0,
       " ***** fatal error--the second\n"
       " input argument to the chsppf subroutine\n"
       " is non-positive *****\n"
       " ** the value of the argument is        0 ***\n"},
      {"nu negative", 0.9f, -16,
       " ***** fatal error--the second\n"
       " input argument to the chsppf subroutine\n"
       " is non-positive *****\n"
       " ** the value of the argument is      -16 ***\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryConsole console;
    EXPECT_EQ(chsppf(c.p, c.nu, console), 0.0f);
    EXPECT_EQ(console.text, c.text);
  }
}

// Number of characters (UTF-8 code points) in `s`.
std::size_t characters(const std::string& s) {
  std::size_t n = 0;
  for (unsigned char c : s) n += (c & 0xC0u) != 0x80u ? 1 : 0;
  return n;
}

// With 1000 degrees of freedom Gamma(500) overflows, the series cannot
// settle and the iteration messages follow.
TEST(Chsppf, SeriesThatDoesNotSettleWritesTheIterationMessages) {
  const std::string nb = "\xC2\xA0";  // no-break space
  MemoryConsole console;
  EXPECT_EQ(chsppf(0.5f, 1000, console), 0.0f);
  const std::string lead = nb + " " + nb + nb + " ";
  const std::string pLine = " " + lead + "the input value of p" + nb + " " + nb + nb + " is ";
  const std::string nuLine = " " + lead + "the input value of nu" + nb + " " + nb + " is ";
  const std::string ppfLine = " " + lead + "the output value of ppf has been set to 0.0";
  EXPECT_EQ(console.text,
            " *****error in internal operations in the chsppf subroutine--the number of iterations exceeds   10000\n" +
                pLine + " 0.50000000E+00\n" + nuLine + "    1000\n" + ppfLine + "\n");
  // After the leading blank: 33 characters before the value, 48 in the last line.
  EXPECT_EQ(characters(pLine), 1u + 33u);
  EXPECT_EQ(characters(nuLine), 1u + 33u);
  EXPECT_EQ(characters(ppfLine), 1u + 48u);
}

// F(2, 2c) quantiles have the closed form c ((1 - P)^(-1/c) - 1); the table
// holds them rounded to at most four significant digits.
TEST(FCriticalValues, ColumnsFollowTheClosedFormForTwoToEightTapers) {
  const double level[6] = {0.5, 0.9, 0.95, 0.99, 0.995, 0.999};
  for (std::int32_t k = 2; k <= 8; ++k) {
    SCOPED_TRACE(k);
    Array1<float, 6> fconf;
    ASSERT_TRUE(f_critical_values(k, fconf));
    const double c = k - 1;
    for (std::size_t j = 1; j <= 6; ++j) {
      const double exact = c * (std::pow(1.0 - level[j - 1], -1.0 / c) - 1.0);
      EXPECT_NEAR(fconf[j], exact, 0.006) << "level " << level[j - 1];
    }
  }
  Array1<float, 6> fconf;
  fconf.fill(-1.0f);
  EXPECT_FALSE(f_critical_values(1, fconf));
  EXPECT_FALSE(f_critical_values(9, fconf));
  EXPECT_EQ(fconf[1], -1.0f);  // left as it was
}

TEST(FCriticalValues, ThreeTapersGiveTheFourDegreesColumn) {
  Array1<float, 6> fconf;
  ASSERT_TRUE(f_critical_values(3, fconf));
  const float want[6] = {0.828f, 4.32f, 6.94f, 18.0f, 26.28f, 61.25f};
  for (std::size_t j = 1; j <= 6; ++j) EXPECT_EQ(fconf[j], want[j - 1]);
}

TEST(DetectionThresholds, LevelIndexSelectsFactorsAndClamps) {
  Array1<float, 4> conf;
  Array1<float, 6> fconf;
  for (std::size_t j = 1; j <= 4; ++j) conf[j] = 10.0f * static_cast<float>(j);
  for (std::size_t j = 1; j <= 6; ++j) fconf[j] = 100.0f * static_cast<float>(j);
  struct Case {
    std::int32_t index;
    float f;
    float s;
  };
  // 99.5 and 99.9 % use the 99 % spectral factor; outside 1..6 the nearest end.
  const Case cases[] = {{1, 100, 10}, {3, 300, 30}, {4, 400, 40}, {5, 500, 40},
                        {6, 600, 40}, {0, 100, 10}, {9, 600, 40}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    EXPECT_EQ(f_threshold(fconf, c.index), c.f);
    EXPECT_EQ(spectral_threshold_factor(conf, true, SignalAssumption::harmonic_or_narrowband, c.index), c.s);
    EXPECT_EQ(spectral_threshold_factor(conf, true, SignalAssumption::narrowband, c.index), c.s);
  }
  EXPECT_EQ(spectral_threshold_factor(conf, true, SignalAssumption::harmonic, 3), 0.0f);  // harmonic assumption
  EXPECT_EQ(spectral_threshold_factor(conf, false, SignalAssumption::harmonic_or_narrowband, 3), 0.0f);  // reshaping off
}

}  // namespace
}  // namespace varnelo
