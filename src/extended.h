// The extended precision of bessel_i's logarithms, exponentials and log-gamma, as one type chosen
// at compile time: long double where it carries at least 64 significand bits and a wider
// exponent range than double (x87, IEEE quad), otherwise a double-double (an unevaluated sum
// hi + lo of two doubles, about 106 bits) with exactly the operations bessel_i needs. PowerPC's
// own double-double long double has the bits but not the range, and takes ours.
// ORMATHIC_FORCE_DOUBLE_DOUBLE selects the double-double everywhere, so that it can be tested on
// x87 machines.
//
// The double-double relies on each sum and product being rounded on its own: the build turns
// floating-point contraction off where the compiler allows it (configure), and the pragma below
// does so for compilers that honour it.
#ifndef ORMATHIC_EXTENDED_H
#define ORMATHIC_EXTENDED_H

#include <cfloat>
#include <cmath>
#include <limits>

#if LDBL_MANT_DIG >= 64 && LDBL_MAX_EXP > DBL_MAX_EXP && !defined(ORMATHIC_FORCE_DOUBLE_DOUBLE)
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
    {0x1.5555555555555p-3, 0x1.5555555555555p-57}, {0x1.5555555555555p-5, 0x1.5555555555555p-59},
    {0x1.1111111111111p-7, 0x1.1111111111111p-63}, {0x1.6c16c16c16c17p-10, -0x1.f49f49f49f49fp-65},
    {0x1.a01a01a01a01ap-13, 0x1.a01a01a01a01ap-73}, {0x1.a01a01a01a01ap-16, 0x1.a01a01a01a01ap-76},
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

inline double ext_exp_to_double(Ext a) {
  if (std::isnan(a.hi)) return a.hi;
  if (a.hi > 709.8) return std::numeric_limits<double>::infinity();
  if (a.hi < -745.2) return 0.0;
  int k;
  const Ext m = exp_split(a, &k);
  // m lies near [0.7, 1.4]; the scaling is exact unless the result is subnormal.
  return std::ldexp(m.hi + m.lo, k);
}

// 1/(2k + 1) for k = 1..9 and log(1 + j/64) for j = 0..64 (tools/dd_constants.py).
constexpr Ext kInverseOdd[] = {
    {0x1.5555555555555p-2, 0x1.5555555555555p-56}, {0x1.999999999999ap-3, -0x1.999999999999ap-57},
    {0x1.2492492492492p-3, 0x1.2492492492492p-57}, {0x1.c71c71c71c71cp-4, 0x1.c71c71c71c71cp-58},
    {0x1.745d1745d1746p-4, -0x1.745d1745d1746p-59}, {0x1.3b13b13b13b14p-4, -0x1.3b13b13b13b14p-58},
    {0x1.1111111111111p-4, 0x1.1111111111111p-60}, {0x1.e1e1e1e1e1e1ep-5, 0x1.e1e1e1e1e1e1ep-61},
    {0x1.af286bca1af28p-5, 0x1.af286bca1af28p-59},
};
constexpr Ext kLogTable[] = {
    {0x0.0p+0, 0x0.0p+0}, {0x1.fc0a8b0fc03e4p-7, -0x1.83092c59642a1p-62},
    {0x1.f829b0e783300p-6, 0x1.33e3f04f1ef23p-60}, {0x1.77458f632dcfcp-5, 0x1.18d3ca87b9296p-59},
    {0x1.f0a30c01162a6p-5, 0x1.85f325c5bbacdp-59}, {0x1.341d7961bd1d1p-4, -0x1.b599f227becbbp-58},
    {0x1.6f0d28ae56b4cp-4, -0x1.906d99184b992p-58}, {0x1.a926d3a4ad563p-4, 0x1.942f48aa70ea9p-58},
    {0x1.e27076e2af2e6p-4, -0x1.61578001e0162p-60}, {0x1.0d77e7cd08e59p-3, 0x1.9a5dc5e9030acp-57},
    {0x1.29552f81ff523p-3, 0x1.301771c407dbfp-57}, {0x1.44d2b6ccb7d1ep-3, 0x1.9f4f6543e1f88p-57},
    {0x1.5ff3070a793d4p-3, -0x1.bc60efafc6f6ep-58}, {0x1.7ab890210d909p-3, 0x1.be36b2d6a0608p-59},
    {0x1.9525a9cf456b4p-3, 0x1.d904c1d4e2e26p-57}, {0x1.af3c94e80bff3p-3, -0x1.398cff3641985p-58},
    {0x1.c8ff7c79a9a22p-3, -0x1.4f689f8434012p-57}, {0x1.e27076e2af2e6p-3, -0x1.61578001e0162p-59},
    {0x1.fb9186d5e3e2bp-3, -0x1.caaae64f21acbp-57}, {0x1.0a324e27390e3p-2, 0x1.7dcfde8061c03p-56},
    {0x1.1675cababa60ep-2, 0x1.ce63eab883717p-61}, {0x1.22941fbcf7966p-2, -0x1.76f5eb09628afp-56},
    {0x1.2e8e2bae11d31p-2, -0x1.8f4cdb95ebdf9p-56}, {0x1.3a64c556945eap-2, -0x1.c68651945f97cp-57},
    {0x1.4618bc21c5ec2p-2, 0x1.f42decdeccf1dp-56}, {0x1.51aad872df82dp-2, 0x1.3927ac19f55e3p-59},
    {0x1.5d1bdbf5809cap-2, 0x1.4236383dc7fe1p-56}, {0x1.686c81e9b14afp-2, -0x1.ddea0f7f58e3dp-57},
    {0x1.739d7f6bbd007p-2, -0x1.8c76ceb014b04p-56}, {0x1.7eaf83b82afc3p-2, 0x1.92ce979ed2950p-56},
    {0x1.89a3386c1425bp-2, -0x1.29639dfbbf0fbp-56}, {0x1.947941c2116fbp-2, -0x1.16cc8bae0bbe4p-56},
    {0x1.9f323ecbf984cp-2, -0x1.a92e513217f5cp-59}, {0x1.a9cec9a9a084ap-2, -0x1.cadec02b436afp-56},
    {0x1.b44f77bcc8f63p-2, -0x1.cd04495459c78p-56}, {0x1.beb4d9da71b7cp-2, -0x1.0f3c590a887cap-59},
    {0x1.c8ff7c79a9a22p-2, -0x1.4f689f8434012p-56}, {0x1.d32fe7e00ebd5p-2, 0x1.877b232fafa37p-56},
    {0x1.dd46a04c1c4a1p-2, -0x1.0467656d8b892p-56}, {0x1.e744261d68788p-2, -0x1.c825c90c344b9p-58},
    {0x1.f128f5faf06edp-2, -0x1.328df13bb38c3p-56}, {0x1.faf588f78f31fp-2, -0x1.328260d8abca0p-57},
    {0x1.02552a5a5d0ffp-1, -0x1.cb1cb51408c00p-56}, {0x1.0723e5c1cdf40p-1, 0x1.395e58e2445bbp-55},
    {0x1.0be72e4252a83p-1, -0x1.259da11330801p-55}, {0x1.109f39e2d4c97p-1, -0x1.0e09b27a4373ap-60},
    {0x1.154c3d2f4d5eap-1, -0x1.59c33171a6876p-55}, {0x1.19ee6b467c96fp-1, -0x1.9d1a11443f10cp-56},
    {0x1.1e85f5e7040d0p-1, 0x1.ef62cd2f9f1e3p-56}, {0x1.23130d7bebf43p-1, -0x1.f48725e374d6ep-55},
    {0x1.2795e1289b11bp-1, -0x1.487c0c246978ep-57}, {0x1.2c0e9ed448e8cp-1, -0x1.1a158f3917586p-55},
    {0x1.307d7334f10bep-1, 0x1.fb590a1f566dap-57}, {0x1.34e289d9ce1d3p-1, 0x1.6eb92d885ce4fp-57},
    {0x1.393e0d3562a1ap-1, -0x1.58eef67f2483ap-55}, {0x1.3d9026a7156fbp-1, -0x1.6fef670bd4b62p-55},
    {0x1.41d8fe84672aep-1, 0x1.9192f30bd1806p-55}, {0x1.4618bc21c5ec2p-1, 0x1.f42decdeccf1dp-55},
    {0x1.4a4f85db03ebbp-1, 0x1.13dfa3d3761b6p-60}, {0x1.4e7d811b75bb1p-1, -0x1.8d3d9ea6e9ea9p-55},
    {0x1.52a2d265bc5abp-1, -0x1.1883750ea4d0ap-57}, {0x1.56bf9d5b3f399p-1, 0x1.0471885cd8ff3p-55},
    {0x1.5ad404c359f2dp-1, -0x1.35955683f7196p-59}, {0x1.5ee02a9241675p-1, 0x1.c358257f49082p-55},
    {0x1.62e42fefa39efp-1, 0x1.abc9e3b39803fp-56},
};

// 2 atanh(s) = log((1 + s)/(1 - s)) for |s| <= 1/127: s^(2k) / (2k + 1) is below 2^-106 by
// k = 9 there (by k = 7 for |s| <= 1/255, the case of ext_log).
inline Ext two_atanh(Ext s, int terms) {
  const Ext s2 = s * s;
  Ext sum = kInverseOdd[terms - 1];
  for (int k = terms - 2; k >= 0; --k) sum = add_dominated(s2 * sum, kInverseOdd[k]);
  sum = add_dominated(s2 * sum, Ext(1.0));
  return ldexp_ext(s * sum, 1);
}

// log(a) = e log(2) + log(c) + log(m / c) with a = 2^e m, m in [1, 2), and c = 1 + j/64 the
// table point nearest m; the last term is 2 atanh(s) with s = (m - c)/(m + c), |s| <= 1/255.
inline Ext ext_log(Ext a) {
  if (!(a.hi > 0.0)) return {std::log(a.hi), 0.0};
  if (std::isinf(a.hi)) return a;
  int e = std::ilogb(a.hi);
  Ext m = ldexp_ext(a, -e);
  int j = static_cast<int>((m.hi - 1.0) * 64.0 + 0.5);
  if (j == 64) {  // m just below 2: c = 1 for m/2 instead, so that log(a) near 0 stays exact
    m = ldexp_ext(m, -1);
    e = e + 1;
    j = 0;
  }
  const double c = 1.0 + j / 64.0;
  const Ext s = (m - Ext(c)) / (m + Ext(c));
  Ext log_m = two_atanh(s, 7);
  if (j != 0) log_m = kLogTable[j] + log_m;
  return e == 0 ? log_m : kLn2 * Ext(static_cast<double>(e)) + log_m;
}

// log(1 + a): near 0 from 2 atanh(s), s = a/(2 + a), so that small results keep their relative
// accuracy; elsewhere log(1 + a), where 1 + a loses nothing that matters.
inline Ext ext_log1p(Ext a) {
  if (!(std::fabs(a.hi) < 0.015625)) return ext_log(Ext(1.0) + a);
  return two_atanh(a / (Ext(2.0) + a), 9);
}

inline Ext ext_hypot1(Ext a) { return ext_sqrt(Ext(1.0) + a * a); }  // sqrt(1 + a^2), |a| <= 1 here

// asinh(a) = log1p(a + a^2 / (1 + sqrt(1 + a^2))) for a >= 0, accurate for small a as well.
inline Ext ext_asinh(Ext a) {
  const Ext root = ext_hypot1(a);
  return ext_log1p(a + (a * a) / (Ext(1.0) + root));
}

inline Ext ext_abs(Ext a) { return a.hi < 0.0 ? -a : a; }
inline bool ext_finite(Ext a) { return std::isfinite(a.hi); }

// log Gamma(z) for z >= 1: shifted to w >= 20 by Gamma(z) = Gamma(z + n) / (z (z+1) ...), then
// Stirling's series through B_18, whose first omitted term (B_20 / (20 * 19 * w^19)) is below
// 3e-25 there. Its first two terms are in double-double; the others, below 3e-10, in double.
inline Ext ext_lgamma(Ext z) {
  Ext product(1.0);
  Ext w = z;
  while (w.hi < 20.0) {
    product = product * w;
    w = w + Ext(1.0);
  }
  const Ext inv = Ext(1.0) / w;
  const Ext inv3 = inv * inv * inv;
  const double r = inv.hi * inv.hi;
  // 1/1260, -1/1680, 1/1188, -691/360360, 1/156, -3617/122400, 43867/244188
  const double tail =
      inv3.hi * r *
      (1.0 / 1260 +
       r * (-1.0 / 1680 +
            r * (1.0 / 1188 +
                 r * (-691.0 / 360360 +
                      r * (1.0 / 156 + r * (-3617.0 / 122400 + r * (43867.0 / 244188)))))));
  constexpr Ext kLogSqrt2PiDD{0x1.d67f1c864beb5p-1, -0x1.65b5a1b7ff5dfp-55};
  const Ext stirling = (w - Ext(0.5)) * ext_log(w) - w + kLogSqrt2PiDD + inv / 12.0 -
                       inv3 / 360.0 + Ext(tail);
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
