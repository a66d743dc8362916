// Penalised-complexity prior for the von Mises concentration kappa >= 0, base model
// kappa = infinity (the point mass): d(kappa) = sqrt(1 - A(kappa)) falls from 1 at kappa = 0
// towards 0, and the exponential law's mass beyond d = 1, exp(-lambda), is an atom at kappa = 0.
// The density gives the continuous part only. The distance lives in vm_distance.h, shared with
// the engine.
#include "pc_drivers.h"
#include "pc_priors.h"
#include "routines.h"
#include "vm_distance.h"

namespace ormathic {

namespace {

double vminf_logdens(double x, double lambda) {
  if (pc_screen_fails(x, lambda)) return pc_nan();
  if (x < 0.0 || x == std::numeric_limits<double>::infinity()) {
    return -std::numeric_limits<double>::infinity();
  }
  double d, log_dp;
  pc_vminf_dist(std::log(x), &d, &log_dp);  // log(0) = -inf reads as kappa = 0
  return std::log(lambda) - lambda * d + log_dp;
}

double vminf_logcdf(double x, double lambda) {
  if (pc_screen_fails(x, lambda)) return pc_nan();
  if (x < 0.0) return -std::numeric_limits<double>::infinity();
  if (x == std::numeric_limits<double>::infinity()) return 0.0;
  double d, log_dp;
  pc_vminf_dist(std::log(x), &d, &log_dp);
  return -lambda * d;
}

// The kappa whose log distance is `target` (< 0 once the atom is settled): 0 at and beyond
// d(0) = 1, +Inf below the distance at the largest finite kappa, else a bisection in
// t = log(kappa).
double vminf_quantile_at(double target) {
  if (target >= 0.0) return 0.0;  // d* >= d(0) = 1
  double d_bot, log_dp;
  vminf_dist_asymptotic(kLogDblMax, &d_bot, &log_dp);
  if (std::log(d_bot) > target) return std::numeric_limits<double>::infinity();
  return pc_bisect_log(kLogDblMin, kLogDblMax, kVmHalvings, [target](double mid) {
    double d, log_dp;
    pc_vminf_dist(mid, &d, &log_dp);
    return std::log(d) > target;  // d falls as kappa grows
  });
}

// The inverse distribution function for 0 <= p <= 1 and a valid lambda.
double pc_vminf_quantile(double p, double lambda) {
  if (p <= std::exp(-lambda)) return 0.0;  // the atom, p = 0 included
  if (p == 1.0) return std::numeric_limits<double>::infinity();
  // log of the distance -log(p)/lambda at which F reaches p.
  return vminf_quantile_at(std::log(-std::log(p)) - std::log(lambda));
}

// The quantile routines' element: the flag applied, the edges settled, then the search.
double vminf_quantile_checked(double p, double lambda, int log_p) {
  if (std::isnan(p)) return pc_nan();
  if (log_p != 0) {
    // Everything this law needs of a probability is its log: the atom is log p <= -lambda and
    // the target distance is -log(p)/lambda. Going through exp(p) would turn log p = -1e-20
    // into probability 1 and, for lambda above 745, every log p into probability 0 (the atom).
    if (p > 0.0) return pc_nan();
    if (pc_screen_fails(p, lambda)) return pc_nan();
    if (p <= -lambda) return 0.0;  // the atom, log p = -Inf included
    if (p == 0.0) return std::numeric_limits<double>::infinity();
    return vminf_quantile_at(std::log(-p) - std::log(lambda));
  }
  if (p < 0.0 || p > 1.0) {
    return pc_nan();
  }
  if (pc_screen_fails(p, lambda)) return pc_nan();
  return pc_vminf_quantile(p, lambda);
}

}  // namespace

}  // namespace ormathic

using namespace ormathic;

extern "C" SEXP Ormat_C_dpc_vminf(SEXP x, SEXP lambda, SEXP log) {
  return pc_apply_dp(x, lambda, log, vminf_logdens);
}

extern "C" SEXP Ormat_C_ppc_vminf(SEXP q, SEXP lambda, SEXP log) {
  return pc_apply_dp(q, lambda, log, vminf_logcdf);
}

extern "C" SEXP Ormat_C_qpc_vminf(SEXP p, SEXP lambda, SEXP log) {
  return pc_apply_q(p, lambda, log, vminf_quantile_checked);
}

extern "C" SEXP Ormat_C_rpc_vminf(SEXP n, SEXP lambda) {
  return pc_apply_r(n, lambda, vminf_quantile_checked);
}
