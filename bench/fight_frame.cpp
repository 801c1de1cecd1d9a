// The busiest battle frame of the sample (bench/battle_frame.h): the largest
// fight of its dungeon, every unit of it on screen (the player, the two
// companions, the first floor's three enemies, the three hunting bats and
// the thief; the sample's actor rows: 1 the player's figure, 4 and 5 the
// companions', 0 every other unit's), the full
// heads-up display, and the player's special Spear Volley (effect 439, the
// volley of burning spears) on the bat in front with a cut-in flying across
// the screen (effect 555). The two play afresh every 1.5 s, each time alike;
// the frame recorded and replayed is 1.1 s in, the spears in flight and the
// cut-in's flash fading over the whole field and its figures. Goals:
// ratio <= 1.3 against raw GL, update_ms <= 2. Prints update_ms= (null
// device), frame_ms=, worst_ratio= and, last, ratio=.
#include "base/random.h"
#include "bench/battle_frame.h"
#include "effect/effect_request.h"
#include "effect/numbers/effect_number_list.h"

namespace {

namespace frame = bench::battle_frame;

constexpr int kCycle = 90;     // frames between two starts of the special
constexpr int kRecordAt = 66;  // frames into a cycle the recorded frame stands
// The cell the special lands on: the bat in front of the player.
constexpr int kTargetX = 11, kTargetY = 5;

// A number's request as a keeping caller makes it: an object handed back is
// registered and runs.
void Play(int id, const D3DXVECTOR3& at) {
  CEffect* kept = CreateEffectById(GalleryRequest(id, at));
  if (kept && !(kept->m_flags & CEffect::kRegistered)) RegisterEffect(kept, 1);
}

// Every start plays the same 1.5 s: the effects' random state starts over.
void Special(frame::scene_t&, long updates) {
  if (updates % kCycle != 0) return;
  DestroyAllEffects();
  ostrel::game_random = ostrel::xorshift128_t{1, 2, 3, 4};
  Play(439, frame::CellToWorld(static_cast<float>(kTargetX), static_cast<float>(kTargetY), 0.0f));
  Play(555, frame::CellToWorld(static_cast<float>(kTargetX), static_cast<float>(kTargetY), 0.0f));
}

frame::dressing_t Dressing() {
  frame::dressing_t d;
  d.name = "fight_frame";
  d.figures = {
      {1, 10, 8, 4},                                // the player, facing the bat
      {4, 9, 9, 4},  {5, 11, 9, 4},                 // the companions behind
      {0, kTargetX, kTargetY, 0}, {0, 8, 3, 0}, {0, 13, 4, 0},  // the hunting bats
      {0, 4, 6, 2},  {0, 5, 11, 2}, {0, 16, 10, 6},  // the floor's enemies
      {0, 17, 4, 6},                                // the thief in a corner
  };
  d.step = Special;
  d.record_at = [](long updates) { return updates % kCycle == kRecordAt; };
  d.update_goal_ms = bench::kBusiestUpdateGoalMs;
  d.ratio_goal = bench::kBusiestRatioGoal;
  return d;
}

}  // namespace

int main(int argc, char** argv) { return frame::Main(argc, argv, Dressing()); }
