// Command 2 of the engine routine: the log prior density of theta = log(kappa). The distances and
// their regions are the von Mises PC priors' own (vm_distance.h); what the engine adds is the
// rate from (u, alpha) and the Jacobian term theta of the move to the log scale.
#include "engine_prior.h"

#include <cmath>
#include <limits>

#include "numerics.h"
#include "vm_distance.h"

namespace ormathic {

namespace {

// Rate of the prior with base kappa = 0: below this u the distance is u itself (A ~ kappa/2 and
// d ~ kappa/2 for small kappa), which also spares the Newton solve its cancelling start.
constexpr double kRateSmallU = 1e-05;
constexpr int kNewtonSteps = 7;
constexpr double kNewtonTol = 1e-08;
constexpr double kDistSqFloor = 1e-16;

}  // namespace

double mean_resultant(double k) { return bessel_i1e(k) / bessel_i0e(k); }

double a1inv_newton(double u) {
  double k;
  if (u < 0.53) {
    k = u * u * u + 2.0 * u + 5.0 * std::pow(u, 5.0) / 6.0;
  } else if (u < 0.85) {
    k = 1.39 * u - 0.4 + 0.43 / (1.0 - u);
  } else {
    k = 1.0 / (2.0 * (1.0 - u));
  }
  for (int i = 0; i < kNewtonSteps; ++i) {
    const double a = mean_resultant(k);
    if (std::fabs(a - u) < kNewtonTol) break;
    k = k - (a - u) / (1.0 - a * a - a / k);
  }
  return k;
}

double lavm_prior_rate(int selector, double u, double alpha) {
  if (selector != 1) return -std::log(1.0 - alpha) / std::sqrt(1.0 - u);
  double d_u;
  if (u <= kRateSmallU) {
    d_u = u;
  } else if (!(u < 1.0)) {
    // No concentration has A = u here; an infinite distance makes lambda 0 (or NaN for NaN u),
    // which the caller turns into NaN, instead of a Newton run from a meaningless start whose
    // NaN the floor below would hide.
    d_u = u >= 1.0 ? std::numeric_limits<double>::infinity() : u;
  } else {
    const double k = a1inv_newton(u);
    // u*k - log I0(k), stationary in k at the solution: the Newton tolerance leaves no trace.
    d_u = std::sqrt(std::fmax(u * k - k - std::log(bessel_i0e(std::fabs(k))), kDistSqFloor));
  }
  return -std::log(alpha) / d_u;
}

double lavm_log_prior(double theta, int selector, double u, double alpha) {
  const double lambda = lavm_prior_rate(selector, u, alpha);
  if (std::isnan(theta)) return theta;
  if (!(lambda > 0.0 && lambda < std::numeric_limits<double>::infinity())) {
    return std::numeric_limits<double>::quiet_NaN();
  }
  if (selector == 1 && theta < kLogKappaSmall) {
    return pc_vm0_logdens_small(std::exp(theta), theta, lambda) + theta;
  }
  double d;
  double log_dp;
  if (selector == 1) {
    pc_vm0_dist(theta, &d, &log_dp);
  } else {
    pc_vminf_dist(theta, &d, &log_dp);
  }
  return std::log(lambda) - lambda * d + log_dp + theta;
}

}  // namespace ormathic
