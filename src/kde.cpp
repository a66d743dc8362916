// Kernel density estimation on the circle: the two passes over the sample that the R layer
// (R/density.R) cannot afford to make element by element.
//
// The Fourier coefficients sum_j exp(-i k x_j) of the sample are needed exactly, for k up to a
// few hundred. Each x_j is split as g_b + delta_j, g_b = 2 pi b/m the nearest point of a grid
// of m cells and |delta_j| <= pi/m; then exp(-i k x_j) = exp(-i k g_b) sum_q (-i k delta_j)^q/q!,
// so the coefficients are sums over q of FFTs of the per-cell moments sum_{j in b} delta_j^q.
// With m >= 4 k the series converges like (pi/4)^q/q!: a fixed number of terms gives the
// coefficients to rounding, at the cost of one pass of p + 1 multiply-adds per point.
#include "constants.h"
#include "rcall.h"
#include "routines.h"

#include <cmath>
#include <cstddef>

namespace ormathic {

// Adds delta^q (q = 0..p) of each angle to row b of mom, stored cell by cell (p + 1 values a
// cell, so one point touches one cache line or two). Angles that are not finite are skipped.
void kde_cell_moments(const double* x, std::ptrdiff_t n, int m, int p, double* mom) {
  const double to_cell = m / kTwoPi;
  const double cell = kTwoPi / m;
  for (std::ptrdiff_t j = 0; j < n; ++j) {
    if (!std::isfinite(x[j])) continue;
    const double t = std::remainder(x[j], kTwoPi) * to_cell;
    const double b = std::nearbyint(t);
    const double delta = (t - b) * cell;
    long cell_index = static_cast<long>(b) % m;
    if (cell_index < 0) cell_index += m;
    double* row = mom + cell_index * (p + 1);
    double pw = 1.0;
    for (int q = 0; q <= p; ++q) {
      row[q] += pw;
      pw *= delta;
    }
  }
}

// The mean over i of log sum_{j != i} exp(kappa (cos(x_i - x_j) - 1)): the leave-one-out
// log-likelihood of a von Mises kernel estimate, without its constant. All pairs, each once;
// cos(x_i - x_j) as the product formula of the points' own cosines and sines.
double kde_loo_loglik(const double* c, const double* s, std::ptrdiff_t n, double kappa, double* acc) {
  for (std::ptrdiff_t i = 0; i < n; ++i) acc[i] = 0.0;
  for (std::ptrdiff_t i = 0; i < n; ++i) {
    for (std::ptrdiff_t j = i + 1; j < n; ++j) {
      const double v = std::exp(kappa * ((c[i] * c[j] + s[i] * s[j]) - 1.0));
      acc[i] += v;
      acc[j] += v;
    }
  }
  double total = 0.0;
  for (std::ptrdiff_t i = 0; i < n; ++i) total += std::log(acc[i]);
  return total / static_cast<double>(n);
}

}  // namespace ormathic

using namespace ormathic;

// The (p + 1) x m moments, cell by cell (the R layer gives them their dim).
extern "C" SEXP Ormat_C_kde_moments(SEXP x, SEXP m, SEXP p) {
  const R_xlen_t n = guard_first(x, "x");
  const int cells = Rf_asInteger(m);
  const int terms = Rf_asInteger(p);
  if (cells == NA_INTEGER || cells < 1 || cells > (1 << 26) || terms == NA_INTEGER ||
      terms < 0 || terms > 60) {
    Rf_error("'m' must be a count in [1, 2^26] and 'p' a count below 61");
  }
  const R_xlen_t len = static_cast<R_xlen_t>(terms + 1) * cells;
  SEXP out = Rf_protect(Rf_allocVector(REALSXP, len));
  double* mom = REAL(out);
  for (R_xlen_t i = 0; i < len; ++i) mom[i] = 0.0;
  kde_cell_moments(REAL(x), n, cells, terms, mom);
  Rf_unprotect(1);
  return out;
}

// Mean leave-one-out log density of the von Mises kernel estimate with concentration kappa;
// log_norm is log(2 pi I0(kappa) exp(-kappa)) and n - 1 the number of kernels at each point.
extern "C" SEXP Ormat_C_kde_loo(SEXP x, SEXP kappa, SEXP log_norm) {
  const R_xlen_t n = guard_first(x, "x");
  guard_double(kappa, 1, "kappa", "1");
  guard_double(log_norm, 1, "log_norm", "1");
  SEXP work = Rf_protect(Rf_allocVector(REALSXP, 3 * n));
  double* c = REAL(work);
  double* s = c + n;
  double* acc = s + n;
  const double* a = REAL(x);
  for (R_xlen_t i = 0; i < n; ++i) {
    c[i] = std::cos(a[i]);
    s[i] = std::sin(a[i]);
  }
  const double ll = n < 2 ? R_NaN : kde_loo_loglik(c, s, n, REAL(kappa)[0], acc) -
                                        std::log(static_cast<double>(n - 1)) - REAL(log_norm)[0];
  Rf_unprotect(1);
  return Rf_ScalarReal(ll);
}
