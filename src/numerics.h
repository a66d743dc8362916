// Shared numerics of the library: the exponentially scaled modified Bessel functions I0 and I1.
// Free of R so that the engine routine and native tests can use it without an R session.
#ifndef ORMATHIC_NUMERICS_H
#define ORMATHIC_NUMERICS_H

#include <cmath>

#include "constants.h"

namespace ormathic {

// Chebyshev series of FNLIB's besi0e and besi1e; defined once in chebyshev_tables.cpp.
// The *_half constants are the first coefficient halved, which is all the recurrence reads of it.
extern const double bi0cs[12];
extern const double ai0cs[21];
extern const double ai02cs[22];
extern const double bi1cs[11];
extern const double ai1cs[21];
extern const double ai12cs[22];
extern const double bi0cs_half;
extern const double ai0cs_half;
extern const double ai02cs_half;
extern const double bi1cs_half;
extern const double ai1cs_half;
extern const double ai12cs_half;

// Below these |x| the series are replaced by their leading terms. Decimal literals, deliberately
// not the powers of two they sit just below, so that results match the reference routines.
constexpr double kI0eTiny = 2.980232e-8;
constexpr double kI1eTiny = 4.214684327532e-8;

// Clenshaw recurrence with the last step folded into the result, the first coefficient halved.
// The operation order (product, subtraction, addition) is fixed: callers compare to the bit.
inline double cheb_eval(const double* c, int n, double c1_half, double t) {
  const double u = t + t;
  double b0 = 0.0;
  double b1 = 0.0;
  double b2;
  for (int k = n - 1; k >= 1; --k) {
    b2 = b1;
    b1 = b0;
    b0 = (b1 * u - b2) + c[k];
  }
  return (t * b0 - b1) + c1_half;
}

// exp(-|x|) * I0(x), finite for every finite x; NaN in, NaN out.
inline double bessel_i0e(double x) {
  const double y = std::fabs(x);
  if (y < kI0eTiny) return 1.0 - y;
  if (y <= 3.0) {
    const double t = (x * x) / 4.5 - 1.0;
    return (cheb_eval(bi0cs, 12, bi0cs_half, t) + 2.75) * std::exp(-y);
  }
  if (y <= 8.0) {
    const double t = ((48.0 / y) - 11.0) / 5.0;
    return (cheb_eval(ai0cs, 21, ai0cs_half, t) + 0.375) / std::sqrt(y);
  }
  const double t = 16.0 / y - 1.0;
  return (cheb_eval(ai02cs, 22, ai02cs_half, t) + 0.375) / std::sqrt(y);
}

// exp(-|x|) * I1(x), odd in x; NaN in, NaN out.
inline double bessel_i1e(double x) {
  const double y = std::fabs(x);
  const double s = x < 0.0 ? -1.0 : 1.0;
  if (y < kI1eTiny) return s * ((0.5 * y) * std::exp(-y));
  if (y <= 3.0) {
    const double t = (x * x) / 4.5 - 1.0;
    return s * ((cheb_eval(bi1cs, 11, bi1cs_half, t) + 0.875) * (std::exp(-y) * y));
  }
  if (y <= 8.0) {
    const double t = ((48.0 / y) - 11.0) / 5.0;
    return s * (cheb_eval(ai1cs, 21, ai1cs_half, t) + 0.375) / std::sqrt(y);
  }
  const double t = 16.0 / y - 1.0;
  return s * (cheb_eval(ai12cs, 22, ai12cs_half, t) + 0.375) / std::sqrt(y);
}

// Both scaled functions of one argument in one branch structure, sharing |x|, exp(-|x|), the
// series argument and sqrt(|x|). Bit-identical to bessel_i0e(x) and bessel_i1e(x).
inline void bessel_i01e(double x, double* i0e, double* i1e) {
  const double y = std::fabs(x);
  const double s = x < 0.0 ? -1.0 : 1.0;
  if (y < kI0eTiny) {
    *i0e = 1.0 - y;
    *i1e = s * ((0.5 * y) * std::exp(-y));
    return;
  }
  if (y <= 3.0) {
    const double t = (x * x) / 4.5 - 1.0;
    const double ey = std::exp(-y);
    *i0e = (cheb_eval(bi0cs, 12, bi0cs_half, t) + 2.75) * ey;
    *i1e = y < kI1eTiny ? s * ((0.5 * y) * ey)
                        : s * ((cheb_eval(bi1cs, 11, bi1cs_half, t) + 0.875) * (ey * y));
    return;
  }
  const double r = std::sqrt(y);
  if (y <= 8.0) {
    const double t = ((48.0 / y) - 11.0) / 5.0;
    *i0e = (cheb_eval(ai0cs, 21, ai0cs_half, t) + 0.375) / r;
    *i1e = s * (cheb_eval(ai1cs, 21, ai1cs_half, t) + 0.375) / r;
    return;
  }
  const double t = 16.0 / y - 1.0;
  *i0e = (cheb_eval(ai02cs, 22, ai02cs_half, t) + 0.375) / r;
  *i1e = s * (cheb_eval(ai12cs, 22, ai12cs_half, t) + 0.375) / r;
}

}  // namespace ormathic

#endif
