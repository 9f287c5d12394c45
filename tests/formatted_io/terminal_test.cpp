// Tests of the console at a terminal: an answer that cannot be read gets
// one line saying what is expected and the same question again, and the
// statement reads the next answer. Each case runs in a child process on a
// pseudo-terminal of its own, with an alarm so that a console that waits for
// more input than was typed fails the case instead of hanging the run.
// (Piped input still ends the program: see the unhandled conditions in
// units_test.cpp.)
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fio_test_support.hpp"

namespace varnelo::fio_test {
namespace {

// Seconds a case may take before its child is ended by the alarm.
constexpr unsigned kCaseSeconds = 10;

// A pseudo-terminal: what is written to the master arrives as typed lines
// on the slave, and what the program writes to the slave can be read back
// from the master. Echo and output processing are off, so the bytes read
// back are exactly the bytes the program wrote.
class PseudoTerminal {
 public:
  PseudoTerminal() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
    const char* name = ptsname(master_);
    if (name == nullptr) return;
    slave_ = open(name, O_RDWR | O_NOCTTY);
    if (slave_ < 0) return;
    termios modes{};
    tcgetattr(slave_, &modes);
    modes.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    modes.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    tcsetattr(slave_, TCSANOW, &modes);
  }
  bool ready() const { return master_ >= 0 && slave_ >= 0; }
  // Types `keys` at the terminal.
  bool type(std::string_view keys) const {
    return write(master_, keys.data(), keys.size()) == static_cast<ssize_t>(keys.size());
  }
  // The console of a program whose input and output are this terminal.
  std::FILE* input() const { return fdopen(dup(slave_), "r"); }
  std::FILE* output() const { return fdopen(dup(slave_), "w"); }
  // Everything shown on the terminal so far (waits briefly for late bytes).
  std::string shown() const {
    std::string all;
    pollfd p{master_, POLLIN, 0};
    char buffer[4096];
    while (poll(&p, 1, 200) > 0 && (p.revents & POLLIN) != 0) {
      const ssize_t n = read(master_, buffer, sizeof buffer);
      if (n <= 0) break;
      all.append(buffer, static_cast<std::size_t>(n));
    }
    return all;
  }

 private:
  int master_ = -1;
  int slave_ = -1;
};

// One dialogue step: a question and a read statement on `console`; returns
// the values read, spelled out.
using Dialogue = std::string (*)(fio::Unit& console);

struct TerminalCase {
  const char* name;
  Dialogue dialogue;
  const char* typed;
  std::string shown;   // everything the terminal shows, exactly
  const char* values;  // what the statement read
};

void PrintTo(const TerminalCase& c, std::ostream* os) { *os << c.name; }

const std::string kOption = " option (continue=0) :>> ";
const std::string kTrueFalse = " [T]rue or [F]alse : ";

std::string menu_option(fio::Unit& console) {
  fio::write_formatted(console, "(1x,'option (continue=0) :>> ',$)");
  std::int32_t option = -1;
  fio::read_list(console, {option});
  return std::to_string(option);
}

std::string yes_or_no(fio::Unit& console) {
  fio::write_formatted(console, "(1x,'[T]rue or [F]alse : ',$)");
  bool answer = false;
  fio::read_list(console, {answer});
  return answer ? "T" : "F";
}

std::string fraction(fio::Unit& console) {
  fio::write_formatted(console, "(4x,'enter Response :>> ',$)");
  float value = 0.0f;
  fio::read_list(console, {value});
  return std::to_string(value);
}

std::string two_numbers(fio::Unit& console) {
  fio::write_formatted(console, "(4x,'enter Response :>> ',$)");
  std::int32_t a = 0, b = 0;
  fio::read_list(console, {a, b});
  return std::to_string(a) + " " + std::to_string(b);
}

std::string formatted_count(fio::Unit& console) {
  fio::write_formatted(console, "(/1x,'Enter number of columns to read: ',$)");
  std::int32_t n = -1;
  fio::read_formatted(console, "(i4)", {n});
  return std::to_string(n);
}

// The question is a whole line (no `$`): that line is written again.
std::string question_line(fio::Unit& console) {
  fio::write_list(console, {"Select a series to analyse"});
  std::int32_t n = -1;
  fio::read_list(console, {n});
  return std::to_string(n);
}

// A statement that handles errors itself is not asked again.
std::string handled_error(fio::Unit& console) {
  fio::write_formatted(console, "(1x,'option (continue=0) :>> ',$)");
  std::int32_t option = -1;
  const fio::Outcome got = fio::read_list(console, {option}, Handles::error);
  return got == Outcome::error ? "error" : std::to_string(option);
}

class TerminalDeathTest : public testing::TestWithParam<TerminalCase> {};

// Runs the dialogue on a fresh pseudo-terminal in this (child) process and
// exits 0 when the terminal showed exactly `shown` and the values match.
[[noreturn]] void run_on_terminal(const TerminalCase& c) {
  alarm(kCaseSeconds);
  PseudoTerminal terminal;
  if (!terminal.ready() || !terminal.type(c.typed)) {
    std::fprintf(stderr, "no pseudo-terminal\n");
    std::exit(3);
  }
  std::FILE* in = terminal.input();
  std::FILE* out = terminal.output();
  fio::ConsoleUnit console(in, out);
  const std::string values = c.dialogue(console);
  std::fflush(out);
  const std::string shown = terminal.shown();
  const bool same = shown == c.shown && values == c.values;
  if (!same) {
    std::fprintf(stderr, "shown  [%s]\nwanted [%s]\nvalues %s, wanted %s\n", shown.c_str(),
                 c.shown.c_str(), values.c_str(), c.values);
  }
  std::exit(same ? 0 : 1);
}

TEST_P(TerminalDeathTest, AsksAgain) {
  EXPECT_EXIT(run_on_terminal(GetParam()), testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(
    Answers, TerminalDeathTest,
    testing::Values(
        TerminalCase{"letters_for_a_menu_number", menu_option, "abc\n7\n",
                     kOption + " Please type a whole number, not \"abc\".\n" + kOption, "7"},
        TerminalCase{"two_typos_in_a_row", menu_option, "a\n1.5\n4\n",
                     kOption + " Please type a whole number, not \"a\".\n" + kOption +
                         " Please type a whole number, not \"1.5\".\n" + kOption,
                     "4"},
        TerminalCase{"number_out_of_range", menu_option, "99999999999\n5\n",
                     kOption +
                         " Please type a whole number from -2147483648 to 2147483647, not "
                         "\"99999999999\".\n" +
                         kOption,
                     "5"},
        TerminalCase{"word_for_true_or_false", yes_or_no, "maybe\nt\n",
                     kTrueFalse + " Please type T or F, not \"maybe\".\n" + kTrueFalse, "T"},
        TerminalCase{"letters_for_a_real", fraction, "x1\n2.5\n",
                     "    enter Response :>>  Please type a number, not \"x1\".\n"
                     "    enter Response :>> ",
                     "2.500000"},
        // The whole statement is read again: the first value comes from the
        // new line too.
        TerminalCase{"second_value_unreadable", two_numbers, "1 x\n3 4\n",
                     "    enter Response :>>  Please type a whole number, not \"x\".\n"
                     "    enter Response :>> ",
                     "3 4"},
        TerminalCase{"formatted_field", formatted_count, "ab\n12\n",
                     "\n Enter number of columns to read:  Please type a whole number, not \"ab\".\n"
                     " Enter number of columns to read: ",
                     "12"},
        TerminalCase{"question_on_its_own_line", question_line, "?\n3\n",
                     " Select a series to analyse\n Please type a whole number, not \"?\".\n"
                     " Select a series to analyse\n",
                     "3"},
        TerminalCase{"statement_handles_the_error", handled_error, "abc\n", kOption, "error"}));

}  // namespace
}  // namespace varnelo::fio_test
