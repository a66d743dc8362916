// The exact von Mises and lavm distribution functions and quantiles, and the table builder, as
// .Call routines: guard, allocate, loop over the kernels of vm_exact.cpp. Scalar parameters come
// as length-1 vectors and are recycled here, never copied to the result's length in R.
#include <climits>
#include <cmath>

#include "rcall.h"
#include "routines.h"
#include "vm_exact.h"

using namespace ormathic;

namespace {

// A parameter read at index i or, when it holds one value, at 0 for every i.
struct Recycled {
  const double* v;
  bool scalar;
  double operator[](R_xlen_t i) const { return v[scalar ? 0 : i]; }
};

Recycled guard_recycled(SEXP x, R_xlen_t n, const char* name) {
  if (TYPEOF(x) != REALSXP || (n > 0 && XLENGTH(x) != 1 && XLENGTH(x) < n)) {
    Rf_error("'%s' must be a double vector of length 1 or >= n", name);
  }
  return Recycled{REAL(x), XLENGTH(x) == 1};
}

// The table builder's scratch. A default table's scratch (at most about 5 10^4 doubles) comes
// from one static arena, reused by every build: R_alloc'd blocks of that size are garbage for
// R's collector after each call, and at a table per millisecond its collections cost a sixth to
// a quarter of the build. What does not fit (the fine tables' larger scratch) comes from
// R_alloc. No C++ object owns either, so an R error mid-build leaves nothing behind; each build
// starts the arena afresh.
constexpr std::size_t kArenaDoubles = std::size_t{1} << 16;
alignas(16) double scratch_arena[kArenaDoubles];
std::size_t scratch_used = 0;

double* r_scratch(void*, std::size_t n) {
  if (n <= kArenaDoubles - scratch_used) {
    double* p = scratch_arena + scratch_used;
    scratch_used += (n + 1) & ~std::size_t{1};  // 16-byte aligned blocks
    return p;
  }
  return reinterpret_cast<double*>(R_alloc(n, sizeof(double)));
}

// The table's returned arrays as R vectors, which the builder fills in place; each stays
// protected until the entry point returns.
struct TableVectors {
  SEXP part[4];
  int nprotect;
};

double* r_table_part(void* ctx, VmTablePart which, std::size_t n) {
  auto* tv = static_cast<TableVectors*>(ctx);
  SEXP v = Rf_protect(Rf_allocVector(REALSXP, static_cast<R_xlen_t>(n)));
  ++tv->nprotect;
  tv->part[which] = v;
  return REAL(v);
}

// A list of n elements (NULL) named `names`, unprotected.
SEXP named_list(const char* const* names, int n) {
  SEXP list = Rf_protect(Rf_allocVector(VECSXP, n));
  SEXP nm = Rf_protect(Rf_allocVector(STRSXP, n));
  for (int i = 0; i < n; ++i) SET_STRING_ELT(nm, i, Rf_mkChar(names[i]));
  Rf_setAttrib(list, R_NamesSymbol, nm);
  Rf_unprotect(2);
  return list;
}

const double* table_part(SEXP list, int i, R_xlen_t need) {
  SEXP v = VECTOR_ELT(list, i);
  if (TYPEOF(v) != REALSXP || XLENGTH(v) < need) Rf_error("'table' is not a table of vm_grid()");
  return REAL(v);
}

// The table argument: NULL (no table), or list(angle, logit, node) as Ormat_C_vm_table builds
// it, node NULL or list(nodes = 5 x n matrix, guide, shift). Everything the kernels index is
// checked here, so a malformed table is an error, never a stray read.
bool read_table(SEXP table, VmTable* tab) {
  if (Rf_isNull(table)) return false;
  if (TYPEOF(table) != VECSXP || XLENGTH(table) < 3) Rf_error("'table' is not a table of vm_grid()");
  SEXP ang = VECTOR_ELT(table, 0);
  if (TYPEOF(ang) != REALSXP || XLENGTH(ang) < 1 || XLENGTH(ang) > INT_MAX) {
    Rf_error("'table' is not a table of vm_grid()");
  }
  const R_xlen_t m = XLENGTH(ang);
  tab->angle = REAL(ang);
  tab->logit = table_part(table, 1, m);
  tab->m = static_cast<int>(m);
  SEXP node = VECTOR_ELT(table, 2);
  if (Rf_isNull(node)) return true;
  if (TYPEOF(node) != VECSXP || XLENGTH(node) < 1) Rf_error("'table' is not a table of vm_grid()");
  SEXP data = VECTOR_ELT(node, 0);
  if (TYPEOF(data) != REALSXP || XLENGTH(data) < kVmNodeStride ||
      XLENGTH(data) / kVmNodeStride > INT_MAX - 1) {
    Rf_error("'table' is not a table of vm_grid()");
  }
  const R_xlen_t n = XLENGTH(data) / kVmNodeStride;
  VmNodes& nd = tab->nodes;
  nd.data = REAL(data);
  SEXP guide = XLENGTH(node) >= 2 ? VECTOR_ELT(node, 1) : R_NilValue;
  if (TYPEOF(guide) != REALSXP || XLENGTH(guide) < 2 || XLENGTH(guide) - 1 > INT_MAX) {
    Rf_error("'table' is not a table of vm_grid()");
  }
  const R_xlen_t ng = XLENGTH(guide) - 1;
  nd.guide = REAL(guide);
  double prev = 0;
  for (R_xlen_t b = 0; b <= ng; ++b) {
    const double g = nd.guide[b];
    if (!(g >= prev && g <= static_cast<double>(n))) Rf_error("'table' is not a table of vm_grid()");
    prev = g;
  }
  nd.nguide = static_cast<int>(ng);
  nd.n = n >= 2 ? static_cast<int>(n) : 0;
  if (nd.n > 0) vm_nodes_index(&nd);
  return true;
}

}  // namespace

extern "C" SEXP Ormat_C_vm_table(SEXP kappa, SEXP fine) {
  guard_double(kappa, 1, "kappa", "1");
  const double k = REAL(kappa)[0];
  if (!(k >= 0) || std::isinf(k)) Rf_error("'kappa' must be a single finite number >= 0");
  const int use_fine = Rf_asLogical(fine) == 1;
  scratch_used = 0;
  TableVectors tv{{R_NilValue, R_NilValue, R_NilValue, R_NilValue}, 0};
  const Scratch sc{&tv, r_scratch, r_table_part};
  const VmTableBuilt t = vm_table_build(k, use_fine, sc);
  const char* out_names[3] = {"angle", "logit", "node"};
  SEXP out = Rf_protect(named_list(out_names, 3));
  SET_VECTOR_ELT(out, 0, tv.part[kVmPartAngle]);
  SET_VECTOR_ELT(out, 1, tv.part[kVmPartLogit]);
  if (t.n > 0) {
    const char* node_names[3] = {"nodes", "guide", "shift"};
    SEXP node = Rf_protect(named_list(node_names, 3));
    SEXP data = tv.part[kVmPartNodes];
    SET_VECTOR_ELT(node, 0, data);
    SEXP dim = Rf_protect(Rf_allocVector(INTSXP, 2));
    INTEGER(dim)[0] = kVmNodeStride;
    INTEGER(dim)[1] = t.n;
    Rf_setAttrib(data, R_DimSymbol, dim);
    SEXP rows = Rf_protect(Rf_allocVector(STRSXP, kVmNodeStride));
    const char* labels[kVmNodeStride] = {"angle", "cdf", "sin_half", "cos_half", "density"};
    for (int i = 0; i < kVmNodeStride; ++i) SET_STRING_ELT(rows, i, Rf_mkChar(labels[i]));
    SEXP dimnames = Rf_protect(Rf_allocVector(VECSXP, 2));
    SET_VECTOR_ELT(dimnames, 0, rows);
    Rf_setAttrib(data, R_DimNamesSymbol, dimnames);
    SET_VECTOR_ELT(node, 1, tv.part[kVmPartGuide]);
    SET_VECTOR_ELT(node, 2, Rf_ScalarReal(t.shift));
    SET_VECTOR_ELT(out, 2, node);
    Rf_unprotect(4);
  }
  Rf_unprotect(1 + tv.nprotect);
  return out;
}

namespace {

// The element loop shared by p and q: kernel(x, mu, kappa, log_i0e, table or null).
template <class Kernel>
SEXP exact_driver(SEXP first, const char* first_name, SEXP mu, SEXP kappa, SEXP table, Kernel kernel) {
  const R_xlen_t n = guard_first(first, first_name);
  const Recycled loc = guard_recycled(mu, n, "mu");
  const Recycled kap = guard_recycled(kappa, n, "kappa");
  VmTable tab;
  // A table belongs to one concentration: it serves a scalar kappa only.
  const bool has_table = read_table(table, &tab) && kap.scalar;
  SEXP out = Rf_protect(Rf_allocVector(REALSXP, n));
  const double* x = REAL(first);
  double* res = REAL(out);
  double cached_kappa = 0.0;
  double cached_log_i0e = vm_log_i0e(0.0);
  for (R_xlen_t i = 0; i < n; ++i) {
    const double k = kap[i];
    if (!(k == cached_kappa) && k >= 0 && !std::isinf(k)) {
      cached_kappa = k;
      cached_log_i0e = vm_log_i0e(k);
    }
    res[i] = kernel(x[i], loc[i], k, cached_log_i0e, has_table ? &tab : nullptr);
  }
  Rf_unprotect(1);
  return out;
}

}  // namespace

extern "C" SEXP Ormat_C_pvm_exact(SEXP q, SEXP mu, SEXP kappa, SEXP table, SEXP lower, SEXP log,
                                  SEXP wrap, SEXP lavm) {
  const bool lo = Rf_asLogical(lower) != 0;
  const bool lg = Rf_asLogical(log) == 1;
  const bool wr = Rf_asLogical(wrap) != 0;
  const bool la = Rf_asLogical(lavm) == 1;
  return exact_driver(q, "q", mu, kappa, table,
                      [=](double x, double m, double k, double li, const VmTable* t) {
                        return vm_law_cdf(x, m, k, li, t, la, wr, lo, lg);
                      });
}

extern "C" SEXP Ormat_C_qvm_exact(SEXP p, SEXP mu, SEXP kappa, SEXP table, SEXP lower, SEXP log,
                                  SEXP lavm) {
  const bool lo = Rf_asLogical(lower) != 0;
  const bool lg = Rf_asLogical(log) == 1;
  const bool la = Rf_asLogical(lavm) == 1;
  return exact_driver(p, "p", mu, kappa, table,
                      [=](double x, double m, double k, double li, const VmTable* t) {
                        return vm_law_quantile(x, m, k, li, t, la, lo, lg);
                      });
}
