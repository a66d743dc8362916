// Penalised-complexity prior for the von Mises concentration kappa >= 0, base model kappa = 0 (the
// uniform law): d(kappa) = sqrt(KLD) is exponential with rate lambda, with no atom and no
// truncation. The distance lives in vm_distance.h, which the engine's hyperprior shares; the
// vector work is the drivers' of the other priors.
#include "pc_drivers.h"
#include "pc_priors.h"
#include "routines.h"
#include "vm_distance.h"

namespace ormathic {

namespace {

double vm0_logdens(double x, double lambda) {
  if (pc_screen_fails(x, lambda)) return pc_nan();
  if (x < 0.0 || x == std::numeric_limits<double>::infinity()) {
    return -std::numeric_limits<double>::infinity();
  }
  const double t = std::log(x);
  if (x < 1e-4) return pc_vm0_logdens_small(x, t, lambda);
  double d, log_dp;
  pc_vm0_dist(t, &d, &log_dp);
  return std::log(lambda) - lambda * d + log_dp;
}

double vm0_logcdf(double x, double lambda) {
  if (pc_screen_fails(x, lambda)) return pc_nan();
  if (x < 0.0) return -std::numeric_limits<double>::infinity();
  if (x == std::numeric_limits<double>::infinity()) return 0.0;
  double d = 0.0;
  if (x != 0.0) {
    double log_dp;
    pc_vm0_dist(std::log(x), &d, &log_dp);
  }
  return std::log(-std::expm1(-lambda * d));
}

// The kappa whose log distance is `target`: +Inf beyond the largest finite kappa, else a
// bisection in t = log(kappa).
double vm0_quantile_at(double target) {
  double d_top, log_dp;
  vm0_dist_asymptotic(kLogDblMax, &d_top, &log_dp);
  if (target > std::log(d_top)) return std::numeric_limits<double>::infinity();
  return pc_bisect_log(kLogDblMin, kLogDblMax, kVmHalvings, [target](double mid) {
    double d, log_dp;
    pc_vm0_dist(mid, &d, &log_dp);
    return target > std::log(d);
  });
}

// The inverse distribution function for 0 < p <= 1 and a valid lambda.
double pc_vm0_quantile(double p, double lambda) {
  if (p == 1.0) return std::numeric_limits<double>::infinity();
  // log of the distance -log(1 - p)/lambda at which F reaches p.
  return vm0_quantile_at(std::log(-std::log1p(-p)) - std::log(lambda));
}

// The quantile routines' element: the flag applied, the edges settled, then the search.
double vm0_quantile_checked(double p, double lambda, int log_p) {
  if (std::isnan(p)) return pc_nan();
  if (log_p != 0) {
    if (p > 0.0) return pc_nan();
    if (p > -kLog2) {
      // Above probability 1/2, exp(p) would round away the digits of 1 - probability that
      // the target is made of (and turn log p = -1e-20 into probability 1): take them from
      // expm1 instead.
      if (pc_screen_fails(p, lambda)) return pc_nan();
      if (p == 0.0) return std::numeric_limits<double>::infinity();
      return vm0_quantile_at(std::log(-std::log(-std::expm1(p))) - std::log(lambda));
    }
    p = std::exp(p);
  } else if (p < 0.0 || p > 1.0) {
    return pc_nan();
  }
  if (pc_screen_fails(p, lambda)) return pc_nan();
  if (p == 0.0) return 0.0;
  return pc_vm0_quantile(p, lambda);
}

}  // namespace

}  // namespace ormathic

using namespace ormathic;

extern "C" SEXP Ormat_C_dpc_vm0(SEXP x, SEXP lambda, SEXP log) {
  return pc_apply_dp(x, lambda, log, vm0_logdens);
}

extern "C" SEXP Ormat_C_ppc_vm0(SEXP q, SEXP lambda, SEXP log) {
  return pc_apply_dp(q, lambda, log, vm0_logcdf);
}

extern "C" SEXP Ormat_C_qpc_vm0(SEXP p, SEXP lambda, SEXP log) {
  return pc_apply_q(p, lambda, log, vm0_quantile_checked);
}

extern "C" SEXP Ormat_C_rpc_vm0(SEXP n, SEXP lambda) {
  return pc_apply_r(n, lambda, vm0_quantile_checked);
}
