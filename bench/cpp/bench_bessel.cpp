// bessel_i beside GSL's gsl_sf_bessel_Inu_scaled, one (x, nu) point per benchmark, and beside
// the floor of each region: the extended-precision calls that region makes by construction
// (its logarithms, log-gamma or Debye exponent, and the final expl), with the arithmetic and
// the iterations taken out. Our cost over that floor is the series, fraction or recurrence work.
//
// Compiled with R's default flags (-O2, no -march) from src/bessel_i.cpp directly.
#include <benchmark/benchmark.h>
#include <gsl/gsl_errno.h>
#include <gsl/gsl_sf_bessel.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "bessel_i.h"

// The same source built with ORMATHIC_FORCE_DOUBLE_DOUBLE and renamed (bench/run.sh): the
// double-double path of platforms without an extended long double, timed beside the x87 one.
extern "C" int bessel_i_dd(double x, double nu, int expon_scaled, double* out);

namespace {

struct Point {
  double x;
  double nu;
};

const std::vector<Point>& points() {
  static const std::vector<Point> pts = [] {
    std::vector<Point> v;
    for (double nu : {0.0, 2.5, 100.0, 1e4, 1e6})
      for (double x : {1.0, 100.0, 1e4}) v.push_back({x, nu});
    // At large orders those x underflow; these keep the value representable: x = c*nu puts
    // nu*eta - x near 0, x = nu^2/1000 makes the scaled value about exp(-500).
    for (double nu : {100.0, 1e4, 1e6}) {
      v.push_back({0.6627434193491817 * nu, nu});
      v.push_back({nu * nu / 1000, nu});
    }
    return v;
  }();
  return pts;
}

char region(double x, double nu) {
  if (x / std::sqrt(nu + 1) < 3.1622776601683795) return 'A';
  if (std::hypot(x, nu) > 287.35028436719944) return 'B';
  return 'C';
}

void ours(benchmark::State& st, Point p) {
  double out = 0;
  double x = p.x;
  for (auto _ : st) {
    benchmark::DoNotOptimize(x);
    benchmark::DoNotOptimize(bessel_i(x, p.nu, 1, &out));
    benchmark::DoNotOptimize(out);
  }
}

void dd(benchmark::State& st, Point p) {
  double out = 0;
  double x = p.x;
  for (auto _ : st) {
    benchmark::DoNotOptimize(x);
    benchmark::DoNotOptimize(bessel_i_dd(x, p.nu, 1, &out));
    benchmark::DoNotOptimize(out);
  }
}

void gsl(benchmark::State& st, Point p) {
  gsl_sf_result r;
  double x = p.x;
  for (auto _ : st) {
    benchmark::DoNotOptimize(x);
    benchmark::DoNotOptimize(gsl_sf_bessel_Inu_scaled_e(p.nu, x, &r));
    benchmark::DoNotOptimize(r.val);
  }
}

// The region's unavoidable extended-precision calls on the point's own arguments.
void floor_calls(benchmark::State& st, Point p) {
  const char reg = region(p.x, p.nu);
  long double x = p.x, nu = p.nu;
  for (auto _ : st) {
    benchmark::DoNotOptimize(x);
    benchmark::DoNotOptimize(nu);
    long double L;
    if (reg == 'A') {
      // nu = 0: logl(sum) and expl; nu < 32: logl(x) and lgammal as well; else logl(nu) for
      // Stirling's series instead of lgammal
      L = logl(x + 1) - x;
      if (nu > 0) L += logl(x) * nu - (nu < 32 ? lgammal(nu + 1) : logl(nu));
    } else if (reg == 'B') {
      // the calls of the Debye exponent as the method makes them: hypot in double, then logl(m),
      // logl(q), hypotl and asinhl (x >= nu) or hypotl, log1pl and logl (x < nu), log1pl(S)
      const double m = std::fmax(p.x, p.nu);
      const double q = std::hypot(1.0, std::fmin(p.x, p.nu) / m);
      const long double R = logl(m) + logl(q);
      long double W;
      if (x >= nu) {
        const long double tau = nu / x, sigma = hypotl(1, tau);
        W = nu * (tau / (1 + sigma) - asinhl(tau));
      } else {
        const long double z = x / nu, sigma = hypotl(1, z);
        W = nu * (1 / (sigma + z) - (log1pl(sigma) - logl(z)));
      }
      L = W - 0.5L * R + log1pl(1 / m);
    } else {
      // logl(x), logl(A), expl, and the sqrt of K0
      L = -logl(x) - logl(std::sqrt(1.5707963267948966 / (double)x) + 1);
    }
    benchmark::DoNotOptimize(static_cast<double>(expl(L)));
  }
}

}  // namespace

int main(int argc, char** argv) {
  gsl_set_error_handler_off();
  for (const Point& p : points()) {
    double v = 0;
    // Points whose scaled value underflows are not timed: every method short-cuts there.
    if (bessel_i(p.x, p.nu, 1, &v) != 0 || v == 0) continue;
    char name[96];
    std::snprintf(name, sizeof name, "x=%.17g/nu=%.17g/%c", p.x, p.nu, region(p.x, p.nu));
    benchmark::RegisterBenchmark((std::string("ours/") + name).c_str(), ours, p);
    benchmark::RegisterBenchmark((std::string("dd/") + name).c_str(), dd, p);
    benchmark::RegisterBenchmark((std::string("gsl/") + name).c_str(), gsl, p);
    benchmark::RegisterBenchmark((std::string("floor/") + name).c_str(), floor_calls, p);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
