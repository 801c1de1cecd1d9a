// The battle's types by name, for headers that hold or pass them by pointer
// or reference only.
#pragma once

namespace ostrel::battle {

class system_t;

namespace unit {
class object_t;
class lower_t;
class litem_t;
class ltrap_t;
class unit_t;
class npc_unit_t;
class player_unit_t;
class valet_unit_t;
class enemy_unit_t;
struct enemy_args_t;
}  // namespace unit

namespace logic {
class log_t;
class pc_t;
class ai_t;
struct placement_t;
}  // namespace logic

namespace act {
class order_t;
class action_t;
class subject_t;
}  // namespace act

}  // namespace ostrel::battle
