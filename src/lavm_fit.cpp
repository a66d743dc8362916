// The in-package lavm fit's access to the engine routine: R's settings list turned into the
// engine's data record, and Ormat_cloglike_lavm called exactly as an outside engine calls it
// (command 3 with one angle and one linear-predictor value per call, looping over the
// observations here). The first and second derivatives of the log-likelihood in eta, which the
// fit's Newton steps need, are closed forms of the same three links (a test holds them equal to
// finite differences of the engine's values).
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "constants.h"
#include "engine_lavm.h"
#include "engine_links.h"
#include "rcall.h"
#include "routines.h"

namespace ormathic {

namespace {

// As engine_links.cpp: the tangent link holds y inside +-(pi - 1e-12) so tan(y/2) stays finite.
constexpr double kYMax = 3.141592653588793;     // pi - 1e-12
constexpr double kTanYMax = 1999577358807.155;  // tan((pi - 1e-12)/2)
constexpr double kInvSqrt2Pi = 0.3989422804014327;  // 1/sqrt(2*pi)
constexpr double kSqrtHalf = 0.7071067811865476;    // 1/sqrt(2)

struct EtaDerivs {
  double d1;  // d loglik / d eta
  double d2;  // d^2 loglik / d eta^2
};

// Tangent-half-angle link: s = tan(y/2) - eta, loglik = -2 kappa s^2/(1 + s^2) - log1p(s^2) + c.
// Written with r = 1/(1 + s^2) so that an overflowing s^2 gives the limits, not inf/inf.
inline EtaDerivs derivs_tan_half(double kappa, double y, double eta) {
  const double t = y > kYMax ? kTanYMax : std::tan(0.5 * std::fmax(y, -kYMax));
  const double s = t - eta;
  const double r = 1.0 / (1.0 + s * s);
  const double sr = s * r;
  const double d1 = 4.0 * kappa * sr * r + 2.0 * sr;
  const double d2 = -(4.0 * kappa * (4.0 * r - 3.0) * r * r + 2.0 * (2.0 * r - 1.0) * r);
  return {d1, d2};
}

// Logit link: p = plogis(qlogis(g) - eta), loglik = -2 kappa cos^2(pi p) + log(p (1 - p)) + c.
inline EtaDerivs derivs_logit(double kappa, double y, double eta) {
  const double g = (y + kPi) / kTwoPi;
  const double w = std::log(g / (1.0 - g)) - eta;
  const double p = 1.0 / (1.0 + std::exp(-w));
  const double q = p * (1.0 - p);
  const double sn = std::sin(kTwoPi * p);
  const double cs = std::cos(kTwoPi * p);
  const double d1 = -kPi * 2.0 * kappa * q * sn - (1.0 - 2.0 * p);
  const double d2 = 2.0 * kPi * kappa * q * ((1.0 - 2.0 * p) * sn + kTwoPi * q * cs) - 2.0 * q;
  return {d1, d2};
}

// Probit link: v = qnorm(g) - eta, p = pnorm(v), loglik = -v^2/2 - 2 kappa cos^2(pi p) + c.
inline EtaDerivs derivs_probit(double kappa, double y, double eta) {
  const double z = qnorm_acklam((y + kPi) / kTwoPi);
  const double v = z - eta;
  const double p = (std::erf(kSqrtHalf * v) + 1.0) * 0.5;
  const double phi = kInvSqrt2Pi * std::exp(-0.5 * v * v);
  const double sn = std::sin(kTwoPi * p);
  const double cs = std::cos(kTwoPi * p);
  const double d1 = v - 2.0 * kPi * kappa * sn * phi;
  const double d2 = -1.0 + 2.0 * kPi * kappa * phi * (kTwoPi * cs * phi - v * sn);
  return {d1, d2};
}

inline EtaDerivs lavm_eta_derivs(int link, double kappa, double y, double eta) {
  if (link == 0) return derivs_tan_half(kappa, y, eta);
  if (link == 1) return derivs_logit(kappa, y, eta);
  return derivs_probit(kappa, y, eta);
}

}  // namespace

}  // namespace ormathic

using namespace ormathic;

namespace {

// The engine's data record over the settings list: entry names point into R's strings and
// values into R's vectors, all alive for the duration of the .Call. Memory from R_alloc, so an
// R error leaves nothing behind.
EngineDataRecord* record_from_settings(SEXP settings) {
  if (TYPEOF(settings) != VECSXP) Rf_error("'settings' must be a list");
  const int k = Rf_length(settings);
  SEXP names = Rf_getAttrib(settings, R_NamesSymbol);
  if (k > 0 && (TYPEOF(names) != STRSXP || Rf_length(names) != k)) {
    Rf_error("'settings' must be a named list");
  }
  for (int j = 0; j < k; ++j) {
    if (TYPEOF(VECTOR_ELT(settings, j)) != REALSXP) {
      Rf_error("'settings' must hold double vectors");
    }
  }
  const size_t slots = k > 0 ? static_cast<size_t>(k) : 1;
  auto* entries = reinterpret_cast<EngineDoubleArray*>(R_alloc(slots, sizeof(EngineDoubleArray)));
  auto** pointers =
      reinterpret_cast<EngineDoubleArray**>(R_alloc(slots, sizeof(EngineDoubleArray*)));
  auto* rec = reinterpret_cast<EngineDataRecord*>(R_alloc(1, sizeof(EngineDataRecord)));
  std::memset(rec, 0, sizeof(EngineDataRecord));
  for (int j = 0; j < k; ++j) {
    SEXP v = VECTOR_ELT(settings, j);
    std::memset(&entries[j], 0, sizeof(EngineDoubleArray));
    entries[j].name = CHAR(STRING_ELT(names, j));
    entries[j].count = static_cast<std::int32_t>(XLENGTH(v));
    entries[j].values = XLENGTH(v) > 0 ? REAL(v) : nullptr;
    pointers[j] = &entries[j];
  }
  rec->n_doubles = k;
  rec->doubles = k > 0 ? pointers : nullptr;
  return rec;
}

// Copies a block handed over by commands 1 and 2 into `res` (already allocated, `len` long),
// then frees it; a null block gives NULL.
SEXP take_block(double* block, SEXP res, int len) {
  if (block == nullptr) return R_NilValue;
  for (int i = 0; i < len; ++i) REAL(res)[i] = block[i];
  std::free(block);
  return res;
}

}  // namespace

// cmd 1: the initial-value block {count, theta...}; cmd 2: the log prior of theta; cmd 3 (and
// any other code): out[i] from one engine call per observation with y[i] and eta[i]. With
// `derivs` TRUE, command 3 gives an n x 3 matrix: the engine's values, then the first and second
// derivatives in eta. `theta` of length 0 is passed to the engine as a null pointer.
extern "C" SEXP Ormat_C_lavm_engine_eval(SEXP settings, SEXP cmd, SEXP theta, SEXP y, SEXP eta,
                                         SEXP derivs) {
  EngineDataRecord* rec = record_from_settings(settings);
  const int code = Rf_asInteger(cmd);
  if (code == NA_INTEGER || code < 0) Rf_error("'cmd' must be a non-negative integer");
  guard_double(theta, 0, "theta", nullptr);
  double* th = XLENGTH(theta) > 0 ? REAL(theta) : nullptr;
  const unsigned int ucmd = static_cast<unsigned int>(code);
  if (ucmd == static_cast<unsigned int>(LavmCommand::kInitialValues)) {
    // At most two doubles: {1, theta} or {0}. The result is allocated before the block exists.
    SEXP res = PROTECT(Rf_allocVector(REALSXP, 2));
    double* block = Ormat_cloglike_lavm(ucmd, th, rec, nullptr, nullptr, 0, nullptr, nullptr);
    const int len = (block != nullptr && block[0] > 0.0) ? 2 : 1;
    SEXP out = take_block(block, res, len);
    if (out != R_NilValue && len == 1) out = Rf_lengthgets(out, 1);
    UNPROTECT(1);
    return out;
  }
  if (ucmd == static_cast<unsigned int>(LavmCommand::kLogPrior)) {
    SEXP res = PROTECT(Rf_allocVector(REALSXP, 1));
    double* block = Ormat_cloglike_lavm(ucmd, th, rec, nullptr, nullptr, 0, nullptr, nullptr);
    SEXP out = take_block(block, res, 1);
    UNPROTECT(1);
    return out;
  }
  const R_xlen_t n = guard_first(y, "y");
  guard_double(eta, n, "eta", "n");
  const int want_derivs = Rf_asLogical(derivs);
  if (want_derivs == NA_LOGICAL) Rf_error("'derivs' must be TRUE or FALSE");
  const bool with_derivs =
      want_derivs != 0 && ucmd == static_cast<unsigned int>(LavmCommand::kLogLikelihood);
  SEXP res = PROTECT(with_derivs ? Rf_allocMatrix(REALSXP, static_cast<int>(n), 3)
                                 : Rf_allocVector(REALSXP, n));
  double* out = REAL(res);
  const double* yy = REAL(y);
  const double* ee = REAL(eta);
  for (R_xlen_t i = 0; i < n; ++i) {
    // The engine reads its arguments as non-const pointers and writes only to `out`.
    double yi = yy[i];
    double ei = ee[i];
    out[i] = NA_REAL;
    Ormat_cloglike_lavm(ucmd, th, rec, nullptr, &yi, 1, &ei, &out[i]);
  }
  if (with_derivs) {
    LavmSettings s;
    lavm_read_settings(rec, &s);
    const bool have_theta = s.fixed_theta != 0 || th != nullptr;
    const double kappa =
        have_theta ? std::exp(lavm_clamp_theta(s.fixed_theta != 0 ? s.initial_theta : th[0]))
                   : NA_REAL;
    for (R_xlen_t i = 0; i < n; ++i) {
      const EtaDerivs d = have_theta && !std::isnan(yy[i])
                              ? lavm_eta_derivs(s.link, kappa, yy[i], ee[i])
                              : EtaDerivs{0.0, 0.0};
      out[n + i] = d.d1;
      out[2 * n + i] = d.d2;
    }
  }
  UNPROTECT(1);
  return res;
}

namespace ormathic {
namespace {

// out = M v (transpose false) or M' v (true) for M in compressed-column form, summing each
// entry of out in the order of M's columns, as Matrix's (CHOLMOD's) product does.
void csc_times(const int* p, const int* i, const double* x, int ncol, const double* v,
               bool transpose, double* out) {
  for (int j = 0; j < ncol; ++j) {
    if (transpose) {
      double s = 0.0;
      for (int k = p[j]; k < p[j + 1]; ++k) s += x[k] * v[i[k]];
      out[j] = s;
    } else {
      const double vj = v[j];
      for (int k = p[j]; k < p[j + 1]; ++k) out[i[k]] += x[k] * vj;
    }
  }
}

}  // namespace
}  // namespace ormathic

// The fit's sparse products with the design and the map onto the precision's entries: Newton's
// loop makes several per hyperparameter point, and Matrix's S4 dispatch around each costs more
// than the product. p, i, x: the slots of a dgCMatrix with `nrow` rows.
extern "C" SEXP Ormat_C_lavm_csc_prod(SEXP p, SEXP i, SEXP x, SEXP v, SEXP nrow, SEXP transpose) {
  if (TYPEOF(p) != INTSXP || XLENGTH(p) < 1) Rf_error("'p' must be an integer vector");
  if (TYPEOF(i) != INTSXP) Rf_error("'i' must be an integer vector");
  const int ncol = Rf_length(p) - 1;
  const int* pp = INTEGER(p);
  const int* ii = INTEGER(i);
  const int nnz = pp[ncol];
  if (pp[0] != 0 || XLENGTH(i) != nnz) Rf_error("'p' and 'i' do not describe one matrix");
  guard_double(x, nnz, "x", "nnz");
  const int nr = Rf_asInteger(nrow);
  if (nr == NA_INTEGER || nr < 0) Rf_error("'nrow' must be a non-negative integer");
  for (int j = 0; j < ncol; ++j) {
    if (pp[j + 1] < pp[j]) Rf_error("'p' must be non-decreasing");
  }
  for (int k = 0; k < nnz; ++k) {
    if (ii[k] < 0 || ii[k] >= nr) Rf_error("'i' has a row index out of range");
  }
  const int tr = Rf_asLogical(transpose);
  if (tr == NA_LOGICAL) Rf_error("'transpose' must be TRUE or FALSE");
  const R_xlen_t need = tr ? nr : ncol;
  if (TYPEOF(v) != REALSXP || XLENGTH(v) != need) Rf_error("'v' has the wrong length");
  SEXP res = PROTECT(Rf_allocVector(REALSXP, tr ? ncol : nr));
  double* out = REAL(res);
  if (!tr) {
    for (int r = 0; r < nr; ++r) out[r] = 0.0;
  }
  ormathic::csc_times(pp, ii, REAL(x), ncol, REAL(v), tr != 0, out);
  UNPROTECT(1);
  return res;
}

namespace ormathic {
namespace {

// Solves L L' z = y in place: L simplicial, lower triangular, column j's entries at
// p[j] .. p[j] + nz[j] - 1 with the diagonal first (CHOLMOD's layout).
void chol_solve_ll(const int* p, const int* i, const double* x, const int* nz, int n, double* y) {
  for (int j = 0; j < n; ++j) {
    const double yj = y[j] / x[p[j]];
    y[j] = yj;
    for (int k = p[j] + 1; k < p[j] + nz[j]; ++k) y[i[k]] -= x[k] * yj;
  }
  for (int j = n - 1; j >= 0; --j) {
    double s = y[j];
    for (int k = p[j] + 1; k < p[j] + nz[j]; ++k) s -= x[k] * y[i[k]];
    y[j] = s / x[p[j]];
  }
}

}  // namespace
}  // namespace ormathic

// Q^-1 b for Q = P' L L' P given by the slots of a simplicial LL' factor (Matrix's dCHMsimpl):
// the Newton step of every latent iteration, without the S4 dispatch of Matrix::solve.
extern "C" SEXP Ormat_C_lavm_chol_solve(SEXP p, SEXP i, SEXP x, SEXP nz, SEXP perm, SEXP b) {
  if (TYPEOF(p) != INTSXP || TYPEOF(i) != INTSXP || TYPEOF(nz) != INTSXP ||
      TYPEOF(perm) != INTSXP) {
    Rf_error("'p', 'i', 'nz' and 'perm' must be integer vectors");
  }
  const int n = Rf_length(perm);
  if (Rf_length(p) < n + 1 || Rf_length(nz) != n) Rf_error("the factor's slots do not match");
  guard_double(b, 0, "b", nullptr);
  if (XLENGTH(b) != n) Rf_error("'b' must have one value per row of the factor");
  const int* pp = INTEGER(p);
  const int* ii = INTEGER(i);
  const int* nn = INTEGER(nz);
  const int* pr = INTEGER(perm);
  const R_xlen_t len = XLENGTH(i);
  guard_double(x, len, "x", "length(i)");
  for (int j = 0; j < n; ++j) {
    if (pr[j] < 0 || pr[j] >= n || nn[j] < 1 || pp[j] < 0 || pp[j] + nn[j] > len) {
      Rf_error("the factor's slots do not match");
    }
    for (int k = pp[j]; k < pp[j] + nn[j]; ++k) {
      if (ii[k] < j || ii[k] >= n || (k == pp[j]) != (ii[k] == j)) {
        Rf_error("the factor's slots do not match");
      }
    }
  }
  SEXP work = PROTECT(Rf_allocVector(REALSXP, n));
  SEXP res = PROTECT(Rf_allocVector(REALSXP, n));
  double* y = REAL(work);
  const double* bb = REAL(b);
  for (int k = 0; k < n; ++k) y[k] = bb[pr[k]];
  ormathic::chol_solve_ll(pp, ii, REAL(x), nn, n, y);
  double* out = REAL(res);
  for (int k = 0; k < n; ++k) out[pr[k]] = y[k];
  UNPROTECT(2);
  return res;
}
