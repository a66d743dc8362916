// The von Mises law: density, and the tabulated distribution function, quantile and random values.
#include "circular_drivers.h"
#include "recycle_drivers.h"
#include "routines.h"

using namespace ormathic;

namespace {

// log f(theta; mu, kappa) written with -2*kappa*sin^2((theta - mu)/2) so that nothing overflows
// for large kappa and theta - mu needs no wrapping. `log_i0e` is log(bessel_i0e(kappa)).
inline double vm_logdens(double theta, double mu, double kappa, double log_i0e) {
  const double s = std::sin((theta - mu) * 0.5);
  double v = ((kappa * (-2.0)) * s) * s;
  v = v - kLog2Pi;
  return v - log_i0e;
}

// vm_logdens for every finite kappa. Above about 9e307 the factor kappa * (-2) overflows, and
// vm_logdens answers NaN at theta = mu and -Inf everywhere else; there the exponent is formed
// as kappa * s first, which cannot overflow (|s| <= 1). Every other kappa takes vm_logdens
// itself, so its values do not move.
inline double vm_logdens_any(double theta, double mu, double kappa, double log_i0e) {
  if (!std::isinf(kappa * (-2.0)) || std::isinf(kappa)) return vm_logdens(theta, mu, kappa, log_i0e);
  const double s = std::sin((theta - mu) * 0.5);
  double v = ((kappa * s) * s) * (-2.0);
  v = v - kLog2Pi;
  return v - log_i0e;
}

}  // namespace

extern "C" SEXP Ormat_C_dvm(SEXP theta, SEXP mu, SEXP kappa, SEXP log) {
  return density_driver(theta, mu, kappa, log, [](double th, double loc, double k, double l0) {
    return vm_logdens(th, loc, k, l0);
  });
}

extern "C" SEXP Ormat_C_pvm(SEXP theta, SEXP mu, SEXP wrap, SEXP log, SEXP angles, SEXP logits) {
  // With wrapping the difference is first taken onto [-pi, pi), so mu + pi reads the lower end
  // of the circle, not 1; without it the grid's clamping decides what lies beyond its ends.
  const bool do_wrap = Rf_asInteger(wrap) == 0;
  return grid_cdf_driver(theta, mu, log, angles, logits,
                         [do_wrap](double th, double loc, const GridTable& g) {
                           double d = th - loc;
                           if (do_wrap) d = wrap_to_circle(d);
                           return grid_interp(d, g.angles, g.logits, g.m);
                         });
}

extern "C" SEXP Ormat_C_qvm(SEXP p, SEXP mu, SEXP angles, SEXP logits) {
  return grid_quantile_driver(p, mu, angles, logits,
                              [](double prob, double loc, const GridTable& g) {
                                if (std::isnan(prob)) return R_NaReal;
                                if (prob <= 0.0) return loc - kPi;
                                if (prob >= 1.0) return loc + kPi;
                                return grid_angle(g, Rf_qlogis(prob, 0.0, 1.0, 1, 0)) + loc;
                              });
}

extern "C" SEXP Ormat_C_rvm(SEXP n, SEXP mu, SEXP angles, SEXP logits) {
  return grid_random_driver(n, mu, angles, logits, [](double z, double loc, const GridTable& g) {
    return grid_angle(g, z) + loc;
  });
}

extern "C" SEXP Ormat_C_dvm_recycled(SEXP theta, SEXP mu, SEXP kappa, SEXP log) {
  return density_recycled(theta, mu, kappa, log, [](double th, double loc, double k, double l0) {
    return vm_logdens_any(th, loc, k, l0);
  });
}

extern "C" SEXP Ormat_C_rvm_table(SEXP n, SEXP mu, SEXP angles, SEXP logits, SEXP guide) {
  return table_random_recycled(n, mu, angles, logits, guide,
                               [](double phi, double loc) { return phi + loc; });
}

extern "C" SEXP Ormat_C_rvm_rejection(SEXP n, SEXP mu, SEXP kappa) {
  return rejection_random_recycled(n, mu, kappa, [](double phi, double loc) { return loc + phi; });
}

extern "C" SEXP Ormat_C_grid_guide(SEXP logits) { return table_guide(logits); }
