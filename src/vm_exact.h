// The exact distribution function of the centred von Mises law, its inverse, and the table of
// the centred law (nodes, logits, exact node probabilities) that both read from. Free of R so
// that host tests, fuzzers and benchmarks compile it directly.
//
// F at an angle x <= 0 is the probability of the exact node below x plus the mass between that
// node and x (4-point Gauss-Legendre: the nodes are cut so that log f changes by at most 0.1
// between neighbours); angles above 0 are read through 1 - F(x) = F(-x), so each tail keeps its
// relative accuracy. Below the first exact node (probabilities under about 1e-100), and without
// a table (many distinct kappa), each element is integrated over a window scaled to its own law;
// for kappa >= kVmBig the normal law in u = 2 sqrt(kappa) sin(x / 2) with its 1 / kappa term
// (the tail integral F = f(x) R(x) in closed-form variables where that underflows).
#ifndef ORMATHIC_VM_EXACT_H
#define ORMATHIC_VM_EXACT_H

#include <cstddef>

namespace ormathic {

// At and above this concentration the law is the normal law in u with its 1 / kappa term (below
// 1e-16 relative for |u| < 40) and no table's nodes are needed.
constexpr double kVmBig = 1e10;
// Above this the table is that of kVmTableTop with its angles mapped so that u is kept.
constexpr double kVmTableTop = 1e300;
// log F below which a table's node probabilities are not used: the tail integral serves.
constexpr double kVmDeep = -230.0;

// The arrays a built table is returned in (VmTableBuilt's angle, logit, node_data, guide).
enum VmTablePart { kVmPartAngle = 0, kVmPartLogit = 1, kVmPartNodes = 2, kVmPartGuide = 3 };

// Scratch memory for the table builder: get(ctx, n) returns n doubles that stay valid until the
// caller releases them all (an arena or R_alloc in the .Call entry point, vectors in the host
// tests), so the builder holds no object with a destructor. The returned arrays come from
// part(ctx, which, n) when it is given (the entry point's R vectors, filled where they stay),
// else from get.
struct Scratch {
  void* ctx;
  double* (*get)(void* ctx, std::size_t n);
  double* (*part)(void* ctx, VmTablePart which, std::size_t n) = nullptr;
  double* take(std::size_t n) const { return get(ctx, n); }
  double* take_part(VmTablePart which, std::size_t n) const {
    return part ? part(ctx, which, n) : get(ctx, n);
  }
};

// The exact nodes of one table: n equally spaced angles from the first (where F is about
// e^-229, or -pi) to 0, read by the p and q kernels. Node i is data[5 i .. 5 i + 4] = angle, F
// there, sin and cos of half the angle, the density there (F and f normalised so that
// F(0) = 1/2), read together; the node below x is found by one division. Below the first node
// the tail integral serves.
constexpr int kVmNodeStride = 5;
// The quantiles find their node through `guide` (nguide + 1 indices as doubles): bucket b of
// probabilities [b, b + 1) / (2 nguide) holds the nodes guide[b] .. guide[b + 1] - 1 by F.
struct VmNodes {
  const double* data = nullptr;
  const double* guide = nullptr;
  int n = 0;               // number of nodes (>= 2 when any)
  int nguide = 0;
  double first = 0.0;      // data[0]
  double inv_step = 0.0;   // 1 / (data[5] - data[0])
};

// The interpolation table of one concentration (the full circle) and its exact nodes.
struct VmTable {
  const double* angle = nullptr;
  const double* logit = nullptr;
  int m = 0;
  VmNodes nodes;  // n = 0 where no exact nodes are kept (kappa >= kVmBig)
};

// Sets nodes.first and nodes.inv_step from nodes.data (n >= 2).
void vm_nodes_index(VmNodes* nodes);

// What the builder returns: the table's arrays (in scratch memory) and its exact nodes.
struct VmTableBuilt {
  double* angle = nullptr;
  double* logit = nullptr;
  int m = 0;
  double* node_data = nullptr;  // kVmNodeStride n doubles, as VmNodes::data
  double* guide = nullptr;
  int n = 0;
  int nguide = 0;
  double shift = 0.0;
};

// Builds the table of kappa (finite, >= 0); `fine` selects the finer of the two accuracies.
VmTableBuilt vm_table_build(double kappa, bool fine, const Scratch& scratch);

// log(I0(kappa) e^-kappa) for any kappa >= 0 (the asymptotic series at and above kVmBig).
double vm_log_i0e(double kappa);

// log F (or F) of the centred law at x in [-pi, 0], kappa >= 0 finite, log_i0e from
// vm_log_i0e. tab may be null (the table-free path) or hold the exact nodes of this kappa.
double vm_lower(double x, double kappa, double log_i0e, const VmTable* tab, bool give_log);

// The law's probability at theta: the von Mises law (lavm false; wrap as pvm's) or lavm, lower
// or upper tail, plain or log. kappa invalid (negative, infinite) gives NaN, NA/NaN arguments
// are handed back (NA before NaN as R's arithmetic gives).
double vm_law_cdf(double theta, double mu, double kappa, double log_i0e, const VmTable* tab,
                  bool lavm, bool wrap, bool lower, bool give_log);

// The law's quantile at p (plain or log, lower or upper tail); invalid p gives NaN.
double vm_law_quantile(double p, double mu, double kappa, double log_i0e, const VmTable* tab,
                       bool lavm, bool lower, bool give_log);

// theta - mu reduced to [-pi_d, pi_d) exactly (pvm's cut of the circle), the double part.
double vm_angle_diff(double theta, double mu);

}  // namespace ormathic

#endif
