// Values of the engine routine against high-precision references (host/data/gen_engine_lavm.py),
// called through the loaded library exactly as a host calls it, plus the internal functions at
// their branch switches.
#include <algorithm>
#include <cstdio>
#include <limits>

#include "engine_links.h"
#include "engine_prior.h"
#include "engine_test_util.h"
#include "numerics.h"

using namespace ormathic_host;
using engine_test::routine;
using engine_test::same;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kEps = 2.220446049250313e-16;

double engine_loglik(int link, double theta, double y, double eta) {
  Record rec{{"lavm.link", {static_cast<double>(link)}}};
  std::vector<double> out(1, kNaN);
  call_into(routine(), kCmdLogLik, rec.data(), &theta, y, {eta}, &out);
  return out[0];
}

double engine_prior(int selector, double u, double alpha, double theta) {
  Record rec{{"lavm.prior", {static_cast<double>(selector)}}, {"lavm.u", {u}},
             {"lavm.alpha", {alpha}}};
  Block b = call_log_prior(routine(), rec.data(), &theta);
  return b.null ? kNaN : b.values[0];
}

}  // namespace

// Link 0 is the lavm log density at location eta and kappa = exp(theta), taken at the double
// t = tan(y/2) that the routine forms: the law itself amplifies the rounding of t by about
// 4*kappa*|t - eta|, which is no error of ours. Above theta = 11.512925 the two-term log I0e
// adds its truncation, 1/(16 kappa^2).
TEST(EngineValues, TanHalfLinkAgainstHighPrecision) {
  const auto rows = engine_test::read_table("engine_loglik.tsv");
  double max_rel = 0.0;
  double max_ratio = 0.0;
  int checked = 0;
  for (const auto& r : rows) {
    if (r[0] != 0.0) continue;
    const double theta = r[1], y = r[2], eta = r[3], t = r[4], want = r[5];
    ASSERT_EQ(std::tan(0.5 * std::fmax(y, -3.141592653588793)) == t || y > 3.141592653588793,
              true) << "this libm's tan differs from the reference's at y = " << y;
    const double got = engine_loglik(0, theta, y, eta);
    const double kappa = std::exp(theta);
    const double scale = std::max(1.0, std::fabs(want));
    const double tol = 1e-13 * scale + (theta > 11.512925 ? 1.0 / (16.0 * kappa * kappa) : 0.0);
    EXPECT_NEAR(got, want, tol) << "theta " << theta << " y " << y << " eta " << eta;
    if (theta <= 11.512925) max_rel = std::max(max_rel, std::fabs(got - want) / scale);
    max_ratio = std::max(max_ratio, std::fabs(got - want) / tol);
    ++checked;
  }
  EXPECT_GT(checked, 2000);
  std::printf("link 0: %d values; theta <= 11.512925: max |error|/max(1,|value|) = %.3g; "
              "max error/tolerance = %.3g\n", checked, max_rel, max_ratio);
}

// Links 1 and 2 against the exact value of their formulas; errscale bounds the rounding that
// the formulas' own conditioning amplifies (1 - p near p = 1, sin^2 near phi = 0 times kappa).
TEST(EngineValues, LogitAndProbitLinksAgainstHighPrecision) {
  const auto rows = engine_test::read_table("engine_loglik.tsv");
  double max_rel[3] = {0, 0, 0};
  double max_ratio[3] = {0, 0, 0};
  int checked = 0;
  for (const auto& r : rows) {
    const int link = static_cast<int>(r[0]);
    if (link == 0) continue;
    const double theta = r[1], y = r[2], eta = r[3], want = r[5], errscale = r[6];
    const double got = engine_loglik(link, theta, y, eta);
    const double kappa = std::exp(theta);
    const double base = 1e-13 * std::max(1.0, std::fabs(want)) +
                        (theta > 11.512925 ? 1.0 / (16.0 * kappa * kappa) : 0.0);
    const double err = std::fabs(got - want);
    EXPECT_LE(err, base + 4.0 * errscale)
        << "link " << link << " theta " << theta << " y " << y << " eta " << eta << " got " << got
        << " want " << want;
    if (errscale < base && theta <= 11.512925) {
      max_rel[link] = std::max(max_rel[link], err / std::max(1.0, std::fabs(want)));
    }
    max_ratio[link] = std::max(max_ratio[link], err / (base + errscale));
    ++checked;
  }
  EXPECT_GT(checked, 2000);
  for (int link : {1, 2}) {
    std::printf("link %d: well conditioned, theta <= 11.512925: max |error|/max(1,|value|) = %.3g; "
                "max error/(1e-13*max(1,|value|) + errscale) = %.3g\n",
                link, max_rel[link], max_ratio[link]);
  }
}

// The prior to 1e-11 where its formulas are well conditioned; elsewhere errscale carries the
// cancellation of the exact branch (towards kappa = 1e5 in A' = 1 - A^2 - A/kappa, towards
// kappa = 1e-4 in kappa*A - log I0) and of the base-0 rate for u just above 1e-5.
TEST(EngineValues, PriorAgainstHighPrecision) {
  const auto rows = engine_test::read_table("engine_prior.tsv");
  double max_rel = 0.0;
  double max_ratio = 0.0;
  int checked = 0;
  for (const auto& r : rows) {
    const int sel = static_cast<int>(r[0]);
    const double u = r[1], alpha = r[2], theta = r[3], want = r[4], errscale = r[5];
    const double got = engine_prior(sel, u, alpha, theta);
    const double base = 1e-11 * std::max(1.0, std::fabs(want));
    const double err = std::fabs(got - want);
    EXPECT_LE(err, base + 4.0 * errscale)
        << "selector " << sel << " u " << u << " alpha " << alpha << " theta " << theta
        << " got " << got << " want " << want;
    if (errscale < 1e-3 * base) max_rel = std::max(max_rel, err / std::max(1.0, std::fabs(want)));
    max_ratio = std::max(max_ratio, err / (base + errscale));
    ++checked;
  }
  EXPECT_GT(checked, 1000);
  std::printf("prior: %d values, well-conditioned max |error|/max(1,|value|) = %.3g; "
              "max error/(1e-11*max(1,|value|) + errscale) = %.3g\n",
              checked, max_rel, max_ratio);
}

TEST(EngineValues, TanHalfLinkEdges) {
  using ormathic::lavm_loglik;
  using ormathic::lavm_log_i0e;
  const double l = lavm_log_i0e(0.5);
  // Beyond pi - 1e-12 the observation is held there; t is then 1999577358807.155 exactly.
  const double t_max = 1999577358807.155;
  for (double eta : {0.0, 3.0, -20.0}) {
    const double at_max = lavm_loglik(0, 0.5, l, 3.2, eta);
    EXPECT_TRUE(std::isfinite(at_max));
    for (double y : {3.141592653588794, 3.141592653589793, 1e300,
                     std::numeric_limits<double>::infinity()}) {
      EXPECT_TRUE(same(lavm_loglik(0, 0.5, l, y, eta), at_max)) << y;
    }
    const double m = (t_max - eta) * (t_max - eta);
    EXPECT_NEAR(at_max, -2.0 * std::exp(0.5) * m / (1 + m) - ormathic::kLog2Pi - l +
                            std::log1p(t_max * t_max) - std::log1p(m), 1e-12);
    const double at_min = lavm_loglik(0, 0.5, l, -3.141592653588793, eta);
    EXPECT_TRUE(std::isfinite(at_min));
    for (double y : {-3.2, -1e300, -std::numeric_limits<double>::infinity()}) {
      EXPECT_TRUE(same(lavm_loglik(0, 0.5, l, y, eta), at_min)) << y;
    }
  }
  // t == eta: the distance term vanishes exactly.
  const double t = std::tan(0.5 * 1.3);
  EXPECT_EQ(lavm_loglik(0, 0.5, l, 1.3, t),
            -ormathic::kLog2Pi - l + std::log1p(t * t) - std::log1p(0.0));
  // A NaN predictor gives NaN; a predictor whose square overflows gives the finite limit of the
  // formula, and an infinite one -inf (the plain formula would give inf - inf).
  EXPECT_TRUE(std::isnan(lavm_loglik(0, 0.5, l, 1.0, kNaN)));
  const double big = 1e200;
  const double t1 = std::tan(0.5);
  EXPECT_NEAR(lavm_loglik(0, 0.5, l, 1.0, big),
              -2.0 * std::exp(0.5) - ormathic::kLog2Pi - l + std::log1p(t1 * t1) -
                  2.0 * std::log(big - t1), 1e-12 * 930);
  EXPECT_EQ(lavm_loglik(0, 0.5, l, 1.0, std::numeric_limits<double>::infinity()),
            -std::numeric_limits<double>::infinity());
  EXPECT_EQ(lavm_loglik(0, 0.5, l, 1.0, -std::numeric_limits<double>::infinity()),
            -std::numeric_limits<double>::infinity());
}

TEST(EngineValues, LogI0eSwitch) {
  using ormathic::lavm_log_i0e;
  // Chebyshev form up to 11.512925, the two-term expansion above; they meet closely.
  EXPECT_TRUE(same(lavm_log_i0e(11.5129), std::log(ormathic::bessel_i0e(std::exp(11.5129)))));
  EXPECT_TRUE(same(lavm_log_i0e(11.512925),
                   std::log(ormathic::bessel_i0e(std::exp(11.512925)))));
  const double above = std::nextafter(11.512925, 20.0);
  EXPECT_TRUE(same(lavm_log_i0e(above), -0.5 * (above + ormathic::kLog2Pi) +
                                            0.125 * std::exp(-above)));
  // dL/dtheta = -1/2 - 1/(8 kappa) + ...: the step between the two is that slope alone.
  EXPECT_NEAR(lavm_log_i0e(11.51293) - lavm_log_i0e(11.5129), -0.5 * (11.51293 - 11.5129), 1e-9);
  EXPECT_NEAR(lavm_log_i0e(11.512925), lavm_log_i0e(above), 1e-11);
  EXPECT_TRUE(same(lavm_log_i0e(30.0), -0.5 * (30.0 + 1.8378770664093456) + 0.125 * std::exp(-30.0)));
  EXPECT_TRUE(std::isnan(lavm_log_i0e(kNaN)));
}

TEST(EngineValues, LogitAndProbitEdges) {
  using ormathic::lavm_loglik;
  for (double theta : {-30.0, 0.0, 7.0, 30.0}) {
    const double l = ormathic::lavm_log_i0e(theta);
    // At the centre with eta = 0 both links are the von Mises mode: -log(2 pi) - L.
    // (The logit's Jacobian, log(1/4) - log(1/4), is added and removed in turn.)
    EXPECT_DOUBLE_EQ(lavm_loglik(1, theta, l, 0.0, 0.0), -ormathic::kLog2Pi - l) << theta;
    EXPECT_EQ(lavm_loglik(2, theta, l, 0.0, 0.0), -ormathic::kLog2Pi - l) << theta;
    // Where p rounds to 0 or 1 (here logit(g) - eta = 43 and -745) the Jacobian
    // log(p(1 - p)) stays finite; the reference table holds the first case's values.
    EXPECT_TRUE(std::isfinite(lavm_loglik(1, theta, l, 3.141592653, -20.0)));
    EXPECT_TRUE(std::isfinite(lavm_loglik(1, theta, l, -1.0, 746.0)));
    // At and beyond +-pi: NaN.
    for (double y : {3.141592653589793, -3.141592653589793, 4.0, -4.0}) {
      EXPECT_TRUE(std::isnan(lavm_loglik(1, theta, l, y, 0.3))) << y;
      EXPECT_TRUE(std::isnan(lavm_loglik(2, theta, l, y, 0.3))) << y;
    }
    // Every link value other than 0 and 1 is the probit link.
    for (int link : {3, 7, -1, -2147483647 - 1}) {
      EXPECT_TRUE(same(lavm_loglik(link, theta, l, 1.2, 0.4), lavm_loglik(2, theta, l, 1.2, 0.4)));
    }
  }
}

// The stable form of the logit Jacobian is accurate, not merely finite (mpmath values).
TEST(EngineValues, LogitJacobianWherePRoundsToOne) {
  using ormathic::lavm_loglik;
  const double l0 = ormathic::lavm_log_i0e(0.0);
  EXPECT_NEAR(lavm_loglik(1, 0.0, l0, 3.141592653, -20.0), -23.07379142472878723, 1e-13 * 23);
  const double l8 = ormathic::lavm_log_i0e(8.0);
  EXPECT_NEAR(lavm_loglik(1, 8.0, l8, 3.141592653, -20.0), -5978.834954556337881, 1e-13 * 5979);
}

// Acklam's approximation: relative error below 1.15e-9 everywhere; the tail formulas start
// strictly beyond the breakpoints.
TEST(EngineValues, AcklamQuantile) {
  using ormathic::qnorm_acklam;
  EXPECT_EQ(qnorm_acklam(0.0), -std::numeric_limits<double>::infinity());
  EXPECT_EQ(qnorm_acklam(-0.5), -std::numeric_limits<double>::infinity());
  EXPECT_EQ(qnorm_acklam(1.0), std::numeric_limits<double>::infinity());
  EXPECT_EQ(qnorm_acklam(2.0), std::numeric_limits<double>::infinity());
  EXPECT_TRUE(std::isnan(qnorm_acklam(kNaN)));
  EXPECT_EQ(qnorm_acklam(0.5), 0.0);
  const double gs[] = {1e-300, 1e-20, 1e-5, 0.01, std::nextafter(0.02425, 0.0), 0.02425,
                       std::nextafter(0.02425, 1.0), 0.2, 0.4999, 0.6, 0.9,
                       std::nextafter(0.97575, 0.0), 0.97575, std::nextafter(0.97575, 1.0),
                       0.999, 1 - 1e-12};
  for (double g : gs) {
    const double z = qnorm_acklam(g);
    // Through the normal distribution function: |Phi(z) - g| <= phi(z) * |z| * 1.2e-9.
    const double phi_z = 0.5 * std::erfc(-z * 0.7071067811865476);
    const double dens = std::exp(-0.5 * z * z) * 0.3989422804014327;
    const double tail = std::min(g, 1.0 - g);
    EXPECT_LE(std::fabs(phi_z - g), dens * std::fabs(z) * 1.2e-9 + 4e-16 * tail + 1e-300) << g;
  }
  // The three formulas join without a visible step at the breakpoints.
  for (double b : {0.02425, 0.97575}) {
    EXPECT_NEAR(qnorm_acklam(std::nextafter(b, 0.0)), qnorm_acklam(b), 5e-9);
    EXPECT_NEAR(qnorm_acklam(std::nextafter(b, 1.0)), qnorm_acklam(b), 5e-9);
  }
}

TEST(EngineValues, PriorRateAndNewton) {
  using ormathic::a1inv_newton;
  using ormathic::lavm_prior_rate;
  using ormathic::mean_resultant;
  // Base kappa = infinity: closed form.
  EXPECT_NEAR(lavm_prior_rate(0, 0.5, 0.5), 0.9802581434685471, 1e-16);
  // Base kappa = 0: the A-inverse at 0.5, then the distance there.
  const double k = a1inv_newton(0.5);
  EXPECT_NEAR(k, 1.159320, 5e-7);
  EXPECT_LT(std::fabs(mean_resultant(k) - 0.5), 1e-8);
  EXPECT_NEAR(lavm_prior_rate(1, 0.5, 0.5), 1.338230, 5e-7);
  EXPECT_NEAR(std::log(2.0) / lavm_prior_rate(1, 0.5, 0.5), 0.517958, 5e-7);
  // At or below u = 1e-5 the distance is u itself, no Newton solve.
  EXPECT_EQ(lavm_prior_rate(1, 1e-05, 0.5), -std::log(0.5) / 1e-05);
  EXPECT_EQ(lavm_prior_rate(1, 3e-06, 0.25), -std::log(0.25) / 3e-06);
  // Every piece of the starting value converges: below 0.53, 0.53 itself, 0.85 itself, above.
  for (double u : {1.1e-05, 0.01, 0.3, std::nextafter(0.53, 0.0), 0.53, 0.7,
                   std::nextafter(0.85, 0.0), 0.85, 0.95, 0.999}) {
    EXPECT_LT(std::fabs(mean_resultant(a1inv_newton(u)) - u), 1e-8) << u;
  }
  EXPECT_NEAR(a1inv_newton(0.85), 1.0 / (2.0 * (1.0 - 0.85)), 1.5);
  EXPECT_NEAR(mean_resultant(-2.0), -mean_resultant(2.0), 0.0);
}

TEST(EngineValues, PriorSpecialValues) {
  using ormathic::lavm_log_prior;
  EXPECT_NEAR(lavm_log_prior(0.0, 0, 0.5, 0.5), -2.18428, 5e-6);
  EXPECT_NEAR(lavm_log_prior(0.0, 1, 0.5, 0.5), -1.27404, 5e-6);
  // Invalid rates and NaN theta: NaN.
  const struct {
    int sel;
    double u, alpha;
  } invalid[] = {{0, 0.5, 0.0}, {0, 0.5, 1.0}, {1, 0.5, 0.0}, {1, 0.5, 1.0}, {0, 1.0, 0.5},
                 {0, 1.5, 0.5}, {1, 0.0, 0.5}, {1, -0.1, 0.5}, {0, kNaN, 0.5}, {1, 0.5, kNaN},
                 {1, kNaN, 0.5}, {1, 1.0, 0.5}, {1, 1.5, 0.5}};
  for (const auto& c : invalid) {
    for (double theta : {-30.0, 0.0, 30.0}) {
      EXPECT_TRUE(std::isnan(lavm_log_prior(theta, c.sel, c.u, c.alpha)))
          << c.sel << " " << c.u << " " << c.alpha;
    }
  }
  EXPECT_TRUE(std::isnan(lavm_log_prior(kNaN, 0, 0.5, 0.5)));
  EXPECT_TRUE(std::isnan(lavm_log_prior(kNaN, 1, 0.5, 0.5)));
  // Every selector but 1 is the base kappa = infinity.
  for (double theta : {-30.0, -9.5, 0.0, 12.0, 30.0}) {
    const double v = lavm_log_prior(theta, 0, 0.3, 0.2);
    for (int sel : {2, -3, 7}) EXPECT_TRUE(same(lavm_log_prior(theta, sel, 0.3, 0.2), v));
  }
  // Branch switches meet: the series just below kappa = 1e-4 and the exact branch at it (which
  // holds kappa*A - log I0 ~ kappa^2/4 only to about 4 eps/kappa^2 = 1e-8 relative there), the
  // exact branch at kappa = 1e5 and the expansions just above (the exact branch is conditioned
  // like 1/A'(kappa) ~ 2e10 there, so only to ~1e-5).
  const double small = -9.210340371976184;
  const double large = 11.512925464970229;
  for (double u : {0.5, 0.05, 0.9}) {
    EXPECT_NEAR(lavm_log_prior(std::nextafter(small, -30.0), 1, u, 0.5),
                lavm_log_prior(small, 1, u, 0.5), 2e-8);
    for (int sel : {0, 1}) {
      EXPECT_NEAR(lavm_log_prior(large, sel, u, 0.5),
                  lavm_log_prior(std::nextafter(large, 30.0), sel, u, 0.5), 1e-4);
    }
  }
}
