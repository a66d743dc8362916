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
#include "../../host/tests/grid_interp_branching.h"

namespace {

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
