// The kernels behind the R layer's internal routines: the cardioid and wrapped Cauchy closed
// forms and A1/A1inv against the mpmath references of the R tests (tests/testthat/ref, made by
// gen_circular_pqr.py and gen_a1.py there), the guided table search against grid_interp bit for
// bit, and Best and Fisher's sampler against the law's moments.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "a1.h"
#include "circular_pqr.h"
#include "grid_interp.h"
#include "numerics.h"
#include "vm_random.h"

namespace {

using ormathic::CircLawKind;

std::vector<std::vector<std::string>> read_ref(const std::string& name) {
  std::ifstream in(std::string(ORMATHIC_HOST_DATA_DIR) + "/../../tests/testthat/ref/" + name);
  std::vector<std::vector<std::string>> rows;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::stringstream ss(line);
    std::vector<std::string> f;
    std::string cell;
    while (std::getline(ss, cell, '\t')) f.push_back(cell);
    rows.push_back(f);
  }
  return rows;
}

double num(const std::string& s) { return std::strtod(s.c_str(), nullptr); }

bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(CircularPqr, BothTailsAgainstMpmath) {
  const auto rows = read_ref("circular_pqr.tsv");
  int n = 0;
  for (const auto& r : rows) {
    if (r[1] != "p") continue;
    const CircLawKind law = r[0] == "card" ? CircLawKind::kCardioid : CircLawKind::kWrappedCauchy;
    const double rho = num(r[2]), mu = num(r[3]), x = num(r[4]);
    // The double pi is the cut of the circle (as in pvm), not the angle short of pi the
    // references take it for.
    if (x - mu == M_PI) continue;
    const double lower = num(r[5]), upper = num(r[6]);
    // theta - mu is formed exactly, so the closed forms keep a few ulps: 1e-14 as in R.
    EXPECT_NEAR(ormathic::circ_cdf(law, x, mu, rho, true, false) / lower, 1.0, 1e-14) << r[4];
    EXPECT_NEAR(ormathic::circ_cdf(law, x, mu, rho, false, false) / upper, 1.0, 1e-14) << r[4];
    const double ll = ormathic::circ_cdf(law, x, mu, rho, true, true);
    EXPECT_LE(std::fabs(ll - std::log(lower)) / std::fmax(1.0, std::fabs(std::log(lower))), 1e-14);
    ++n;
  }
  EXPECT_GT(n, 300);
}

TEST(CircularPqr, QuantilesAgainstMpmath) {
  const auto rows = read_ref("circular_pqr.tsv");
  int n = 0;
  for (const auto& r : rows) {
    if (r[1] != "q") continue;
    const CircLawKind law = r[0] == "card" ? CircLawKind::kCardioid : CircLawKind::kWrappedCauchy;
    const double rho = num(r[2]), p = num(r[4]), want = num(r[5]);
    const double ulp = std::ldexp(1.0, std::ilogb(std::fmax(std::fabs(want), 0x1p-1000)) - 52);
    // Within 2 ulps of the exact quantile, as the R tests hold it.
    EXPECT_LE(std::fabs(ormathic::circ_quantile(law, p, 0.0, rho, true, false) - want), 2 * ulp)
        << r[0] << " " << r[4];
    EXPECT_LE(std::fabs(ormathic::circ_quantile(law, p, 0.0, rho, false, false) + want), 2 * ulp);
    ++n;
  }
  EXPECT_GT(n, 100);
}

TEST(CircularPqr, CutOfTheCircleAndReduction) {
  // The double pi reduces to the lower end -pi; whole turns come off exactly.
  const ormathic::AngleDD at_pi = ormathic::angle_diff(M_PI, 0.0);
  EXPECT_EQ(at_pi.hi, -M_PI);
  EXPECT_EQ(at_pi.lo, 0.0);
  const ormathic::AngleDD turns = ormathic::angle_diff(0.3 + 2 * M_PI * 1000, 0.0);
  EXPECT_NEAR(turns.hi + turns.lo, 0.3, 1e-12);
  EXPECT_TRUE(std::isnan(ormathic::angle_diff(INFINITY, 0.0).hi));
  EXPECT_EQ(ormathic::circ_cdf(CircLawKind::kCardioid, 1.0, 1.0, 0.3, true, false), 0.5);
}

TEST(A1, AgainstMpmath) {
  const auto rows = read_ref("a1.tsv");
  int n = 0;
  for (const auto& r : rows) {
    const double arg = num(r[1]), want = num(r[2]);
    if (r[0] == "a1inv") {
      // kappa is well conditioned in r below 1/2 and in 1 - r above: 1e-14 as in R.
      EXPECT_LE(std::fabs(ormathic::a1inv(arg) - want) / want, 1e-14) << r[1];
    } else {
      // Two Chebyshev series good to a few ulps each.
      EXPECT_LE(std::fabs(ormathic::a1(arg) - want) / want, 1e-15) << r[1];
    }
    ++n;
  }
  EXPECT_GT(n, 50);
  EXPECT_EQ(ormathic::a1inv(1.0), INFINITY);
  EXPECT_EQ(ormathic::a1(INFINITY), 1.0);
  EXPECT_TRUE(std::isnan(ormathic::a1inv(1.5)));
  // A' at large kappa, where 1 - A^2 - A/kappa cancels: A' ~ 1/(2 kappa^2).
  EXPECT_NEAR(ormathic::a1_deriv(1e6) * 2e12, 1.0, 1e-5);
}

// A table shaped like the package's, with logits rising through many orders near the ends.
struct Table {
  std::vector<double> angle, logit;
};
Table table(int m) {
  Table t;
  for (int i = 0; i < m; ++i) {
    const double a = -M_PI + 2 * M_PI * i / (m - 1);
    t.angle.push_back(a);
    t.logit.push_back(3 * std::sinh(2 * a));
  }
  return t;
}

TEST(GuidedTable, SameDrawsAsTheBinarySearch) {
  std::mt19937_64 gen(7);
  std::uniform_real_distribution<double> unif(0.0, 1.0);
  for (int m : {2, 3, 17, 1000, 20000}) {
    Table t = table(m);
    std::vector<int> guide(m);
    ASSERT_TRUE(ormathic::grid_sorted(t.logit.data(), m));
    ormathic::build_guide(t.logit.data(), m, guide.data(), m);
    const ormathic::GuidedGrid g{t.angle.data(), t.logit.data(), m, t.logit[0], t.logit[m - 1],
                                 guide.data(), m};
    for (int i = 0; i < 200000; ++i) {
      // Uniforms, and exact node logits (hits) every so often.
      const double u = unif(gen);
      double z = std::log(u / (1 - u));
      if (i % 97 == 0) z = t.logit[i % m];
      const double want = ormathic::grid_interp(ormathic::clamp_logit(z, g.logit_lo, g.logit_hi),
                                                t.logit.data(), t.angle.data(), m);
      ASSERT_TRUE(same_bits(ormathic::guided_angle(g, u, z), want)) << m << " " << z;
    }
  }
  std::vector<double> unsorted = {0.0, 1.0, 0.5};
  EXPECT_FALSE(ormathic::grid_sorted(unsorted.data(), 3));
}

TEST(BestFisher, MomentsOfTheLaw) {
  // E (1 - cos theta) = 1 - A(kappa) and E sin(theta) = 0, within 6 standard errors of the
  // sample means over 4e5 draws. For kappa >= 1 the mean of kappa (1 - cos theta) = 1/2 + ...,
  // formed as (kappa s)(2 s), s = sin(theta/2), so that neither the tiny angles of large kappa
  // nor their squares underflow.
  std::mt19937_64 gen(11);
  std::uniform_real_distribution<double> unif(0.0, 1.0);
  auto u = [&] {
    double v;
    do v = unif(gen); while (v == 0.0);
    return v;
  };
  const int n = 400000;
  for (double k : {1e-300, 1e-3, 0.5, 2.0, 30.0, 1e4, 1e12, 1e200, 1.7e308}) {
    const ormathic::BestFisher bf = ormathic::best_fisher_setup(k);
    double sc = 0, ss = 0, sc2 = 0;
    for (int i = 0; i < n; ++i) {
      const double th = ormathic::best_fisher_draw(bf, u);
      ASSERT_LE(std::fabs(th), M_PI);
      const double s = std::sin(th / 2);
      const double t = k < 1 ? 2 * s * s : (k * s) * (2 * s);
      sc += t;
      sc2 += t * t;
      ss += std::sin(th);
    }
    const double mean = sc / n;
    const double sd = std::sqrt(std::fmax(sc2 / n - mean * mean, 0.0) / n);
    const double want = k > 1e6 ? 0.5 : (k < 1 ? 1 : k) * (1 - ormathic::a1(k));
    EXPECT_LE(std::fabs(mean - want), 6 * sd) << k;
    EXPECT_LE(std::fabs(ss / n), 6 / std::sqrt(double(n))) << k;
  }
}

}  // namespace
