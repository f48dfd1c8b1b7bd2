#pragma once

#include <benchmark/benchmark.h>

// A run's simulated time beside the least that the cable's cost model
// allows, and the ratio of the two.
inline void ReportAgainstLimit(benchmark::State& state, double simulated_s, double limit_s) {
  state.counters["simulated_s"] = simulated_s;
  state.counters["limit_s"] = limit_s;
  state.counters["ratio"] = simulated_s / limit_s;
}
