// The exact finite-n laws of the Rayleigh statistics of n uniform angles: the length R of the
// resultant of n unit vectors (Pearson's random walk) and the component C = sum cos(theta_i)
// along a fixed direction. R-free: the .Call entry point is in htests_r.cpp.
#ifndef ORMATHIC_RAYLEIGH_LAW_H
#define ORMATHIC_RAYLEIGH_LAW_H

namespace ormathic {

// P(R >= r) for n >= 1 unit vectors, given r and eps = n - r (the caller passes eps computed
// without cancellation, since the deep upper tail is a power of eps). Relative accuracy on the
// whole range, down to the smallest subnormal.
double rayleigh_upper_r(double n, double r, double eps);

// P(C >= c), C = sum of n cosines of uniform angles, given c and eps = n - c.
double rayleigh_upper_c(double n, double c, double eps);

// Their logarithms, finite wherever the probability is positive.
double rayleigh_log_upper_r(double n, double r, double eps);
double rayleigh_log_upper_c(double n, double c, double eps);

// log of the density of C at c (eps = n - c); exposed for the tests of the kernels.
double rayleigh_log_density_c(double n, double c, double eps);

}  // namespace ormathic

#endif
