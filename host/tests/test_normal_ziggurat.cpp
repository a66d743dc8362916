// The ziggurat behind rwrappednormal: its tables close, and on ten million values the mass of
// every piece's x-range is the normal law's (a chi-square over cells cut at the layer edges,
// so a wrong layer, wedge or tail shows in its own cells).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "normal_ziggurat.h"

namespace {

using ormathic::kZigLayers;

// R's Mersenne-Twister uniforms: k / 2^32, with 0 moved to half the grid step.
struct MtUniform {
  std::mt19937* g;
  double operator()() const {
    const std::uint32_t k = (*g)();
    return k == 0 ? 0x1p-33 : k * 0x1p-32;
  }
};

double upper_tail(double x) {
  return 0.5 * std::erfc(x / std::sqrt(2.0));
}

TEST(NormalZiggurat, TablesCloseWithTheTopLayerOfAreaV) {
  const ormathic::ZigguratTables& t = ormathic::ziggurat_tables();
  const double r = t.x[1];
  const double v = r * t.f[1] + std::sqrt(std::acos(-1.0) / 2.0) * std::erfc(r / std::sqrt(2.0));
  for (int i = 1; i < kZigLayers; ++i) {
    ASSERT_GT(t.x[i], t.x[i + 1]) << i;
    // Every rectangle has area v: the recursion's rounding accumulates to a few 1e-14.
    EXPECT_NEAR(t.x[i] * (t.f[i + 1] - t.f[i]) / v, 1.0, 1e-13) << i;
  }
  EXPECT_NEAR(t.x[0] * t.f[1] / v, 1.0, 1e-15);
}

TEST(NormalZiggurat, PiecesCarryTheirNormalMass) {
  const ormathic::ZigguratTables& t = ormathic::ziggurat_tables();
  std::mt19937 g(20261217);
  ormathic::ZigguratNormal<MtUniform> normal{MtUniform{&g}};
  // Cells on |z|: [x_{i+1}, x_i) for the layers, and the tail beyond r cut at 4 and 4.5; the
  // two signs apart.
  std::vector<double> edges;
  for (int i = kZigLayers; i >= 1; --i) edges.push_back(t.x[i]);
  edges.push_back(4.0);
  edges.push_back(4.5);
  const int cells = static_cast<int>(edges.size());  // the last is [4.5, inf)
  std::vector<double> count(2 * cells, 0.0);
  const int n = 10000000;
  double sum = 0.0;
  double sum2 = 0.0;
  for (int j = 0; j < n; ++j) {
    const double z = normal();
    sum += z;
    sum2 += z * z;
    const double a = std::fabs(z);
    int c = static_cast<int>(std::upper_bound(edges.begin(), edges.end(), a) - edges.begin()) - 1;
    count[(z < 0 ? cells : 0) + c] += 1.0;
  }
  double chi2 = 0.0;
  for (int side = 0; side < 2; ++side) {
    for (int c = 0; c < cells; ++c) {
      const double hi = c + 1 < cells ? upper_tail(edges[c + 1]) : 0.0;
      const double e = n * (upper_tail(edges[c]) - hi);
      const double d = count[side * cells + c] - e;
      chi2 += d * d / e;
    }
  }
  // 2 x 258 cells, 515 degrees of freedom: the statistic has mean 515 and standard deviation
  // 32; 5 standard deviations above is a failure. A cell of expected count e drawn a fraction
  // d too often adds about e d^2: a typical layer cell (e ~ 2e4) off by 10% adds 200.
  const int dof = 2 * cells - 1;
  EXPECT_LT(chi2, dof + 5.0 * std::sqrt(2.0 * dof));
  // Mean and variance within 5 standard errors.
  EXPECT_LT(std::fabs(sum / n), 5.0 / std::sqrt(n));
  EXPECT_LT(std::fabs(sum2 / n - 1.0), 5.0 * std::sqrt(2.0 / n));
}

}  // namespace
