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
    // The two sides solve A(k) = u each with its own Newton iteration; at the solution the
    // distance is stationary in k, so what remains is the rounding of a few operations.
    const std::uint64_t apart = engine_test::ulps_apart(engine, r[3]);
    worst = apart > worst ? apart : worst;
    EXPECT_LE(apart, 4u) << "selector " << selector << " u " << r[1] << " alpha " << r[2]
                         << ": engine " << engine << ", R " << r[3];
  }
  RecordProperty("max_ulps_apart", std::to_string(worst));
}
