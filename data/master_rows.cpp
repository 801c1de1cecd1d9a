#include "data/master_rows.h"

namespace ostrel::data {

// TODO: answer from the master tables and the balance constants once their
// record types exist; until then every row is absent and every constant
// takes its default, which the stored forms accept.
const info::unitinf_t* find_unit_row(std::int32_t) { return nullptr; }
const info::passiveinf_t* find_passive_row(std::int32_t, std::int32_t) { return nullptr; }
std::int32_t passive_kind_of(const info::passiveinf_t*) { return 0; }
const info::conditioninf_t* find_condition_row(std::int32_t) { return nullptr; }
std::uint8_t no_youriki_mark(const info::unitinf_t*) { return 0; }
std::int32_t config_int(std::int32_t, std::int32_t fallback) { return fallback; }

}  // namespace ostrel::data
