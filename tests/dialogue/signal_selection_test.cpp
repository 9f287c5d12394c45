// The signal-selection dialogue through the scripted console: the exact
// lines of the list, toggling, adding, leaving, the empty-list path with
// its constraint question, and the refusals.
#include "dialogue/signal_selection.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

#include "formatted_io/formatted_io.hpp"
#include "records/shared_records.hpp"
#include "support/test_support.hpp"

namespace varnelo {
namespace {

using testing_support::CapturedConsole;

// Console texts of the dialogue. List-directed lines begin with a blank;
// the answer prompt stays open, so the next line follows it directly.
constexpr std::string_view kPrompt = "    enter Response :>> ";
constexpr std::string_view kSelect = "    select (toggle) 0=continue\n";
constexpr std::string_view kHeader = "    signal frequency signif% reconstruct\n";
constexpr std::string_view kFrequency = "    frequency?\n";

std::string lines(std::initializer_list<std::string_view> parts) {
  std::string out;
  for (std::string_view p : parts) out += p;
  return out;
}

// One showing of the list: the header, the given signal lines, the add line,
// the selection question and the prompt.
std::string list_block(std::initializer_list<std::string_view> signalLines, std::string_view addLine) {
  std::string out(kHeader);
  for (std::string_view l : signalLines) (out += l) += '\n';
  (out += addLine) += '\n';
  out += kSelect;
  out += kPrompt;
  return out;
}

struct Records {
  std::unique_ptr<SignalList> signals = std::make_unique<SignalList>();
  AnalysisSettings settings;
};

TEST(SignalSelection, EmptyListAnsweredZeroReturnsToMenu) {
  Records r;
  r.settings.constraintOption = 1;
  CapturedConsole console("0\n");
  EXPECT_EQ(signal_selection_dialogue(fio::console(), *r.signals, r.settings, 1.0f), SelectionEnd::toMenu);
  EXPECT_EQ(console.text(), lines({"    4) signals to reconstruct:   0\n",
                                   "    no signals to reconstruct\n",
                                   "    (  1 )    enter your own frequency?\n", kSelect, kPrompt}));
  EXPECT_EQ(r.signals->count, 0);
  EXPECT_EQ(r.settings.constraintOption, 1);
}

TEST(SignalSelection, EmptyListAddsFrequencyAsksConstraintAndRuns) {
  // dt = 1: the Nyquist frequency 0.5 itself is refused, and so is the
  // constraint 4; a negative frequency would be taken (as the trend).
  Records r;
  r.signals->reconstruct[1] = 1;
  CapturedConsole console("7\n0.5\n0.1\n4\n2\n");
  EXPECT_EQ(signal_selection_dialogue(fio::console(), *r.signals, r.settings, 1.0f), SelectionEnd::runStep);
  const std::string constraint = lines({"    constraint option:\n",
                                        "    (0) min misfit (1) min norm (2) min slope (3) min rough\n", kPrompt});
  EXPECT_EQ(console.text(),
            lines({"    4) signals to reconstruct:   0\n", "    no signals to reconstruct\n",
                   "    (  1 )    enter your own frequency?\n", kSelect, kPrompt, kFrequency, kPrompt,
                   " WARNING: the frequency must lie below the Nyquist frequency  0.500000\n", kFrequency, kPrompt,
                   constraint, " WARNING: enter a value between  0 and  3\n", constraint}));
  ASSERT_EQ(r.signals->count, 1);
  EXPECT_EQ(r.signals->frequency[1], 0.1f);
  EXPECT_EQ(r.signals->significance[1], 0.0f);
  EXPECT_EQ(r.signals->reconstruct[1], 0);
  EXPECT_EQ(r.settings.constraintOption, 2);
}

TEST(SignalSelection, ListTogglesAddsIgnoresAndRuns) {
  // Entry 2 lies below the bandwidth (TREND); entry 3 sits exactly on it
  // and shows its frequency, 0.0390625 rounded to 0.0391.
  Records r;
  r.settings.bandwidth = 0.0390625f;
  r.settings.constraintOption = 3;
  SignalList& s = *r.signals;
  s.count = 3;
  s.frequency[1] = 0.0977f;
  s.significance[1] = 99.0f;
  s.frequency[2] = 0.02f;
  s.significance[2] = 95.0f;
  s.frequency[3] = 0.0390625f;
  s.significance[3] = 90.0f;
  s.reconstruct[3] = 1;
  // Toggle 1 twice, toggle 3, add 0.25, then 9 and -1 change nothing, 0 runs.
  CapturedConsole console("1\n1\n3\n4\n0.25\n9\n-1\n0\n");
  EXPECT_EQ(signal_selection_dialogue(fio::console(), s, r.settings, 1.0f), SelectionEnd::runStep);

  constexpr std::string_view line1off = "  1)    0.0977       99%     0";
  constexpr std::string_view line1on = "  1)    0.0977       99%     1";
  constexpr std::string_view line2 = "  2)   TREND         95%     0";
  constexpr std::string_view line3on = "  3)    0.0391       90%     1";
  constexpr std::string_view line3off = "  3)    0.0391       90%     0";
  constexpr std::string_view line4 = "  4)    0.2500        0%     0";
  constexpr std::string_view add4 = "  4)    ADD NEW frequency";
  constexpr std::string_view add5 = "  5)    ADD NEW frequency";
  const std::string expected = lines({
      "    4) signals to reconstruct:   3\n",
      list_block({line1off, line2, line3on}, add4),            // answer 1
      list_block({line1on, line2, line3on}, add4),             // answer 1
      list_block({line1off, line2, line3on}, add4),            // answer 3
      list_block({line1off, line2, line3off}, add4),           // answer 4: add
      kFrequency, kPrompt,                                     // 0.25
      list_block({line1off, line2, line3off, line4}, add5),    // answer 9
      list_block({line1off, line2, line3off, line4}, add5),    // answer -1
      list_block({line1off, line2, line3off, line4}, add5),    // answer 0
  });
  EXPECT_EQ(console.text(), expected);
  ASSERT_EQ(s.count, 4);
  EXPECT_EQ(s.frequency[4], 0.25f);
  EXPECT_EQ(s.significance[4], 0.0f);
  EXPECT_EQ(s.reconstruct[1], 0);
  EXPECT_EQ(s.reconstruct[3], 0);
  EXPECT_EQ(s.reconstruct[4], 0);
  EXPECT_EQ(s.reconstruct[5], 0) << "answers beyond the list change nothing";
  EXPECT_EQ(r.settings.constraintOption, 3) << "only the empty list asks for the constraint";
}

TEST(SignalSelection, FullListRefusesAnotherFrequency) {
  Records r;
  r.settings.bandwidth = 0.01f;
  SignalList& s = *r.signals;
  s.count = signalCapacity;
  for (std::int32_t i = 1; i <= signalCapacity; ++i) {
    s.frequency[i] = 0.001f * static_cast<float>(i) + 0.1f;
    s.significance[i] = 90.0f;
  }
  CapturedConsole console("101\n0\n");
  EXPECT_EQ(signal_selection_dialogue(fio::console(), s, r.settings, 1.0f), SelectionEnd::runStep);
  const std::string text = console.text();
  // 99 keeps its i2 field; 100 and 101 are shown whole, one column wider.
  EXPECT_NE(text.find("\n 99)    0.1990       90%     0\n 100)    0.2000       90%     0\n 101)    ADD NEW frequency\n"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find('*'), std::string::npos);
  EXPECT_NE(text.find(lines({kPrompt, " WARNING: the signal list is full; no frequency added\n", kHeader})),
            std::string::npos);
  EXPECT_EQ(text.find("frequency?"), std::string::npos);
  EXPECT_EQ(s.count, signalCapacity);
}

TEST(SignalSelection, NegativeAndLowFrequenciesAreTheTrend) {
  Records r;
  r.settings.bandwidth = 0.05f;
  SignalList& s = *r.signals;
  s.count = 1;
  s.frequency[1] = 0.2f;
  s.significance[1] = 95.0f;
  CapturedConsole console("2\n-0.1\n0\n");
  EXPECT_EQ(signal_selection_dialogue(fio::console(), s, r.settings, 2.0f), SelectionEnd::runStep);
  EXPECT_NE(console.text().find("\n  2)   TREND          0%     0\n  3)    ADD NEW frequency\n"), std::string::npos);
  EXPECT_EQ(s.frequency[2], -0.1f);
}

TEST(SignalSelection, NoNyquistBoundWithoutPositiveSpacing) {
  // A spacing of 0 has no Nyquist frequency: any typed frequency is taken.
  Records r;
  CapturedConsole console("1\n3.0\n0\n");
  EXPECT_EQ(signal_selection_dialogue(fio::console(), *r.signals, r.settings, 0.0f), SelectionEnd::runStep);
  EXPECT_EQ(console.text().find("WARNING"), std::string::npos);
  ASSERT_EQ(r.signals->count, 1);
  EXPECT_EQ(r.signals->frequency[1], 3.0f);
}

}  // namespace
}  // namespace varnelo
