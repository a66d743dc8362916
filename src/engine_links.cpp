// Command 3 of the engine routine: the lavm log-likelihood of one angle y at many values of the
// linear predictor, under the tangent-half-angle, logit and probit links. Every link carries y
// onto a von Mises angle phi and scores it in the scaled form
// -2 kappa sin^2(phi/2) - log(2 pi) - log I0e(kappa) + log(dphi/dy), so that exp(theta) is never
// formed on its own.
#include "engine_links.h"

#include <cmath>
#include <limits>

#include "acklam_coefs.h"
#include "numerics.h"

namespace ormathic {

namespace {

constexpr double kYMax = 3.141592653588793;     // pi - 1e-12: tan(y/2) stays finite
constexpr double kTanYMax = 1999577358807.155;  // tan((pi - 1e-12)/2)
// Above this theta L is its two-term expansion -log(2*pi*kappa)/2 + 1/(8 kappa); the next term,
// 1/(16 kappa^2), is below 7e-12 there. The six-decimal figure is the switch as the model
// defines it, deliberately not log(1e5) = 11.512925464970229 of the priors' distances.
constexpr double kThetaLogI0Asymptotic = 11.512925;
constexpr double kSqrtHalf = 0.7071067811865476;  // 1/sqrt(2)
constexpr double kAcklamLow = 0.02425;
constexpr double kAcklamHigh = 0.97575;

// What the links need of the observation y alone, computed once per call rather than once per
// linear-predictor value.
struct Observation {
  double t;         // link 0: tan(y/2), y held inside +-(pi - 1e-12)
  double log1p_tt;  // link 0: log1p(t^2)
  double log_odds;  // link 1: log(g/h), g = (y + pi)/(2 pi), h = 1 - g
  double log_hg;    // link 1: log(h*g)
  double z;         // probit: the normal quantile of g
};

inline Observation observe(int link, double y) {
  Observation o{};
  if (link == 0) {
    o.t = y > kYMax ? kTanYMax : std::tan(0.5 * std::fmax(y, -kYMax));
    o.log1p_tt = std::log1p(o.t * o.t);
  } else {
    const double g = (y + kPi) / kTwoPi;
    if (link == 1) {
      const double h = 1.0 - g;
      o.log_odds = std::log(g / h);
      o.log_hg = std::log(h * g);
    } else {
      o.z = qnorm_acklam(g);
    }
  }
  return o;
}

// Link 0: phi = 2*atan(t - eta) with t = tan(y/2), scored with sin^2(phi/2) = m/(1 + m).
inline double loglik_tan_half(double theta, double log_i0e, const Observation& o, double eta) {
  const double s = o.t - eta;
  const double m = s * s;
  double v;
  double log1p_m;
  if (std::isinf(m)) {
    // s*s overflows only for |eta| beyond 1e154; there m/(1 + m) is 1 to the last bit and
    // log1p(m) is 2*log|s|, where the plain formula would give inf - inf.
    v = -2.0 * std::exp(theta) - kLog2Pi;
    log1p_m = 2.0 * std::log(std::fabs(s));
  } else {
    log1p_m = std::log1p(m);
    v = m > 0.0 ? -2.0 * std::exp(std::log(m) + theta - log1p_m) - kLog2Pi : -kLog2Pi;
  }
  return v - log_i0e + o.log1p_tt - log1p_m;
}

// -2*kappa*sin^2(phi/2) - log(2*pi) for phi = 2*pi*p - pi, on the log scale so that kappa = exp(30)
// is never formed on its own.
inline double scaled_vm_term(double theta, double p) {
  const double sn = std::sin((kTwoPi * p - kPi) * 0.5);
  return -2.0 * std::exp(std::log(sn * sn) + theta) - kLog2Pi;
}

// Link 1: the position g of y on the circle moved by eta on the logit scale.
inline double loglik_logit(double theta, double log_i0e, const Observation& o, double eta) {
  const double w = o.log_odds - eta;
  const double p = 1.0 / (1.0 + std::exp(-w));
  const double v = scaled_vm_term(theta, p);
  double log_jac = std::log((1.0 - p) * p);
  if (p == 1.0 || p == 0.0) {
    // p has rounded to an end (|w| > 37 or so): log(p(1 - p)) = -|w| - 2*log1p(exp(-|w|)),
    // which stays finite where the product has lost everything.
    log_jac = -std::fabs(w) - 2.0 * std::log1p(std::exp(-std::fabs(w)));
  }
  return v - log_i0e + log_jac - o.log_hg;
}

// Probit link: g moved by eta on the normal scale; the Jacobian is the ratio of normal densities.
inline double loglik_probit(double theta, double log_i0e, const Observation& o, double eta) {
  const double z = o.z;
  const double p = (std::erf(kSqrtHalf * (z - eta)) + 1.0) * 0.5;
  const double v = scaled_vm_term(theta, p);
  return 0.5 * (z * z - (z - eta) * (z - eta)) + (v - log_i0e);
}

}  // namespace

double lavm_log_i0e(double theta) {
  if (theta > kThetaLogI0Asymptotic) return -0.5 * (theta + kLog2Pi) + 0.125 * std::exp(-theta);
  return std::log(bessel_i0e(std::exp(theta)));
}

double qnorm_acklam(double g) {
  using namespace acklam;
  if (g <= 0.0) return -std::numeric_limits<double>::infinity();
  if (g >= 1.0) return std::numeric_limits<double>::infinity();
  if (g < kAcklamLow) {
    const double q = std::sqrt(-2.0 * std::log(g));
    return (((((c1 * q + c2) * q + c3) * q + c4) * q + c5) * q + c6) /
           ((((d1 * q + d2) * q + d3) * q + d4) * q + 1.0);
  }
  if (g > kAcklamHigh) {
    const double q = std::sqrt(-2.0 * std::log(1.0 - g));
    return -(((((c1 * q + c2) * q + c3) * q + c4) * q + c5) * q + c6) /
           ((((d1 * q + d2) * q + d3) * q + d4) * q + 1.0);
  }
  const double q = g - 0.5;
  const double r = q * q;
  return (((((a1 * r + a2) * r + a3) * r + a4) * r + a5) * r + a6) * q /
         (((((b1 * r + b2) * r + b3) * r + b4) * r + b5) * r + 1.0);
}

void lavm_loglik_all(int link, double theta, double log_i0e, double y, const double* eta, int n,
                     double* out) {
  const Observation o = observe(link, y);
  if (link == 0) {
    for (int i = 0; i < n; ++i) out[i] = loglik_tan_half(theta, log_i0e, o, eta[i]);
  } else if (link == 1) {
    for (int i = 0; i < n; ++i) out[i] = loglik_logit(theta, log_i0e, o, eta[i]);
  } else {
    for (int i = 0; i < n; ++i) out[i] = loglik_probit(theta, log_i0e, o, eta[i]);
  }
}

double lavm_loglik(int link, double theta, double log_i0e, double y, double eta) {
  double out;
  lavm_loglik_all(link, theta, log_i0e, y, &eta, 1, &out);
  return out;
}

}  // namespace ormathic
