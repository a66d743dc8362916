// Null distribution of Kuiper's V and Watson's U2 (raw statistics of uniform samples) by
// simulation: for each n, `reps` samples, and the upper-tail quantiles of both statistics at
// fixed tail probabilities. One core, no R: tools/sim-htests-null.R documents the run.
// Build and run:  g++ -O2 -o sim tools/sim_kuiper_watson.cpp && ./sim REPS SEED N1 N2 ... > out.tsv
// (tools/sim-htests-null.R gives the runs behind the stored tables.)
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// xoshiro256**, seeded by splitmix64: fast, and the stream is fixed by the seed alone.
struct Rng {
  uint64_t s[4];
  explicit Rng(uint64_t seed) {
    for (auto& x : s) {
      seed += 0x9e3779b97f4a7c15ULL;
      uint64_t z = seed;
      z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
      z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
      x = z ^ (z >> 31);
    }
  }
  static uint64_t rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
  double uniform() {
    const uint64_t r = rotl(s[1] * 5, 7) * 9;
    const uint64_t t = s[1] << 17;
    s[2] ^= s[0];
    s[3] ^= s[1];
    s[1] ^= s[2];
    s[0] ^= s[3];
    s[2] ^= t;
    s[3] = rotl(s[3], 45);
    return (r >> 11) * 0x1.0p-53;
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: sim REPS SEED N...\n");
    return 1;
  }
  const long reps = std::atol(argv[1]);
  Rng rng(std::strtoull(argv[2], nullptr, 10));
  // Upper-tail probabilities at which the quantiles are reported.
  std::vector<double> tails = {0.999, 0.995};
  for (int k = 99; k >= 1; --k) tails.push_back(k / 100.0);
  for (double t : {0.009, 0.008, 0.007, 0.006, 0.005, 0.004, 0.003, 0.002, 0.0015, 0.001,
                   0.0007, 0.0005, 0.0003, 0.0002, 0.00015, 0.0001, 0.00007, 0.00005, 0.00003,
                   0.00002})
    tails.push_back(t);
  std::printf("n\treps\ttail\tV\tU2\n");
  for (int a = 3; a < argc; ++a) {
    const int n = std::atoi(argv[a]);
    std::vector<double> u(n);
    std::vector<float> v(reps), w(reps);
    for (long r = 0; r < reps; ++r) {
      double sum = 0.0;
      for (int i = 0; i < n; ++i) {
        u[i] = rng.uniform();
        sum += u[i];
      }
      std::sort(u.begin(), u.end());
      double dp = -1.0, dm = -1.0, ss = 0.0;
      for (int i = 0; i < n; ++i) {
        dp = std::max(dp, (i + 1.0) / n - u[i]);
        dm = std::max(dm, u[i] - double(i) / n);
        const double d = u[i] - (2.0 * i + 1.0) / (2.0 * n);
        ss += d * d;
      }
      const double m = sum / n - 0.5;
      v[r] = float(dp + dm);
      w[r] = float(ss - n * m * m + 1.0 / (12.0 * n));
    }
    // Quantile at upper-tail probability q: the order statistic of rank ceil((1 - q) reps).
    std::sort(v.begin(), v.end());
    std::sort(w.begin(), w.end());
    for (double q : tails) {
      const long k = std::min(reps - 1, long(std::ceil((1.0 - q) * reps)) - 1);
      std::printf("%d\t%ld\t%.6g\t%.9g\t%.9g\n", n, reps, q, double(v[k]), double(w[k]));
    }
    std::fflush(stdout);
  }
  return 0;
}
