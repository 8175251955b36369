// One `#[derive(ULE)]` expansion, whole through the C ABI and stage by
// stage, for structs of 1 to 512 fields (4 is the size of the structs
// scripts/bench.sh compiles). Each benchmark reports
// `per_field`, its time divided by the number of fields: flat across sizes
// means the stage scales linearly.
//
// Inputs are prepared outside the timed loop: the item's wire as the bridge
// sends it, and for the reader the tokens decoded from it.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "entry/c_api.h"
#include "source/entry/wire.hpp"
#include "source/syntax/tokens/lexer.hpp"
#include "struct_source.hpp"
#include "syntax/reader.hpp"
#include "syntax/tokens.hpp"

namespace kestvec::bench {
namespace {

constexpr std::string_view kUle = "ULE";

// Everything each stage reads, computed once per struct size.
struct Fixture {
  std::vector<std::uint8_t> wire;  // the encoded item, as the bridge sends it
};

// Builds the fixture, or reports why it cannot and returns false.
bool prepare(benchmark::State& state, Fixture& fixture) {
  const int fields = static_cast<int>(state.range(0));
  auto lexed = lex(struct_source(fields));
  if (!lexed) {
    state.SkipWithError("the generated struct does not lex");
    return false;
  }
  fixture.wire = encode_tokens(*lexed);
  return true;
}

void report(benchmark::State& state) {
  const auto fields = static_cast<double>(state.range(0));
  state.counters["per_field"] = benchmark::Counter(
      fields, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

long minor_page_faults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

// Also counts the page faults per call: a call that keeps getting fresh pages
// from the kernel pays for them on top of its own work, and the timing alone
// does not show why.
void BM_Expand(benchmark::State& state) {
  Fixture fixture;
  if (!prepare(state, fixture))
    return;
  const long faults_before = minor_page_faults();
  for (auto _ : state) {
    std::uint8_t* out = nullptr;
    std::size_t out_len = 0;
    const std::int32_t status =
        kestvec_derive_expand(kUle.data(), kUle.size(), nullptr, 0, fixture.wire.data(),
                              fixture.wire.size(), &out, &out_len);
    benchmark::DoNotOptimize(status);
    benchmark::DoNotOptimize(out);
    kestvec_derive_free(out, out_len);
  }
  state.counters["page_faults"] = benchmark::Counter(
      static_cast<double>(minor_page_faults() - faults_before), benchmark::Counter::kAvgIterations);
  report(state);
}

void BM_Decode(benchmark::State& state) {
  Fixture fixture;
  if (!prepare(state, fixture))
    return;
  for (auto _ : state) {
    plain::Array<plain::Token> tokens;
    plain::Failure failure;
    benchmark::DoNotOptimize(
        plain::decode(fixture.wire.data(), fixture.wire.size(), tokens, failure));
  }
  report(state);
}

void BM_Read(benchmark::State& state) {
  Fixture fixture;
  if (!prepare(state, fixture))
    return;
  plain::Array<plain::Token> tokens;
  plain::Failure failure;
  if (!plain::decode(fixture.wire.data(), fixture.wire.size(), tokens, failure)) {
    state.SkipWithError("the encoded struct does not decode");
    return;
  }
  for (auto _ : state) {
    plain::Reader reader(tokens);
    plain::Item item;
    benchmark::DoNotOptimize(reader.read_item(item));
  }
  report(state);
}

void field_counts(benchmark::internal::Benchmark* bench) {
  for (const int fields : {1, 4, 8, 64, 512})
    bench->Arg(fields);
}

BENCHMARK(BM_Expand)->Apply(field_counts);
BENCHMARK(BM_Decode)->Apply(field_counts);
BENCHMARK(BM_Read)->Apply(field_counts);

}  // namespace
}  // namespace kestvec::bench

BENCHMARK_MAIN();
