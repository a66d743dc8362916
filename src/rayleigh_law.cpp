// The exact laws of the Rayleigh statistics of n uniform angles (see rayleigh_law.h).
//
// Everything rests on the law of C = sum cos(theta_i), whose moment generating function is
// I0(z)^n. Three regions:
//  - within kSeriesEps of the top (n - c <= kSeriesEps): D = n - C is a sum of n variables
//    1 - cos(theta) with density x^(-1/2) times a power series of radius 2, so the density and
//    tail of D are power series in D with positive terms (relative accuracy, any n);
//  - elsewhere: the inversion integral (1/2 pi) int J0(t)^n e^{-ict} dt taken along the line
//    Im t = -lambda through the saddle point n A1(lambda) = c, so that no cancellation is left
//    at any depth of the tail; beyond |Re t| = T the Bessel function is split into its two
//    Hankel functions and each term of the binomial expansion is turned onto the vertical ray on
//    which it decays exponentially, so the slowly decaying oscillatory tail of the integral is
//    never truncated;
//  - the resultant length R: the density g of C is the Abel transform of the (radial) density
//    of the plane walk, and inverting it gives P(R >= r) = 2 int_0^W g(sqrt(r^2 + w^2)) dw,
//    W^2 = n^2 - r^2. Near the top this integral is taken over the endpoint series; elsewhere,
//    put into the inversion integral, the w-integral of e^{-z sqrt(r^2 + w^2)} is 2r K1(rz),
//    and P(R >= r) is one contour integral like the others.
#include "rayleigh_law.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <vector>

#include "constants.h"
#include "numerics.h"

namespace ormathic {
namespace {

using cplx = std::complex<double>;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNegInf = -std::numeric_limits<double>::infinity();

// Below this distance from the top the endpoint series is used: its terms fall like
// (eps / 2)^J, so 0.6^J reaches 1e-17 within 80 terms.
constexpr double kSeriesEps = 1.2;
constexpr int kSeriesTerms = 110;
// |t| from which the Hankel expansions are summed: their smallest term is about e^{-2|t|}.
constexpr double kAsymptoticModulus = 20.0;
// The contour integral with the kernel K1(rz) sends its rays from |t| = 20 / r. Below
// kContourMinR, P(R < r) is taken as P(R < kContourMinR) (r / kContourMinR)^2: the relative
// error of that complement, O(kContourMinR^2), is ~1e-10 of p, which is then near 1.
constexpr double kContourMinR = 0.005;

// The 10-point Gauss-Legendre rule on [-1, 1]: positive nodes and their weights.
const double kGlX[5] = {0.1488743389816312108848260, 0.4333953941292471907992659,
                        0.6794095682990244062343274, 0.8650633666889845107320967,
                        0.9739065285171717200779640};
const double kGlW[5] = {0.2955242247147528701738930, 0.2692667193099963550912269,
                        0.2190863625159820439955349, 0.1494513491505805931457763,
                        0.0666713443086881375935688};

// ---- tanh-sinh rule on [0, 1] ---------------------------------------------------------------
// Nodes s, their complements 1 - s (exact, for integrands singular at 1) and weights. Step 1/6
// and |tau| <= 4 leave 1 - s down to 1e-37, enough for integrands like (1 - s)^(-1/2).
struct TanhSinh {
  std::vector<double> s, sc, w;
  TanhSinh() {
    const double h = 1.0 / 6.0;
    for (int k = -24; k <= 24; ++k) {
      const double tau = k * h;
      const double u = kPi * std::sinh(tau);
      const double a = 1.0 / (1.0 + std::exp(-u));
      const double b = 1.0 / (1.0 + std::exp(u));
      s.push_back(a);
      sc.push_back(b);
      w.push_back(h * kPi * std::cosh(tau) * a * b);
    }
  }
};

const TanhSinh& tanh_sinh() {
  static const TanhSinh rule;
  return rule;
}

// ---- Bessel functions of complex argument -------------------------------------------------
// sum_k |a_k(0)| / w^k, |a_k(0)| = prod_{j <= k} (2j - 1)^2 / (k! 8^k): the series of the
// Hankel expansions, summed while its terms decrease.
cplx hankel_series(cplx w) {
  cplx sum = 1.0, term = 1.0;
  const cplx inv = 1.0 / w;
  double prev = 1.0;
  for (int k = 1; k < 200; ++k) {
    term *= inv * ((2.0 * k - 1.0) * (2.0 * k - 1.0) / (8.0 * k));
    const double a = std::norm(term);
    if (a > prev) break;
    sum += term;
    if (a < 1e-36 * std::norm(sum)) break;
    prev = a;
  }
  return sum;
}

// e^w K1(w). For |w| >= 20 the expansion sqrt(pi / 2w) sum_k a_k(1) / w^k; below, with Re w > 0,
// K1(w) = w int_1^inf e^{-wt} sqrt(t^2 - 1) dt on the ray t = 1 + e^{-i arg w} v^2, along which
// e^{-wt} = e^{-w} e^{-|w| v^2}: a smooth even integrand in v whose nearest singularity is at
// distance >= 1 from the real axis, so the trapezoidal rule of step 0.125 errs by ~e^{-50}.
cplx k1_scaled(cplx w) {
  const double aw = std::abs(w);
  if (aw >= kAsymptoticModulus) {
    cplx sum = 1.0, term = 1.0;
    const cplx inv = 1.0 / w;
    double prev = 1.0;
    for (int k = 1; k < 200; ++k) {
      term *= inv * ((4.0 - (2.0 * k - 1.0) * (2.0 * k - 1.0)) / (8.0 * k));
      const double a = std::norm(term);
      if (a > prev) break;
      sum += term;
      if (a < 1e-36 * std::norm(sum)) break;
      prev = a;
    }
    return std::sqrt(kPi / (2.0 * w)) * sum;
  }
  if (aw <= 2.0) {
    // K1(w) = 1/w + log(w/2) I1(w) - (w/4) sum_k (psi(k+1) + psi(k+2)) (w^2/4)^k / (k!(k+1)!).
    const cplx q = 0.25 * w * w;
    cplx term = 1.0, i1 = 0.0, rest = 0.0;
    double psi1 = -0.5772156649015329;  // psi(1)
    for (int k = 0; k < 40; ++k) {
      if (k > 0) {
        term *= q / (double(k) * (k + 1.0));
        psi1 += 1.0 / k;
      }
      i1 += term;
      rest += (psi1 + psi1 + 1.0 / (k + 1.0)) * term;
      if (std::norm(term) < 1e-36) break;
    }
    const cplx k1 = 1.0 / w + std::log(0.5 * w) * (0.5 * w) * i1 - 0.25 * w * rest;
    return std::exp(w) * k1;
  }
  const cplx rot = std::conj(w) / aw;  // e^{-i arg w}
  const cplx pre = rot * std::sqrt(rot);
  const double h = 0.125;
  const double vmax = std::sqrt(46.0 / aw);
  cplx acc = 0.0;
  for (double v = h; v <= vmax + h; v += h) {
    const double v2 = v * v;
    acc += std::exp(-aw * v2) * (2.0 * v2) * std::sqrt(2.0 + rot * v2);
  }
  return w * pre * acc * h;
}

// Cosines of the trapezoidal nodes 2 pi j / (2h) for each half count h <= kTrapezoidHalfMax.
constexpr int kTrapezoidHalfMin = 10;
constexpr int kTrapezoidHalfMax = 32;

struct CosTables {
  std::vector<std::vector<double>> c;
  CosTables() : c(kTrapezoidHalfMax + 1) {
    for (int h = kTrapezoidHalfMin; h <= kTrapezoidHalfMax; ++h) {
      for (int j = 0; j <= h; ++j) c[h].push_back(std::cos(kPi * j / h));
    }
  }
};

const CosTables& cos_tables() {
  static const CosTables t;
  return t;
}

// e^{-lambda} I0(lambda + i x), lambda >= 0. Below |z| = 20 the trapezoidal rule of
// (1/pi) int_0^pi e^{z cos phi} dphi with 2h nodes, h >= |z| + 10: its error, about
// 2 I_2h(|z|) e^{-lambda}, is below 1e-20; the terms are at most 1 in size, so at most a factor
// sqrt(|z|) is lost to cancellation.
cplx i0_scaled(double lambda, double x) {
  const cplx z(lambda, x);
  const double az = std::abs(z);
  if (az < kAsymptoticModulus) {
    const int h = std::min(kTrapezoidHalfMax, kTrapezoidHalfMin + int(std::ceil(az)));
    const std::vector<double>& ct = cos_tables().c[h];
    cplx sum = std::exp(cplx(0.0, x)) + std::exp(cplx(-2.0 * lambda, -x));
    for (int j = 1; j < h; ++j) {
      const double c = ct[j];
      sum += 2.0 * std::exp(cplx(lambda * (c - 1.0), x * c));
    }
    return sum / double(2 * h);
  }
  // I0(z) ~ (e^z sum |a_k| / z^k + i sign(Im z) e^{-z} sum |a_k| / (-z)^k) / sqrt(2 pi z).
  const double sgn = x > 0.0 ? 1.0 : (x < 0.0 ? -1.0 : 0.0);
  cplx v = std::exp(cplx(0.0, x)) * hankel_series(z);
  if (sgn != 0.0) v += cplx(0.0, sgn) * std::exp(cplx(-2.0 * lambda, -x)) * hankel_series(-z);
  return v / std::sqrt(kTwoPi * z);
}

// log of e^{-lambda} H0^(1)(t) e^{-it} and e^{-lambda} H0^(2)(t) e^{it} for |t| >= 20, Re t > 0:
// the Hankel functions without their exponential factors, which the caller combines exactly.
void log_hankel_scaled(cplx t, double lambda, cplx* l1, cplx* l2) {
  const cplx half_log = 0.5 * std::log(2.0 / (kPi * t));
  const cplx i(0.0, 1.0);
  *l1 = half_log - i * (0.25 * kPi) - lambda + std::log(hankel_series(i * t));
  *l2 = half_log + i * (0.25 * kPi) - lambda + std::log(hankel_series(-i * t));
}

// ---- the saddle point -----------------------------------------------------------------------
// lambda with A1(lambda) = 1 - eps/n, by bisection (the inversion is exact for every lambda;
// the saddle point only keeps the integrand free of cancellation).
double saddle(double n, double eps) {
  const double target = 1.0 - eps / n;
  if (target <= 0.0) return 0.0;
  double lo = 0.0, hi = n / eps + 1.0;
  for (int it = 0; it < 80; ++it) {
    const double mid = 0.5 * (lo + hi);
    double i0e, i1e;
    bessel_i01e(mid, &i0e, &i1e);
    if (i1e / i0e < target) lo = mid; else hi = mid;
    if (hi - lo <= 1e-12 * hi) break;
  }
  return 0.5 * (lo + hi);
}

// Variance of cos(theta) under the von Mises law of concentration lambda: 1 - A1/lambda - A1^2.
double tilted_variance(double lambda) {
  if (lambda < 1e-4) return 0.5 - 0.0625 * lambda * lambda;
  double i0e, i1e;
  bessel_i01e(lambda, &i0e, &i1e);
  const double a = i1e / i0e;
  return std::max(1.0 - a / lambda - a * a, 1e-300);
}

// ---- the inversion integral -----------------------------------------------------------------
// What is inverted: the density of C at c; P(C >= c) (the kernel 1/z); P(R >= c) (the kernel
// 2c K1(cz), from 2 int_0^inf e^{-z sqrt(c^2 + w^2)} dw, which is the Abel integral of the
// density of C turned into one contour integral).
enum class Kernel { kDensity, kTailC, kTailR };

// int_0^inf Re[(J0(t) / I0(lambda))^n e^{-ic t} e^{lambda c} k(z)] dx along t = x - i lambda,
// z = i t = lambda + i x, with k = 1, 1/z, or e^{cz} K1(cz). The density of C at c is
// e^{n log I0(lambda) - lambda c} times this over pi; P(C >= c) (lambda > 0) the same, and
// P(R >= c) (lambda > 0) the same times 2c.
double inversion_integral(double n, double c, double eps, double lambda, Kernel kernel) {
  const bool with_pole = kernel == Kernel::kTailC;
  const double li0e = std::log(bessel_i0e(lambda));
  const double sd = 1.0 / std::sqrt(n * tilted_variance(lambda));
  const double freq = eps + (n + c) * std::exp(-2.0 * lambda);
  // Panels of 10 Gauss-Legendre nodes, each at most about 3 radians of the integrand's phase
  // (estimated from its last two nodes) and half a standard deviation of the Gaussian core.
  double width = std::min({sd / 2.0, 3.0 / (freq + 1.0)});
  if (kernel != Kernel::kDensity) width = std::min(width, 0.5 * lambda);
  // The rays need |t| >= 20, and for P(R >= c) also |c t| >= 20.
  double tmax = std::max(kAsymptoticModulus, 1.5 * lambda);
  if (kernel == Kernel::kTailR) tmax = std::max(tmax, kAsymptoticModulus / c);

  auto integrand = [&](double x) {
    const cplx rho = i0_scaled(lambda, x);
    cplx lv = n * (std::log(rho) - li0e) + cplx(0.0, -c * x);
    cplx v = std::exp(lv);
    if (with_pole) v /= cplx(lambda, x);
    if (kernel == Kernel::kTailR) v *= k1_scaled(c * cplx(lambda, x));
    return v;
  };

  double total = 0.0, peak = 0.0;
  double x = 0.0;
  bool negligible = false;
  cplx f[10];
  double xs[10];
  while (x < tmax) {
    const double b = std::min(x + width, tmax);
    const double mid = 0.5 * (x + b), half = 0.5 * (b - x);
    double panel = 0.0, pmax = 0.0;
    for (int j = 0; j < 5; ++j) {
      xs[4 - j] = mid - half * kGlX[j];
      xs[5 + j] = mid + half * kGlX[j];
      f[4 - j] = integrand(xs[4 - j]);
      f[5 + j] = integrand(xs[5 + j]);
      panel += kGlW[j] * (f[4 - j].real() + f[5 + j].real());
      pmax = std::max({pmax, std::abs(f[4 - j]), std::abs(f[5 + j])});
    }
    total += half * panel;
    peak = std::max(peak, pmax);
    x = b;
    if (pmax < 1e-19 * peak && x > 4.0 * sd) {
      negligible = true;
      break;
    }
    const double fe = std::abs(std::arg(f[9] / f[8])) / (xs[9] - xs[8]);
    double cap = std::max(sd / 2.0, 0.3 * x);
    if (kernel != Kernel::kDensity) cap = std::min(cap, std::max(0.5 * lambda, 0.3 * x));
    // The floor only bounds the number of panels should the estimates misbehave.
    width = std::max(std::min({1.6 * width, 3.0 / (fe + 1e-3), cap, 4.0}), 1e-7 * tmax);
  }
  if (negligible) return total;

  // Rays from t0 = T - i lambda: term k of 2^-n sum C(n,k) H1^k H2^(n-k) behaves like
  // e^{i omega_k t}, omega_k = 2k - n - c; up the ray for omega_k >= 0, down for omega_k < 0.
  const double lnb = std::lgamma(n + 1.0) - n * kLog2 - n * li0e;
  const int nk = int(n);
  double omega_up = kInf, omega_down = kInf;
  std::vector<double> lcoef(nk + 1);
  for (int k = 0; k <= nk; ++k) {
    lcoef[k] = lnb - std::lgamma(k + 1.0) - std::lgamma(n - k + 1.0);
    const double om = 2.0 * k - n - c;
    if (om >= 0.0) omega_up = std::min(omega_up, om); else omega_down = std::min(omega_down, -om);
  }
  double rays = 0.0;
  for (int dir = -1; dir <= 1; dir += 2) {
    const double omin = dir > 0 ? omega_up : omega_down;
    if (omin == kInf) continue;
    // exp-sinh rule on s in (0, inf) at the scale of the slowest exponential decay; a term
    // with omega_k = 0 (c at a singular point of the law) decays only like s^(-n/2), which
    // the rule reaches too (s up to 1e300).
    const double scale = std::min(std::max(1.0 / omin, 0.05), 20.0);
    const double h = 1.0 / 8.0;
    cplx acc = 0.0;
    for (int m = -28; m <= 40; ++m) {
      const double tau = m * h;
      const double s = scale * std::exp(0.5 * kPi * std::sinh(tau));
      if (s > 1e300) break;
      const double ws = s * 0.5 * kPi * std::cosh(tau) * h;
      const cplx t(tmax, dir * s - lambda);
      cplx l1, l2;
      log_hankel_scaled(t, lambda, &l1, &l2);
      cplx sum = 0.0;
      for (int k = 0; k <= nk; ++k) {
        // e^{ikt} e^{-i(n-k)t} e^{-ict} e^{lambda c} = e^{i omega t} e^{lambda c}, in parts
        // that stay small however far the ray goes.
        const double om = 2.0 * k - n - c;
        if ((om >= 0.0) != (dir > 0)) continue;
        const cplx lphase(lambda * c - om * (dir * s - lambda), om * tmax);
        cplx lv = lcoef[k] + double(k) * l1 + (n - k) * l2 + lphase;
        if (lv.real() < -745.0) continue;
        sum += std::exp(lv);
      }
      if (with_pole) sum /= cplx(0.0, 1.0) * t;
      if (kernel == Kernel::kTailR) sum *= k1_scaled(cplx(0.0, c) * t);
      acc += ws * sum;
      if (omin > 0.0 && s * omin > 800.0) break;
    }
    // dt = i ds going up, -i ds going down.
    rays += (cplx(0.0, double(dir)) * acc).real();
  }
  return total + rays;
}

// ---- the endpoint series --------------------------------------------------------------------
// Coefficients b_J = e_J eps0^J of (sum_j gamma_j eps0^j y^j)^n, gamma_j = a_j(0): D = n - C has
// density (2 pi)^(-n/2) x^(n/2-1) / Gamma(n/2) sum_J e_J x^J / (n/2)_J for x < 2.
// Returned as b_J / (n/2 + shift)_J, shift 0 for the density, 1 for the tail.
std::vector<double> series_coefficients(double n, double eps0, int shift) {
  const int m = kSeriesTerms;
  std::vector<double> a(m, 0.0);
  a[0] = 1.0;
  for (int j = 1; j < m; ++j) a[j] = a[j - 1] * eps0 * (2.0 * j - 1.0) * (2.0 * j - 1.0) / (8.0 * j);
  std::vector<double> out(m, 0.0);
  const double half = 0.5 * n + shift;
  if (n <= 2.0 * m) {
    // Binary powering: products of series with positive terms, no cancellation.
    std::vector<double> result(m, 0.0), base = a, tmp(m);
    result[0] = 1.0;
    auto mul = [&](const std::vector<double>& p, const std::vector<double>& q) {
      for (int k = 0; k < m; ++k) {
        double s = 0.0;
        for (int i = 0; i <= k; ++i) s += p[i] * q[k - i];
        tmp[k] = s;
      }
    };
    long e = long(n);
    while (e > 0) {
      if (e & 1L) {
        mul(result, base);
        result = tmp;
      }
      e >>= 1;
      if (e > 0) {
        mul(base, base);
        base = tmp;
      }
    }
    double rise = 1.0;
    for (int k = 0; k < m; ++k) {
      if (k > 0) rise *= half + k - 1.0;
      out[k] = result[k] / rise;
      if (!std::isfinite(out[k])) out[k] = 0.0;
    }
    return out;
  }
  // Large n: J.C.P. Miller's recurrence J e_J = sum_k ((n + 1) k - J) gamma_k e_{J-k}, on
  // u_J = e_J eps0^J / n^J; every coefficient is positive while J <= n.
  std::vector<double> u(m, 0.0);
  u[0] = 1.0;
  for (int k = 1; k < m; ++k) {
    double s = 0.0, npow = 1.0;
    for (int i = 1; i <= k; ++i) {
      npow /= n;
      s += ((n + 1.0) * i - k) * a[i] * npow * u[k - i];
    }
    u[k] = s / k;
  }
  double ratio = 1.0;  // n^J / (half)_J
  for (int k = 0; k < m; ++k) {
    if (k > 0) ratio *= n / (half + k - 1.0);
    out[k] = u[k] * ratio;
  }
  return out;
}

double series_sum(const std::vector<double>& b, double s) {
  double sum = 0.0, p = 1.0;
  for (size_t k = 0; k < b.size(); ++k) {
    const double term = b[k] * p;
    sum += term;
    if (k > 8 && term < 1e-18 * sum) break;
    p *= s;
    if (p == 0.0) break;
  }
  return sum;
}

// log P(C >= n - eps), eps <= kSeriesEps.
double log_upper_c_series(double n, double eps) {
  const std::vector<double> b = series_coefficients(n, eps, 1);
  return -0.5 * n * kLog2Pi + 0.5 * n * std::log(eps) - std::lgamma(0.5 * n + 1.0) +
         std::log(series_sum(b, 1.0));
}

// log P(R >= n - eps), eps <= kSeriesEps, as the Abel integral over the top of the law of C,
// 2 int_0^eps g(n - x) (n - x) / sqrt((eps - x)(2n - x - eps)) dx, with g by the endpoint series.
// With x = eps s, s = 1 - v^2, it is 2 eps^(n/2 - 1/2) K int_0^1 2 s^(n/2-1) G(s) (n - eps s) /
// sqrt(2n - eps - eps s) dv: smooth at v = 0 (the root singularity at x = eps is gone), and its
// mass, of width ~1/sqrt(n) in v, is resolved by cutting [0, 1] at 2, 5 and 12 widths before the
// tanh-sinh rule takes each piece (and the singularity s^(n/2-1) at v = 1 for small n).
double log_upper_r_series(double n, double eps) {
  const std::vector<double> b = series_coefficients(n, eps, 0);
  const TanhSinh& ts = tanh_sinh();
  std::vector<double> cuts = {0.0};
  for (double k : {2.0, 5.0, 12.0}) {
    if (k / std::sqrt(n) < 0.8) cuts.push_back(k / std::sqrt(n));
  }
  cuts.push_back(1.0);
  double acc = 0.0;
  for (size_t piece = 0; piece + 1 < cuts.size(); ++piece) {
    const double lo = cuts[piece], len = cuts[piece + 1] - lo;
    for (size_t j = 0; j < ts.s.size(); ++j) {
      // v and 1 - v from the rule's node and its exact complement.
      const double v = ts.s[j] < 0.5 ? lo + len * ts.s[j] : cuts[piece + 1] - len * ts.sc[j];
      const double one_minus_v = piece + 2 == cuts.size() ? len * ts.sc[j] : 1.0 - v;
      const double s = one_minus_v * (1.0 + v);
      const double f = 2.0 * std::pow(s, 0.5 * n - 1.0) * series_sum(b, s) * (n - eps * s) /
                       std::sqrt(2.0 * n - eps - eps * s);
      if (std::isfinite(f)) acc += ts.w[j] * len * f;
    }
  }
  const double lk = -0.5 * n * kLog2Pi - std::lgamma(0.5 * n);
  return kLog2 + lk + (0.5 * n - 0.5) * std::log(eps) + std::log(acc);
}

// log density of C at c = n - eps, c >= 0.
double log_density(double n, double c, double eps) {
  if (eps <= 0.0) return kNegInf;
  if (eps <= kSeriesEps) {
    const std::vector<double> b = series_coefficients(n, eps, 0);
    return -0.5 * n * kLog2Pi + (0.5 * n - 1.0) * std::log(eps) - std::lgamma(0.5 * n) +
           std::log(series_sum(b, 1.0));
  }
  const double lambda = saddle(n, eps);
  const double v = inversion_integral(n, c, eps, lambda, Kernel::kDensity);
  return lambda * eps + n * std::log(bessel_i0e(lambda)) + std::log(v / kPi);
}

// n unit vectors: a whole number, bounded so that the loops over 0..n stay finite.
bool valid_n(double n) { return n >= 1.0 && n <= 1e8 && n == std::floor(n); }

}  // namespace

double rayleigh_log_density_c(double n, double c, double eps) {
  if (std::isnan(n) || std::isnan(c) || std::isnan(eps)) return c + eps + n;
  if (!valid_n(n)) return std::numeric_limits<double>::quiet_NaN();
  if (!std::isfinite(c) || !std::isfinite(eps)) return kNegInf;
  if (c < 0.0) return rayleigh_log_density_c(n, -c, 2.0 * n - eps);
  return log_density(n, c, eps);
}

double rayleigh_log_upper_c(double n, double c, double eps) {
  if (std::isnan(n) || std::isnan(c) || std::isnan(eps)) return c + eps + n;
  if (!valid_n(n)) return std::numeric_limits<double>::quiet_NaN();
  if (eps <= 0.0) return kNegInf;
  if (c <= -n) return 0.0;
  if (!std::isfinite(c) || !std::isfinite(eps)) return c > 0.0 ? kNegInf : 0.0;
  if (c == 0.0) return -kLog2;
  if (c < 0.0) return std::log1p(-std::exp(rayleigh_log_upper_c(n, -c, 2.0 * n - eps)));
  if (eps <= kSeriesEps) return log_upper_c_series(n, eps);
  const double lambda = std::max(saddle(n, eps), 1.0 / std::sqrt(n));
  const double v = inversion_integral(n, c, eps, lambda, Kernel::kTailC);
  return std::min(0.0, lambda * eps + n * std::log(bessel_i0e(lambda)) + std::log(v / kPi));
}

double rayleigh_log_upper_r(double n, double r, double eps) {
  if (std::isnan(n) || std::isnan(r) || std::isnan(eps)) return r + eps + n;
  if (!valid_n(n)) return std::numeric_limits<double>::quiet_NaN();
  if (eps <= 0.0) return kNegInf;
  if (r <= 0.0) return 0.0;
  if (!std::isfinite(r) || !std::isfinite(eps)) return kNegInf;
  if (eps <= kSeriesEps) return log_upper_r_series(n, eps);
  if (n == 2.0) {
    // R = 2 |cos(phi / 2)| with phi uniform: P(R >= r) = (2/pi) acos(r/2) = (4/pi) asin(sqrt(eps)/2).
    return std::log(4.0 / kPi * std::asin(0.5 * std::sqrt(eps)));
  }
  if (r < kContourMinR) {
    const double below = -std::expm1(rayleigh_log_upper_r(n, kContourMinR, n - kContourMinR));
    const double q = r / kContourMinR;
    return std::log1p(-below * q * q);
  }
  const double lambda = std::max(saddle(n, eps), 1.0 / std::sqrt(n));
  const double v = inversion_integral(n, r, eps, lambda, Kernel::kTailR);
  return std::min(0.0, std::log(2.0 * r / kPi) + lambda * eps + n * std::log(bessel_i0e(lambda)) +
                           std::log(v));
}

double rayleigh_upper_c(double n, double c, double eps) {
  return std::exp(rayleigh_log_upper_c(n, c, eps));
}

double rayleigh_upper_r(double n, double r, double eps) {
  return std::exp(rayleigh_log_upper_r(n, r, eps));
}

}  // namespace ormathic
