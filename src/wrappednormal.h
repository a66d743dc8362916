// The wrapped normal law on [-pi, pi): the centred angle D = X reduced by whole turns, X normal
// with mean 0 and standard deviation sd (rho = exp(-sd^2/2)). R-free, so the host tests and
// benchmarks can compile it.
#ifndef ORMATHIC_WRAPPEDNORMAL_H
#define ORMATHIC_WRAPPEDNORMAL_H

namespace ormathic {

// A positive number m * exp(e), which keeps relative accuracy far beyond the double range (the
// tails of a law of small sd reach exp(-1e6) and below): m is of moderate size, e carries the
// scale. m == 0 is zero.
struct ScaledValue {
  double e;
  double m;
};

double scaled_log(ScaledValue v);
// The value as a double, the scale applied by a power of two so that a result in the
// subnormal range is rounded once.
double scaled_plain(ScaledValue v);

// Density of D at d = d_hi + d_lo (|d| <= pi, an unevaluated double-double sum) for sd > 0.
ScaledValue wrappednormal_density(double d_hi, double d_lo, double sd);

// P[-pi <= D <= -pi + e] for e = e_hi + e_lo in [0, pi] and sd > 0: the lower tail from the
// cut, which is the smaller side of the law (the upper tail being the same by symmetry). For
// small sd the tail's condition, (pi - e) e/sd^2, reaches hundreds, so e is a double-double.
ScaledValue wrappednormal_lower(double e_hi, double e_lo, double sd);

// The e in [0, pi] with log P[-pi <= D <= -pi + e] = log_s, log_s <= log(1/2), sd > 0.
double wrappednormal_lower_inverse(double log_s, double sd);

// Whether the Fourier (theta function) series serves sd: the region of fewer terms.
bool wrappednormal_fourier(double sd);

}  // namespace ormathic

#endif
