// The run step's messages byte for byte: chsppf's refusals and its series
// that does not settle, the stopped spectral run, and the signals left out
// of a reconstruction.
#include "dialogue/run_messages.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "formatted_io/formatted_io.hpp"
#include "support/test_support.hpp"

namespace varnelo {
namespace {

using testing_support::CapturedConsole;

// A percent point with only its status, p and nu set, the three fields these message tests vary.
PercentPoint failed_point(PercentPointStatus status, float p, std::int32_t nu) {
  PercentPoint point;
  point.status = status;
  point.p = p;
  point.nu = nu;
  return point;
}

TEST(PercentPointMessages, RefusedArgumentsAndTheirValues) {
  struct Case {
    const char* name;
    PercentPoint point;
    const char* text;
  };
  // The ok case writes nothing; a refused p is shown in E form with 8 mantissa digits, 1.5 as
  // 0.15000000E+01 and a minus in place of the leading blank for -0.25; a refused nu is shown
  // right-aligned, so 0 and -16 end in the same column.
  const Case cases[] = {
      {"ok", failed_point(PercentPointStatus::ok, 0.5f, 6), ""},
      {"P above 1", failed_point(PercentPointStatus::probabilityOutOfRange, 1.5f, 4),
       " ***** fatal error--the first\n"
       " input argument to the chsppf subroutine\n"
       " is outside the allowable (0,1) interval *****)\n"
       " ***** the value of the argument is \n"
       "  0.15000000E+01 *****\n"},
      {"P negative", failed_point(PercentPointStatus::probabilityOutOfRange, -0.25f, 4),
       " ***** fatal error--the first\n"
       " input argument to the chsppf subroutine\n"
       " is outside the allowable (0,1) interval *****)\n"
       " ***** the value of the argument is \n"
       " -0.25000000E+00 *****\n"},
      {"nu zero", failed_point(PercentPointStatus::nonPositiveDegrees, 0.5f, 0),
       " ***** fatal error--the second\n"
       " input argument to the chsppf subroutine\n"
       " is non-positive *****\n"
       " ** the value of the argument is        0 ***\n"},
      {"nu negative", failed_point(PercentPointStatus::nonPositiveDegrees, 0.9f, -16),
       " ***** fatal error--the second\n"
       " input argument to the chsppf subroutine\n"
       " is non-positive *****\n"
       " ** the value of the argument is      -16 ***\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CapturedConsole console;
    write_percent_point_messages(fio::console(), c.point);
    EXPECT_EQ(console.text(), c.text);
  }
}

// Number of characters (UTF-8 code points) in `s`.
std::size_t characters(const std::string& s) {
  // Bytes of the form 10xxxxxx continue a UTF-8 character and are not counted, so the two-byte
  // no-break space counts as one.
  std::size_t n = 0;
  for (unsigned char c : s) n += (c & 0xC0u) != 0x80u ? 1 : 0;
  return n;
}

// The four lines of a series that does not settle, as chsppf reports it for
// 1000 degrees of freedom (where Gamma(500) overflows).
TEST(PercentPointMessages, SeriesThatDoesNotSettle) {
  // The run needs chsppf itself to fail this way, so a status other than seriesNotConverged ends
  // the test before the text is compared.
  const PercentPoint point = chsppf(0.5f, 1000);
  ASSERT_EQ(point.status, PercentPointStatus::seriesNotConverged);
  CapturedConsole console;
  write_percent_point_messages(fio::console(), point);
  const std::string nb = "\xC2\xA0";  // no-break space
  // The lines mix no-break spaces with plain ones, so the expected text is built from these pieces
  // to match byte for byte.
  const std::string lead = nb + " " + nb + nb + " ";
  const std::string pLine = " " + lead + "the input value of p" + nb + " " + nb + nb + " is ";
  const std::string nuLine = " " + lead + "the input value of nu" + nb + " " + nb + " is ";
  const std::string ppfLine = " " + lead + "the output value of ppf has been set to 0.0";
  EXPECT_EQ(console.text(),
            " *****error in internal operations in the chsppf subroutine--the number of iterations exceeds   10000\n" +
                pLine + " 0.50000000E+00\n" + nuLine + "    1000\n" + ppfLine + "\n");
  // After the leading blank: 33 characters before the value, 48 in the last line.
  EXPECT_EQ(characters(pLine), 1u + 33u);
  EXPECT_EQ(characters(nuLine), 1u + 33u);
  EXPECT_EQ(characters(ppfLine), 1u + 48u);
}

// The failed percent points of a run come first, in order, then the line
// of the failure that stopped the run; a completed run writes nothing.
TEST(SpecMessages, PercentPointsThenTheStoppingLine) {
  struct Case {
    const char* name;
    SpecOutcome outcome;
    EigenReport tapers;
    bool badDegrees;
    const char* text;
  };
  const std::string refusal =
      " ***** fatal error--the second\n"
      " input argument to the chsppf subroutine\n"
      " is non-positive *****\n"
      " ** the value of the argument is        0 ***\n";
  // A refused run writes nothing, like a completed one; a taper failure is told by whether its
  // taper did not converge (naming it) or could not be computed at all.
  const Case cases[] = {
      {"completed", SpecOutcome::completed, {}, false, ""},
      {"refused", SpecOutcome::refused, {}, false, ""},
      {"taper not converged", SpecOutcome::taperFailure, {EigenStatus::notConverged, 3}, false,
       " ***** Slepian taper 3 did not converge: the spectral analysis is stopped\n"},
      {"tapers refused", SpecOutcome::taperFailure, {EigenStatus::badArgument, 0}, false,
       " ***** the Slepian tapers could not be computed: the spectral analysis is stopped\n"},
      {"transform", SpecOutcome::transformFailure, {}, false,
       " ***** the Fourier transform could not be made: the spectral analysis is stopped\n"},
      {"four refusals, then the tapers", SpecOutcome::taperFailure, {EigenStatus::notConverged, 1}, true,
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SpecStatus status;
    status.outcome = c.outcome;
    status.tapers = c.tapers;
    // This case sets all four confidence levels to refused points, whose messages must come before
    // the stopping line.
    if (c.badDegrees) {
      for (std::size_t j = 1; j <= 4; ++j) {
        status.confidence.level[j] = failed_point(PercentPointStatus::nonPositiveDegrees, 0.5f, 0);
      }
    }
    CapturedConsole console;
    write_spec_messages(fio::console(), status);
    // A null text marks the case whose expected output is built here: four refusals, then the line
    // for taper 1.
    const std::string want =
        c.text != nullptr
            ? std::string(c.text)
            : refusal + refusal + refusal + refusal +
                  " ***** Slepian taper 1 did not converge: the spectral analysis is stopped\n";
    EXPECT_EQ(console.text(), want);
  }
}

TEST(ReconstructionMessages, OneLinePerSignalLeftOutWithItsReason) {
  ReconRunOutcome outcome;
  outcome.reconstructed = 1;
  outcome.failed = 4;
  // Failures are indexed from 1 to failed; each line shows its frequency with four decimals,
  // right-aligned, so 12.34567 appears as 12.3457, followed by the reason for its status.
  outcome.failures[1] = {0.2f, ReconStatus::badArgument};
  outcome.failures[2] = {0.7f, ReconStatus::taperFailure};
  outcome.failures[3] = {12.34567f, ReconStatus::transformFailure};
  outcome.failures[4] = {0.0f, ReconStatus::envelopeBreakdown};
  CapturedConsole console;
  write_reconstruction_messages(fio::console(), outcome);
  EXPECT_EQ(console.text(),
            " frequency    0.2000: series length or taper count out of range; the signal is left out\n"
            " frequency    0.7000: its tapers could not be computed; the signal is left out\n"
            " frequency   12.3457: its grid could not be transformed; the signal is left out\n"
            " frequency    0.0000: the envelope inversion breaks down; the signal is left out\n");

  // With failed set to 0 nothing is written, though the failure entries are still filled.
  outcome.failed = 0;
  CapturedConsole quiet;
  write_reconstruction_messages(fio::console(), outcome);
  EXPECT_EQ(quiet.text(), "");
}

}  // namespace
}  // namespace varnelo
