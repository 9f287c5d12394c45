// A small analysis result with hand-chosen values for the plot tests and the
// plot driver: 11 frequencies 0, 0.05, ..., 0.5 (10 of them plotted), three
// series values, and their reconstruction.
#pragma once

#include <memory>

#include "records/plot_records.hpp"
#include "records/shared_records.hpp"

namespace varnelo::testing_support {

struct PlotFixture {
  SpectrumResult spectrum;
  AnalysisSettings settings;
  TimeSeries series;
  Reconstruction reconstruction;
  float seriesMean = 0.0f;
  PlotRecords records;
};

// specraw0(i) = i, specback0(i) = 1 with conf = 1.5, 2, 3, 4;
// specresh0(i) = i/2, harmonic0(i) = 20 - i; specmed0(i) = 2 i;
// ftest(i) = i with fconf = 1, 2.5, 3.5, 7; band 0 .. 0.5 with df = 0.05.
// Series 1, 2, 6 (mean 3, dt 1), summed reconstruction 0.5, -1, 0.5.
inline std::unique_ptr<PlotFixture> make_plot_fixture() {
  // Zeroed: cases that lengthen the grid draw zeros beyond the 11 elements set here.
  auto f = std::make_unique<PlotFixture>();
  SpectrumResult& s = f->spectrum;
  s.frequencyCount = 11;
  s.frequencySpacing = 0.05f;
  s.f0 = 0.0f;
  for (std::size_t i = 1; i <= 11; ++i) {
    const auto v = static_cast<float>(i);
    s.specraw0[i] = v;
    s.specback0[i] = 1.0f;
    s.specresh0[i] = v / 2.0f;
    s.harmonic0[i] = 20.0f - v;
    s.specmed0[i] = 2.0f * v;
    s.ftest[i] = v;
  }
  s.conf[1] = 1.5f;
  s.conf[2] = 2.0f;
  s.conf[3] = 3.0f;
  s.conf[4] = 4.0f;
  s.fconf[1] = 1.0f;
  s.fconf[2] = 2.5f;
  s.fconf[3] = 3.5f;
  s.fconf[4] = 7.0f;
  f->settings.fmin = 0.0f;
  f->settings.fmax = 0.5f;
  f->series.count = 3;
  f->series.dt = 1.0f;
  f->series.title = "ABC";
  f->series.values[1] = 1.0f;
  f->series.values[2] = 2.0f;
  f->series.values[3] = 6.0f;
  f->seriesMean = 3.0f;
  f->reconstruction.sum[1] = 0.5f;
  f->reconstruction.sum[2] = -1.0f;
  f->reconstruction.sum[3] = 0.5f;
  return f;
}

}  // namespace varnelo::testing_support
