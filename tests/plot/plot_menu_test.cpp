// The plot options menu at the console: its text, the answers that leave,
// save, redraw or ask again, and the dialogue of every style option with
// the value it stores and the redraw that uses it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "records/spectrum_curves.hpp"
#include "plot/display.hpp"
#include "plot/plot_test_support.hpp"

namespace varnelo {
namespace {

using testing_support::calls_starting;
using testing_support::make_plot_fixture;
using testing_support::menu_text;
using testing_support::run_display;

using Calls = std::vector<std::string>;

// Counts drawings by the recorded calls that begin with plinit, one per drawing as these tests
// count them; the match is a prefix match through calls_starting.
std::size_t drawings(const Calls& calls) { return calls_starting(calls, "plinit").size(); }

// The table shown before the background option 1.
std::string background_table() {
  // The thirteen-space indent starts every table line, and the table must match the console text
  // byte for byte.
  const std::string b13(13, ' ');
  return "\n" + b13 + "color table (background only) ____________________________\n" + b13 + "black(0) white(1)\n" +
         b13 + "___________________________________________________________\n\n";
}

// The colour table shown before the colour options 2 to 5.
std::string colour_table() {
  // The indent and the trailing spaces inside the rows are part of the expected console text, so
  // changing either breaks the comparisons that use this table.
  const std::string b13(13, ' ');
  return "\n" + b13 + "color table ______________________________________________\n" + b13 +
         "white(0) red(1)  yellow(2)  green(3)  aquamarine(4) pink(5) \n" + b13 +
         "wheat(6)  grey(7)  browm(8)  blue(9)  blueviolet(10)\n" + b13 +
         "cyan(11)  turquoise(12)  magenta(13)  salmon(14)  black(15)\n" + b13 +
         "___________________________________________________________\n\n";
}

// Each answer here should end the menu after reading exactly one line: a leading c, C, y or Y, an
// empty line, or text after a leading c.
TEST(PlotMenu, AnswersThatLeave) {
  for (const char* answer : {"c\n", "C\n", "y\n", "Y\n", "\n", "c and more\n"}) {
    SCOPED_TRACE(answer);
    auto f = make_plot_fixture();
    // The extra line after the answer shows, through unread(), whether display read past its own
    // answer.
    testing_support::CapturedConsole console(std::string(answer) + "left over\n");
    RecordingPlotDevice device;
    // The call is built by hand rather than through run_display because run_display returns no
    // unread console text.
    const SpectrumCurves curves = spectrum_curves(f->spectrum);
    const PlotSources sources{&curves, &f->series, &f->reconstruction};
    // 11, 0, 0.05 and 0.5 are the fixture's frequencyCount, f0, frequencySpacing and fmax, the
    // same arguments run_display passes for a non-reconstruction kind.
    display(device, fio::console(), f->records, medianSpectrumPlot, 11, 0.0f, 0.05f, 0.5f, sources);
    EXPECT_EQ(console.text(), menu_text());
    // Only the first drawing, made before the menu, happens; leaving redraws nothing.
    EXPECT_EQ(drawings(device.calls()), 1u);
    EXPECT_EQ(console.unread(), "left over\n");  // one line read, no more
  }
}

// Each case counts the drawings and the menus that its answers produce before the final c leaves.
TEST(PlotMenu, AnswersThatRedrawOrAskAgain) {
  struct Case {
    const char* name;
    const char* answers;
    std::size_t drawings;  // the first one included
    std::size_t menus;
  };
  // Traced case: "0\nc\n" draws once, shows the menu, redraws for 0 and shows the menu again, then
  // leaves, so 2 and 2. "sv" and "ab" re-show the menu without drawing, and "999" acts as 99
  // because only its first two characters are read.
  const Case cases[] = {
      {"0 redraws", "0\nc\n", 2, 2},
      {"a number in either column", " 0\n0 \nc\n", 3, 3},
      {"negative numbers redraw", "-5\nc\n", 2, 2},
      {"18 to 98 redraw", "18\n98\nc\n", 3, 3},
      {"99 resets and redraws", "99\nc\n", 2, 2},
      {"sv is no save and no number", "sv\nc\n", 1, 2},
      {"letters ask again", "ab\nc\n", 1, 2},
      {"only the first two characters count", "999\nc\n", 2, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto f = make_plot_fixture();
    const auto run = run_display(*f, medianSpectrumPlot, c.answers);
    EXPECT_EQ(drawings(run.calls), c.drawings);
    std::string menus;
    // The console must hold nothing but the repeated menus, so any stray output between answers
    // fails the case.
    for (std::size_t k = 0; k < c.menus; ++k) menus += menu_text();
    EXPECT_EQ(run.console, menus);
  }
}

// Each style option: the answers typed, the console text between the two
// menus (the prompt lines of the dialogue, with the current value where the
// option shows one), and a check of the value stored.
TEST(PlotMenu, StyleOptionDialogues) {
  // The dialogue strings below are assembled from the same indent and tables the console prints.
  const std::string b13(13, ' ');
  const std::string colourTable = colour_table();
  const std::string backgroundTable = background_table();
  const std::string to = b13 + "to > ";
  // The fixture's kind 1 starts from: x window 0..0.5 in ticks of 0.1 with
  // 5 minor ticks, y window 1..10 in ticks of 1 with 5 minor ticks.
  struct Case {
    const char* name;
    const char* answers;
    std::string dialogue;
    // This is a capture-less lambda converted to a function pointer; it tests the style fields
    // that the option should have changed.
    bool (*stored)(const PlotStyle&);
  };
  // The "other answers" case shows that the default style is a non-black background with red level
  // 254, since answer 5 leaves exactly that. Answer 2 to option 1 asks for three levels 0 to 255
  // in red, green, blue order.
  const Case cases[] = {
      {"1: black background", "1\n0\n", backgroundTable + "\n" + b13 + "select new background color [0 or 1] : ",
       [](const PlotStyle& s) { return s.blackBackground == 1 && s.bgRed == 0 && s.bgGreen == 0 && s.bgBlue == 0; }},
      {"1: white background is 254", "1\n1\n", backgroundTable + "\n" + b13 + "select new background color [0 or 1] : ",
       [](const PlotStyle& s) { return s.blackBackground == 0 && s.bgRed == 254 && s.bgBlue == 254; }},
      {"1: any colour", "1\n2\n10\n20\n30\n",
       backgroundTable + "\n" + b13 + "select new background color [0 or 1] : " + b13 + "enter red value [0-255] > " +
           b13 + "enter green value [0-255] > " + b13 + "enter blue value [0-255] > ",
       [](const PlotStyle& s) { return s.blackBackground == 0 && s.bgRed == 10 && s.bgGreen == 20 && s.bgBlue == 30; }},
      {"1: other answers change nothing", "1\n5\n", backgroundTable + "\n" + b13 + "select new background color [0 or 1] : ",
       [](const PlotStyle& s) { return s.blackBackground == 0 && s.bgRed == 254; }},
      {"2: frame colour", "2\n7\n", colourTable + b13 + "select new frame color [0-15] : ",
       [](const PlotStyle& s) { return s.frameColour == 7; }},
      {"3: text colour", "3\n4\n", colourTable + "\n" + b13 + "select new text color: [0-15] : ",
       [](const PlotStyle& s) { return s.textColour == 4; }},
      {"4: line colour, (i4)", "4\n  12\n", colourTable + b13 + "select new line color: [0-15] : ",
       [](const PlotStyle& s) { return s.lineColour == 12; }},
      {"5: curve colour, (i4)", "5\n3\n", colourTable + b13 + "select new curve color: [0-15] : ",
       [](const PlotStyle& s) { return s.curveColour == 3; }},
      {"6: line style, (i4)", "6\n4\n", "\n" + b13 + "select new line style: [0-8] : ",
       [](const PlotStyle& s) { return s.lineStyle == 4; }},
      {"7: curve width, (i4)", "7\n3\n", "\n" + b13 + "select new curve width: [0-8]  : ",
       [](const PlotStyle& s) { return s.curveWidth == 3; }},
      {"8: x major ticks", "8\n0.25\n", " \n " + b13 + "change x axis major tics from:   0.100000\n" + to,
       [](const PlotStyle& s) { return s.xMajorTick == 0.25f; }},
      {"9: x minor ticks, list-directed", "9\n 5 \n", "\n" + b13 + "change x axis minor tics from:        5\n" + to,
       [](const PlotStyle& s) { return s.xMinorTicks == 5; }},
      {"10: y major ticks", "10\n2.5\n", " " + b13 + "change y axis major tics from:   1.00000\n" + to,
       [](const PlotStyle& s) { return s.yMajorTick == 2.5f; }},
      {"11: y minor ticks, (i4)", "11\n 7 \n", "\n" + b13 + "change y axis minor tics from:        5\n" + to,
       [](const PlotStyle& s) { return s.yMinorTicks == 7; }},
      {"12: z major ticks", "12\n3\n", " " + b13 + "change z axis major tics from:   0.000000\n" + to,
       [](const PlotStyle& s) { return s.zMajorTick == 3.0f; }},
      {"13: z minor ticks, (i4)", "13\n4 \n", "\n" + b13 + "change z axis minor tics from:        0\n" + to,
       [](const PlotStyle& s) { return s.zMinorTicks == 4; }},
      {"14: x max", "14\n0.3\n", " " + b13 + "change x axis max value from:   0.500000\n" + to,
       [](const PlotStyle& s) { return s.xMax == 0.3f; }},
      {"15: x min", "15\n0.1\n", " " + b13 + "change x axis min value from:   0.000000\n" + to,
       [](const PlotStyle& s) { return s.xMin == 0.1f; }},
      {"16: y max", "16\n50\n", " " + b13 + "change y axis max value from:   10.0000\n" + to,
       [](const PlotStyle& s) { return s.yMax == 50.0f; }},
      {"17: y min", "17\n0.5\n", " " + b13 + "change y axis min value from:   1.00000\n" + to,
       [](const PlotStyle& s) { return s.yMin == 0.5f; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto f = make_plot_fixture();
    // Each run shows the menu, answers one option, then c leaves, so exactly one dialogue lies
    // between two menus.
    const auto run = run_display(*f, rawSpectrumPlot, std::string(c.answers) + "c\n");
    EXPECT_EQ(run.console, menu_text() + c.dialogue + menu_text());
    EXPECT_TRUE(c.stored(f->records.style));
    // The two drawings are the first one and the redraw after the accepted value.
    EXPECT_EQ(drawings(run.calls), 2u);  // every style option redraws
  }
}

// Answers PLplot cannot draw with: one warning line with the allowed range,
// then the option's question again (without the colour table); the style
// keeps the answer that fits. The fixture's kind 1 window is x 0..0.5 in
// ticks of 0.1, y 1..10 in ticks of 1, so 500 ticks allow an x spacing of
// 0.001 and y limits within 500 of the other limit.
TEST(PlotMenu, RefusedAnswersAskAgain) {
  // The expected warnings carry numbers derived from the fixture window and the 500-tick limit.
  const std::string b13(13, ' ');
  const std::string to = b13 + "to > ";
  const std::string xTick = " \n " + b13 + "change x axis major tics from:   0.100000\n" + to;
  const std::string yTick = " " + b13 + "change y axis major tics from:   1.00000\n" + to;
  const std::string xMax = " " + b13 + "change x axis max value from:   0.500000\n" + to;
  const std::string xMin = " " + b13 + "change x axis min value from:   0.000000\n" + to;
  const std::string yMin = " " + b13 + "change y axis min value from:   1.00000\n" + to;
  const std::string xMinor = "\n" + b13 + "change x axis minor tics from:        5\n" + to;
  const std::string yMinor = "\n" + b13 + "change y axis minor tics from:        5\n" + to;
  // 0.001 is the x range 0.5 minus 0 divided by 500 ticks.
  const std::string xSpacing = " WARNING: enter a spacing of at least  0.100000E-02 for at most  500 tics on the axis\n";
  // Minor tick counts are accepted only from 1 to 100, as the 2e9 and 0 cases show.
  const std::string minorRange = " WARNING: enter a value between  1 and  100\n";
  const std::string levelRange = " WARNING: enter a value between  0 and  255\n";
  struct Case {
    const char* name;
    const char* answers;
    std::string dialogue;
    bool (*stored)(const PlotStyle&);
  };
  // Worked limits: the y spacing floor 0.018 is (10 - 1) / 500. The y min floor -490 is y max 10
  // minus 500 ticks of 1. The x max ceiling 50 is x min 0 plus 500 ticks of 0.1, and the x min
  // floor -49.5 is 0.5 minus 500 ticks of 0.1. A spacing of 0.000999 gives just over 500 ticks on
  // 0.5 and is refused, while 0.001 gives exactly 500 and is kept.
  const Case cases[] = {
      {"x tick 1e-7", "8\n1e-7\n0.05\n", xTick + xSpacing + xTick,
       [](const PlotStyle& s) { return s.xMajorTick == 0.05f; }},
      {"x tick just below 500 ticks, then exactly 500", "8\n0.000999\n0.001\n", xTick + xSpacing + xTick,
       [](const PlotStyle& s) { return s.xMajorTick == 0.001f; }},
      {"x tick 0 and negative", "8\n0\n-0.1\n0.2\n", xTick + xSpacing + xTick + xSpacing + xTick,
       [](const PlotStyle& s) { return s.xMajorTick == 0.2f; }},
      {"y tick 1e-9", "10\n1e-9\n2\n",
       yTick + " WARNING: enter a spacing of at least  0.180000E-01 for at most  500 tics on the axis\n" + yTick,
       [](const PlotStyle& s) { return s.yMajorTick == 2.0f; }},
      {"y min 1e38", "17\n1e38\n2\n",
       yMin + " WARNING: enter a value of at least -490.000 and below  10.0000\n" + yMin,
       [](const PlotStyle& s) { return s.yMin == 2.0f && s.yMax == 10.0f; }},
      {"inverted x range: max below min", "14\n-1\n0\n0.4\n",
       xMax + " WARNING: enter a value above  0.000000 and at most  50.0000\n" + xMax +
           " WARNING: enter a value above  0.000000 and at most  50.0000\n" + xMax,
       [](const PlotStyle& s) { return s.xMax == 0.4f && s.xMin == 0.0f; }},
      {"inverted x range: min above max", "15\n0.6\n0.1\n",
       xMin + " WARNING: enter a value of at least -49.5000 and below  0.500000\n" + xMin,
       [](const PlotStyle& s) { return s.xMin == 0.1f; }},
      {"x max beyond 500 ticks", "14\n50.1\n50\n",
       xMax + " WARNING: enter a value above  0.000000 and at most  50.0000\n" + xMax,
       [](const PlotStyle& s) { return s.xMax == 50.0f; }},
      {"2e9 minor ticks", "9\n2000000000\n100\n", xMinor + minorRange + xMinor,
       [](const PlotStyle& s) { return s.xMinorTicks == 100; }},
      {"0 minor ticks, (i4)", "11\n0\n1\n", yMinor + minorRange + yMinor,
       [](const PlotStyle& s) { return s.yMinorTicks == 1; }},
      {"frame colour 16", "2\n16\n15\n",
       colour_table() + b13 + "select new frame color [0-15] : " + " WARNING: enter a value between  0 and  15\n" + b13 +
           "select new frame color [0-15] : ",
       [](const PlotStyle& s) { return s.frameColour == 15; }},
      {"line colour -1, (i4)", "4\n-1\n0\n",
       colour_table() + b13 + "select new line color: [0-15] : " + " WARNING: enter a value between  0 and  15\n" + b13 +
           "select new line color: [0-15] : ",
       [](const PlotStyle& s) { return s.lineColour == 0; }},
      {"line style 0", "6\n0\n8\n",
       "\n" + b13 + "select new line style: [0-8] : " + " WARNING: enter a value between  1 and  8\n\n" + b13 +
           "select new line style: [0-8] : ",
       [](const PlotStyle& s) { return s.lineStyle == 8; }},
      {"curve width 9", "7\n9\n0\n",
       "\n" + b13 + "select new curve width: [0-8]  : " + " WARNING: enter a value between  0 and  8\n\n" + b13 +
           "select new curve width: [0-8]  : ",
       [](const PlotStyle& s) { return s.curveWidth == 0; }},
      {"colour levels 256 and -1", "1\n2\n256\n255\n0\n-1\n7\n",
       background_table() + "\n" + b13 + "select new background color [0 or 1] : " + b13 + "enter red value [0-255] > " +
           levelRange + b13 + "enter red value [0-255] > " + b13 + "enter green value [0-255] > " + b13 +
           "enter blue value [0-255] > " + levelRange + b13 + "enter blue value [0-255] > ",
       [](const PlotStyle& s) { return s.bgRed == 255 && s.bgGreen == 0 && s.bgBlue == 7; }},
      {"z tick 0", "12\n0\n1\n",
       " " + b13 + "change z axis major tics from:   0.000000\n" + to + " WARNING: enter a spacing above 0\n" + " " +
           b13 + "change z axis major tics from:   0.000000\n" + to,
       [](const PlotStyle& s) { return s.zMajorTick == 1.0f; }},
  };
  // After a refusal only the question is repeated, not the colour or background table, so the
  // dialogue strings hold each table once.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto f = make_plot_fixture();
    const auto run = run_display(*f, rawSpectrumPlot, std::string(c.answers) + "c\n");
    EXPECT_EQ(run.console, menu_text() + c.dialogue + menu_text());
    EXPECT_TRUE(c.stored(f->records.style));
    // Refused answers are followed by the same question, not the menu, so the redraw after the
    // accepted value is the only added drawing.
    EXPECT_EQ(drawings(run.calls), 2u);  // a refused answer draws nothing
  }
}

// Every style option redraws, so this one display makes eight drawings, and only the calls of the
// last one are checked.
TEST(PlotMenu, RedrawsUseTheChangedStyle) {
  auto f = make_plot_fixture();
  // Black background, frame colour 7, text colour 4, line style 3, curve
  // width 5, curve colour 13, line colour 8.
  const auto run = run_display(*f, reshapedHarmonicPlot, "1\n0\n2\n7\n3\n4\n6\n3\n7\n5\n5\n13\n4\n8\nc\n");
  // The last drawing carries every change.
  const Calls lastScol0 = calls_starting(run.calls, "plscol0");
  // The guard keeps the size() - 2 index below from wrapping around when fewer than two calls were
  // recorded.
  ASSERT_GE(lastScol0.size(), 2u);
  // With the black background, the last drawing sets colour-map entry 15 to white and entry 0 to
  // black.
  EXPECT_EQ((Calls{lastScol0[lastScol0.size() - 2], lastScol0.back()}),
            (Calls{"plscol0 15 255 255 255", "plscol0 0 0 0 0"}));
  EXPECT_EQ(calls_starting(run.calls, "plscolbg").back(), "plscolbg 0 0 0");
  const Calls cols = calls_starting(run.calls, "plcol0");
  // Per drawing of kind 2: frame, text, line, frame, text, curve colour.
  ASSERT_GE(cols.size(), 6u);
  // The expected order follows kind 2's colour calls: frame, text, line, then frame, text and
  // curve colour again.
  EXPECT_EQ(Calls(cols.end() - 6, cols.end()),
            (Calls{"plcol0 7", "plcol0 4", "plcol0 8", "plcol0 7", "plcol0 4", "plcol0 13"}));
  EXPECT_EQ(calls_starting(run.calls, "pllsty").back(), "pllsty 3");
  EXPECT_EQ(calls_starting(run.calls, "plwidth").back(), "plwidth 5");
}

// Each option answered below redraws, so there is one plwind call per drawing: the first one, one
// per limit change, and one after 99.
TEST(PlotMenu, LimitsKeptUntilReset) {
  // The fixture's kind 1 derives the window x 0..0.5, y 1..10 from its data.
  // A limit typed by the user stays until 99, which goes back to that window.
  struct Case {
    const char* name;
    const char* answers;
    Calls windows;
  };
  // Traced first case: 16/50 gives y 1..50, 14/0.3 gives x 0..0.3 with y still 50, and 99 restores
  // the derived 0..0.5, 1..10.
  const Case cases[] = {
      {"y max, then x max, then reset", "16\n50\n14\n0.3\n99\nc\n",
       {"plwind 0 0.5 1 10", "plwind 0 0.5 1 50", "plwind 0 0.3 1 50", "plwind 0 0.5 1 10"}},
      // A y min below every data value would, if the reset kept it, widen
      // the derived window downwards (the data's extremes are tracked from
      // the reset limits).
      {"y min below the data, then reset", "17\n0.25\n99\nc\n",
       {"plwind 0 0.5 1 10", "plwind 0 0.5 0.25 10", "plwind 0 0.5 1 10"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto f = make_plot_fixture();
    const auto run = run_display(*f, rawSpectrumPlot, c.answers);
    // All window calls are compared in order, so an extra or missing redraw fails the case as
    // well.
    EXPECT_EQ(calls_starting(run.calls, "plwind"), c.windows);
  }
  // The x ticks changed by option 8 survive a limit change, not a reset.
  auto g = make_plot_fixture();
  // The four drawings here come from the first one, 8/0.2, 16/20 and 99; only the last brings the
  // x tick back to 0.1.
  const auto ticks = run_display(*g, rawSpectrumPlot, "8\n0.2\n16\n20\n99\nc\n");
  EXPECT_EQ(calls_starting(ticks.calls, "plaxes"),
            (Calls{"plaxes 0 1 abinst 0.1 5 abinstv 1 5", "plaxes 0 1 abinst 0.2 5 abinstv 1 5",
                   "plaxes 0 1 abinst 0.2 5 abinstv 1 5", "plaxes 0 1 abinst 0.1 5 abinstv 1 5"}));
}

// The fixture's records persist between the two display calls, so this shows that a new display
// discards the earlier session's changes.
TEST(PlotMenu, EveryDisplayStartsFromTheResetStyle) {
  auto f = make_plot_fixture();
  // The first run's output is ignored; only what it leaves in f->records matters for the second
  // run.
  run_display(*f, medianSpectrumPlot, "2\n9\n16\n90\nc\n");
  const auto next = run_display(*f, medianSpectrumPlot, "c\n");
  // The median window y 2..20 comes from specmed0 = 2 i over the ten plotted values, not from the
  // y max of 90 typed before.
  EXPECT_EQ(calls_starting(next.calls, "plwind"), Calls{"plwind 0 0.5 2 20"});
  // The first colour call uses colour 15, not the frame colour 9 set in the earlier display.
  EXPECT_EQ(calls_starting(next.calls, "plcol0").front(), "plcol0 15");
}

}  // namespace
}  // namespace varnelo
