// Standard normal values by Marsaglia and Tsang's ziggurat, free of R: the uniform generator is
// a callable the caller supplies (R's unif_rand in the package, so set.seed reproduces draws).
//
// The area under f(x) = exp(-x^2/2), x >= 0, is covered by kZigLayers pieces of equal area v:
// the base strip (the rectangle [0, r] x [0, f(r)] and the tail beyond r) and kZigLayers - 1
// rectangles [0, x_i] x [f(x_i), f(x_{i+1})], x_1 = r > x_2 > ... > x_N = 0. A draw picks a
// piece and a sign, then a uniform point in the piece's rectangle; points under the curve are
// kept and the others start over. This is exact rejection sampling from the half-normal law:
// every piece is picked with probability 1/N and has area v, so every point of the region
// under f is reached with the same density. Most points fall in [0, x_{i+1}), entirely under
// the curve (99% of draws with 256 layers); the wedge beyond x_{i+1} compares a uniform
// height with f itself, and the tail beyond r is Marsaglia's exact tail method.
#ifndef ORMATHIC_NORMAL_ZIGGURAT_H
#define ORMATHIC_NORMAL_ZIGGURAT_H

#include <cmath>
#include <cstdint>

namespace ormathic {

constexpr int kZigLayers = 256;

// r is the x_1 for which the recursion x_{i+1} = f^-1(f(x_i) + v/x_i), with
// v = r f(r) + integral_r^inf f, closes with a top layer of area v: x_{N-1} (1 - f(x_{N-1})) = v
// (Marsaglia and Tsang's value for 256 layers; v follows from r below, not retyped).
constexpr double kZigR = 3.6541528853610088;
constexpr double kZigSqrtHalfPi = 1.2533141373155003;  // sqrt(pi/2)
constexpr double kZigInvSqrt2 = 0.7071067811865476;    // 1/sqrt(2)

struct ZigguratTables {
  // x[0] = v/f(r) is the width of the base strip's rectangle of area v; x[1 .. N] as above.
  double x[kZigLayers + 1];
  // f[i] = f(x[i]) for i >= 1 (f[N] = 1); the base strip never reaches the wedge test.
  double f[kZigLayers + 1];
};

inline ZigguratTables ziggurat_build() {
  ZigguratTables t{};
  const double r = kZigR;
  const double fr = std::exp(-0.5 * r * r);
  // integral_r^inf exp(-x^2/2) dx = sqrt(pi/2) erfc(r/sqrt(2)). The recursion's rounding
  // leaves the top layer's area within 3e-14 of v, relative.
  const double v = r * fr + kZigSqrtHalfPi * std::erfc(r * kZigInvSqrt2);
  t.x[0] = v / fr;
  t.f[0] = fr;
  t.x[1] = r;
  t.f[1] = fr;
  for (int i = 1; i < kZigLayers - 1; ++i) {
    t.f[i + 1] = t.f[i] + v / t.x[i];
    t.x[i + 1] = std::sqrt(-2.0 * std::log(t.f[i + 1]));
  }
  t.x[kZigLayers] = 0.0;
  t.f[kZigLayers] = 1.0;
  return t;
}

// Built on first use; plain arrays, nothing to destroy.
inline const ZigguratTables& ziggurat_tables() {
  static const ZigguratTables tables = ziggurat_build();
  return tables;
}

// Standard normal values from a uniform generator unif() with values in (0, 1).
//
// Each attempt takes the piece and the sign as a 9-bit code (2N = 512 codes) and the position
// as a separate uniform times the layer width, at the full 2^-32 resolution of R's default
// Mersenne-Twister. The codes come three to a uniform: its top 27 bits cut into three fields.
// Under the generator's model (every bit of an output an independent fair bit) the three fields
// are independent of each other and of the position uniforms, so piece, sign and position are
// independent, as the method needs (the original took the layer index from low bits of the
// same integer that gave the position, a known flaw avoided here). Any generator whose values
// lie on a grid of 2^-27 or finer (R's have 2^-30 and finer) gives equally likely codes.
// Codes left over when the object goes are discarded: one per .Call, so set.seed reproduces
// the draws of a call. The mask keeps an index in the table for a user generator that would
// return 1.
template <class Uniform>
class ZigguratNormal {
 public:
  explicit ZigguratNormal(Uniform unif) : t_(ziggurat_tables()), unif_(unif) {}

  double operator()() {
    for (;;) {
      const int k = code();
      const int i = k >> 1;
      const double x = unif_() * t_.x[i];
      if (x < t_.x[i + 1]) return (k & 1) ? -x : x;
      if (i == 0) {
        // The tail beyond r: a = -log(U1)/r, b = -log(U2), accepted when 2b >= a^2, gives
        // r + a with density proportional to f on (r, inf) (Marsaglia 1964).
        double a;
        double b;
        do {
          a = -std::log(unif_()) / t_.x[1];
          b = -std::log(unif_());
        } while (b + b < a * a);
        const double z = t_.x[1] + a;
        return (k & 1) ? -z : z;
      }
      // Wedge: a uniform height in the layer [f(x_i), f(x_{i+1})] below the curve at x.
      const double y = t_.f[i] + unif_() * (t_.f[i + 1] - t_.f[i]);
      if (y < std::exp(-0.5 * x * x)) return (k & 1) ? -x : x;
    }
  }

 private:
  int code() {
    if (left_ == 0) {
      bits_ = static_cast<std::uint32_t>(static_cast<std::uint64_t>(unif_() * 4294967296.0));
      left_ = 3;
    }
    --left_;
    const int c = static_cast<int>(bits_ >> 23) & (2 * kZigLayers - 1);
    bits_ <<= 9;
    return c;
  }

  const ZigguratTables& t_;
  Uniform unif_;
  std::uint32_t bits_ = 0;
  int left_ = 0;
};

}  // namespace ormathic

#endif
