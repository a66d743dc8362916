// grid_interp on random grids, NaN and infinite nodes included: it reads only the m nodes it is
// given, and its answer is a grid value, a value between two neighbouring grid values, or NaN
// (for a NaN argument, or when a node that brackets the argument is NaN or infinite).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "../src/grid_interp.h"
#include "fuzz_values.h"

namespace {

// Values of moderate size, so the interpolation formula can neither overflow nor lose its
// precision to subnormals: there the property is checked strictly. Raw bit patterns are still
// fed in (mode 0 below), but only for memory safety and termination.
bool tame(double d) { return std::isnan(d) || std::isinf(d) || d == 0 || (std::fabs(d) > 1e-100 && std::fabs(d) < 1e100); }

bool same(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

bool between(double r, double a, double b) {
  const double lo = std::fmin(a, b), hi = std::fmax(a, b);
  // The formula rounds three times; allow a few units in the last place of the end values.
  const double slack = 4 * DBL_EPSILON * std::fmax(std::fabs(lo), std::fabs(hi));
  return r >= lo - slack && r <= hi + slack;
}

[[noreturn]] void fail(const char* what, double x, const double* v, const double* w, int m, double r) {
  std::fprintf(stderr, "grid_interp(%.17g, m = %d) = %.17g: %s\n", x, m, r, what);
  for (int i = 0; i < m; ++i) std::fprintf(stderr, "  v[%d] = %.17g  w[%d] = %.17g\n", i, v[i], i, w[i]);
  std::abort();
}

void check(double x, const double* v, const double* w, int m, bool strict) {
  const double r = ormathic::grid_interp(x, v, w, m);
  if (std::isnan(x)) {
    if (!std::isnan(r)) fail("NaN argument without NaN answer", x, v, w, m, r);
    return;
  }
  if (!strict) return;
  for (int i = 0; i < m; ++i)
    if (same(r, w[i])) return;
  // An empty grid, or one whose first node is NaN, has nothing below x to start from.
  if (std::isnan(r) && (m == 0 || std::isnan(v[0]))) return;
  for (int j = 0; j + 1 < m; ++j) {
    // An adjacent pair that brackets x: v[j] below it, v[j+1] above it or NaN.
    if (!(v[j] < x) || v[j + 1] <= x) continue;
    const bool bad_node = std::isnan(v[j + 1]) || std::isinf(v[j]) || std::isinf(v[j + 1]);
    const bool bad_value = !std::isfinite(w[j]) || !std::isfinite(w[j + 1]);
    if (std::isnan(r) && (bad_node || bad_value)) return;
    if (!bad_node && between(r, w[j], w[j + 1])) return;
    if (bad_value && !std::isnan(r)) return;  // an infinite end value: any answer is "between"
  }
  fail("neither a grid value nor between bracketing neighbours", x, v, w, m, r);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const int m = in.ConsumeIntegralInRange<int>(0, 64);
  const bool sorted = in.ConsumeIntegralInRange<int>(0, 7) != 0;  // mostly ascending, as R builds it
  // Exactly m doubles each, on the heap, so a read past either end is caught by ASan.
  std::unique_ptr<double[]> v(m ? new double[m] : nullptr);
  std::unique_ptr<double[]> w(m ? new double[m] : nullptr);
  const bool raw = in.ConsumeIntegralInRange<int>(0, 3) == 0;
  bool strict = true;
  for (int i = 0; i < m; ++i) {
    v[i] = fuzz::take_double(in, raw);
    w[i] = fuzz::take_double(in, raw);
    strict = strict && tame(v[i]) && tame(w[i]);
  }
  if (sorted && m > 1) {
    // Ascending order among the non-NaN nodes; NaN nodes keep their places.
    std::vector<double> vals;
    for (int i = 0; i < m; ++i)
      if (!std::isnan(v[i])) vals.push_back(v[i]);
    std::sort(vals.begin(), vals.end());
    std::size_t k = 0;
    for (int i = 0; i < m; ++i)
      if (!std::isnan(v[i])) v[i] = vals[k++];
  }
  // A non-ascending grid breaks the contract: only memory safety and termination are asked.
  bool ascending = true;
  for (int j = 0; j + 1 < m; ++j)
    if (!std::isnan(v[j]) && !std::isnan(v[j + 1]) && !(v[j] <= v[j + 1])) ascending = false;
  strict = strict && ascending;

  int queries = in.ConsumeIntegralInRange<int>(1, 8);
  while (queries-- > 0) {
    double x;
    if (m > 0 && in.ConsumeBool()) {
      // Near a node: on it, or a few ulps off, to exercise the exact-hit branch.
      x = v[in.ConsumeIntegralInRange<int>(0, m - 1)];
      const int steps = in.ConsumeIntegralInRange<int>(-2, 2);
      for (int s = 0; s < (steps < 0 ? -steps : steps); ++s) x = std::nextafter(x, steps < 0 ? -HUGE_VAL : HUGE_VAL);
    } else {
      x = fuzz::take_double(in, raw);
    }
    check(x, v.get(), w.get(), m, strict && tame(x));
  }
  return 0;
}
