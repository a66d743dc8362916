// A prior chosen in R is the prior the engine uses: the rates that pc_lambda_vm0() and
// pc_lambda_vminf() give agree with the engine's own rates. host/run-tests.sh has R write its
// rates afresh (write_pc_lambda_r.R) and names the table in ORMATHIC_PC_LAMBDA_R.
#include <cmath>
#include <cstdlib>

#include "engine_prior.h"
#include "engine_test_util.h"

TEST(PcLambdaFromR, MatchesTheEngineRate) {
  const char* path = std::getenv("ORMATHIC_PC_LAMBDA_R");
  ASSERT_NE(path, nullptr) << "ORMATHIC_PC_LAMBDA_R is unset: run the tests through host/run-tests.sh";
  const auto rows = engine_test::read_table_at(path);
  ASSERT_GT(rows.size(), 100u);
  std::uint64_t worst = 0;
  for (const auto& r : rows) {
    ASSERT_EQ(r.size(), 4u);
    const int selector = static_cast<int>(r[0]);
    const double engine = ormathic::lavm_prior_rate(selector, r[1], r[2]);
    ASSERT_TRUE(engine > 0.0 && std::isfinite(engine) && r[3] > 0.0 && std::isfinite(r[3]))
        << "selector " << selector << " u " << r[1] << " alpha " << r[2];
    // The two sides solve A(k) = u each with its own Newton iteration and then form the
    // distance, so what remains is the rounding of a few operations: 4 ulps. The von Mises
    // distance to the uniform base forms its squared half as k A - k - log I0e(k), where k A - k
    // cancels: its rounding of about eps k is eps k / d^2 relative in d, and so in the rate
    // (d = -log(alpha) / rate, k about 1 / (2 (1 - u)) where that matters). At u = 0.999 that is
    // some 70 ulps; the two sides differ by about 12 there.
    std::uint64_t allowed = 4;
    if (selector == 1) {
      const double d = -std::log(r[2]) / r[3];
      const double k = 1.0 / (2.0 * (1.0 - r[1]));
      allowed += static_cast<std::uint64_t>(k / (d * d));
    }
    const std::uint64_t apart = engine_test::ulps_apart(engine, r[3]);
    worst = apart > worst ? apart : worst;
    EXPECT_LE(apart, allowed) << "selector " << selector << " u " << r[1] << " alpha " << r[2]
                              << ": engine " << engine << ", R " << r[3];
  }
  RecordProperty("max_ulps_apart", std::to_string(worst));
}
