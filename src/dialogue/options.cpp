// The option dialogues. Each question is a list-directed line, the answer
// prompt is "(4x,'enter Response :>> ',$)", and every answer is read
// list-directed. Answers outside a question's valid values get a one-line
// warning and the question again.
#include "dialogue/options.hpp"

#include <initializer_list>
#include <string>
#include <string_view>

#include "analysis/settings.hpp"
#include "dialogue/reader_questions.hpp"

namespace varnelo {
namespace {

using fio::In;


void prompt(fio::Unit& c) { fio::write_formatted(c, "(4x,'enter Response :>> ',$)"); }

std::int32_t read_int(fio::Unit& c) {
  std::int32_t v = 0;
  fio::read_list(c, {In(v)});
  return v;
}

float read_float(fio::Unit& c) {
  float v = 0.0f;
  fio::read_list(c, {In(v)});
  return v;
}

void warn_range(fio::Unit& c, std::int32_t lo, std::int32_t hi) {
  fio::write_list(c, {"WARNING: enter a value between", lo, "and", hi});
}

// Shows the question lines and reads an integer until it lies in lo..hi.
std::int32_t ask_int(fio::Unit& c, std::initializer_list<std::string_view> question, std::int32_t lo,
                     std::int32_t hi) {
  for (;;) {
    for (std::string_view line : question) say(c, line);
    prompt(c);
    const std::int32_t v = read_int(c);
    if (v >= lo && v <= hi) return v;
    warn_range(c, lo, hi);
  }
}

// The answer to one of the numbered choices, as its enum.
template <class E>
E ask_choice(fio::Unit& c, std::initializer_list<std::string_view> question, std::int32_t lo, std::int32_t hi) {
  E e{};
  from_code(ask_int(c, question, lo, hi), e);
  return e;
}

}  // namespace

void resolution_dialogue(fio::Unit& c, AnalysisSettings& s, std::int32_t count) {
  // A series of fewer than 3 values takes no resolution at all (p >= 1 and
  // p < N/2): asking would never end.
  if (check_resolution(1, count) != SettingRefusal::none) {
    const std::string line = "WARNING: no resolution fits a series of " + std::to_string(count) +
                             " values; choose another series with option 7";
    say(c, line);
    return;
  }
  // p and K are set together once both are chosen, so that the whole
  // number and the real p the analysis reads never differ.
  std::int32_t p = 0;
  for (;;) {
    say(c, "   resolution in \"p\" multiples of Rayleigh frequency");
    prompt(c);
    p = read_int(c);
    if (check_resolution(p, count) == SettingRefusal::none) break;
    fio::write_list(c, {"WARNING: the resolution must be at least 1 and below N/2 =", 0.5f * static_cast<float>(count)});
  }
  for (;;) {
    fio::write_list(c, {"   number of tapers (suggested = ", 2 * p - 1, " ) "});
    prompt(c);
    const std::int32_t k = read_int(c);
    if (check_tapers(k) == SettingRefusal::none) {
      set_resolution(s, p, k);
      break;
    }
    warn_range(c, 1, 8);
  }
}

void null_hypothesis_dialogue(fio::Unit& c, AnalysisSettings& s) {
  if (s.signalAssumption == SignalAssumption::harmonic) {
    say(c, "   harmonic signal-only detection requires");
    say(c, "   a \"locally-white noise\" assumption...");
    return;
  }
  s.nullHypothesis = ask_choice<NullHypothesis>(c, 
      {"   null hypothesis:", "   (0) red noise", "   (1) white noise", "   (2) locally-white noise"}, 0, 2);
  s.backgroundEstimation =
      ask_choice<BackgroundEstimation>(c, {"   background estimation:", "   (0) raw", "   (1) robust"}, 0, 1);
  if (s.backgroundEstimation != BackgroundEstimation::robust) return;

  const SmoothingRange range = smoothing_range(s);
  const float upper = range.upper;
  const float lower = range.lower;
  if (lower > upper) {
    // The band is too narrow for a median window of at least one bandwidth.
    fio::write_list(c, {"   no smoothing width fits: the bandwidth", lower, " exceeds half the band", upper});
  } else {
    for (;;) {
      say(c, "   median smoothing width");
      fio::write_list(c, {"   choose: ", lower, " < f <", upper});
      prompt(c);
      const float f = read_float(c);
      if (check_fsmooth(f, s) == SettingRefusal::none) {
        s.fsmooth = f;
        break;
      }
      say(c, "   your frequency width is out of bounds!");
    }
  }
  if (s.nullHypothesis == NullHypothesis::red) {
    s.redNoiseFit = ask_choice<FitKind>(c, {"   red noise background fit:", "   (0) linear", "   (1) log"}, 0, 1);
  }
}

void signal_assumption_dialogue(fio::Unit& c, AnalysisSettings& s) {
  set_signal_assumption(s, ask_choice<SignalAssumption>(c, {"   signal assumption", "   (0) harmonic or narrowband",
                                                          "   (1) narrowband", "   (2) harmonic"},
                                                         0, 2));
}

void spectrum_dialogue(fio::Unit& c, AnalysisSettings& s, float dt) {
  s.estimateKind = ask_choice<EstimateKind>(c, {"   (0) high-resolution or (1) adaptive estimate"}, 0, 1);
  s.normalization = ask_choice<Normalisation>(c, {"   normalization:", "   (0) none (1) N  (2) 1/dt"}, 0, 2);
  const bool reshaping = ask_int(c, {"   reshaping (yes=1)?"}, 0, 1) == 1;
  ReshapingLevel level = s.reshapingLevel;
  if (reshaping) {
    // The answers 0..5 name the levels 1..6.
    const std::int32_t a = ask_int(c, {"   sig. level for harmonic peak detection/reshaping",
                                    "   (0) 50% (1) 90% (2) 95% (3) 99% (4) 99.5% (5) 99.9%"},
                                   0, 5);
    from_code(a + 1, level);
  }
  set_reshaping(s, reshaping, level);
  // The band must lie within 0 .. Nyquist with fmin below fmax.
  const float nyq = nyquist(dt);
  for (;;) {
    say(c, "   fmin:");
    prompt(c);
    const float f = read_float(c);
    if (check_fmin(f, dt) == SettingRefusal::none) {
      s.fmin = f;
      break;
    }
    fio::write_list(c, {"WARNING: fmin must be at least 0 and below the Nyquist frequency", nyq});
  }
  for (;;) {
    say(c, "   fmax:");
    prompt(c);
    const float f = clamp_to_nyquist(read_float(c), nyq);
    if (check_fmax(f, s.fmin, dt) == SettingRefusal::none) {
      s.fmax = f;
      break;
    }
    fio::write_list(c, {"WARNING: fmax must lie above fmin and at most at the Nyquist frequency", nyq});
  }
  set_band(s, s.fmin, s.fmax);
}

void display_dialogue(fio::Unit& c, AnalysisSettings& s) {
  for (;;) {
    say(c, "   display options (toggle)");
    fio::write_list(c, {"   (1) raw spectrum                : ", s.showRawSpectrum});
    fio::write_list(c, {"   (2) reshaped & harmonic spectra : ", s.showReshapedHarmonic});
    fio::write_list(c, {"   (3) median smoothed background  : ", s.showMedianBackground});
    fio::write_list(c, {"   (4) 50% 90% 95% 99% conf levels : ", s.showConfidenceLevels});
    fio::write_list(c, {"   (5) F-test spectrum             : ", s.showFTest});
    say(c, "   option to change: (0=continue)");
    prompt(c);
    const std::int32_t a = read_int(c);
    if (a == 0) return;
    std::int32_t* toggles[] = {&s.showRawSpectrum, &s.showReshapedHarmonic, &s.showMedianBackground,
                               &s.showConfidenceLevels, &s.showFTest};
    if (a >= 1 && a <= 5) *toggles[a - 1] = 1 - *toggles[a - 1];
    // Some plots have no meaning under the chosen signal assumption.
    restrict_displays(s);
  }
}

}  // namespace varnelo
