// I_nu(x) for x >= 0 and nu >= 0, computed as its logarithm by one of three methods: the power
// series for small x relative to sqrt(nu), Debye's uniform expansion when x and nu are large
// together, and Steed's continued fraction for K with the Wronskian in between. Each method
// returns the logarithm in extended precision; the dispatcher exponentiates once, so overflow and
// underflow happen only there and become result codes.
//
// "Extended precision" is the type Ext of extended.h: long double where it has at least 64
// significand bits, a double-double elsewhere. Both carry the same steps in the same order.
#include "bessel_i.h"

#include <cmath>
#include <limits>

#include "extended.h"

namespace {

using ormathic::extended::Ext;
using ormathic::extended::ext_abs;
using ormathic::extended::ext_asinh;
using ormathic::extended::ext_exp_to_double;
using ormathic::extended::ext_finite;
using ormathic::extended::ext_hypot1;
using ormathic::extended::ext_lgamma;
using ormathic::extended::ext_log;
using ormathic::extended::ext_log1p;
using ormathic::extended::kAccuracyLimit;
using ormathic::extended::kLog2;
using ormathic::extended::kLogMax;
using ormathic::extended::kLogSqrt2Pi;

constexpr double kEps = 2.220446049250313e-16;  // 2^-52
// Region boundaries: x / sqrt(nu + 1) below sqrt(10) keeps the series short; beyond this
// sqrt(x^2 + nu^2) five Debye terms reach double precision.
constexpr double kSeriesLimit = 3.1622776601683795;  // sqrt(10)
constexpr double kDebyeLimit = 287.35028436719944;
constexpr double kHalfPi = 1.5707963267948966;
constexpr double kTwoPowMinus60 = 8.673617379884035e-19;  // 2^-60

struct LogValue {
  Ext log_value;  // NaN when an iteration limit was reached
  bool inaccurate;
};

const Ext kNaNExt = Ext(std::numeric_limits<double>::quiet_NaN());

// (x/2)^nu / Gamma(nu + 1) * sum_k t_k. The terms are all positive, so the sum in double is
// accurate; the prefix is where precision is lost, hence extended precision and, for large nu,
// Stirling's series instead of the log-gamma, whose large value would cancel against nu*log(x/2).
LogValue log_i_series(double x, double nu, bool scaled) {
  double term = 1.0;
  double sum = 1.0;
  bool converged = false;
  for (int k = 1; k <= 100; ++k) {
    const double kd = k;
    term = term * (((x / (nu + kd)) * 0.25) * (x / kd));
    sum = sum + term;
    if (term < sum * kEps) {
      converged = true;
      break;
    }
  }
  if (!converged) return {kNaNExt, false};

  Ext prefix;
  if (nu == 0.0) {
    prefix = Ext(0.0);
  } else if (nu < 32.0) {
    const Ext nu_e = nu;
    prefix = nu_e * (ext_log(x) - kLog2) - ext_lgamma(nu_e + Ext(1.0));
  } else {
    const Ext ell = ext_log(nu);
    const double inv = 1.0 / nu;
    const double r = inv * inv;
    // 1/12, -1/360, 1/1260, -1/1680, 1/1188, -691/360360: Stirling's correction to log Gamma.
    const double c =
        inv * (((((0.0008417508417508417 - (691.0 * r) / 360360.0) * r - 0.0005952380952380953) * r +
                 0.0007936507936507937) * r - 0.002777777777777778) * r + 0.08333333333333333);
    const Ext nu_e = nu;
    prefix =
        nu_e * (((ext_log(x) - kLog2) - ell) + Ext(1.0)) - Ext(0.5) * ell - kLogSqrt2Pi - Ext(c);
  }
  Ext log_value = ext_log(sum) + prefix;
  if (scaled) log_value = log_value - Ext(x);
  return {log_value, false};
}

// Debye's expansion through u_5. The exponent nu*eta is formed in one of two shapes so that its
// cancellation against -x (scaled, or x >= nu) happens analytically rather than numerically.
// Only the unscaled value with x < nu keeps nu*eta whole; its absolute error grows with nu, and
// the flag reports when that error may reach the double result.
LogValue log_i_debye(double x, double nu, bool scaled) {
  const double m = std::fmax(x, nu);
  const double q = std::hypot(1.0, std::fmin(x, nu) / m);  // m*q = sqrt(x^2 + nu^2)
  const double u = (1.0 / m) / q;
  const double t = (nu / m) / q;
  const double p = t * t;

  const double u1 = (3.0 - 5.0 * p) / 24.0;
  const double u2 = ((385.0 * p - 462.0) * p + 81.0) / 1152.0;
  const double u3 = (((765765.0 - 425425.0 * p) * p - 369603.0) * p + 30375.0) / 414720.0;
  const double u4 =
      ((((185910725.0 * p - 446185740.0) * p + 349922430.0) * p - 94121676.0) * p + 4465125.0) /
      39813120.0;
  const double u5 = (((((566098157625.0 - 188699385875.0 * p) * p - 614135872350.0) * p +
                       284499769554.0) * p - 49286948607.0) * p + 1519035525.0) /
                    6688604160.0;
  const double s = u * (u1 + u * (u2 + u * (u3 + u * (u4 + u * u5))));

  const Ext log_root = ext_log(m) + ext_log(q);  // log sqrt(x^2 + nu^2)

  const Ext nu_e = nu;
  Ext w;
  bool inaccurate = false;
  if (x >= nu) {
    const Ext tau = nu_e / Ext(x);
    const Ext sigma = ext_hypot1(tau);
    w = nu_e * (tau / (Ext(1.0) + sigma) - ext_asinh(tau));  // nu*eta - x
    if (!scaled) w = w + Ext(x);
  } else {
    const Ext z = Ext(x) / nu_e;
    const Ext sigma = ext_hypot1(z);
    const Ext delta = ext_log1p(sigma) - ext_log(z);
    if (scaled) {
      w = nu_e * (Ext(1.0) / (sigma + z) - delta);  // sigma - z rewritten without cancellation
    } else {
      w = nu_e * (sigma - delta);
      // The error bound of the x87 path's 64-bit significand, kept on every path so that the
      // result code does not depend on the platform.
      const Ext ulp_scale = nu_e * Ext(kTwoPowMinus60);
      inaccurate = (sigma + ext_abs(delta)) * ulp_scale > kAccuracyLimit;
    }
  }
  const Ext log_value = (w - kLogSqrt2Pi) - Ext(0.5) * log_root + ext_log1p(s);
  return {log_value, inaccurate};
}

// Temme's form of Steed's method gives exp(x)*K_mu and exp(x)*K_(mu+1) for |mu| <= 1/2; upward
// recurrence (stable for K) lifts them to nu and nu + 1; the ratio I_(nu+1)/I_nu from its
// continued fraction then fixes I_nu through the Wronskian.
LogValue log_i_steed(double x, double nu, bool scaled) {
  const int n_l = static_cast<int>(nu + 0.5);
  const double mu = nu - n_l;

  double b = 2.0 * (1.0 + x);
  double d = 1.0 / b;
  double h = d;
  double delh = d;
  double q1 = 0.0;
  double q2 = 1.0;
  const double a1 = 0.25 - mu * mu;
  double q = a1;
  double c = a1;
  double a = -a1;
  double s = 1.0 + q * delh;
  bool converged = false;
  for (int i = 2; i <= 10000; ++i) {
    a = a - 2.0 * (i - 1);
    c = -a * c / i;
    const double q_new = (q1 - b * q2) / a;
    q1 = q2;
    q2 = q_new;
    q = q + c * q_new;
    b = b + 2.0;
    d = 1.0 / (b + a * d);
    delh = (b * d - 1.0) * delh;
    h = h + delh;
    const double dels = q * delh;
    s = s + dels;
    if (std::fabs(s) * kEps > std::fabs(dels)) {
      converged = true;
      break;
    }
  }
  if (!converged) return {kNaNExt, false};

  h = a1 * h;
  double k0 = std::sqrt(kHalfPi / x) / s;
  double k1 = k0 * (mu + x + 0.5 - h) / x;
  for (int j = 0; j < n_l; ++j) {
    const double k_new = ((j + mu + 1.0) * 2.0 / x) * k1 + k0;
    k0 = k1;
    k1 = k_new;
  }

  double rho = 0.0;
  double term = 1.0;
  double f = 1.0;
  converged = false;
  for (int k = 1; k <= 19999; ++k) {
    const double ak = (x / (k + nu)) * 0.25 * x / (k + nu + 1.0);
    const double r = -ak * (1.0 + rho);
    rho = r / (1.0 - r);
    term = term * rho;
    f = f + term;
    if (std::fabs(f) * kEps > std::fabs(term)) {
      converged = true;
      break;
    }
  }
  if (!converged) return {kNaNExt, false};

  const double wronski = (x / (2.0 * (nu + 1.0))) * f * k0 + k1;
  Ext log_value = -ext_log(x) - ext_log(wronski);
  if (!scaled) log_value = log_value + Ext(x);
  return {log_value, false};
}

}  // namespace

extern "C" ORMAT_EXPORT int bessel_i(double x, double nu, int expon_scaled, double* out) {
  if (out == nullptr) return 1;
  *out = std::numeric_limits<double>::quiet_NaN();
  if (std::isnan(x) || std::isinf(x) || std::isnan(nu) || std::isinf(nu) || x < 0.0 || nu < 0.0)
    return 1;
  if (x == 0.0) {
    *out = (nu == 0.0) ? 1.0 : 0.0;
    return 0;
  }

  const bool scaled = expon_scaled != 0;
  LogValue v;
  if (x / std::sqrt(nu + 1.0) < kSeriesLimit) {
    v = log_i_series(x, nu, scaled);
  } else if (std::hypot(x, nu) > kDebyeLimit) {
    v = log_i_debye(x, nu, scaled);
  } else {
    v = log_i_steed(x, nu, scaled);
  }

  if (!ext_finite(v.log_value)) return 4;
  if (v.log_value > kLogMax) {
    *out = std::numeric_limits<double>::infinity();
    return 3;
  }
  *out = ext_exp_to_double(v.log_value);
  if (*out == 0.0) return 2;
  if (std::isinf(*out)) return 3;
  return v.inaccurate ? 5 : 0;
}
