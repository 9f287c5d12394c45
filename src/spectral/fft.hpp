// The program's discrete Fourier transform: complex, power-of-two length,
// in place on the caller's buffer, with one plan per length for the whole
// process, so that any thread may transform at any time.
#pragma once

#include <cstdint>
#include <span>

#include "records/spectral_records.hpp"

namespace varnelo {

// fft2: X(k) = sum over m = 0..n-1 of x(m) exp(+2 pi i m k / n), k = 0..n-1,
// with the positive sign in the exponent and no scaling (no division by n).
// In: x(m) = work.re(m + 1) + i work.im(m + 1), m = 0..n-1; the caller fills
// the tail beyond its data with zeros. Out: X(k) in the same place (k + 1).
// n must be a power of two, 1 <= n <= transformCapacity.
//
// Plans: one per length (and buffer alignment, below) for the process, made
// by the first call with that length on whichever thread makes it, under
// the one lock that guards FFTW's planner, which is not thread-safe; later
// calls only read the plan and run it on their own buffer, so calls on
// different buffers may run at once on any threads. Plans are kept until
// the process ends and never released: a thread still transforming while
// the process exits finds its plan in place, and the plans stay reachable
// (not leaked) from the cache. No other code of the program makes or
// releases FFTW plans while transforms may be planned.
//
// Alignment: a plan may use SIMD loads that need the alignment of the array
// it was made on, and runs only on arrays of that same alignment (FFTW's
// fftw_alignment_of). Plans are made on arrays from fftw_malloc (alignment
// 0); FourierWork's buffer is 64-byte aligned, so it always runs those. A
// buffer of another alignment runs a second plan of its length made with
// FFTW_UNALIGNED, which runs on any array (results may then differ from the
// aligned plan's in the last bits).
//
// Returns false, leaving the buffer as it was, when n is not such a power
// of two or no plan could be made. Each call only reads and writes the
// buffer it is given (no allocation once the plan exists).
bool fft2(FourierWork& work, std::int32_t n);

// The same transform of x(m) = values[2m] + i values[2m + 1], m = 0..n-1,
// in place; `values` must hold at least 2n doubles (else false).
bool fft2(std::span<double> values, std::int32_t n);

// Whether the process holds the plan of length n for aligned buffers (made
// by an earlier fft2 of that length); false for a length fft2 refuses.
bool fft_plan_ready(std::int32_t n);

// How many plans the process has made so far, of every length and alignment.
std::int32_t fft_plans_made();

// log2(n) when n is a power of two in 1..transformCapacity, else -1.
std::int32_t transform_exponent(std::int32_t n);

}  // namespace varnelo
