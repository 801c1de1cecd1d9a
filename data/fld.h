// Read-only master tables: FLD record files loaded whole on first use, their
// records used in place inside the file image, stably sorted by their 32-bit
// key and found through an index of each key's first row. One instance per
// table type.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <type_traits>
#include <utility>
#include <vector>

#include "olib/odlBlock.h"

namespace ostrel {

namespace fld_detail {

// No ordering (the records keep file order), or no post-load step.
struct no_operate {};

inline std::int32_t key_of(const void* record) {
  std::int32_t key;
  std::memcpy(&key, record, sizeof key);
  return key;
}

// Orders records by their first 32-bit field as a signed integer.
struct signed_key_less {
  static bool keys(std::int32_t a, std::int32_t b) { return a < b; }
  // The order is the key's own, so rows are found by key.
  static constexpr bool by_key = true;
  template <class R>
  bool operator()(const R& a, const R& b) const {
    return keys(key_of(&a), key_of(&b));
  }
};

// The same with the key compared as unsigned.
struct unsigned_key_less {
  static bool keys(std::int32_t a, std::int32_t b) {
    return static_cast<std::uint32_t>(a) < static_cast<std::uint32_t>(b);
  }
  static constexpr bool by_key = true;
  template <class R>
  bool operator()(const R& a, const R& b) const {
    return keys(key_of(&a), key_of(&b));
  }
};

// Writes each record's file position (0, 1, 2 ...) into the int32 at Offset,
// before the sort, so that file order survives it.
template <std::size_t Offset>
struct recorde_order {
  template <class R>
  void operator()(R* first, std::size_t count) const {
    static_assert(Offset + 4 <= sizeof(R), "the order field lies inside the record");
    for (std::size_t i = 0; i < count; ++i) {
      const auto position = static_cast<std::int32_t>(i);
      std::memcpy(reinterpret_cast<unsigned char*>(first + i) + Offset, &position, sizeof position);
    }
  }
};

// A slot of a table's key index: a key and the position of its first row
// among the sorted rows; a slot that holds none has the row kNoRow.
struct key_slot_t {
  std::int32_t key;
  std::uint32_t row;
};
inline constexpr std::uint32_t kNoRow = 0xFFFFFFFFu;

// The index of a table with no rows: two slots that hold none, reached by
// the shift and mask of a two-slot index, so that a find needs no test of
// its own for an empty table.
inline constexpr key_slot_t kNoSlots[2] = {{0, kNoRow}, {0, kNoRow}};

// The slot a key's probe starts at, of an index of 2^(64 - shift) slots
// (Fibonacci hashing: the key's product with 2^64 over the golden ratio,
// whose top bits spread even runs of keys such as 7, 14, 21 ... evenly).
inline std::size_t key_home(std::int32_t key, unsigned shift) {
  return static_cast<std::size_t>((static_cast<std::uint64_t>(static_cast<std::uint32_t>(key)) * 0x9E3779B97F4A7C15ull) >>
                                  shift);
}

// A record type names its ordering (fld_less, none for file-order tables)
// and may name a post-load step (recorde_order_t).
template <class record>
struct less_of {
  using type = no_operate;
};
template <class record>
  requires requires { typename record::fld_less; }
struct less_of<record> {
  using type = typename record::fld_less;
};
template <class record>
struct order_of {
  using type = no_operate;
};
template <class record>
  requires requires { typename record::recorde_order_t; }
struct order_of<record> {
  using type = typename record::recorde_order_t;
};

}  // namespace fld_detail

template <class record, class less = typename fld_detail::less_of<record>::type,
          class order = typename fld_detail::order_of<record>::type>
class fld_t;

// What every table shares: its name, its lock, its load state and its file
// image. Every table constructed is known, so the reset of the game data can
// unload them all.
template <>
class fld_t<void, fld_detail::no_operate, fld_detail::no_operate> {
 public:
  explicit fld_t(const char* document_name, bool stays_loaded = false);
  virtual ~fld_t();
  fld_t(const fld_t&) = delete;
  fld_t& operator=(const fld_t&) = delete;

  // The lazy-load guard: the first call reads the file; a load that finds
  // nothing leaves the table loaded and empty (the file is not tried again
  // until unload).
  void ensure_loaded() {
    if (!not_loaded_.load(std::memory_order_acquire)) return;
    load_locked();
  }
  // Back to not loaded: the next access reads the file again.
  void unload();
  bool loaded() const { return !not_loaded_.load(std::memory_order_acquire); }
  const char* document_name() const { return document_name_; }
  bool stays_loaded() const { return stays_loaded_; }

  // Unloads every table constructed so far except those that stay loaded
  // across resets of the game data.
  static void unload_all();

 protected:
  virtual void load() = 0;
  virtual void release() = 0;

  const char* const document_name_;
  const bool has_header_ = true;
  odlBlock buffer_;

 private:
  void load_locked();

  std::mutex mutex_;
  std::atomic<bool> not_loaded_{true};
  const bool stays_loaded_;
};

using fld_base_t = fld_t<void, fld_detail::no_operate, fld_detail::no_operate>;

// Loads the table image "data\<name>.dat": the block and the first record
// (writable, inside the block) and the record count; (null, 0) when missing or
// refused (the file and table readers have logged why).
struct fld_image_t {
  odlBlock block;
  unsigned char* first = nullptr;
  std::size_t count = 0;
};
fld_image_t fld_load_image(const char* name, bool has_header, std::size_t record_size);

// One line for a table whose key names one row that holds several rows of
// one key: the first such key, its rows and how many other keys have more
// than one. A look-up finds the first of them; the others are never read.
void fld_report_shared_keys(const char* name, std::int32_t key, std::size_t rows, std::size_t other_keys);

template <class record, class less, class order>
class fld_t : public fld_base_t {
  static_assert(std::is_trivially_copyable_v<record> && alignof(record) == 1,
                "records are used in place inside the file image at any offset");

 public:
  using record_type = record;
  static constexpr bool sorted = !std::is_same_v<less, fld_detail::no_operate>;
  // Sorted by the key itself, so that finds by key have an index of the
  // keys (an order by anything else, a name, has no finds by key).
  static constexpr bool searchable = requires { less::by_key; };

  explicit fld_t(const char* name, bool stays_loaded = false) : fld_base_t(name, stays_loaded) {}
  ~fld_t() override = default;

  // The one instance of the table type, named by the record's document.
  static fld_t& instance() {
    static fld_t table(record::fld_document, stays_loaded_v());
    return table;
  }

  const record* begin() {
    ensure_loaded();
    return first_;
  }
  const record* end() {
    ensure_loaded();
    return last_;
  }
  std::size_t size() {
    ensure_loaded();
    return first_ ? static_cast<std::size_t>(last_ - first_) : 0;
  }
  // The record at a file position (tables kept in file order), or null.
  const record* at(std::size_t position) { return position < size() ? first_ + position : nullptr; }

  // The first record (in file order) whose key equals key, or null.
  const record* find(std::int32_t key)
    requires searchable
  {
    const std::uint32_t row = first_row(key);
    return row != fld_detail::kNoRow ? first_ + row : nullptr;
  }
  // The row of a floor id, or of a floor serial (top byte 0x25): serials are
  // found by walking the table in order.
  const record* find_serial(std::int32_t id)
    requires requires(const record& r) { r.serial; }
  {
    if ((static_cast<std::uint32_t>(id) >> 24) != 0x25) return find(id);
    for (const record* r = begin(); r != end(); ++r) {
      if (r->serial == id) return r;
    }
    return nullptr;
  }
  // The row of a level: below 0 the first row not below it (else the first
  // row); 0 the row of level 0 (else the built-in default); above 0 the last
  // row not above it (else the last row). An empty table answers the default.
  const record* find_level(std::int32_t level)
    requires requires { record::default_record(); }
  {
    const record* last = end();
    const record* first = begin();
    if (first == last) return &record::default_record();
    if (level == 0) {
      const record* r = find(0);
      return r ? r : &record::default_record();
    }
    const record* lo = std::lower_bound(
        first, last, level, [](const record& r, std::int32_t k) { return less::keys(fld_detail::key_of(&r), k); });
    if (level < 0) return lo != last ? lo : first;
    const record* hi = std::upper_bound(
        first, last, level, [](std::int32_t k, const record& r) { return less::keys(k, fld_detail::key_of(&r)); });
    return hi != first ? hi - 1 : last - 1;
  }
  // Experience a level needs: 0 below level 1, 2147483647 at or past the
  // row count, else the row's threshold.
  std::int32_t exp_for(std::int32_t level)
    requires requires(const record& r) { r.experience; }
  {
    if (level < 1) return 0;
    const record* r = at(static_cast<std::uint32_t>(level));
    return r ? r->experience : 2147483647;
  }

  // The same with the key taken from the first 32-bit field of a record.
  template <class keyed>
    requires(searchable && !std::is_arithmetic_v<keyed>)
  const record* find(const keyed& other) {
    return find(fld_detail::key_of(&other));
  }

  // Every record of the key, in file order.
  std::pair<const record*, const record*> equal_range(std::int32_t key)
    requires searchable
  {
    const std::uint32_t row = first_row(key);
    if (row == fld_detail::kNoRow) {
      // No row of the key: the empty range where it would stand.
      const record* at = std::lower_bound(
          first_, last_, key, [](const record& r, std::int32_t k) { return less::keys(fld_detail::key_of(&r), k); });
      return {at, at};
    }
    const std::size_t lo = row;
    std::size_t hi = lo;
    while (hi < count_ && fld_detail::key_of(first_ + hi) == key) ++hi;
    return {first_ + lo, first_ + hi};
  }

 protected:
  void load() override {
    fld_image_t image = fld_load_image(document_name_, has_header_, sizeof(record));
    if (!image.first || image.count < 1) {
      release();
      return;
    }
    record* first = reinterpret_cast<record*>(image.first);
    if constexpr (!std::is_same_v<order, fld_detail::no_operate>) order{}(first, image.count);
    if constexpr (sorted) std::stable_sort(first, first + image.count, less{});
    if constexpr (sorted && unique_key_v()) report_shared_keys(first, image.count);
    if constexpr (searchable) build_index(first, image.count);
    buffer_ = std::move(image.block);
    first_ = first;
    last_ = first + image.count;
    count_ = image.count;
  }
  void release() override {
    buffer_.reset();
    first_ = nullptr;
    last_ = nullptr;
    count_ = 0;
    index_ = {};
    slots_ = fld_detail::kNoSlots;
    shift_ = 63;
    mask_ = 1;
  }

 private:
  static constexpr bool stays_loaded_v() {
    if constexpr (requires { record::fld_stays_loaded; }) return record::fld_stays_loaded;
    return false;
  }

  // A record type whose key names one row says so (fld_unique_key): a table
  // of several things under one key has rows that nothing reads.
  static constexpr bool unique_key_v() {
    if constexpr (requires { record::fld_unique_key; }) return record::fld_unique_key;
    return false;
  }
  static void report_shared_keys(const record* first, std::size_t count) {
    std::size_t keys = 0, rows = 0;
    std::int32_t key = 0;
    for (std::size_t i = 1; i < count; ++i) {
      const std::int32_t k = fld_detail::key_of(first + i);
      if (k != fld_detail::key_of(first + i - 1)) continue;
      const bool new_key = i < 2 || fld_detail::key_of(first + i - 2) != k;
      if (new_key) ++keys;
      if (keys == 1) {
        key = k;
        rows = new_key ? 2 : rows + 1;
      }
    }
    if (keys != 0) fld_report_shared_keys(record::fld_document, key, rows, keys - 1);
  }

  // The position among the sorted rows of the first row of key, or kNoRow.
  // The probe walks on from the key's home slot to the key or to a slot
  // that holds none; the index is at most two thirds full, so most keys lie
  // in their home slot and a miss ends within a few.
  std::uint32_t first_row(std::int32_t key) {
    ensure_loaded();
    const fld_detail::key_slot_t* slots = slots_;
    for (std::size_t at = fld_detail::key_home(key, shift_);; at = (at + 1) & mask_) {
      const fld_detail::key_slot_t slot = slots[at];
      if (slot.key == key || slot.row == fld_detail::kNoRow) return slot.row;
    }
  }

  // The index of each key's first row: the sorted rows are entered in
  // order and a key already entered keeps its slot, so that its slot names
  // the first of its rows, which the stable sort left in file order. Its
  // slots number the power of two from one and a half times the rows up.
  void build_index(const record* sorted_records, std::size_t n) {
    if (n >= fld_detail::kNoRow) return;  // more rows than a slot can name: no finds
    unsigned bits = 1;
    while ((std::size_t{1} << bits) < n + n / 2 + 1) ++bits;
    std::vector<fld_detail::key_slot_t> index(std::size_t{1} << bits, fld_detail::key_slot_t{0, fld_detail::kNoRow});
    const std::size_t mask = index.size() - 1;
    for (std::size_t i = 0; i < n; ++i) {
      const std::int32_t key = fld_detail::key_of(sorted_records + i);
      std::size_t at = fld_detail::key_home(key, 64 - bits);
      while (index[at].row != fld_detail::kNoRow && index[at].key != key) at = (at + 1) & mask;
      if (index[at].row == fld_detail::kNoRow) index[at] = {key, static_cast<std::uint32_t>(i)};
    }
    index_ = std::move(index);
    slots_ = index_.data();
    shift_ = 64 - bits;
    mask_ = mask;
  }

  record* first_ = nullptr;
  record* last_ = nullptr;
  std::size_t count_ = 0;
  // The key index, and the slots, shift and mask a find reads (the empty
  // index's while nothing is loaded).
  std::vector<fld_detail::key_slot_t> index_;
  const fld_detail::key_slot_t* slots_ = fld_detail::kNoSlots;
  unsigned shift_ = 63;
  std::size_t mask_ = 1;
};

}  // namespace ostrel
