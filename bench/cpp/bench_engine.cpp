// Command 3 of the engine routine, per linear-predictor value, reached the way the engine reaches
// it (dlopen of the installed library, dlsym by name, a data record built by the host helper),
// for each link; beside each link the floor of the libm calls that its formula makes per value.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "ormathic_host.h"

namespace {

constexpr int kN = 4096;  // values per call, a typical block of the engine's linear predictor

std::vector<double> etas() {
  std::mt19937_64 gen(42);
  std::normal_distribution<double> norm(0.0, 0.5);
  std::vector<double> v(kN);
  for (double& e : v) e = norm(gen);
  return v;
}

void engine(benchmark::State& st, int link) {
  const auto& lib = ormathic_host::shared_library();
  if (!lib.ok()) {
    st.SkipWithError(lib.error().c_str());
    return;
  }
  ormathic_host::Record rec{{"lavm.link", {static_cast<double>(link)}}};
  std::vector<double> eta = etas(), out(kN);
  double theta = 1.0, y = 0.7;
  for (auto _ : st) {
    lib.routine()(ormathic_host::kCmdLogLik, &theta, rec.data(), nullptr, &y, kN, eta.data(),
                  out.data());
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  st.SetItemsProcessed(st.iterations() * kN);
}

// Link 0: log(m), exp and log1p(m) per value (tan and log1p(t^2) once per call).
// Link 1: the logistic's exp, then sin, log and exp of the score, and the log of the Jacobian.
// Link 2: erf, then sin, log and exp (the normal quantile once per call).
void floor_calls(benchmark::State& st, int link) {
  std::vector<double> eta = etas(), out(kN);
  const double y = 0.7, theta = 1.0;
  for (auto _ : st) {
    const double t = std::tan(0.5 * y), g = (y + M_PI) / (2 * M_PI), lt = std::log1p(t * t);
    for (int i = 0; i < kN; ++i) {
      const double e = eta[i];
      double v;
      if (link == 0) {
        const double s = t - e, m = s * s, l1 = std::log1p(m);
        v = -2 * std::exp(std::log(m) + theta - l1) + lt - l1;
      } else if (link == 1) {
        const double p = 1 / (1 + std::exp(e - g)), s = std::sin(p - 0.5);
        v = -2 * std::exp(std::log(s * s) + theta) + std::log((1 - p) * p);
      } else {
        const double p = (std::erf(0.7071067811865476 * (g - e)) + 1) * 0.5, s = std::sin(p);
        v = -2 * std::exp(std::log(s * s) + theta) + e * e;
      }
      out[i] = v;
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  st.SetItemsProcessed(st.iterations() * kN);
}

}  // namespace

int main(int argc, char** argv) {
  const char* names[] = {"tan", "logit", "probit"};
  for (int link = 0; link < 3; ++link) {
    char name[64];
    std::snprintf(name, sizeof name, "ours/link=%s", names[link]);
    benchmark::RegisterBenchmark(name, engine, link);
    std::snprintf(name, sizeof name, "floor/link=%s", names[link]);
    benchmark::RegisterBenchmark(name, floor_calls, link);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
