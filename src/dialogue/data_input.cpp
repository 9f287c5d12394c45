// The data-input dialogue: format menu, reading, series selection, listing.
#include "dialogue/data_input.hpp"

#include <cmath>

#include "dialogue/format_help.hpp"
#include "dialogue/layout_dialogue.hpp"
#include "dialogue/reader_questions.hpp"
#include "formatted_io/formatted_io.hpp"
#include "input/layouts.hpp"
#include "input/time_values.hpp"

namespace varnelo {
namespace {

using fio::In;
using fio::Out;

// Prompt shown after each rejected answer, before the menu is drawn again.
constexpr std::string_view kTryAgain = "             Hit RETURN to try again";

// Draws one menu line per entry of layout_dialogues() and returns the typed integer unchecked;
// read_file decides whether it names a layout.
int format_menu(fio::Unit& c) {
  fio::write_formatted(c, "(/1x,'____    Input Data Format Menu     ____') ");
  fio::write_formatted(c, "(1x,'________________________________________') ");
  for (const LayoutDialogue& entry : layout_dialogues()) fio::write_formatted(c, entry.formatMenuLine);
  fio::write_formatted(c, "(1x,'Enter zero for help                  [0]  ')   ");
  fio::write_formatted(c, "(1x,'________________________________________') ");
  fio::write_formatted(c, "(1x,'Enter a value between       [0-7]   : ',$) ");
  std::int32_t answer = 0;
  fio::read_list(c, {In(answer)});
  fio::write_list(c);
  return answer;
}

// Runs the format menu until a reader has found at least one series.
void read_file(fio::Unit& c, int unit, std::string_view fileName, SeriesStore& s, ReaderTables& tables) {
  for (;;) {
    const int answer = format_menu(c);
    // Zero opens the format help for this file, then the menu is shown again.
    if (answer == 0) {
      dathlp(c, unit, fileName);
      continue;
    }
    // A number counts as a layout only when both the dialogue table and the layout table have an
    // entry for it; if either is missing, the user is warned and asked again.
    const LayoutDialogue* dialogue = find_layout_dialogue(answer);
    const Layout* layout = find_layout(answer);
    if (dialogue == nullptr || layout == nullptr) {
      fio::write_formatted(c, "(/1x,'WARNING: You must enter a value between 0 and 7') ");
      fio::pause_line(c, kTryAgain);
      continue;
    }
    fio::FileUnit file;
    file.set_number(unit);
    if (!file.open_read(fileName)) {
      fio::fail_unhandled("open", file.describe(), "cannot open the file for reading");
    }
    // nser is reset before reading so that a count left by an earlier attempt cannot pass the
    // no-series checks below.
    s.layout = answer;
    s.nser = 0;
    read_with_dialogue(c, *dialogue, *layout, file, s, tables);
    file.close();
    // A layout whose dialogue sets ownNoSeriesWarning gets this short warning; every other layout
    // gets the warning below, which names the file and the layout number.
    if (s.nser <= 0 && dialogue->ownNoSeriesWarning) {
      fio::write_formatted(c, "(/1x,'WARNING: There was an error reading data')");
      fio::write_formatted(c, "(1x,'Hit RETURN to Try again or bail out now')  ");
      continue;
    }
    if (s.nser <= 0) {
      // Nothing to choose from: say so and let the user pick another layout.
      fio::write_formatted(c, "(/1x,'WARNING: no series found in ',a,' read as layout ',i1)",
                           {fio::trim_right(fileName), answer});
      fio::pause_line(c, kTryAgain);
      continue;
    }
    if (dialogue->reportsSeriesCount) {
      fio::write_formatted(c, "(1x,i3,' series read successfully') ", {s.nser});
    } else {
      fio::write_formatted(c, "(/1x,'Input data read successfully')");
    }
    return;
  }
}

void selection_menu(fio::Unit& c, const SeriesStore& s) {
  fio::write_formatted(c, "(/2x,'_____________________ Series selection menu _____________________')   ");
  fio::write_formatted(c, "(1x,'____________________________________________________________________') ");
  // In layout 4, series j has its name at names[2*j], and setup takes its values from y(2*j); for
  // example, choice 3 uses row 6.
  if (s.layout == 4) {
    for (std::int32_t j = 1; j <= s.nser; ++j) {
      fio::write_formatted(c, "(1x,i3,')',1x,a)", {j, s.names[2 * j]});
    }
  } else {
    // Rows of five entries: 1-5, 6-10.
    for (std::int32_t row = 1; row <= s.nser; row += 5) {
      std::array<Out, 10> items{Out(0), Out(""), Out(0), Out(""), Out(0), Out(""), Out(0), Out(""), Out(0), Out("")};
      std::size_t n = 0;
      for (std::int32_t k = row; k <= std::min(row + 4, s.nser); ++k) {
        items[n++] = Out(k);
        items[n++] = Out(s.names[k]);
      }
      fio::write_formatted(c, "(1x,5(1x,i3,')',1x,a))  ", fio::OutList(items.data(), n));
    }
  }
  fio::write_formatted(c, "(1x,'____________________________________________________________________') ");
  fio::write_formatted(c, "(1x,'Select a series to analyse [1-',i3,'] : ',$)   ", {s.nser});
}

// True when some time step differs from dt by more than 1 %.
bool uneven_steps(const SeriesStore& s, std::int32_t count, float dt) {
  // Step i is x[i] - x[i-1], for i from 2 to count. With dt = 1.0, a step of 1.02 is off by 0.02,
  // which is more than 0.01, so the series is reported as uneven.
  for (std::int32_t i = 2; i <= count; ++i) {
    if (std::fabs((s.x[i] - s.x[i - 1]) - dt) > 0.01f * dt) return true;
  }
  return false;
}

bool yes_no(fio::Unit& console) {
  bool answer = false;
  fio::read_list(console, {In(answer)});
  return answer;
}

}  // namespace

// The layout's questions are asked before reading, because the reader takes their answers; the
// report is shown before it is returned.
ReadReport read_with_dialogue(fio::Unit& console, const LayoutDialogue& dialogue, const Layout& layout,
                              fio::FileUnit& file, SeriesStore& store, ReaderTables& tables) {
  LayoutAnswers answers;
  dialogue.ask(console, answers);
  const ReadReport report = layout.read(file, answers, store, tables);
  show_report(console, file, layout.number, report, store);
  return report;
}

void setup(fio::ConsoleUnit& c, int unit, std::string_view fileName, int capacity, TimeSeries& series,
           int& reselect, SeriesStore& s, ReaderTables& tables) {
  // reselect = 1 skips reading and goes straight to the selection menu; it is reset to 0 so the
  // next call reads the file again unless the caller sets it.
  if (reselect != 1) read_file(c, unit, fileName, s, tables);
  reselect = 0;
  for (;;) {
    selection_menu(c, s);
    std::int32_t choice = 0;
    fio::read_formatted(c, "(i3)", {In(choice)});
    // When no series is held, nser is 0, so every choice is refused here.
    if (choice < 1 || choice > s.nser) {
      fio::write_formatted(c, "(/1x,'WARNING: ',i3,' is not a valid selection')", {choice});
      fio::pause_line(c, kTryAgain);
      continue;
    }
    // Every listed series can be chosen; one that cannot be analysed (too
    // short, or time values that do not increase) is refused by the run.
    const std::int32_t count = std::min(s.npts[choice], capacity);
    const float dt = build_time_values(s, choice, count);
    const std::size_t row = s.layout == 4 ? 2 * static_cast<std::size_t>(choice) : static_cast<std::size_t>(choice);
    series.count = count;
    series.title = s.names[row].view();
    series.dt = dt;
    for (std::int32_t i = 1; i <= count; ++i) series.values[i] = s.y(row)[i];
    // The uneven-step check runs only for a positive, finite dt.
    if (dt > 0.0f && std::isfinite(dt) && uneven_steps(s, count, dt)) {
      fio::write_list(c, {"NOTE: the time steps are unequal; the series is analysed as evenly"
                          " spaced with dt =", dt});
    }

    fio::write_formatted(c, "(/1x,'Do you want to view the data you just selected?') ");
    fio::write_formatted(c, "(1x,'[T]rue or [F]alse : ',$)   ");
    // Answering False takes the series as chosen. After the listing, True also accepts it, while
    // False returns to the selection menu.
    if (!yes_no(c)) return;
    fio::write_formatted(c, "(/1x,'  x       y       dt = ',f8.4)", {series.dt});
    for (std::int32_t i = 1; i <= count; ++i) {
      fio::write_list(c, {s.x[i], series.values[i]});
    }
    fio::write_formatted(c, "(/1x,' OK? [T]rue or [F]alse : ',$) ");
    if (yes_no(c)) return;
  }
}

}  // namespace varnelo
