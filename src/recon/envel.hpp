// Envelope inversion: the slowly varying complex amplitude of one signal
// frequency at the knots, from the multitaper eigencoefficients, under a
// norm, slope or roughness constraint; and the phasor generator cossin.
#pragma once

#include <cstdint>
#include <span>

#include "records/recon_records.hpp"

namespace varnelo {

// cossin: C(i) + i S(i) = (c0 + i s0) e^{i theta (i - 1)}, theta = 2 pi g h,
// for i = 1..n, by the rotation recurrence
//   C(i) = cos(theta) C(i-1) - sin(theta) S(i-1),
//   S(i) = sin(theta) C(i-1) + cos(theta) S(i-1),
// from C(1) = c0, S(1) = s0; sine and cosine are evaluated once. 64-bit.
// c and s hold at least n values (c[0] is C(1)).
void cossin(std::int32_t n, std::span<double> c, std::span<double> s, double c0, double s0, double g, double h);

// How an inversion ended. Anything but ok leaves the envelope unusable.
enum class EnvelStatus : std::uint8_t {
  ok,
  tooFewKnots,   // nd < K: the problem is not underdetermined
  singular,      // a zero diagonal element of R
  noLevel,       // c2 = u^H (X^H X)^-1 u = 0: the level is undefined
};

// envel(f, o): the envelope A(1..nd) of frequency f (cycles per unit of dt)
// at the knots of work.grid, from the decimated tapers work.v(1..nd, 1..K)
// and the eigencoefficients work.er/ei(bin, 1..K). o = 0 minimum norm,
// 1 minimum slope, 2 minimum roughness (o > 2 repeats the difference
// transform o times; o < 0 acts as 0).
// Model: y(k) = 2 Y_k(i)/m = sum_j conj(X(j, k)) A(j), with
//   X(j, k) = w(j) v_k(j) e^{-i 2 pi delta (j - 1) m dt}
// and delta the offset of the nearest bin i from f. A = B + c: the level c
// by generalised least squares, B the solution of smallest norm of the
// transformed variable (A - c itself for o = 0, its differences for o > 0).
// Out: work.envelope(1..nd) = A, work.level = c, work.bin = i,
// work.delta = delta, and the intermediate tables of the record.
// Frequencies whose nearest bin lies at or beyond the last filled bin
// nfft/2 use that bin (and below bin 1, bin 1), with delta measured from it.
EnvelStatus envel(float f, std::int32_t o, ReconstructionWork& work);

}  // namespace varnelo
