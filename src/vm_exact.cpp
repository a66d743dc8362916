// The exact distribution function and quantiles of the centred von Mises law, and the builder of
// its table (see vm_exact.h for the map).
//
// The tail integral. With c = cos(t / 2), c_x = cos(x / 2), s_x = sin(x / 2), Y = 2 kappa c_x^2
// and z = 2 Y (1 - c / c_x):
//   F(x) = f(x) R(x),  R(x) = 1 / (2 kappa c_x) * int_0^{2Y} exp(-z + z^2 / (4Y)) q(z)^(-1/2) dz,
//   q(z) = s_x^2 + c_x^2 (z / Y) (1 - z / (4Y)),
// exact (c = c_x (1 - z / (2Y)) makes exp(kappa cos t) the density at x times
// exp(-z + z^2 / (4Y)), and dt = 2 dc / sqrt(1 - c^2)); the integrand is smooth and decays like
// exp(-z), so deep tails (log F of -1e6 and beyond) keep their relative accuracy on the log scale.
//
// The normal form. For kappa >= kVmBig, with u = 2 sqrt(kappa) sin(x / 2),
// t = 2 asin(u / (2 sqrt(kappa))) and I0(kappa) = e^kappa / sqrt(2 pi kappa) (1 + 1 / (8 kappa) +
// O(kappa^-2)): F(x) = Phi(u) - u phi(u) / (8 kappa) + O(u^4 / kappa^2).
#include "vm_exact.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "constants.h"
#include "engine_links.h"
#include "grid_interp.h"
#include "numerics.h"
#include "quadrature_rules.h"

namespace ormathic {

namespace {

constexpr double kPiLo = 1.2246467991473532e-16;  // pi - kPi
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
// 2 pi in three parts (Cody and Waite), the first two of 30 bits, so that k times either is
// exact for |k| < 2^22 and their sum is 2 pi to about 1e-33.
constexpr double kTwoPi1 = 6.283185310661793;
constexpr double kTwoPi2 = -3.482206523131026e-09;
constexpr double kTwoPi3 = 2.4492935982947064e-16;
constexpr double kLogSqrt2PiD = 0.9189385332046728;  // log(2 pi) / 2

// Gauss-Legendre rules on [0, 1] (mpmath, 50 digits).
constexpr double kGl4x[4] = {0.069431844202973714, 0.33000947820757187, 0.66999052179242813,
                             0.93056815579702634};
constexpr double kGl4w[4] = {0.17392742256872692, 0.32607257743127305, 0.32607257743127305,
                             0.17392742256872692};
constexpr double kGl8x[8] = {0.019855071751231884, 0.10166676129318664, 0.2372337950418355,
                             0.40828267875217511,  0.59171732124782495, 0.7627662049581645,
                             0.89833323870681336,  0.98014492824876809};
constexpr double kGl8w[8] = {0.050614268145188129, 0.11119051722668724, 0.15685332293894363,
                             0.181341891689181,    0.181341891689181,   0.15685332293894363,
                             0.11119051722668724,  0.050614268145188129};
constexpr double kGl16x[16] = {
    0.0052995325041750333, 0.02771248846338371, 0.067184398806084122, 0.12229779582249849,
    0.19106187779867811,   0.27099161117138632, 0.35919822461037054,  0.45249374508118129,
    0.54750625491881877,   0.64080177538962946, 0.72900838882861374,  0.80893812220132189,
    0.87770220417750155,   0.93281560119391582, 0.9722875115366163,   0.99470046749582497};
constexpr double kGl16w[16] = {
    0.013576229705877048, 0.031126761969323947, 0.047579255841246393, 0.062314485627766938,
    0.074797994408288368, 0.084578259697501268, 0.091301707522461792, 0.094725305227534251,
    0.094725305227534251, 0.091301707522461792, 0.084578259697501268, 0.074797994408288368,
    0.062314485627766938, 0.047579255841246393, 0.031126761969323947, 0.013576229705877048};
// 30-point Gauss-Laguerre (weight e^-z on [0, inf)), mpmath.
constexpr double kLagX[30] = {
    0.047407180540804852, 0.24992391675316022, 0.61483345439276826, 1.1431958256661008,
    1.8364545546225723,   2.6965218745572153,  3.7258145077795088,  4.9272937658498828,
    6.3045155909650745,   7.8616932933702603,  9.6037759854792615,  11.536546597956139,
    13.666744693064237,   16.002221188981068,  18.55213484014315,   21.327204321783128,
    24.340035764532693,   27.605554796780961,  31.141586701111237,  34.969652008249071,
    39.11608494906789,    43.613652908484831,  48.5039861638042,    53.841385406507506,
    59.699121859235497,   66.18061779443849,   73.441238595559881,  81.736810506727679,
    91.556466522536837,   104.15752443105889};
constexpr double kLagW[30] = {
    0.11604408602039326,   0.22085112475069602,    0.24139982758787346,
    0.19463676844641672,   0.12372841596688099,    0.063678780368988275,
    0.026860475273380518,  0.0093380708816042345,  0.0026806968913369003,
    0.00063512912194087765, 0.00012390745990688661, 1.9828788438952961e-05,
    2.5893509291314844e-06, 2.7409428405360852e-07, 2.3328311650257961e-08,
    1.580745574778378e-09, 8.4274791230570473e-11,  3.485161234907977e-12,
    1.0990180597534727e-13, 2.5883126649592356e-15, 4.4378380598403008e-17,
    5.3659183082123535e-19, 4.3939468922917158e-21, 2.3114097943886493e-23,
    7.2745884982925408e-26, 1.2391497014482744e-28, 9.8323750831056357e-32,
    2.8423235534027972e-35, 1.8786080317495715e-39, 8.745980440465187e-45};

// Panel edges of the tail integral in units of the integrand's decay length: by the last the
// integrand is below e^-70 of its value at the start.
constexpr double kEdges[28] = {0,  0.5, 1,  1.5, 2,  2.5, 3,  3.5, 4,  5,  6,  7,  8,  9,
                               10.5, 12, 14, 16, 19, 22, 26, 30, 35, 41, 48, 56, 66, 78};

// The table-free path (see vm_lower_free): the window ends where log f has fallen by kWindow;
// near the mode (2 kappa sin(x / 2)^2 <= kModeA and x >= -2) F = 1/2 - G; up to kV16 e-folds
// over the window one 16-point panel, beyond two.
constexpr double kWindow = 40.0;
constexpr double kModeA = 0.5;
constexpr double kV16 = 8.0;

// Between neighbouring exact nodes log f changes by at most this much, so that a 4-point
// Gauss-Legendre rule from a node is exact to rounding (error about 6e-10 * 0.1^8).
constexpr double kNodeStep = 0.1;
constexpr int kNodeStride = kVmNodeStride;

struct Targets {
  double rel;
  double abs;
};
// Accuracy targets of the two tables: relative logit error in the tails and absolute error in
// p, with a margin of about 1.5 over the documented figures (the realised error exceeds the
// local estimate h^2 |l''| / 8 by up to 20%).
constexpr Targets kDefault{7e-6, 6.5e-9};
constexpr Targets kFine{7e-7, 6.5e-11};
// Relative accuracy down to probabilities of 1e-100; below, the allowed logit error grows by a
// factor e every 8 units of log F, up to 0.5.
constexpr double kLogPRel = -230.25850929940458;  // log(1e-100)

inline double log1mexp(double a) { return a > -kLog2 ? std::log(-std::expm1(a)) : std::log1p(-std::exp(a)); }

// log f of the centred law with the arithmetic of Ormat_C_dvm (mu = 0) below kVmBig; above, the
// products are formed so that nothing overflows near the largest double. (s: sin(x / 2))
inline double logdens_half(double s, double kappa, double log_i0e) {
  if (kappa < kVmBig) {
    double v = ((kappa * (-2.0)) * s) * s;
    v = v - kLog2Pi;
    return v - log_i0e;
  }
  return -(2.0 * s) * (kappa * s) - kLog2Pi - log_i0e;
}
inline double logdens(double x, double kappa, double log_i0e) {
  return logdens_half(std::sin(x * 0.5), kappa, log_i0e);
}

// log Phi(u) and Phi(u) for u <= 0 (the lower half), through erfc.
inline double pnorm_lower(double u) { return 0.5 * std::erfc(-u * 0.7071067811865476); }
inline double log_dnorm(double u) { return -(kLogSqrt2PiD + 0.5 * u * u); }

// log(F / f) at x in [-pi, 0] from the tail integral (kappa > 0). For Y > 200 the factor
// exp(z^2 / (4Y)) q(z)^(-1/2) of e^-z is smooth over the nodes of the 30-point Gauss-Laguerre
// rule (all below 115 < 2Y; q vanishes only beyond 2 kappa s_x^2 > 230 in the far tail where
// this serves). Otherwise [0, 2Y] is cut into panels on the scale of exp(-z).
double log_ratio(double x, double kappa) {
  const double s = std::sin(x / 2);
  const double cx = std::cos(x / 2);
  const double s2 = s * s;
  const double c2 = cx * cx;
  const double y = kappa * (2 * c2);
  // z / Y is formed as (z / (2 c_x^2)) / kappa: Y itself overflows for kappa near the largest
  // double, where z / Y is still comparable to s_x^2.
  auto G = [&](double z) {
    const double zy = (z / (2 * c2)) / kappa;
    return -z * (1 - zy / 4) - 0.5 * std::log(s2 + c2 * zy * (1 - zy / 4));
  };
  double a = 0;
  if (y > 200) {
    for (int j = 0; j < 30; ++j) a += kLagW[j] * std::exp(G(kLagX[j]) + kLagX[j]);
  } else {
    const double w = 2 * y;
    double z0 = 0;
    for (int k = 1; k < 28 && z0 < w; ++k) {
      const double z1 = std::min(kEdges[k], w);
      const double h = z1 - z0;
      for (int j = 0; j < 8; ++j) a += (h * kGl8w[j]) * std::exp(G(z0 + h * kGl8x[j]));
      z0 = z1;
    }
  }
  return std::log(a) - kLog2 - std::log(kappa) - std::log(cx);
}

// log F of the normal form (kappa >= kVmBig), with log(F / f) in *lr when asked.
double lower_big(double x, double kappa, double log_i0e, double* lr) {
  const double u = (2 * std::sqrt(kappa)) * std::sin(x / 2);
  const double lp = std::log(pnorm_lower(u));
  double l;
  if (std::isnan(lp) || lp < kVmDeep) {
    const double r = log_ratio(x, kappa);
    if (lr) *lr = r;
    return logdens(x, kappa, log_i0e) + r;
  }
  l = lp + std::log1p(-u * std::exp(log_dnorm(u) - lp) / (8 * kappa));
  if (lr) *lr = l < -700 ? log_ratio(x, kappa) : l - logdens(x, kappa, log_i0e);
  return l;
}

// ---- the table-free path's arithmetic -----------------------------------------------------------
//
// Its quadratures need sines, cosines and exponentials at 8 to 32 points per element, whose
// arguments lie in known ranges (half angles within [-pi / 2, pi / 2], exponents within
// [-41, 0]): there polynomials serve at a fraction of libm's cost, two points side by side
// where the compiler offers vector types (lanes of plain IEEE operations: two per SSE2 or NEON
// register, the width every x86-64 and arm64 processor has, so no ABI question arises), one at
// a time elsewhere.
#if defined(__GNUC__) || defined(__clang__)
typedef double Lanes __attribute__((vector_size(16)));
typedef long long LaneBits __attribute__((vector_size(16)));
constexpr int kLanes = 2;
inline Lanes load_lanes(const double* p) {
  Lanes v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
inline double sum_lanes(Lanes v) { return v[0] + v[1]; }
inline Lanes sqrt_lanes(Lanes v) { return Lanes{std::sqrt(v[0]), std::sqrt(v[1])}; }
// 2^k for the k held in the low bits of kf = k + 0x1.8p52 (k >= -1022).
inline Lanes pow2_of(Lanes kf, double magic) {
  const Lanes m = {magic, magic};
  const LaneBits b = ((LaneBits)kf - (LaneBits)m + 1023) << 52;
  return (Lanes)b;
}
#else
typedef double Lanes;
constexpr int kLanes = 1;
inline Lanes load_lanes(const double* p) { return *p; }
inline double sum_lanes(Lanes v) { return v; }
inline double sqrt_lanes(double v) { return std::sqrt(v); }
inline double pow2_of(double kf, double magic) {
  std::int64_t b, m;
  std::memcpy(&b, &kf, sizeof b);
  std::memcpy(&m, &magic, sizeof m);
  const std::uint64_t bits = static_cast<std::uint64_t>(b - m + 1023) << 52;
  double out;
  std::memcpy(&out, &bits, sizeof out);
  return out;
}
#endif

// The polynomial c[0] + c[1] y + ... + c[10] y^10 by Estrin's scheme: its terms formed side
// by side rather than in one chain of dependent steps.
template <class T>
inline T poly10(const double* c, T y) {
  const T y2 = y * y;
  const T y4 = y2 * y2;
  const T f0 = (c[0] + c[1] * y) + y2 * (c[2] + c[3] * y);
  const T f1 = (c[4] + c[5] * y) + y2 * (c[6] + c[7] * y);
  const T f2 = (c[8] + c[9] * y) + y2 * c[10];
  return (f0 + y4 * f1) + (y4 * y4) * f2;
}

// sin(x) for |x| <= pi / 2 by its Taylor polynomial through x^23 (truncation below 2e-18
// relative).
constexpr double kSinTaylor[11] = {-1.0 / 6, 1.0 / 120, -1.0 / 5040, 1.0 / 362880, -1.0 / 39916800,
                                   1.0 / 6227020800, -1.0 / 1307674368000, 1.0 / 355687428096000,
                                   -1.0 / 121645100408832000, 1.0 / 51090942171709440000.0,
                                   -1.0 / 25852016738884976640000.0};
template <class T>
inline T sin_poly(T x) {
  const T x2 = x * x;
  return x + (x * x2) * poly10(kSinTaylor, x2);
}

// cos(x) for |x| <= pi / 2 through x^22 (truncation below 1e-19). Its absolute error (not its
// relative one) is what the window's integrand needs: where cos of the half offset nears 0 the
// term it multiplies is the smaller one (see lower_window).
constexpr double kCosTaylor[11] = {-1.0 / 2, 1.0 / 24, -1.0 / 720, 1.0 / 40320, -1.0 / 3628800,
                                   1.0 / 479001600, -1.0 / 87178291200, 1.0 / 20922789888000,
                                   -1.0 / 6402373705728000, 1.0 / 2432902008176640000,
                                   -1.0 / 1124000727777607680000.0};
template <class T>
inline T cos_poly(T x) {
  const T x2 = x * x;
  return 1.0 + x2 * poly10(kCosTaylor, x2);
}

// exp(x) for x in [-700, 700]: x = k log 2 + r (k the nearest integer, the product k log 2 in
// two parts, the first exact for |k| < 2^21), exp(r) by its Taylor polynomial through r^13 for
// |r| <= 0.35 (truncation below 5e-18), evaluated by Estrin's scheme; within about 1 ulp.
template <class T>
inline T exp_poly(T x) {
  constexpr double kMagic = 0x1.8p52;  // adding it rounds to an integer held in the low bits
  constexpr double kLog2e = 0x1.71547652b82fep+0;
  constexpr double kLn2Hi = 0x1.62e42feep-1;
  constexpr double kLn2Lo = 0x1.a39ef35793c76p-33;
  const T kf = x * kLog2e + kMagic;
  const T k = kf - kMagic;
  const T r = (x - k * kLn2Hi) - k * kLn2Lo;
  const T r2 = r * r;
  const T r4 = r2 * r2;
  const T p01 = 1.0 + r;
  const T p23 = 1.0 / 2 + (1.0 / 6) * r;
  const T p45 = 1.0 / 24 + (1.0 / 120) * r;
  const T p67 = 1.0 / 720 + (1.0 / 5040) * r;
  const T p89 = 1.0 / 40320 + (1.0 / 362880) * r;
  const T p1011 = 1.0 / 3628800 + (1.0 / 39916800) * r;
  const T p1213 = 1.0 / 479001600 + (1.0 / 6227020800) * r;
  const T q0 = p01 + r2 * p23;
  const T q1 = p45 + r2 * p67;
  const T q2 = (p89 + r2 * p1011) + r4 * p1213;
  const T e = q0 + r4 * (q1 + r4 * q2);
  return e * pow2_of(kf, kMagic);
}

// What the quantiles' steps take from an evaluation of F besides F: log(F / f), F / f itself
// where the integral gives it, and sin and cos of x / 2 (NaN where not formed).
struct FreeAux {
  double lr = std::numeric_limits<double>::quiet_NaN();
  double ratio = std::numeric_limits<double>::quiet_NaN();
  // near the mode, G = 1/2 - F (the mass between x and 0) to its own relative accuracy
  double g = std::numeric_limits<double>::quiet_NaN();
  double sh = std::numeric_limits<double>::quiet_NaN();
  double ch = std::numeric_limits<double>::quiet_NaN();
};

// A Gauss-Legendre rule on [0, 1] for the lanes: n points (a multiple of 2).
struct GlRule {
  const double* x;
  const double* w;
  int n;
};

// F (or log F) from log f(x) and the integral J = F / f(x), and what the quantiles take of J.
double from_mass(double gxv, double mass, bool give_log, FreeAux* aux) {
  if (aux) {
    aux->lr = std::log(mass);
    aux->ratio = mass;
  }
  if (give_log) return gxv + (aux ? aux->lr : std::log(mass));
  return std::exp(gxv) * mass;
}

// F = 1/2 - G near the mode: G by Gauss-Legendre on [x, 0] relative to f(0). (s: sin(x / 2))
double lower_mode(double x, double s, double kappa, double log_i0e, GlRule rule, bool give_log,
                  FreeAux* aux) {
  const double g0 = logdens_half(0.0, kappa, log_i0e);
  const double k2 = -2 * kappa;
  const double xh = x / 2;
  Lanes acc{};
  for (int j = 0; j < rule.n; j += kLanes) {
    const Lanes sp = sin_poly(xh * load_lanes(rule.x + j));
    acc += load_lanes(rule.w + j) * exp_poly((k2 * sp) * sp);
  }
  const double g = std::exp(g0) * (-x) * sum_lanes(acc);
  const double F = 0.5 - g;
  const double lf = give_log || aux ? std::log(F) : 0.0;
  if (aux) {
    aux->lr = lf - (g0 + (k2 * s) * s);
    aux->g = g;
  }
  return give_log ? lf : F;
}

// F = f(x) int_0^D exp(h(d)) dd with h(d) = 2 kappa sin(x - d / 2) sin(d / 2) (a product of
// sines: nothing cancels). h falls from 0 to -V, V = 2 kappa cos(x / 2)^2, at -pi; the window
// ends there or where h = -kWindow, beyond which the mass is below e^-40 of the window's. Up to
// kV16 e-folds one panel over the window integrates the (entire) integrand to rounding; beyond,
// [0, D / 4] and [D / 4, D] (one 32-point rule over the window leaves 3e-14). (s, c: sin and
// cos of x / 2)
double lower_window(double x, double s, double c, double kappa, double log_i0e, GlRule rule,
                    bool give_log, FreeAux* aux) {
  const double gxv = logdens_half(s, kappa, log_i0e);
  const double v = (2 * kappa) * (c * c);
  // sin x and cos x from the half angle's (within an ulp or two of their size: the window's
  // end and the integrand need no more of cos x than its absolute accuracy).
  const double sx = 2 * s * c;
  const double cx = (c - s) * (c + s);
  // Distances back from x are kept as such: near -pi, x - distance rounds, the widths must not.
  const double len = (x + kPi) + kPiLo;
  double d = len;
  // (v > 40 makes cos x - 40 / kappa > -1; the max keeps a rounding below -1 from acos)
  if (v > kWindow) d = std::min(x + std::acos(std::max(cx - kWindow / kappa, -1.0)), len);
  const double k2 = 2 * kappa;
  // sin(x - u) = sin x cos u - cos x sin u for the half offsets u <= d / 2: the two terms have
  // one sign for x >= -pi / 2 (where cos u may near 0, its term is then the smaller); below,
  // u <= pi / 4 and they cancel only where x - u nears -pi, whose distance is then about that
  // of x, so the difference keeps its relative accuracy.
  const double di = d / 2;
  Lanes acc{};
  const int panels = v <= kV16 ? 1 : 2;
  for (int p = 0; p < panels; ++p) {
    const double lo = panels == 1 ? 0.0 : (p == 0 ? 0.0 : 0.25);
    const double wdt = panels == 1 ? 1.0 : (p == 0 ? 0.25 : 0.75);
    for (int j = 0; j < rule.n; j += kLanes) {
      const Lanes u = di * (lo + load_lanes(rule.x + j) * wdt);
      const Lanes sh = sin_poly(u);
      const Lanes e = (k2 * sh) * (sx * cos_poly(u) - cx * sh);
      acc += (load_lanes(rule.w + j) * wdt) * exp_poly(e);
    }
  }
  return from_mass(gxv, d * sum_lanes(acc), give_log, aux);
}

// F = f(x) J in the variable z = -h(d) of lower_window, which turns the window's integral into
//   J = int_0^V e^-z ((A + z) (V - z))^(-1/2) dz,  A = 2 kappa sin(x / 2)^2, V = 2 kappa cos(x / 2)^2
// (dz = kappa |sin(x - d)| dd, and kappa^2 sin(x - d)^2 = (A + z) (V - z)): the rule for the
// weight e^-z leaves only the factor, smooth on the rule's nodes (all below 52) once its branch
// point -A is far from them. Nodes within 1 of V are left out (the mass beyond V - 1 is below
// e^-39 of J there): with A >= kLagA and V >= kLagV the 16 points give J to about 6e-16
// (against mpmath, tools/gen_quadrature.py for the rule); no sine, cosine or exponential per
// point, and no window to find.
constexpr double kLagA = 8.0;
constexpr double kLagV = 40.0;

// The rule's sum for J with branch points -a and v, over the nodes below v - 1.
double laguerre_sum(double a, double v) {
  int m = kLag16N;  // (the nodes ascend)
  while (kLag16Z[m - 1] >= v - 1) --m;
  Lanes acc{};
  int j = 0;
  for (; j + kLanes <= m; j += kLanes) {
    const Lanes z = load_lanes(kLag16Z + j);
    acc += load_lanes(kLag16W + j) / sqrt_lanes((a + z) * (v - z));
  }
  double sum = sum_lanes(acc);
  for (; j < m; ++j) sum += kLag16W[j] / std::sqrt((a + kLag16Z[j]) * (v - kLag16Z[j]));
  return sum;
}

double lower_laguerre(double s, double a, double v, double kappa, double log_i0e, bool give_log,
                      FreeAux* aux) {
  return from_mass(logdens_half(s, kappa, log_i0e), laguerre_sum(a, v), give_log, aux);
}

// Between the mode and the reach of lower_laguerre (kModeA < A < kLagA, V >= kSplitV) the same
// J in two parts: over [0, z1], z1 = kLagA - A, in the variable r = sqrt(A + z), where
//   J1 = 2 int_sqrt(A)^sqrt(kLagA) exp(A - r^2) (A + V - r^2)^(-1/2) dr
// has a Gaussian factor over at most 7.5 e-folds and its branch point far away (A + V >= 48),
// which 12-point Gauss-Legendre integrates to rounding; beyond z1, e^-z1 times lower_laguerre's
// rule with A and V moved to kLagA and V - z1 (against mpmath: J to about 1e-15). Some 28
// points without a sine or cosine, against 32 of the window with both.
constexpr double kSplitV = 48.0;

double lower_split(double s, double a, double v, double kappa, double log_i0e, bool give_log,
                   FreeAux* aux) {
  const double r0 = std::sqrt(a);
  const double h = std::sqrt(kLagA) - r0;
  const double av = a + v;
  Lanes acc1{};
  for (int j = 0; j < 12; j += kLanes) {
    const Lanes u = h * load_lanes(kGl12X + j);
    // A - r^2 = -u (2 r0 + u): no cancellation next to r0
    const Lanes r = r0 + u;
    acc1 += load_lanes(kGl12W + j) * exp_poly(-u * (2 * r0 + u)) / sqrt_lanes(av - r * r);
  }
  const double z1 = kLagA - a;
  const double mass = 2 * h * sum_lanes(acc1) + std::exp(-z1) * laguerre_sum(kLagA, v - z1);
  return from_mass(logdens_half(s, kappa, log_i0e), mass, give_log, aux);
}

// F (or log F) at x in [-pi, 0] with no table; 16 points per panel, or 8 (F to about 5e-5, for
// the quantiles' first steps); log(F / f) and the half angle's sine and cosine in *aux when
// asked.
double lower_free(double x, double kappa, double log_i0e, bool cheap, bool give_log, FreeAux* aux) {
  if (kappa >= kVmBig || kappa == 0) {
    double lr;
    double l;
    if (kappa > 0) {
      l = lower_big(x, kappa, log_i0e, &lr);
    } else {
      l = std::log(((x + kPi) + kPiLo) / (2 * kPi));
      lr = l + kLog2Pi;
    }
    if (aux) aux->lr = lr;
    return give_log ? l : std::exp(l);
  }
  const GlRule rule = cheap ? GlRule{kGl8x, kGl8w, 8} : GlRule{kGl16x, kGl16w, 16};
  const double s = std::sin(x / 2);
  const double c = std::cos(x / 2);
  if (aux) {
    aux->sh = s;
    aux->ch = c;
  }
  const double a = (2 * s) * (kappa * s);
  // Near the mode the integrand changes by at most 0.5 e-folds over [x, 0]: 10 points give G
  // to rounding, 4 to about 1e-7 (both against mpmath).
  if (a <= kModeA && x >= -2) {
    const GlRule near = cheap ? GlRule{kGl4X, kGl4W, 4} : GlRule{kGl10X, kGl10W, 10};
    return lower_mode(x, s, kappa, log_i0e, near, give_log, aux);
  }
  const double v = (2 * c) * (kappa * c);
  if (a >= kLagA && v >= kLagV) return lower_laguerre(s, a, v, kappa, log_i0e, give_log, aux);
  if (a > kModeA && v >= kSplitV) return lower_split(s, a, v, kappa, log_i0e, give_log, aux);
  return lower_window(x, s, c, kappa, log_i0e, rule, give_log, aux);
}

// The 4-point Gauss-Legendre nodes halved: the half-angle offsets of the points.
constexpr double kGl4xHalf[4] = {kGl4x[0] * 0.5, kGl4x[1] * 0.5, kGl4x[2] * 0.5, kGl4x[3] * 0.5};

// sin(d) and cos(d) - 1 of a small angle (|d| < 0.05, as every node interval guarantees) by
// their Taylor polynomials (through d^9 and d^10: truncation below 3e-21 relative), with the
// coefficients as constants so that no division is left; libm's beyond.
inline void sin_cosm1_small(double d, double* s, double* cm1) {
  constexpr double kS3 = -1.0 / 6, kS5 = 1.0 / 120, kS7 = -1.0 / 5040, kS9 = 1.0 / 362880;
  constexpr double kC2 = -0.5, kC4 = 1.0 / 24, kC6 = -1.0 / 720, kC8 = 1.0 / 40320,
                   kC10 = -1.0 / 3628800;
  if (std::fabs(d) < 0.05) {
    const double d2 = d * d;
    *s = d + (d * d2) * (kS3 + d2 * (kS5 + d2 * (kS7 + d2 * kS9)));
    *cm1 = d2 * (kC2 + d2 * (kC4 + d2 * (kC6 + d2 * (kC8 + d2 * kC10))));
  } else {
    *s = std::sin(d);
    *cm1 = -2 * std::sin(d / 2) * std::sin(d / 2);
  }
}

// exp(x) for |x| <= 0.25 by its Taylor polynomial through x^12 (truncation below 3e-19
// relative), libm's beyond: within a node interval log f changes by at most about 0.16.
inline double exp_small(double x) {
  if (std::fabs(x) <= 0.25) {
    constexpr double k2 = 1.0 / 2, k3 = 1.0 / 6, k4 = 1.0 / 24, k5 = 1.0 / 120, k6 = 1.0 / 720,
                     k7 = 1.0 / 5040, k8 = 1.0 / 40320, k9 = 1.0 / 362880, k10 = 1.0 / 3628800,
                     k11 = 1.0 / 39916800, k12 = 1.0 / 479001600;
    const double x2 = x * x;
    // Estrin's scheme: pairs first, so the terms are formed side by side.
    const double p01 = 1 + x;
    const double p23 = k2 + k3 * x;
    const double p45 = k4 + k5 * x;
    const double p67 = k6 + k7 * x;
    const double p89 = k8 + k9 * x;
    const double p1011 = k10 + k11 * x;
    const double x4 = x2 * x2;
    const double q0 = p01 + x2 * p23;
    const double q1 = p45 + x2 * p67;
    const double q2 = p89 + x2 * (p1011 + x2 * k12);
    return q0 + x4 * (q1 + x4 * q2);
  }
  return std::exp(x);
}

// The mass of the pinned density over [a, a + h] by 4-point Gauss-Legendre, given sin and cos
// of a / 2 and the density at a: at each point f = f(a) exp(-2 kappa (s - s_a)(s + s_a)), with
// s - s_a = s_a (cos d - 1) + c_a sin d by the addition theorem (d the half offset), so that no
// point needs libm. Between neighbouring nodes log f changes by at most about 0.1 and the angle
// by at most 0.1: the rule is exact to rounding.
inline double node_mass_scalar(double h, double sa, double ca, double fa, double kappa) {
  const double m2k = kappa * (-2.0);
  double acc = 0;
  for (int j = 0; j < 4; ++j) {
    double sd, cm1;
    sin_cosm1_small(h * kGl4xHalf[j], &sd, &cm1);
    const double diff = sa * cm1 + ca * sd;
    const double s = sa + diff;
    acc += kGl4w[j] * exp_small((m2k * diff) * (s + sa));
  }
  return h * (fa * acc);
}


// The index of the exact node below x (-1 below the first). Rounding may pick the neighbour
// of the node whose interval holds x: the rule then integrates a little beyond its interval, as
// accurately.
inline int node_below(const VmNodes& nd, double x) {
  if (x < nd.first) return -1;
  const double u = (x - nd.first) * nd.inv_step;
  // (the comparisons also keep a table with a NaN or negative spacing inside its nodes)
  if (!(u >= 0)) return 0;
  int k = u < nd.n - 1 ? static_cast<int>(u) : nd.n - 1;
  // A node reached by x itself is taken (at 0 the last, whose F is 1/2 exactly).
  if (k + 1 < nd.n && nd.data[kNodeStride * (k + 1)] <= x) ++k;
  return k;
}

// The index of the exact node whose F is at or below p (p >= F at the first node, p <= 1/2):
// the guide's bucket, widened if p rounds across its edge, then bisection on F.
inline int node_below_p(const VmNodes& nd, double p) {
  int b = static_cast<int>(p * (2.0 * nd.nguide));
  b = std::min(std::max(b, 0), nd.nguide - 1);
  int lo = static_cast<int>(nd.guide[b]);
  int hi = static_cast<int>(nd.guide[b + 1]);
  const double* d = nd.data + 1;
  while (lo > 0 && d[kNodeStride * (lo - 1)] > p) --lo;
  while (hi < nd.n && d[kNodeStride * hi] <= p) ++hi;
  while (lo < hi) {
    const int mid = lo + (hi - lo) / 2;
    if (d[kNodeStride * mid] <= p) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return std::min(std::max(lo - 1, 0), nd.n - 2);
}

// The mass of the pinned density over [a, a + h] by the 4-point rule (defined with the readers'
// polynomials below).
inline double node_mass(double h, double sa, double ca, double fa, double kappa);

// F at x from the exact node k below it; with sx, the density at x and sin and cos of x / 2
// (from the node's by the addition theorem) for the quantiles' steps.
inline double from_node(const VmNodes& nd, int k, double x, double kappa, double* sx, double* cx,
                        double* fx) {
  const double* d = nd.data + kNodeStride * k;
  const double h = x - d[0];
  if (sx) {
    double sd, cm1;
    sin_cosm1_small(h * 0.5, &sd, &cm1);
    const double diff = d[2] * cm1 + d[3] * sd;
    *sx = d[2] + diff;
    *cx = d[3] + (d[3] * cm1 - d[2] * sd);
    *fx = d[4] * exp_small((kappa * (-2.0) * diff) * (*sx + d[2]));
  }
  return d[1] + node_mass(h, d[2], d[3], d[4], kappa);
}

// ---- the readers: p and q from the exact nodes --------------------------------------------
//
// F at x = a + h from the node a below it is F(a) plus the 4-point rule of node_mass, with the
// polynomials cut to the arguments a built table gives them: the half offsets of the points
// stay below 0.05 (h <= 0.1), where sin through d^7 and cos - 1 through d^8 leave 1e-16 and
// 1e-17 relative, and the exponent of the density's ratio stays below 0.1 (log f changes by at
// most kNodeStep between nodes), where exp through x^10 leaves 3e-18 up to |x| = 1/8. Beyond
// either bound (a table not made by vm_table_build) node_mass_scalar serves.
constexpr double kReadHalf = 0.05;
constexpr double kReadExp = 0.125;

// exp(x) for |x| <= kReadExp, Estrin's scheme through x^10 (for doubles and pairs alike).
template <class T>
inline T read_exp(T x) {
  const T x2 = x * x;
  const T x4 = x2 * x2;
  const T q0 = (1 + x) + x2 * (1.0 / 2 + (1.0 / 6) * x);
  const T q1 = (1.0 / 24 + (1.0 / 120) * x) + x2 * (1.0 / 720 + (1.0 / 5040) * x);
  const T q2 = (1.0 / 40320 + (1.0 / 362880) * x) + x2 * (1.0 / 3628800);
  return q0 + x4 * (q1 + x4 * q2);
}

// sin(d) and cos(d) - 1 for |d| < kReadHalf.
template <class T>
inline void read_sin_cosm1(T d, T* sd, T* cm1) {
  const T d2 = d * d;
  *sd = d + (d * d2) * (-1.0 / 6 + d2 * (1.0 / 120 + d2 * (-1.0 / 5040)));
  *cm1 = d2 * (-0.5 + d2 * (1.0 / 24 + d2 * (-1.0 / 720 + d2 * (1.0 / 40320))));
}

#if defined(__GNUC__) || defined(__clang__)
// node_mass_scalar's rule two points to a register (16-byte vectors: wider ones GCC lowers on
// SSE2 through the stack, stalling store forwarding); the polynomials' ranges are checked for
// all four points at once, node_mass_scalar taken otherwise, and cut to the ranges of a built
// table's intervals (below), so the results differ from node_mass_scalar's by roundings only.

// The exponent of f / f(a) at the half offsets d, as in node_mass. For |d| <= 1e-3 (the
// intervals of kappa above about 50) sin d and cos d - 1 need their terms through d^5 and d^6
// only: the next are below 1e-21 relative.
template <bool kShort>
inline Lanes mass_exponent(Lanes d, Lanes sa, Lanes ca, Lanes m2k) {
  const Lanes d2 = d * d;
  Lanes sd, cm1;
  if (kShort) {
    sd = d + (d * d2) * (-1.0 / 6 + d2 * (1.0 / 120));
    cm1 = d2 * (-0.5 + d2 * (1.0 / 24 + d2 * (-1.0 / 720)));
  } else {
    sd = d + (d * d2) * (-1.0 / 6 + d2 * (1.0 / 120 + d2 * (-1.0 / 5040 + d2 * (1.0 / 362880))));
    cm1 = d2 * (-0.5 + d2 * (1.0 / 24 + d2 * (-1.0 / 720 + d2 * (1.0 / 40320 + d2 * (-1.0 / 3628800)))));
  }
  const Lanes diff = sa * cm1 + ca * sd;
  const Lanes s = sa + diff;
  return (m2k * diff) * (s + sa);
}

// The weights' sum as the rule adds them when every exp is 1.
constexpr double kGl4wSum = ((kGl4w[0] + kGl4w[1]) + kGl4w[2]) + kGl4w[3];
// Exponents below this in magnitude leave read_exp at 1 exactly.
constexpr double kExpIsOne = 1.3877787807814457e-17;  // 2^-56

inline double node_mass(double h, double sa, double ca, double fa, double kappa) {
  const double dmax = std::fabs(h * kGl4xHalf[3]);
  if (!(dmax < 0.05)) return node_mass_scalar(h, sa, ca, fa, kappa);
  // The exponents are at most 2 kappa |diff| |s + sa| <= 6 kappa dmax (dmax / 2 + |ca|): where
  // that is below kExpIsOne (the thousands of log-spaced nodes within 1e-9 or so of -pi) every
  // exp is 1 and the rule's answer is h fa times the weights' sum, to the bit.
  if ((6 * kappa) * (dmax * (0.5 * dmax + std::fabs(ca))) < 0.99 * kExpIsOne) return h * (fa * kGl4wSum);
  const Lanes hv = {h, h};
  const Lanes sav = {sa, sa};
  const Lanes cav = {ca, ca};
  const double m2 = kappa * (-2.0);
  const Lanes m2k = {m2, m2};
  const Lanes xl = {kGl4xHalf[0], kGl4xHalf[1]};
  const Lanes xr = {kGl4xHalf[2], kGl4xHalf[3]};
  Lanes x0, x1;
  if (dmax <= 1e-3) {
    x0 = mass_exponent<true>(hv * xl, sav, cav, m2k);
    x1 = mass_exponent<true>(hv * xr, sav, cav, m2k);
  } else {
    x0 = mass_exponent<false>(hv * xl, sav, cav, m2k);
    x1 = mass_exponent<false>(hv * xr, sav, cav, m2k);
  }
  if (!(std::fabs(x0[0]) <= kReadExp && std::fabs(x0[1]) <= kReadExp &&
        std::fabs(x1[0]) <= kReadExp && std::fabs(x1[1]) <= kReadExp)) {
    return node_mass_scalar(h, sa, ca, fa, kappa);
  }
  const Lanes e0 = read_exp(x0);
  const Lanes e1 = read_exp(x1);
  const double acc = ((kGl4w[0] * e0[0] + kGl4w[1] * e0[1]) + kGl4w[2] * e1[0]) + kGl4w[3] * e1[1];
  return h * (fa * acc);
}
#else
inline double node_mass(double h, double sa, double ca, double fa, double kappa) {
  return node_mass_scalar(h, sa, ca, fa, kappa);
}
#endif

#if defined(__GNUC__) || defined(__clang__)

// The exponent of f(a + 2 d) / f(a) at half offsets d.
inline Lanes read_exponent(Lanes d, double sa, double ca, double kappa) {
  Lanes sd, cm1;
  read_sin_cosm1(d, &sd, &cm1);
  const Lanes diff = sa * cm1 + ca * sd;
  const Lanes s = sa + diff;
  return ((kappa * (-2.0)) * diff) * (s + sa);
}

inline double read_mass(double h, double sa, double ca, double fa, double kappa) {
  if (!(std::fabs(h * kGl4xHalf[3]) < kReadHalf)) return node_mass_scalar(h, sa, ca, fa, kappa);
  // the points in pairs (0, 3) and (1, 2), whose weights are equal
  const Lanes xa = {kGl4xHalf[0], kGl4xHalf[3]};
  const Lanes xb = {kGl4xHalf[1], kGl4xHalf[2]};
  const Lanes ea = read_exponent(h * xa, sa, ca, kappa);
  const Lanes eb = read_exponent(h * xb, sa, ca, kappa);
  // The exponent kappa (cos(a + t) - cos a) is monotone in t on [-pi, 0]: the last point, the
  // farthest from the node, holds the largest.
  if (!(std::fabs(ea[1]) <= kReadExp)) return node_mass_scalar(h, sa, ca, fa, kappa);
  const Lanes e = kGl4w[0] * read_exp(ea) + kGl4w[1] * read_exp(eb);
  return h * (fa * (e[0] + e[1]));
}
#else
inline double read_mass(double h, double sa, double ca, double fa, double kappa) {
  return node_mass_scalar(h, sa, ca, fa, kappa);
}
#endif

// The exact node below x in [first node, 0] for the readers, found by one product (the nodes
// are equally spaced) without a second look at the table: a rounding that picks the node below
// the one x reaches only makes the rule integrate the whole interval between them. 0 itself
// is the last node, whose F is 1/2 exactly.
inline const double* read_node(const VmNodes& nd, double x) {
  const double u = (x - nd.first) * nd.inv_step;
  // (the comparisons also keep a table with a NaN or negative spacing inside its nodes)
  int k = u >= 0 ? (u < nd.n - 1 ? static_cast<int>(u) : nd.n - 1) : 0;
  if (x >= 0) k = nd.n - 1;
  return nd.data + kNodeStride * k;
}

// F at x >= the first node.
inline double read_cdf(const VmNodes& nd, double x, double kappa) {
  const double* d = read_node(nd, x);
  return d[1] + read_mass(x - d[0], d[2], d[3], d[4], kappa);
}

// The third-order inverse of eps = t + a2 t^2 + a3 t^3 (a2 = g' / 2, a3 = (g'^2 + g'') / 6, with
// g' = -kappa sin y and g'' = -kappa cos y at the angle y whose sin and cos of y / 2 are s and
// c): the offset t from y at which F has grown by eps times the density at y.
inline double inverse_step(double eps, double s, double c, double kappa) {
  const double a2 = -kappa * (s * c);
  const double g2 = -kappa * ((c - s) * (c + s));
  const double a3 = (4 * a2 * a2 + g2) * (1.0 / 6);
  return eps * (1 - a2 * eps + (2 * a2 * a2 - a3) * (eps * eps));
}

// The centred angle y with F(y) = p, p from F at the first node to below 1/2: the series start
// from the node below p (within about 1e-5 relative in F, as the table's quantile would be),
// then steps of the same series on the plain residual (p - F(y)) / f(y), each from the node
// that anchors the interval (the answer lies in it). One step leaves ~1e-20 relative; a second
// is taken when the residual exceeded 1e-4 p, or the step 1e-4 of the angle (near the median,
// where the angle is tiny beside the start's error). The angles are carried as offsets h from
// the node, so the start needs no rounding to an angle, and 1 / f as 1 / f(node) exp(-x), so
// that one division serves every step.
double solve_by_node(double p, double kappa, const VmNodes& nd) {
  const int k = node_below_p(nd, p);
  const double* d = nd.data + kNodeStride * k;
  double inv_f = 1 / d[4];
  double h = inverse_step((p - d[1]) * inv_f, d[2], d[3], kappa);
  double y = d[0] + h;
  if (k == nd.n - 2) {
    // In the last interval the steps are measured from the node at 0, whose F is 1/2 exactly:
    // near the median the angle is tiny, and the residual p - 1/2 carries no node's rounding.
    h = y;
    d += kNodeStride;
    inv_f = 1 / d[4];
  }
  for (int it = 0; it < 20; ++it) {
    // F, f and sin and cos of y / 2 from the node (by the addition theorem, as the density's
    // own sin(y / 2) would give them to rounding).
    double sd, cm1;
    const bool near = std::fabs(h * 0.5) < kReadHalf;
    if (near) {
      read_sin_cosm1(h * 0.5, &sd, &cm1);
    } else {
      sin_cosm1_small(h * 0.5, &sd, &cm1);
    }
    const double diff = d[2] * cm1 + d[3] * sd;
    const double sy = d[2] + diff;
    const double cy = d[3] + (d[3] * cm1 - d[2] * sd);
    // (1 / f(y) enters only the step, where 1e-14 relative is ample: read_exp to |x| = 1/4)
    const double nx = (kappa * 2.0 * diff) * (sy + d[2]);
    const double inv_fy = inv_f * (near && std::fabs(nx) <= 0.25 ? read_exp(nx) : std::exp(nx));
    // p - F(y), formed from p - F(a) so that the small residual keeps its digits
    const double r = (p - d[1]) - read_mass(h, d[2], d[3], d[4], kappa);
    const double step = inverse_step(r * inv_fy, sy, cy, kappa);
    double yn = d[0] + (h + step);
    if (std::isnan(yn)) yn = y;
    yn = std::min(std::max(yn, -kPi), 0.0);
    const bool more = (std::fabs(r) > 1e-4 * p || std::fabs(step) > 1e-4 * std::fabs(yn)) &&
                      std::fabs(yn - y) > 4e-16 * std::fabs(yn);
    y = yn;
    if (!more) break;
    h = y - d[0];
  }
  return y;
}

}  // namespace

double vm_log_i0e(double kappa) {
  if (kappa >= kVmBig) return -0.5 * (kLog2Pi + std::log(kappa)) + std::log1p(1 / (8 * kappa) * (1 + 9 / (16 * kappa)));
  return std::log(bessel_i0e(kappa));
}

double vm_lower(double x, double kappa, double log_i0e, const VmTable* tab, bool give_log) {
  if (kappa < kVmBig && tab != nullptr && tab->nodes.n > 0 && x >= tab->nodes.first) {
    const double f = read_cdf(tab->nodes, x, kappa);
    return give_log ? std::log(f) : f;
  }
  if (kappa >= kVmBig) {
    if (!give_log) {
      const double u = (2 * std::sqrt(kappa)) * std::sin(x / 2);
      const double p = pnorm_lower(u);
      if (p > 0 && std::log(p) >= kVmDeep) return p - u * std::exp(log_dnorm(u)) / (8 * kappa);
    }
    const double l = lower_big(x, kappa, log_i0e, nullptr);
    return give_log ? l : std::exp(l);
  }
  // Without a table, and below the first exact node (F < 1e-100): the table-free integral,
  // whose window keeps its relative accuracy however deep the tail.
  return lower_free(x, kappa, log_i0e, false, give_log, nullptr);
}

void vm_nodes_index(VmNodes* nodes) {
  nodes->first = nodes->data[0];
  nodes->inv_step = 1 / (nodes->data[kNodeStride] - nodes->data[0]);
}

double vm_angle_diff(double theta, double mu) {
  double hi = theta - mu;
  const double bb = hi - theta;
  double lo = (theta - (hi - bb)) + (-mu - bb);
  if (!std::isfinite(hi)) return kNaN;
  if (hi >= kPi || hi < -kPi) {
    double h = hi;
    double l = lo;
    double k = std::nearbyint(h / kTwoPi);
    if (std::fabs(k) >= 4194304.0) {
      // Past 2^22 turns the input's own spacing exceeds the error of reducing by the double 2 pi.
      h = h - std::floor(h / kTwoPi) * kTwoPi;
      l = 0;
      k = std::nearbyint(h / kTwoPi);
    }
    h = h - k * kTwoPi1;  // exact: Sterbenz, and k * kTwoPi1 is exact
    l = (l - k * kTwoPi2) - k * kTwoPi3;
    const double s = h + l;
    lo = l - (s - h);
    hi = s;
  }
  // The cut: a difference whose double part reaches the double pi, or that lies below the true
  // -pi, is the lower end.
  if (hi >= kPi || hi < -kPi || (hi == -kPi && lo < -kPiLo)) return -kPi;
  return hi;
}

namespace {

// a where c holds, else b, by the bits: which half of the circle an argument falls in is a coin
// toss, and a mispredicted branch costs about as much as a fifth of the readers' arithmetic.
inline double pick(bool c, double a, double b) {
  std::uint64_t ua, ub;
  std::memcpy(&ua, &a, sizeof ua);
  std::memcpy(&ub, &b, sizeof ub);
  const std::uint64_t m = 0 - static_cast<std::uint64_t>(c);
  const std::uint64_t u = (ua & m) | (ub & ~m);
  double out;
  std::memcpy(&out, &u, sizeof out);
  return out;
}

// F or 1 - F (plain or log) at the centred angle d in [-pi, pi].
double centred_cdf(double d, double kappa, double log_i0e, const VmTable* tab, bool lower, bool give_log) {
  const double y = lower ? d : -d;
  if (std::isnan(y)) return y;
  const double r = vm_lower(-std::fabs(y), kappa, log_i0e, tab, give_log);
  // Above 0 the other tail, which is at most 1/2: 1 - F loses nothing.
  if (give_log) return y > 0 ? log1mexp(r) : r;
  return pick(y > 0, 1 - r, r);
}

// The table's angle at log probability l (-700 <= l <= log 1/2), as its compiled quantile.
double table_start(const VmTable& tab, double l) {
  const double p = std::exp(l);
  const double z = std::log(p / (1 - p));
  return grid_interp(clamp_logit(z, tab.logit[0], tab.logit[tab.m - 1]), tab.logit, tab.angle, tab.m);
}

// A start for the quantile at p of the centred law (kappa >= 1): in u = 2 sqrt(kappa) sin(y / 2)
// the law's density is phi(u) (1 - u^2 / (4 kappa))^(-1/2) / N, N = I0(kappa) sqrt(2 pi kappa)
// e^-kappa, whose series in 1 / kappa integrates term by term to
//   F = Phi(u) - phi(u) (u / 8 + 3 (u^3 + 3 u) / (128 kappa) + 5 (u^5 + 5 u^3 + 15 u) / (1024 kappa^2)) / (kappa N),
// N = 1 + 1 / (8 kappa) + 9 / (128 kappa^2) + 75 / (1024 kappa^3) to the same order. For
// kappa from 10 to 100 one Newton step on it from the first-order quantile
// u = z (1 + 1 / (8 kappa)): the start's residual in log F then has median 1e-6 at kappa 10 to
// 30 (2e-4 without) and is below 1e-4 for 98 % of the quantiles, so the solver reads the exact
// F at once. Below, the quantiles' first rough steps cost less than the step (and the series,
// an asymptotic one, can throw it far out in the tails at small kappa); above, the first-order
// start is within 1e-4 for 99 % already.
double normal_start(double p, double kappa) {
  const double ik = 1 / kappa;
  const double n = 1 + ik * (0.125 + ik * (9.0 / 128 + ik * (75.0 / 1024)));
  double u = qnorm_acklam(p) * (1 + 0.125 * ik);
  if (kappa >= 10 && kappa < 100 && std::isfinite(u) && u > -38) {
    const double u2 = u * u;
    const double phi = std::exp(log_dnorm(u));
    const double poly = u * (0.125 + ik * ((3.0 / 128) * (u2 + 3) + ik * (5.0 / 1024) * ((u2 + 5) * u2 + 15)));
    const double F = pnorm_lower(u) - phi * (poly * ik) / n;
    const double f = phi * (1 + (ik * u2) * (0.125 + (ik * u2) * (3.0 / 128 + (ik * u2) * (5.0 / 1024)))) / n;
    const double un = u - (F - p) / f;
    if (std::isfinite(un)) u = un;
  }
  return 2 * std::asin(std::max(u / (2 * std::sqrt(kappa)), -1.0));
}

// A start for the quantile at p of the centred law at small kappa (below kFourierStart) from
// the first three terms of F's Fourier series, F(y) = (y + pi) / (2 pi) + sum_j rho_j sin(j y)
// / (j pi) with rho_j = I_j(kappa) / I_0(kappa) (rho_2 and rho_3 by the recurrence; for tiny
// kappa their rounding is far below what a start needs), by Newton's steps from the uniform
// law's quantile. The next term is about kappa^4 / 1500: a rough step or two of the solver
// remain (from kappa = 1 the normal start serves better).
constexpr double kFourierStart = 1.0;

double fourier_start(double p, double kappa) {
  double y = 2 * kPi * p - kPi;
  if (!(kappa > 1e-3)) return y;
  double i0e, i1e;
  bessel_i01e(kappa, &i0e, &i1e);
  const double r1 = i1e / i0e;
  const double r2 = 1 - 2 * r1 / kappa;
  const double r3 = r1 - 4 * r2 / kappa;
  for (int it = 0; it < 3; ++it) {
    const double s1 = std::sin(y);
    const double c1 = std::cos(y);
    const double s2 = 2 * s1 * c1;
    const double c2 = (c1 - s1) * (c1 + s1);
    const double s3 = s1 * (3 - 4 * s1 * s1);
    const double c3 = c1 * (4 * c1 * c1 - 3);
    const double F = ((y + kPi) + kPiLo) / (2 * kPi) + (r1 * s1 + r2 * s2 / 2 + r3 * s3 / 3) / kPi;
    const double f = (1 + 2 * (r1 * c1 + r2 * c2 + r3 * c3)) / (2 * kPi);
    const double yn = y - (F - p) / f;
    if (!std::isfinite(yn)) break;
    y = std::min(std::max(yn, -kPi), 0.0);
  }
  return y;
}

// The centred angle y in [-pi, 0] with log F(y) = l (l <= log 1/2), by steps of the inverse
// function's series on log F from the table's quantile (or the normal law's).
//
// `plain` is exp(l) where the caller has it exactly (plain probabilities; NaN otherwise): within
// the table's nodes the plain residual then serves (solve_by_node), and l is never needed.
double solve_lower(double l, double plain, double kappa, double log_i0e, const VmTable* tab) {
  const bool free = tab == nullptr || tab->nodes.n == 0 || kappa >= kVmBig;
  if (!free && plain >= tab->nodes.data[1] && plain < 0.5) return solve_by_node(plain, kappa, tab->nodes);
  if (std::isnan(l)) l = std::log(plain);
  if (std::isnan(l)) return l;
  if (l == -kInf) return -kPi;
  if (l >= -kLog2) return 0.0;
  double y;
  if (!free && l >= std::log(tab->nodes.data[1])) {
    // From the node below, as solve_by_node starts (within about 1e-5 of the answer in log F).
    const VmNodes& nd = tab->nodes;
    const double p = std::exp(l);
    const double* d = nd.data + kNodeStride * node_below_p(nd, p);
    y = d[0] + inverse_step((p - d[1]) / d[4], d[2], d[3], kappa);
  } else if (!free && l >= -700) {
    y = table_start(*tab, l);
  } else if (l < -700) {
    // far out, log F is about -2 kappa sin(y / 2)^2
    y = -2 * std::asin(std::min(std::sqrt((-l / 2) / kappa), 1.0));
  } else if (kappa < kFourierStart) {
    y = fourier_start(std::exp(l), kappa);
  } else {
    y = normal_start(std::exp(l), kappa);
  }
  if (std::isnan(y)) y = -kPi / 2;
  y = std::min(std::max(y, -kPi), 0.0);
  // Without a table the first steps read F from 8 points per panel (within 5e-5 in log F, at
  // half the cost) until their residual is small; the exact F then usually needs one step.
  // From kappa = 10 on the start is within 1e-4 for 98 % of the quantiles and more (see
  // normal_start) and the exact F is read at once.
  bool cheap = free && kappa < 10;
  for (int it = 0; it < 20; ++it) {
    if (cheap && it >= 8) cheap = false;
    double lf, ratio;
    double sin_y = kNaN;
    double cos_y = kNaN;
    double r = kNaN;
    if (free) {
      FreeAux aux;
      lf = lower_free(y, kappa, log_i0e, cheap, true, &aux);
      ratio = std::isnan(aux.ratio) ? std::exp(aux.lr) : aux.ratio;
      sin_y = 2 * aux.sh * aux.ch;
      cos_y = (aux.ch - aux.sh) * (aux.ch + aux.sh);
      // Near the median F - p = (1/2 - p) - G keeps the digits that log F - l loses next to
      // 1/2: the small angle keeps its relative accuracy.
      if (!std::isnan(aux.g)) {
        const double q = std::isnan(plain) ? std::exp(l) : plain;
        r = std::log1p(((0.5 - q) - aux.g) / q);
      }
    } else {
      const int k = node_below(tab->nodes, y);
      if (k >= 0) {
        // F and f from the node: sin(y / 2) by the addition theorem, as the density's own
        // sin((y - mu) / 2) would give it to rounding.
        double sy, cy, f;
        const double F = from_node(tab->nodes, k, y, kappa, &sy, &cy, &f);
        lf = std::log(F);
        ratio = F / f;
        sin_y = 2 * sy * cy;
        cos_y = (cy - sy) * (cy + sy);
      } else {
        // Below the exact nodes, the table-free integral: it gives F / f directly (far out,
        // the difference of log F and log f would be rounding).
        FreeAux aux;
        lf = lower_free(y, kappa, log_i0e, false, true, &aux);
        ratio = std::isnan(aux.ratio) ? std::exp(aux.lr) : aux.ratio;
        sin_y = 2 * aux.sh * aux.ch;
        cos_y = (aux.ch - aux.sh) * (aux.ch + aux.sh);
      }
    }
    // A step of the inverse function's Taylor series to third order in h = log F - l, with
    // rho = h' = f / F, A = h'' / h' = g' - rho, h''' / h' = A^2 + g'' - rho A, g' = -kappa sin y
    // and g'' = -kappa cos y: from the table's angle (h within 1e-5) one step leaves ~1e-20.
    if (std::isnan(r)) r = lf - l;
    const double d = r * ratio;
    const double rho = 1 / ratio;
    if (std::isnan(sin_y)) {
      sin_y = std::sin(y);
      cos_y = std::cos(y);
    }
    const double A = -kappa * sin_y - rho;
    // (formed from the dimensionless A d: A^2 alone overflows for kappa near the largest double)
    const double Ad = A * d;
    double step = d * (1 + Ad / 2 + (2 * Ad * Ad + ((kappa * cos_y) * d) * d + (rho * d) * Ad) / 6);
    // Within 1/2 of -pi a Newton step on log(y + pi), on which log F is nearly linear there.
    const double t = (y + kPi) + kPiLo;
    const bool near = t < 0.5;
    // Far from the answer the series is no guide: Newton's step.
    if (std::fabs(r) > 0.3 || near) step = d;
    if (std::isnan(step)) step = 0;
    double yn = near ? (t * std::exp(-step / t) - kPiLo) - kPi : y - step;
    if (yn < -kPi) yn = -kPi;
    if (yn > 0) yn = y / 2;
    // The series step from a residual below 1e-4 leaves ~1e-16; Newton's, on the nearly linear
    // log scale near -pi, from 1e-8. The cheap phase ends sooner: its step from 0.03 leaves
    // ~1e-6 beside F's own 5e-5.
    const double tol = cheap ? 0.03 : (near ? 1e-8 : 1e-4);
    const bool more = std::fabs(r) > tol && std::fabs(yn - y) > 4e-16 * std::fabs(yn);
    y = yn;
    if (!more) {
      if (!cheap) break;
      cheap = false;
    }
  }
  return y;
}

// The law's centred angle at theta: *side is -1 or 1 where, without wrapping, theta - mu lies
// beyond -pi or pi.
double law_centre(double theta, double mu, bool lavm, bool wrap, int* side) {
  *side = 0;
  if (lavm) {
    // tan reduces theta itself exactly; only the cut is placed where pvm places it.
    if (std::isinf(theta)) return kNaN;
    double q = theta;
    if (std::fabs(q) >= kPi && vm_angle_diff(q, 0.0) == -kPi) q = -kPi;
    const double t = std::atan(std::tan(q * 0.5) - mu);
    return t + t;
  }
  if (wrap) return vm_angle_diff(theta, mu);
  const double d = theta - mu;
  if (d < -kPi) {
    *side = -1;
    return -kPi;
  }
  if (d > kPi) {
    *side = 1;
    return kPi;
  }
  return d;
}

}  // namespace

double vm_law_cdf(double theta, double mu, double kappa, double log_i0e, const VmTable* tab,
                  bool lavm, bool wrap, bool lower, bool give_log) {
  if (std::isnan(kappa)) return kappa;
  if (kappa < 0 || std::isinf(kappa)) return kNaN;
  int side;
  const double d = law_centre(theta, mu, lavm, wrap, &side);
  if (side != 0) {
    const bool zero = side == (lower ? -1 : 1);
    return zero ? (give_log ? -kInf : 0.0) : (give_log ? 0.0 : 1.0);
  }
  return centred_cdf(d, kappa, log_i0e, tab, lower, give_log);
}

double vm_law_quantile(double p, double mu, double kappa, double log_i0e, const VmTable* tab,
                       bool lavm, bool lower, bool give_log) {
  if (!give_log && kappa >= 0 && kappa < kVmBig && tab != nullptr && tab->nodes.n > 0) {
    // The common case first, as the general path below would take it: a plain probability
    // (either half) within the table's exact nodes. NaN and probabilities outside [0, 1] fail
    // the comparisons and go on below.
    const bool half = p > 0.5;
    const double pl = pick(half, 1 - p, p);
    if (pl >= tab->nodes.data[1] && pl < 0.5) {
      double y = solve_by_node(pl, kappa, tab->nodes);
      y = pick(lower ? half : !half, -y, y);
      if (lavm) {
        const double t = std::atan(std::tan(y * 0.5) + mu);
        return t + t;
      }
      return mu + y;
    }
  }
  if (std::isnan(p)) return p;
  if (give_log ? p > 0 : (p < 0 || p > 1)) return kNaN;
  if (std::isnan(kappa)) return kappa;
  if (kappa < 0 || std::isinf(kappa)) return kNaN;
  // The lower half of the centred law serves the smaller tail; the other is its mirror.
  const bool half = give_log ? p > -kLog2 : p > 0.5;
  // Plain probabilities go in as they are (1 - p is exact above 1/2): the log is taken only
  // where the solver needs it.
  double y;
  if (give_log) {
    y = solve_lower(half ? log1mexp(p) : p, kNaN, kappa, log_i0e, tab);
  } else {
    y = solve_lower(kNaN, pick(half, 1 - p, p), kappa, log_i0e, tab);
  }
  y = pick(lower ? half : !half, -y, y);
  if (lavm) {
    const double t = std::atan(std::tan(y * 0.5) + mu);
    return t + t;
  }
  return mu + y;
}

// ---- the table ------------------------------------------------------------------------------
//
// A table is an ascending angle grid a on [-pi, pi] and the logits l = log(F(a) / (1 - F(a))) of
// the centred law there. The law is symmetric, so l(-a) = -l(a): only the lower half [-pi, 0] is
// computed, accumulated from -pi, where F is small and keeps its relative accuracy; the upper
// half is its mirror image. F(0) = 1/2 exactly. The far tail, where F < e^-760 cannot be seen in
// double precision, gets a few nodes with log F = g - log(g' + 1 / (theta + pi)), within a
// factor of 2 of the truth there, so that no node carries an infinite logit. All angles are
// measured from the true -pi: the double pi is smaller than pi by 1.22e-16, and the mass of
// that sliver is kept, so that F at the first double above -pi is right even for kappa = 0.

namespace {

// Running log-sum-exp: out[i] = log(exp(start) + sum of exp(v[0..i-1])), without underflow.
void log_cumsum(double start, const double* v, int n, double* out) {
  double scale = start;
  double sum = 1.0;
  if (start == -kInf) {
    scale = -kInf;
    sum = 0.0;
  }
  out[0] = start;
  for (int i = 0; i < n; ++i) {
    const double x = v[i];
    if (x > scale) {
      sum = (scale == -kInf ? 0.0 : sum * std::exp(scale - x)) + 1.0;
      scale = x;
    } else if (x > -kInf) {
      sum += std::exp(x - scale);
    }
    out[i + 1] = scale + std::log(sum);
  }
}

// Log mass of [t0, t1] given g at both ends. The density is exp(g_lin) exp(g - g_lin), g_lin
// the chord of g; exp(g_lin) integrates in closed form and its normalised integral is inverted
// exactly, so the rule (nodes x, weights w on [0, 1], weight `ends` for the two ends, where the
// smooth factor is exactly 1) sees only the smooth factor.
double chord_log_mass(double t0, double t1, double g0, double g1, double kappa, double log_i0e,
                      const double* x, const double* w, int n, double ends) {
  const double h = t1 - t0;
  const bool up = g1 >= g0;
  const double c = std::fabs(g1 - g0);
  const double gmax = up ? g1 : g0;
  const bool tiny = c < 1e-12;
  // the normalised integral of exp(-c s) over s in [0, 1]
  const double e = -std::expm1(-c);
  const double wc = tiny ? 1.0 : e / c;
  const double heavy = up ? t1 : t0;
  const double step = up ? -h : h;
  double acc = ends;
  for (int j = 0; j < n; ++j) {
    const double s = tiny ? x[j] : -std::log1p(-x[j] * e) / c;
    const double g = logdens(heavy + s * step, kappa, log_i0e);
    acc += w[j] * std::exp(g - (gmax - c * s));
  }
  // (one log of the product: h <= pi, acc between the weight of the ends and about 1, and c
  // between neighbouring nodes is at most some hundreds, so nothing overflows or underflows)
  return std::log((h * wc) * acc) + gmax;
}

// log F of the far tail, within a factor of 2: F = f(theta) R with R between
// min(theta + pi, 1 / g') / 2 and that minimum.
double far_log_cdf(double theta, double kappa, double log_i0e) {
  const double x = (theta + kPi) + kPiLo;
  return logdens(theta, kappa, log_i0e) - std::log(-kappa * std::sin(theta) + 1 / x);
}

// Below this log F the logit is log F itself: -log(1 - F) < 2.4e-16 is below half the spacing
// of doubles at |log F| >= 32 (3.6e-15), so l - log1p(-exp(l)) rounds to l.
constexpr double kLogitIsLogF = -36.0;

inline double logit_from_log_cdf(double l) {
  return l < kLogitIsLogF ? l : l - std::log1p(-std::exp(l));
}

// Linear interpolation of y over the ascending x (n points) at ascending levels, as R's approx.
void approx_ascending(const double* x, const double* y, int n, const double* lev, int nl, double* out) {
  int j = 0;
  for (int i = 0; i < nl; ++i) {
    const double v = lev[i];
    while (j < n - 2 && x[j + 1] < v) ++j;
    if (v <= x[0]) {
      out[i] = y[0];
    } else if (v >= x[n - 1]) {
      out[i] = y[n - 1];
    } else {
      out[i] = y[j] + (y[j + 1] - y[j]) * ((v - x[j]) / (x[j + 1] - x[j]));
    }
  }
}

// The nodes x = exp(y) of the logarithmic part, y interpolated linearly over the ascending x
// (n points) at ascending levels spaced `delta` apart, as exp of approx_ascending's values. On
// one interval the ys of consecutive levels differ by a constant: one exp per interval and a
// product per node, whose few roundings move the nodes by ulps (the logits are those of the
// nodes where they fall).
void log_nodes(const double* x, const double* y, int n, const double* lev, int nl, double delta,
               double* out) {
  int j = 0;
  int seg = -1;  // the interval of the previous node, when it was inside
  double node = 0, ratio = 1;
  for (int i = 0; i < nl; ++i) {
    const double v = lev[i];
    while (j < n - 2 && x[j + 1] < v) ++j;
    if (v <= x[0] || v >= x[n - 1]) {
      out[i] = std::exp(v <= x[0] ? y[0] : y[n - 1]);
      seg = -1;
      continue;
    }
    if (j == seg) {
      node *= ratio;
    } else {
      const double dx = x[j + 1] - x[j];
      node = std::exp(y[j] + (y[j + 1] - y[j]) * ((v - x[j]) / dx));
      ratio = std::exp((y[j + 1] - y[j]) * (delta / dx));
      seg = j;
    }
    out[i] = node;
  }
}

struct Half {
  double* angle;
  double* log_cdf;
  int n;
  double exact_from;  // where the pilot's F first reaches e^-229: exact nodes start there
};

// Lower-half nodes with log F there (Simpson's rule after the chord transform, pinned to
// F(0) = 1/2), given the start angle, its log F and the targets.
//
// Node placement. Linear interpolation of the logit l between nodes h apart errs by about
// h^2 |l''| / 8, and an error e in the logit is a relative error e in p (and in 1 - p): nodes
// are placed with density sqrt(|l''| / (8 tol)), tol the logit error allowed there,
// min(rel, abs / (F (1 - F))), growing smoothly below 1e-100. With g = log f, g' = -kappa sin,
//   l' = f / (F (1 - F)),   l'' = l' (g' - l' (1 - 2F)),
// evaluated on a pilot grid that resolves the logarithmic tail near -pi, the Gaussian core of
// width 1 / sqrt(kappa) and the flanks between.
Half build_half(double kappa, double log_i0e, double start, double log_f_start, Targets tg,
                const Scratch& sc) {
  const double s = kappa > 0 ? std::min(kPi, 1 / std::sqrt(kappa)) : kPi;
  const double x0 = (start + kPi) + kPiLo;
  const double lx0 = std::log(x0);
  const double lpi = std::log(kPi);
  const double by = 0.05 * std::log(10.0);
  const int npx = lpi >= lx0 ? static_cast<int>(std::floor((lpi - lx0) / by + 1e-10)) + 1 : 0;
  const double lo10 = std::log10(kPi / s);
  const int nmode = lo10 >= -3 ? static_cast<int>(std::floor((lo10 + 3) / 0.05 + 1e-10)) + 1 : 0;
  const int cap = 2 + npx + nmode + 161 + 65;
  double* pilot = sc.take(cap);
  int np = 0;
  pilot[np++] = start;
  for (int i = 0; i < npx; ++i) pilot[np++] = (std::exp(lx0 + i * by) - kPiLo) - kPi;
  for (int i = 0; i < nmode; ++i) pilot[np++] = -s * std::pow(10.0, -3 + i * 0.05);
  const double a0 = std::max(start, -40 * s);
  for (int i = 0; i < 161; ++i) pilot[np++] = a0 + (0 - a0) * (i / 160.0);
  for (int i = 0; i < 65; ++i) pilot[np++] = start + (0 - start) * (i / 64.0);
  pilot[np++] = 0.0;
  int keep = 0;
  for (int i = 0; i < np; ++i) if (pilot[i] >= start && pilot[i] <= 0) pilot[keep++] = pilot[i];
  std::sort(pilot, pilot + keep);
  np = static_cast<int>(std::unique(pilot, pilot + keep) - pilot);

  double* gp = sc.take(np);
  for (int i = 0; i < np; ++i) gp[i] = logdens(pilot[i], kappa, log_i0e);
  double* lm = sc.take(np);
  for (int i = 0; i + 1 < np; ++i) {
    // (4 points: the pilot's F places nodes, it needs a few digits only)
    lm[i] = chord_log_mass(pilot[i], pilot[i + 1], gp[i], gp[i + 1], kappa, log_i0e, kGl4x, kGl4w, 4, 0.0);
  }
  double* lf = sc.take(np);
  log_cumsum(log_f_start, lm, np - 1, lf);
  const double pin = lf[np - 1] - (-kLog2);
  double exact_from = 0.0;
  for (int i = np - 1; i >= 0 && lf[i] - pin >= kVmDeep + 1; --i) exact_from = pilot[i];
  double* cum = sc.take(np);
  double* xp = sc.take(np);
  double* lxv = sc.take(np);
  for (int i = 0; i < np; ++i) {
    const double l = std::min(lf[i] - pin, -kLog2);
    const double f = std::exp(l);
    const double l1 = std::exp(gp[i] - l - std::log1p(-f));
    double tol = std::min(tg.rel, tg.abs / (f * (1 - f)));
    if (l < kLogPRel) tol = std::max(tol, std::min(tg.rel * std::exp((kLogPRel - l) / 8), 0.5));
    xp[i] = (pilot[i] + kPi) + kPiLo;
    // The node density sqrt(|l''| / (8 tol)) as a product of square roots, scaled by x first:
    // l'' itself overflows for kappa near the largest double.
    lxv[i] = std::sqrt(l1 / (8 * tol)) * xp[i] *
                 std::sqrt(std::fabs(-kappa * std::sin(pilot[i]) - l1 * (1 - 2 * f))) +
             (2 / kPi) * xp[i];
  }
  // Cumulative node count, integrated in log x so that the 1/x growth near -pi is exact.
  cum[0] = 0;
  for (int i = 0; i + 1 < np; ++i) {
    const double du = std::log1p((pilot[i + 1] - pilot[i]) / xp[i]);
    cum[i + 1] = cum[i] + du * (lxv[i + 1] + lxv[i]) / 2;
  }
  const int n = std::max(8, static_cast<int>(std::ceil(cum[np - 1])));
  double* levels = sc.take(n);
  for (int i = 1; i < n; ++i) levels[i - 1] = cum[np - 1] * i / n;
  // Below x = 1/2 nodes follow log x, above it theta; the two agree at the pilot node where
  // they meet, so the nodes stay in order.
  int sw = 0;
  for (int i = 0; i < np; ++i) if (xp[i] <= 0.5) ++sw;
  sw = std::max(1, sw);  // 1-based count: pilot[sw - 1] is the switch
  int nlow = 0;
  while (nlow < n - 1 && levels[nlow] <= cum[sw - 1]) ++nlow;
  double* nodes = sc.take(n + 2);
  if (nlow > 0) {
    double* lxp = sc.take(sw);
    for (int i = 0; i < sw; ++i) lxp[i] = std::log(xp[i]);
    log_nodes(cum, lxp, sw, levels, nlow, cum[np - 1] / n, nodes + 1);
    for (int i = 0; i < nlow; ++i) nodes[1 + i] = (nodes[1 + i] - kPiLo) - kPi;
  }
  if (nlow < n - 1) {
    approx_ascending(cum + (sw - 1), pilot + (sw - 1), np - sw + 1, levels + nlow, n - 1 - nlow,
                     nodes + 1 + nlow);
  }
  // Nodes closer than the spacing of doubles (near -pi) coincide once rounded.
  int nn = 0;
  nodes[nn++] = start;
  for (int i = 1; i < n; ++i) {
    const double v = nodes[i];
    if (v > start && v < 0 && v > nodes[nn - 1]) nodes[nn++] = v;
  }
  nodes[nn++] = 0.0;
  Half out;
  out.angle = nodes;
  out.n = nn;
  out.exact_from = exact_from;
  out.log_cdf = sc.take(nn);
  return out;
}


// Simpson's rule: in the variable of the chord transform the smooth factor is exactly 1 at both
// ends, so this rule, exact for cubics, costs one density evaluation per interval.
constexpr double kSimpX[1] = {0.5};
constexpr double kSimpW[1] = {4.0 / 6};
constexpr double kSimpEnds = 2.0 / 6;

}  // namespace

VmTableBuilt vm_table_build(double kappa, bool fine, const Scratch& sc) {
  VmTableBuilt out;
  if (kappa > kVmTableTop) {
    VmTableBuilt g = vm_table_build(kVmTableTop, fine, sc);
    const double r = std::sqrt(kVmTableTop / kappa);
    for (int i = 0; i < g.m; ++i) g.angle[i] = 2 * std::asin(std::sin(g.angle[i] / 2) * r);
    // The ends stay at -pi and pi (their logits are far-tail approximations in any case).
    g.angle[0] = -kPi;
    g.angle[g.m - 1] = kPi;
    g.n = 0;
    return g;
  }
  const Targets tg = fine ? kFine : kDefault;
  const double li = vm_log_i0e(kappa);
  // Where even an upper bound f(theta) pi of F is below e^-760, F is invisible in double
  // precision: that far tail gets its own few nodes.
  const double g0 = logdens(0.0, kappa, li);
  const double cut = 760 - kLog2 + g0 + kLog2Pi;
  double start, log_f_start;
  int nfar = 0;
  double* far = nullptr;
  double* far_lf = nullptr;
  if (kappa > 0 && cut / 2 < kappa) {
    start = -2 * std::asin(std::sqrt(cut / 2 / kappa));
    const double ratio = std::max(1.06, std::pow(kPi / -start, 1.0 / 200));
    const int k = static_cast<int>(std::ceil(std::log(kPi / -start) / std::log(ratio)));
    far = sc.take(k + 1);
    far_lf = sc.take(k + 1);
    far[nfar++] = -kPi;
    for (int i = k; i >= 1; --i) {
      const double v = -(-start) * std::pow(ratio, i);
      if (v > -kPi) far[nfar++] = v;
    }
    for (int i = 0; i < nfar; ++i) far_lf[i] = far_log_cdf(far[i], kappa, li);
    log_f_start = far_log_cdf(start, kappa, li);
  } else {
    // F at -pi_d is the mass of the sliver below it, where the density is flat.
    start = -kPi;
    log_f_start = logdens(start, kappa, li) + std::log(kPiLo);
  }
  Half half = build_half(kappa, li, start, log_f_start, tg, sc);
  const int nn = half.n;
  const double* a = half.angle;
  double* g = sc.take(nn);

  double* lf = half.log_cdf;
  // logits known beside log F (NaN: from log F at the end)
  double* logit_of = sc.take(nn);
  for (int i = 0; i < nn; ++i) logit_of[i] = kNaN;
  // Exact nodes from the first table node j0 with F above about e^-229 (below, the tail
  // integral serves). Below j0, and for kappa >= kVmBig throughout, the table's log F comes from
  // Simpson's rule after the chord transform; above, from the exact nodes.
  int j0 = nn - 1;
  if (kappa < kVmBig) {
    j0 = 0;
    while (j0 < nn - 1 && a[j0] < half.exact_from) ++j0;
  }
  for (int i = 0; i <= j0; ++i) g[i] = logdens(a[i], kappa, li);
  if (j0 > 0) {
    double* lm = sc.take(j0);
    for (int i = 0; i < j0; ++i) {
      lm[i] = chord_log_mass(a[i], a[i + 1], g[i], g[i + 1], kappa, li, kSimpX, kSimpW, 1, kSimpEnds);
    }
    log_cumsum(log_f_start, lm, j0, lf);
  } else {
    lf[0] = log_f_start;
  }
  if (j0 == nn - 1) {
    const double pin = lf[nn - 1] + kLog2;
    for (int i = 0; i < nn; ++i) lf[i] = std::min(lf[i] - pin, -kLog2);
  } else {
    // Equally spaced nodes from the table's node j0 to 0, spaced so that log f changes by at
    // most kNodeStep (|g'| = kappa |sin| at most kappa sin of the widest angle) and the angle by
    // at most 0.1 between neighbours.
    const double a0 = a[j0];
    const double smax = a0 <= -kPi / 2 ? 1.0 : std::sin(-a0);
    const double want = std::min(0.1, kNodeStep / (kappa * smax));
    const int steps = std::max(1, static_cast<int>(std::ceil(-a0 / want)));
    const double step = -a0 / steps;
    const int total = steps + 1;
    double* nd = sc.take_part(kVmPartNodes, kNodeStride * static_cast<std::size_t>(total));
    // sin and cos of the half angles: libm's at anchors 0.1 apart, the addition theorem between.
    const int every = std::max(1, static_cast<int>(0.1 / step));
    double sa = 0, ca = 1, ta = 0;
    for (int i = 0; i < total; ++i) {
      double* p = nd + kNodeStride * i;
      const double t = i == steps ? 0.0 : (i == 0 ? a0 : a0 + i * step);
      if (i % every == 0) {
        ta = t;
        sa = std::sin(t * 0.5);
        ca = std::cos(t * 0.5);
        p[2] = sa;
        p[3] = ca;
      } else {
        double sd, cm1;
        sin_cosm1_small((t - ta) * 0.5, &sd, &cm1);
        p[2] = sa + (sa * cm1 + ca * sd);
        p[3] = ca + (ca * cm1 - sa * sd);
      }
      p[0] = t;
      p[4] = std::exp((((kappa * (-2.0)) * p[2]) * p[2] - kLog2Pi) - li);
    }
    // F at the first node: the sliver's mass at -pi, the tail integral deeper in.
    double F = j0 == 0 ? std::exp(log_f_start)
                       : std::exp(logdens(nd[0], kappa, li) + log_ratio(nd[0], kappa));
    // Some 10^3 to 10^4 positive masses, added with Neumaier's compensation.
    double comp = 0;
    nd[1] = F;
    for (int i = 0; i + 1 < total; ++i) {
      const double* p = nd + kNodeStride * i;
      const double m = node_mass(p[kNodeStride] - p[0], p[2], p[3], p[4], kappa);
      const double t = F + m;
      comp += std::fabs(F) >= std::fabs(m) ? (F - t) + m : (m - t) + F;
      F = t;
      nd[kNodeStride * (i + 1) + 1] = F + comp;
    }
    // The density's normalisation is pinned by F(0) = 1/2.
    const double scale = 0.5 / nd[kNodeStride * (total - 1) + 1];
    for (int i = 0; i < total; ++i) {
      double* p = nd + kNodeStride * i;
      p[1] = std::min(p[1] * scale, 0.5);
      p[4] *= scale;
    }
    nd[kNodeStride * (total - 1) + 1] = 0.5;
    // The table's log F from the exact nodes; below them Simpson's values moved to meet them.
    VmNodes nodes;
    nodes.data = nd;
    nodes.n = total;
    vm_nodes_index(&nodes);
    const double simpson_j0 = lf[j0];
    lf[j0] = std::log(nd[1]);
    // (their logits straight from F, no exp of log F; one log of the odds, whose two roundings
    // (1 - F, the division) leave the logit within 3e-16 absolute, as log F - log1p(-F) would)
    for (int i = j0 + 1; i < nn - 1; ++i) {
      const double* p = nd + kNodeStride * node_below(nodes, a[i]);
      const double Fi = std::min(p[1] + node_mass(a[i] - p[0], p[2], p[3], p[4], kappa), 0.5);
      logit_of[i] = std::log(Fi / (1 - Fi));
    }
    lf[nn - 1] = -kLog2;
    const double join = lf[j0] - simpson_j0;
    for (int i = 0; i < j0; ++i) lf[i] = std::min(lf[i] + join, -kLog2);
    const int ng = 2 * total;
    double* guide = sc.take_part(kVmPartGuide, static_cast<std::size_t>(ng) + 1);
    int q = 0;
    for (int b = 0; b <= ng; ++b) {
      const double edge = b / (2.0 * ng);
      while (q < total && nd[kNodeStride * q + 1] < edge) ++q;
      guide[b] = q;
    }
    out.node_data = nd;
    out.guide = guide;
    out.nguide = ng;
    out.n = total;
    out.shift = -std::log(scale);
  }

  int nkeep = 0;
  if (nfar > 0) {
    // The far-tail approximation is only good to a factor of 2: drop any far node that would
    // break the order of the logits.
    double mn = lf[0];
    bool* keep = reinterpret_cast<bool*>(sc.take(nfar));
    for (int i = nfar - 1; i >= 0; --i) {
      keep[i] = far_lf[i] < mn;
      mn = std::min(mn, far_lf[i]);
    }
    for (int i = 0; i < nfar; ++i) {
      if (keep[i]) {
        far[nkeep] = far[i];
        far_lf[nkeep] = far_lf[i];
        ++nkeep;
      }
    }
  }
  const int half_m = nkeep + nn;
  const int m = 2 * half_m - 1;
  out.angle = sc.take_part(kVmPartAngle, m);
  out.logit = sc.take_part(kVmPartLogit, m);
  out.m = m;
  for (int i = 0; i < half_m; ++i) {
    const double ang = i < nkeep ? far[i] : a[i - nkeep];
    const double l = i < nkeep ? far_lf[i] : lf[i - nkeep];
    const double known = i < nkeep ? kNaN : logit_of[i - nkeep];
    const double lg = i == half_m - 1 ? 0.0 : (std::isnan(known) ? logit_from_log_cdf(l) : known);
    out.angle[i] = ang;
    out.logit[i] = lg;
    out.angle[m - 1 - i] = -ang;
    out.logit[m - 1 - i] = -lg;
  }
  out.angle[half_m - 1] = 0.0;
  return out;
}

}  // namespace ormathic
