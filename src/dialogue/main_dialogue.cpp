// Start-up, the file prompt, and the main menu with its dispatch.
#include "dialogue/main_dialogue.hpp"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "analysis/settings.hpp"
#include "dialogue/data_input.hpp"
#include "dialogue/options.hpp"
#include "dialogue/reader_questions.hpp"
#include "dialogue/run_step.hpp"
#include "dialogue/signal_selection.hpp"
#include "formatted_io/formatted_io.hpp"
#include "records/session.hpp"

namespace varnelo {
namespace {

using fio::In;

// The unit the data file is read on.
constexpr int kDataUnit = 17;

// What the main dialogue works with: the session's records, the console it
// asks on, and the plot device.
struct Dialogue {
  Session& s;
  fio::ConsoleUnit& c;
  PlotDevice& plotDevice;
};


void banner(fio::Unit& c) {
  fio::write_list(c);
  fio::write_formatted(c, "(/1x,'Program: VARNELO v15b ~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~')");
  fio::write_list(c);
  fio::write_list(c);
  fio::write_formatted(c, "(5x,'                   Version 15b')");
  fio::write_formatted(c, "(1x,'~~~~~~~~~~~~~~~~~~~~~~~~ Jan.19,2015 ~~~~~~~~~~~~~~~~~~~~~~'/)");
}

// A name the program can read data from: an existing, readable regular
// file (trailing blanks are not part of the name).
bool data_file_exists(std::string_view name) {
  const std::string path(fio::trim_right(name));
  if (path.empty()) return false;
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec) && ::access(path.c_str(), R_OK) == 0;
}

void ask_for_file(fio::Unit& c, Session& s) {
  for (;;) {
    fio::write_formatted(c, "(1x,'Enter Time Series File : ',$)");
    fio::read_formatted(c, "(a)", {In(s.seriesFileName)});
    const std::string_view name = s.seriesFileName.view();
    if (data_file_exists(name)) return;
    // A name that fits the 80 characters of the other file names is shown
    // as its first 30; a longer one whole.
    const std::string_view typed = fio::trim_right(name);
    if (typed.size() <= static_cast<std::size_t>(fileNameLength)) {
      fio::write_formatted(c, "(/1x,'WARNING: File > ',a30,'<does not exist',/)", {FileName(typed)});
    } else {
      fio::write_formatted(c, "(/1x,'WARNING: File > ',a,'<does not exist',/)", {typed});
    }
    fio::pause_line(c, " Hit return to continue");
  }
}

void clear_signal_list(Session& s) {
  s.signals.count = 0;
  s.signals.reconstruct.fill(0);
  s.runState = after_settings_change(s.runState);
}

// After every data input: fresh settings and lists for the new series.
void post_input_initialisation(Session& s) {
  const std::int32_t n = s.series.count;
  s.signals.reconstruct.fill(0);
  s.spectrum.frequencyCount = 0;
  float sum = 0.0f;
  for (std::int32_t i = 1; i <= n; ++i) sum += s.series.values[i];
  s.seriesMean = sum / static_cast<float>(n);
  for (std::int32_t i = n + 1; i <= seriesCapacity; ++i) s.series.values[i] = 0.0f;
  s.runState = RunState::spectrumDue;
  reset_settings(s.settings, n, s.series.dt);
  s.signals.frequency.fill(0.0f);
  s.signals.significance.fill(0.0f);
  s.signals.count = 0;
  // reset_settings has turned all five display toggles on.
}


// The lines of each menu option, with the current settings.

void show_tradeoff(fio::Unit& c, const Session& s) {
  fio::write_formatted(c, "(1x,'1) variance/resolution tradeoff:')");
  fio::write_formatted(c, "(6x,'Resolution = ',i6)", {s.settings.resolution});
  fio::write_formatted(c, "(6x,'Number of tapers = ',i6)", {s.settings.taperCount});
}

void show_null_hypothesis(fio::Unit& c, const Session& s) {
  const AnalysisSettings& a = s.settings;
  if (a.nullHypothesis == NullHypothesis::red) {
    say(c, "2) null hypothesis: red noise");
  } else if (a.nullHypothesis == NullHypothesis::white) {
    say(c, "2) null hypothesis: white noise");
  } else {
    say(c, "2) null hypothesis: locally-white noise");
  }
  if (a.signalAssumption != SignalAssumption::harmonic) {
    if (a.backgroundEstimation == BackgroundEstimation::raw) {
      say(c, "    * raw noise background estimation");
    } else {
      say(c, "    * robust noise background estimation");
      fio::write_list(c, {"         & fsmooth = ", a.fsmooth});
      if (a.nullHypothesis == NullHypothesis::red) {
        say(c, a.redNoiseFit == FitKind::linear ? "    (min misfit noise background)"
                                             : "    (min log-misfit noise background)");
      }
    }
  }
}

void show_signal_assumption(fio::Unit& c, const Session& s) {
  if (s.settings.signalAssumption == SignalAssumption::harmonic_or_narrowband) {
    say(c, "3) signal assumption: harmonic or narrowband");
  } else if (s.settings.signalAssumption == SignalAssumption::narrowband) {
    say(c, "3) signal assumption: narrowband");
  } else {
    say(c, "3) signal assumption: harmonic");
  }
}

void show_spectrum(fio::Unit& c, const Session& s) {
  const AnalysisSettings& a = s.settings;
  say(c, "4) spectrum: ");
  say(c, a.estimateKind == EstimateKind::adaptive ? "    * adaptive estimate" : "    * high-resolution estimate");
  if (a.normalization == Normalisation::none) {
    say(c, "    * no normalization");
  } else if (a.normalization == Normalisation::by_n) {
    say(c, "    * normalize by  N ");
  } else {
    say(c, "    * normalize by 1/dt");
  }
  if (!a.reshaping) {
    say(c, "    * unreshaped");
  } else {
    fio::write_list(c, {"    * reshaped at threshold =", level_percent(a.reshapingLevel), "%"});
  }
  fio::write_list(c, {"    * frequency range: ", a.fmin, a.fmax});
}

void show_signals(fio::Unit& c, const Session& s) {
  fio::write_list(c, {"5) signals to reconstruct: ", s.signals.count});
}

void show_display(fio::Unit& c, const Session& s) {
  const AnalysisSettings& a = s.settings;
  if (a.showRawSpectrum == 0 && a.showReshapedHarmonic == 0 && a.showMedianBackground == 0 &&
      a.showConfidenceLevels == 0 && a.showFTest == 0) {
    say(c, "6) no display:");
    return;
  }
  say(c, "6) display:");
  if (a.showFTest == 1) {
    say(c, "  \t *  F-test spectrum");
    say(c, "  \t *   & 50% 90% 95% 99% sig levels");
  }
  if (a.showRawSpectrum == 1) say(c, "    * raw spectrum");
  if (a.showReshapedHarmonic == 1) say(c, "    * reshaped & harmonic spectra");
  if (a.showMedianBackground == 1) say(c, "    * median smoothed spectrum");
  if (a.showConfidenceLevels == 1) say(c, "    * 50% 90% 95% 99% sig levels");
}

void show_exit(fio::Unit& c, const Session& /*s*/) { say(c, "8) to exit program"); }

// Data input (also the target of option 7), then fresh settings.
void data_input(Dialogue& d) {
  Session& s = d.s;
  setup(d.c, kDataUnit, s.seriesFileName.view(), seriesCapacity, s.series, s.reselect, s.store, s.readers);
  post_input_initialisation(s);
}

// The signal-selection dialogue; entering it makes later runs reconstruct.
// Leaving it with 0 on a list (or after choosing the constraint) makes a
// run step.
void signal_selection(Dialogue& d) {
  Session& s = d.s;
  s.runState = after_selection_entered(s.runState);
  if (signal_selection_dialogue(d.c, s.signals, s.settings, s.series.dt) == SelectionEnd::runStep) {
    run_step(s, d.c, d.plotDevice);
  }
}

// What each answer does. The option dialogues 1 to 4 first clear the
// signal list (the spectrum they change is out of date).

void run(Dialogue& d) { run_step(d.s, d.c, d.plotDevice); }

void change_tradeoff(Dialogue& d) {
  clear_signal_list(d.s);
  resolution_dialogue(d.c, d.s.settings, d.s.series.count);
}

void change_null_hypothesis(Dialogue& d) {
  clear_signal_list(d.s);
  null_hypothesis_dialogue(d.c, d.s.settings);
}

void change_signal_assumption(Dialogue& d) {
  clear_signal_list(d.s);
  signal_assumption_dialogue(d.c, d.s.settings);
  signal_selection(d);
}

void change_spectrum(Dialogue& d) {
  clear_signal_list(d.s);
  spectrum_dialogue(d.c, d.s.settings, d.s.series.dt);
}

void change_display(Dialogue& d) { display_dialogue(d.c, d.s.settings); }

void another_series(Dialogue& d) {
  d.s.reselect = 1;
  data_input(d);
}

[[noreturn]] void leave(Dialogue& d) {
  fio::write_list(d.c);
  say(d.c, "quitting...");
  fio::stop_run(0);
}

// Option 5, and any number the menu does not list: the signal selection;
// a negative number first clears the list.
void select_signals(Dialogue& d) {
  if (d.s.menuChoice < 0) clear_signal_list(d.s);
  signal_selection(d);
}

// One option of the main menu: its number, the lines it shows (none for
// the options the menu does not list), and what choosing it does. The menu
// shows the lines in the order of the table.
struct MainMenuOption {
  std::int32_t number;
  void (*show)(fio::Unit&, const Session&);
  void (*choose)(Dialogue&);
};

constexpr MainMenuOption mainMenu[] = {
    {1, show_tradeoff, change_tradeoff},
    {2, show_null_hypothesis, change_null_hypothesis},
    {3, show_signal_assumption, change_signal_assumption},
    {4, show_spectrum, change_spectrum},
    {5, show_signals, select_signals},
    {6, show_display, change_display},
    {8, show_exit, leave},
    {7, nullptr, another_series},
    {0, nullptr, run},
};

void show_main_menu(fio::Unit& c, const Session& s) {
  fio::write_list(c);
  say(c, "MAIN MENU - VARNELO");
  fio::write_list(c);
  for (const MainMenuOption& o : mainMenu) {
    if (o.show != nullptr) o.show(c, s);
  }
  fio::write_formatted(c, "(1x,'option (continue=0) :>> ',$)");
}

void choose(Dialogue& d) {
  for (const MainMenuOption& o : mainMenu) {
    if (o.number == d.s.menuChoice) {
      o.choose(d);
      return;
    }
  }
  select_signals(d);
}

}  // namespace

int run_program(Session& s, fio::ConsoleUnit& console, PlotDevice& plotDevice) {
  Dialogue d{s, console, plotDevice};
  banner(console);
  ask_for_file(console, s);
  s.series.values.fill(0.0f);
  s.reselect = 0;
  data_input(d);

  for (;;) {
    show_main_menu(console, s);
    fio::read_list(console, {In(s.menuChoice)});
    choose(d);
  }
}

}  // namespace varnelo
