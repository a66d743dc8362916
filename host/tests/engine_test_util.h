// Shared by the engine tests: the routine as the host loads it, and the reference tables.
#ifndef ORMATHIC_HOST_ENGINE_TEST_UTIL_H
#define ORMATHIC_HOST_ENGINE_TEST_UTIL_H

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ormathic_host.h"

namespace engine_test {

// The routine from the library in ORMATHIC_SO; fails the test when it cannot be loaded.
inline ormathic_host::CloglikeFn routine() {
  const ormathic_host::Library& lib = ormathic_host::shared_library();
  EXPECT_TRUE(lib.ok()) << "loading " << lib.path() << ": " << lib.error();
  return lib.routine();
}

// Rows of a tab-separated table with a header line, every field read as a double (decimal or
// hexadecimal); `path` as given.
inline std::vector<std::vector<double>> read_table_at(const std::string& path) {
  std::vector<std::vector<double>> rows;
  std::ifstream in(path);
  EXPECT_TRUE(in.good()) << "cannot read " << path;
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line)) {
    std::vector<double> row;
    std::istringstream fields(line);
    std::string f;
    while (std::getline(fields, f, '\t')) row.push_back(std::strtod(f.c_str(), nullptr));
    rows.push_back(row);
  }
  return rows;
}

// The same for a table of host/data.
inline std::vector<std::vector<double>> read_table(const std::string& file) {
  return read_table_at(std::string(ORMATHIC_HOST_DATA_DIR) + "/" + file);
}

// Distance in units in the last place between two finite doubles of one sign.
inline std::uint64_t ulps_apart(double a, double b) {
  std::int64_t x, y;
  std::memcpy(&x, &a, sizeof x);
  std::memcpy(&y, &b, sizeof y);
  return x > y ? static_cast<std::uint64_t>(x - y) : static_cast<std::uint64_t>(y - x);
}

// Same double, NaN included (every NaN payload counts as the same).
inline bool same(double a, double b) {
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
  std::uint64_t x, y;
  std::memcpy(&x, &a, sizeof x);
  std::memcpy(&y, &b, sizeof y);
  return x == y;
}

}  // namespace engine_test

#endif
