// Penalised-complexity prior for the cardioid parameter rho in [0, 1/2], base model rho = 1/2
// (the most concentrated cardioid). The exponential law on d is not truncated: its mass beyond
// d_max = sqrt(log 2), exp(-lambda*d_max), is an atom at rho = 0, which the quantile returns as 0.
#include "numerics.h"
#include "pc_drivers.h"
#include "routines.h"

namespace ormathic {

namespace {

constexpr double kCardDMax = 0.8325546111576977;        // sqrt(log 2), d at rho = 0
constexpr double kCardJAtZero = 0.18325646029083226;     // log|d'(0)| = -log(d_max)

// Below s = 1e-3, 1 - 2 rho - s + log1p(s) cancels down to s^3/3; its series in s keeps the digits.
// Coefficients of s^10 down to s^0 of D/s^3.
constexpr double kCardSeries[11] = {
    0.07692307692307693, -0.06282552083333333, 0.09090909090909091, -0.07265625,
    0.1111111111111111,  -0.0859375,           0.14285714285714285, -0.10416666666666667,
    0.2,                 -0.125,               0.3333333333333333};

void pc_card_dist(double rho, double* d, double* j) {
  const double a = 1.0 - 2.0 * rho;
  const double b = (2.0 * rho + 1.0) * a;
  if (rho == 0.0) {
    *d = kCardDMax;
    *j = kCardJAtZero;
    return;
  }
  if (rho == 0.5) {
    *d = 0.0;
    *j = std::numeric_limits<double>::infinity();
    return;
  }
  const double s = std::sqrt(b);
  double big_d;
  if (s < 0.001) {
    double poly = kCardSeries[0];
    for (int k = 1; k < 11; ++k) poly = poly * s + kCardSeries[k];
    big_d = s * s * s * poly;
  } else {
    big_d = a - s + std::log1p(s);
  }
  *d = std::sqrt(std::fmax(big_d, 0.0));
  *j = std::log(a + s) - std::log1p(s) - std::log(*d);
}

double pc_card_logdens(double rho, double lambda) {
  if (pc_screen_fails(rho, lambda)) return pc_nan();
  if (rho < 0.0 || rho > 0.5) return -std::numeric_limits<double>::infinity();
  if (rho == 0.5) return std::numeric_limits<double>::infinity();
  double d, j;
  pc_card_dist(rho, &d, &j);
  return std::log(lambda) - lambda * d + j;
}

double pc_card_logcdf(double rho, double lambda) {
  if (pc_screen_fails(rho, lambda)) return pc_nan();
  if (rho < 0.0) return -std::numeric_limits<double>::infinity();
  if (rho >= 0.5) return 0.0;
  double d, j;
  pc_card_dist(rho, &d, &j);
  return -lambda * d;
}

double pc_card_quantile(double p, double lambda, int log_p) {
  if (pc_screen_fails(p, lambda)) return pc_nan();
  const double e = -lambda * kCardDMax;  // log of the atom at rho = 0
  double q;                              // log of the probability
  if (log_p != 0) {
    if (p > 0.0) return pc_nan();
    if (p <= e) return 0.0;
    q = p;
  } else {
    if (p < 0.0 || p > 1.0) return pc_nan();
    if (p <= std::exp(e)) return 0.0;
    q = std::log(p);
  }
  if (q == 0.0) return 0.5;
  // d_max - d*, with d* = -q/lambda the distance the quantile must have.
  const double t = (q - e) / lambda;
  if (t <= 0.0) return 0.0;
  if (t >= kCardDMax) return 0.5;
  // The gap d_max - d(rho) rises with rho; it is formed as (log 2 - d^2)/(d + d_max) so that it
  // keeps its digits where d is close to d_max.
  return pc_bisect_log(kLogRhoLow, -kLog2, kCardHalvings, [t](double mid) {
    const double rho = std::exp(mid);
    double y;
    if (rho == 0.0) {
      y = 0.0;
    } else if (rho == 0.5) {
      y = kCardDMax;
    } else {
      double d, j;
      pc_card_dist(rho, &d, &j);
      const double w = rho * (4.0 * rho) / (1.0 + std::sqrt((1.0 - 2.0 * rho) * (1.0 + 2.0 * rho)));
      y = (2.0 * rho - (w + std::log1p(-0.5 * w))) / (d + kCardDMax);
    }
    return !(t <= y);  // a NaN gap moves the lower end, as "t > y" would not
  });
}

}  // namespace

}  // namespace ormathic

using namespace ormathic;

extern "C" SEXP Ormat_C_dpc_card(SEXP x, SEXP lambda, SEXP log) {
  return pc_apply_dp(x, lambda, log, pc_card_logdens);
}
extern "C" SEXP Ormat_C_ppc_card(SEXP x, SEXP lambda, SEXP log) {
  return pc_apply_dp(x, lambda, log, pc_card_logcdf);
}
extern "C" SEXP Ormat_C_qpc_card(SEXP p, SEXP lambda, SEXP log) {
  return pc_apply_q(p, lambda, log, pc_card_quantile);
}
extern "C" SEXP Ormat_C_rpc_card(SEXP n, SEXP lambda) {
  return pc_apply_r(n, lambda, pc_card_quantile);
}
