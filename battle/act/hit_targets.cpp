#include "battle/act/hit_targets.h"

#include "interface/implement.h"

namespace ostrel::battle::act {

void hit_targets(std::shared_ptr<driver::node_t>&, Interface::implement_t&, std::int32_t, const pre_unit_t&, std::span<const target_record_t>) {}
void hit_two_targets(std::shared_ptr<driver::node_t>&, Interface::implement_t&, std::int32_t, const target_record_t&,
                     std::span<const target_record_t, 2>) {}
void follow_anchor(position_function_t&, std::shared_ptr<puppet::locater_t>) {}

}  // namespace ostrel::battle::act
