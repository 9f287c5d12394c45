// Helpers shared by the two tridiagonal eigen-solvers (bisection + inverse
// iteration on LAPACK, and the persymmetric one).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "numeric/tridiagonal.hpp"

namespace varnelo::tridiagonal_detail {

// Work space of each solver, in doubles and 32-bit integers.
std::size_t lapack_work_size(std::int32_t n, std::int32_t k);
std::size_t lapack_iwork_size(std::int32_t n, std::int32_t k);
std::size_t persymmetric_work_size(std::int32_t n, std::int32_t k);
std::size_t persymmetric_iwork_size(std::int32_t n, std::int32_t k);

// The argument dstebz refuses for order n and the k smallest eigenvalues
// (3 for N, 7 for IU), or 0 when it accepts both.
std::int32_t refused_order_or_count(std::int32_t n, std::int32_t k);

// badArgument when a span is shorter than order n and count k need, with
// detail = minus the span's position in the solvers' argument list (-2 d,
// -3 e, -5 w, -6 z, -7 work, -8 iwork); ok otherwise.
EigenReport check_spans(std::int32_t n, std::span<const double> d, std::span<const double> e, std::int32_t k,
                        std::span<double> w, std::span<double> z, std::span<double> work,
                        std::span<std::int32_t> iwork);

// Sorts w(1..k) ascending and moves the columns of z (stride n) with their
// values; perm(r) receives the position that pair r held before (k slots).
void sort_pairs(std::int32_t n, std::int32_t k, std::span<double> w, std::span<double> z,
                std::span<std::int32_t> perm);

}  // namespace varnelo::tridiagonal_detail
