#include "data/fld.h"

#include <string>
#include <vector>

#include "base/log_print.h"
#include "olib/odlFLD.h"

namespace ostrel {

namespace {

// Every table object alive, for unload_all. Tables are program-wide objects,
// so the list is guarded for construction on any thread.
std::mutex& fld_registry_mutex() {
  static std::mutex m;
  return m;
}
std::vector<fld_base_t*>& fld_registry() {
  static std::vector<fld_base_t*> tables;
  return tables;
}

}  // namespace

fld_base_t::fld_t(const char* document_name, bool stays_loaded)
    : document_name_(document_name ? document_name : ""), stays_loaded_(stays_loaded) {
  std::lock_guard<std::mutex> lock(fld_registry_mutex());
  fld_registry().push_back(this);
}

fld_base_t::~fld_t() {
  std::lock_guard<std::mutex> lock(fld_registry_mutex());
  auto& tables = fld_registry();
  tables.erase(std::remove(tables.begin(), tables.end(), this), tables.end());
}

void fld_base_t::load_locked() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!not_loaded_.load(std::memory_order_relaxed)) return;
  // Cleared before the load, so a table that fails stays loaded and empty
  // instead of reading (and logging) its file on every access.
  not_loaded_.store(false, std::memory_order_release);
  load();
}

void fld_base_t::unload() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (not_loaded_.load(std::memory_order_relaxed)) return;
  not_loaded_.store(true, std::memory_order_release);
  release();
}

void fld_base_t::unload_all() {
  std::vector<fld_base_t*> tables;
  {
    std::lock_guard<std::mutex> lock(fld_registry_mutex());
    tables = fld_registry();
  }
  for (fld_base_t* table : tables) {
    if (!table->stays_loaded()) table->unload();
  }
}

fld_image_t fld_load_image(const char* name, bool has_header, std::size_t record_size) {
  odlFLDImage image = odlLoadFLD(name, has_header, record_size);
  fld_image_t result;
  if (!image.first) return result;
  // The records lie inside the block the table owns from now on, so they may
  // be rewritten in place by the order step and the sort.
  const std::size_t offset = static_cast<std::size_t>(image.first - image.block.get());
  result.count = image.Size(record_size);
  result.block = std::move(image.block);
  result.first = result.block.get() + offset;
  return result;
}

void fld_report_shared_keys(const char* name, std::int32_t key, std::size_t rows, std::size_t other_keys) {
  print_log("%s: %zu rows have the key %d (0x%08X)%s: a look-up finds the first of them and never the others", name,
            rows, key, static_cast<unsigned>(key),
            other_keys == 0 ? "" : (", and " + std::to_string(other_keys) + " other keys more than one row").c_str());
}

}  // namespace ostrel
