// The option dialogues. Each question is a list-directed line, the answer
// prompt is "(4x,'enter Response :>> ',$)", and every answer is read
// list-directed. Answers outside a question's valid values get a one-line
// warning and the question again.
#include "dialogue/options.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <string_view>

#include "formatted_io/formatted_io.hpp"
#include "input/reader_support.hpp"

namespace varnelo {
namespace {

using fio::console;
using fio::In;
using fio::Out;


void prompt() { fio::write_formatted(console(), "(4x,'enter Response :>> ',$)"); }

std::int32_t read_int() {
  std::int32_t v = 0;
  fio::read_list(console(), {In(v)});
  return v;
}

float read_float() {
  float v = 0.0f;
  fio::read_list(console(), {In(v)});
  return v;
}

void warn_range(std::int32_t lo, std::int32_t hi) {
  fio::write_list(console(), {"WARNING: enter a value between", lo, "and", hi});
}

// Shows the question lines and reads an integer until it lies in lo..hi.
std::int32_t ask_int(std::initializer_list<std::string_view> question, std::int32_t lo, std::int32_t hi) {
  for (;;) {
    for (std::string_view line : question) say(line);
    prompt();
    const std::int32_t v = read_int();
    if (v >= lo && v <= hi) return v;
    warn_range(lo, hi);
  }
}

constexpr std::array<float, 6> kSigLevelPercent = {50.0f, 90.0f, 95.0f, 99.0f, 99.5f, 99.9f};

// Nyquist frequency 0.5/dt. A typed band limit may exceed it by the
// rounding of its printed value; such a limit is taken as the Nyquist
// frequency itself.
float nyquist(float dt) { return 0.5f / dt; }
float clamp_to_nyquist(float f, float nyq) { return (f > nyq && f <= nyq * (1.0f + 1e-5f)) ? nyq : f; }

}  // namespace

void reset_settings(AnalysisSettings& s, std::int32_t count, float dt) {
  const std::int32_t constraint = s.constraintOption;
  s = AnalysisSettings{};
  s.constraintOption = constraint;
  s.rayleighFrequency = 1.0f / (dt * static_cast<float>(count));
  s.bandwidth = static_cast<float>(s.resolution) * 2.0f * s.rayleighFrequency;
  s.fmin = 0.0f;
  s.fmax = nyquist(dt);
  s.frequencyRange = s.fmax - s.fmin;
  s.fsmooth = std::max(s.frequencyRange / 5.0f, s.bandwidth);
}

void resolution_dialogue(AnalysisSettings& s, std::int32_t count) {
  auto& c = console();
  // The tapers need a half-bandwidth W = p/N below 1/2, so p < N/2.
  for (;;) {
    say("   resolution in \"p\" multiples of Rayleigh frequency");
    prompt();
    const std::int32_t p = read_int();
    if (p >= 1 && 2 * static_cast<std::int64_t>(p) < count) {
      s.resolution = p;
      break;
    }
    fio::write_list(c, {"WARNING: the resolution must be at least 1 and below N/2 =", 0.5f * static_cast<float>(count)});
  }
  for (;;) {
    fio::write_list(c, {"   number of tapers (suggested = ", 2 * s.resolution - 1, " ) "});
    prompt();
    const std::int32_t k = read_int();
    if (k >= 1 && k <= 8) {
      s.taperCount = k;
      break;
    }
    warn_range(1, 8);
  }
  s.bandwidth = static_cast<float>(s.resolution) * 2.0f * s.rayleighFrequency;
  if (s.bandwidth > s.fsmooth) s.fsmooth = s.bandwidth;
}

void null_hypothesis_dialogue(AnalysisSettings& s) {
  auto& c = console();
  if (s.signalAssumption == 2) {
    say("   harmonic signal-only detection requires");
    say("   a \"locally-white noise\" assumption...");
    return;
  }
  s.nullHypothesis =
      ask_int({"   null hypothesis:", "   (0) red noise", "   (1) white noise", "   (2) locally-white noise"}, 0, 2);
  s.backgroundEstimation = ask_int({"   background estimation:", "   (0) raw", "   (1) robust"}, 0, 1);
  if (s.backgroundEstimation != 1) return;

  const float upper = 0.5f * s.frequencyRange;
  const float lower = s.bandwidth;
  if (lower > upper) {
    // The band is too narrow for a median window of at least one bandwidth.
    fio::write_list(c, {"   no smoothing width fits: the bandwidth", lower, " exceeds half the band", upper});
  } else {
    for (;;) {
      say("   median smoothing width");
      fio::write_list(c, {"   choose: ", lower, " < f <", upper});
      prompt();
      const float f = read_float();
      if (f >= lower && f <= upper) {
        s.fsmooth = f;
        break;
      }
      say("   your frequency width is out of bounds!");
    }
  }
  if (s.nullHypothesis == 0) {
    s.redNoiseFit = ask_int({"   red noise background fit:", "   (0) linear", "   (1) log"}, 0, 1);
  }
}

void signal_assumption_dialogue(AnalysisSettings& s) {
  s.signalAssumption = ask_int(
      {"   signal assumption", "   (0) harmonic or narrowband", "   (1) narrowband", "   (2) harmonic"}, 0, 2);
  if (s.signalAssumption == 2) {
    s.nullHypothesis = 2;
    s.showMedianBackground = 0;
    s.showConfidenceLevels = 0;
  }
}

void spectrum_dialogue(AnalysisSettings& s, float dt) {
  auto& c = console();
  s.estimateKind = ask_int({"   (0) high-resolution or (1) adaptive estimate"}, 0, 1);
  s.normalization = ask_int({"   normalization:", "   (0) none (1) N  (2) 1/dt"}, 0, 2);
  s.reshaping = ask_int({"   reshaping (yes=1)?"}, 0, 1);
  if (s.reshaping == 1) {
    const std::int32_t a = ask_int({"   sig. level for harmonic peak detection/reshaping",
                                    "   (0) 50% (1) 90% (2) 95% (3) 99% (4) 99.5% (5) 99.9%"},
                                   0, 5);
    s.sigLevelIndex = a + 1;
    s.sigLevelPercent = kSigLevelPercent[static_cast<std::size_t>(a)];
  }
  // The band must lie within 0 .. Nyquist with fmin below fmax.
  const float nyq = nyquist(dt);
  for (;;) {
    say("   fmin:");
    prompt();
    const float f = read_float();
    if (f >= 0.0f && f < nyq) {
      s.fmin = f;
      break;
    }
    fio::write_list(c, {"WARNING: fmin must be at least 0 and below the Nyquist frequency", nyq});
  }
  for (;;) {
    say("   fmax:");
    prompt();
    const float f = clamp_to_nyquist(read_float(), nyq);
    if (f > s.fmin && f <= nyq) {
      s.fmax = f;
      break;
    }
    fio::write_list(c, {"WARNING: fmax must lie above fmin and at most at the Nyquist frequency", nyq});
  }
  s.frequencyRange = s.fmax - s.fmin;
  s.fsmooth = s.frequencyRange / 5.0f;
  if (s.bandwidth > s.fsmooth) s.fsmooth = s.bandwidth;
}

void display_dialogue(AnalysisSettings& s) {
  auto& c = console();
  for (;;) {
    say("   display options (toggle)");
    fio::write_list(c, {"   (1) raw spectrum                : ", s.showRawSpectrum});
    fio::write_list(c, {"   (2) reshaped & harmonic spectra : ", s.showReshapedHarmonic});
    fio::write_list(c, {"   (3) median smoothed background  : ", s.showMedianBackground});
    fio::write_list(c, {"   (4) 50% 90% 95% 99% conf levels : ", s.showConfidenceLevels});
    fio::write_list(c, {"   (5) F-test spectrum             : ", s.showFTest});
    say("   option to change: (0=continue)");
    prompt();
    const std::int32_t a = read_int();
    if (a == 0) return;
    std::int32_t* toggles[] = {&s.showRawSpectrum, &s.showReshapedHarmonic, &s.showMedianBackground,
                               &s.showConfidenceLevels, &s.showFTest};
    if (a >= 1 && a <= 5) *toggles[a - 1] = 1 - *toggles[a - 1];
    // Some plots have no meaning under the chosen signal assumption.
    if (s.signalAssumption == 2) {
      s.showMedianBackground = 0;
      s.showConfidenceLevels = 0;
    }
    if (s.signalAssumption == 1) {
      s.showReshapedHarmonic = 0;
      s.showFTest = 0;
    }
  }
}

}  // namespace varnelo
