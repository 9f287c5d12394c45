// The command line: usage errors as one line with exit status 2, the series
// list, and the settings agreeing with what the main menu's dialogues set.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "batch/batch_options.hpp"
#include "batch_test_support.hpp"
#include "analysis/settings.hpp"
#include "dialogue/options.hpp"
#include "records/shared_records.hpp"
#include "support/test_support.hpp"

namespace varnelo {
namespace {

using batch_testing::lines_of;
using batch_testing::run_command;
using testing_support::data_path;

// Each case is a command line that must be refused before any analysis starts: exit status 2 and
// exactly one line on the error stream, which must contain the case's `named` text. The text is
// sometimes just the option and sometimes the whole message, so rewording a message can break only
// the cases that quote it.
TEST(CommandLineUsage, ProblemsEndWithStatusTwoAndOneLineNamingThem) {
  // Every case but "missing file" names this existing data file, so the refusal comes from the
  // options and not from a file that cannot be opened.
  const std::string rwl = data_path("ThreeSeries.rwl");
  struct Case {
    const char* name;
    std::vector<std::string> args;
    // A substring of the single error line, searched with find, so it may be an option name, a
    // file path, a shard value or a full sentence.
    const char* named;  // what the line must mention
  };
  // Some cases depend on one another. "--plot-size", "--plot-band" and "--frequency-axis" are
  // refused without "--plots", so their other cases give "--plots /tmp/p" first. "/tmp/t.csv" and
  // "/tmp/./t.csv" must be seen as the same file even though they are spelled differently. "-"
  // stands for standard output, and two tables may not share it.
  const Case cases[] = {
      {"unknown option", {"analyse", rwl, "--layout", "1", "--colour", "red"}, "--colour"},
      {"missing reader answer", {"analyse", rwl, "--layout", "5", "--skip", "0", "--filler", "*"}, "--columns"},
      {"answer the layout does not ask", {"analyse", rwl, "--layout", "3", "--skip", "2"}, "--skip"},
      {"tapers beyond 8", {"analyse", rwl, "--layout", "1", "--tapers", "9"}, "--tapers"},
      {"resolution below 1", {"analyse", rwl, "--layout", "1", "--resolution", "0.5"},
       "--resolution: the resolution p must be at least 1"},
      {"resolution not a number", {"analyse", rwl, "--layout", "1", "--resolution", "two"}, "--resolution"},
      {"resolution NaN", {"analyse", rwl, "--layout", "1", "--resolution", "nan"}, "--resolution"},
      {"resolution infinite", {"analyse", rwl, "--layout", "1", "--resolution", "inf"}, "--resolution"},
      {"band upside down", {"analyse", rwl, "--layout", "1", "--band", "0.3:0.2"}, "--band"},
      {"band without a colon", {"analyse", rwl, "--layout", "1", "--band", "0.3"}, "--band"},
      {"missing file", {"analyse", "/no/such/file.rwl", "--layout", "1"}, "/no/such/file.rwl"},
      {"layout not known", {"analyse", rwl, "--layout", "tucson"}, "--layout"},
      {"answer the automatic layout does not ask", {"analyse", rwl, "--skip", "2"}, "--skip"},
      {"layout 8", {"analyse", rwl, "--layout", "8"}, "--layout"},
      {"unknown null", {"analyse", rwl, "--layout", "1", "--null", "blue"}, "--null"},
      {"padding by 3", {"analyse", rwl, "--layout", "1", "--pad", "3"}, "--pad: 3 is not one of 1, 2, 4, 8"},
      {"padding by 16", {"analyse", rwl, "--layout", "1", "--pad", "16"}, "--pad: 16 is not one of 1, 2, 4, 8"},
      {"padding not a number", {"analyse", rwl, "--layout", "1", "--pad", "two"}, "--pad"},
      {"unknown concentrations", {"analyse", rwl, "--layout", "1", "--concentrations", "eigen"},
       "--concentrations"},
      {"reshape level not offered", {"analyse", rwl, "--layout", "1", "--reshape", "97"}, "--reshape"},
      {"harmonic with red noise", {"analyse", rwl, "--layout", "1", "--signal", "harmonic", "--null", "red"}, "--null"},
      {"series list", {"analyse", rwl, "--layout", "1", "--series", "2-x"}, "--series"},
      {"series beyond the file", {"analyse", rwl, "--layout", "1", "--series", "4"}, "--series"},
      {"shard 0", {"analyse", rwl, "--shard", "0/3"}, "--shard: 0/3"},
      {"shard beyond the shards", {"analyse", rwl, "--shard", "4/3"}, "--shard: 4/3"},
      {"shard without its count", {"analyse", rwl, "--shard", "2"}, "--shard: 2"},
      {"no shards", {"analyse", rwl, "--shard", "1/0"}, "--shard: 1/0"},
      {"shard not a number", {"analyse", rwl, "--shard", "a/b"}, "--shard: a/b"},
      {"shard with a chronology", {"analyse", rwl, "--shard", "1/2", "--chronology", "robust"}, "--shard cannot be used with --chronology"},
      {"row format that reads nothing", {"analyse", rwl, "--layout", "7", "--skip", "0", "--columns", "1",
                                         "--format", "(1x)"}, "--format"},
      {"unknown command", {"analysis", rwl}, "analysis"},
      {"empty peaks file name", {"analyse", rwl, "--layout", "1", "--peaks", ""}, "--peaks"},
      {"empty summary file name", {"analyse", rwl, "--layout", "1", "--summary", ""}, "--summary"},
      {"both tables on standard output", {"analyse", rwl, "--layout", "1", "--summary", "-"}, "standard output"},
      {"both tables in one file",
       {"analyse", rwl, "--layout", "1", "--peaks", "/tmp/t.csv", "--summary", "/tmp/./t.csv"}, "same file"},
      {"spectra and peaks on standard output", {"analyse", rwl, "--layout", "1", "--spectra", "-"},
       "--peaks and --spectra cannot both go to standard output"},
      {"spectra and summary on standard output",
       {"analyse", rwl, "--layout", "1", "--peaks", "/tmp/t.csv", "--summary", "-", "--spectra", "-"},
       "--summary and --spectra cannot both go to standard output"},
      {"signals and spectra in one file",
       {"analyse", rwl, "--layout", "1", "--spectra", "/tmp/s.csv", "--reconstruct", "95", "--signals",
        "/tmp/s.csv"}, "same file"},
      {"empty spectra file name", {"analyse", rwl, "--layout", "1", "--spectra", ""}, "--spectra"},
      {"signals without a level", {"analyse", rwl, "--layout", "1", "--signals", "/tmp/s.csv"}, "--reconstruct"},
      {"level not offered", {"analyse", rwl, "--layout", "1", "--reconstruct", "80"}, "--reconstruct"},
      {"plot size without plots", {"analyse", rwl, "--layout", "1", "--plot-size", "800x600"}, "--plots"},
      {"plot size not WxH", {"analyse", rwl, "--layout", "1", "--plots", "/tmp/p", "--plot-size", "800"},
       "--plot-size"},
      {"plot size too small", {"analyse", rwl, "--layout", "1", "--plots", "/tmp/p", "--plot-size", "199x600"},
       "--plot-size"},
      {"unknown power axis", {"analyse", rwl, "--layout", "1", "--plots", "/tmp/p", "--power-axis", "sqrt"},
       "--power-axis"},
      {"jackknife with one taper", {"analyse", rwl, "--layout", "1", "--tapers", "1", "--jackknife"},
       "--jackknife needs at least 2 tapers"},
      {"plot band without plots", {"analyse", rwl, "--layout", "1", "--plot-band", "0:0.1"}, "--plots"},
      {"plot band of one end", {"analyse", rwl, "--layout", "1", "--plots", "/tmp/p", "--plot-band", "0.1"},
       "--plot-band: 0.1 is not FMIN:FMAX"},
      {"plot band empty", {"analyse", rwl, "--layout", "1", "--plots", "/tmp/p", "--plot-band", "0.1:0.1"},
       "--plot-band"},
      {"plot band of a negative frequency",
       {"analyse", rwl, "--layout", "1", "--plots", "/tmp/p", "--plot-band", "-0.1:0.2"}, "--plot-band"},
      {"plot band of a zero period", {"analyse", rwl, "--layout", "1", "--plots", "/tmp/p", "--plot-band", "0y:5y"},
       "--plot-band"},
      {"plot band of words", {"analyse", rwl, "--layout", "1", "--plots", "/tmp/p", "--plot-band", "low:high"},
       "--plot-band"},
      {"unknown frequency axis",
       {"analyse", rwl, "--layout", "1", "--plots", "/tmp/p", "--frequency-axis", "sqrt"}, "--frequency-axis"},
      {"frequency axis without plots", {"analyse", rwl, "--layout", "1", "--frequency-axis", "log"}, "--plots"},
  };
  // SCOPED_TRACE labels every failure with the case's name, because all cases run inside this one
  // test.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const batch_testing::CommandRun run = run_command(c.args);
    EXPECT_EQ(run.status, 2);
    const std::vector<std::string> lines = lines_of(run.errors);
    // ASSERT stops this case when there is not exactly one line, so the find below never indexes
    // an empty vector.
    ASSERT_EQ(lines.size(), 1u) << run.errors;
    EXPECT_NE(lines[0].find(c.named), std::string::npos) << lines[0];
  }
}

// The help text goes to the console, not to the error stream, so it is captured before the command
// runs and read from the capture afterwards.
TEST(CommandLineUsage, HelpListsEveryOptionWithItsDefault) {
  testing_support::CapturedConsole console;
  const batch_testing::CommandRun run = run_command({"analyse", "--help"});
  EXPECT_EQ(run.status, 0);
  const std::string help = console.text();
  // Each option name only has to appear somewhere in the help; an option added to the parser but
  // left out of this list goes unnoticed.
  for (const char* option : {"--layout", "--skip", "--columns", "--filler", "--multiplier", "--format", "--series",
                             "--tapers", "--resolution", "--pad", "--concentrations", "--null", "--background", "--fit", "--signal", "--estimate",
                             "--normalise", "--reshape", "--band", "--peaks", "--summary", "--spectra",
                             "--reconstruct", "--signals", "--plots", "--plot-format", "--plot-size",
                             "--power-axis", "--plot-band", "--frequency-axis", "--data", "--jobs", "--jackknife"}) {
    EXPECT_NE(help.find(option), std::string::npos) << option;
  }
  // Defaults are shown after "=".
  for (const char* shown : {"=3", "=2", "=1", "=asymptotic", "=red", "=robust", "=log", "=both", "=adaptive", "=none", "=95", "=all"}) {
    EXPECT_NE(help.find(shown), std::string::npos) << shown;
  }
}

// The check compares the whole captured output, trailing newline included; any extra text printed
// by "--version" fails it.
TEST(CommandLineUsage, VersionIsTheBannersVersion) {
  testing_support::CapturedConsole console;
  EXPECT_EQ(run_command({"--version"}).status, 0);
  EXPECT_EQ(console.text(), "varnelo 15b\n");
}

// parse_series_list reports success as a bool, fills the list and leaves a message on failure.
// "all" gives an empty list.
TEST(SeriesList, RangesAndListsInFileOrder) {
  struct Case {
    const char* text;
    bool ok;
    std::vector<std::int32_t> series;
  };
  // The list comes back sorted with duplicates removed: "5,2,2,1-2" becomes {1, 2, 5}. A
  // descending range ("9-7"), 0, an empty item ("1,,2"), an open end ("3-") and words are all
  // refused.
  const Case cases[] = {
      {"all", true, {}},
      {"1,3,7-9", true, {1, 3, 7, 8, 9}},
      {"9-7", false, {}},
      {"5,2,2,1-2", true, {1, 2, 5}},
      {"0", false, {}},
      {"1,,2", false, {}},
      {"3-", false, {}},
      {"x", false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<std::int32_t> got;
    std::string message;
    EXPECT_EQ(batch::parse_series_list(c.text, got, message), c.ok) << message;
    if (c.ok) {
      EXPECT_EQ(got, c.series);
    } else {
      // Every refusal names the option, which matches the one-line usage errors checked above.
      EXPECT_NE(message.find("--series"), std::string::npos);
    }
  }
}

// Every field of the settings record, compared one by one.
void expect_same_settings(const AnalysisSettings& a, const AnalysisSettings& b) {
  // Each field is compared on its own, so a failure names the field. The floats are compared
  // exactly, so the command line and the dialogues must reach bit-identical values.
  EXPECT_EQ(a.resolution, b.resolution);
  EXPECT_EQ(a.timeBandwidth, b.timeBandwidth);
  EXPECT_EQ(a.taperCount, b.taperCount);
  EXPECT_EQ(a.rayleighFrequency, b.rayleighFrequency);
  EXPECT_EQ(a.bandwidth, b.bandwidth);
  EXPECT_EQ(a.fmin, b.fmin);
  EXPECT_EQ(a.fmax, b.fmax);
  EXPECT_EQ(a.frequencyRange, b.frequencyRange);
  EXPECT_EQ(a.normalization, b.normalization);
  EXPECT_EQ(a.estimateKind, b.estimateKind);
  EXPECT_EQ(a.reshaping, b.reshaping);
  EXPECT_EQ(a.reshapingLevel, b.reshapingLevel);
  EXPECT_EQ(a.nullHypothesis, b.nullHypothesis);
  EXPECT_EQ(a.backgroundEstimation, b.backgroundEstimation);
  EXPECT_EQ(a.fsmooth, b.fsmooth);
  EXPECT_EQ(a.redNoiseFit, b.redNoiseFit);
  EXPECT_EQ(a.signalAssumption, b.signalAssumption);
  EXPECT_EQ(a.showMedianBackground, b.showMedianBackground);
  EXPECT_EQ(a.showConfidenceLevels, b.showConfidenceLevels);
}

// The settings that the command-line options give equal those that the
// main menu's dialogues leave when the same choices are typed, in the menu
// order 1, 4, 2, 3, for a series of 621 yearly values.
TEST(SettingsChoice, EqualsTheDialoguesAfterTheSameChoices) {
  // n and dt stand for the series that both paths derive their settings from; apply_settings and
  // reset_settings each receive them.
  constexpr std::int32_t n = 621;
  constexpr float dt = 1.0f;
  struct Case {
    const char* name;
    std::vector<std::string> options;
    // The four answer strings are fed in the order option1, option4, option2, option3, which is
    // also the order the dialogues are called below.
    const char* option1;  // typed answers, or nullptr when the option is not visited
    const char* option4;
    const char* option2;
    const char* option3;
  };
  // "start values" types nothing and calls no dialogue, so it compares reset_settings with
  // apply_settings of an empty choice. In the other cases each typed line answers one question;
  // for example "4\n7\n" answers the resolution and the taper count, matching "--resolution 4
  // --tapers 7".
  const Case cases[] = {
      {"start values", {}, nullptr, nullptr, nullptr, nullptr},
      {"resolution and tapers", {"--resolution", "4", "--tapers", "7"}, "4\n7\n", nullptr, nullptr, nullptr},
      {"one taper at resolution 1", {"--resolution", "1", "--tapers", "1"}, "1\n1\n", nullptr, nullptr, nullptr},
      {"spectrum", {"--estimate", "hires", "--normalise", "dt", "--reshape", "99.5", "--band", "0.05:0.4"},
       nullptr, "0\n2\n1\n4\n0.05\n0.4\n", nullptr, nullptr},
      {"unreshaped", {"--reshape", "off"}, nullptr, "1\n0\n0\n0\n0.5\n", nullptr, nullptr},
      {"white noise, raw background", {"--null", "white", "--background", "raw"}, nullptr, nullptr, "1\n0\n",
       nullptr},
      {"narrowband", {"--signal", "narrowband"}, nullptr, nullptr, nullptr, "1\n"},
      {"harmonic", {"--signal", "harmonic"}, nullptr, nullptr, nullptr, "2\n"},
      {"resolution then band", {"--resolution", "3", "--tapers", "5", "--band", "0:0.25"}, "3\n5\n", "1\n0\n1\n2\n0\n0.25\n",
       nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The command line: "analyse FILE --layout 1" and the case's options.
    std::vector<std::string> words = {"varnelo", "analyse", data_path("ThreeSeries.rwl"), "--layout", "1"};
    words.insert(words.end(), c.options.begin(), c.options.end());
    std::vector<const char*> argv;
    // argv holds pointers into the strings of `words`, so words is completed before the pointers
    // are taken and stays unchanged while parse_command_line reads them.
    for (const std::string& w : words) argv.push_back(w.c_str());
    batch::BatchOptions options;
    std::string message;
    ASSERT_EQ(batch::parse_command_line(fio::console(), static_cast<int>(argv.size()), argv.data(), options, message),
              batch::CommandKind::analyse)
        << message;
    AnalysisSettings fromCommandLine;
    // An empty message means the choice was applied; a refusal comes back as text, as in the
    // Nyquist test at the end.
    EXPECT_EQ(apply_settings(options.settings, n, dt, fromCommandLine), "");

    AnalysisSettings fromDialogue;
    // The dialogues change the settings starting from these reset values, so skipping a dialogue
    // leaves its fields at the start values.
    reset_settings(fromDialogue, n, dt);
    std::string answers;
    // The concatenation order must match the call order below. Otherwise one dialogue would read
    // answers meant for another.
    for (const char* part : {c.option1, c.option4, c.option2, c.option3}) answers += part != nullptr ? part : "";
    testing_support::CapturedConsole console(answers);
    if (c.option1 != nullptr) resolution_dialogue(fio::console(), fromDialogue, n);
    if (c.option4 != nullptr) spectrum_dialogue(fio::console(), fromDialogue, dt);
    if (c.option2 != nullptr) null_hypothesis_dialogue(fio::console(), fromDialogue);
    if (c.option3 != nullptr) signal_assumption_dialogue(fio::console(), fromDialogue);
    // Nothing left unread shows that each dialogue asked exactly as many questions as the case
    // typed. Leftover input would mean a dialogue stopped early or a case typed too much.
    EXPECT_EQ(console.unread(), "");
    expect_same_settings(fromCommandLine, fromDialogue);
  }
}

// A real resolution reaches the settings as it was written (in float32),
// with the bandwidth 2p/(N dt); beyond N/2 it is the series' refusal, not
// the command line's.
TEST(SettingsChoice, RealResolutionReachesTheSettings) {
  const std::int32_t n = 621;
  struct Case {
    const char* text;
    float p;
  };
  // 2.3 cannot be stored exactly in float32, so comparing with 2.3f checks that the text is
  // rounded the same way as a float literal. 100000.5 can be stored exactly. It still parses and
  // applies here with an empty message.
  for (const Case c : {Case{"2.5", 2.5f}, Case{"3.5", 3.5f}, Case{"5.5", 5.5f}, Case{"1", 1.0f},
                       Case{"2.3", 2.3f}, Case{"100000.5", 100000.5f}}) {
    SCOPED_TRACE(c.text);
    std::vector<std::string> words = {"varnelo", "analyse", data_path("ThreeSeries.rwl"), "--layout", "1",
                                      "--resolution", c.text};
    std::vector<const char*> argv;
    for (const std::string& w : words) argv.push_back(w.c_str());
    batch::BatchOptions options;
    std::string message;
    ASSERT_EQ(batch::parse_command_line(fio::console(), static_cast<int>(argv.size()), argv.data(), options, message),
              batch::CommandKind::analyse)
        << message;
    ASSERT_TRUE(options.settings.resolution.has_value());
    // The parsed value is kept as an optional; having a value means "--resolution" was given.
    EXPECT_EQ(*options.settings.resolution, c.p);
    AnalysisSettings a;
    EXPECT_EQ(apply_settings(options.settings, n, 1.0f, a), "");
    EXPECT_EQ(a.timeBandwidth, c.p);
    // With dt = 1 the bandwidth 2p/(N dt) is written as p * 2 * (1/n). For p = 2.5 that is 5/621,
    // about 0.00805. Equality is exact, so apply_settings must produce the same float.
    EXPECT_EQ(a.bandwidth, c.p * 2.0f * (1.0f / static_cast<float>(n)));
  }
}

// --pad and --concentrations reach the settings; without them a series of
// 621 values is padded by 2 (its unpadded transform of 1024 holds less
// than twice it), with asymptotic concentrations; --pad 1 is the dialogue's
// grid.
TEST(SettingsChoice, PaddingAndConcentrationsReachTheSettings) {
  struct Case {
    std::vector<std::string> options;
    std::int32_t pad;
    Concentrations concentrations;
  };
  // The first case gives no options and expects padding 2 with asymptotic concentrations. Each
  // later case changes one or both, and "--pad 8" is the largest factor the usage test accepts.
  const Case cases[] = {
      {{}, 2, Concentrations::asymptotic},
      {{"--pad", "1"}, 1, Concentrations::asymptotic},
      {{"--pad", "4"}, 4, Concentrations::asymptotic},
      {{"--concentrations", "exact"}, 2, Concentrations::exact},
      {{"--pad", "8", "--concentrations", "asymptotic"}, 8, Concentrations::asymptotic},
  };
  for (const Case& c : cases) {
    std::vector<std::string> words = {"varnelo", "analyse", data_path("ThreeSeries.rwl"), "--layout", "1"};
    words.insert(words.end(), c.options.begin(), c.options.end());
    SCOPED_TRACE(words.back());
    std::vector<const char*> argv;
    for (const std::string& w : words) argv.push_back(w.c_str());
    batch::BatchOptions options;
    std::string message;
    ASSERT_EQ(batch::parse_command_line(fio::console(), static_cast<int>(argv.size()), argv.data(), options, message),
              batch::CommandKind::analyse)
        << message;
    AnalysisSettings a;
    // Padding is chosen by apply_settings, so the 621-value series is passed here and not read
    // from the file.
    EXPECT_EQ(apply_settings(options.settings, 621, 1.0f, a), "");
    EXPECT_EQ(a.padFactor, c.pad);
    EXPECT_EQ(a.concentrations, c.concentrations);
  }
}

// --plot-band takes frequencies or periods (1/P) in either order, and
// leaves the analysed band as it is; --frequency-axis is kept as given.
TEST(CommandLineUsage, PlotBandOfFrequenciesOrPeriods) {
  struct Case {
    std::vector<std::string> options;
    double low, high;
    const char* axis;
  };
  // No "--plot-band" leaves both ends at 0 and the axis at "auto". A "y" suffix marks a period P,
  // read as the frequency 1/P: "2y:50y" gives 0.02 to 0.5, and "0.25:8y" gives 0.125 to 0.25. The
  // ends are put in order, so "0.3:0.05" becomes 0.05 to 0.3.
  const Case cases[] = {
      {{}, 0.0, 0.0, "auto"},
      {{"--plot-band", "0:0.1"}, 0.0, 0.1, "auto"},
      {{"--plot-band", "2y:50y", "--frequency-axis", "log"}, 0.02, 0.5, "log"},
      {{"--plot-band", "0.25:8y", "--frequency-axis", "linear"}, 0.125, 0.25, "linear"},
      {{"--plot-band", "0.3:0.05"}, 0.05, 0.3, "auto"},
  };
  for (const Case& c : cases) {
    // "--plots" is always given because "--plot-band" and "--frequency-axis" are refused without
    // it.
    std::vector<std::string> words = {"varnelo", "analyse", data_path("ThreeSeries.rwl"), "--layout", "1",
                                      "--plots", "/tmp/p"};
    words.insert(words.end(), c.options.begin(), c.options.end());
    SCOPED_TRACE(words.back());
    std::vector<const char*> argv;
    for (const std::string& w : words) argv.push_back(w.c_str());
    batch::BatchOptions options;
    std::string message;
    ASSERT_EQ(batch::parse_command_line(fio::console(), static_cast<int>(argv.size()), argv.data(), options, message),
              batch::CommandKind::analyse)
        << message;
    // A tolerance is used because values such as 1/50 and 0.1 are not exact in binary.
    EXPECT_NEAR(options.plotBandLow, c.low, 1e-7);
    EXPECT_NEAR(options.plotBandHigh, c.high, 1e-7);
    EXPECT_EQ(options.frequencyAxis, c.axis);
    // The plot band only limits the plots; the analysed band stays unset, so apply_settings uses
    // its own choice.
    EXPECT_FALSE(options.settings.fmin.has_value());
    EXPECT_FALSE(options.settings.fmax.has_value());
  }
}

// Only fmin and fmax are chosen; every other setting comes from apply_settings for a 100-value
// series.
TEST(SettingsChoice, BandBeyondASeriesNyquistFrequencyIsItsReason) {
  SettingsChoice choice;
  choice.fmin = 0.0f;
  choice.fmax = 0.4f;
  AnalysisSettings a;
  // dt = 2: Nyquist 0.25, below fmax.
  EXPECT_NE(apply_settings(choice, 100, 2.0f, a).find("Nyquist"), std::string::npos);
  // dt = 1: Nyquist 0.5, the band fits.
  EXPECT_EQ(apply_settings(choice, 100, 1.0f, a), "");
  EXPECT_EQ(a.fmax, 0.4f);
  // fsmooth is the larger of fmax/5 (here 0.08) and the bandwidth derived from the default
  // resolution.
  EXPECT_EQ(a.fsmooth, std::max(0.4f / 5.0f, a.bandwidth));
}

}  // namespace
}  // namespace varnelo
