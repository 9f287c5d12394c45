// Throughput of the formatted-record engine on the work the program does
// most: listing a series (list-directed pairs of reals), decoding decade
// lines of ring widths, and reading list-directed values from a file.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "formatted_io/formatted_io.hpp"

namespace {

using namespace varnelo::fio;

// A unit that throws its records away, so only the editing is measured.
class NullUnit final : public Unit {
 public:
  bool read_record(std::string&) override { return false; }
  bool write_record(std::string_view r, bool) override {
    bytes += r.size();
    return true;
  }
  std::string describe() const override { return "null"; }
  std::size_t bytes = 0;
};

void ListPairsOfReals(benchmark::State& state) {
  NullUnit sink;
  float x = 1901.0f;
  for (auto _ : state) {
    write_list(sink, {x, 0.356f * x});
    x += 1.0f / 12.0f;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(ListPairsOfReals);

void FormattedFixedAndExponent(benchmark::State& state) {
  NullUnit sink;
  const Format f("(f7.4,1x,2(a,f8.6),e12.4)");
  double v = 0.001;
  for (auto _ : state) {
    write_formatted(sink, f, {v, "a", v * 3.0, "b", v * 7.0, v * 1e5});
    v += 0.0001;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(FormattedFixedAndExponent);

void DecodeDecadeLine(benchmark::State& state) {
  const Format f("(a8,i4,10i6)");
  Text<8> name;
  std::int32_t year = 0;
  std::int32_t values[10];
  const In targets[] = {In(name), In(year), In::ints(values)};
  for (auto _ : state) {
    InternalUnit line(std::string_view("HBM01A  1940   176   198   164   188   214   148   188    66   150    88"));
    benchmark::DoNotOptimize(read_formatted(line, f, InList(targets), Handles::both));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(DecodeDecadeLine);

// Reads a whole real ring-width file record by record (about 3000 lines).
void ReadRealFileRecords(benchmark::State& state) {
  const std::string path = std::string(VARNELO_TEST_DATA) + "/nm580.rwl";
  Text<80> line;
  std::int64_t total = 0;
  for (auto _ : state) {
    FileUnit file;
    if (!file.open_read(path)) {
      state.SkipWithError("nm580.rwl not found");
      break;
    }
    std::int64_t lines = 0;
    while (read_formatted(file, "(a)", {In(line)}, Handles::both) == Outcome::ok) ++lines;
    benchmark::DoNotOptimize(lines);
    total += lines;
  }
  state.SetItemsProcessed(total);
}
BENCHMARK(ReadRealFileRecords);

}  // namespace
