// A small stand-in for the latent-Gaussian-model engine that loads Ormathic's engine routine:
// the engine's data record with the byte layout the routine reads, a builder of such records from
// named double arrays, the loading of the library and the routine by name, and the host's side
// of the block ownership rule (blocks from commands 1 and 2 are copied, then freed here).
#ifndef ORMATHIC_HOST_H
#define ORMATHIC_HOST_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace ormathic_host {

// One named array of doubles in the engine's data record.
struct DoubleArrayEntry {
  const char* name;
  std::int32_t count;
  std::int32_t host_reserved[3];  // the engine's own fields, never read by the routine
  double* values;
};

// The engine's data record. The routine reads the count and the entry array only.
struct DataRecord {
  void* host_fields[3];
  std::int32_t n_doubles;
  DoubleArrayEntry** doubles;
};

static_assert(offsetof(DoubleArrayEntry, name) == 0, "entry name at 0");
static_assert(offsetof(DoubleArrayEntry, count) == 8, "entry count at 8");
static_assert(offsetof(DoubleArrayEntry, values) == 24, "entry doubles at 24");
static_assert(offsetof(DataRecord, n_doubles) == 24, "count of entries at 24");
static_assert(offsetof(DataRecord, doubles) == 32, "entry array at 32");

// The routine's calling sequence; the fourth argument is the engine's and never read.
using CloglikeFn = double* (*)(unsigned int cmd, double* theta, void* data, void* unused,
                               double* y, int n, double* eta, double* out);

constexpr unsigned int kCmdInitial = 1;
constexpr unsigned int kCmdLogPrior = 2;
constexpr unsigned int kCmdLogLik = 3;
constexpr unsigned int kCmdUnsupported = 4;

constexpr const char* kRoutineName = "Ormat_cloglike_lavm";
constexpr const char* kLibraryEnv = "ORMATHIC_SO";  // absolute path of the library to load

// Builds and owns a data record. Entries keep their order; data() (re)builds the pointer tables,
// which stay valid until the next change to the record.
class Record {
 public:
  Record() = default;
  Record(std::initializer_list<std::pair<std::string, std::vector<double>>> arrays);
  Record(const Record&) = delete;
  Record& operator=(const Record&) = delete;
  Record(Record&&) = default;
  Record& operator=(Record&&) = default;

  // An entry whose count is the number of values.
  Record& add(const std::string& name, std::vector<double> values);
  // An entry with any count; an empty `values` gives a null array pointer.
  Record& add_raw(const std::string& name, std::int32_t count, std::vector<double> values);
  // A null entry pointer in the entry array.
  Record& add_null_entry();
  // Overrides the count of entries the record declares (default: the number added).
  Record& declare_count(std::int32_t n);

  DataRecord* data();
  std::size_t size() const { return items_.size(); }

 private:
  struct Item {
    bool null_entry = false;
    std::string name;
    std::int32_t count = 0;
    std::vector<double> values;
  };
  std::vector<std::unique_ptr<Item>> items_;
  std::vector<DoubleArrayEntry> entries_;
  std::vector<DoubleArrayEntry*> pointers_;
  std::unique_ptr<DataRecord> record_;
  bool declared_ = false;
  std::int32_t declared_count_ = 0;
};

// The library opened with dlopen and the routine found with dlsym, as the engine does it.
class Library {
 public:
  explicit Library(const std::string& path);
  ~Library();
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;

  bool ok() const { return routine_ != nullptr; }
  const std::string& error() const { return error_; }
  const std::string& path() const { return path_; }
  CloglikeFn routine() const { return routine_; }
  void* symbol(const char* name) const;

 private:
  std::string path_;
  void* handle_ = nullptr;
  CloglikeFn routine_ = nullptr;
  std::string error_;
};

// Value of ORMATHIC_SO, or "" when unset.
std::string library_path_from_env();

// The library named by ORMATHIC_SO, opened once per process.
const Library& shared_library();

// A block handed over by commands 1 and 2: copied, then released with free().
struct Block {
  bool null = true;
  std::vector<double> values;
};
Block take_block(double* block, std::size_t n);

// The engine's calls. theta may be null; record may be null.
Block call_initial(CloglikeFn f, DataRecord* record, double* theta = nullptr);
Block call_log_prior(CloglikeFn f, DataRecord* record, double* theta);
// Command 3 (or any other code) into `out`, which keeps its contents where nothing is written.
double* call_into(CloglikeFn f, unsigned int cmd, DataRecord* record, double* theta, double y,
                  const std::vector<double>& eta, std::vector<double>* out);

}  // namespace ormathic_host

#endif
