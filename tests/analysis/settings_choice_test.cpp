// The checks of chosen settings that no series could mend, in the words of
// the command line and of the module.
#include "analysis/settings_choice.hpp"

#include "analysis/settings.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

namespace varnelo {
namespace {

// Each case makes one change to a default SettingsChoice and expects check_choice to return the
// same reason in two wordings. The default voice names the command-line option with "--", and
// keywordVoice names the module's keyword without it. An empty string in both columns means the
// choice is accepted.
TEST(SettingsChoice, ChecksInEachFrontEndsWords) {
  struct Case {
    const char* name;
    // An empty lambda leaves the default choice untouched, which is how the first case shows that
    // the defaults pass.
    std::function<void(SettingsChoice&)> choose;
    const char* commandLine;  // the reason with the command line's voice, "" for none
    const char* module;       // with the module's
  };
  // The cases test both sides of each limit. K = 8 passes while 9 and 0 fail, and p = 2.5 passes
  // while 0.99 and NaN fail. Infinity gets its own "finite" reason rather than the "at least 1"
  // one.
  const Case cases[] = {
      {"nothing chosen", [](SettingsChoice&) {}, "", ""},
      {"K = 8, the most", [](SettingsChoice& c) { c.tapers = 8; }, "", ""},
      {"K = 9", [](SettingsChoice& c) { c.tapers = 9; }, "--tapers: the number of tapers K must be between 1 and 8",
       "tapers: the number of tapers K must be between 1 and 8"},
      {"K = 0", [](SettingsChoice& c) { c.tapers = 0; }, "--tapers: the number of tapers K must be between 1 and 8",
       "tapers: the number of tapers K must be between 1 and 8"},
      {"p = 0", [](SettingsChoice& c) { c.resolution = 0; }, "--resolution: the resolution p must be at least 1",
       "resolution: the resolution p must be at least 1"},
      {"p = 2.5", [](SettingsChoice& c) { c.resolution = 2.5f; }, "", ""},
      {"p just below 1", [](SettingsChoice& c) { c.resolution = 0.99f; },
       "--resolution: the resolution p must be at least 1", "resolution: the resolution p must be at least 1"},
      {"p NaN", [](SettingsChoice& c) { c.resolution = NAN; }, "--resolution: the resolution p must be at least 1",
       "resolution: the resolution p must be at least 1"},
      {"p infinite", [](SettingsChoice& c) { c.resolution = INFINITY; },
       "--resolution: the resolution p must be a finite number",
       "resolution: the resolution p must be a finite number"},
      {"band below 0", [](SettingsChoice& c) { c.fmin = -0.1f; c.fmax = 0.2f; },
       "--band: fmin must be at least 0", "band: fmin must be at least 0"},
      {"band of no width", [](SettingsChoice& c) { c.fmin = 0.2f; c.fmax = 0.2f; },
       "--band: fmax must lie above fmin", "band: fmax must lie above fmin"},
      {"pad 2", [](SettingsChoice& c) { c.pad = 2; }, "", ""},
      {"pad 3", [](SettingsChoice& c) { c.pad = 3; }, "--pad: 3 is not one of 1, 2, 4, 8",
       "pad: 3 is not one of 1, 2, 4, 8"},
      {"jackknife with one taper", [](SettingsChoice& c) { c.jackknife = true; c.tapers = 1; },
       "--jackknife needs at least 2 tapers", "jackknife needs at least 2 tapers"},
      {"jackknife with the start tapers", [](SettingsChoice& c) { c.jackknife = true; }, "", ""},
      {"harmonic with the red null",
       [](SettingsChoice& c) {
         // A harmonic assumption combined with the red null is refused, yet "harmonic alone"
         // passes, so only this pairing is refused.
         c.signalAssumption = SignalAssumption::harmonic;
         c.nullHypothesis = NullHypothesis::red;
       },
       "--null: harmonic signal-only detection requires --null local",
       "null: harmonic signal-only detection requires null=\"local\""},
      {"harmonic alone", [](SettingsChoice& c) { c.signalAssumption = SignalAssumption::harmonic; }, "", ""},
      {"the band's problem comes before the null's",
       [](SettingsChoice& c) {
         // fmax below fmin breaks the band, and harmonic with the white null would also be
         // refused; only the band's reason is expected, so the band is checked before the null.
         c.fmin = 0.3f;
         c.fmax = 0.1f;
         c.signalAssumption = SignalAssumption::harmonic;
         c.nullHypothesis = NullHypothesis::white;
       },
       "--band: fmax must lie above fmin", "band: fmax must lie above fmin"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from a fresh default choice, so no change leaks from one case into the
    // next.
    SettingsChoice choice;
    c.choose(choice);
    // The voice argument is left out, so this call gets the command-line wording with "--".
    EXPECT_EQ(check_choice(choice), c.commandLine);
    EXPECT_EQ(check_choice(choice, keywordVoice), c.module);
  }
}

// A real p is applied as option 1 applies a whole one: the bandwidth
// 2p/(N dt) in 32-bit, the tapers kept; a whole p given as a real number
// gives the dialogue's settings.
TEST(SettingsChoice, RealResolutionSetsTheBandwidth) {
  const std::int32_t n = 1000;
  const float dt = 0.5f;
  SettingsChoice choice;
  choice.resolution = 2.5f;
  AnalysisSettings a;
  // An empty string from apply_settings means the choice was applied for a 1000-value series with
  // dt 0.5.
  ASSERT_EQ(apply_settings(choice, n, dt, a), "");
  // The real p is stored unrounded in timeBandwidth.
  EXPECT_EQ(a.timeBandwidth, 2.5f);
  // Three tapers is the start value, kept because the choice set no taper count.
  EXPECT_EQ(a.taperCount, 3);
  // Exact equality holds only if the same 32-bit operations are done in this order: p times 2
  // times 1/(dt N).
  EXPECT_EQ(a.bandwidth, 2.5f * 2.0f * (1.0f / (dt * static_cast<float>(n))));
  // Worked value: 2 x 2.5 / (1000 x 0.5) = 5 / 500 = 0.01.
  EXPECT_FLOAT_EQ(a.bandwidth, 0.01f);  // 2 x 2.5 / (1000 x 0.5)
  // A whole p of 3 given as a real number, with K = 5, must land on what the dialogue path sets.
  choice.resolution = 3.0f;
  choice.tapers = 5;
  ASSERT_EQ(apply_settings(choice, n, dt, a), "");
  AnalysisSettings dialogue;
  // The dialogue path is reset_settings followed by set_resolution, which is compared field by
  // field below.
  reset_settings(dialogue, n, dt);
  set_resolution(dialogue, 3, 5);
  EXPECT_EQ(a.resolution, 3);
  EXPECT_EQ(a.timeBandwidth, dialogue.timeBandwidth);
  EXPECT_EQ(a.bandwidth, dialogue.bandwidth);
  EXPECT_EQ(a.fsmooth, dialogue.fsmooth);
}

}  // namespace
}  // namespace varnelo
