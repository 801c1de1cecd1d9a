/*
 * Looks up rows in the loaded master tables and turns a missing row into null or 0, so a decoder
 * can pass a finder's result straight to passive_kind_of or no_youriki_mark without testing it.
 */
#include "data/master_rows.h"

#include "data/btConfig.h"
#include "data/fld.h"
#include "data/info_records.h"

namespace ostrel::data {

const info::unitinf_t* find_unit_row(std::int32_t id) { return fld_t<info::unitinf_t>::instance().find(id); }

const info::passiveinf_t* find_passive_row(std::int32_t owner, std::int32_t variant) {
  const auto [first, last] = fld_t<info::passiveinf_t>::instance().equal_range(owner);
  for (const info::passiveinf_t* row = first; row != last; ++row) {
    if (row->variant == variant) return row;
  }
  return nullptr;
}

std::int32_t passive_kind_of(const info::passiveinf_t* row) { return row ? row->kind : 0; }

const info::conditioninf_t* find_condition_row(std::int32_t id) {
  return fld_t<info::conditioninf_t>::instance().find(id);
}

std::uint8_t no_youriki_mark(const info::unitinf_t* row) {
  return row && (row->flags72 & 0x400u) ? 1 : 0;
}

std::int32_t config_int(std::int32_t id, std::int32_t fallback) {
  // A negative id yields the fallback before the cast, which would otherwise turn -1 into id
  // 4294967295.
  return id < 0 ? fallback : config_t::instance().get_int(static_cast<std::uint32_t>(id), fallback);
}

}  // namespace ostrel::data
