// Where pvm, qvm and rvm spend their time: the binary search of grid_interp over a table the size
// of the package's (about 1e4 nodes). The routine's search now selects its steps with masks; the
// branching search it replaced (which the predictor guesses wrong about half the time) is timed
// beside it. The benchmark checks that they agree bit for bit before timing.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "grid_interp.h"

namespace {

// The search before its steps were selected by masks: one branch per comparison, return at the
// first hit (kept as the baseline; host/tests/test_grid_interp.cpp checks the two agree).
inline double grid_interp_branching(double x, const double* v, const double* w, int m) {
  if (std::isnan(x)) return x;
  if (m < 1) return std::numeric_limits<double>::quiet_NaN();
  if (x <= v[0]) return w[0];
  if (x >= v[m - 1]) return w[m - 1];
  int lo = 0;
  int hi = m - 1;
  while (lo <= hi) {
    const int mid = lo + (hi - lo) / 2;
    if (x == v[mid]) return w[mid];
    if (x > v[mid]) {
      lo = mid + 1;
    } else {
      hi = mid - 1;
    }
  }
  if (hi < 0) return std::numeric_limits<double>::quiet_NaN();
  const int j = hi;
  const int k = lo;
  return ((w[k] - w[j]) * (x - v[j])) / (v[k] - v[j]) + w[j];
}

struct Table {
  std::vector<double> angle, logit, x;
};

const Table& table() {
  static const Table t = [] {
    Table t;
    const int m = 10659;  // the package's default table at kappa = 2
    for (int i = 0; i < m; ++i) {
      const double a = -M_PI + 2 * M_PI * i / (m - 1);
      t.angle.push_back(a);
      t.logit.push_back(3 * std::sinh(a));
    }
    std::mt19937_64 gen(7);
    std::uniform_real_distribution<double> u(-M_PI, M_PI);
    for (int i = 0; i < 100000; ++i) t.x.push_back(u(gen));
    return t;
  }();
  return t;
}

template <double (*F)(double, const double*, const double*, int)>
void search(benchmark::State& st) {
  const Table& t = table();
  const int m = static_cast<int>(t.angle.size());
  for (auto _ : st) {
    double s = 0;
    for (double x : t.x) s += F(x, t.angle.data(), t.logit.data(), m);
    benchmark::DoNotOptimize(s);
  }
  st.SetItemsProcessed(st.iterations() * t.x.size());
}

}  // namespace

int main(int argc, char** argv) {
  const Table& t = table();
  const int m = static_cast<int>(t.angle.size());
  std::size_t differ = 0;
  for (double x : t.x) {
    const double a = ormathic::grid_interp(x, t.angle.data(), t.logit.data(), m);
    const double b = grid_interp_branching(x, t.angle.data(), t.logit.data(), m);
    differ += std::memcmp(&a, &b, sizeof a) != 0;
  }
  std::printf("results that differ: %zu of %zu\n", differ, t.x.size());
  benchmark::RegisterBenchmark("grid_interp/branching (before)", search<grid_interp_branching>);
  benchmark::RegisterBenchmark("grid_interp/masked (now)", search<ormathic::grid_interp>);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
