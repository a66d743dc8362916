// Penalised-complexity prior for the wrapped Cauchy parameter rho in [0, 1), base model rho = 0
// (the uniform law). d(rho) = sqrt(-log(1 - rho^2)) is unbounded, so the exponential law on d
// needs no truncation and the quantile has a closed form.
#include "numerics.h"
#include "pc_drivers.h"
#include "routines.h"

namespace ormathic {

namespace {

constexpr double kBelowOne = 0.9999999999999999;  // largest double below 1

// Below rho = 1e-4 log(1 - rho^2) keeps only a few digits of rho^2; the series in rho keeps them.
void pc_wc_dist(double rho, double* d, double* j) {
  if (rho < 0.0001) {
    const double a = rho * rho;
    // rho * (1 + rho^2/4 + 13 rho^4/96 + 35 rho^6/384) and the log of its derivative.
    *d = (((0.09114583333333333 * a + 0.13541666666666666) * a + 0.25) * a + 1.0) * rho;
    *j = std::log(((0.6380208333333334 * a + 0.6770833333333334) * a + 0.75) * a + 1.0);
    return;
  }
  const double t = std::log1p(-rho) + std::log1p(rho);  // log(1 - rho^2) without cancellation
  *d = std::sqrt(-t);
  *j = std::log(rho) - t - std::log(*d);
}

double pc_wc_logdens(double rho, double lambda) {
  if (pc_screen_fails(rho, lambda)) return pc_nan();
  if (rho < 0.0 || rho > 1.0) return -std::numeric_limits<double>::infinity();
  if (rho == 1.0) return std::numeric_limits<double>::infinity();
  if (rho == 0.0) return std::log(lambda);
  double d, j;
  pc_wc_dist(rho, &d, &j);
  return std::log(lambda) - lambda * d + j;
}

double pc_wc_logcdf(double rho, double lambda) {
  if (pc_screen_fails(rho, lambda)) return pc_nan();
  if (rho < 0.0) return -std::numeric_limits<double>::infinity();
  if (rho >= 1.0) return 0.0;
  if (rho == 0.0) return -std::numeric_limits<double>::infinity();
  double d, j;
  pc_wc_dist(rho, &d, &j);
  // 1 - exp(-lambda*d) = lambda*d where the product underflows past the normal range.
  if (lambda * d < kDblMin) return std::log(lambda) + std::log(d);
  return std::log(-std::expm1(-lambda * d));
}

double pc_wc_quantile(double p, double lambda, int log_p) {
  if (pc_screen_fails(p, lambda)) return pc_nan();
  double c;  // log(1 - probability)
  if (log_p != 0) {
    if (p > 0.0) return pc_nan();
    if (p == -std::numeric_limits<double>::infinity()) return 0.0;
    if (p == 0.0) return 1.0;
    c = p > -kLog2 ? std::log(-std::expm1(p)) : std::log1p(-std::exp(p));
  } else {
    if (p < 0.0 || p > 1.0) return pc_nan();
    if (p == 0.0) return 0.0;
    if (p == 1.0) return 1.0;
    c = std::log1p(-p);
  }
  const double t = -c / lambda;  // the distance at which F reaches the probability
  // Below 2^-511 rho equals d to double precision, and t*t would underflow.
  if (t < 1.4916681462400413e-154) return t;
  const double s = t * t;
  // Only probability 1 itself maps to rho = 1; everything else stays below it.
  if (s == std::numeric_limits<double>::infinity()) return kBelowOne;
  const double r = std::sqrt(-std::expm1(-s));
  return r < 1.0 ? r : kBelowOne;
}

}  // namespace

}  // namespace ormathic

using namespace ormathic;

extern "C" SEXP Ormat_C_dpc_wc(SEXP x, SEXP lambda, SEXP log) {
  return pc_apply_dp(x, lambda, log, pc_wc_logdens);
}
extern "C" SEXP Ormat_C_ppc_wc(SEXP x, SEXP lambda, SEXP log) {
  return pc_apply_dp(x, lambda, log, pc_wc_logcdf);
}
extern "C" SEXP Ormat_C_qpc_wc(SEXP p, SEXP lambda, SEXP log) {
  return pc_apply_q(p, lambda, log, pc_wc_quantile);
}
extern "C" SEXP Ormat_C_rpc_wc(SEXP n, SEXP lambda) {
  return pc_apply_r(n, lambda, pc_wc_quantile);
}
