// The game data's records by name, for headers that hold or pass them by
// pointer or reference only.
#pragma once

namespace ostrel::info {
struct unitinf_t;
struct growinf_t;
struct skill_slot_t;
struct skillinf_t;
struct floorinf_t;
struct passiveinf_t;
struct conditioninf_t;
struct difficultyinf_t;
class deviltry_table_holder;
}  // namespace ostrel::info

namespace ostrel::data {
struct item_t;
struct valet_record_t;
struct dungeon_record_t;
}  // namespace ostrel::data

namespace ostrel::battle {
class text_args_t;
}  // namespace ostrel::battle
