// The exact von Mises and lavm distribution functions and quantiles (src/vm_exact.cpp) against
// the mpmath references of the R tests (tests/testthat/ref/vm_exact.tsv, 40 digits, stored as
// hexadecimal doubles), through the table's exact nodes and through the table-free path, and the
// shape of the tables the builder returns.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "vm_exact.h"

namespace {

using ormathic::VmTable;
using ormathic::VmTableBuilt;

struct Row {
  bool lavm;
  double kappa, theta, mu, log_lower, log_upper;
};

std::vector<Row> read_refs() {
  std::ifstream in(ORMATHIC_REF_DIR "/vm_exact.tsv");
  std::vector<Row> rows;
  std::string line;
  std::getline(in, line);  // header
  while (std::getline(in, line)) {
    std::istringstream ls(line);
    std::string f[6];
    for (auto& x : f) std::getline(ls, x, '\t');
    rows.push_back({f[0] == "lavm", std::strtod(f[1].c_str(), nullptr), std::strtod(f[2].c_str(), nullptr),
                    std::strtod(f[3].c_str(), nullptr), std::strtod(f[4].c_str(), nullptr),
                    std::strtod(f[5].c_str(), nullptr)});
  }
  return rows;
}

// A built table and the scratch memory that holds it.
struct Table {
  std::vector<std::unique_ptr<std::vector<double>>> store;
  VmTableBuilt built;
  VmTable view;
};

double* take(void* ctx, std::size_t n) {
  auto* store = static_cast<std::vector<std::unique_ptr<std::vector<double>>>*>(ctx);
  store->push_back(std::make_unique<std::vector<double>>(n));
  return store->back()->data();
}

std::unique_ptr<Table> build(double kappa, bool fine = false) {
  auto t = std::make_unique<Table>();
  const ormathic::Scratch sc{&t->store, take};
  t->built = ormathic::vm_table_build(kappa, fine, sc);
  t->view.angle = t->built.angle;
  t->view.logit = t->built.logit;
  t->view.m = t->built.m;
  t->view.nodes.data = t->built.node_data;
  t->view.nodes.guide = t->built.guide;
  t->view.nodes.n = t->built.n;
  t->view.nodes.nguide = t->built.nguide;
  if (t->built.n > 0) ormathic::vm_nodes_index(&t->view.nodes);
  return t;
}

// The log density of the centred law at d, for the rounding allowance of reduced angles.
double log_density(double d, double kappa) {
  const double s = std::sin(d / 2);
  return -(2 * s) * (kappa * s) - std::log(2 * M_PI) - ormathic::vm_log_i0e(kappa);
}

TEST(VmExact, BothTailsMatchTheReferencesWithAndWithoutTheTable) {
  const auto rows = read_refs();
  ASSERT_GT(rows.size(), 600u);
  for (const Row& r : rows) {
    const auto t = build(r.kappa);
    const double li = ormathic::vm_log_i0e(r.kappa);
    // The reference is the law at theta - mu itself: inside [-pi, pi] read without wrapping.
    const bool wrap = std::fabs(r.theta - r.mu) > M_PI;
    for (const VmTable* tab : std::vector<const VmTable*>{&t->view, nullptr}) {
      for (const bool lower : {true, false}) {
        const double lp = lower ? r.log_lower : r.log_upper;
        const double got = ormathic::vm_law_cdf(r.theta, r.mu, r.kappa, li, tab, r.lavm, wrap, lower, true);
        const std::string what = std::string(r.lavm ? "lavm" : "vm") + " kappa " + std::to_string(r.kappa) +
                                 " theta " + std::to_string(r.theta) + (lower ? " lower" : " upper") +
                                 (tab ? " table" : " no table");
        if (lp == -INFINITY) {
          EXPECT_EQ(got, -INFINITY) << what;
          continue;
        }
        // log scale: 1e-13 max(1, |log p|) everywhere, as the R tests allow
        EXPECT_LE(std::fabs(got - lp), 1e-13 * std::fmax(1, std::fabs(lp))) << what;
        if (lp < std::log(1e-300)) continue;
        // plain: 1e-14, plus the rounding of log p where the density enters on the log scale
        // (4 eps |log p|), plus for reduced angles the rounding of the reduced angle times f / p
        double tol = 1e-14 + 4 * DBL_EPSILON * std::fabs(lp);
        if (!r.lavm && wrap) {
          double d = r.theta - r.mu;
          d -= 2 * M_PI * std::nearbyint(d / (2 * M_PI));
          tol += std::exp(log_density(lower ? d : -d, r.kappa) - lp) * 4 * DBL_EPSILON * M_PI;
        }
        const double p = ormathic::vm_law_cdf(r.theta, r.mu, r.kappa, li, tab, r.lavm, wrap, lower, false);
        EXPECT_LE(std::fabs(p - std::exp(lp)) / std::exp(lp), tol) << what;
      }
    }
  }
}

TEST(VmExact, QuantilesReturnTheAngleOfTheReferenceProbability) {
  // At each von Mises row inside the circle: the quantile of the reference log probability is
  // within 1e-13 of it in log F, or within two ulps of the angle (the change of log F over them).
  for (const Row& r : read_refs()) {
    if (r.lavm || r.mu != 0 || std::fabs(r.theta) >= 3.1415926535897 || r.log_lower < -1e300) continue;
    const auto t = build(r.kappa);
    const double li = ormathic::vm_log_i0e(r.kappa);
    for (const VmTable* tab : std::vector<const VmTable*>{&t->view, nullptr}) {
      const double x = ormathic::vm_law_quantile(r.log_lower, 0, r.kappa, li, tab, false, true, true);
      const double back = ormathic::vm_law_cdf(x, 0, r.kappa, li, tab, false, false, true, true);
      const double rho = std::exp(log_density(x, r.kappa) - back);
      const double allow = 1e-13 * std::fmax(1, std::fabs(r.log_lower)) + 2 * DBL_EPSILON * std::fabs(x) * rho;
      EXPECT_LE(std::fabs(back - r.log_lower), allow)
          << "kappa " << r.kappa << " theta " << r.theta << (tab ? " table" : " no table");
    }
  }
}

TEST(VmExact, TablesAreAscendingAntisymmetricAndFinite) {
  for (const double kappa : {0.0, 1e-6, 0.5, 2.0, 100.0, 1e4, 1e9, 1e12, 1e300, DBL_MAX}) {
    const auto t = build(kappa);
    const VmTableBuilt& b = t->built;
    ASSERT_GE(b.m, 3) << kappa;
    for (int i = 0; i < b.m; ++i) {
      EXPECT_TRUE(std::isfinite(b.logit[i])) << kappa;
      EXPECT_EQ(b.angle[i], -b.angle[b.m - 1 - i]) << kappa;
      EXPECT_EQ(b.logit[i], -b.logit[b.m - 1 - i]) << kappa;
      if (i > 0) {
        EXPECT_LT(b.angle[i - 1], b.angle[i]) << kappa;
        EXPECT_LE(b.logit[i - 1], b.logit[i]) << kappa;
      }
    }
    // Exact nodes below kVmBig only, ending at 0 with F = 1/2.
    EXPECT_EQ(b.n > 0, kappa < ormathic::kVmBig) << kappa;
    if (b.n > 0) {
      EXPECT_EQ(b.node_data[ormathic::kVmNodeStride * (b.n - 1)], 0.0);
      EXPECT_EQ(b.node_data[ormathic::kVmNodeStride * (b.n - 1) + 1], 0.5);
    }
  }
}

TEST(VmExact, EdgesOfTheArguments) {
  const auto t = build(3);
  const double li = ormathic::vm_log_i0e(3);
  const VmTable* tab = &t->view;
  // invalid kappa, NaN angles and probabilities out of range give NaN
  EXPECT_TRUE(std::isnan(ormathic::vm_law_cdf(0.1, 0, -1, li, nullptr, false, true, true, false)));
  EXPECT_TRUE(std::isnan(ormathic::vm_law_cdf(0.1, 0, INFINITY, li, nullptr, false, true, true, false)));
  EXPECT_TRUE(std::isnan(ormathic::vm_law_cdf(NAN, 0, 3, li, tab, false, true, true, false)));
  EXPECT_TRUE(std::isnan(ormathic::vm_law_quantile(1.5, 0, 3, li, tab, false, true, false)));
  EXPECT_TRUE(std::isnan(ormathic::vm_law_quantile(0.5, 0, 3, li, tab, false, true, true)));
  // F(0) = 1/2 exactly, the ends of the circle, and probabilities 0 and 1
  EXPECT_EQ(ormathic::vm_law_cdf(0, 0, 3, li, tab, false, true, true, false), 0.5);
  EXPECT_EQ(ormathic::vm_law_cdf(-4, 0, 3, li, tab, false, false, true, false), 0.0);
  EXPECT_EQ(ormathic::vm_law_cdf(4, 0, 3, li, tab, false, false, true, true), 0.0);
  EXPECT_EQ(ormathic::vm_law_quantile(0, 1, 3, li, tab, false, true, false), 1 - M_PI);
  EXPECT_EQ(ormathic::vm_law_quantile(1, 1, 3, li, tab, false, true, false), 1 + M_PI);
  // the cut: mu + pi reads the lower end of the circle
  EXPECT_LT(ormathic::vm_law_cdf(1 + M_PI, 1, 3, li, tab, false, true, true, false), 1e-15);
}

}  // namespace
