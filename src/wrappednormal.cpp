// The wrapped normal law: density, lower tail from the cut and its inverse. Two representations
// of the same law, each used where it needs fewer terms:
//   the wrapped sum     f(d) = sum_k phi((d + 2 pi k)/sd)/sd          (small sd: few k matter)
//   the Fourier series  f(d) = (1 + 2 sum_p rho^(p^2) cos(p d))/(2 pi)  (large sd: rho small)
// In the wrapped sum every term is positive, so relative accuracy survives into the deepest
// tails provided each term is relatively accurate. A term's exponent (d + 2 pi k)^2/(2 sd^2)
// reaches hundreds and more, and a double rounding of it would cost exponent * 1e-16 of relative
// accuracy, so arguments and exponents are carried as double-double sums; the normal tail is
// the Mills ratio (well conditioned) times exp of the exact exponent. The Fourier region starts
// where rho < 1/4, so its alternating terms never cancel more than a factor of two.
#include "wrappednormal.h"

#include "constants.h"

#include <cmath>
#include <limits>

namespace ormathic {

namespace {

constexpr double kPiLo = 1.2246467991473532e-16;       // pi - kPi
constexpr double kInvSqrt2 = 0.7071067811865476;       // 1/sqrt(2)
constexpr double kInvSqrt2Lo = -4.833646656726457e-17; // 1/sqrt(2) - kInvSqrt2
constexpr double kSqrt2Pi = 2.5066282746310007;        // sqrt(2 pi)
constexpr double kInvSqrt2Pi = 0.3989422804014327;     // 1/sqrt(2 pi)
constexpr double kLog2Lo = 2.3190468138462996e-17;     // log(2) - kLog2
constexpr double kInf = std::numeric_limits<double>::infinity();

// Terms below exp(-kTermCut) of the sum are dropped: exp(-41) = 1.6e-18, a hundredth of an ulp.
constexpr double kTermCut = 41.0;

// Double-double arithmetic (Dekker, Knuth): each operation exact to about 2^-104. The build
// turns floating-point contraction off, which these error-free transformations rely on.
struct DD {
  double hi;
  double lo;
};

inline DD two_sum(double a, double b) {
  const double s = a + b;
  const double bb = s - a;
  return {s, (a - (s - bb)) + (b - bb)};
}

inline DD fast_two_sum(double a, double b) {
  const double s = a + b;
  return {s, b - (s - a)};
}

inline void split(double a, double* h, double* l) {
  const double c = 134217729.0 * a;  // 2^27 + 1
  *h = c - (c - a);
  *l = a - *h;
}

inline DD two_prod(double a, double b) {
  const double p = a * b;
  double ah, al, bh, bl;
  split(a, &ah, &al);
  split(b, &bh, &bl);
  return {p, ((ah * bh - p) + ah * bl + al * bh) + al * bl};
}

inline DD dd_add(DD a, DD b) {
  DD s = two_sum(a.hi, b.hi);
  return fast_two_sum(s.hi, s.lo + (a.lo + b.lo));
}

inline DD dd_mul(DD a, DD b) {
  DD p = two_prod(a.hi, b.hi);
  return fast_two_sum(p.hi, p.lo + (a.hi * b.lo + a.lo * b.hi));
}

inline DD dd_div(DD a, double b) {
  const double q1 = a.hi / b;
  // Past 1e290 the splitting of q1 overflows; such a quotient only ever enters an exponent
  // that underflows.
  if (!(std::fabs(q1) < 1e290) || q1 == 0.0) return {q1, 0.0};
  DD p = two_prod(q1, b);
  const double r = ((a.hi - p.hi) - p.lo) + a.lo;
  return fast_two_sum(q1, r / b);
}

// Half the square of t, -t^2/2 as a double-double: the exponent of the normal density.
inline DD half_square_neg(DD t) {
  // Beyond 1e150 the exponent is below -5e299 (or overflows): the term is 0 at any precision,
  // and the splitting of the exact product would overflow.
  if (!(std::fabs(t.hi) <= 1e150)) return {-0.5 * t.hi * t.hi, 0.0};
  DD s = dd_mul(t, t);
  return {-0.5 * s.hi, -0.5 * s.lo};
}

// m * exp(e) for a double-double exponent: the low part folded into the mantissa while it is
// small (exponents below about 1e13 in size); beyond, the value is 0 or its log is the double
// exponent itself to within a relative 1e-16.
inline ScaledValue scaled(DD e, double m) {
  if (!(std::fabs(e.lo) <= 1e-3)) return {e.hi + e.lo, m};
  return {e.hi, m * (1.0 + e.lo)};
}

ScaledValue scaled_add(ScaledValue a, ScaledValue b) {
  if (b.m == 0.0) return a;
  if (a.m == 0.0) return b;
  if (a.e >= b.e) return {a.e, a.m + b.m * std::exp(b.e - a.e)};
  return {b.e, b.m + a.m * std::exp(a.e - b.e)};
}

// The Mills ratio Q(x)/phi(x) of the normal law, x >= 0. It varies slowly (relative derivative
// below 1 in size), so the rounding of x/sqrt(2) does not matter here; erfc(z) exp(z^2) is
// formed with z^2 exact. From x = 36 on, erfc underflows and the asymptotic series, whose
// twelfth term is below 1e-26, takes over.
double mills_ratio(double x) {
  if (x < 36.0) {
    const double z = x * kInvSqrt2;
    DD zz = two_prod(z, z);
    return 0.5 * std::erfc(z) * kSqrt2Pi * (std::exp(zz.hi) * (1.0 + zz.lo));
  }
  const double t = 1.0 / (x * x);
  double term = 1.0;
  double s = 1.0;
  for (int k = 1; k <= 12; ++k) {
    term *= -(2.0 * k - 1.0) * t;
    s += term;
  }
  return s / x;
}

// The upper normal tail Q(x) = P[X > x] for x >= 0 given as a double-double.
ScaledValue normal_upper(DD x) {
  return scaled(half_square_neg(x), mills_ratio(x.hi) * kInvSqrt2Pi);
}

// Ten-point Gauss-Legendre rule on [-1, 1]: nodes and weights of the positive half.
constexpr double kGLNodes[5] = {0.9739065285171717, 0.8650633666889845, 0.6794095682990244,
                                0.4333953941292472, 0.14887433898163122};
constexpr double kGLWeights[5] = {0.06667134430868814, 0.1494513491505806, 0.21908636251598204,
                                  0.26926671930999635, 0.29552422471475287};

// P[a < X <= b] for 0 <= a < b (double-doubles), X standard normal, to relative accuracy.
// Where Q(b) <= Q(a)/2 the difference of the tails loses at most one bit. Otherwise the
// interval is narrow on the scale of the density's decay (a (b - a) below about 0.7, and
// b - a < 0.7): there phi(a) exp(-s (s + 2a)/2) over s in [0, b - a] is an entire function
// varying by a factor of at most about 2, which ten Gauss-Legendre points integrate to far
// below 1e-17.
// The width w = b - a is passed on its own: a double-double b cannot resolve a width below
// 1e-32 of a.
ScaledValue normal_interval(DD a, DD b, double w) {
  const ScaledValue qa = normal_upper(a);
  if (qa.e == -kInf) return {0.0, 0.0};
  const ScaledValue qb = normal_upper(b);
  const double scale = std::exp(qb.e - qa.e);
  if (qb.m * scale <= 0.5 * qa.m) return {qa.e, qa.m - qb.m * scale};
  const double a0 = a.hi;
  const double half = 0.5 * w;
  double sum = 0.0;
  for (int i = 0; i < 5; ++i) {
    for (int sgn = -1; sgn <= 1; sgn += 2) {
      const double s = half * (1.0 + sgn * kGLNodes[i]);
      sum += kGLWeights[i] * std::exp(-0.5 * s * (s + 2.0 * a0));
    }
  }
  return scaled(half_square_neg(a), kInvSqrt2Pi * sum * half);
}

// (2k - 1) pi as a double-double.
inline DD odd_pi(int k) {
  const double c = 2.0 * k - 1.0;
  DD p = two_prod(c, kPi);
  return fast_two_sum(p.hi, p.lo + c * kPiLo);
}

// Lower tail by the wrapped sum. The mass of X in [(2k - 1) pi, (2k - 1) pi + e] (turn k) and
// in [(1 - 2k) pi, (1 - 2k) pi + e] (turn 1 - k) together are, by the symmetry of X, the mass
// of the interval of half-width e about (2k - 1) pi: a sum of positive terms over k >= 1.
ScaledValue lower_wrapped(double e_hi, double e_lo, double sd) {
  ScaledValue sum{0.0, 0.0};
  for (int k = 1; k < 100000; ++k) {
    const DD c = odd_pi(k);
    const DD a = dd_div(dd_add(c, {-e_hi, -e_lo}), sd);
    const DD b = dd_div(dd_add(c, {e_hi, e_lo}), sd);
    const ScaledValue term = normal_interval(a, b, 2.0 * e_hi / sd);
    sum = scaled_add(sum, term);
    if (term.m == 0.0 || scaled_log(term) < scaled_log(sum) - kTermCut) break;
  }
  return sum;
}

// Lower tail by the Fourier series of F: (e + 2 sum_p (-1)^p rho^(p^2) sin(p e)/p)/(2 pi).
// Each term is at most rho^(p^2) e in size, so for rho < 1/4 the bracket is at least e/2.
ScaledValue lower_fourier(double e, double sd) {
  double s = 0.0;
  const double h = 0.5 * sd * sd;
  for (int p = 1;; ++p) {
    const double r = std::exp(-h * p * p);
    if (r < 1e-18) break;
    const double t = r * std::sin(p * e) / p;
    s += (p % 2 == 0) ? t : -t;
  }
  return {0.0, (e + 2.0 * s) / kTwoPi};
}

}  // namespace

double scaled_log(ScaledValue v) {
  return v.e + std::log(v.m);
}

double scaled_plain(ScaledValue v) {
  if (v.m == 0.0) return 0.0;
  if (v.e > -700.0 && v.e < 700.0) return v.m * std::exp(v.e);
  // exp(e) = 2^k exp(r), r = e - k log 2 reduced with log 2 in two parts (Cody and Waite);
  // ldexp rounds once, and only where the result is subnormal.
  const double k = std::nearbyint(v.e / kLog2);
  if (k < -2200.0) return 0.0;
  if (k > 2200.0) return kInf;
  const double r = (v.e - k * kLog2) - k * kLog2Lo;
  return std::ldexp(v.m * std::exp(r), static_cast<int>(k));
}

// The wrapped sum needs the turns k with 2 pi^2 k (k - 1)/sd^2 <= kTermCut on each side of 0,
// the Fourier series the p with p^2 sd^2/2 <= kTermCut; the two counts cross near sd = 1.75,
// where rho = 0.22.
bool wrappednormal_fourier(double sd) {
  const double n_fourier = std::floor(std::sqrt(2.0 * kTermCut) / sd);
  const double kmax = std::floor(0.5 + std::sqrt(0.25 + kTermCut * sd * sd / (2.0 * kPi * kPi)));
  return n_fourier < 2.0 * kmax + 1.0 && sd > 1.5;
}

ScaledValue wrappednormal_density(double d_hi, double d_lo, double sd) {
  if (wrappednormal_fourier(sd)) {
    const double h = 0.5 * sd * sd;
    double s = 0.0;
    for (int p = 1;; ++p) {
      const double r = std::exp(-h * p * p);
      if (r < 1e-18) break;
      s += r * std::cos(p * d_hi);
    }
    return {0.0, (1.0 + 2.0 * s) / kTwoPi};
  }
  // Relative to the term of turn 0, the largest for |d| <= pi.
  const DD d{d_hi, d_lo};
  const DD e0 = half_square_neg(dd_div(d, sd));
  if (e0.hi == -kInf) return {-kInf, 1.0};
  const DD two_pi{kTwoPi, 2.0 * kPiLo};
  double s = 1.0;
  for (int k = 1; k < 100000; ++k) {
    double added = 0.0;
    for (int sgn = -1; sgn <= 1; sgn += 2) {
      const DD shift{sgn * k * two_pi.hi, sgn * k * two_pi.lo};
      const DD ek = half_square_neg(dd_div(dd_add(d, shift), sd));
      const double t = std::exp((ek.hi - e0.hi) + (ek.lo - e0.lo));
      s += t;
      added += t;
    }
    if (added < 1e-18 * s) break;
  }
  return scaled(e0, s * kInvSqrt2Pi / sd);
}

ScaledValue wrappednormal_lower(double e_hi, double e_lo, double sd) {
  return wrappednormal_fourier(sd) ? lower_fourier(e_hi, sd) : lower_wrapped(e_hi, e_lo, sd);
}

// Newton's method on h(e) = log L(e) - log_s, h' = f(e - pi)/L(e), kept inside a bracket that
// every evaluation narrows. log L is concave in e (L grows like a normal tail, or like e), so
// steps from below stay below the root and converge monotonically. The start is the better of
// two approximations: L(e) >= e f(-pi) (L is convex, the density increasing away from the cut),
// whose root bounds the answer from above, and for the wrapped sum the one-term approximation
// L ~ Q((pi - e)/sd) inverted with Abramowitz and Stegun's 26.2.23 (error below 5e-4 in z).
double wrappednormal_lower_inverse(double log_s, double sd) {
  if (std::isnan(log_s) || std::isnan(sd)) return log_s + sd;
  if (log_s == -kInf) return 0.0;
  if (log_s >= -kLog2) return kPi;
  const double log_fcut = scaled_log(wrappednormal_density(kPi, kPiLo, sd));
  double e = std::fmin(kPi, std::exp(log_s - log_fcut));
  // The root lies below this bound: where it underflows, so does the root.
  if (e == 0.0) return 0.0;
  if (!wrappednormal_fourier(sd)) {
    const double t = std::sqrt(-2.0 * log_s);
    const double z = t - (2.515517 + 0.802853 * t + 0.010328 * t * t) /
                             (1.0 + 1.432788 * t + 0.189269 * t * t + 0.001308 * t * t * t);
    const double guess = kPi - sd * z;
    if (guess > 0.0 && guess < e) e = guess;
  }
  double lo = 0.0;
  double hi = kPi;
  for (int it = 0; it < 200; ++it) {
    const double log_l = scaled_log(wrappednormal_lower(e, 0.0, sd));
    const double h = log_l - log_s;
    if (h == 0.0) return e;
    if (h > 0.0) {
      hi = e;
    } else {
      lo = e;
    }
    const double log_f = scaled_log(wrappednormal_density(e - kPi, -kPiLo, sd));
    double next = e - h * std::exp(log_l - log_f);
    if (!(next > lo && next < hi)) {
      next = (lo > 0.0 && hi > 4.0 * lo) ? std::sqrt(lo * hi) : 0.5 * (lo + hi);
      if (lo == 0.0) next = 0.0625 * hi;
    }
    if (std::fabs(next - e) <= 4e-16 * e || hi - lo <= 4e-16 * hi) return next;
    e = next;
  }
  return e;
}

}  // namespace ormathic
