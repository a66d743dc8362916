// Reading a tabulated distribution off its grid: the von Mises and lavm distribution functions,
// quantiles and random values all interpolate the table of the centred von Mises law that the
// R layer builds (ascending angles and the logits of the distribution function there).
// Free of R so that native tests and fuzzers can include it on their own.
#ifndef ORMATHIC_GRID_INTERP_H
#define ORMATHIC_GRID_INTERP_H

#include <cmath>
#include <limits>

#include "numerics.h"

namespace ormathic {

// Piecewise-linear interpolation of w over v (both m doubles, v ascending), clamped to the end
// values outside [v[0], v[m-1]]. A node hit returns its paired value exactly, so a quantile at
// a tabulated logit is the tabulated angle without rounding. NaN x (R's NA included) is handed
// back unchanged so the callers' NA survives.
//
// The search is the plain binary search (lo = 0, hi = m - 1, mid = lo + (hi - lo) / 2, stop at
// the first node equal to x, else step right when x > v[mid] and left otherwise, a NaN node
// included), with the same comparisons, midpoints and final bracket. Its steps are selected by
// masks instead of branches: x lands at random in the table, so each branch would be a coin
// toss for the predictor, about half of the dozen or so per search mispredicted. The first
// node hit is remembered instead of returned, and the later steps (which cannot change it)
// run on.
//
// A grid whose first node is NaN, or an empty grid, cannot bracket anything: the search would
// end below index 0, so the answer is NaN instead of a read before the table.
inline double grid_interp(double x, const double* v, const double* w, int m) {
  if (std::isnan(x)) return x;
  if (m < 1) return std::numeric_limits<double>::quiet_NaN();
  if (x <= v[0]) return w[0];
  if (x >= v[m - 1]) return w[m - 1];
  int lo = 0;
  int hi = m - 1;
  int hit = -1;
  int mid = lo + (hi - lo) / 2;
  while (lo <= hi) {
    const double vm = v[mid];
    // Both possible next midpoints are formed (and their nodes fetched) while v[mid] is still
    // on its way, so that each step waits for one load and one comparison only.
    const int lo_right = mid + 1;
    const int hi_left = mid - 1;
    const int mid_right = lo_right + (hi - lo_right) / 2;
    const int mid_left = lo + (hi_left - lo) / 2;
    __builtin_prefetch(v + mid_right);
    __builtin_prefetch(v + mid_left);
    // Selections by masks (all ones when the condition holds, else zero): written as
    // conditionals, g++ -O2 turns these back into branches.
    const int right = -static_cast<int>(x > vm);  // else x < v[mid], x == v[mid] or NaN
    const int first_hit = -static_cast<int>((x == vm) & (hit < 0));
    hit ^= (hit ^ mid) & first_hit;
    lo ^= (lo ^ lo_right) & right;
    hi ^= (hi ^ hi_left) & ~right;
    mid = mid_left ^ ((mid_left ^ mid_right) & right);
  }
  if (hit >= 0) return w[hit];
  // Here v[hi] < x, and x < v[lo] or v[lo] is NaN; lo = hi + 1 <= m - 1 always, since x
  // never exceeds a non-NaN v[m-1] here. hi < 0 only when v[0] is NaN.
  if (hi < 0) return std::numeric_limits<double>::quiet_NaN();
  const int j = hi;
  const int k = lo;
  return ((w[k] - w[j]) * (x - v[j])) / (v[k] - v[j]) + w[j];
}

// The logit of a probability moved into the logit grid's range [lo, hi] (its end values), so
// the inverse table is never asked for a value beyond its last node.
inline double clamp_logit(double z, double lo, double hi) {
  return std::fmin(hi, std::fmax(lo, z));
}

// theta - mu reduced to [-pi, pi) with the double 2*pi; an infinite or NaN difference gives NaN.
// Written out (rather than remainder) because the lower end of the circle must be -pi for
// both d = pi and d = -pi.
inline double wrap_to_circle(double d) {
  const double e = d + kPi;
  return (e - std::floor(e / kTwoPi) * kTwoPi) - kPi;
}

}  // namespace ormathic

#endif
