// The host may call the routine from many threads at once, each with its own arrays: eight
// threads issue all four commands concurrently and every answer must equal the serial one.
#include <thread>

#include "engine_test_util.h"

using namespace ormathic_host;
using engine_test::routine;
using engine_test::same;

namespace {

struct Job {
  int link;
  int prior;
  double u;
  double alpha;
  double theta;
  double y;
};

struct Answers {
  std::vector<double> initial, prior, loglik, unsupported;
};

Answers run(CloglikeFn f, const Job& job, const std::vector<double>& eta) {
  // Each call builds its own record, as threads of a host do with their own data.
  Record rec{{"lavm.link", {static_cast<double>(job.link)}},
             {"lavm.prior", {static_cast<double>(job.prior)}},
             {"lavm.u", {job.u}},
             {"lavm.alpha", {job.alpha}}};
  double theta = job.theta;
  Answers a;
  a.initial = call_initial(f, rec.data(), &theta).values;
  a.prior = call_log_prior(f, rec.data(), &theta).values;
  a.loglik.assign(eta.size(), 0.0);
  call_into(f, kCmdLogLik, rec.data(), &theta, job.y, eta, &a.loglik);
  a.unsupported.assign(eta.size(), 0.0);
  call_into(f, kCmdUnsupported, rec.data(), &theta, job.y, eta, &a.unsupported);
  return a;
}

bool same_all(const std::vector<double>& a, const std::vector<double>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (!same(a[i], b[i])) return false;
  }
  return true;
}

}  // namespace

TEST(EngineThreads, ConcurrentCallsMatchSerial) {
  CloglikeFn f = routine();
  ASSERT_NE(f, nullptr);
  std::vector<Job> jobs;
  for (int i = 0; i < 48; ++i) {
    jobs.push_back(Job{i % 3, i % 2, 0.1 + 0.015 * i, 0.05 + 0.018 * i, -29.0 + 1.25 * i,
                       -3.1 + 0.13 * i});
  }
  std::vector<double> eta;
  for (int k = 0; k < 257; ++k) eta.push_back(-20.0 + 40.0 * k / 256.0);
  std::vector<Answers> serial;
  for (const Job& j : jobs) serial.push_back(run(f, j, eta));

  constexpr int kThreads = 8;
  constexpr int kRounds = 6;
  std::vector<int> mismatches(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int r = 0; r < kRounds; ++r) {
        for (std::size_t i = 0; i < jobs.size(); ++i) {
          // Threads walk the jobs from different starting points.
          const std::size_t j = (i + 7 * t + r) % jobs.size();
          const Answers a = run(f, jobs[j], eta);
          const Answers& s = serial[j];
          if (!same_all(a.initial, s.initial) || !same_all(a.prior, s.prior) ||
              !same_all(a.loglik, s.loglik) || !same_all(a.unsupported, s.unsupported)) {
            ++mismatches[t];
          }
        }
      }
    });
  }
  for (std::thread& th : threads) th.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(mismatches[t], 0) << "thread " << t;
}
