// Traps and floor exits reached by the floor step (or the floor command of
// the menus): whether they go off, a protective item that absorbs them, their
// effect on the player, their presentation, and the question of a fall or an
// exit.
#include <optional>
#include <string>

#include "base/checked_format.h"
#include "base/log_print.h"
#include "battle/act/action.h"
#include "battle/act/run_context.h"
#include "battle/btSystem.h"
#include "battle/logic/act_user.h"
#include "battle/logic/use/use_entries.h"
#include "battle/unit/object.h"
#include "battle/unit/player_unit.h"
#include "battle/unit/row_bytes.h"
#include "battle/world/main_node.h"
#include "core/sound/sound.h"
#include "data/btConfig.h"
#include "data/btText.h"
#include "data/fld.h"
#include "data/game_sections.h"
#include "data/info_records.h"
#include "data/passives.h"
#include "data/text_args.h"
#include "data/xorshift.h"
#include "interface/implement.h"

namespace ostrel::battle {

namespace {

// The fields of a trap's or exit's data record.
constexpr std::size_t kEffectTypeByte = 20;
constexpr std::size_t kPresentationByte = 24;
constexpr std::size_t kFlashByte = 28;
constexpr std::size_t kTrapFlagByte = 71;
// Bits of the byte at kTrapFlagByte. When both the remove and the reveal bit are set, only the
// removal is done.
constexpr std::uint8_t kRevealFlag = 0x01;
constexpr std::uint8_t kRemoveFlag = 0x02;
constexpr std::uint8_t kLateFlashFlag = 0x04;

// Values of the record's effect field. 0 is not among them: it marks a defused object and matches
// no case of the effect switch.
enum EFFECT : std::int32_t { kUseSkill = 1, kExit = 2, kFall = 3, kFallWithSkill = 4, kNothing = 5 };

constexpr std::uint32_t kAvoidChanceConfig = 30;
constexpr std::int32_t kPassiveTrapBias = 13;
constexpr std::int32_t kPassiveTrapGuard = 70;
constexpr std::int32_t kSpeechAvoided = 13;
constexpr std::int32_t kSpeechGuarded = 14;
constexpr std::int32_t kFallMotion = 8;
// Seconds the flash waits when the record carries kLateFlashFlag.
constexpr double kLateFlash = 0.8;
constexpr double kLaunchTime = 0.5;
// The integer game variable the scripts read after a fall.
constexpr unsigned kFallVariable = 22;

std::string box_text(std::int32_t group, std::int32_t id) { return data::text_t::instance().find(group, id).c_str(); }

// The passive-13 entries of a unit: count times factor.
double trap_bias_of(const unit::unit_t& unit) {
  // Two entries with count 2, factor 0.25 and count 1, factor -0.1 add up to 0.4; the sum may be
  // negative.
  double sum = 0.0;
  for (const auto& [row, count] : unit.passive_entries(kPassiveTrapBias))
    sum += static_cast<double>(static_cast<std::uint32_t>(count)) * static_cast<double>(row->factor);
  return sum;
}

// Whether a kind-4 trap goes off: the avoidance chance, then the bias of the
// player's and every unit's passive 13 (a chance drawn only where needed).
bool trap_goes_off(system_t& world, const unit::player_unit_t& player) {
  auto& engine = world.trap_random;
  const bool avoided = Xorshift::chance(engine, data::config_t::instance().get_double(kAvoidChanceConfig, 0.0));
  double bias = trap_bias_of(player);
  for (const auto& [serial, object] : world.units)
    if (const auto* u = dynamic_cast<const unit::unit_t*>(object.get())) bias += trap_bias_of(*u);
  // A positive bias gives an avoided trap a second chance to go off, and a negative one gives a
  // trap that was not avoided a second chance to fail. With an avoidance chance of 0.4, a bias of
  // 0.3 makes it go off in 0.6 + 0.4 * 0.3 = 0.72 of cases, and -0.3 in 0.6 * 0.7 = 0.42.
  if (bias > 0.0) return !avoided || Xorshift::chance(engine, bias);
  if (bias < 0.0) return !avoided && !Xorshift::chance(engine, -bias);
  return !avoided;
}

// The protective item of passive 70 used up: the name of the item, or none
// when the player carries no such item.
std::optional<std::string> absorb_with_item(unit::player_unit_t& player) {
  data::item_list_t& list = data::game_sections().items.get_for_update();
  for (const auto& [row, count] : player.passive_entries(kPassiveTrapGuard)) {
    // The passive's first argument names the item id that pays for the protection. The first
    // usable item found ends the search, so one call uses up one item at most.
    const std::int32_t id = row->args[0];
    for (auto it = list.begin(); it != list.end(); ++it) {
      data::item_t& item = *it;
      if (item.id != id) continue;
      // An item that is both single and sealed is passed over while it has a holder; the search
      // then goes on to the next item with that id.
      if ((item.flags & (data::item_t::kSingle | data::item_t::kSealed)) ==
              (data::item_t::kSingle | data::item_t::kSealed) &&
          item.holder != 0)
        continue;
      // Copied now because item refers into the list, and the entry may be erased below.
      const std::string name = item.plain_name();
      // A stack of 3 becomes 2 and keeps its entry. A single item or a last piece leaves the list
      // altogether.
      if (!item.single() && item.count > 1) {
        // A stack loses one; it never goes below nothing.
        --item.count;
      } else {
        // A held item is released from its holder before its entry goes.
        if (item.single() && item.holder != 0) {
          item.holder = 0;
          data::invalidate_passives();
        }
        // it and item are dead after this; the return below leaves both loops before either could
        // be used again.
        list.items.erase(it);
        data::invalidate_passives();
        player.free_caches();
      }
      return name;
    }
  }
  return std::nullopt;
}

// The attack presentation that shows the object going off: a row that
// carries only the presentation's id, used by the player on itself.
Interface::handle_t play_object_presentation(system_t& world, unit::player_unit_t& player, std::int32_t id) {
  info::skillinf_t shown{};
  shown.id = id;
  auto order = std::make_shared<act::action_t>(world, player, shown, nullptr, std::uint8_t{0}, false);
  logic::make_act_user(order->user, player, 0, false);
  order->targets.emplace_back(player);
  Interface::handle_t end;
  {
    // The inner scope ends the context before the handle is returned.
    act::run_context_t context(world.interface);
    order->execute(end, context);
  }
  return end;
}

// The run ends at the exit: the result names its way out, and the node goes,
// so the scripts take over.
void take_exit(main_t& node, std::int32_t way) {
  data::result_record_t& record = data::game_sections().result.get_for_update();
  record.result = 4;
  record.value = way;
  print_log("battle: the player took the floor's way out %08X", static_cast<std::uint32_t>(way));
  // Comes last, so the result record is complete before the node goes.
  node.suicide();
}

}  // namespace

// Runs an object in fixed steps: the frozen check, avoidance, the protective item, presentation,
// speech, flash, removal or reveal, and last the effect itself. Screen commands form one chain
// through node, whose last handle goes back in the result. record_effect keeps what the record
// says, while effect is what is left after a defusing.
main_t::step_result main_t::trigger_floor_object(unit::ltrap_t& object, unit::player_unit_t& player,
                                                  step_context_t& context) {
  step_result result;
  const std::int32_t record_effect = row_field<std::int32_t>(object.data, kEffectTypeByte);
  if (record_effect == kNothing) return result;
  Interface::interface_t& screen = *world.interface;
  const std::int32_t kind = object.data ? object.data->kind : 0;
  // While the world is frozen, only kind 3 gets past this point. Other objects give a sound and a
  // text and keep their state, so no item is used and no flag is applied.
  if (world.frozen && kind != 3) {
    screen.container()->push(screen.sound("se001"));
    context.add_text(299, object);
    result.frozen_only = true;
    return result;
  }
  bool fired = true;
  std::int32_t effect = record_effect;
  std::int32_t presentation = row_field<std::int32_t>(object.data, kPresentationByte);
  std::int32_t flash = row_field<std::int32_t>(object.data, kFlashByte);
  std::int32_t speech = 0;
  double delay = 0.0;
  // Clears effect, presentation and flash together, so a defused object shows and does nothing of
  // its own. The speech and the remove and reveal flags are still handled below.
  const auto defuse = [&](std::int32_t code) {
    effect = presentation = flash = 0;
    fired = false;
    speech = code;
  };
  if (kind == 4 && !trap_goes_off(world, player)) {
    defuse(kSpeechAvoided);
    context.add_text(150, object);
  }
  // Asked only while the object is still going off, so a trap that was avoided costs no item. The
  // passive alone is not enough: when no matching item is found, the object fires as before.
  if (fired && player.has_passive(kPassiveTrapGuard)) {
    if (const std::optional<std::string> name = absorb_with_item(player)) {
      defuse(kSpeechGuarded);
      // Adds a message for each variant of text 149, with the name of the used item filled in.
      for (std::int32_t v = 0, n = data::text_t::instance().variant_count(2, 149); v < n; ++v) {
        text_args_t line(149, v);
        line.set_narrow(text_args_t::item, name->c_str(), text_args_t::item_colour);
        context.messages.push_back(line.to_narrow());
      }
    }
  }
  const std::uint8_t flags = row_field<std::uint8_t>(object.data, kTrapFlagByte);
  if ((record_effect == kExit || record_effect == kFall || record_effect == kFallWithSkill) &&
      (flags & kLateFlashFlag) != 0) {
    // Has an effect only while flash is not 0, since the wait is pushed together with the flash.
    delay = kLateFlash;
    speech = kSpeechAvoided;
  }
  // The object's chain starts at the end of its attack presentation, or on
  // the presentation's second container when it shows none.
  Interface::handle_t node;
  if (presentation != 0) node = play_object_presentation(world, player, presentation);
  const auto push = [&](Interface::handle_t next) {
    // node moves on to the new command each time, so the next push lands behind it and the steps
    // play in the order they are written here.
    node = screen.push_after(node, std::move(next));
    return node;
  };
  if (speech != 0) {
    Interface::voice_list_t voices;
    for (const auto& [id, reserved, voice_kind] : world.player_event(speech))
      voices.push_back({static_cast<std::int32_t>(id), reserved, voice_kind});
    if (!voices.empty()) push(screen.speak_list(std::move(voices), {}));
  }
  if (flash != 0) {
    push(screen.wait(delay));
    const Interface::rect_t area{player.area.x0, player.area.y0, player.area.x1, player.area.y1};
    push(screen.flash(flash, area, player.serial, area));
    // The move leaves the callback in the chain as the token's owner, while the actor container
    // watches it only weakly. This ties the actor container to the moment the chain has passed the
    // flash.
    auto reached = std::make_shared<std::int32_t>(0);
    screen.actor_container()->push(screen.watch(std::weak_ptr<void>(reached)));
    push(screen.callback(std::shared_ptr<void>(std::move(reached))));
  }
  if ((flags & kRemoveFlag) != 0) {
    push(screen.make_callback(object.serial));
    // The cell index forgets the object at once, although the screen's command for it waits for
    // its turn in the chain. Later look-ups by cell therefore no longer find it, even while the
    // flash is still playing.
    world.cell_index.erase_serial(object.serial);
    world.cell_index.bump();
  } else if ((flags & kRevealFlag) != 0) {
    object.hide_token.reset();
    push(screen.make_ignite_callback(object.serial, false, false));
  }
  // The cases run into each other on purpose: a fall with a skill uses the skill, launches the
  // player and asks; a plain fall starts at the launch; an exit only asks.
  switch (effect) {
    case kUseSkill:
      // A negative result asks the caller to restart the step; for a fall with a skill the result
      // is ignored.
      if (use_object_skill(object, player, context, fired) < 0) result.restart = true;
      break;
    case kFallWithSkill:
      use_object_skill(object, player, context, fired);
      [[fallthrough]];
    case kFall:
      push(screen.sound("sc183"));
      push(screen.launch(player.serial, kLaunchTime));
      [[fallthrough]];
    case kExit:
      result.box = ask_floor_question(object, player, context, node);
      break;
    default:
      break;
  }
  result.node = node;
  return result;
}

// Looks up the skill row by the id of the object's own record and lets the player's unit act as
// its user. Without a record or a row it returns 0, which the caller takes as nothing to restart.
std::int32_t main_t::use_object_skill(unit::ltrap_t& object, unit::player_unit_t& player, step_context_t&,
                                      bool fired) {
  if (!object.data) return 0;
  const info::skillinf_t* row = fld_t<info::skillinf_t>::instance().find(object.data->id);
  if (!row) return 0;
  const auto user = std::static_pointer_cast<unit::unit_t>(player.shared_from_this());
  const logic::object_use_t use = logic::run_object_use(object.serial, object.data, *row, fired, user);
  // The orders run at once, before the caller pushes any further commands such as the launch of a
  // fall.
  if (!use.orders.empty()) act::run_orders_now(world.interface, use.orders);
  return use.result;
}

// Opens the question that belongs to the object and returns its window, or an empty pointer when
// none opened. The answer can come much later, so the handlers hold the node and the world weakly
// and copy the ids they need instead of keeping references to the object or player.
std::weak_ptr<Interface::window_t> main_t::ask_floor_question(unit::ltrap_t& object, unit::player_unit_t& player,
                                                              step_context_t& context,
                                                              const std::shared_ptr<driver::node_t>& node) {
  const std::int32_t effect = row_field<std::int32_t>(object.data, kEffectTypeByte);
  // Written before any question opens: 1 for a fall with a skill, 0 for a plain fall and for an
  // exit.
  data::set_ivalue(kFallVariable, effect == kFallWithSkill ? 1 : 0);
  Interface::interface_t& screen = *world.interface;
  const std::int32_t player_id = player.data_id();
  const std::weak_ptr<main_t> weak = self;
  const std::weak_ptr<core::core_t> weak_world = world.shared_from_this();
  // The fall: the player's fall motion, held by a token the world keeps.
  const auto fall_step = [weak, weak_world, player_id, serial = player.serial](const Interface::handle_t& at) {
    // Both locks are held to the end of the handler, so neither world nor node can go away while
    // the commands are being pushed.
    const auto alive = weak_world.lock();
    const auto node = weak.lock();
    if (!alive || !node || player_id == 0) return;
    Interface::interface_t& s = *node->world.interface;
    // One token is shared by the motion, the callback queued behind it and the world's pending
    // list.
    auto token = std::make_shared<std::int32_t>(0);
    auto motion = s.push_after(at, s.motion(serial, kFallMotion, token, token));
    s.push_after(motion, s.callback(std::shared_ptr<void>(token)));
    node->world.pending.push_back(token);
  };
  if (effect == kFall || effect == kFallWithSkill) {
    std::string question;
    const basic_string_t name = object.display_name();
    format_checked(question, box_text(0, 42).c_str(), {name.c_str()});
    const auto hold_step = [weak, player_id, serial = player.serial](const Interface::handle_t& at,
                                                                     std::weak_ptr<Interface::window_t> window) {
      const auto node = weak.lock();
      if (!node || player_id == 0) return;
      Interface::interface_t& s = *node->world.interface;
      auto token = std::make_shared<std::int32_t>(0);
      s.push_after(at, s.motion(serial, kFallMotion, token, token));
      const auto open = window.lock();
      // Ties the end of the motion to the window: the callback with the token follows the watch on
      // it. For a window that has already closed, a wait of 0 takes the watch's place, so the
      // callback is still queued.
      auto watch = open && open->is_open() ? s.container()->push(s.watch(std::weak_ptr<void>(open)))
                                           : s.container()->push(s.wait(0.0));
      s.push_after(watch, s.callback(std::shared_ptr<void>(token)));
    };
    return ask_question(node, question, box_text(0, 43), fall_step, hold_step);
  }
  // An exit: its question by its way out.
  std::int32_t question_id = 34;
  std::int32_t log_id = 176;
  // Compared as unsigned because these values lie above the range of a signed 32-bit number.
  // 0x80000003 asks with text 36 and logs 177; 0x80000008 asks with 38 and keeps log 176.
  switch (static_cast<std::uint32_t>(object.no)) {
    case 0x80000003u:
    case 0x80000007u:
      question_id = 36;
      log_id = 177;
      break;
    case 0x80000008u:
      question_id = 38;
      break;
    default:
      break;
  }
  const std::string question = box_text(0, question_id);
  // The yes row is the text right after the question, so 36 takes 37. Text 15 stands in when that
  // one is empty.
  std::string yes_row = box_text(0, question_id + 1);
  if (yes_row.empty()) yes_row = box_text(0, 15);
  const std::int32_t way = object.no;
  std::shared_ptr<Interface::window_t> box;
  if (question.empty()) {
    // Nothing to ask with: the exit stays, and the player stands.
    static bool logged = false;
    // The static flag limits this message to one for the whole run of the program, not one for
    // each exit.
    if (!logged) {
      logged = true;
      print_log("battle: no question text for the floor exit %08X", static_cast<std::uint32_t>(way));
    }
  } else {
    // way is captured by value, so the answer does not depend on the object still being there. Any
    // answer but yes leaves the run as it is.
    box = screen.query_msgbox(question, yes_row, "", [weak, way](bool yes) {
      if (!yes) return;
      if (const auto node = weak.lock()) take_exit(*node, way);
    });
  }
  // Logged whether or not a question could be opened.
  context.add_text(log_id, object);
  if (!box) return {};
  hold_window(box);
  if (!quiet) sound::play_se("se001");
  return box;
}

// Both answers lead to after_answer. No calls it at once; yes opens the log history first and
// calls it when that window has closed, or at once if no history opens. while_open runs for the
// question window and again for the history window.
std::weak_ptr<Interface::window_t> main_t::ask_question(const std::shared_ptr<driver::node_t>&, std::string question,
                                                        std::string yes_row, after_answer_t after_answer,
                                                        while_open_t while_open) {
  Interface::interface_t& screen = *world.interface;
  const std::weak_ptr<main_t> weak = self;
  auto box = screen.query_msgbox(std::move(question), std::move(yes_row), "", [weak, after_answer, while_open](bool yes) {
    const auto node = weak.lock();
    if (!node) return;
    Interface::interface_t& s = *node->world.interface;
    const Interface::handle_t second;  // the second container
    std::shared_ptr<Interface::window_t> history = yes ? s.show_log_history(0) : nullptr;
    if (!history) {
      if (after_answer) after_answer(second);
      return;
    }
    // The log first; the handler runs once its window has closed.
    auto watch = s.container()->push(s.watch(std::weak_ptr<void>(history)));
    // Queued behind the watch on the history window, and captures only the handler, so it does not
    // need the node.
    s.push_after(watch, s.callback([after_answer] {
      if (after_answer) after_answer({});
    }));
    if (while_open) while_open(second, history);
    node->hold_window(history);
    sound::play_se("se001");
  });
  if (!box) {
    // With no window there will be no answer, so the handler runs right away and a fall still
    // takes place.
    if (after_answer) after_answer({});
    return {};
  }
  sound::play_se("se001");
  hold_window(box);
  // Skipped for a window that is already closed, as there is nothing left to hold the player for.
  if (while_open && box->is_open()) while_open({}, box);
  return box;
}

}  // namespace ostrel::battle
