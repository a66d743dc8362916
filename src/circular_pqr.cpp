// Closed forms of the cardioid and wrapped Cauchy laws (declarations and contract in
// circular_pqr.h).
#include "circular_pqr.h"

#include <cmath>
#include <limits>

#include "constants.h"

namespace ormathic {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// pi = kPi + kPiLo to about 1e-32: angles near the ends of the circle are measured from the true
// -pi through the two parts.
constexpr double kPiLo = 1.2246467991473532e-16;
// 2 pi in three parts (Cody and Waite), the first two of 30 bits, so that k times either is
// exact for |k| < 2^22: round(2 pi 2^27) / 2^27, round((2 pi - p1) 2^57) / 2^57, and the rest
// with the part of 2 pi beyond the double 2 pi (2 kPiLo).
constexpr double kTwoPi1 = 0x1.921fb548p+2;
constexpr double kTwoPi2 = -0x1.de974p-29;
constexpr double kTwoPi3 = 0x1.1a62633145c07p-52;
constexpr double kTurnsExact = 4194304.0;  // 2^22

// pi + d for d = hi + lo in [-pi, 0]: the distance from the cut, to double precision.
inline double from_cut(double hi, double lo) { return (kPi + hi) + (kPiLo + lo); }

// R's x %% y for the few differences of more than 2^22 turns, whose own spacing exceeds the
// error of reducing them by the double 2 pi: the same long double steps, so these far angles
// land where they always have.
double far_mod(double x) {
  const double q = x / kTwoPi;
  const long double tmp = static_cast<long double>(x) - std::floor(q) * static_cast<long double>(kTwoPi);
  return static_cast<double>(tmp - std::floor(tmp / kTwoPi) * kTwoPi);
}

// The cardioid: L = ((1 - 2 rho) e + 2 rho (e - sin e)) / (2 pi) below 0.
double card_lower(double hi, double lo, double rho) {
  if (std::isnan(hi)) return kNaN;
  if (hi <= 0.0) {
    const double e = from_cut(hi, lo);
    return ((1.0 - 2.0 * rho) * e + 2.0 * rho * e_minus_sin(e)) / kTwoPi;
  }
  const double d = hi + lo;
  return (0.5 + d / kTwoPi) + rho * std::sin(d) / kPi;
}

// The wrapped Cauchy law: L = atan(tan(e/2) (1 - rho)/(1 + rho)) / pi below 0, in the form of
// atan2 that keeps both small angles and the ends; 1 - L(-d) above.
double wc_lower(double hi, double lo, double rho) {
  if (std::isnan(hi)) return kNaN;
  const double d = hi + lo;
  if (hi <= 0.0) {
    const double e = from_cut(hi, lo);
    return std::atan2((1.0 - rho) * std::sin(e / 2.0), (1.0 + rho) * std::sin(-d / 2.0)) / kPi;
  }
  return 0.5 + std::atan2((1.0 + rho) * std::sin(d / 2.0), (1.0 - rho) * std::cos(d / 2.0)) / kPi;
}

double law_lower(CircLawKind law, double hi, double lo, double rho) {
  return law == CircLawKind::kCardioid ? card_lower(hi, lo, rho) : wc_lower(hi, lo, rho);
}

// mu + d from e in [0, pi] and the side: d = (e - pi) - pi_lo or its negative.
double from_e(double mu, double e, int side) {
  const double d = (e - kPi) - kPiLo;
  return mu + (side < 0 ? d : -d);
}

// The centred cardioid quantile with L(d) = s <= 1/2, placed at mu on the given side. Where
// |d| >= pi/2 (s <= 1/4 - rho/pi) it is found as e = pi + d, G(e) = ((1 - 2 rho) e +
// 2 rho (e - sin e))/(2 pi) = s, by Newton steps from above (G is increasing and convex, the
// start an upper bound); otherwise as t = -d, H(t) = (t + 2 rho sin t)/(2 pi) = 1/2 - s, by
// Newton steps from below (H is increasing and concave there, the start a lower bound). Both
// sequences are monotone; they stop when a step no longer moves.
double card_quantile(double mu, double s, int side, double rho) {
  constexpr int kMaxSteps = 200;
  if (s <= 0.25 - rho / kPi) {
    double e = std::fmin(std::fmin(2.0 * kPi * s / (1.0 - 2.0 * rho),
                                   std::pow(12.0 * kPi * s / rho, 1.0 / 3.0)),
                         kPi);
    if (s > 0.0 && rho > 0.0) {
      for (int it = 0; it < kMaxSteps; ++it) {
        const double g = ((1.0 - 2.0 * rho) * e + 2.0 * rho * e_minus_sin(e)) / kTwoPi - s;
        const double h = std::sin(e / 2.0);
        const double en = e - g / ((2.0 * h * h + (1.0 - 2.0 * rho) * std::cos(e)) / kTwoPi);
        if (!(en < e)) break;
        const bool more = (e - en) > 1e-17 * e;
        e = en;
        if (!more) break;
      }
    }
    if (s <= 0.0) e = 0.0;
    return from_e(mu, e, side);
  }
  const double w = 0.5 - s;
  double t = 2.0 * kPi * w / (1.0 + 2.0 * rho);
  if (w > 0.0) {
    for (int it = 0; it < kMaxSteps; ++it) {
      const double hv = (t + 2.0 * rho * std::sin(t)) / kTwoPi - w;
      const double tn = t - hv / ((1.0 + 2.0 * rho * std::cos(t)) / kTwoPi);
      if (!(tn > t)) break;
      const bool more = (tn - t) > 1e-17 * t;
      t = tn;
      if (!more) break;
    }
  }
  return mu + (side < 0 ? -t : t);
}

// The centred wrapped Cauchy quantile with L(d) = s <= 1/2, placed at mu on the given side:
// tan(e/2) = tan(pi s) (1 + rho)/(1 - rho) with e = pi + d where |d| >= pi/2 (accurate near the
// cut), and |d| = 2 atan(cot(pi s) (1 - rho)/(1 + rho)) otherwise (accurate near 0), cot(pi s)
// formed from the exact 1/2 - s when s >= 1/4. At rho = 1 (the point mass) every probability
// in (0, 1) is at mu.
double wc_quantile(double mu, double s, int side, double rho) {
  if (rho == 1.0 && s > 0.0) return mu;
  const double ratio = (1.0 - rho) / (1.0 + rho);
  const double ts = std::tan(kPi * s);
  if (s <= 0.25 && ts <= ratio) {
    const double e = ts == 0.0 ? 0.0 : 2.0 * std::atan(ts / ratio);
    return from_e(mu, e, side);
  }
  const double cot = s >= 0.25 ? std::tan(kPi * (0.5 - s)) : 1.0 / ts;
  const double a = 2.0 * std::atan(cot * ratio);
  return mu + (side < 0 ? -a : a);
}

}  // namespace

AngleDD angle_diff(double theta, double mu) {
  double hi = theta - mu;
  const double bb = hi - theta;
  double lo = (theta - (hi - bb)) + (-mu - bb);
  if (!std::isfinite(hi)) return {kNaN, kNaN};
  if (hi >= kPi || hi < -kPi) {
    double h = hi;
    double l = lo;
    double k = std::nearbyint(h / kTwoPi);
    if (std::fabs(k) >= kTurnsExact) {
      h = far_mod(h);
      l = 0.0;
      k = std::nearbyint(h / kTwoPi);
    }
    h = h - k * kTwoPi1;  // exact: Sterbenz, and k * kTwoPi1 is exact
    l = (l - k * kTwoPi2) - k * kTwoPi3;
    const double s = h + l;
    hi = s;
    lo = l - (s - h);
  }
  if (hi >= kPi || hi < -kPi || (hi == -kPi && lo < -kPiLo)) return {-kPi, 0.0};
  return {hi, lo};
}

double e_minus_sin(double e) {
  if (!(e < 1.0)) return e - std::sin(e);
  // e^3 sum_k (-1)^k e^(2k) / (2k + 3)!, to k = 9 (below 1e-19 relative for e < 1). The
  // factorials up to 21! are exact doubles.
  const double x2 = e * e;
  double acc = 0.0;
  for (int k = 9; k >= 0; --k) {
    double f = 1.0;
    for (int j = 2; j <= 2 * k + 3; ++j) f *= j;
    acc = 1.0 / f - x2 * acc;
  }
  return e * x2 * acc;
}

double circ_cdf(CircLawKind law, double q, double mu, double rho, bool lower_tail, bool log_p) {
  if (std::isnan(rho)) return kNaN;
  const AngleDD d = angle_diff(q, mu);
  const double hi = lower_tail ? d.hi : -d.hi;
  const double lo = lower_tail ? d.lo : -d.lo;
  // The point mass of the wrapped Cauchy law at rho = 1 belongs to the lower tail at d = 0.
  const bool atom = law == CircLawKind::kWrappedCauchy && rho == 1.0 && hi == 0.0 && lo == 0.0;
  double p = law_lower(law, hi, lo, rho);
  if (atom && lower_tail) p = 1.0;
  if (!log_p) return p;
  if (!(p > 0.5)) return std::log(p);
  // Above 1/2 the complement, the other tail at -d, is small and exact: log1p of it.
  double comp = law_lower(law, -hi, -lo, rho);
  if (atom && !lower_tail) comp = 1.0;
  return std::log1p(-comp);
}

double circ_quantile(CircLawKind law, double p, double mu, double rho, bool lower_tail,
                     bool log_p) {
  // The probability as the lower-tail probability s <= 1/2 of the smaller side and the side:
  // the quantile is mu + d with d = e - pi (side -1) or pi - e (side +1).
  bool far;
  double s;
  if (log_p) {
    far = p > -kLog2;
    s = far ? -std::expm1(p) : std::exp(p);
  } else {
    far = p > 0.5;
    s = far ? 1.0 - p : p;  // exact: Sterbenz
  }
  int side = far ? 1 : -1;
  if (!lower_tail) side = -side;
  return law == CircLawKind::kCardioid ? card_quantile(mu, s, side, rho)
                                       : wc_quantile(mu, s, side, rho);
}

}  // namespace ormathic
