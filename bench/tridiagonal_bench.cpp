// Benchmarks of the tridiagonal eigen-solvers on the negated Slepian matrix:
// LAPACK bisection + inverse iteration against the persymmetric solver, at
// the lengths and taper counts of the spectral runs (p = 2, K = 3 and
// p = 4, K = 8).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "numeric/tridiagonal.hpp"

namespace {

using varnelo::EigenReport;
using varnelo::EigenStatus;

// The negated Slepian matrix of order n for time-bandwidth product p
// (W = p/n), its solver arrays and the work space, made once per case.
struct SlepianCase {
  std::int32_t n;
  std::int32_t k;
  std::vector<double> d;
  std::vector<double> e;
  std::vector<double> w;
  std::vector<double> z;
  std::vector<double> work;
  std::vector<std::int32_t> iwork;

  SlepianCase(std::int32_t order, double p, std::int32_t pairs)
      : n(order),
        k(pairs),
        d(static_cast<std::size_t>(order)),
        e(static_cast<std::size_t>(order)),
        w(static_cast<std::size_t>(pairs)),
        z(static_cast<std::size_t>(order) * static_cast<std::size_t>(pairs)),
        work(varnelo::tridiagonal_work_size(order, pairs)),
        iwork(varnelo::tridiagonal_iwork_size(order, pairs)) {
    const double c = std::cos(2.0 * std::numbers::pi * p / order);
    for (std::int32_t i = 1; i <= order; ++i) {
      const double t = i - 1;
      const double x = (order - 1) / 2.0 - t;
      d[static_cast<std::size_t>(i - 1)] = -c * x * x;
      e[static_cast<std::size_t>(i - 1)] = -t * (order - t) / 2.0;
    }
  }
};

template <bool Persymmetric>
void BM_SlepianEigenpairs(benchmark::State& state) {
  const std::int32_t n = static_cast<std::int32_t>(state.range(0));
  const std::int32_t k = static_cast<std::int32_t>(state.range(1));
  SlepianCase c(n, k <= 3 ? 2.0 : 4.0, k);
  for (auto _ : state) {
    const auto solve = Persymmetric ? &varnelo::smallest_eigenpairs_persymmetric : &varnelo::smallest_eigenpairs;
    const EigenReport report = solve(c.n, c.d, c.e, c.k, c.w, c.z, c.work, c.iwork);
    if (report.status != EigenStatus::ok) state.SkipWithError("eigen-solve failed");
    benchmark::DoNotOptimize(c.z.data());
    benchmark::ClobberMemory();
  }
}

void SlepianSizes(benchmark::internal::Benchmark* b) {
  for (const std::int64_t n : {1000, 8192, 32768}) {
    for (const std::int64_t k : {3, 8}) b->Args({n, k});
  }
  b->ArgNames({"N", "K"})->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_SlepianEigenpairs<false>)->Name("Tridiagonal/LapackBisection")->Apply(SlepianSizes);
BENCHMARK(BM_SlepianEigenpairs<true>)->Name("Tridiagonal/Persymmetric")->Apply(SlepianSizes);

}  // namespace
