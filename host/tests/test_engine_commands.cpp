// The engine routine as a host drives it: commands, settings from the data record, theta and
// its clamps, and the blocks that change hands. Values come from the engine's own per-value
// functions (compiled in from its source); their accuracy is checked in test_engine_values.cpp.
#include <limits>

#include "engine_lavm.h"
#include "engine_links.h"
#include "engine_prior.h"
#include "engine_test_util.h"

using namespace ormathic_host;
using engine_test::routine;
using engine_test::same;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kSentinel = -12345.5;

const std::vector<double> kEta = {-3.0, -0.4, 0.0, 0.25, 1.5, 12.0};

// Command 3 through the routine, from a fresh output array of sentinels.
std::vector<double> loglik(DataRecord* rec, double* theta, double y,
                           const std::vector<double>& eta = kEta, double** result = nullptr) {
  std::vector<double> out(eta.size(), kSentinel);
  double* r = call_into(routine(), kCmdLogLik, rec, theta, y, eta, &out);
  if (result != nullptr) *result = r;
  EXPECT_EQ(r, nullptr);
  return out;
}

// What command 3 must give for these settings, from the engine's per-value function.
std::vector<double> expected_loglik(int link, double theta, double y,
                                    const std::vector<double>& eta = kEta) {
  std::vector<double> v;
  const double l = ormathic::lavm_log_i0e(theta);
  for (double e : eta) v.push_back(ormathic::lavm_loglik(link, theta, l, y, e));
  return v;
}

void expect_same_values(const std::vector<double>& got, const std::vector<double>& want,
                        const std::string& what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_TRUE(same(got[i], want[i])) << what << " [" << i << "]: " << got[i] << " vs " << want[i];
  }
}

double log_prior(DataRecord* rec, double theta) {
  Block b = call_log_prior(routine(), rec, &theta);
  EXPECT_FALSE(b.null);
  EXPECT_EQ(b.values.size(), 1u);
  return b.null ? kNaN : b.values[0];
}

}  // namespace

TEST(EngineCommands, LibraryAndRoutineLoadByName) {
  const Library& lib = shared_library();
  ASSERT_TRUE(lib.ok()) << lib.error();
  EXPECT_NE(lib.symbol("Ormat_cloglike_lavm"), nullptr);
  // The engine's helpers stay inside the library.
  EXPECT_EQ(lib.symbol("_ZN8ormathic12lavm_log_i0eEd"), nullptr);
}

TEST(EngineCommands, DefaultsWithoutRecord) {
  auto f = routine();
  double theta = 0.0;
  Block init = call_initial(f, nullptr, &theta);
  ASSERT_FALSE(init.null);
  EXPECT_EQ(init.values, (std::vector<double>{1.0, 6.0}));
  // Default prior: base kappa = infinity, u = alpha = 0.5.
  const double lp = log_prior(nullptr, 0.0);
  EXPECT_TRUE(same(lp, ormathic::lavm_log_prior(0.0, 0, 0.5, 0.5)));
  EXPECT_NEAR(lp, -2.18428, 5e-6);
  // Default link: tangent half-angle, kappa = 1.
  expect_same_values(loglik(nullptr, &theta, 0.7), expected_loglik(0, 0.0, 0.7), "link 0");
  // At the mode: the von Mises log density at kappa = 1, -log(2 pi) - log(exp(-1) I0(1)).
  std::vector<double> at_mode = loglik(nullptr, &theta, 0.0, {0.0});
  EXPECT_NEAR(at_mode[0], -1.8378770664093456 + 1.0 - 0.23591435850717865, 1e-15);
  // An empty record (no entries, or a count <= 0 over present entries) is the same.
  Record empty;
  Record undeclared{{"lavm.link", {1.0}}, {"lavm.u", {0.9}}};
  undeclared.declare_count(0);
  Record negative{{"lavm.link", {1.0}}};
  negative.declare_count(-4);
  for (Record* r : {&empty, &undeclared, &negative}) {
    EXPECT_TRUE(same(log_prior(r->data(), 0.0), lp));
    expect_same_values(loglik(r->data(), &theta, 0.7), expected_loglik(0, 0.0, 0.7), "empty");
  }
}

TEST(EngineCommands, ThetaHeldFixed) {
  auto f = routine();
  Record rec{{"lavm.fixed.theta", {1.0}}, {"lavm.initial.theta", {2.0}}, {"lavm.link", {1.0}}};
  double other = -5.0;
  Block init = call_initial(f, rec.data(), &other);
  EXPECT_EQ(init.values, (std::vector<double>{0.0}));
  EXPECT_EQ(log_prior(rec.data(), -5.0), 0.0);
  Block null_theta = call_log_prior(f, rec.data(), nullptr);
  EXPECT_EQ(null_theta.values, (std::vector<double>{0.0}));
  const std::vector<double> want = expected_loglik(1, 2.0, 0.3);
  expect_same_values(loglik(rec.data(), &other, 0.3), want, "theta pointer ignored");
  expect_same_values(loglik(rec.data(), nullptr, 0.3), want, "null theta pointer");
}

TEST(EngineCommands, IntegerSettingsTruncate) {
  auto f = routine();
  double theta = 0.8;
  struct Case {
    const char* what;
    double link;
    int as_link;
  };
  const Case links[] = {{"1.7 is logit", 1.7, 1}, {"-0.9 is tan half", -0.9, 0},
                        {"0.999 is tan half", 0.999, 0}, {"3 is probit", 3.0, 2},
                        {"-1 is probit", -1.0, 2}, {"7 is probit", 7.0, 2},
                        {"2 is probit", 2.0, 2}, {"NaN is probit", kNaN, 2},
                        {"1e300 is probit", 1e300, 2}};
  for (const Case& c : links) {
    Record rec{{"lavm.link", {c.link}}};
    expect_same_values(loglik(rec.data(), &theta, -1.1), expected_loglik(c.as_link, 0.8, -1.1),
                       c.what);
  }
  // 0.9 truncates to 0: theta is not fixed.
  Record not_fixed{{"lavm.fixed.theta", {0.9}}, {"lavm.initial.theta", {2.5}}};
  EXPECT_EQ(call_initial(f, not_fixed.data()).values, (std::vector<double>{1.0, 2.5}));
  Record fixed{{"lavm.fixed.theta", {-1.0}}};
  EXPECT_EQ(call_initial(f, fixed.data()).values, (std::vector<double>{0.0}));
  // Prior selector: only 1 (also from 1.9) selects the base kappa = 0.
  const double base0 = ormathic::lavm_log_prior(0.8, 1, 0.5, 0.5);
  const double baseinf = ormathic::lavm_log_prior(0.8, 0, 0.5, 0.5);
  ASSERT_NE(base0, baseinf);
  const std::pair<double, double> priors[] = {{1.0, base0}, {1.9, base0},  {0.99, baseinf},
                                              {2.0, baseinf}, {-3.0, baseinf}, {0.0, baseinf}};
  for (const auto& p : priors) {
    Record rec{{"lavm.prior", {p.first}}};
    EXPECT_TRUE(same(log_prior(rec.data(), 0.8), p.second)) << "lavm.prior = " << p.first;
  }
}

TEST(EngineCommands, ThetaClamps) {
  auto f = routine();
  // Initial value is reported as read; in use it is clamped.
  Record high{{"lavm.initial.theta", {40.0}}};
  EXPECT_EQ(call_initial(f, high.data()).values, (std::vector<double>{1.0, 40.0}));
  Record high_fixed{{"lavm.initial.theta", {40.0}}, {"lavm.fixed.theta", {1.0}}};
  EXPECT_EQ(call_initial(f, high_fixed.data()).values, (std::vector<double>{0.0}));
  expect_same_values(loglik(high_fixed.data(), nullptr, 1.0), expected_loglik(0, 30.0, 1.0),
                     "fixed at 40");
  const std::pair<double, double> clamps[] = {{45.0, 30.0}, {30.0, 30.0},    {kInf, 30.0},
                                              {-1e9, -30.0}, {-kInf, -30.0}, {-30.0, -30.0},
                                              {29.5, 29.5}};
  Record probit{{"lavm.link", {2.0}}, {"lavm.prior", {1.0}}};
  for (const auto& c : clamps) {
    double theta = c.first;
    expect_same_values(loglik(probit.data(), &theta, 0.4), expected_loglik(2, c.second, 0.4),
                       "theta " + std::to_string(c.first));
    EXPECT_TRUE(same(log_prior(probit.data(), c.first),
                     ormathic::lavm_log_prior(c.second, 1, 0.5, 0.5)));
  }
  // NaN from the host stays NaN.
  double nan_theta = kNaN;
  for (double v : loglik(nullptr, &nan_theta, 0.4)) EXPECT_TRUE(std::isnan(v));
  EXPECT_TRUE(std::isnan(log_prior(nullptr, kNaN)));
}

TEST(EngineCommands, IgnoredEntriesAndLastKeyWins) {
  const double theta = 0.3;
  const double defaults = ormathic::lavm_log_prior(theta, 0, 0.5, 0.5);
  struct Case {
    const char* what;
    Record rec;
  };
  Case ignored[] = {{"count 0", {}}, {"null array", {}}, {"negative count", {}},
                    {"letter case", {}}, {"unknown key", {}}, {"null entry", {}},
                    {"prefix of a key", {}}};
  ignored[0].rec.add_raw("lavm.u", 0, {0.9});
  ignored[1].rec.add_raw("lavm.u", 1, {});
  ignored[2].rec.add_raw("lavm.u", -2, {0.9});
  ignored[3].rec.add("LAVM.U", {0.9}).add("lavm.U", {0.9}).add("Lavm.alpha", {0.9});
  ignored[4].rec.add("lavm.kappa", {0.9}).add("", {0.9}).add("lavm.u ", {0.9});
  ignored[5].rec.add_null_entry();
  ignored[6].rec.add("lavm", {0.9}).add("lavm.u.x", {0.9});
  for (Case& c : ignored) {
    EXPECT_TRUE(same(log_prior(c.rec.data(), theta), defaults)) << c.what;
  }
  // Valid entries around the ignored ones still count; only the first double is read.
  Record mixed;
  mixed.add_null_entry().add_raw("lavm.u", 0, {0.2}).add("lavm.u", {0.8, 0.1}).add("x", {1});
  EXPECT_TRUE(same(log_prior(mixed.data(), theta), ormathic::lavm_log_prior(theta, 0, 0.8, 0.5)));
  // A repeated key takes its last value.
  Record twice{{"lavm.alpha", {0.1}}, {"lavm.u", {0.7}}, {"lavm.alpha", {0.2}}};
  const double want = ormathic::lavm_log_prior(theta, 0, 0.7, 0.2);
  ASSERT_NE(want, ormathic::lavm_log_prior(theta, 0, 0.7, 0.1));
  EXPECT_TRUE(same(log_prior(twice.data(), theta), want));
}

TEST(EngineCommands, LogLikelihoodZerosAndNothing) {
  auto f = routine();
  double theta = 1.0;
  double* result = nullptr;
  // NaN observation: zeros.
  EXPECT_EQ(loglik(nullptr, &theta, kNaN, {0.1, 0.2, 0.3}, &result),
            (std::vector<double>{0.0, 0.0, 0.0}));
  // No theta (not fixed, null pointer): zeros, whatever y is.
  EXPECT_EQ(loglik(nullptr, nullptr, 0.5, {0.1, 0.2}), (std::vector<double>{0.0, 0.0}));
  // n = 0 or negative: nothing written.
  std::vector<double> out(3, kSentinel);
  double y = 0.5;
  double eta[3] = {0.0, 1.0, 2.0};
  for (int n : {0, -1, -100}) {
    EXPECT_EQ(f(kCmdLogLik, &theta, nullptr, nullptr, &y, n, eta, out.data()), nullptr);
    EXPECT_EQ(out, std::vector<double>(3, kSentinel)) << "n = " << n;
  }
}

TEST(EngineCommands, UnsupportedAndUnknownCommands) {
  auto f = routine();
  Record rec{{"lavm.link", {1.0}}, {"lavm.fixed.theta", {1.0}}};
  double theta = 2.0;
  // Command 4: NaN everywhere, whatever theta, y and the settings.
  for (DataRecord* r : {static_cast<DataRecord*>(nullptr), rec.data()}) {
    for (double* th : {&theta, static_cast<double*>(nullptr)}) {
      for (double y : {0.5, kNaN}) {
        std::vector<double> out(5, kSentinel);
        EXPECT_EQ(call_into(f, kCmdUnsupported, r, th, y, {0, 1, 2, 3, 4}, &out), nullptr);
        for (double v : out) EXPECT_TRUE(std::isnan(v));
      }
    }
  }
  std::vector<double> none(2, kSentinel);
  EXPECT_EQ(call_into(f, kCmdUnsupported, nullptr, &theta, 0.5, {}, &none), nullptr);
  EXPECT_EQ(none, std::vector<double>(2, kSentinel));
  // Unknown codes: null, nothing written.
  for (unsigned int cmd : {0u, 5u, 6u, 0x7fffffffu, 0x80000000u, 4294967295u}) {
    std::vector<double> out(4, kSentinel);
    EXPECT_EQ(call_into(f, cmd, rec.data(), &theta, 0.5, {0, 1, 2, 3}, &out), nullptr) << cmd;
    EXPECT_EQ(out, std::vector<double>(4, kSentinel)) << cmd;
  }
}

TEST(EngineCommands, BlocksBelongToTheHost) {
  // Every block below is released by take_block; the leak checker of the sanitizer run sees
  // whether anything else was allocated and kept.
  auto f = routine();
  Record fixed{{"lavm.fixed.theta", {1.0}}};
  for (int i = 0; i < 100; ++i) {
    double theta = i * 0.1 - 5.0;
    Block a = call_initial(f, nullptr, &theta);
    Block b = call_initial(f, fixed.data(), &theta);
    Block c = call_log_prior(f, nullptr, &theta);
    Block d = call_log_prior(f, fixed.data(), nullptr);
    ASSERT_FALSE(a.null || b.null || c.null || d.null);
    EXPECT_EQ(a.values.size(), 2u);
    EXPECT_EQ(b.values.size(), 1u);
  }
  // The fourth argument is the host's own and never read.
  int host_owned = 7;
  double theta = 0.0;
  double* block = f(kCmdLogPrior, &theta, nullptr, &host_owned, nullptr, 0, nullptr, nullptr);
  EXPECT_TRUE(same(take_block(block, 1).values[0], ormathic::lavm_log_prior(0.0, 0, 0.5, 0.5)));
}
