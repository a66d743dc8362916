// A(kappa) = I1/I0 and its inverse (contract in a1.h).
//
// A itself is the ratio of the scaled Chebyshev series of numerics.h, the series the engine and
// the PC prior rates use. The inverse needs more: near r = 1 the information of r is in 1 - r,
// and kappa ~ 1/(2(1 - r)) is as well conditioned in 1 - r as it is badly conditioned in A. So
// for r >= 1/2 the inverse solves g(kappa) = 1 - r for the complement g = 1 - A, evaluated
// without cancellation: by the trapezoidal rule on the integral representation (all terms
// positive, geometric convergence for a periodic integrand) up to kappa = 25, and by the ratio
// of the asymptotic series of I0 and I0 - I1 (both with positive terms) beyond.
#include "a1.h"

#include <cmath>
#include <limits>

#include "numerics.h"

namespace ormathic {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Up to this kappa the complement comes from the trapezoidal rule; with 72 panels on [0, pi]
// its error is below rounding there (the sums are good to about 1e-15 relative).
constexpr double kTrapMax = 25.0;
constexpr int kTrapPanels = 72;
// Terms of the asymptotic series: 40 reach 1e-20 relative at kappa = 25.
constexpr int kAsymTerms = 40;

// The nodes' sin^2(t/2) and weights of the trapezoidal rule, and the coefficients of
// sqrt(2 pi x) e^-x I0(x) ~ sum p_k x^-k and of the same for I0 - I1, sum d_k x^-k (d_0 = 0).
struct A1Tables {
  double s2[kTrapPanels + 1];
  double w[kTrapPanels + 1];
  double p[kAsymTerms];
  double d[kAsymTerms];
  A1Tables() {
    for (int j = 0; j <= kTrapPanels; ++j) {
      const double t = j == kTrapPanels ? kPi : j * (kPi / kTrapPanels);
      const double s = std::sin(t / 2.0);
      s2[j] = s * s;
      w[j] = (j == 0 || j == kTrapPanels) ? 0.5 : 1.0;
    }
    double p_acc = 1.0;
    double q_acc = 1.0;
    for (int k = 1; k <= kAsymTerms; ++k) {
      const double odd2 = (2.0 * k - 1.0) * (2.0 * k - 1.0);
      p_acc *= odd2 / (8.0 * k);
      q_acc *= (odd2 - 4.0) / (8.0 * k);
      p[k - 1] = p_acc;
      d[k - 1] = p_acc - q_acc;
    }
  }
};

const A1Tables& tables() {
  static const A1Tables t;
  return t;
}

// g = 1 - A and A' = dA/dkappa for kappa >= 0.
void a1_complement(double kappa, double* g, double* deriv) {
  if (std::isinf(kappa)) {
    *g = 0.0;
    *deriv = 0.0;
    return;
  }
  const A1Tables& tb = tables();
  if (kappa <= kTrapMax) {
    double s0 = 0.0;
    double s1 = 0.0;
    double s2 = 0.0;
    for (int j = 0; j <= kTrapPanels; ++j) {
      const double e = std::exp(-2.0 * (kappa * tb.s2[j])) * tb.w[j];
      s0 += e;
      s1 += e * tb.s2[j];
      s2 += e * (tb.s2[j] * tb.s2[j]);
    }
    *g = 2.0 * s1 / s0;
    // d/dk of 2 s1/s0 with d/dk e = -2 s2 e, and A' = -g'.
    *deriv = -(2.0 * (-2.0 * s2 * s0 + 2.0 * s1 * s1) / (s0 * s0));
    return;
  }
  const double xi = 1.0 / kappa;
  double num = 0.0;
  double den = 1.0;
  double dnum = 0.0;
  double dden = 0.0;
  double pw = 1.0;
  for (int j = 0; j < kAsymTerms; ++j) {
    pw = pw * xi;
    num = num + tb.d[j] * pw;
    den = den + tb.p[j] * pw;
    dnum = dnum - (j + 1) * tb.d[j] * pw * xi;
    dden = dden - (j + 1) * tb.p[j] * pw * xi;
  }
  *g = num / den;
  *deriv = -((dnum * den - num * dden) / (den * den));
}

double mean_resultant_of(double k) { return bessel_i1e(k) / bessel_i0e(k); }

}  // namespace

double a1(double kappa) {
  if (std::isinf(kappa)) return kappa > 0.0 ? 1.0 : -1.0;
  return mean_resultant_of(kappa);
}

double a1_deriv(double kappa) {
  if (std::isnan(kappa)) return kappa;
  // A is odd, so A' is even.
  if (kappa < 0.0) kappa = -kappa;
  if (kappa < 0.5) {
    const double a = mean_resultant_of(kappa);
    // 1 - A^2 - A/k, with A/k = 1/2 - k^2/16 + ... kept exact near 0.
    const double ak = kappa > 0.0 ? a / kappa : 0.5;
    return 1.0 - a * a - ak;
  }
  double g;
  double d;
  a1_complement(kappa, &g, &d);
  return d;
}

double a1inv(double r) {
  if (std::isnan(r) || r < 0.0 || r > 1.0) return kNaN;
  if (r == 1.0) return kInf;
  if (r < 1e-3) {
    // Series of the inverse at 0: A(k) = k/2 - k^3/16 + k^5/96 - 11 k^7/6144 + ...
    const double x2 = r * r;
    return 2.0 * r + r * x2 * (1.0 + x2 * (5.0 / 6.0 + x2 * (19.0 / 24.0)));
  }
  if (r < 0.5) {
    double k = r * r * r + 2.0 * r + 5.0 * std::pow(r, 5.0) / 6.0;
    // Newton on A(k) = r: A is well conditioned here (k A'(k)/A(k) >= 0.7).
    for (int step = 0; step < 8; ++step) {
      const double a = mean_resultant_of(k);
      k = k - (a - r) / (1.0 - a * a - a / k);
    }
    return k;
  }
  const double c = 1.0 - r;
  double k = r < 0.85 ? 1.39 * r - 0.4 + 0.43 / c : 0.25 + 0.5 / c;
  // Newton on 1/g(k) = 1/c, nearly linear in k (1/g ~ 2k - 1/2 - 3/(8k)); d(1/g)/dk = A'/g^2.
  for (int step = 0; step < 40; ++step) {
    double g;
    double d;
    a1_complement(k, &g, &d);
    const double dk = (1.0 / g - 1.0 / c) * g * g / d;
    k = k - dk;
    if (std::fabs(dk) <= 1e-17 * k) break;
  }
  return k;
}

}  // namespace ormathic
