// Console lines, answers and warnings that every data-file reader uses.
#include "input/reader_support.hpp"

#include <string>

#include "records/shared_records.hpp"

namespace varnelo {

using fio::In;

void say(std::string_view line) { fio::write_list(fio::console(), {fio::Out(line)}); }

std::int32_t ask_integer(std::string_view promptFormat, std::string_view answerFormat, std::int32_t lo,
                         std::int32_t hi, std::string_view warning) {
  for (;;) {
    fio::write_formatted(fio::console(), promptFormat);
    std::int32_t answer = 0;
    fio::read_formatted(fio::console(), answerFormat, {In(answer)});
    if (answer >= lo && answer <= hi) return answer;
    say(warning);
  }
}

std::int32_t ask_lines_to_skip() {
  // "(i2)" can also give -9..-1, which are refused like 100 and above.
  return ask_integer("(/1x,'Enter number of lines to skip from top of file : ',$) ", "(i2)", 0, 99,
                     "WARNING: the number of lines to skip must be between 0 and 99");
}

void skip_lines(fio::Unit& file, std::int32_t lines) {
  for (std::int32_t i = 0; i < lines; ++i) {
    Text<1> ignored;
    if (fio::read_formatted(file, "(a)", {In(ignored)}, fio::Handles::both) != fio::Outcome::ok) return;
  }
}

void warn_too_many_series(std::int32_t kept) {
  const std::string n = std::to_string(kept);
  say("WARNING: the file holds more than " + n + " series; only the first " + n + " are kept");
}

void warn_series_too_long() {
  say("WARNING: a series holds more than " + std::to_string(seriesCapacity) +
      " values; the values beyond are skipped");
}

}  // namespace varnelo
