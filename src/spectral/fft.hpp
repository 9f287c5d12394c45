// The program's discrete Fourier transform: complex, power-of-two length,
// in place on the session's transform buffer, planned once per length.
#pragma once

#include <cstdint>

#include "records/spectral_records.hpp"

namespace varnelo {

// fft2: X(k) = sum over m = 0..n-1 of x(m) exp(+2 pi i m k / n), k = 0..n-1,
// with the positive sign in the exponent and no scaling (no division by n).
// In: x(m) = work.re(m + 1) + i work.im(m + 1), m = 0..n-1; the caller fills
// the tail beyond its data with zeros. Out: X(k) in the same place (k + 1).
// n must be a power of two, 1 <= n <= transformCapacity. The plan for n is
// made on the first call with that length, kept in `work` and reused
// afterwards; no call allocates after that. `work` releases its plans when
// it goes, on the thread that destroys it. FFTW's planner, which makes and
// destroys plans, is not thread-safe: plans are made and released on one
// thread at a time, while made plans may run on any. Returns false, leaving
// the buffer as it was, when n is not such a power of two or no plan could
// be made.
bool fft2(FourierWork& work, std::int32_t n);

// Releases every plan of `work` now; later calls plan again.
void destroy_fft_plans(FourierWork& work);

// log2(n) when n is a power of two in 1..transformCapacity, else -1.
std::int32_t transform_exponent(std::int32_t n);

}  // namespace varnelo
