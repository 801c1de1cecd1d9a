// Battle speech: short voices of units, some played at once, others spaced
// so a unit speaks at most once every quarter second (queued per unit and
// played in turn by the voice manager), with replies from other units.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "core/nodes.h"
#include "core/suicider.h"
#include "interface/facade_types.h"

namespace ostrel::core {
class core_t;
}

namespace ostrel::Interface {

// Voice kind → the unit that answers and the kind it answers with
// (`data_id` and `kind` of the request).
using reply_table_t = std::map<std::int32_t, voice_request_t>;

// Plays one of the candidate voices; true with the played one in `played`
// when a sound started. The sound layer's voice playback unless replaced
// (tests); the empty function restores it.
using voice_player_t = std::function<bool(const voice_list_t& candidates, voice_request_t& played)>;
void set_voice_player(voice_player_t player);
// The sound effect that goes with kinds 33 and 34 (replaceable the same way).
using voice_effect_t = std::function<void(const char* name)>;
void set_voice_effect(voice_effect_t effect);

// One voice (immediate kinds at once, spaced kinds in their unit's turn).
void play_voice_request(const voice_request_t& request, core::core_t& core, const reply_table_t& replies);
// One utterance chosen from candidates of several units and kinds.
void play_voice_list(voice_list_t& list, core::core_t& core, const reply_table_t& replies);

// The voice manager: the queues of voices waiting for their unit's turn.
class speak_t : public advancer::node_t, public suicider::node_t {
 public:
  struct group_t {
    voice_list_t voices;
    reply_table_t replies;
  };
  explicit speak_t(core::core_t& core) : advancer::node_t(0), core_(&core) {}
  // The current manager while it is registered with its core, else a new one.
  static std::shared_ptr<speak_t> instance(core::core_t& core);
  // The bookkeeping after a voice has started.
  static void show(core::core_t& core, std::int32_t id, std::int32_t kind, const reply_table_t& replies);
  void advance(inputter::state_t& state) override;
  std::map<std::int32_t, std::deque<group_t>> queues;

 private:
  core::core_t* core_;
};

// True for the kinds that wait for their unit's turn (2 and 15 up, and 0).
bool is_spaced_kind(std::int32_t kind);
// The program-wide time before which the unit may not start a spaced voice.
double& next_voice_time(std::int32_t id);
// Forgets the next times and the manager (the battle fixture's reset).
void reset_speech();

}  // namespace ostrel::Interface
