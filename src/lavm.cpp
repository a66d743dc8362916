// The lavm law: a von Mises law with location 0 whose angle phi is moved to
// theta = 2*atan(tan(phi/2) + mu), a shift by mu on the half-angle tangent line. Density from the
// von Mises formula and the Jacobian; distribution function, quantiles and random values through
// the table of the centred von Mises law.
#include "circular_drivers.h"
#include "recycle_drivers.h"
#include "routines.h"

using namespace ormathic;

namespace {

// The von Mises angle phi = 2*atan(tan(theta/2) - mu), in [-pi, pi]. Depends on theta only
// through tan(theta/2), hence 2*pi-periodic.
inline double lavm_to_vm(double theta, double mu) {
  const double a = std::atan(std::tan(theta * 0.5) - mu);
  return a + a;
}

// The inverse map, phi to theta = 2*atan(tan(phi/2) + mu), in [-pi, pi].
inline double vm_to_lavm(double phi, double mu) {
  const double a = std::atan(std::tan(phi * 0.5) + mu);
  return a + a;
}

// log f(theta; mu, kappa) = von Mises log density at phi (location 0) + log dphi/dtheta, with
// dphi/dtheta = (1 + t^2)/(1 + (t - mu)^2), t = tan(theta/2). `log_i0e` is log(bessel_i0e(kappa)).
inline double lavm_logdens(double theta, double mu, double kappa, double log_i0e) {
  const double t = std::tan(theta * 0.5);
  const double x = t - mu;
  const double a = std::atan(x);
  const double phi = a + a;
  const double s = std::sin(phi * 0.5);
  const double jac = std::log1p(t * t) - std::log1p(x * x);
  double v = ((kappa * (-2.0)) * s) * s - kLog2Pi;
  v = v - log_i0e;
  return v + jac;
}

// lavm_logdens for every finite kappa: above about 9e307 kappa * (-2) overflows (NaN at
// phi = 0, -Inf elsewhere), and there the exponent is formed as kappa * s first. Every other
// kappa takes lavm_logdens itself. (The angle's lines are repeated rather than shared: sharing
// them through a helper let the compiler reorder operands and hand back NaN where R's NA
// came through before.)
inline double lavm_logdens_any(double theta, double mu, double kappa, double log_i0e) {
  if (!std::isinf(kappa * (-2.0)) || std::isinf(kappa)) {
    return lavm_logdens(theta, mu, kappa, log_i0e);
  }
  const double t = std::tan(theta * 0.5);
  const double x = t - mu;
  const double a = std::atan(x);
  const double phi = a + a;
  const double s = std::sin(phi * 0.5);
  const double jac = std::log1p(t * t) - std::log1p(x * x);
  double v = ((kappa * s) * s) * (-2.0) - kLog2Pi;
  v = v - log_i0e;
  return v + jac;
}

// Probabilities at or beyond 0 and 1 are moved just inside, so they still go through the table
// and the map back to theta (which has no offset by mu to fall back on).
constexpr double kProbFloor = 1e-15;
constexpr double kProbCeil = 0.999999999999999;  // 1 - 1e-15

}  // namespace

extern "C" SEXP Ormat_C_dlavm(SEXP theta, SEXP mu, SEXP kappa, SEXP log) {
  return density_driver(theta, mu, kappa, log, [](double th, double loc, double k, double l0) {
    return lavm_logdens(th, loc, k, l0);
  });
}

extern "C" SEXP Ormat_C_plavm(SEXP theta, SEXP mu, SEXP log, SEXP angles, SEXP logits) {
  return grid_cdf_driver(theta, mu, log, angles, logits,
                         [](double th, double loc, const GridTable& g) {
                           return grid_interp(lavm_to_vm(th, loc), g.angles, g.logits, g.m);
                         });
}

extern "C" SEXP Ormat_C_qlavm(SEXP p, SEXP mu, SEXP angles, SEXP logits) {
  return grid_quantile_driver(p, mu, angles, logits,
                              [](double prob, double loc, const GridTable& g) {
                                if (std::isnan(prob)) return R_NaReal;
                                if (prob <= 0.0) {
                                  prob = kProbFloor;
                                } else if (prob >= 1.0) {
                                  prob = kProbCeil;
                                }
                                return vm_to_lavm(grid_angle(g, Rf_qlogis(prob, 0.0, 1.0, 1, 0)),
                                                  loc);
                              });
}

extern "C" SEXP Ormat_C_rlavm(SEXP n, SEXP mu, SEXP angles, SEXP logits) {
  return grid_random_driver(n, mu, angles, logits, [](double z, double loc, const GridTable& g) {
    return vm_to_lavm(grid_angle(g, z), loc);
  });
}

extern "C" SEXP Ormat_C_dlavm_recycled(SEXP theta, SEXP mu, SEXP kappa, SEXP log) {
  return density_recycled(theta, mu, kappa, log, [](double th, double loc, double k, double l0) {
    return lavm_logdens_any(th, loc, k, l0);
  });
}

extern "C" SEXP Ormat_C_rlavm_table(SEXP n, SEXP mu, SEXP angles, SEXP logits, SEXP guide) {
  return table_random_recycled(n, mu, angles, logits, guide,
                               [](double phi, double loc) { return vm_to_lavm(phi, loc); });
}

extern "C" SEXP Ormat_C_rlavm_rejection(SEXP n, SEXP mu, SEXP kappa) {
  return rejection_random_recycled(n, mu, kappa,
                                   [](double phi, double loc) { return vm_to_lavm(phi, loc); });
}
