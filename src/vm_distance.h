// Distances of the von Mises law with concentration kappa from the two base models of its
// penalised-complexity priors, with their log-Jacobians. Each region of kappa has its own
// function; the switch points belong to the callers (the PC prior routines and the engine's
// hyperprior), which pick the branch. Free of R.
#ifndef ORMATHIC_VM_DISTANCE_H
#define ORMATHIC_VM_DISTANCE_H

#include <cmath>
#include <limits>

#include "numerics.h"

namespace ormathic {

// Below log(1e-4) the Bessel ratios lose digits to cancellation; above log(1e5) the exact forms
// cancel in A' = 1 - A^2 - A/kappa, and the expansions in 1/kappa take over.
constexpr double kLogKappaSmall = -9.210340371976184;  // log(1e-4)
constexpr double kLogKappaLarge = 11.512925464970229;  // log(1e5)

// The large-kappa expansion of log A'(kappa) (lead = -log 2 - 2t) or of log(kappa * A'(kappa))
// (lead = -log 2 - t), in the powers of b = 1/kappa, summed in this order by both distances.
inline double log_a_prime_series(double lead, double b, double b2, double b3, double b4,
                                 double b5) {
  return lead + 0.5 * b + 0.625 * b2 + 1.2291666666666667 * b3 + 3.171875 * b4 + 9.95546875 * b5;
}

// ---- Base model kappa = 0 (uniform law): d = sqrt(KLD), KLD = kappa*A - log I0(kappa). ----

// Leading terms kappa/2 - 3 kappa^3/64 and 1/2 - 9 kappa^2/64 of the series about kappa = 0.
inline void vm0_dist_series(double kappa, double* d, double* log_dp) {
  const double k2 = kappa * kappa;
  *d = (0.5 - 0.046875 * k2) * kappa;
  *log_dp = std::log(0.5 - 0.140625 * k2);
}

// Exact form through the scaled Bessel functions; log I0 = log I0e + kappa, so I0 is never formed.
inline void vm0_dist_exact(double kappa, double* d, double* log_dp) {
  double e0, e1;
  bessel_i01e(kappa, &e0, &e1);
  const double a = e1 / e0;
  const double kld = std::fmax((kappa * a - kappa) - std::log(e0), 0.0);
  *d = std::sqrt(kld);
  const double a_prime = std::fmax((1.0 - a * a) - a / kappa, 0.0);
  if (*d == 0.0 || a_prime == 0.0) {
    *log_dp = -std::numeric_limits<double>::infinity();
  } else {
    *log_dp = std::log(kappa) + std::log(a_prime) - kLog2 - std::log(*d);
  }
}

// Large-kappa expansion in b = exp(-t) = 1/kappa; kappa itself is never formed.
inline void vm0_dist_asymptotic(double t, double* d, double* log_dp) {
  const double b = std::exp(-t);
  const double b2 = b * b;
  const double b3 = b2 * b;
  const double b4 = b3 * b;
  const double b5 = b4 * b;
  const double kld = std::fmax(0.5 * t + (kLogSqrt2Pi - 0.5) - 0.25 * b - 0.1875 * b2 -
                                   0.2604166666666667 * b3 - 0.5078125 * b4 - 1.257421875 * b5,
                               0.0);
  *d = std::sqrt(kld);
  *log_dp = (-kLog2 - std::log(*d)) + log_a_prime_series(-kLog2 - t, b, b2, b3, b4, b5);
}

// d and log d' at kappa = exp(t), for any t (NaN and infinities included).
inline void pc_vm0_dist(double t, double* d, double* log_dp) {
  if (std::isnan(t)) {
    *d = t;
    *log_dp = t;
  } else if (t == -std::numeric_limits<double>::infinity()) {
    *d = 0.0;
    *log_dp = -kLog2;
  } else if (t == std::numeric_limits<double>::infinity()) {
    *d = t;
    *log_dp = -t;
  } else if (t < kLogKappaSmall) {
    vm0_dist_series(std::exp(t), d, log_dp);
  } else if (t > kLogKappaLarge) {
    vm0_dist_asymptotic(t, d, log_dp);
  } else {
    vm0_dist_exact(std::exp(t), d, log_dp);
  }
}

// Largest lambda*kappa at which the fifth-order density expansion below is used: its truncation
// error there is below 1e-16 relative, while at lambda*kappa = 0.5 it is already 4e-7 and for
// larger products the truncated polynomial can turn negative.
constexpr double kVm0SeriesMaxLambdaKappa = 0.01;
// Largest lambda at which the coefficients, up to lambda^6, are all finite; beyond it the
// polynomial turns into inf - inf even at kappa = 0.
constexpr double kVm0SeriesMaxLambda = 1e50;

// log(lambda * exp(-lambda*d) * d') for kappa below 1e-4, with t = log(kappa) as the caller has it.
// The Taylor polynomial about kappa = 0 where lambda*kappa is small (and lambda not so large that
// its powers overflow), else the distance itself, whose small-kappa branch is accurate there.
inline double pc_vm0_logdens_small(double kappa, double t, double lambda) {
  if (lambda * kappa <= kVm0SeriesMaxLambdaKappa && lambda <= kVm0SeriesMaxLambda) {
    const double l2 = lambda * lambda;
    const double l3 = l2 * lambda;
    const double l4 = l2 * l2;
    const double l5 = l4 * lambda;
    const double l6 = l3 * l3;
    const double c0 = lambda / 2.0;
    const double c1 = -l2 / 4.0;
    const double c2 = l3 / 16.0 - 9.0 * lambda / 64.0;
    const double c3 = 3.0 * l2 / 32.0 - l4 / 96.0;
    const double c4 = 1195.0 * lambda / 36864.0 - 15.0 * l3 / 512.0 + l5 / 768.0;
    const double c5 = -5.0 * l2 / 192.0 + 3.0 * l4 / 512.0 - l6 / 7680.0;
    return std::log(c0 + kappa * (c1 + kappa * (c2 + kappa * (c3 + kappa * (c4 + kappa * c5)))));
  }
  double d, log_dp;
  pc_vm0_dist(t, &d, &log_dp);
  return std::log(lambda) - lambda * d + log_dp;
}

// ---- Base model kappa = infinity (point mass): d = sqrt(1 - A(kappa)). ----

// Exact form, kappa >= 0 (0 when exp(t) underflows).
inline void vminf_dist_exact(double kappa, double* d, double* log_dp) {
  if (kappa == 0.0) {
    *d = 1.0;
    *log_dp = kLogQuarter;
    return;
  }
  double e0, e1;
  bessel_i01e(kappa, &e0, &e1);
  const double a = e1 / e0;
  const double g = std::fmax(1.0 - a, 0.0);
  const double h = std::fmax((1.0 - a * a) - a / kappa, 0.0);
  *d = std::sqrt(g);
  if (*d == 0.0 || h == 0.0) {
    *log_dp = -std::numeric_limits<double>::infinity();
  } else {
    *log_dp = (-kLog2 - std::log(*d)) + std::log(h);
  }
}

// Large-kappa expansion in b = exp(-t); d is exp of the expansion of log d, which stays accurate
// where d is tiny.
inline void vminf_dist_asymptotic(double t, double* d, double* log_dp) {
  const double b = std::exp(-t);
  const double b2 = b * b;
  const double b3 = b2 * b;
  const double b4 = b3 * b;
  const double b5 = b4 * b;
  const double f = (-kHalfLog2 - 0.5 * t) + 0.125 * b + 0.109375 * b2 +
                   0.16666666666666666 * b3 + 0.34912109375 * b4 + 0.915625 * b5;
  *d = std::exp(f);
  *log_dp = log_a_prime_series(-kLog2 - 2.0 * t, b, b2, b3, b4, b5) + (-kLog2 - f);
}

// d and log|d'| at kappa = exp(t), for any t (NaN and infinities included).
inline void pc_vminf_dist(double t, double* d, double* log_dp) {
  if (std::isnan(t)) {
    *d = t;
    *log_dp = t;
  } else if (t == std::numeric_limits<double>::infinity()) {
    *d = 0.0;
    *log_dp = -t;
  } else if (t > kLogKappaLarge) {
    vminf_dist_asymptotic(t, d, log_dp);
  } else {
    vminf_dist_exact(std::exp(t), d, log_dp);
  }
}

}  // namespace ormathic

#endif
