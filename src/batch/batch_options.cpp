// The command line of the whole-file analysis, parsed with CLI11 and checked
// against the ranges the main menu's dialogues accept.
#include "batch/batch_options.hpp"

#include <CLI/CLI.hpp>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <map>
#include <string_view>

#include "dialogue/options.hpp"
#include "formatted_io/formatted_io.hpp"
#include "records/reader_tables.hpp"

namespace varnelo::batch {
namespace {

// The significance levels of option 4, indexed 1..6.
constexpr std::array<float, 6> kSigLevelPercent = {50.0f, 90.0f, 95.0f, 99.0f, 99.5f, 99.9f};
constexpr std::array<std::string_view, 6> kSigLevelNames = {"50", "90", "95", "99", "99.5", "99.9"};

// The longest row format and filler the readers take (their answer fields).
constexpr std::size_t kFormatLength = 40;

// The texts the command line gives, before they are checked.
struct RawOptions {
  std::string file;
  std::int32_t layout = 0;
  std::int32_t skip = 0;
  std::int32_t columns = 0;
  std::string filler;
  float multiplier = 1.0f;
  std::string format;
  std::string series = "all";
  std::int32_t tapers = 3;
  std::int32_t resolution = 2;
  std::int32_t nullHypothesis = 0;
  std::int32_t background = 1;
  std::int32_t fit = 1;
  std::int32_t signal = 0;
  std::int32_t estimate = 1;
  std::int32_t normalise = 0;
  std::string reshape = "95";
  std::string band;
  std::string peaks = "-";
  std::string summary;
  std::string plots;
  std::string plotFormat = "svg";
  std::string data;
  std::int32_t jobs = 0;
};

// Writes `text` to the console, one record per line.
void print_lines(std::string_view text) {
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    fio::write_formatted(fio::console(), "(a)", {fio::Out(line)});
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
}

// A CLI11 message as one line.
std::string one_line(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  std::string out;
  for (char c : text) {
    if (c == '\n') {
      out += "; ";
    } else {
      out += c;
    }
  }
  return out;
}

bool parse_float(std::string_view text, float& value) {
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  return ec == std::errc() && ptr == end && std::isfinite(value);
}

bool parse_int(std::string_view text, std::int32_t& value) {
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  return ec == std::errc() && ptr == end;
}

// The reader's answers that `layout` asks for: lines to skip, columns,
// filler, multiplier, format.
struct AnswersNeeded {
  bool skip, columns, filler, multiplier, format;
  std::int32_t columnsMin, columnsMax;
  const char* columnsMeaning;
};

AnswersNeeded answers_needed(std::int32_t layout) {
  switch (layout) {
    case 4: return {true, false, false, false, false, 0, 0, ""};
    case 5: return {true, true, true, false, false, 2, tokenColumnCapacity, "the number of columns, the time column included"};
    case 6: return {true, true, false, true, false, 1, 99, "the number of values per line"};
    case 7: return {true, true, false, false, true, 1, storeSeriesCapacity, "the number of columns to read"};
    default: return {false, false, false, false, false, 0, 0, ""};
  }
}

// Checks the reader's answers against the layout; the first problem found,
// or empty.
std::string check_answers(const RawOptions& raw, const CLI::App& cmd, ReaderAnswers& answers) {
  const AnswersNeeded need = answers_needed(raw.layout);
  const std::string layout = std::to_string(raw.layout);
  struct Answer {
    const char* name;
    bool needed;
  };
  const std::array<Answer, 5> all = {{{"--skip", need.skip},
                                      {"--columns", need.columns},
                                      {"--filler", need.filler},
                                      {"--multiplier", need.multiplier},
                                      {"--format", need.format}}};
  for (const Answer& a : all) {
    const bool given = cmd.count(a.name) > 0;
    if (a.needed && !given) return std::string(a.name) + " is required by layout " + layout;
    if (!a.needed && given) return std::string(a.name) + " does not apply to layout " + layout;
  }
  if (need.skip) {
    if (raw.skip < 0 || raw.skip > 99) return "--skip: the number of lines to skip must be between 0 and 99";
    answers.skip = raw.skip;
  }
  if (need.columns) {
    if (raw.columns < need.columnsMin || raw.columns > need.columnsMax) {
      return "--columns: " + std::string(need.columnsMeaning) + " must be between " +
             std::to_string(need.columnsMin) + " and " + std::to_string(need.columnsMax) + " for layout " + layout;
    }
    answers.columns = raw.columns;
  }
  if (need.filler) {
    const std::size_t start = raw.filler.find_first_not_of(' ');
    if (start == std::string::npos) return "--filler: the filler cannot be blank";
    if (raw.filler.size() > tokenLength) {
      return "--filler: the filler has at most " + std::to_string(tokenLength) + " characters";
    }
    answers.filler = raw.filler;
  }
  if (need.multiplier) {
    if (!std::isfinite(raw.multiplier)) return "--multiplier: the multiplier must be a finite number";
    answers.multiplier = raw.multiplier;
  }
  if (need.format) {
    if (raw.format.size() > kFormatLength) {
      return "--format: the row format has at most " + std::to_string(kFormatLength) + " characters";
    }
    fio::Format parsed;
    if (!parsed.parse(raw.format)) return "--format: format not accepted: " + parsed.error();
    if (!parsed.has_data_descriptor()) return "--format: format not accepted: it holds no data descriptor";
    answers.format = raw.format;
  }
  return {};
}

// Checks the analysis settings; the first problem found, or empty.
std::string check_settings(const RawOptions& raw, const CLI::App& cmd, SettingsChoice& s) {
  auto given = [&cmd](const char* name) { return cmd.count(name) > 0; };
  if (given("--resolution")) s.resolution = raw.resolution;
  if (given("--tapers")) s.tapers = raw.tapers;
  if (given("--null")) s.nullHypothesis = raw.nullHypothesis;
  if (given("--background")) s.backgroundEstimation = raw.background;
  if (given("--fit")) s.redNoiseFit = raw.fit;
  if (given("--signal")) s.signalAssumption = raw.signal;
  if (given("--estimate")) s.estimateKind = raw.estimate;
  if (given("--normalise")) s.normalization = raw.normalise;
  if (given("--reshape")) {
    if (raw.reshape == "off") {
      s.sigLevelIndex = 0;
    } else {
      const auto* it = std::find(kSigLevelNames.begin(), kSigLevelNames.end(), raw.reshape);
      if (it == kSigLevelNames.end()) return "--reshape: " + raw.reshape + " is not one of 50, 90, 95, 99, 99.5, 99.9, off";
      s.sigLevelIndex = static_cast<std::int32_t>(it - kSigLevelNames.begin()) + 1;
    }
  }
  if (given("--band")) {
    const std::size_t colon = raw.band.find(':');
    float lo = 0.0f;
    float hi = 0.0f;
    if (colon == std::string::npos || !parse_float(std::string_view(raw.band).substr(0, colon), lo) ||
        !parse_float(std::string_view(raw.band).substr(colon + 1), hi)) {
      return "--band: " + raw.band + " is not FMIN:FMAX";
    }
    if (lo < 0.0f) return "--band: fmin must be at least 0";
    if (!(hi > lo)) return "--band: fmax must lie above fmin";
    s.fmin = lo;
    s.fmax = hi;
  }
  // The dialogue asks for no null hypothesis under the harmonic assumption:
  // harmonic detection always tests against locally-white noise.
  if (s.signalAssumption == 2 && s.nullHypothesis.has_value() && *s.nullHypothesis != 2) {
    return "--null: harmonic signal-only detection requires --null local";
  }
  return {};
}

}  // namespace

float significance_percent(std::int32_t index) {
  return index >= 1 && index <= 6 ? kSigLevelPercent[static_cast<std::size_t>(index - 1)] : 0.0f;
}

bool parse_series_list(const std::string& text, std::vector<std::int32_t>& series, std::string& message) {
  series.clear();
  if (text == "all") return true;
  std::string_view rest(text);
  for (;;) {
    const std::size_t comma = rest.find(',');
    const std::string_view item = rest.substr(0, comma);
    const std::size_t dash = item.find('-');
    std::int32_t lo = 0;
    std::int32_t hi = 0;
    bool ok = false;
    if (dash == std::string_view::npos) {
      ok = parse_int(item, lo);
      hi = lo;
    } else {
      ok = parse_int(item.substr(0, dash), lo) && parse_int(item.substr(dash + 1), hi);
    }
    if (!ok || lo < 1 || hi < lo) {
      message = "--series: " + std::string(item) + " is not a series number or a range a-b";
      return false;
    }
    if (hi - lo >= 1000000) {
      message = "--series: the range " + std::string(item) + " is too long";
      return false;
    }
    for (std::int32_t k = lo; k <= hi; ++k) series.push_back(k);
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  std::sort(series.begin(), series.end());
  series.erase(std::unique(series.begin(), series.end()), series.end());
  return true;
}

std::string apply_settings(const SettingsChoice& c, std::int32_t count, float dt, AnalysisSettings& a) {
  reset_settings(a, count, dt);
  // Option 1: the bandwidth follows the resolution; fsmooth never below it.
  if (c.resolution || c.tapers) {
    if (c.resolution) a.resolution = *c.resolution;
    if (c.tapers) a.taperCount = *c.tapers;
    a.bandwidth = static_cast<float>(a.resolution) * 2.0f * a.rayleighFrequency;
    if (a.bandwidth > a.fsmooth) a.fsmooth = a.bandwidth;
  }
  // Option 4: the band within 0 .. Nyquist, and fsmooth back to a fifth of
  // it (at least the bandwidth).
  if (c.estimateKind || c.normalization || c.sigLevelIndex || c.fmin || c.fmax) {
    if (c.estimateKind) a.estimateKind = *c.estimateKind;
    if (c.normalization) a.normalization = *c.normalization;
    if (c.sigLevelIndex) {
      a.reshaping = *c.sigLevelIndex > 0 ? 1 : 0;
      if (a.reshaping == 1) {
        a.sigLevelIndex = *c.sigLevelIndex;
        a.sigLevelPercent = significance_percent(*c.sigLevelIndex);
      }
    }
    const float nyq = 0.5f / dt;
    const float lo = c.fmin.value_or(0.0f);
    float hi = c.fmax.value_or(nyq);
    // A typed limit within the rounding of a printed Nyquist frequency is
    // taken as the Nyquist frequency, as the dialogue takes it.
    if (hi > nyq && hi <= nyq * (1.0f + 1e-5f)) hi = nyq;
    if (!(lo < nyq) || !(hi <= nyq)) {
      return "the band " + std::to_string(lo) + ":" + std::to_string(hi) +
             " reaches beyond the Nyquist frequency " + std::to_string(nyq);
    }
    a.fmin = lo;
    a.fmax = hi;
    a.frequencyRange = a.fmax - a.fmin;
    a.fsmooth = a.frequencyRange / 5.0f;
    if (a.bandwidth > a.fsmooth) a.fsmooth = a.bandwidth;
  }
  // Option 2: the red-noise fit is a choice only under the red-noise null.
  if (c.nullHypothesis || c.backgroundEstimation || c.redNoiseFit) {
    if (c.nullHypothesis) a.nullHypothesis = *c.nullHypothesis;
    if (c.backgroundEstimation) a.backgroundEstimation = *c.backgroundEstimation;
    if (c.redNoiseFit && a.backgroundEstimation == 1 && a.nullHypothesis == 0) a.redNoiseFit = *c.redNoiseFit;
  }
  // Option 3: harmonic detection tests against locally-white noise and
  // shows no background plots.
  if (c.signalAssumption) {
    a.signalAssumption = *c.signalAssumption;
    if (a.signalAssumption == 2) {
      a.nullHypothesis = 2;
      a.showMedianBackground = 0;
      a.showConfidenceLevels = 0;
    }
  }
  return {};
}

CommandKind parse_command_line(int argc, const char* const* argv, BatchOptions& options, std::string& message) {
  if (argc <= 1) return CommandKind::interactive;
  RawOptions raw;
  CLI::App app{"VARNELO: multitaper spectral analysis. Without arguments the program runs its interactive dialogue.",
               "varnelo"};
  app.set_version_flag("--version", std::string("varnelo ") + programVersion, "Print the version and exit");
  app.require_subcommand(0, 1);

  CLI::App* cmd = app.add_subcommand(
      "analyse", "Analyse every series of a data file and write a CSV table of the significant peaks");
  cmd->add_option("FILE", raw.file, "The data file")->required();
  cmd->add_option("--layout", raw.layout,
                  "The file's layout: 1 decade ring widths, 2 chronology indices, 3 single column, "
                  "4 two columns, 5 multiple columns, 6 monthly climate, 7 rows read with --format")
      ->required()
      ->check(CLI::Range(1, 7).description(""))
      ->type_name("1..7");
  cmd->add_option("--skip", raw.skip, "Lines to skip at the top of the file (layouts 4 to 7)");
  cmd->add_option("--columns", raw.columns,
                  "Columns in the file, the time column included (layout 5); values per line (layout 6); "
                  "columns to read (layout 7)");
  cmd->add_option("--filler", raw.filler, "The token that marks a missing value (layout 5)");
  cmd->add_option("--multiplier", raw.multiplier, "Factor that rescales the values (layout 6)");
  cmd->add_option("--format", raw.format, "Format of a data row, in parentheses (layout 7)");
  cmd->add_option("--series", raw.series, "Series to analyse, such as 1,3,7-9, or all")->default_str("all");

  const std::map<std::string, std::int32_t> nulls{{"red", 0}, {"white", 1}, {"local", 2}};
  const std::map<std::string, std::int32_t> backgrounds{{"raw", 0}, {"robust", 1}};
  const std::map<std::string, std::int32_t> fits{{"linear", 0}, {"log", 1}};
  const std::map<std::string, std::int32_t> signals{{"both", 0}, {"narrowband", 1}, {"harmonic", 2}};
  const std::map<std::string, std::int32_t> estimates{{"hires", 0}, {"adaptive", 1}};
  const std::map<std::string, std::int32_t> norms{{"none", 0}, {"n", 1}, {"dt", 2}};
  cmd->add_option("--tapers", raw.tapers, "Number of tapers K")->check(CLI::Range(1, 8).description(""))
      ->type_name("1..8")
      ->default_str("3");
  cmd->add_option("--resolution", raw.resolution, "Resolution p in multiples of the Rayleigh frequency (below N/2)")
      ->check(CLI::Range(1, 16383).description(""))
      ->type_name("P")
      ->default_str("2");
  cmd->add_option("--null", raw.nullHypothesis, "Null hypothesis: red, white or local(ly-white) noise")
      ->transform(CLI::CheckedTransformer(nulls).description(""))
      ->type_name("red|white|local")
      ->default_str("red");
  cmd->add_option("--background", raw.background, "Noise background: robust (median-smoothed) or raw")
      ->transform(CLI::CheckedTransformer(backgrounds).description(""))
      ->type_name("robust|raw")
      ->default_str("robust");
  cmd->add_option("--fit", raw.fit, "Red-noise background fit: log or linear misfit")
      ->transform(CLI::CheckedTransformer(fits).description(""))
      ->type_name("log|linear")
      ->default_str("log");
  cmd->add_option("--signal", raw.signal, "Signal assumption: both (harmonic or narrowband), narrowband or harmonic")
      ->transform(CLI::CheckedTransformer(signals).description(""))
      ->type_name("both|narrowband|harmonic")
      ->default_str("both");
  cmd->add_option("--estimate", raw.estimate, "Spectrum estimate: adaptive or hires (high-resolution)")
      ->transform(CLI::CheckedTransformer(estimates).description(""))
      ->type_name("adaptive|hires")
      ->default_str("adaptive");
  cmd->add_option("--normalise", raw.normalise, "Normalisation: none, n (by N) or dt (by 1/dt)")
      ->transform(CLI::CheckedTransformer(norms).description(""))
      ->type_name("none|n|dt")
      ->default_str("none");
  cmd->add_option("--reshape", raw.reshape, "Reshape at the level 50, 90, 95, 99, 99.5 or 99.9, or off")
      ->default_str("95");
  cmd->add_option("--band", raw.band, "Frequency band FMIN:FMAX within 0 and the Nyquist frequency 0.5/dt")
      ->default_str("0:0.5/dt");
  cmd->add_option("--peaks", raw.peaks, "CSV file of the significant peaks; - for standard output")->default_str("-");
  cmd->add_option("--summary", raw.summary, "CSV file of one row per series")->default_str("none");
  cmd->add_option("--plots", raw.plots, "Folder for the drawings of every series, named by series number and name")
      ->default_str("none");
  cmd->add_option("--plot-format", raw.plotFormat, "File format of the drawings")
      ->check(CLI::IsMember({"svg", "png", "pdf"}).description(""))
      ->type_name("svg|png|pdf")
      ->default_str("svg");
  cmd->add_option("--data", raw.data, "Folder for the plot-data files of every series")->default_str("none");
  cmd->add_option("--jobs", raw.jobs, "Series analysed at the same time")
      ->check(CLI::Range(1, 1024).description(""))
      ->type_name("N")
      ->default_str("one per core");

  // CLI11 reports every parse outcome other than success, help and version
  // included, by throwing; this is the one place where that is turned into
  // a result, and nothing else in the program throws or catches.
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    print_lines(app.help());
    return CommandKind::done;
  } catch (const CLI::CallForAllHelp&) {
    print_lines(app.help("", CLI::AppFormatMode::All));
    return CommandKind::done;
  } catch (const CLI::CallForVersion& e) {
    print_lines(e.what());
    return CommandKind::done;
  } catch (const CLI::ParseError& e) {
    message = one_line(e.what());
    return CommandKind::usage_error;
  }

  if (!cmd->parsed()) {
    message = "give a command: analyse FILE --layout N (see varnelo --help)";
    return CommandKind::usage_error;
  }

  options.file = raw.file;
  options.layout = raw.layout;
  options.jobs = raw.jobs;
  options.peaksPath = raw.peaks == "-" ? std::string() : raw.peaks;
  options.summaryPath = raw.summary;
  options.plotsDir = raw.plots;
  options.plotFormat = raw.plotFormat;
  options.dataDir = raw.data;
  if (cmd->count("--plot-format") > 0 && raw.plots.empty()) {
    message = "--plot-format needs --plots DIR";
    return CommandKind::usage_error;
  }
  if (access(raw.file.c_str(), R_OK) != 0) {
    message = "cannot read the data file " + raw.file;
    return CommandKind::usage_error;
  }
  message = check_answers(raw, *cmd, options.answers);
  if (message.empty()) message = check_settings(raw, *cmd, options.settings);
  if (message.empty() && !parse_series_list(raw.series, options.series, message)) return CommandKind::usage_error;
  return message.empty() ? CommandKind::analyse : CommandKind::usage_error;
}

}  // namespace varnelo::batch
