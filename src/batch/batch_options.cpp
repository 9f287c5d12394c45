// The command line of the whole-file analysis, parsed with CLI11 and checked
// against the ranges the main menu's dialogues accept.
#include "batch/batch_options.hpp"

#include <CLI/CLI.hpp>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <filesystem>
#include <cmath>
#include <map>
#include <span>
#include <string_view>
#include <type_traits>
#include <variant>

#include "analysis/settings.hpp"
#include "input/whole_file.hpp"
#include "spectral/spec.hpp"
#include "input/detect.hpp"
#include "formatted_io/formatted_io.hpp"
#include "records/reader_tables.hpp"

namespace varnelo::batch {
namespace {

// The texts the command line gives, before they are checked.
struct RawOptions {
  // Filled by the positional FILE argument, which is required, so after a successful parse it
  // holds at least one name; its order is the order in which the files are analysed.
  std::vector<std::string> files;
  // Kept as text because the layout may be a word as well as a number; parse_layout turns it into
  // the layout number after the parse.
  std::string layout = "auto";
  std::int32_t skip = 0;
  std::int32_t columns = 0;
  std::string filler;
  float multiplier = 1.0f;
  std::string format;
  std::string series = "all";
  // These initial values reach the analysis settings only through options actually given:
  // check_settings and take_choice copy a member only when cmd.count reports its flag, so an
  // absent option leaves SettingsChoice as the caller passed it.
  std::int32_t tapers = 3;
  float resolution = 2.0f;
  std::int32_t pad = 1;
  // Holds a menu code, not a word: the CheckedTransformer that add_option_row attaches maps the
  // word given to its code before CLI11 stores the integer here.
  std::int32_t nullHypothesis = 0;
  std::int32_t background = 1;
  std::int32_t fit = 1;
  std::int32_t signal = 0;
  std::int32_t estimate = 1;
  std::int32_t concentrations = 0;
  std::int32_t normalise = 0;
  std::string reshape = "95";
  std::string band;
  std::string detrend = "none";
  std::int32_t index = 0;
  // Defaults to "-", so the peaks table goes to standard output unless named otherwise, which
  // check_table_paths takes into account when another table also asks for "-".
  std::string peaks = "-";
  // Empty means the table is not written; check_table_paths skips empty destinations and
  // check_exports turns non-empty --spectra and --signals paths into export flags.
  std::string summary;
  std::string spectra;
  bool jackknife = false;
  std::string reconstruct;
  std::string reconstructBand;
  std::string signals;
  std::string plots;
  std::string plotFormat = "svg";
  // Parsed by parse_plot_size even when the option is absent, so this default must itself pass the
  // 200 to 10000 pixel limits.
  std::string plotSize = "1000x650";
  std::string powerAxis = "log";
  std::string plotBand;
  std::string frequencyAxis = "auto";
  std::string data;
  std::string report;
  std::int32_t jobs = 0;
  std::string shard;
  std::int32_t calibrate = 0;
  // Text rather than a number so that check_exports can parse it itself and report a value that
  // does not fit.
  std::string seed;
  std::string select = "nominal";
  std::string chronology;
  // The option carries a 1..1000000 range check, so a given value outside it is a CLI11 usage
  // error.
  std::int32_t minDepth = defaultMinDepth;
  // Flags: true only when the flag appears on the command line, false otherwise.
  bool prewhiten = false;
  bool chronologyOnly = false;
};

// Writes `text` on `out`, one record per line.
void print_lines(fio::Unit& out, std::string_view text) {
  // Splits at each newline; a text that ends in a newline stops once it is empty, so no blank
  // final record is written: "a\nb\n" gives the records a and b, and an empty text writes nothing.
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    fio::write_formatted(out, "(a)", {fio::Out(line)});
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
}

// A CLI11 message as one line.
std::string one_line(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  // Trailing newlines and spaces are dropped first, then each inner newline becomes "; ": "x\ny\n"
  // gives "x; y".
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

// Accepts only a text that from_chars consumes entirely and whose value is finite: "2.5" passes,
// while "2.5x", "" and "inf" fail. As with from_chars, a leading plus sign or blank is rejected.
bool parse_float(std::string_view text, float& value) {
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  return ec == std::errc() && ptr == end && std::isfinite(value);
}

// Like parse_float without the finiteness test; a value outside the 32-bit range makes from_chars
// report an error, so it fails too. A minus sign is accepted, so callers check the sign
// themselves.
bool parse_int(std::string_view text, std::int32_t& value) {
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  return ec == std::errc() && ptr == end;
}

// A shard "I/N": the I-th of N, 1 <= I <= N.
bool parse_shard(std::string_view text, std::int32_t& shard, std::int32_t& shards) {
  // Splits at the first slash: "2/5" gives shard 2 of 5, while "0/3", "4/3", "2" and "1/2/3" fail;
  // since 1 <= shard <= shards, a success always has shards >= 1.
  const std::size_t slash = text.find('/');
  if (slash == std::string_view::npos) return false;
  return parse_int(text.substr(0, slash), shard) && parse_int(text.substr(slash + 1), shards) && shard >= 1 &&
         shard <= shards;
}

// The reader's answers given on the command line, checked against the
// layout; the first problem found, or empty.
std::string take_answers(std::int32_t layout, const RawOptions& raw, const CLI::App& cmd, ReaderAnswers& answers) {
  // Starts from empty answers and copies only the options the user gave, so the layout's check
  // sees which answers are missing rather than defaults. `answers` is replaced only when
  // check_answers finds nothing, so on failure the caller's value stays.
  ReaderAnswers given;
  if (cmd.count("--skip") > 0) given.skip = raw.skip;
  if (cmd.count("--columns") > 0) given.columns = raw.columns;
  if (cmd.count("--filler") > 0) given.filler = raw.filler;
  if (cmd.count("--multiplier") > 0) given.multiplier = raw.multiplier;
  if (cmd.count("--format") > 0) given.format = raw.format;
  std::string problem = check_answers(layout, given);
  if (problem.empty()) answers = given;
  return problem;
}

// The choice named by a menu number, kept when the option was given.
template <class E>
void take_choice(const CLI::App& cmd, const char* name, std::int32_t code, std::optional<E>& target) {
  // When the option is absent, or from_code does not accept the code, target keeps whatever value
  // it had.
  E e{};
  if (cmd.count(name) > 0 && from_code(code, e)) target = e;
}

// CURVE or spline:LENGTH (LENGTH a number above 0, in time units) into
// `d`; the problem, or empty.
std::string parse_detrend(const std::string& text, DetrendChoice& d) {
  // With no colon, word is the whole text and the spline length is left as it was; "spline:30"
  // sets the spline with a length of 30 time units, "linear:5" is refused and "spline:0" fails the
  // length test.
  const std::size_t colon = text.find(':');
  const std::string word = text.substr(0, colon);
  const std::optional<std::int32_t> curve = choice_code(detrendWords, word);
  if (!curve) return text + " is not none, mean, linear, negexp nor spline[:LENGTH]";
  d.curve = static_cast<DetrendCurve>(*curve);
  if (colon == std::string::npos) return {};
  // Reached only when a colon was present, so any curve but the spline given with a length is an
  // error.
  if (d.curve != DetrendCurve::spline) return "only the spline takes a length: " + text;
  float length = 0.0f;
  // The negated comparison also refuses a NaN, although parse_float already rejects non-finite
  // values.
  if (!parse_float(std::string_view(text).substr(colon + 1), length) || !(length > 0.0f)) {
    return "the spline length in " + text + " is not a number above 0";
  }
  d.splineLength = static_cast<double>(length);
  return {};
}

// Checks the analysis settings; the first problem found, or empty.
std::string check_settings(const RawOptions& raw, const CLI::App& cmd, SettingsChoice& s) {
  // Each step returns at its first problem, so later options are not examined once one fails; the
  // order of the steps fixes which message the user sees.
  auto given = [&cmd](const char* name) { return cmd.count(name) > 0; };
  if (given("--resolution")) s.resolution = raw.resolution;
  if (given("--tapers")) s.tapers = raw.tapers;
  if (given("--pad")) {
    // pad_factor_valid decides; the message names 1, 2, 4 and 8 as the accepted factors.
    if (!pad_factor_valid(raw.pad)) return "--pad: " + std::to_string(raw.pad) + " is not one of 1, 2, 4, 8";
    s.pad = raw.pad;
  }
  take_choice(cmd, "--null", raw.nullHypothesis, s.nullHypothesis);
  take_choice(cmd, "--background", raw.background, s.backgroundEstimation);
  take_choice(cmd, "--fit", raw.fit, s.redNoiseFit);
  take_choice(cmd, "--signal", raw.signal, s.signalAssumption);
  take_choice(cmd, "--estimate", raw.estimate, s.estimateKind);
  take_choice(cmd, "--concentrations", raw.concentrations, s.concentrations);
  take_choice(cmd, "--normalise", raw.normalise, s.normalization);
  if (given("--reshape")) {
    // "off" turns reshaping off without touching the stored level; any other text must match a
    // level's name exactly, so "95.0" is refused where "95" is accepted.
    if (raw.reshape == "off") {
      s.reshaping = false;
    } else {
      const std::span<const LevelEntry> levels = reshaping_levels();
      const auto it = std::find_if(levels.begin(), levels.end(),
                                   [&raw](const LevelEntry& e) { return e.name == raw.reshape; });
      if (it == levels.end()) return "--reshape: " + raw.reshape + " is not one of 50, 90, 95, 99, 99.5, 99.9, off";
      s.reshaping = true;
      s.reshapingLevel = it->level;
    }
  }
  // Only the form FMIN:FMAX is tested here; how the ends relate to each other and to the Nyquist
  // frequency is left to check_choice at the end.
  if (given("--band")) {
    const std::size_t colon = raw.band.find(':');
    float lo = 0.0f;
    float hi = 0.0f;
    if (colon == std::string::npos || !parse_float(std::string_view(raw.band).substr(0, colon), lo) ||
        !parse_float(std::string_view(raw.band).substr(colon + 1), hi)) {
      return "--band: " + raw.band + " is not FMIN:FMAX";
    }
    s.fmin = lo;
    s.fmax = hi;
  }
  if (given("--detrend")) {
    const std::string problem = parse_detrend(raw.detrend, s.detrend);
    if (!problem.empty()) return "--detrend: " + problem;
  }
  // Decision: an index without a curve to take it against is refused, as
  // the other options that only mean something beside another are.
  if (given("--index")) {
    if (s.detrend.curve == DetrendCurve::none) return "--index needs --detrend mean|linear|negexp|spline";
    // Any code other than difference's is taken as ratio; the transformer has already limited the
    // word to indexWords.
    s.detrend.index = raw.index == code(IndexKind::difference) ? IndexKind::difference : IndexKind::ratio;
  }
  // Copied unconditionally, as a flag is false when absent.
  s.jackknife = raw.jackknife;
  // The last check, over the whole set, after every given option has been copied in.
  return check_choice(s);
}

// One output table: the option that names it and its destination.
struct TableDestination {
  // The flag as the user types it, used in messages.
  const char* flag;
  // A reference, so a TableDestination must not outlive the string it names; parse_command_line
  // builds them over fields of `options`, which outlive the check.
  const std::string& path;
};

// The tables' destinations: each a file name or "-" for standard output,
// never empty when given, no two the same file, and at most one of them on
// standard output (the peaks go there unless named otherwise). The first
// problem, or empty.
std::string check_table_paths(const CLI::App& cmd, std::span<const TableDestination> tables) {
  // First pass: an option given with an empty value is refused here, since an empty path elsewhere
  // means the table is not written.
  for (const TableDestination& t : tables) {
    if (cmd.count(t.flag) > 0 && t.path.empty()) {
      return std::string(t.flag) + ": the file name is empty (use - for standard output)";
    }
  }
  // Every pair is compared once, in table order, so the message names the earlier option first.
  // With the default peaks "-", giving --summary - yields "--peaks and --summary cannot both go to
  // standard output".
  for (std::size_t i = 0; i < tables.size(); ++i) {
    const TableDestination& a = tables[i];
    if (a.path.empty()) continue;
    for (std::size_t j = i + 1; j < tables.size(); ++j) {
      const TableDestination& b = tables[j];
      if (b.path.empty()) continue;
      if (a.path == "-" && b.path == "-") {
        return std::string(a.flag) + " and " + b.flag + " cannot both go to standard output";
      }
      // Standard output against a file is no clash.
      if (a.path == "-" || b.path == "-") continue;
      std::error_code e1;
      std::error_code e2;
      // weakly_canonical makes "./a.csv" and "a.csv" compare equal even before the file exists; an
      // error code here only disables that comparison.
      const std::filesystem::path pa = std::filesystem::weakly_canonical(a.path, e1);
      const std::filesystem::path pb = std::filesystem::weakly_canonical(b.path, e2);
      std::error_code e3;
      const bool same =
          a.path == b.path || (!e1 && !e2 && pa == pb) || std::filesystem::equivalent(a.path, b.path, e3);
      if (same) return std::string(a.flag) + " and " + b.flag + " name the same file " + b.path;
    }
  }
  return {};
}

// The exports asked for: --reconstruct takes 90, 95 or 99, and --signals
// needs it. The first problem, or empty.
std::string check_exports(const RawOptions& raw, const CLI::App& cmd, ExportChoice& exports) {
  // A table is exported when its path is not empty; the paths themselves were checked by
  // check_table_paths beforehand.
  exports.spectra = !raw.spectra.empty();
  exports.signals = !raw.signals.empty();
  if (cmd.count("--reconstruct") > 0) {
    // Compared as texts, so only these exact spellings pass: "95.0" or " 95" are refused.
    if (raw.reconstruct != "90" && raw.reconstruct != "95" && raw.reconstruct != "99") {
      return "--reconstruct: " + raw.reconstruct + " is not one of 90, 95, 99";
    }
    // Cannot fail after the test above, so its result is not needed.
    parse_int(raw.reconstruct, exports.reconstructLevel);
  }
  // A level of 0 is taken as no --reconstruct; this check and the band's below need the level set
  // first, hence the order.
  if (exports.signals && exports.reconstructLevel == 0) {
    return "--signals needs --reconstruct 90|95|99 to choose the signals rebuilt";
  }
  if (cmd.count("--reconstruct-band") > 0) {
    if (exports.reconstructLevel == 0) return "--reconstruct-band needs --reconstruct 90|95|99";
    const std::size_t colon = raw.reconstructBand.find(':');
    float lo = 0.0f;
    float hi = 0.0f;
    if (colon == std::string::npos || !parse_float(std::string_view(raw.reconstructBand).substr(0, colon), lo) ||
        !parse_float(std::string_view(raw.reconstructBand).substr(colon + 1), hi)) {
      return "--reconstruct-band: " + raw.reconstructBand + " is not FMIN:FMAX";
    }
    // The negated forms also refuse NaN; "0.1:0.05" fails because FMAX must exceed FMIN, while
    // "0:0.2" passes.
    if (!(lo >= 0.0f) || !(hi > lo)) {
      return "--reconstruct-band: " + raw.reconstructBand + " needs 0 <= FMIN < FMAX";
    }
    exports.reconstructFmin = lo;
    exports.reconstructFmax = hi;
  }
  // The 0..100000 range was checked by CLI11; 0 means no simulated noise, which --select family
  // refuses below.
  exports.surrogates = raw.calibrate;
  // Set first so that the default seed holds whenever --seed is absent; a given seed replaces it
  // only through the full-text parse below.
  exports.seed = defaultCalibrationSeed;
  if (cmd.count("--seed") > 0) {
    const char* first = raw.seed.data();
    const char* last = first + raw.seed.size();
    const auto [end, ec] = std::from_chars(first, last, exports.seed);
    if (raw.seed.empty() || ec != std::errc() || end != last) {
      return "--seed: " + raw.seed + " is not a whole number from 0 to 18446744073709551615";
    }
  }
  // rfind(family, 0) == 0 tests that the text starts with "family:"; "family:0.05" gives alpha
  // 0.05, "family:0" and "family:1.5" fail, and "family:1" passes.
  if (raw.select != "nominal") {
    constexpr std::string_view family = "family:";
    float alpha = 0.0f;
    if (raw.select.rfind(family, 0) != 0 || !parse_float(std::string_view(raw.select).substr(family.size()), alpha) ||
        !(alpha > 0.0f && alpha <= 1.0f)) {
      return "--select: " + raw.select + " is not nominal or family:ALPHA with 0 < ALPHA <= 1";
    }
    // Checked after the form, so a malformed value is reported as such even without --calibrate.
    if (raw.calibrate == 0) return "--select family:ALPHA needs --calibrate R";
    exports.familySelect = true;
    exports.alpha = alpha;
  }
  return {};
}

// The chronology asked for: --min-depth, --prewhiten and --chronology-only
// need --chronology. The first problem, or empty.
std::string check_chronology(const RawOptions& raw, const CLI::App& cmd, BatchOptions& options) {
  // Runs before the empty test so that a dependent flag without --chronology is an error instead
  // of being ignored.
  for (const char* flag : {"--min-depth", "--prewhiten", "--chronology-only"}) {
    if (cmd.count(flag) > 0 && raw.chronology.empty()) return std::string(flag) + " needs --chronology mean|robust";
  }
  if (raw.chronology.empty()) return {};
  options.chronology = true;
  // IsMember limits the text to mean or robust, so anything that is not mean is robust.
  options.chronologyChoice.method = raw.chronology == "mean" ? ChronologyMethod::mean : ChronologyMethod::robust;
  // The raw value is copied whether or not --min-depth was given, so its initial value applies
  // otherwise.
  options.chronologyChoice.minDepth = raw.minDepth;
  options.chronologyChoice.prewhiten = raw.prewhiten;
  options.chronologyOnly = raw.chronologyOnly;
  return {};
}

// One option of `analyse`: its flag, help, the value's name and the default
// the help shows, where its value goes, and how the value is checked (an
// integer range when lo < hi, a named choice when `words` is not empty, one
// of `members` when that is not empty).
struct OptionRow {
  // Also the name cmd.count is asked for in the checks after the parse.
  const char* flag;
  const char* help;
  // Empty keeps the type name CLI11 derives for the member.
  const char* typeName;  // "" for CLI11's own
  // Only what help shows; the value used when the option is absent is the RawOptions member's
  // initial value.
  const char* shownDefault;  // "" for none
  // A flag (a bool) takes no value.
  std::variant<std::int32_t RawOptions::*, float RawOptions::*, std::string RawOptions::*, bool RawOptions::*> target;
  // Both zero, as in most rows, means no range check; --tapers uses 1 and 8.
  std::int32_t lo = 0;
  std::int32_t hi = 0;
  // Words mapped to the integer codes stored in the member.
  std::span<const ChoiceWord> words = {};
  // Accepted texts for a string member, checked as given.
  std::span<const char* const> members = {};
};

// Member lists for rows whose value is one of a fixed set of words; the rows' spans point at these
// arrays.
constexpr const char* kPlotFormats[] = {"svg", "png", "pdf"};
constexpr const char* kPowerAxes[] = {"log", "linear"};
constexpr const char* kFrequencyAxes[] = {"auto", "linear", "log"};
constexpr const char* kChronologyMethods[] = {"mean", "robust"};

// One end of --plot-band: a frequency in cycles per year (0 or more), or a
// period in years written with a y (above 0), as its frequency 1/P.
bool parse_band_end(std::string_view text, double& frequency) {
  // A trailing y or Y marks a period: "50y" becomes the frequency 1/50 = 0.02, "0y" and "-5y"
  // fail, "0.1" stays 0.1 and "-0.1" fails the final test. "y" alone leaves an empty number, which
  // parse_float refuses.
  const bool period = !text.empty() && (text.back() == 'y' || text.back() == 'Y');
  if (period) text.remove_suffix(1);
  float v = 0.0f;
  if (!parse_float(text, v)) return false;
  if (period) {
    if (!(v > 0.0f)) return false;
    // Computed in double so that the inverse is not rounded to float precision.
    frequency = 1.0 / static_cast<double>(v);
    return true;
  }
  frequency = v;
  return v >= 0.0f;
}

// --plot-band FMIN:FMAX, each end a frequency or a period (2y:50y), in
// either order; false when it is not one or the band is empty.
bool parse_plot_band(const std::string& text, double& low, double& high) {
  // Either end may be a period or a frequency, and they are sorted afterwards: "50y:2y" gives low
  // 0.02 and high 0.5. Equal ends such as "0.1:10y" fail, as the band would be empty.
  const std::size_t colon = text.find(':');
  if (colon == std::string::npos) return false;
  double a = 0.0;
  double b = 0.0;
  if (!parse_band_end(std::string_view(text).substr(0, colon), a) ||
      !parse_band_end(std::string_view(text).substr(colon + 1), b)) {
    return false;
  }
  low = std::min(a, b);
  high = std::max(a, b);
  return high > low;
}

// The smallest and largest side of a figure, in pixels.
constexpr std::int32_t kFigureSideMin = 200;
// Both sides of a figure are checked against these by parse_plot_size, and the usage message
// quotes them.
constexpr std::int32_t kFigureSideMax = 10000;

// "WxH" in pixels, each side within the limits; false when it is not.
bool parse_plot_size(const std::string& text, std::int32_t& width, std::int32_t& height) {
  // The first x or X splits the text: "1000x650" gives 1000 by 650, "1000X650" is accepted too,
  // and "1000" alone fails.
  const std::size_t x = text.find_first_of("xX");
  if (x == std::string::npos) return false;
  auto side = [](std::string_view digits, std::int32_t& value) {
    // At most five digits keep the value at or below 99999 before the limit test; signs, blanks
    // and other characters fail, and "150x650" is refused because 150 is below 200.
    if (digits.empty() || digits.size() > 5) return false;
    value = 0;
    for (char c : digits) {
      if (c < '0' || c > '9') return false;
      value = value * 10 + (c - '0');
    }
    return value >= kFigureSideMin && value <= kFigureSideMax;
  };
  const std::string_view all(text);
  return side(all.substr(0, x), width) && side(all.substr(x + 1), height);
}

// Every option of `analyse` but the file and the layout, in the order of
// the help.
const OptionRow kOptionRows[] = {
    {"--skip",
     "Lines to skip above the heading line (layouts 4 to 7): the reader takes the line after them as the "
     "heading, so the heading is not counted (0 for a file that starts with its heading)",
     "", "", &RawOptions::skip},
    {"--columns",
     "Columns in the file, the time column included (layout 5); values per line (layout 6); "
     "columns to read (layout 7)",
     "", "", &RawOptions::columns},
    {"--filler", "The token that marks a missing value (layout 5)", "", "", &RawOptions::filler},
    {"--multiplier", "Factor that rescales the values (layout 6)", "", "", &RawOptions::multiplier},
    {"--format", "Format of a data row, in parentheses (layout 7)", "", "", &RawOptions::format},
    {"--series", "Series to analyse, such as 1,3,7-9, or all", "", "all", &RawOptions::series},
    {"--tapers", "Number of tapers K", "1..8", "3", &RawOptions::tapers, 1, 8},
    {"--resolution",
     "Resolution p in multiples of the Rayleigh frequency 1/(N dt), the tapers' time-bandwidth product NW: any "
     "real number from 1 to below N/2, such as 2.5 (bandwidth 2p/(N dt))",
     "P", "2", &RawOptions::resolution},
    {"--pad",
     "Zero-padding of the transform to FACTOR times its length: a finer frequency grid (1, 2, 4 or 8; "
     "the padded transform holds at most 268435456 values). Without it, the smallest factor whose transform "
     "holds at least twice the series (the largest that fits when none does); 1 gives the dialogue's grid",
     "FACTOR", "", &RawOptions::pad},
    {"--null", "Null hypothesis: red, white or local(ly-white) noise", "red|white|local", "red",
     &RawOptions::nullHypothesis, 0, 0, nullWords},
    {"--background", "Noise background: robust (median-smoothed) or raw", "robust|raw", "robust",
     &RawOptions::background, 0, 0, backgroundWords},
    {"--fit", "Red-noise background fit: log or linear misfit", "log|linear", "log", &RawOptions::fit, 0, 0, fitWords},
    {"--signal", "Signal assumption: both (harmonic or narrowband), narrowband or harmonic",
     "both|narrowband|harmonic", "both", &RawOptions::signal, 0, 0, signalWords},
    {"--estimate", "Spectrum estimate: adaptive or hires (high-resolution)", "adaptive|hires", "adaptive",
     &RawOptions::estimate, 0, 0, estimateWords},
    {"--concentrations",
     "Taper concentrations in the estimate: asymptotic formulas, or exact (each taper's energy inside the "
     "bandwidth)",
     "asymptotic|exact", "asymptotic", &RawOptions::concentrations, 0, 0, concentrationWords},
    {"--normalise",
     "Scale of the spectrum: none; n (divided by N squared); dt (multiplied by dt squared); density (the "
     "one-sided power spectral density, squared units per cycle per time unit, whose integral from 0 to the "
     "Nyquist frequency is the variance)",
     "none|n|dt|density", "none", &RawOptions::normalise, 0, 0, normalisationWords},
    {"--reshape", "Reshape at the level 50, 90, 95, 99, 99.5 or 99.9, or off", "", "95", &RawOptions::reshape},
    {"--band", "Frequency band FMIN:FMAX within 0 and the Nyquist frequency 0.5/dt", "", "0:0.5/dt",
     &RawOptions::band},
    {"--detrend",
     "Standardise each series first: fit a growth curve (its mean, a straight line, a modified negative "
     "exponential that falls back to a falling line or the mean, or a cubic smoothing spline of 50 % response at "
     "LENGTH time units, two thirds of the series' length by default) and analyse the indices against it",
     "none|mean|linear|negexp|spline[:LENGTH]", "none", &RawOptions::detrend},
    {"--index", "Indices against the growth curve (--detrend): ratio (value / curve) or difference (value - curve)",
     "ratio|difference", "ratio", &RawOptions::index, 0, 0, indexWords},
    {"--peaks", "CSV file of the significant peaks; - for standard output", "", "-", &RawOptions::peaks},
    {"--summary", "CSV file of one row per series; - for standard output", "", "none", &RawOptions::summary},
    {"--spectra", "CSV file of the spectra, levels and F-test of every series; - for standard output", "", "none",
     &RawOptions::spectra},
    {"--jackknife",
     "95 % confidence limits of each spectrum from the delete-one-taper jackknife (needs 2 tapers or more); "
     "--spectra gains the columns lower95,upper95 and the spectrum figures a shaded band",
     "", "", &RawOptions::jackknife},
    {"--reconstruct", "Rebuild the listed signals at or above the level 90, 95 or 99 (min misfit)", "90|95|99",
     "none", &RawOptions::reconstruct},
    {"--reconstruct-band",
     "Rebuild only the signals whose frequency lies in FMIN:FMAX, in cycles per time unit (needs --reconstruct)",
     "", "0:inf", &RawOptions::reconstructBand},
    {"--signals", "CSV file of every series beside its reconstruction (needs --reconstruct); - for standard output",
     "", "none", &RawOptions::signals},
    {"--plots", "Folder for the figures of every series, named NNN-NAME-KIND by series number, name and kind", "", "none",
     &RawOptions::plots},
    {"--plot-format", "File format of the drawings", "svg|png|pdf", "svg", &RawOptions::plotFormat, 0, 0, {},
     kPlotFormats},
    {"--plot-size", "Size of the drawings in pixels, WIDTHxHEIGHT", "WxH", "1000x650", &RawOptions::plotSize},
    {"--power-axis", "Power axis of the spectrum drawings", "log|linear", "log", &RawOptions::powerAxis, 0, 0, {},
     kPowerAxes},
    {"--plot-band",
     "Frequencies the spectral drawings show, FMIN:FMAX in cycles per year, or periods in years with a y "
     "(2y:50y); a zoom of the drawings within the analysed band that leaves every number and table as it is "
     "(--band changes the analysis)",
     "FMIN:FMAX", "the analysed band", &RawOptions::plotBand},
    {"--frequency-axis",
     "Frequency axis of the spectral drawings: auto (log for values less than a year apart, such as monthly "
     "data, whose decades a linear axis squeezes to its left edge; linear otherwise), linear or log",
     "auto|linear|log", "auto", &RawOptions::frequencyAxis, 0, 0, {}, kFrequencyAxes},
    {"--data", "Folder for the plot-data files of every series", "", "none", &RawOptions::data},
    {"--report", "HTML page of the run: the summary of every series, its figures and peaks, in one file", "",
     "none", &RawOptions::report},
    {"--jobs", "Series analysed at the same time", "N", "one per core", &RawOptions::jobs, 1, 1024},
    {"--shard",
     "Analyse every N-th series of the run, from the I-th (counted from 1 over the series of every file in "
     "order), with the numbers and noise of the whole run: the tables of shards 1 to N hold the whole run's rows, "
     "and only shard 1 writes the header lines",
     "I/N", "1/1 (every series)", &RawOptions::shard},
    {"--calibrate",
     "Simulated noise series per series, drawn from the null and analysed alike: the levels' exceedances, "
     "the peaks noise lists, and pLocal and pFamily of every peak; the summary counts the peaks within the "
     "family-wise level (familyPeaks: pFamily at most ALPHA of --select family:ALPHA, else 0.05) and the figures "
     "draw them filled",
     "R", "0 (off)", &RawOptions::calibrate, 0, 100000},
    {"--seed", "Seed of the simulated noise (--calibrate)", "S", "20261212", &RawOptions::seed},
    {"--select", "The peaks listed, counted and rebuilt: nominal (every peak the levels pass), or family:ALPHA "
     "(those with pFamily at most ALPHA; needs --calibrate)", "nominal|family:ALPHA", "nominal", &RawOptions::select},
    {"--chronology",
     "Per file, the site chronology of its series (their indices with --detrend): each year's mean, or Tukey's "
     "biweight robust mean (one step from the median, C = 9 unscaled median absolute deviations), with its "
     "sample depth; analysed after the file's series as one more series named after the file, the summary "
     "giving its kind, rbar and EPS",
     "mean|robust", "none", &RawOptions::chronology, 0, 0, {}, kChronologyMethods},
    {"--min-depth", "Years of the chronology need at least D series (the longest run of such years is kept)", "D",
     "3", &RawOptions::minDepth, 1, 1000000},
    {"--prewhiten",
     "Residual chronology: each series replaced by the residuals of its Yule-Walker autoregressive fit "
     "(order by AIC, at most 10 log10 N) before the averaging (needs --chronology)",
     "", "", &RawOptions::prewhiten},
    {"--chronology-only", "Analyse each file's chronology alone, not its series (needs --chronology)", "", "",
     &RawOptions::chronologyOnly},
};

// Adds one row of the table to the command, its value going into `raw`.
void add_option_row(CLI::App& cmd, const OptionRow& row, RawOptions& raw) {
  // std::visit picks by the member's type: a bool member is registered as a flag, any other
  // through add_option, which converts the text into that member's type.
  CLI::Option* option = std::visit(
      [&](auto member) {
        if constexpr (std::is_same_v<decltype(member), bool RawOptions::*>) {
          return cmd.add_flag(row.flag, raw.*member, row.help);
        } else {
          return cmd.add_option(row.flag, raw.*member, row.help);
        }
      },
      row.target);
  // The empty description keeps CLI11 from adding its own text to the help, as the rows' help
  // already names the values; the same holds for the transformer and member checks below.
  if (row.lo < row.hi) option->check(CLI::Range(row.lo, row.hi).description(""));
  if (!row.words.empty()) {
    // Built per row from its words so that CLI11 replaces the word given by its code before the
    // value reaches the integer member.
    std::map<std::string, std::int32_t> words;
    for (const ChoiceWord& w : row.words) words.emplace(w.word, w.code);
    option->transform(CLI::CheckedTransformer(words).description(""));
  }
  if (!row.members.empty()) {
    option->check(CLI::IsMember(std::vector<std::string>(row.members.begin(), row.members.end())).description(""));
  }
  // An empty type name or default leaves CLI11's own text in the help; default_str changes only
  // what help shows.
  if (row.typeName[0] != '\0') option->type_name(row.typeName);
  if (row.shownDefault[0] != '\0') option->default_str(row.shownDefault);
}

}  // namespace

// "all" yields an empty list, for the caller to read as every series. Otherwise each comma item is
// a number or a-b, and the result is sorted without duplicates: "3,1-2,3" gives 1, 2, 3. Items
// below 1, reversed ranges like "5-3", empty items as in "1,,2" and a leading minus fail.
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
    // Caps one range at a million numbers so that a slip such as 1-2000000000 cannot build a huge
    // list; "1-1000000" still passes.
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

CommandKind parse_command_line(fio::Unit& out, int argc, const char* const* argv, BatchOptions& options,
                               std::string& message) {
  // Without arguments nothing is parsed, and the caller runs the dialogue.
  if (argc <= 1) return CommandKind::interactive;
  RawOptions raw;
  CLI::App app{"VARNELO: multitaper spectral analysis. Without arguments the program runs its interactive dialogue.",
               "varnelo"};
  // CLI11 signals this flag by throwing CallForVersion, caught below.
  app.set_version_flag("--version", std::string("varnelo ") + programVersion, "Print the version and exit");
  // Zero subcommands are allowed so that --help and --version work alone; a missing analyse is
  // otherwise caught after the parse.
  app.require_subcommand(0, 1);

  CLI::App* cmd = app.add_subcommand(
      "analyse", "Analyse every series of one or more data files and write a CSV table of the significant peaks");
  // Both spellings reach the same subcommand.
  cmd->alias("analyze");
  // required() makes a missing file a parse error, so raw.files is never empty after a successful
  // parse.
  cmd->add_option("FILE", raw.files, "The data files, each analysed in turn")->required();
  cmd->add_option("--layout", raw.layout,
                  "The files' layout: auto (told from each file's content); 1 or ring-widths (decade), "
                  "2 or chronology (decade indices), 3 or single (column), 4 or two-columns, 5 or columns "
                  "(multiple), 6 or monthly (climate), 7 or rows (read with --format); heidelberg (.fh files); "
                  "csv (a table of series in columns)")
      ->type_name("auto|1..7|heidelberg|csv")
      ->default_str("auto");
  // Must happen before the parse, as CLI11 fills RawOptions while parsing.
  for (const OptionRow& row : kOptionRows) add_option_row(*cmd, row, raw);

  // CLI11 reports every parse outcome other than success, help and version
  // included, by throwing; this is the one place where that is turned into
  // a result, and nothing else in the program throws or catches.
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    print_lines(out, app.help());
    return CommandKind::done;
  } catch (const CLI::CallForAllHelp&) {
    print_lines(out, app.help("", CLI::AppFormatMode::All));
    return CommandKind::done;
  } catch (const CLI::CallForVersion& e) {
    print_lines(out, e.what());
    return CommandKind::done;
  } catch (const CLI::ParseError& e) {
    message = one_line(e.what());
    return CommandKind::usage_error;
  }

  // Reached when the parse succeeded without analyse, as with top-level options alone.
  if (!cmd->parsed()) {
    message = "give a command: analyse FILE... (see varnelo --help)";
    return CommandKind::usage_error;
  }

  options.files = raw.files;
  // Safe because FILE is required; this first file is the one checked for readability below when
  // it is alone.
  options.file = raw.files.front();
  // The layout is parsed before take_answers, which checks the reader's answers against it.
  const std::optional<std::int32_t> layout = parse_layout(raw.layout);
  if (layout) options.layout = *layout;
  if (!layout) {
    message = "--layout: " + raw.layout + " is not auto, 1..7, heidelberg nor csv";
    return CommandKind::usage_error;
  }
  options.jobs = raw.jobs;
  options.peaksPath = raw.peaks;
  options.summaryPath = raw.summary;
  options.spectraPath = raw.spectra;
  options.signalsPath = raw.signals;
  options.reportPath = raw.report;
  // References into `options`, which is why the paths are copied there first.
  const TableDestination tables[] = {{"--peaks", options.peaksPath},
                                     {"--summary", options.summaryPath},
                                     {"--spectra", options.spectraPath},
                                     {"--signals", options.signalsPath},
                                     {"--report", options.reportPath}};
  // The exports are checked only when the paths pass, so the message is always the first problem.
  message = check_table_paths(*cmd, tables);
  if (message.empty()) message = check_exports(raw, *cmd, options.exports);
  if (!message.empty()) return CommandKind::usage_error;
  options.plotsDir = raw.plots;
  options.plotFormat = raw.plotFormat;
  options.dataDir = raw.data;
  // The file format needs --plots alone, unlike the size and axes below, which the report's
  // drawings also use.
  if (cmd->count("--plot-format") > 0 && raw.plots.empty()) {
    message = "--plot-format needs --plots DIR";
    return CommandKind::usage_error;
  }
  // Size and power axis serve the drawings of --plots and the report's.
  for (const char* flag : {"--plot-size", "--power-axis", "--plot-band", "--frequency-axis"}) {
    if (cmd->count(flag) > 0 && raw.plots.empty() && options.reportPath.empty()) {
      message = std::string(flag) + " needs --plots DIR or --report FILE";
      return CommandKind::usage_error;
    }
  }
  // Runs even without --plot-size, on the default "1000x650".
  if (!parse_plot_size(raw.plotSize, options.plotWidth, options.plotHeight)) {
    message = "--plot-size: " + raw.plotSize + " is not WIDTHxHEIGHT in pixels, each side from " +
              std::to_string(kFigureSideMin) + " to " + std::to_string(kFigureSideMax);
    return CommandKind::usage_error;
  }
  // Anything but linear keeps the log axis; IsMember limits the text to log or linear.
  options.linearPowerAxis = raw.powerAxis == "linear";
  options.frequencyAxis = raw.frequencyAxis;
  if (cmd->count("--plot-band") > 0 && !parse_plot_band(raw.plotBand, options.plotBandLow, options.plotBandHigh)) {
    message = "--plot-band: " + raw.plotBand +
              " is not FMIN:FMAX, each a frequency (0 or more) or a period in years such as 50y, FMIN < FMAX";
    return CommandKind::usage_error;
  }
  // With several files, one that cannot be read is reported when its turn
  // comes and the others are analysed.
  if (raw.files.size() == 1 && access(options.file.c_str(), R_OK) != 0) {
    message = "cannot read the data file " + options.file;
    return CommandKind::usage_error;
  }
  message = check_chronology(raw, *cmd, options);
  if (!message.empty()) return CommandKind::usage_error;
  // Each check runs only when the ones before it found nothing, so message holds the first
  // problem.
  message = take_answers(options.layout, raw, *cmd, options.answers);
  if (message.empty()) message = check_settings(raw, *cmd, options.settings);
  // parse_series_list writes its own message, so the function returns directly on failure.
  if (message.empty() && !parse_series_list(raw.series, options.series, message)) return CommandKind::usage_error;
  if (message.empty() && cmd->count("--shard") > 0 && !parse_shard(raw.shard, options.shard, options.shards)) {
    message = "--shard: " + raw.shard + " is not I/N with 1 <= I <= N";
  }
  // A chronology averages every series of its file, which a shard holds
  // only in part.
  if (message.empty() && options.shards > 1 && options.chronology) {
    message = "--shard cannot be used with --chronology: a chronology needs every series of its file";
  }
  // An empty message after every check means `options` is complete for the analysis.
  return message.empty() ? CommandKind::analyse : CommandKind::usage_error;
}

}  // namespace varnelo::batch
