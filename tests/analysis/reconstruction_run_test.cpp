// The reconstruction run: the marked signals, rebuilt one by one with
// recon, summed in list order; signals that cannot be rebuilt are listed.
#include "analysis/reconstruction_run.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <vector>

namespace varnelo {
namespace {

using Series = Array1<float, seriesCapacity>;

TEST(ReconstructionRun, SumsTheMarkedSignals) {
  auto spectral = std::make_unique_for_overwrite<SpectralRecords>();
  auto work = std::make_unique_for_overwrite<ReconstructionWork>();
  auto signal = std::make_unique<Series>();
  auto series = std::make_unique<TimeSeries>();
  auto reconstruction = std::make_unique<Reconstruction>();
  const std::int32_t n = 600;
  series->count = n;
  series->dt = 0.5f;
  for (std::int32_t t = 1; t <= n; ++t) {
    const double time = 0.5 * (t - 1);
    series->values[std::size_t(t)] = static_cast<float>(std::cos(2.0 * std::numbers::pi * 0.2 * time) +
                                                        0.5 * std::sin(2.0 * std::numbers::pi * 0.7 * time) +
                                                        0.001 * t);
  }
  AnalysisSettings settings;
  settings.taperCount = 3;
  settings.timeBandwidth = 2.0f;
  settings.bandwidth = 4.0f / (n * 0.5f);
  settings.constraintOption = 1;
  SignalList signals;
  signals.count = 3;
  signals.frequency[1] = 0.2f;
  signals.frequency[2] = 0.45f;
  signals.frequency[3] = 0.7f;
  signals.reconstruct[1] = 1;
  signals.reconstruct[2] = 0;
  signals.reconstruct[3] = 1;
  reconstruction->sum.fill(5.0f);
  reconstruction->signal.fill(5.0f);

  const ReconRunOutcome outcome = reconstruction_run(signals, *series, settings, *spectral, *work, *reconstruction);
  EXPECT_EQ(outcome.reconstructed, 2);
  EXPECT_EQ(outcome.failed, 0);

  // The same signals one by one, with recon itself.
  const auto one = [&](float f) {
    EXPECT_EQ(recon(series->values, 3, 2, 0.5f, n, settings.bandwidth, f, 1, *spectral, *work, *signal).status,
              ReconStatus::ok);
    return std::vector<float>(signal->data(), signal->data() + n);
  };
  const std::vector<float> first = one(0.2f);
  const std::vector<float> third = one(0.7f);
  for (std::size_t t = 1; t <= std::size_t(n); ++t) {
    EXPECT_EQ(reconstruction->sum[t], 0.0f + first[t - 1] + third[t - 1]) << t;
    EXPECT_EQ(reconstruction->signal[t], third[t - 1]) << t;
  }
  EXPECT_EQ(reconstruction->sum[std::size_t(n + 1)], 0.0f);  // cleared, not summed

  // Each signal added is handed on with its list entry, in list order.
  std::vector<std::int32_t> entries;
  std::vector<std::vector<float>> handed;
  reconstruction_run(signals, *series, settings, *spectral, *work, *reconstruction,
                     [&](std::int32_t entry, const Series& s) {
                       entries.push_back(entry);
                       handed.emplace_back(s.data(), s.data() + n);
                     });
  EXPECT_EQ(entries, (std::vector<std::int32_t>{1, 3}));
  ASSERT_EQ(handed.size(), 2u);
  EXPECT_EQ(handed[0], first);
  EXPECT_EQ(handed[1], third);

  // A signal that cannot be reconstructed adds nothing and is listed with
  // its frequency and status, in list order.
  settings.taperCount = 0;
  const ReconRunOutcome none = reconstruction_run(signals, *series, settings, *spectral, *work, *reconstruction);
  EXPECT_EQ(none.reconstructed, 0);
  ASSERT_EQ(none.failed, 2);
  EXPECT_EQ(none.failures[1].frequency, 0.2f);
  EXPECT_EQ(none.failures[1].status, ReconStatus::badArgument);
  EXPECT_EQ(none.failures[2].frequency, 0.7f);
  EXPECT_EQ(none.failures[2].status, ReconStatus::badArgument);
  for (std::size_t t = 1; t <= std::size_t(n); ++t) ASSERT_EQ(reconstruction->sum[t], 0.0f) << t;
}

}  // namespace
}  // namespace varnelo
