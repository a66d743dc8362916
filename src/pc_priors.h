// Penalised-complexity priors: the scalar function types that plug into the vector drivers, the
// parameter screen every scalar function starts with, and the quantile search they share. Each
// family's own functions live in its file. Free of R.
#ifndef ORMATHIC_PC_PRIORS_H
#define ORMATHIC_PC_PRIORS_H

#include <cmath>
#include <limits>

#include "constants.h"

namespace ormathic {

// Log density or log distribution function at a value, for rate lambda.
typedef double (*pc_dp_fn)(double value, double lambda);
// Quantile at p for rate lambda; log_p != 0 means p is the log of a probability.
typedef double (*pc_q_fn)(double p, double lambda, int log_p);

// The cardioid quantiles bisect g = log(rho) over [log of the smallest subnormal, log(1/2)].
constexpr int kCardHalvings = 120;
constexpr double kLogRhoLow = kLogDblTrueMin;

// The von Mises quantiles bisect t = log(kappa) over the logarithms of the smallest normal and the
// largest finite double.
constexpr int kVmHalvings = 100;

// The quantile searches: a fixed number of halvings of [lo, hi] and no tolerance test, so that
// quantiles and random streams are reproducible to the bit. above(mid) says that the answer lies
// above mid; the result is exp of the final bracket's midpoint, the searches running on the log
// of the parameter.
template <class Above>
inline double pc_bisect_log(double lo, double hi, int halvings, Above above) {
  for (int k = 0; k < halvings; ++k) {
    const double mid = (hi - lo) * 0.5 + lo;
    if (above(mid)) {
      lo = mid;
    } else {
      hi = mid;
    }
  }
  return std::exp((hi - lo) * 0.5 + lo);
}

// The quiet NaN every invalid element gets: plain NaN, never R's NA payload, so that R shows
// NaN also where the input was NA.
inline double pc_nan() { return std::numeric_limits<double>::quiet_NaN(); }

// True when the element must be NaN: the first argument is NaN (NA included), or the rate is
// not finite and strictly positive. Infinite first arguments pass; the range tests take them.
inline bool pc_screen_fails(double first, double lambda) {
  return std::isnan(first) || std::isnan(lambda) || std::isinf(lambda) || lambda <= 0.0;
}

}  // namespace ormathic

#endif
