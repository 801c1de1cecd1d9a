/*
 * Starts battle voices and keeps, per unit, the time before which its spaced kinds must wait.
 * Single requests and lists both go through play_candidates and then speak_t::show, which moves
 * that time on and may send an answer back through play_voice_request. Voices that have to wait
 * are queued in a speak_t, which leaves its core once its queues are empty. The times, the current
 * manager and the replaceable player and effect sit in one process-wide state.
 */
#include "interface/speech.h"

#include <algorithm>

#include "base/clock.h"
#include "base/installed.h"
#include "core/core.h"
#include "core/sound/sound.h"

namespace ostrel::Interface {

namespace {

struct speech_state_t {
  std::map<std::int32_t, double> next_times;
  std::weak_ptr<speak_t> manager;
  voice_player_t player;
  voice_effect_t effect;
};

speech_state_t& speech_state() {
  static speech_state_t state;
  // Runs on the first use of the state, so the reset is hooked up once however often the state is
  // fetched.
  static const bool registered = (on_restore([] { reset_speech(); }), true);
  (void)registered;
  return state;
}

bool play_candidates(const voice_list_t& candidates, voice_request_t& played) {
  speech_state_t& state = speech_state();
  if (state.player) return state.player(candidates, played);
  std::vector<sound::voice_key_t> keys;
  keys.reserve(candidates.size());
  // The sound layer is asked by the low 16 bits of the id: 0x10005 becomes 5. The loop below gets
  // the full id back from the first candidate whose number and kind match the record.
  for (const voice_request_t& v : candidates) keys.push_back({v.data_id & 0xFFFF, v.extra, v.kind});
  sound::voice_record_t record = sound::play_voice(keys, 1.0f);
  if (!record.buffer) return false;
  // The record tells the character number; the unit is the candidate's.
  played = candidates.front();
  for (const voice_request_t& v : candidates) {
    if ((v.data_id & 0xFFFF) == record.number && v.kind == record.group) {
      played = v;
      break;
    }
  }
  return true;
}

void play_effect(const char* name) {
  speech_state_t& state = speech_state();
  if (state.effect) return state.effect(name);
  sound::play_se(name, 1.0f);
}

bool is_immediate(std::int32_t kind) { return kind == 1 || (kind >= 3 && kind <= 14); }

}  // namespace

void set_voice_player(voice_player_t player) { speech_state().player = std::move(player); }
void set_voice_effect(voice_effect_t effect) { speech_state().effect = std::move(effect); }

bool is_spaced_kind(std::int32_t kind) { return !is_immediate(kind); }

double& next_voice_time(std::int32_t id) { return speech_state().next_times[id]; }

// Replacements for the player and the effect are dropped too. Only the weak pointer to the manager
// goes, so a manager still owned elsewhere lives on with its queues.
void reset_speech() {
  speech_state_t& state = speech_state();
  state.next_times.clear();
  state.manager.reset();
  state.player = {};
  state.effect = {};
}

std::shared_ptr<speak_t> speak_t::instance(core::core_t& core) {
  speech_state_t& state = speech_state();
  std::shared_ptr<speak_t> live = state.manager.lock();
  // A live manager of another core is not reused; a new one takes its place in the shared state.
  if (live && live->core_ == &core) return live;
  live = core.add_advancer(std::make_shared<speak_t>(core));
  state.manager = live;
  return live;
}

void speak_t::show(core::core_t& core, std::int32_t id, std::int32_t kind, const reply_table_t& replies) {
  double& next = next_voice_time(id);
  // The time never moves backwards here: a voice at 10.0 sets 10.25, but a later time already set
  // stays.
  next = std::max(next, GetTime() + 0.25);
  if (kind == 33 || kind == 34) play_effect("sc025");
  auto reply = replies.find(kind);
  if (reply == replies.end()) return;
  // An answer waits for the speaker's quarter second and answers no further.
  next_voice_time(reply->second.data_id) = next_voice_time(id);
  play_voice_request({reply->second.data_id, 0, reply->second.kind}, core, {});
}

void play_voice_request(const voice_request_t& request, core::core_t& core, const reply_table_t& replies) {
  if (request.data_id == 0 || request.kind == 0) return;
  if (!is_immediate(request.kind)) {
    std::shared_ptr<speak_t> manager = speak_t::instance(core);
    auto found = manager->queues.find(request.data_id);
    // Even when its time has passed, a voice lines up behind earlier ones of its unit, which keeps
    // their order.
    const bool waiting = found != manager->queues.end() && !found->second.empty();
    if (next_voice_time(request.data_id) > GetTime() || waiting) {
      manager->queues[request.data_id].push_back({{request}, replies});
      return;
    }
  }
  voice_request_t played;
  if (play_candidates({request}, played)) speak_t::show(core, request.data_id, request.kind, replies);
}

void play_voice_list(voice_list_t& list, core::core_t& core, const reply_table_t& replies) {
  // Spaced kinds move to the front, and the erase leaves only those in the caller's list.
  // Immediate kinds are played first so that show has moved the unit's time before the spaced ones
  // are tested: if one unit has kinds 1 and 20 and 1 starts, 20 is queued.
  auto first_immediate =
      std::partition(list.begin(), list.end(), [](const voice_request_t& v) { return !is_immediate(v.kind); });
  if (first_immediate != list.end()) {
    voice_list_t immediate(first_immediate, list.end());
    list.erase(first_immediate, list.end());
    voice_request_t played;
    if (play_candidates(immediate, played)) speak_t::show(core, played.data_id, played.kind, replies);
  }
  if (list.empty()) return;
  std::shared_ptr<speak_t> manager = speak_t::instance(core);
  std::map<std::int32_t, voice_list_t> by_unit;
  // The spaced candidates of a unit stay together as alternatives, also in the queue, and at most
  // one of them is played.
  for (const voice_request_t& v : list) by_unit[v.data_id].push_back(v);
  for (auto& [id, group] : by_unit) {
    auto found = manager->queues.find(id);
    const bool waiting = found != manager->queues.end() && !found->second.empty();
    if (next_voice_time(id) > GetTime() || waiting) {
      manager->queues[id].push_back({std::move(group), replies});
      continue;
    }
    voice_request_t played;
    if (play_candidates(group, played)) speak_t::show(core, played.data_id, played.kind, replies);
  }
}

void speak_t::advance(inputter::state_t&) {
  std::shared_ptr<speak_t> keep = speech_state().manager.lock();
  for (auto it = queues.begin(); it != queues.end();) {
    auto& queue = it->second;
    while (!queue.empty() && !(next_voice_time(it->first) > GetTime())) {
      // Taken off the queue before playing, because show can come back through play_voice_request
      // and append to these queues; map iterators and the deque reference survive that. A started
      // voice moves the unit's time ahead and ends the loop, while a failed one leaves it, so the
      // next group is tried at once.
      group_t group = std::move(queue.front());
      queue.pop_front();
      voice_request_t played;
      if (play_candidates(group.voices, played)) speak_t::show(*core_, played.data_id, played.kind, group.replies);
    }
    it = queue.empty() ? queues.erase(it) : std::next(it);
  }
  if (queues.empty()) suicide();
}

}  // namespace ostrel::Interface
