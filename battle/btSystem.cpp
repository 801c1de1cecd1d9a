/*
 * Sets up, answers for and tears down one battle run. The constructor follows a fixed order:
 * difficulty and floor seed, the random engines derived from that seed, the screen facade, then
 * the resets of the stored battle data. During the run the world answers questions about stepping
 * speed, floor conditions, scaled amounts and units, keeping some answers in members so that
 * configuration and scripts are not asked again. The destructor settles the survivors and leaves
 * the loaded resources with the scripts. Battles are made through make_system, which prepares the
 * dungeon section before the constructor reads from it.
 */
#include "battle/btSystem.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <string>

#include "base/uid.h"
#include "base/clock.h"
#include "base/float_cast.h"
#include "base/installed.h"
#include "battle/act/order.h"
#include "battle/world/lifecycle.h"
#include "battle/log_serial.h"
#include "battle/world/main_node.h"
#include "battle/world/minimap_link.h"
#include "battle/options.h"
#include "battle/rewards/script_number.h"
#include "battle/stratum/room_tables.h"
#include "battle/unit/player_unit.h"
#include "battle/unit/row_bytes.h"
#include "battle/unit/unit.h"
#include "core/devices.h"
#include "core/graphic.h"
#include "core/process.h"
#include "core/process_wrapper.h"
#include "data/backuped_resource.h"
#include "data/btConfig.h"
#include "data/game_sections.h"
#include "data/info_records.h"
#include "data/passives.h"
#include "battle/stratum/grid.h"
#include "interface/battle_screen.h"
#include "scenario/state/ScriptVariables.h"
#include "scenario/save/SaveContainer.h"
#include "script/LuaScript.h"

namespace ostrel::battle {

std::int32_t data_version = 0;

namespace {

facade_maker_t& facade_maker() {
  static facade_maker_t maker;
  // The initializer of a static runs once, so the clearing function is registered a single time
  // however often the maker is asked for.
  static const bool registered = (on_restore([] { maker = nullptr; }), true);
  (void)registered;
  return maker;
}

float row_float(const void* row, std::size_t offset) { return row_field<float>(row, offset); }
std::uint32_t row_u32(const void* row, std::size_t offset) { return row_field<std::uint32_t>(row, offset); }

// One step of the four-word xorshift128 sequence.
void step128(std::uint32_t (&w)[4]) {
  // An all-zero state steps to itself, which is why seed_floor tests for it after its last step.
  std::uint32_t t = w[0] ^ (w[0] << 11);
  w[0] = w[1];
  w[1] = w[2];
  w[2] = w[3];
  w[3] = (w[3] ^ (w[3] >> 19)) ^ (t ^ (t >> 8));
}

std::uint32_t floor_style(std::int32_t dungeon) {
  if (dungeon == 0x25100008 || dungeon == 0x25100009) return 1;
  if (dungeon == 0x2510000A) return 3;
  return 0;
}

// The last row whose level is not above the level; the first row for levels
// below 1 (the table's built-in default when it has no rows).
const info::difficultyinf_t* difficulty_row(std::int32_t level) {
  auto& table = fld_t<info::difficultyinf_t>::instance();
  if (level < 1 && table.begin() != table.end()) return table.begin();
  return table.find_level(level);
}

}  // namespace

void system_t::state_t::merge_flags() {
  // Word 0 is derived from the other words and the conditions. It is rebuilt from nothing, so a
  // bit disappears once its last source has dropped it.
  std::uint32_t word = flags[1] | flags[2] | flags[3] | flags[4];
  for (const auto& entry : condition_list) word |= entry.second;
  flags[0] = word;
}

system_t::system_t(const std::shared_ptr<core::core_t>& self, bool resumed, bool mp_raised)
    : core::stepping::core_t(self, this, nullptr),
      core::has_adv_t(g_ScriptManager ? g_ScriptManager->state : nullptr),
      setup_pending(!resumed),
      mp_raised(mp_raised),
      resumed(resumed),
      stop_chance(std::numeric_limits<double>::quiet_NaN()) {
  collect_garbage();
  difficulty = difficulty_row(Script::GetVar("Difficulty"));
  // Has to come before the seeded_engine calls below, which read floor_seed.
  seed_floor();
  data::set_ivalue(25, 0);
  if (difficulty && (row_u32(difficulty, 0) & 0x01u) != 0) {
    state.fixed1 |= 0x7Fu;
    state.merge_flags();
  }
  logic::show_log_serial = 1;
  floor_record.style = floor_style(data::ivalue(12));
  locate_random = seeded_engine(0, 3);
  trap_random = seeded_engine(30, 13);
  relocate_random = seeded_engine(16, 11);
  item_random = seeded_engine(2, 5);
  acquire_random = seeded_engine(16, 7);
  bomb_random = seeded_engine(22, 17);
  if (const facade_maker_t& make = facade_maker()) facade = make(*this);
  // A registered maker may also answer null; the built-in battle screen then takes its place.
  if (!facade) facade = make_screen();
  interface = facade.get();
  init_token = std::make_shared<std::int32_t>(0);
  run_token = std::make_shared<std::int32_t>(0);
  keep_alive().add(init_token);
  keep_alive().add(run_token);
  // A new run starts without a result.
  data::game_sections().result.get_for_update() = data::result_record_t{};
  data::invalidate_passives();
  data::game_sections().battle.clear();
  // The record is written again at the next save; a record just loaded is
  // decoded first, so what the saved game held is kept.
  data::dungeon_section().get_for_update();
  // An automatic save during this run resumes at the scenario's last save
  // point as it was when the run began.
  if (const std::optional<std::string> label = Script::SavedLabel())
    autosave_point = std::make_shared<const std::string>(*label);
  else
    autosave_point = nullptr;
  data::set_ivalue(19, static_cast<std::int32_t>(0x80000000u));
  data::set_ivalue(20, static_cast<std::int32_t>(0x80000000u));
  data::set_ivalue(21, 4);
  // Placeholders until a camera look sets the real view.
  auto& scene = *has_3d_t::impl->scene;
  scene.shared_camera = std::make_shared<graphic::raw_camera_t>(
      graphic::raw_camera_t{D3DXVECTOR3(11.0f, 11.0f, 11.0f), 11.0f, 11.0f, 11.0f});
  scene.shared_perspective = std::make_shared<core::_FLDPERS>(core::_FLDPERS{11.0f, 11.0f, 11.0f, 11.0f});
  if (holder_3d()) holder_3d()->attach(*this);
  core::poll_mouse_buttons();
}

std::shared_ptr<Interface::implement_t> system_t::make_screen() {
  Interface::battle_screen_t::setup_t setup;
  // The setup carries raw pointers to this world and a lambda that captures it, so the screen must
  // not use them once the world is gone.
  setup.core = this;
  setup.holder = this;
  setup.skip_enable = &options::skip_enable;
  setup.point_to_world = [](float x, float y, float height) {
    return stratum::point_to_world({x, y}, height);
  };
  setup.rect_to_world = [](const Interface::rect_t& area, float height) {
    const stratum::float_point_t centre = stratum::rect_centre(stratum::rect_t{area.x0, area.y0, area.x1, area.y1});
    return stratum::point_to_world(centre, height);
  };
  setup.cell_number = [](Interface::cell_t cell) {
    return static_cast<std::int32_t>(stratum::to_grid_no({cell.x, cell.y}));
  };
  setup.minimap = minimap_link(stratum);
  setup.reveal_floor = floor_reveal(stratum);
  // Table effects that name the player take its data id.
  setup.player_data_id = [this] {
    const auto player = active_player();
    return player ? player->data_id() : 0;
  };
  return Interface::make_battle_screen(setup);
}

system_t::~system_t() {
  // The destructor body runs before the members are destroyed, so the units, models and facade can
  // still be read here.
  release_survivors(data::game_sections().avalet.get_for_update());
  backup_resources();
  // The held battle document belongs to this run.
  data::game_sections().battle.clear();
}

void system_t::backup_resources() {
  // Resources that the next battle world would load again stay with the
  // scripts until they let go of them.
  std::vector<std::shared_ptr<void>> resources;
  for (const auto& model : has_3d_t::impl->models) resources.push_back(model);
  if (interface) interface->backup_resources(resources);
  const ScriptManager* manager = g_ScriptManager;
  // Without a script state nobody can take over the list, so it is dropped and its references with
  // it.
  if (!manager || !manager->state) return;
  data::keep_backuped_resource(manager->state, data::make_backuped_resource(std::move(resources)));
}

Xorshift::xorshift_t<64> system_t::seeded_engine(std::uint32_t k, std::uint64_t d) const {
  Xorshift::xorshift_t<64> g;
  // The fixed low half keeps the state from being all zero even when the seed word is 0; a
  // xorshift engine could not leave that state.
  g.lo = 0xCBBF7A44u;
  // The low two bits of k choose the seed word and its low five bits the rotation: k = 22 takes
  // word 2 rotated left by 22. Engines with the same k run through one sequence and differ only in
  // how many draws d skips at the start.
  g.hi = std::rotl(floor_seed[k & 3u], static_cast<int>(k & 31u));
  if (d != 0) g.discard(d);
  return g;
}

void system_t::seed_floor() {
  std::uint32_t w[4];
  for (unsigned i = 0; i < 4; ++i) w[i] = static_cast<std::uint32_t>(data::ivalue(8 + i));
  const auto x = static_cast<std::uint32_t>(data::ivalue(6));
  const std::int32_t y = data::ivalue(7);
  std::uint32_t n;
  // With at least 8 stored values the words are stepped n times, possibly swapped, and stepped n
  // times again after the branch. A shorter section gets the last run alone.
  if (data::ivalue_section().size() >= 8) {
    // n lies between 3 and 34: an upper half of x of 5 and y = 6 give 5 ^ 6 = 3, plus 3, so 6
    // steps.
    n = (((x >> 16) ^ static_cast<std::uint32_t>(y)) & 31u) + 3u;
    for (std::uint32_t i = 0; i < n; ++i) step128(w);
    static constexpr int swaps[7][2] = {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}};
    // y = 9 gives r = 2, which swaps words 0 and 2. A remainder of 0, or a negative one from a
    // negative y, swaps nothing.
    const std::int32_t r = y % 7;
    if (r > 0) std::swap(w[swaps[r][0]], w[swaps[r][1]]);
  } else {
    n = ((x >> 16) & 31u) + 3u;
  }
  for (std::uint32_t i = 0; i < n; ++i) step128(w);
  if ((w[0] | w[1] | w[2] | w[3]) == 0) {
    // The words of a new id replace the dead state, so in this case the floor does not follow from
    // the stored values.
    const uid128_t id;
    for (int i = 0; i < 4; ++i) w[i] = id.words[i];
  }
  std::memcpy(floor_seed, w, sizeof w);
}

void system_t::on_sleep() {
  if (data::result_section().result == -1) return;
  // The frame steps only the top process: a sleeping body left on top would
  // hold every frame, and the script under it would never see the result.
  if (CProcess* script = FindProcessByName("Script")) MoveProcessToTop(script);
}

// The tests stand in order of precedence: the skip option and a missing main node give 5 before
// the player's phase or an idle wait can lower the rate to 1.
double system_t::step_rate() {
  if (options::skip_enable != 0) return 5.0;
  const auto node = main_node.lock();
  if (!node) return 5.0;
  // The player's turn ends fast-forwarding.
  if (node->player_phase) return 1.0;
  // Outside the player's phase the rate also drops once the node is no longer busy and its idle
  // deadline has passed.
  if (main_values[0] == pc_turn && main_values[1] == en_turn && !node->is_busy() && GetTime() > node->idle_deadline)
    return 1.0;
  return 5.0;
}

void system_t::roll_floor_condition(const floor_record_t& r) {
  std::uint32_t c = 0;
  // Cleared first, so the early returns below leave the floor without a condition.
  floor_condition = 0;
  const std::uint32_t floor_type = (r.floor_word >> 16) & 0xFFu;
  if (floor_type == 2 || r.style == 3 || !r.row) return;
  const terrain_t terrain = floor_terrain(*r.row);
  if (!terrain.found) return;
  const auto* record = reinterpret_cast<const unsigned char*>(&terrain.field);
  if (record[36] & 0x08) c |= 0x0200u;
  auto attempt = [&](std::uint32_t kind, float p) {
    // Comes before the first-time rule, so a kind without a chance on this terrain is neither
    // chosen nor marked as seen.
    if (p <= 0.0f) return false;
    const std::int32_t m = 1 << kind;
    const std::int32_t seen = data::ivalue(36);
    // The first time a kind has a chance at all it is certain: its bit is stored in game value 36,
    // and 0x0100 marks the result as a first occurrence.
    if ((seen & m) == 0) {
      data::set_ivalue(36, seen | m);
      c |= 0x0100u;
      // The low byte holds the kind; the flag bits above it, collected so far, are kept.
      c = (c & ~0xFFu) | kind;
      return true;
    }
    // Success is settled here without a draw, so the saved random stream does not advance.
    if (floor_type == 3 || p >= 1.0f) {
      c = (c & ~0xFFu) | kind;
      return true;
    }
    const double u = data::dungeon_section().get_for_update().stream(1).canonical();
    // With p = 0.25 a draw of 0.1 succeeds and one of 0.25 fails.
    if (static_cast<double>(p) > u) {
      c = (c & ~0xFFu) | kind;
      return true;
    }
    return false;
  };
  // Kind 2 goes first and shuts out kind 1. A first occurrence of kind 2 on terrain without the
  // 0x08 bit gives 0x0400 + 0x0100 + 2 = 0x0502.
  if (attempt(2, row_float(record, 32)))
    c |= 0x0400u;
  else if (attempt(1, row_float(record, 28)))
    c |= 0x0200u;
  floor_condition = c;
}

bool system_t::any_alive() {
  // Bosses that are gone or below 1 hp are removed for good, from the back. The walk ends at the
  // first living one, so dead entries before it stay until they become the last.
  while (!bosses.empty()) {
    if (const auto boss = bosses.back().lock(); boss && boss->hp() >= 1.0) return true;
    bosses.pop_back();
  }
  return false;
}

std::int32_t system_t::scaled_amount(std::int32_t base, bool boss_alive) {
  double v = static_cast<double>(base);
  if (boss_alive) {
    // A negative factor means it has not been read yet; the configuration is asked once and a
    // missing entry counts as 1.0.
    if (boss_factor_ < 0.0) boss_factor_ = data::config_t::instance().get_double(52, 1.0);
    v *= boss_factor_;
  }
  const std::int32_t k = warning.stage;
  if (k >= 0) {
    if (k != stage_factor_k_) {
      // The stages' entries lie three apart from 56 on, so stage 2 reads entry 62. The factor is
      // kept until the stage changes.
      stage_factor_ = data::config_t::instance().get_double(static_cast<std::uint32_t>(56 + 3 * k), 1.0);
      stage_factor_k_ = k;
    }
    v *= stage_factor_;
  }
  // Adding 0.5 before the cut rounds positive amounts to the nearest integer: base 10, boss factor
  // 1.5 and difficulty 1.25 without a stage give 18.75 + 0.5, cut to 19. Values beyond the int
  // range saturate.
  const double scaled = static_cast<double>(row_float(difficulty, 24)) * v + 0.5;
  return saturate_to_int32(std::trunc(scaled));
}

std::int32_t system_t::scaled_config_amount(std::int32_t id) {
  const std::int32_t base = data::config_t::instance().get_int(static_cast<std::uint32_t>(id), 1);
  // Ids 49 and 50 are left out of the boss factor, and for them the boss list is not pruned
  // either.
  const bool boss = id == 49 || id == 50 ? false : any_alive();
  return scaled_amount(base, boss);
}

std::int32_t system_t::scaled_unit_amount() { return scaled_amount(1, any_alive()); }

std::int32_t system_t::stage_rank() {
  if (stage_rank_cache != 0) return stage_rank_cache;
  // Zero means not asked yet. Storing 1 before the script call makes a failed call or a non-number
  // count as rank 1 without being asked again, and the later max keeps 0 from coming back.
  stage_rank_cache = 1;
  const std::int32_t dungeon = floor_record.row ? floor_record.row->serial : 0;
  const stage_rank_answer_t answer = get_stage_rank(dungeon);
  if (answer.ok && answer.number) stage_rank_cache = std::max(answer.value, 1);
  return stage_rank_cache;
}

system_t::race_distributer_t& system_t::make_enemy_table() {
  auto table = std::make_unique<race_distributer_t>();
  table->random = seeded_engine(1, 0);
  // Both engines start from the same state, so they give equal sequences, each advancing only with
  // its own draws.
  table->check_random = seeded_engine(1, 0);
  // Destroys the table made before, so references returned by earlier calls become invalid.
  enemy_table = std::move(table);
  return *enemy_table;
}

std::shared_ptr<unit::unit_t> system_t::unit_by_serial(std::uint32_t serial) const {
  // The map's keys are signed, so a serial above the int range is looked up as a negative key. An
  // unknown serial and an object that is not a unit both give null.
  const auto it = units.find(static_cast<std::int32_t>(serial));
  if (it == units.end()) return nullptr;
  return std::dynamic_pointer_cast<unit::unit_t>(it->second);
}

process::factory_t system_factory(bool resumed, bool mp_raised) {
  return [resumed, mp_raised]() -> std::shared_ptr<core::core_t> {
    // The dungeon section must exist before the constructor reads the
    // game variables it was seeded from.
    data::dungeon_section();
    return make_system(resumed, mp_raised);
  };
}

std::shared_ptr<system_t> make_system(bool resumed, bool mp_raised) {
  // Repeated here for callers that do not come through system_factory.
  data::dungeon_section();
  // A new battle's first steps are not timed by the last battle's final one.
  act::move_streak = 0;
  return pre_shared::make_pre_shared<system_t>(resumed, mp_raised);
}

void set_facade_maker(facade_maker_t maker) { facade_maker() = std::move(maker); }

// Gives null when no body or core is set and when the running core is not a battle.
system_t* running_system() {
  auto& wrapper = process::stepping::wrapper();
  if (!wrapper.body || !wrapper.body->core) return nullptr;
  return dynamic_cast<system_t*>(wrapper.body->core.get());
}

stage_rank_answer_t get_stage_rank(std::int32_t dungeon_id) {
  const script_number_t call = call_script_number("BTL_GetStageRank", dungeon_id);
  stage_rank_answer_t answer;
  answer.ok = call.ok;
  answer.number = call.number;
  // Cuts towards zero, so 2.9 becomes 2. Without a number the value keeps its default, so callers
  // test the flags first.
  if (call.number) answer.value = saturate_to_int32(std::trunc(call.value));
  return answer;
}

terrain_t floor_terrain(const info::floorinf_t& row) {
  // The name field may fill all 24 bytes without a terminator; the 25th byte stays zero and ends
  // the string.
  char name[25] = {};
  std::memcpy(name, reinterpret_cast<const unsigned char*>(&row) + 20, 24);
  terrain_t t;
  t.field = stratum::find_fieldinf(stratum::stage_path(name).view());
  t.found = 1;
  return t;
}

void system_t::companion_use_query(companion_flags_t& flags, const info::skillinf_t& record) {
  bool stopped = false;
  each_acting_unit(
      [&](const std::shared_ptr<unit::unit_t>& u) {
        // The callback cannot end the walk, so stopped turns the remaining visits into no-ops.
        if (stopped || u->hp() < 1.0) return;
        const auto* valet = dynamic_cast<const unit::valet_unit_t*>(u.get());
        // Counts valets with race_flag set and units of whatever kind that have passive 134; the
        // rest are passed over.
        if (!(valet && valet->race_flag) && !u->has_passive(134)) return;
        flags.found_any = true;
        if (valet && static_cast<std::int32_t>(valet->tag) == record.id) {
          // found_any is already set at this point, so nothing more can be learned from further
          // units.
          flags.found_named = true;
          stopped = true;
        }
      },
      false);
}

bool system_t::companion_has_condition() {
  bool found = false;
  // Testing found first keeps an earlier hit from being overwritten and skips the lookup for the
  // units that follow.
  each_acting_unit([&found](const std::shared_ptr<unit::unit_t>& u) { found = found || u->find_condition(0x24000028); },
                   false);
  return found;
}

}  // namespace ostrel::battle
