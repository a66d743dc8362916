// bessel_i as a native caller sees it: loaded by name from the installed R package library
// (path in ORMATHIC_SO), no R session involved.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

using BesselI = int (*)(double, double, int, double*);

BesselI load_bessel_i() {
  static BesselI fn = [] {
    const char* path = std::getenv("ORMATHIC_SO");
    if (path == nullptr) return static_cast<BesselI>(nullptr);
    void* lib = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (lib == nullptr) return static_cast<BesselI>(nullptr);
    return reinterpret_cast<BesselI>(dlsym(lib, "bessel_i"));
  }();
  return fn;
}

class BesselITest : public ::testing::Test {
 protected:
  void SetUp() override {
    fn_ = load_bessel_i();
    ASSERT_NE(fn_, nullptr) << "set ORMATHIC_SO to the installed Ormathic.so exporting bessel_i";
  }
  BesselI fn_ = nullptr;
};

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kPi = 3.141592653589793;

TEST_F(BesselITest, NullOutIsInvalid) { EXPECT_EQ(fn_(1.0, 0.0, 0, nullptr), 1); }

TEST_F(BesselITest, InvalidArgumentsGiveCode1AndNaN) {
  const struct {
    double x, nu;
  } cases[] = {{-1.0, 0.0}, {1.0, -1.0}, {kNaN, 0.0},  {1.0, kNaN},
               {kInf, 0.0}, {-kInf, 1.0}, {1.0, kInf}, {-1e-300, 2.0}};
  for (const auto& c : cases) {
    for (int scaled = 0; scaled <= 1; ++scaled) {
      double out = 42.0;
      EXPECT_EQ(fn_(c.x, c.nu, scaled, &out), 1) << c.x << " " << c.nu;
      EXPECT_TRUE(std::isnan(out)) << c.x << " " << c.nu;
    }
  }
}

TEST_F(BesselITest, ZeroArgument) {
  for (int scaled = 0; scaled <= 1; ++scaled) {
    double out = kNaN;
    EXPECT_EQ(fn_(0.0, 0.0, scaled, &out), 0);
    EXPECT_EQ(out, 1.0);
    EXPECT_EQ(fn_(0.0, 2.5, scaled, &out), 0);
    EXPECT_EQ(out, 0.0);
    EXPECT_EQ(fn_(-0.0, 0.0, scaled, &out), 0);
    EXPECT_EQ(out, 1.0);
  }
}

// Known values and closed forms in each region: series (A), continued fraction (C), Debye (B).
TEST_F(BesselITest, KnownValuesInEachRegion) {
  const auto half = [](double x) { return std::sqrt(2.0 / (kPi * x)) * std::sinh(x); };
  const struct {
    double x, nu, expected, rel_tol;
  } cases[] = {
      {1.0, 0.0, 1.2660658777520082, 4e-16},
      {1.0, 1.0, 0.565159103992485, 4e-16},
      {10.0, 0.5, 2778.784603874571, 4e-16},
      {2.0, 0.5, half(2.0), 1e-15},
      {300.0, 0.5, half(300.0), 2e-15},
  };
  for (const auto& c : cases) {
    double out = kNaN;
    EXPECT_EQ(fn_(c.x, c.nu, 0, &out), 0) << c.x << " " << c.nu;
    EXPECT_NEAR(out / c.expected, 1.0, c.rel_tol) << c.x << " " << c.nu;
  }
}

TEST_F(BesselITest, OverflowAndItsScaledForm) {
  double out = kNaN;
  EXPECT_EQ(fn_(800.0, 0.0, 0, &out), 3);
  EXPECT_EQ(out, kInf);
  EXPECT_EQ(fn_(800.0, 0.0, 1, &out), 0);
  // exp(-x) I_0(x) ~ (1 + 1/(8x) + 9/(128x^2)) / sqrt(2 pi x), next term ~1e-10 here
  const double x = 800.0;
  EXPECT_NEAR(out * std::sqrt(2.0 * kPi * x), 1.0 + 1.0 / (8.0 * x) + 9.0 / (128.0 * x * x), 1e-9);
}

TEST_F(BesselITest, Underflow) {
  double out = kNaN;
  EXPECT_EQ(fn_(1.0, 200.0, 0, &out), 2);
  EXPECT_EQ(out, 0.0);
  EXPECT_EQ(fn_(1.0, 200.0, 1, &out), 2);
  EXPECT_EQ(out, 0.0);
}

// Where nu*eta is near 0 the unscaled exponent cancels; its error grows with the order, and the
// accuracy flag is raised from some order between 1e7 and 1e8.
TEST_F(BesselITest, AccuracyFlagForVeryLargeOrders) {
  const double ratio = 0.6627434193491817;
  double out = kNaN;
  EXPECT_EQ(fn_(ratio * 1e8, 1e8, 0, &out), 5);
  EXPECT_TRUE(std::isfinite(out) && out > 0.0);
  EXPECT_EQ(fn_(ratio * 1e7, 1e7, 0, &out), 0);
  EXPECT_TRUE(std::isfinite(out) && out > 0.0);
  EXPECT_EQ(fn_(ratio * 1e8, 1e8, 1, &out), 2);  // scaled: the exponent is only -x, no flag
  EXPECT_EQ(out, 0.0);
}

// Code 4 guards the iteration limits and a non-finite logarithm; no valid argument, however
// extreme, should reach it, and the value always matches its code.
TEST_F(BesselITest, ExtremeArgumentsGiveHonestCodes) {
  const double values[] = {4.9406564584124654e-324, 1e-300, 1e-10, 1.0, 3.1622776601683795,
                           287.35028436719944, 1e6, 1e100, 1e300, 1.7976931348623157e308};
  for (double x : values) {
    for (double nu : values) {
      for (int scaled = 0; scaled <= 1; ++scaled) {
        double out = kNaN;
        const int code = fn_(x, nu, scaled, &out);
        const bool consistent = (code == 0 && std::isfinite(out) && out > 0.0) ||
                                (code == 2 && out == 0.0) || (code == 3 && out == kInf);
        EXPECT_TRUE(consistent) << "x=" << x << " nu=" << nu << " scaled=" << scaled
                                << " code=" << code << " out=" << out;
      }
    }
  }
}

}  // namespace
