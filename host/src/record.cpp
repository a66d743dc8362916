// Data records, library loading and the host's side of the engine calls.
#include "ormathic_host.h"

#include <dlfcn.h>

#include <cstdlib>
#include <cstring>

namespace ormathic_host {

Record::Record(std::initializer_list<std::pair<std::string, std::vector<double>>> arrays) {
  for (const auto& a : arrays) add(a.first, a.second);
}

Record& Record::add(const std::string& name, std::vector<double> values) {
  const auto n = static_cast<std::int32_t>(values.size());
  return add_raw(name, n, std::move(values));
}

Record& Record::add_raw(const std::string& name, std::int32_t count, std::vector<double> values) {
  auto item = std::make_unique<Item>();
  item->name = name;
  item->count = count;
  item->values = std::move(values);
  items_.push_back(std::move(item));
  return *this;
}

Record& Record::add_null_entry() {
  auto item = std::make_unique<Item>();
  item->null_entry = true;
  items_.push_back(std::move(item));
  return *this;
}

Record& Record::declare_count(std::int32_t n) {
  declared_ = true;
  declared_count_ = n;
  return *this;
}

// Rebuilds both pointer tables from the items on every call, so pointers from an earlier call to
// entries or to the entry array no longer hold; null items leave a nullptr slot in the entry
// array.
DataRecord* Record::data() {
  entries_.assign(items_.size(), DoubleArrayEntry{});
  pointers_.assign(items_.size(), nullptr);
  for (std::size_t i = 0; i < items_.size(); ++i) {
    Item& it = *items_[i];
    if (it.null_entry) continue;
    DoubleArrayEntry& e = entries_[i];
    e.name = it.name.c_str();
    e.count = it.count;
    // An empty value vector gives a null array pointer whatever the count says, so add_raw can
    // pair a nonzero count with no values.
    e.values = it.values.empty() ? nullptr : it.values.data();
    pointers_[i] = &e;
  }
  // The record object is allocated only once, so the pointer returned stays the same across calls
  // while its fields are refreshed.
  if (!record_) record_ = std::make_unique<DataRecord>();
  *record_ = DataRecord{};
  // A declared count may differ from the number of slots in the entry array.
  record_->n_doubles = declared_ ? declared_count_ : static_cast<std::int32_t>(items_.size());
  record_->doubles = pointers_.empty() ? nullptr : pointers_.data();
  return record_.get();
}

Library::Library(const std::string& path) : path_(path) {
  if (path.empty()) {
    error_ = std::string("no library: set ") + kLibraryEnv;
    return;
  }
  // RTLD_NOW resolves every symbol of the library at load time, so an unresolved dependency fails
  // here rather than at the first call.
  handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) {
    const char* e = dlerror();
    error_ = e != nullptr ? e : "dlopen failed";
    return;
  }
  void* sym = dlsym(handle_, kRoutineName);
  if (sym == nullptr) {
    const char* e = dlerror();
    error_ = e != nullptr ? e : "dlsym failed";
    return;
  }
  // routine_ is set only after both steps succeed, so every early return above leaves ok() false.
  routine_ = reinterpret_cast<CloglikeFn>(sym);
}

Library::~Library() {
  if (handle_ != nullptr) dlclose(handle_);
}

void* Library::symbol(const char* name) const {
  return handle_ != nullptr ? dlsym(handle_, name) : nullptr;
}

std::string library_path_from_env() {
  const char* p = std::getenv(kLibraryEnv);
  return p != nullptr ? std::string(p) : std::string();
}

const Library& shared_library() {
  // A function-local static: the environment is read and the library opened on the first call
  // only.
  static const Library lib(library_path_from_env());
  return lib;
}

Block take_block(double* block, std::size_t n) {
  Block b;
  // A null block yields a Block with null still true, and nothing is freed.
  if (block == nullptr) return b;
  b.null = false;
  b.values.assign(block, block + n);
  std::free(block);
  return b;
}

Block call_initial(CloglikeFn f, DataRecord* record, double* theta) {
  double* block = f(kCmdInitial, theta, record, nullptr, nullptr, 0, nullptr, nullptr);
  // The block holds the number of hyperparameters, then their initial values.
  if (block == nullptr) return Block{};
  // block[0] holds the count; for a block {1, 0.5}, n is 1 and two values are copied.
  const auto n = static_cast<std::size_t>(block[0]);
  return take_block(block, n + 1);
}

Block call_log_prior(CloglikeFn f, DataRecord* record, double* theta) {
  return take_block(f(kCmdLogPrior, theta, record, nullptr, nullptr, 0, nullptr, nullptr), 1);
}

double* call_into(CloglikeFn f, unsigned int cmd, DataRecord* record, double* theta, double y,
                  const std::vector<double>& eta, std::vector<double>* out) {
  // The output grows to the length of eta but never shrinks, so any entries past it keep their
  // values.
  if (out->size() < eta.size()) out->resize(eta.size());
  std::vector<double> x(eta);
  return f(cmd, theta, record, nullptr, &y, static_cast<int>(x.size()), x.empty() ? nullptr : x.data(),
           out->empty() ? nullptr : out->data());
}

}  // namespace ormathic_host
