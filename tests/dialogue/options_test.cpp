// The option dialogues where their questions cannot be answered: a series
// too short for any resolution.
#include "dialogue/options.hpp"

#include <gtest/gtest.h>

#include <string>

#include "analysis/settings.hpp"
#include "support/test_support.hpp"

namespace varnelo {
namespace {

using testing_support::CapturedConsole;

TEST(ResolutionDialogue, SeriesTooShortForAnyResolutionReturnsAtOnce) {
  for (const std::int32_t n : {0, 1, 2}) {
    SCOPED_TRACE(n);
    AnalysisSettings s;
    reset_settings(s, 2, 1.0f);
    const AnalysisSettings before = s;
    CapturedConsole console("1\n1\n");
    resolution_dialogue(fio::console(), s, n);
    EXPECT_EQ(console.text(), " WARNING: no resolution fits a series of " + std::to_string(n) +
                                  " values; choose another series with option 7\n");
    EXPECT_EQ(console.unread(), "1\n1\n") << "nothing is asked";
    EXPECT_EQ(s.resolution, before.resolution);
    EXPECT_EQ(s.taperCount, before.taperCount);
  }
  // Three values take p = 1.
  AnalysisSettings s;
  reset_settings(s, 3, 1.0f);
  CapturedConsole console("1\n1\n");
  resolution_dialogue(fio::console(), s, 3);
  EXPECT_EQ(console.unread(), "");
  EXPECT_EQ(s.resolution, 1);
  EXPECT_EQ(s.taperCount, 1);
}

}  // namespace
}  // namespace varnelo
