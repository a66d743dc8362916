// Penalised-complexity prior for the cardioid parameter rho in [0, 1/2], base model rho = 0 (the
// uniform law). The distance is bounded by d_max = sqrt(1 - log 2) at rho = 1/2, so the
// exponential law on d is truncated to [0, d_max] and renormalised by Z = 1 - exp(-lambda*d_max).
#include "numerics.h"
#include "pc_drivers.h"
#include "routines.h"

namespace ormathic {

namespace {

constexpr double kCard0DMax = 0.5539429748990907;         // sqrt(1 - log 2)
constexpr double kCard0MinusLogDMax = 0.5906935309280018;  // -log(d_max)

void pc_card0_dist(double rho, double* d, double* j) {
  if (rho < 0.0001) {
    const double a = rho * rho;
    // rho * (1 + rho^2/4 + 29 rho^4/96 + 211 rho^6/384) and the log of its derivative.
    *d = (((0.5494791666666666 * a + 0.3020833333333333) * a + 0.25) * a + 1.0) * rho;
    *j = std::log(((3.8463541666666665 * a + 1.5104166666666667) * a + 0.75) * a + 1.0);
    return;
  }
  const double s = std::sqrt((1.0 - 2.0 * rho) * (1.0 + 2.0 * rho));
  const double w = rho * (4.0 * rho) / (s + 1.0);  // 1 - s without cancellation
  const double big_d = w + std::log1p(-0.5 * w);   // 1 - s + log((1 + s)/2)
  *d = std::sqrt(std::fmax(big_d, 0.0));
  *j = std::log(2.0 * rho) - std::log1p(s) - std::log(*d);
}

double pc_card0_logdens(double rho, double lambda) {
  if (pc_screen_fails(rho, lambda)) return pc_nan();
  if (rho < 0.0 || rho > 0.5) return -std::numeric_limits<double>::infinity();
  double d = 0.0;
  double j = 0.0;
  if (rho != 0.0) pc_card0_dist(rho, &d, &j);
  const double m = lambda * kCard0DMax;
  // Where lambda*d_max underflows the truncated exponential is uniform on [0, d_max].
  if (m < kDblMin) return j + kCard0MinusLogDMax;
  return std::log(lambda) - lambda * d - std::log(-std::expm1(-m)) + j;
}

double pc_card0_logcdf(double rho, double lambda) {
  if (pc_screen_fails(rho, lambda)) return pc_nan();
  if (rho < 0.0) return -std::numeric_limits<double>::infinity();
  if (rho >= 0.5) return 0.0;
  if (rho == 0.0) return -std::numeric_limits<double>::infinity();
  double d, j;
  pc_card0_dist(rho, &d, &j);
  const double m = lambda * kCard0DMax;
  if (m < kDblMin) return kCard0MinusLogDMax + std::log(d);
  const double log_z = std::log(-std::expm1(-m));
  if (lambda * d < kDblMin) return std::log(lambda) + std::log(d) - log_z;
  return std::log(-std::expm1(-lambda * d)) - log_z;
}

double pc_card0_quantile(double p, double lambda, int log_p) {
  if (pc_screen_fails(p, lambda)) return pc_nan();
  const double m = lambda * kCard0DMax;
  double t;  // the distance at which F reaches the probability
  if (log_p != 0) {
    if (p > 0.0) return pc_nan();
    if (p == -std::numeric_limits<double>::infinity()) return 0.0;
    if (p == 0.0) return 0.5;
    if (m < kDblMin) {
      t = std::exp(p - kCard0MinusLogDMax);
    } else {
      // Where Z rounds to 1, log(Z) = -exp(-m) would come out as 0, and a log probability of
      // that size would lose every digit it has.
      const double z = -std::expm1(-m);
      const double log_z = z < 1.0 ? std::log(z) : -std::exp(-m);
      const double e = log_z + p;  // log(probability * Z)
      const double log1m = e > -kLog2 ? std::log(-std::expm1(e)) : std::log1p(-std::exp(e));
      t = -log1m / lambda;
    }
  } else {
    if (p < 0.0 || p > 1.0) return pc_nan();
    if (p == 0.0) return 0.0;
    if (p == 1.0) return 0.5;
    t = m < kDblMin ? p * kCard0DMax : -std::log1p(std::expm1(-m) * p) / lambda;
  }
  if (t <= 0.0) return 0.0;
  if (t >= kCard0DMax) return 0.5;
  const double target = std::log(t);
  // d rises with rho; d is taken as 0 where rho underflows.
  return pc_bisect_log(kLogRhoLow, -kLog2, kCardHalvings, [target](double mid) {
    const double rho = std::exp(mid);
    double y = -std::numeric_limits<double>::infinity();
    if (rho > 0.0) {
      double d, j;
      pc_card0_dist(rho, &d, &j);
      y = std::log(d);
    }
    return target > y;
  });
}

}  // namespace

}  // namespace ormathic

using namespace ormathic;

extern "C" SEXP Ormat_C_dpc_card0(SEXP x, SEXP lambda, SEXP log) {
  return pc_apply_dp(x, lambda, log, pc_card0_logdens);
}
extern "C" SEXP Ormat_C_ppc_card0(SEXP x, SEXP lambda, SEXP log) {
  return pc_apply_dp(x, lambda, log, pc_card0_logcdf);
}
extern "C" SEXP Ormat_C_qpc_card0(SEXP p, SEXP lambda, SEXP log) {
  return pc_apply_q(p, lambda, log, pc_card0_quantile);
}
extern "C" SEXP Ormat_C_rpc_card0(SEXP n, SEXP lambda) {
  return pc_apply_r(n, lambda, pc_card0_quantile);
}
