// Fuzz regressions: the seed corpus and every input the fuzzer has failed
// on, run through the same harness as the fuzz target.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "fio_test_support.hpp"
#include "fuzz/formatted_io_harness.hpp"

namespace varnelo::fio_test {
namespace {

// The exact bytes of a literal, NULs included.
template <std::size_t N>
std::string bytes(const char (&literal)[N]) {
  return std::string(literal, N - 1);
}

// Inputs that made the fuzz target fail. Byte 0 selects the mode ('6': number
// editing, whose following bytes are descriptor, w, d, e, scale, sign mode
// and the value; '\xea': formatted write).
struct CrashInput {
  const char* what;
  std::string input;
};

void PrintTo(const CrashInput& c, std::ostream* os) { *os << c.what; }

class FuzzCrashDeathTest : public testing::TestWithParam<CrashInput> {};

// Each runs in a child process: a crash or an exit fails only its own case.
TEST_P(FuzzCrashDeathTest, RunsClean) {
  const std::string& input = GetParam().input;
  EXPECT_EXIT(std::exit(varnelo::fuzzing::run_one(
                            reinterpret_cast<const std::uint8_t*>(input.data()), input.size())
                            ? 0
                            : 1),
              testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(
    Found, FuzzCrashDeathTest,
    testing::Values(
        // G1.1 of 0 came out as four blanks: wider than its field.
        CrashInput{"g_wider_than_field", bytes("60")},
        // I3.0 under SP of 0 came out as "  +".
        CrashInput{"i_sign_on_blank_zero", bytes("6\x00\x02\x00\x01\x00\x01")},
        // F10.1 with scale 2 of 1e307: the scaled value is infinite and the
        // rounding read a missing exponent through a null pointer.
        CrashInput{"f_scaled_to_infinity",
                   bytes("6\x01\x09\x01\x00\x02\x00\x01\x7f\xac\x7b\x1f\x3c\xac\x74\x33")},
        // A write whose nested repeats build a record beyond the writer's
        // limit, which ends the program by design: the harness must not
        // send such formats to a write.
        // 1.004710890702895e-221 written with 15 digits lies a hair over
        // half a unit from the text read back once the reading's own
        // rounding is counted: the harness allowed too little.
        CrashInput{"list_real_tolerance",
                   bytes("\x0d\xdb\x98\x8b\xd3\x64\x34\x31\x12\x0d\x0d\xdb\x98\x8b\xd3\n"
                         "3\r\r\n3\r")},
        CrashInput{"write_record_beyond_limit",
                   bytes("\xea" "1(121(1x,(121(2x,')' ,21(2x,')' ,')')'x)(x/511x')' ,')')'x)///')')'x)"
                         "(x/511x')' ,')')'x)////////;///")}));

TEST(FuzzRegression, SeedCorpus) {
  const std::filesystem::path corpus =
      std::filesystem::path(VARNELO_TEST_DATA).parent_path() / "fuzz" / "corpus";
  ASSERT_TRUE(std::filesystem::is_directory(corpus)) << corpus;
  int seeds = 0;
  for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
    if (!entry.is_regular_file()) continue;
    ++seeds;
    const std::string input = file_text(entry.path().string());
    SCOPED_TRACE(entry.path().filename().string());
    EXPECT_TRUE(varnelo::fuzzing::run_one(reinterpret_cast<const std::uint8_t*>(input.data()),
                                          input.size()));
  }
  EXPECT_GT(seeds, 0);
}

}  // namespace
}  // namespace varnelo::fio_test
