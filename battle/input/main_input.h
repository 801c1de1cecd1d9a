// The battle input as the main node's per-frame handler: the node keeps the
// input's fields, and the handler works on the node itself (its phase,
// windows and turn records).
#pragma once

namespace ostrel::inputter {
struct state_t;
}

namespace ostrel::battle {

class main_t;

void handle_main_input(main_t& node, inputter::state_t& state);

}  // namespace ostrel::battle
