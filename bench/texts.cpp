// SPDX-License-Identifier: MIT
// Field routine benchmarks: GetValueCount, GetValue of the last field and
// ConvTime over texts of 1,000 to 400,000 delimiters. The field walk is one
// pass over the text, so the time per byte stays flat as the text grows.
//
//   bench_texts
#include <benchmark/benchmark.h>

#include <string>

#include "hebdora/Hebdora.h"

namespace {

using hebdora::THebdora;
using vcl::Integer;
using vcl::String;

// n fields "f0" ... of a few bytes each, joined by delim.
String Fields(int n, const String& delim) {
  String text;
  for (int i = 0; i < n; ++i) {
    if (i > 0) text += delim;
    text += "f" + std::to_string(i % 1000);
  }
  return text;
}

void SetBytes(benchmark::State& state, const String& text) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(text.size()));
  state.counters["delimiters"] = static_cast<double>(state.range(0));
}

void BM_GetValueCount(benchmark::State& state) {
  const String text(static_cast<std::size_t>(state.range(0)), ':');
  for (auto _ : state) benchmark::DoNotOptimize(THebdora::GetValueCount(text, ":"));
  SetBytes(state, text);
}
BENCHMARK(BM_GetValueCount)->RangeMultiplier(20)->Range(1000, 400000);

void BM_GetValueLastField(benchmark::State& state) {
  const String text(static_cast<std::size_t>(state.range(0)), ':');
  const Integer last = static_cast<Integer>(state.range(0)) + 1;
  for (auto _ : state) benchmark::DoNotOptimize(THebdora::GetValue(text, ":", last));
  SetBytes(state, text);
}
BENCHMARK(BM_GetValueLastField)->RangeMultiplier(20)->Range(1000, 400000);

// A two-byte delimiter between short words.
void BM_GetValueWords(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const String text = Fields(n + 1, ", ");
  for (auto _ : state) benchmark::DoNotOptimize(THebdora::GetValue(text, ", ", n));
  SetBytes(state, text);
}
BENCHMARK(BM_GetValueWords)->RangeMultiplier(20)->Range(1000, 400000);

// ConvTime of a time text followed by many more colons.
void BM_ConvTime(benchmark::State& state) {
  const String text = "13:05" + String(static_cast<std::size_t>(state.range(0)), ':');
  for (auto _ : state) benchmark::DoNotOptimize(THebdora::ConvTime(text));
  SetBytes(state, text);
}
BENCHMARK(BM_ConvTime)->Arg(0)->RangeMultiplier(20)->Range(1000, 400000);

}  // namespace

BENCHMARK_MAIN();
