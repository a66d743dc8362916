// Random values of the centred von Mises law, free of R: the uniform generator is a callable
// the caller supplies (R's unif_rand in the package, any generator in the host tests).
//
// Two samplers:
// - the table draw: the angle at which the tabulated logit reaches the logit of one uniform,
//   with an index (guide) table in front of the search. The guide finds the same bracket as the
//   binary search of grid_interp, so the draws are those of grid_angle to the bit; it only
//   saves the dozen or so halvings per draw.
// - Best and Fisher's rejection sampler (wrapped Cauchy envelope), exact for any kappa, for
//   vectors of concentrations where a table per value would cost more than it saves.
#ifndef ORMATHIC_VM_RANDOM_H
#define ORMATHIC_VM_RANDOM_H

#include <cmath>

#include "constants.h"
#include "grid_interp.h"

namespace ormathic {

// Guide table over the probability scale: cell c covers uniforms in [c/G, (c + 1)/G), and
// guide[c] is a node at or below the bracket of every logit drawn from that cell, found from the
// nodes' probabilities plogis(logit). Only a starting point: the walk from it compares logits
// exactly, so a guide entry off by a node (plogis and qlogis are not exact inverses) costs a
// step, never a different bracket. Cells hold m/G nodes on average, so with G = m a draw walks
// about one node.
struct GuidedGrid {
  const double* angles;
  const double* logits;
  int m;
  double logit_lo;
  double logit_hi;
  const int* guide;  // null: no guide (grid unsorted or too small), plain binary search
  int cells;
};

// Whether the logits ascend (no NaN, ties allowed): the walk's bracket is the binary search's
// only on a sorted grid.
inline bool grid_sorted(const double* logits, int m) {
  for (int j = 0; j + 1 < m; ++j) {
    if (!(logits[j] <= logits[j + 1])) return false;
  }
  return m >= 2;
}

// Fills guide[0 .. cells - 1] for a sorted grid of m >= 2 logits.
inline void build_guide(const double* logits, int m, int* guide, int cells) {
  int j = 0;
  for (int c = 0; c < cells; ++c) {
    const double u = static_cast<double>(c) / cells;
    // Last node whose probability is below the cell's lower edge.
    while (j + 1 < m - 1 && 1.0 / (1.0 + std::exp(-logits[j + 1])) < u) ++j;
    guide[c] = j;
  }
}

// The table's angle at logit z = qlogis(u): grid_angle(g, z) to the bit.
inline double guided_angle(const GuidedGrid& g, double u, double z) {
  const double x = clamp_logit(z, g.logit_lo, g.logit_hi);
  const double* v = g.logits;
  const double* w = g.angles;
  const int m = g.m;
  if (g.guide == nullptr || !(x > v[0]) || !(x < v[m - 1])) return grid_interp(x, v, w, m);
  int c = static_cast<int>(u * g.cells);
  if (c >= g.cells) c = g.cells - 1;
  if (c < 0) c = 0;
  int j = g.guide[c];
  if (j < 0 || j > m - 2) j = 0;  // a guide from elsewhere is only a hint
  while (j > 0 && !(v[j] < x)) --j;
  while (j + 1 < m - 1 && v[j + 1] < x) ++j;
  // v[j] < x <= v[j + 1]. A node hit (or a tie of nodes) is the binary search's to resolve,
  // which picks the first node equal to x in its own order.
  const int k = j + 1;
  if (v[k] == x) return grid_interp(x, v, w, m);
  return ((w[k] - w[j]) * (x - v[j])) / (v[k] - v[j]) + w[j];
}

// Best and Fisher's constants for one concentration, in a form free of cancellation and of
// overflow for every kappa: rm1 = r - 1 and rho = kappa (r - 1), with r = (1 + b^2)/(2b) the
// parameter of the wrapped Cauchy envelope, b = (a - sqrt(2a))/(2 kappa),
// a = 1 + sqrt(1 + 4 kappa^2); and scale = sqrt(rho/(kappa (r + 1))), which turns the
// envelope's uniform into the angle (see best_fisher_draw). uniform: kappa so small (or 0) that
// the law is the uniform law to double precision.
struct BestFisher {
  double kappa;
  double rm1;
  double rho;
  double scale;
  bool uniform;
};

inline BestFisher best_fisher_setup(double kappa) {
  // Below 1e-300 the density is 1/(2 pi) to 1e-300 relative; above 1e150 the corrections to the
  // limits r - 1 = 1/(2 kappa), kappa (r - 1) = 1/2 are of relative order 1/sqrt(kappa) < 1e-75.
  constexpr double kUniformBelow = 1e-300;
  constexpr double kLimitAbove = 1e150;
  BestFisher bf{kappa, 0.0, 0.0, 0.0, false};
  if (!(kappa >= kUniformBelow)) {
    bf.uniform = true;
    return bf;
  }
  if (kappa > kLimitAbove) {
    bf.rm1 = 0.5 / kappa;
    bf.rho = 0.5;
    // sqrt(rho/((r + 1) kappa)) with r + 1 = 2: the product 2 kappa would overflow.
    bf.scale = 0.5 / std::sqrt(kappa);
    return bf;
  }
  const double k2 = 2.0 * kappa;
  const double q = std::sqrt(1.0 + k2 * k2);
  const double a = 1.0 + q;
  const double sa = std::sqrt(2.0 * a);
  // b = (a - sqrt(2a))/(2 kappa) = 2 kappa/(a + sqrt(2a)) and
  // 1 - b = (1 + 1/(q + 2 kappa) + sqrt(2a))/(a + sqrt(2a)), since a - 2 = 4 kappa^2/a and
  // q - 2 kappa = 1/(q + 2 kappa): no subtraction. Then r - 1 = (1 - b)^2/(2b).
  const double omb = (1.0 + 1.0 / (q + k2)) + sa;
  bf.rm1 = omb * omb / ((2.0 * k2) * (a + sa));
  bf.rho = kappa * bf.rm1;
  // rho/((r + 1) kappa) = (r - 1)/(r + 1)
  bf.scale = std::sqrt(bf.rm1 / (bf.rm1 + 2.0));
  return bf;
}

// One draw of the centred law, in [-pi, pi]. unif() returns uniforms on (0, 1).
//
// The envelope's angle has cos = f = (1 + r z)/(r + z) with z = cos(pi y), y uniform on (0, 1).
// tan(pi y/2) is drawn without trigonometry as the ratio b/a of a point (a, b) uniform in the
// quarter disc (accepted 79% of the time): then 1 - z = 2 b^2/R^2 and 1 + z = 2 a^2/R^2 with
// R^2 = a^2 + b^2, so kappa (1 - f) = kappa (r - 1)(1 - z)/(r + z) = 2 rho b^2/((r - 1) R^2 + 2 a^2)
// for the acceptance test, and the angle itself, tan(theta/2) = sqrt((1 - f)/(1 + f)) =
// scale b/a, keep their digits for small angles (large kappa) and angles near pi (small kappa),
// where acos(f) would lose half of them. The sign of the angle is the sign of 2u - 1, whose
// magnitude is b.
template <class Unif>
double best_fisher_draw(const BestFisher& bf, Unif&& unif) {
  for (;;) {
    const double x = 2.0 * unif() - 1.0;  // exact
    if (bf.uniform) return kPi * x;
    const double b = std::fabs(x);
    const double a = unif();
    const double a2 = a * a;
    const double r2 = a2 + b * b;
    if (!(r2 <= 1.0)) continue;
    const double kw = 2.0 * bf.rho * (b * b) / (bf.rm1 * r2 + 2.0 * a2);  // kappa (1 - f)
    const double c = bf.rho + kw;                                          // kappa (r - f)
    const double u2 = unif();
    if (!(c * (2.0 - c) - u2 > 0.0) && !(std::log(c / u2) + 1.0 - c >= 0.0)) continue;
    const double half = std::atan2(bf.scale * b, a);
    return x < 0.0 ? -2.0 * half : 2.0 * half;
  }
}

}  // namespace ormathic

#endif
