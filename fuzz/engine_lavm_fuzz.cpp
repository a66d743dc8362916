// Ormat_cloglike_lavm with random data records (built by the host's record builder: entry counts,
// names, null entries, counts <= 0, null arrays, long names), random commands, n, theta, y and
// eta. Every array handed over holds exactly what the call may use, so ASan catches any read or
// write beyond it. The answers are checked against the calling contract: the blocks of commands
// 1 and 2 (freed here, as the engine does), what each command writes and what it leaves alone.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "../src/engine_lavm.h"
#include "fuzz_values.h"
#include "ormathic_host.h"

namespace {

const char* const kKeys[] = {"lavm.link", "lavm.prior", "lavm.u", "lavm.alpha",
                             "lavm.initial.theta", "lavm.fixed.theta"};

struct EntrySpec {
  bool null_entry = false;
  std::string name;
  std::int32_t count = 0;
  std::vector<double> values;
};

// The settings the record should produce: the last valid entry of each key among the first
// n_declared, the rest default. Only what the commands' answers reveal is kept.
struct Expected {
  double initial_theta = 6.0;
  double fixed = 0.0;
};

Expected expected_settings(const std::vector<EntrySpec>& entries, std::int32_t n_declared) {
  Expected e;
  for (std::int32_t i = 0; i < n_declared; ++i) {
    const EntrySpec& s = entries[static_cast<std::size_t>(i)];
    if (s.null_entry || s.count <= 0 || s.values.empty()) continue;
    // The routine sees the name as a C string: up to its first NUL.
    const char* name = s.name.c_str();
    if (std::strcmp(name, "lavm.initial.theta") == 0) e.initial_theta = s.values[0];
    if (std::strcmp(name, "lavm.fixed.theta") == 0) e.fixed = s.values[0];
  }
  return e;
}

std::string take_name(FuzzedDataProvider& in) {
  std::string key = kKeys[in.ConsumeIntegralInRange<int>(0, 5)];
  switch (in.ConsumeIntegralInRange<int>(0, 7)) {
    case 0:  // another letter case
      for (char& c : key)
        if (c >= 'a' && c <= 'z' && in.ConsumeBool()) c = static_cast<char>(c - 'a' + 'A');
      return key;
    case 1:  // a key with something after it (prefix matches must not count)
      return key + in.ConsumeRandomLengthString(8);
    case 2:  // a long name, beyond any fixed buffer
      return key + std::string(in.ConsumeIntegralInRange<std::size_t>(1, 1 << 16), 'x');
    case 3:  // anything, embedded NUL and empty included
      return in.ConsumeRandomLengthString(32);
    case 4:
      return key.substr(0, key.size() - 1);  // one byte short
    default:
      return key;
  }
}

std::uint64_t bits(double d) {
  std::uint64_t b;
  std::memcpy(&b, &d, sizeof b);
  return b;
}

[[noreturn]] void fail(const char* what, unsigned cmd, int n) {
  std::fprintf(stderr, "Ormat_cloglike_lavm(cmd = %u, n = %d): %s\n", cmd, n, what);
  std::abort();
}

// Doubles on the heap, exactly `n` of them (none for n <= 0: a null pointer).
struct HeapDoubles {
  explicit HeapDoubles(int n) : n_(n > 0 ? n : 0), p_(n_ ? static_cast<double*>(std::malloc(n_ * sizeof(double))) : nullptr) {}
  ~HeapDoubles() { std::free(p_); }
  HeapDoubles(const HeapDoubles&) = delete;
  HeapDoubles& operator=(const HeapDoubles&) = delete;
  double* get() { return p_; }
  double& operator[](int i) { return p_[i]; }
  int size() const { return static_cast<int>(n_); }

 private:
  std::size_t n_;
  double* p_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
  FuzzedDataProvider in(data, size);

  // The record.
  std::vector<EntrySpec> specs(in.ConsumeIntegralInRange<std::size_t>(0, 10));
  for (EntrySpec& s : specs) {
    if (in.ConsumeIntegralInRange<int>(0, 9) == 0) {
      s.null_entry = true;
      continue;
    }
    s.name = take_name(in);
    const int n_values = in.ConsumeIntegralInRange<int>(0, 3);
    for (int i = 0; i < n_values; ++i) s.values.push_back(fuzz::take_double(in));
    switch (in.ConsumeIntegralInRange<int>(0, 3)) {
      case 0:
        s.count = in.ConsumeIntegralInRange<std::int32_t>(std::numeric_limits<std::int32_t>::min(), 0);
        break;
      case 1:  // the routine reads one double whatever the count says
        s.count = in.ConsumeIntegral<std::int32_t>();
        break;
      default:
        s.count = static_cast<std::int32_t>(s.values.size());
    }
  }
  ormathic_host::Record record;
  for (const EntrySpec& s : specs) {
    if (s.null_entry) {
      record.add_null_entry();
    } else {
      record.add_raw(s.name, s.count, s.values);
    }
  }
  // The declared count may be smaller than the table (or <= 0), never larger: a larger one
  // would be the host lying about memory it owns.
  std::int32_t declared = static_cast<std::int32_t>(specs.size());
  if (in.ConsumeIntegralInRange<int>(0, 3) == 0) {
    declared = in.ConsumeIntegralInRange<std::int32_t>(std::numeric_limits<std::int32_t>::min(), declared);
    record.declare_count(declared);
  }
  const bool null_record = in.ConsumeIntegralInRange<int>(0, 7) == 0;
  void* rec = null_record ? nullptr : record.data();
  const Expected want = expected_settings(specs, null_record || declared < 0 ? 0 : declared);
  // Truncation toward zero; NaN converts as the hardware does, to INT32_MIN, so it holds theta.
  const bool fixed = std::isnan(want.fixed) || std::trunc(want.fixed) != 0;

  // The call.
  unsigned cmd;
  switch (in.ConsumeIntegralInRange<int>(0, 3)) {
    case 0:
      cmd = in.ConsumeIntegral<std::uint32_t>();
      break;
    case 1:
      cmd = in.PickValueInArray<unsigned>({0u, 5u, 4294967295u, 2147483648u});
      break;
    default:
      cmd = in.ConsumeIntegralInRange<unsigned>(1, 4);
  }
  const bool null_theta = in.ConsumeIntegralInRange<int>(0, 5) == 0;
  HeapDoubles theta(null_theta ? 0 : 1);
  if (!null_theta) theta[0] = fuzz::take_double(in);
  const bool null_y = in.ConsumeIntegralInRange<int>(0, 15) == 0;
  HeapDoubles y(null_y ? 0 : 1);
  if (!null_y) y[0] = fuzz::take_double(in);
  int n;
  switch (in.ConsumeIntegralInRange<int>(0, 7)) {
    case 0:
      n = in.ConsumeIntegralInRange<int>(std::numeric_limits<int>::min(), 0);
      break;
    case 1:
      n = 0;
      break;
    default:
      n = in.ConsumeIntegralInRange<int>(1, 64);
  }
  HeapDoubles eta(n);
  for (int i = 0; i < eta.size(); ++i) eta[i] = fuzz::take_double(in);
  const std::vector<double> eta_before(eta.get(), eta.get() + eta.size());
  const double theta_before = null_theta ? 0.0 : theta[0];

  // Two calls into outputs prefilled with different patterns: an element the routine writes is
  // the same in both (the routine is deterministic), one it leaves alone keeps its pattern.
  const double fill_a = fuzz::from_bits(0x7ff8dead0000a11aULL);
  const double fill_b = fuzz::from_bits(0xfff8beef0000b22bULL);
  HeapDoubles out_a(n), out_b(n);
  for (int i = 0; i < out_a.size(); ++i) out_a[i] = fill_a;
  for (int i = 0; i < out_b.size(); ++i) out_b[i] = fill_b;
  double* ra = Ormat_cloglike_lavm(cmd, theta.get(), rec, nullptr, y.get(), n, eta.get(), out_a.get());
  double* rb = Ormat_cloglike_lavm(cmd, theta.get(), rec, nullptr, y.get(), n, eta.get(), out_b.get());

  bool untouched = true, all_written = true;
  for (int i = 0; i < out_a.size(); ++i) {
    const bool same = bits(out_a[i]) == bits(out_b[i]);
    const bool kept = bits(out_a[i]) == bits(fill_a) && bits(out_b[i]) == bits(fill_b);
    if (!kept) untouched = false;
    if (!same) all_written = false;
  }

  switch (cmd) {
    case 1: {
      if (ra == nullptr || rb == nullptr) fail("no block", cmd, n);
      if (fixed) {
        if (ra[0] != 0.0) fail("fixed theta: block is not {0}", cmd, n);
      } else {
        if (ra[0] != 1.0) fail("block does not start with one hyperparameter", cmd, n);
        if (bits(ra[1]) != bits(want.initial_theta)) fail("initial theta is not the record's", cmd, n);
      }
      if (!untouched) fail("command 1 wrote into the output", cmd, n);
      std::free(ra);
      std::free(rb);
      break;
    }
    case 2: {
      if (ra == nullptr || rb == nullptr) fail("no block", cmd, n);
      if ((fixed || null_theta) && ra[0] != 0.0) fail("fixed or missing theta: log prior is not 0", cmd, n);
      if (bits(ra[0]) != bits(rb[0])) fail("log prior differs between two equal calls", cmd, n);
      if (!untouched) fail("command 2 wrote into the output", cmd, n);
      std::free(ra);
      std::free(rb);
      break;
    }
    case 3:
      if (ra != nullptr || rb != nullptr) fail("command 3 returned a block", cmd, n);
      if (!all_written) fail("command 3 left an output element unwritten", cmd, n);
      if ((!fixed && null_theta) || (!null_y && std::isnan(y[0]))) {
        for (int i = 0; i < out_a.size(); ++i)
          if (bits(out_a[i]) != 0) fail("no theta or NaN y: output is not all +0", cmd, n);
      }
      break;
    case 4:
      if (ra != nullptr || rb != nullptr) fail("command 4 returned a block", cmd, n);
      for (int i = 0; i < out_a.size(); ++i)
        if (!std::isnan(out_a[i]) || !std::isnan(out_b[i])) fail("command 4: output is not NaN", cmd, n);
      break;
    default:
      if (ra != nullptr || rb != nullptr) fail("unknown command returned a block", cmd, n);
      if (!untouched) fail("unknown command wrote into the output", cmd, n);
  }
  for (int i = 0; i < eta.size(); ++i)
    if (bits(eta[i]) != bits(eta_before[static_cast<std::size_t>(i)])) fail("eta was written", cmd, n);
  if (!null_theta && bits(theta[0]) != bits(theta_before)) fail("theta was written", cmd, n);
  return 0;
}
