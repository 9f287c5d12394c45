// Records of a spectral run for the tests, allocated once per test off the
// stack.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "records/background_records.hpp"
#include "records/shared_records.hpp"
#include "records/spectral_records.hpp"

namespace varnelo::spectral_testing {

struct SpectralFixture : ::testing::Test {
  std::unique_ptr<SpectralRecords> rec = std::make_unique_for_overwrite<SpectralRecords>();
  std::unique_ptr<BackgroundWork> work = std::make_unique_for_overwrite<BackgroundWork>();
  std::unique_ptr<SpectrumResult> result = std::make_unique_for_overwrite<SpectrumResult>();
  std::unique_ptr<TimeSeries> series = std::make_unique<TimeSeries>();
};

}  // namespace varnelo::spectral_testing
