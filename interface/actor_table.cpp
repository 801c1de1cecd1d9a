/*
 * Finds an actor's row by id through the table's shared instance.
 */
#include "interface/actor_table.h"

#include "data/fld.h"

namespace ostrel::Interface {

const actorinf_t* actorinf_t::find(std::int32_t id) { return fld_t<actorinf_t>::instance().find(id); }

}  // namespace ostrel::Interface
