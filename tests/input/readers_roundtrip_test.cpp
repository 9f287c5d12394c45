// Known series written in every layout the command line reads, some files
// damaged, read back: a file as written reads back exactly and without a
// word, and a damaged one that reads without a word still holds exactly
// what was written. The same harness drives the readers' round-trip fuzz
// target; here it runs over a fixed range of inputs.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "../fuzz/roundtrip_harness.hpp"

namespace varnelo {
namespace {

// The input bytes of case `seed`: a splitmix64 stream.
std::array<std::uint8_t, 512> input_of(std::uint64_t seed) {
  std::array<std::uint8_t, 512> bytes{};
  std::uint64_t state = seed;
  for (std::size_t i = 0; i < bytes.size(); i += 8) {
    state += 0x9e3779b97f4a7c15ULL;
    std::uint64_t z = state;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    z ^= z >> 31;
    for (std::size_t b = 0; b < 8; ++b) bytes[i + b] = static_cast<std::uint8_t>(z >> (8 * b));
  }
  return bytes;
}

TEST(ReadersRoundTrip, SilentReadingsHoldExactlyWhatWasWritten) {
  std::array<int, 6> clean{};    // per layout: undamaged files read back silently
  std::array<int, 6> damaged{};  // per layout: damaged files, of which ...
  std::array<int, 6> caught{};   // ... were told (a warning or a series refused)
  for (std::uint64_t seed = 0; seed < 1500; ++seed) {
    const auto bytes = input_of(seed);
    const fuzzing::RoundTrip trip = fuzzing::round_trip(bytes.data(), bytes.size());
    const auto layout = static_cast<std::size_t>(trip.file.layout);
    ASSERT_TRUE(trip.difference.empty())
        << "seed " << seed << ", layout " << layout << ", damage " << static_cast<int>(trip.damage) << ": "
        << trip.difference << "\n"
        << fuzzing::file_text(trip.file);
    if (trip.damage == fuzzing::Damage::none) {
      EXPECT_TRUE(trip.silent) << "seed " << seed << ": a file as written drew a warning\n"
                               << fuzzing::file_text(trip.file);
      clean[layout] += trip.silent ? 1 : 0;
    } else {
      damaged[layout] += 1;
      caught[layout] += trip.silent ? 0 : 1;
    }
  }
  for (std::size_t layout = 1; layout <= 5; ++layout) {
    EXPECT_GT(clean[layout], 25) << "layout " << layout;
    // Most damage changes what is read, so most of it must be told.
    EXPECT_GT(caught[layout], damaged[layout] / 2) << "layout " << layout;
  }
}

}  // namespace
}  // namespace varnelo
