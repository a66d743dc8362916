// The extended precision of bessel_i's logarithms, exponentials and log-gamma, as one type chosen
// at compile time: long double where it carries at least 64 significand bits (x87, IEEE quad),
// otherwise a double-double (an unevaluated sum hi + lo of two doubles, about 106 bits) with
// exactly the operations bessel_i needs. ORMATHIC_FORCE_DOUBLE_DOUBLE selects the double-double
// everywhere, so that it can be tested on x87 machines.
//
// The double-double relies on each sum and product being rounded on its own: the build turns
// floating-point contraction off where the compiler allows it (configure), and the pragma below
// does so for compilers that honour it.
#ifndef ORMATHIC_EXTENDED_H
#define ORMATHIC_EXTENDED_H

#include <cfloat>
#include <cmath>
#include <limits>

#if LDBL_MANT_DIG >= 64 && !defined(ORMATHIC_FORCE_DOUBLE_DOUBLE)
#define ORMATHIC_EXTENDED_LONG_DOUBLE 1
#else
#define ORMATHIC_EXTENDED_LONG_DOUBLE 0
#endif

namespace ormathic {
namespace extended {

#if ORMATHIC_EXTENDED_LONG_DOUBLE

using Ext = long double;

constexpr Ext kLog2 = 0.69314718055994530942L;        // log(2)
constexpr Ext kLogSqrt2Pi = 0.91893853320467274180L;  // log(sqrt(2*pi))
// log(DBL_MAX) rounded upward: any larger logarithm overflows for certain.
constexpr Ext kLogMax = 709.78271289338399674L;
constexpr Ext kAccuracyLimit = 1e-10L;

inline Ext ext_log(Ext a) { return logl(a); }
inline Ext ext_log1p(Ext a) { return log1pl(a); }
inline Ext ext_hypot1(Ext a) { return hypotl(1.0L, a); }  // sqrt(1 + a^2)
inline Ext ext_asinh(Ext a) { return asinhl(a); }
inline Ext ext_abs(Ext a) { return fabsl(a); }
inline bool ext_finite(Ext a) { return !std::isnan(a) && !std::isinf(a); }
inline double ext_exp_to_double(Ext a) { return static_cast<double>(expl(a)); }

// Re-entrant where the C library offers it: lgammal itself writes the global signgam.
inline Ext ext_lgamma(Ext z) {
#if defined(__GLIBC__)
  int sign;
  return lgammal_r(z, &sign);
#else
  return lgammal(z);
#endif
}

#else  // double-double

#if defined(__clang__)
#pragma STDC FP_CONTRACT OFF
#endif

struct Ext {
  double hi;
  double lo;
  constexpr Ext() : hi(0.0), lo(0.0) {}
  constexpr Ext(double a) : hi(a), lo(0.0) {}  // NOLINT: doubles widen as long double does
  constexpr Ext(double h, double l) : hi(h), lo(l) {}
};

// Error-free transformations (Knuth's two-sum, Dekker's product with Veltkamp's split), without
// fused multiply-add.
inline Ext two_sum(double a, double b) {
  const double s = a + b;
  const double bb = s - a;
  return {s, (a - (s - bb)) + (b - bb)};
}
inline Ext quick_two_sum(double a, double b) {  // |a| >= |b|
  const double s = a + b;
  return {s, b - (s - a)};
}
inline void split(double a, double* hi, double* lo) {
  constexpr double kSplitter = 134217729.0;  // 2^27 + 1
  constexpr double kSplitLimit = 6.69692879491417e+299;  // 2^996: beyond it, scale first
  if (std::fabs(a) > kSplitLimit) {
    const double s = a * 3.7252902984619140625e-09;  // 2^-28
    const double t = kSplitter * s;
    const double h = t - (t - s);
    *hi = h * 268435456.0;  // 2^28
    *lo = (s - h) * 268435456.0;
    return;
  }
  const double t = kSplitter * a;
  *hi = t - (t - a);
  *lo = a - *hi;
}
inline Ext two_prod(double a, double b) {
  const double p = a * b;
  if (!std::isfinite(p)) return {p, 0.0};
  double ah, al, bh, bl;
  split(a, &ah, &al);
  split(b, &bh, &bl);
  const double err = ((ah * bh - p) + ah * bl + al * bh) + al * bl;
  return {p, std::isfinite(err) ? err : 0.0};
}

// long double reaches far beyond DBL_MAX; a logarithm that large gives 0 or +Inf either way, so
// the double-double saturates there instead of becoming an infinity that means "no result".
inline Ext saturate(Ext a, bool operands_finite) {
  if (operands_finite && std::isinf(a.hi)) return {std::copysign(DBL_MAX, a.hi), 0.0};
  return a;
}
inline bool finite(Ext a) { return std::isfinite(a.hi); }

inline Ext operator+(Ext a, Ext b) {
  const Ext s = two_sum(a.hi, b.hi);
  const Ext t = two_sum(a.lo, b.lo);
  Ext r = quick_two_sum(s.hi, s.lo + t.hi);
  r = quick_two_sum(r.hi, r.lo + t.lo);
  if (!std::isfinite(r.hi)) return saturate({a.hi + b.hi, 0.0}, finite(a) && finite(b));
  return r;
}
// a + b where the larger of the two dominates (no cancellation): fewer operations, for the
// series and doublings of expm1_reduced.
inline Ext add_dominated(Ext a, Ext b) {
  const Ext s = two_sum(a.hi, b.hi);
  return quick_two_sum(s.hi, s.lo + (a.lo + b.lo));
}
inline Ext operator-(Ext a) { return {-a.hi, -a.lo}; }
inline Ext operator-(Ext a, Ext b) { return a + (-b); }
inline Ext operator*(Ext a, Ext b) {
  Ext p = two_prod(a.hi, b.hi);
  if (!std::isfinite(p.hi)) return saturate(p, finite(a) && finite(b));
  p.lo = p.lo + (a.hi * b.lo + a.lo * b.hi);
  return quick_two_sum(p.hi, p.lo);
}
inline Ext operator/(Ext a, Ext b) {
  // Long division: two quotient digits and a correction.
  const double q1 = a.hi / b.hi;
  if (!std::isfinite(q1) || q1 == 0.0) return saturate({q1, 0.0}, finite(a) && finite(b));
  Ext r = a - b * Ext(q1);
  const double q2 = r.hi / b.hi;
  r = r - b * Ext(q2);
  const double q3 = r.hi / b.hi;
  return quick_two_sum(q1, q2) + Ext(q3);
}
inline Ext operator/(Ext a, double b) {
  const double q1 = a.hi / b;
  if (!std::isfinite(q1) || q1 == 0.0) return saturate({q1, 0.0}, finite(a) && std::isfinite(b));
  const Ext p = two_prod(q1, b);
  Ext r = two_sum(a.hi, -p.hi);
  r.lo = (r.lo - p.lo) + a.lo;
  const double q2 = (r.hi + r.lo) / b;
  return quick_two_sum(q1, q2);
}
inline Ext& operator+=(Ext& a, Ext b) { return a = a + b; }
inline bool operator>(Ext a, Ext b) { return a.hi > b.hi || (a.hi == b.hi && a.lo > b.lo); }
inline bool operator<(Ext a, Ext b) { return b > a; }

inline Ext ldexp_ext(Ext a, int e) { return {std::ldexp(a.hi, e), std::ldexp(a.lo, e)}; }

inline Ext ext_sqrt(Ext a) {
  if (!(a.hi > 0.0)) return {std::sqrt(a.hi), 0.0};
  const double y = std::sqrt(a.hi);
  return Ext(y) + (a - two_prod(y, y)) / (2.0 * y);  // one Newton step
}

// exp(r) - 1 for |r| <= log(2)/2: the Taylor series of y = r/2^8 through y^11/11! (the next
// term is below 2^-106 of the sum), then eight doublings e^(2y) - 1 = (e^y - 1)(e^y + 1), which
// keep the relative accuracy of small results.
constexpr Ext kInverseFactorial[] = {  // 1/n! for n = 3..11, tools/dd_constants.py
    {0x1.5555555555555p-3, 0x1.5555555555555p-57},   {0x1.5555555555555p-5, 0x1.5555555555555p-59},
    {0x1.1111111111111p-7, 0x1.1111111111111p-63},   {0x1.6c16c16c16c17p-10, -0x1.f49f49f49f49fp-65},
    {0x1.a01a01a01a01ap-13, 0x1.a01a01a01a01ap-73},  {0x1.a01a01a01a01ap-16, 0x1.a01a01a01a01ap-76},
    {0x1.71de3a556c734p-19, -0x1.c154f8ddc6c00p-73}, {0x1.27e4fb7789f5cp-22, 0x1.cbbc05b4fa99ap-76},
    {0x1.ae64567f544e4p-26, -0x1.c062e06d1f209p-80},
};
inline Ext expm1_reduced(Ext r) {
  const Ext y = ldexp_ext(r, -8);
  Ext t = kInverseFactorial[8];
  for (int i = 7; i >= 0; --i) t = add_dominated(t * y, kInverseFactorial[i]);
  t = add_dominated(add_dominated(t * y, Ext(0.5)) * y, Ext(1.0));
  t = t * y;
  for (int i = 0; i < 8; ++i) t = t * add_dominated(t, Ext(2.0));
  return t;
}

constexpr Ext kLn2{0x1.62e42fefa39efp-1, 0x1.abc9e3b39803fp-56};

// exp(a) = 2^k exp(r) with r = a - k log(2).
inline Ext exp_split(Ext a, int* k) {
  const double kd = std::nearbyint(a.hi / kLn2.hi);
  *k = static_cast<int>(kd);
  const Ext r = a - kLn2 * Ext(kd);
  return Ext(1.0) + expm1_reduced(r);
}

inline Ext ext_exp(Ext a) {
  if (a.hi > 709.8) return {std::numeric_limits<double>::infinity(), 0.0};
  if (a.hi < -745.2) return {0.0, 0.0};
  int k;
  const Ext m = exp_split(a, &k);
  return ldexp_ext(m, k);
}

inline double ext_exp_to_double(Ext a) {
  if (std::isnan(a.hi)) return a.hi;
  if (a.hi > 709.8) return std::numeric_limits<double>::infinity();
  if (a.hi < -745.2) return 0.0;
  int k;
  const Ext m = exp_split(a, &k);
  // m lies near [0.7, 1.4]; the scaling is exact unless the result is subnormal.
  return std::ldexp(m.hi + m.lo, k);
}

// log(a) by one Newton step from the double logarithm: y + a exp(-y) - 1 doubles its digits.
// Arguments far from 1 are first brought to [1, 2) by a power of 2, so that exp(-y) stays
// within range for subnormal and huge arguments alike.
inline Ext ext_log(Ext a) {
  if (!(a.hi > 0.0)) return {std::log(a.hi), 0.0};
  if (std::isinf(a.hi)) return a;
  int e = 0;
  if (a.hi < 0.5 || a.hi > 2.0) {
    e = std::ilogb(a.hi);
    a = ldexp_ext(a, -e);
  }
  const double y = std::log(a.hi);
  const Ext log_a = Ext(y) + (a * ext_exp(Ext(-y)) - Ext(1.0));
  return e == 0 ? log_a : log_a + kLn2 * Ext(static_cast<double>(e));
}

// log(1 + a): near 0 from 2 atanh(s), s = a/(2 + a), so that small results keep their relative
// accuracy; elsewhere log(1 + a), where 1 + a loses nothing that matters.
inline Ext ext_log1p(Ext a) {
  if (!(std::fabs(a.hi) < 0.015625)) return ext_log(Ext(1.0) + a);
  const Ext s = a / (Ext(2.0) + a);
  const Ext s2 = s * s;
  // s^2 < 6.2e-5: s^(2k) / (2k + 1) is below 2^-106 by k = 8.
  Ext sum = Ext(1.0) / 19.0;
  for (int k = 8; k >= 0; --k) sum = Ext(1.0) / (2.0 * k + 1.0) + s2 * sum;
  return ldexp_ext(s * sum, 1);
}

inline Ext ext_hypot1(Ext a) { return ext_sqrt(Ext(1.0) + a * a); }  // sqrt(1 + a^2), |a| <= 1 here

// asinh(a) = log1p(a + a^2 / (1 + sqrt(1 + a^2))) for a >= 0, accurate for small a as well.
inline Ext ext_asinh(Ext a) {
  const Ext root = ext_hypot1(a);
  return ext_log1p(a + (a * a) / (Ext(1.0) + root));
}

inline Ext ext_abs(Ext a) { return a.hi < 0.0 ? -a : a; }
inline bool ext_finite(Ext a) { return std::isfinite(a.hi); }

// log Gamma(z) for 1 <= z <= 40: shifted above 40 by Gamma(z) = Gamma(z + n) / (z (z+1) ...),
// then Stirling's series, whose first omitted term (3617/122400 / w^15) is below 3e-26 there.
inline Ext ext_lgamma(Ext z) {
  Ext product(1.0);
  Ext w = z;
  while (w.hi < 40.0) {
    product = product * w;
    w = w + Ext(1.0);
  }
  const Ext inv = Ext(1.0) / w;
  const double r = inv.hi * inv.hi;
  // 1/12 in double-double, the rest (-1/360, 1/1260, -1/1680, 1/1188, -691/360360, 1/156) in
  // double: they are below 5e-8 for w >= 40.
  const double tail =
      inv.hi * r *
      (-1.0 / 360 + r * (1.0 / 1260 + r * (-1.0 / 1680 + r * (1.0 / 1188 + r * (-691.0 / 360360 +
                                                                                r * (1.0 / 156))))));
  constexpr Ext kLogSqrt2PiDD{0x1.d67f1c864beb5p-1, -0x1.65b5a1b7ff5dfp-55};
  const Ext stirling = (w - Ext(0.5)) * ext_log(w) - w + kLogSqrt2PiDD + inv / 12.0 + Ext(tail);
  return stirling - ext_log(product);
}

constexpr Ext kLog2 = kLn2;
constexpr Ext kLogSqrt2Pi{0x1.d67f1c864beb5p-1, -0x1.65b5a1b7ff5dfp-55};
constexpr Ext kLogMax{0x1.62e42fefa39efp+9, 0x1.a9edc0b3c67c1p-46};
constexpr Ext kAccuracyLimit{0x1.b7cdfd9d7bdbbp-34, -0x1.20a5465df8d2cp-88};

#endif

}  // namespace extended
}  // namespace ormathic

#endif
