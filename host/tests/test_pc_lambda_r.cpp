// A prior chosen in R is the prior the engine uses: the rates that pc_lambda_vm0() and
// pc_lambda_vminf() give (host/data/pc_lambda_r.tsv, written by gen_pc_lambda_r.R) agree with
// the engine's own rates.
#include <cmath>

#include "engine_prior.h"
#include "engine_test_util.h"

TEST(PcLambdaFromR, MatchesTheEngineRate) {
  const auto rows = engine_test::read_table("pc_lambda_r.tsv");
  ASSERT_GT(rows.size(), 100u);
  double worst = 0.0;
  for (const auto& r : rows) {
    const int selector = static_cast<int>(r[0]);
    const double engine = ormathic::lavm_prior_rate(selector, r[1], r[2]);
    const double rel = std::fabs(engine - r[3]) / std::fabs(engine);
    worst = std::fmax(worst, rel);
    EXPECT_LT(rel, 1e-12) << "selector " << selector << " u " << r[1] << " alpha " << r[2]
                          << ": engine " << engine << ", R " << r[3];
  }
  RecordProperty("max_relative_difference", std::to_string(worst));
}
