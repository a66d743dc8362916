// The table search as it was before its steps were selected by masks: one branch per
// comparison, return at the first hit. Kept verbatim as the reference that the host test holds
// grid_interp to, bit for bit, and as the baseline the grid-search benchmark times beside it.
#ifndef ORMATHIC_GRID_INTERP_BRANCHING_H
#define ORMATHIC_GRID_INTERP_BRANCHING_H

#include <cmath>
#include <limits>

inline double grid_interp_branching(double x, const double* v, const double* w, int m) {
  if (std::isnan(x)) return x;
  if (m < 1) return std::numeric_limits<double>::quiet_NaN();
  if (x <= v[0]) return w[0];
  if (x >= v[m - 1]) return w[m - 1];
  int lo = 0;
  int hi = m - 1;
  while (lo <= hi) {
    const int mid = lo + (hi - lo) / 2;
    if (x == v[mid]) return w[mid];
    if (x > v[mid]) {
      lo = mid + 1;
    } else {
      hi = mid - 1;
    }
  }
  if (hi < 0) return std::numeric_limits<double>::quiet_NaN();
  const int j = hi;
  const int k = lo;
  return ((w[k] - w[j]) * (x - v[j])) / (v[k] - v[j]) + w[j];
}

#endif
