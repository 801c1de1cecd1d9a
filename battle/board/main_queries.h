// What the rules and the AI ask of the world's main node, the node that
// drives them from above: declared here so that they ask without seeing the
// node, answered by the node itself (battle/world/main_node.cpp). A world
// without a node answers no.
#pragma once

namespace ostrel::battle {

class system_t;

// The world's main node holds the rest of a multi-step action.
bool has_main_continuation(system_t& world);
// The player has left the battle waiting past the node's waiting time
// (main_t::player_idle).
bool player_idle(system_t& world);

}  // namespace ostrel::battle
