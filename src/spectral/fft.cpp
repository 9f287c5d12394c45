// The complex power-of-two transform on FFTW: its backward transform has the
// +i exponent and no scaling, which is the program's convention.
#include "spectral/fft.hpp"

#include <fftw3.h>

#include <cstddef>

namespace varnelo {

namespace {

fftw_complex* complex_buffer(FourierWork& work) {
  // FFTW's fftw_complex is double[2], real then imaginary: the layout of the
  // interleaved buffer.
  return reinterpret_cast<fftw_complex*>(work.buffer.data());
}

// How a plan is released when its owner resets it or goes.
void release_plan(void* plan) { fftw_destroy_plan(static_cast<fftw_plan>(plan)); }

}  // namespace

std::int32_t transform_exponent(std::int32_t n) {
  for (std::int32_t b = 0; b < transformPlanSlots; ++b) {
    if (n == (std::int32_t{1} << b)) return b;
  }
  return -1;
}

bool fft2(FourierWork& work, std::int32_t n) {
  const std::int32_t b = transform_exponent(n);
  if (b < 0 || n > transformCapacity) return false;
  const auto slot = static_cast<std::size_t>(b);
  if (work.plans[slot].get() == nullptr) {
    // FFTW_ESTIMATE: the plan is chosen without trial runs, so it is made
    // quickly, does not touch the buffer and is the same on every run.
    fftw_complex* data = complex_buffer(work);
    const fftw_plan plan = fftw_plan_dft_1d(n, data, data, FFTW_BACKWARD, FFTW_ESTIMATE);
    if (plan == nullptr) return false;
    work.plans[slot].reset(plan, &release_plan);
  }
  fftw_execute(static_cast<fftw_plan>(work.plans[slot].get()));
  return true;
}

void destroy_fft_plans(FourierWork& work) {
  for (ReleasedHandle& plan : work.plans) plan.reset();
}

}  // namespace varnelo
