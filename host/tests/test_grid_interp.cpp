// grid_interp's search selects its steps with masks instead of branches; this checks it against
// the branching binary search it replaced (kept here verbatim as the reference), bit for bit,
// on more than 1e7 arguments over grids that include repeated nodes, NaN nodes and tiny grids.
// The arguments are drawn the way pvm (angles), qvm (logits of probabilities) and rvm (logits of
// uniforms, clamped to the grid) form them, plus exact node values, the ends and non-finite ones.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "grid_interp.h"
#include "grid_interp_branching.h"

namespace {

bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

struct Grid {
  std::string name;
  std::vector<double> angle, logit;
};

// A table shaped like the package's: angles over [-pi, pi], logits rising like sinh.
Grid smooth(int m) {
  Grid g{"smooth " + std::to_string(m), {}, {}};
  for (int i = 0; i < m; ++i) {
    const double a = -M_PI + 2 * M_PI * i / (m - 1);
    g.angle.push_back(a);
    g.logit.push_back(3 * std::sinh(a));
  }
  return g;
}

std::vector<Grid> grids() {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  std::vector<Grid> out;
  out.push_back(smooth(10659));  // the size of the package's table at kappa = 2
  out.push_back(smooth(257));
  // Repeated nodes: saturated logits at both ends (as a large kappa gives) and runs inside.
  Grid rep = smooth(4097);
  rep.name = "repeated nodes";
  for (int i = 0; i < 300; ++i) rep.logit[i] = rep.logit[300];
  for (int i = 3800; i < 4097; ++i) rep.logit[i] = rep.logit[3800];
  for (int i = 2000; i < 2013; ++i) rep.logit[i] = rep.logit[2000];
  for (int i = 1000; i < 1002; ++i) rep.angle[i] = rep.angle[1000];
  out.push_back(rep);
  // NaN nodes scattered inside, and a NaN first node (nothing can be bracketed).
  Grid nn = smooth(1025);
  nn.name = "NaN nodes";
  for (int i : {1, 17, 400, 511, 512, 513, 900, 1023}) {
    nn.angle[i] = nan;
    nn.logit[i] = nan;
  }
  out.push_back(nn);
  Grid first = smooth(64);
  first.name = "NaN first node";
  first.angle[0] = nan;
  first.logit[0] = nan;
  out.push_back(first);
  for (int m : {1, 2, 3}) {
    Grid tiny = smooth(m < 2 ? 2 : m);
    tiny.name = "tiny " + std::to_string(m);
    tiny.angle.resize(m);
    tiny.logit.resize(m);
    out.push_back(tiny);
  }
  return out;
}

// Searches x in v (values w) with both searches, counting the arguments and the differences.
struct Tally {
  std::uint64_t n = 0, differ = 0;
  void check(double x, const std::vector<double>& v, const std::vector<double>& w) {
    const int m = static_cast<int>(v.size());
    const double a = grid_interp_branching(x, v.data(), w.data(), m);
    const double b = ormathic::grid_interp(x, v.data(), w.data(), m);
    ++n;
    if (!same_bits(a, b)) {
      if (differ < 5) ADD_FAILURE() << "x = " << x << ": " << a << " before, " << b << " now";
      ++differ;
    }
  }
};

TEST(GridInterp, MaskedSearchEqualsBranchingSearchBitForBit) {
  std::mt19937_64 gen(20261217);
  std::uniform_real_distribution<double> unif(0.0, 1.0);
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  Tally total;
  for (const Grid& g : grids()) {
    Tally t;
    const int m = static_cast<int>(g.angle.size());
    const double lo_logit = g.logit.front();
    const double hi_logit = g.logit.back();
    // pvm: angles (differences theta - mu) over and beyond the circle.
    for (int i = 0; i < 600000; ++i) t.check(-4 + 8 * unif(gen), g.angle, g.logit);
    // qvm: logits of probabilities; rvm: logits of uniforms clamped to the grid's range.
    for (int i = 0; i < 400000; ++i) {
      const double u = unif(gen);
      const double z = std::log(u / (1 - u));
      t.check(z, g.logit, g.angle);
      t.check(ormathic::clamp_logit(z, lo_logit, hi_logit), g.logit, g.angle);
    }
    // Every node, its neighbouring doubles, the ends and the non-finite values.
    for (int j = 0; j < m; ++j) {
      for (const auto* v : {&g.angle, &g.logit}) {
        const auto* w = v == &g.angle ? &g.logit : &g.angle;
        const double x = (*v)[j];
        for (double y : {x, std::nextafter(x, -inf), std::nextafter(x, inf)}) t.check(y, *v, *w);
      }
    }
    for (double x : {-inf, inf, nan, -0.0, 0.0}) {
      t.check(x, g.angle, g.logit);
      t.check(x, g.logit, g.angle);
    }
    EXPECT_EQ(t.differ, 0u) << g.name << ": " << t.differ << " of " << t.n << " differ";
    total.n += t.n;
    total.differ += t.differ;
  }
  EXPECT_GE(total.n, 10000000u);
  EXPECT_EQ(total.differ, 0u);
  std::printf("grid_interp: %llu arguments over %zu grids, %llu differ\n",
              static_cast<unsigned long long>(total.n), grids().size(),
              static_cast<unsigned long long>(total.differ));
}

}  // namespace
