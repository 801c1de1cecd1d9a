// Actors arriving, changing their look and state, moving between cells and
// leaving: orders outside a motion, sub-orders at its timing points.
#include <limits>

#include "battle/act/helpers.h"
#include "battle/act/orders.h"
#include "battle/act/push_shapes.h"
#include "battle/act/run_context.h"
#include "battle/act/suborders.h"
#include "battle/logic/roster/actor_setup.h"
#include "battle/stratum/grid.h"
#include "battle/unit/unit.h"
#include "interface/actor.h"

namespace ostrel::battle::act {

namespace {

// The smallest positive double: a pause that only orders the commands.
constexpr double no_pause = std::numeric_limits<double>::denorm_min();

// The footer: the text when there is one, else the figures.
handle_t footer_of(Interface::interface_t& facade, std::uint32_t serial, const footer_value_t& footer) {
  // A text wins over the figures: when it is set, hp, max_hp and danger are not used.
  if (!footer.text.empty()) return facade.footer(serial, std::string(footer.text.view()));
  return facade.footer_hp(serial, footer.hp, footer.max_hp, footer.danger);
}

Interface::cell_t cell_of(std::int32_t x, std::int32_t y) { return {x, y}; }

}  // namespace

// Creates the unit's actor behind the given node and answers the node that further commands for
// this actor hang on. A unit without a system gets a minimal record: its serial, the first corner
// of its area and its direction.
handle_t push_unit_actor(const handle_t& after, unit::unit_t& unit, Interface::interface_t& facade) {
  std::shared_ptr<Interface::unit_actor_init_t> init;
  if (unit.system) {
    init = unit_actor_init(*unit.system, unit);
  } else {
    init = std::make_shared<Interface::unit_actor_init_t>();
    init->serial = unit.serial;
    init->x = unit.area.x0;
    init->y = unit.area.y0;
    init->direction = unit.dir;
  }
  handle_t created = facade.add_actor(std::move(init));
  // An empty handle from add_actor is replaced by a wait of zero seconds, so there is still a node
  // to push and callers can chain on the answer.
  if (!created) created = facade.wait(0.0);
  return facade.push_after(after, std::move(created));
}

// ---- orders ------------------------------------------------------------------------------

void add_unit_actor_t::execute(handle_t& result, Interface::interface_t& facade, handle_t& after) {
  with_unit_placed([&](unit::unit_t& unit) {
    const handle_t c = push_unit_actor(after, unit, facade);
    // Any other value of appear leaves just the bare creation, without the placing, sinking and
    // flash below.
    if (appear != 1) return;
    const Interface::rect_t where = to_facade(unit.area);
    facade.push_chain(c, {facade.make_place_callback(unit.serial, 10.0), facade.subside(unit.serial, 1.0),
                          facade.flash(41, where, unit.serial, where)});
  });
  // Answers the node it was given, not the end of the chain, so orders hung on the result do not
  // wait for the appearance.
  result = after;
}

void modify_actor_t::execute(handle_t& result, Interface::interface_t& facade, handle_t& after) {
  // Made before the choice below because both branches push this same command; just one of them
  // runs, so it is moved once.
  handle_t look_change = facade.modify(serial, look, look_value, marker);
  // The full show needs an order that is not quiet and an actor that is not busy. With force set
  // the busy test is skipped altogether.
  if (!quiet && (force || !facade.is_actor_busy(serial))) {
    const Interface::rect_t where = to_facade(area);
    // The normal pauses add 0.5 + 0.3 = 0.8 seconds to the chain. The fast form keeps both waits
    // as links but shrinks them to no_pause, so the order of the commands is the same.
    const double pause = fast ? no_pause : 0.5;
    const double settle = fast ? no_pause : 0.3;
    facade.push_chain(
        after, {facade.flash(40, where, serial, where), facade.flash(41, where, serial, where),
                facade.flash(42, where, serial, where), facade.flash(43, where, serial, where), facade.se("sc112", 1.0),
                facade.wait(pause), std::move(look_change), footer_of(facade, serial, footer), facade.wait(settle)});
  } else {
    facade.push_chain(after, {std::move(look_change), footer_of(facade, serial, footer)});
  }
  result = after;
}

void actor_condition_t::execute(handle_t& result, Interface::interface_t& facade, handle_t& after) {
  beside(result, facade, after, facade.actor_condition(target, conditions, condition_extras));
}

void change_aura_t::execute(handle_t& result, Interface::interface_t& facade, handle_t& after) {
  beside(result, facade, after, facade.make_aura_callback(target, aura, aura_value, aura_flag));
}

void footer_t::execute(handle_t& result, Interface::interface_t& facade, handle_t& after) {
  beside(result, facade, after, facade.footer(target, std::string(text.view())));
}

void end_hug_t::execute(handle_t& result, Interface::interface_t& facade, handle_t& after) {
  // Here the result is what the chain answers, unlike in the orders that give back after, so what
  // follows is tied to the end of the hug. The actor is moved and turned before the hug ends.
  result = facade.push_chain(after, {facade.move(target, cell_of(x, y)), facade.with_actor(target, dir, false, false),
                                     facade.end_hug(target)});
}

void mirror_t::execute(handle_t& result, Interface::interface_t& facade, handle_t& after) {
  // Without a context there is no acting role to hand over, and the order is reduced to its sound,
  // flash and wait.
  if (context) {
    // The mirroring unit takes the acting role over: the next start rule
    // joins its nodes as for a repeated move.
    context->last_kind = 0;
    context->last_chain_id = 0;
    context->last_action.reset();
    context->mirror_actor = target;
    context->movers.clear();
  }
  const Interface::rect_t where = to_facade(area);
  // Sound and flash both hang directly on after, so neither waits for the other and their handles
  // are dropped. Just the half-second wait is given to in_line together with the result.
  facade.push_after(after, facade.se("ef906", 1.0));
  facade.push_after(after, facade.flash(46, where, target, where));
  in_line(result, facade, after, facade.wait(0.5));
}

// ---- sub-orders ----------------------------------------------------------------------------

void add_actor_t::run(Interface::interface_t& facade, stage_t& stage, const timing_t& timing) {
  // Every style must set c to the new actor's creation node, because the hiding, footer and
  // condition steps after the switch hang on it. Those steps are therefore common to all styles.
  with_unit_placed([&](unit::unit_t& unit) {
    const handle_t n = point_node(stage, timing, 3);
    const Interface::rect_t where = to_facade(unit.area);
    handle_t c;
    switch (style) {
      case 1: {
        c = push_unit_actor(n, unit, facade);
        // The kept objects are given up between placing the actor and letting it sink, so they
        // stay until the newcomer has been put in place.
        facade.push_chain(c, {facade.make_place_callback(serial, 10.0), facade.discard_objects(std::move(keep)),
                              facade.subside(serial, 1.0), facade.flash(41, where, serial, where)});
        break;
      }
      case 2:
      case 3: {
        // Two branches start from n: the flash (35 for style 2, 32 for style 3) followed by the
        // discard, and a wait of 0.2 seconds followed by the actor. The actor does not wait for
        // the discard.
        const handle_t flash = facade.push_after(n, facade.flash(style == 2 ? 35 : 32, where, serial, where));
        facade.push_after(flash, facade.discard_objects(std::move(keep)));
        c = push_unit_actor(facade.push_after(n, facade.wait(0.2)), unit, facade);
        break;
      }
      case 5:
        c = push_unit_actor(n, unit, facade);
        facade.push_after(c, facade.pose(serial, "ENTRY", true, nullptr, 0.0));
        break;
      case 4: {
        // Discard and creation hang on the same node, so neither is held up by the other.
        facade.push_after(n, facade.discard_objects(std::move(keep)));
        c = push_unit_actor(n, unit, facade);
        // Hidden from its creation until the token goes a second later.
        std::shared_ptr<std::int32_t> token = make_token();
        facade.push_after(c, facade.hide(serial, Interface::visibility_t{token, true, false, -1}));
        facade.push_chain(c, {facade.wait(1.0), facade.callback(std::shared_ptr<void>(std::move(token)))});
        break;
      }
      default:
        facade.push_after(n, facade.discard_objects(std::move(keep)));
        c = push_unit_actor(n, unit, facade);
        break;
    }
    // A moved-from container may hold anything, so it is emptied explicitly. Style 5 passes keep
    // to no command, and its entries are dropped here.
    keep.clear();
    // The token is tested while the sub-order is being scheduled, not when the actor appears; one
    // that has already expired adds no hiding.
    if (!hidden_token.expired()) facade.push_after(c, facade.hide(serial, hidden_token, true, false, -1));
    facade.push_chain(
        c, {facade.footer_hp(serial, hp, max_hp, 0), facade.actor_condition(serial, conditions, condition_extras)});
  });
}

void erase_actor_t::run(Interface::interface_t& facade, stage_t& stage, const timing_t& timing) {
  // A late removal uses timing point 4 in place of 3.
  at_point(facade, stage, timing, late ? 4 : 3, facade.make_callback(serial));
}

void erase_actors_t::run(Interface::interface_t& facade, stage_t& stage, const timing_t& timing) {
  handle_t n = point_node(stage, timing, late ? 4 : 3);
  // The actors go only once the kept object has been let go of.
  if (keep) n = facade.push_after(n, facade.callback(std::move(keep)));
  // Each actor gets its own branch from n, so they leave side by side. With serials 4 and 9 and a
  // vanish other than 0, two chains start at n, each erasing first and then running the callback;
  // with vanish 0 the callback comes alone.
  for (std::uint32_t serial : serials) {
    if (vanish != 0) {
      facade.push_chain(n, {facade.erase(serial, vanish), facade.make_callback(serial)});
    } else {
      facade.push_after(n, facade.make_callback(serial));
    }
  }
}

void modify_actor_s::run(Interface::interface_t& facade, stage_t& stage, const timing_t& timing) {
  const handle_t m = at_point(facade, stage, timing, 3, facade.modify(serial, look, look_value, marker));
  // Hung on the look change, so the new figures or text do not show before the new look.
  facade.push_after(m, footer_of(facade, serial, footer));
}

void move_actor_t::run(Interface::interface_t& facade, stage_t& stage, const timing_t& timing) {
  handle_t n = point_node(stage, timing, 6);
  if (follow_camera) {
    // Replacing n puts the camera steps ahead of the actor's: the turn and the move below then
    // hang on the camera chain instead of the timing point.
    n = facade.push_chain(n, {facade.make_unfocus_callback(),
                              facade.camera_to_point(cell_of(x, y), 0, std::numeric_limits<float>::quiet_NaN(), 0.0f)});
  }
  // Set onto the cell at once: walking is the move order's business.
  facade.push_chain(n,
                    {facade.with_actor(serial, dir, false, false), facade.make_move_callback(serial, cell_of(x, y))});
}

void begin_hug_so::run(Interface::interface_t& facade, stage_t& stage, const timing_t& timing) {
  const double t = timing.at(3);
  // A negative time falls back to the start of the stage: -1.0 looks up the node at 0.0, while 0.4
  // is used as it stands.
  facade.push_after(stage.second.at(t < 0.0 ? 0.0 : t), facade.make_begin_hug_callback(serial, other, flag));
}

void end_hug_so::run(Interface::interface_t& facade, stage_t& stage, const timing_t& timing) {
  // Takes the same three steps as the end_hug_t order, moving and turning before the hug ends, but
  // starts them from timing point 3.
  facade.push_chain(point_node(stage, timing, 3),
                    {facade.make_move_callback(serial, cell_of(x, y)), facade.with_actor(serial, dir, false, false),
                     facade.make_end_hug_callback(serial)});
}

void change_aura_so::run(Interface::interface_t& facade, stage_t& stage, const timing_t& timing) {
  at_point(facade, stage, timing, 4, facade.make_aura_callback(serial, aura, aura_value, aura_flag));
}

void actor_condition_so::run(Interface::interface_t& facade, stage_t& stage, const timing_t& timing) {
  // Point 7 takes precedence: with both flags set the answer is 7, with just at_point6 it is 6,
  // and with neither it is 4.
  const std::int32_t point = at_point7 ? 7 : at_point6 ? 6 : 4;
  at_point(facade, stage, timing, point, facade.actor_condition(serial, conditions, condition_extras));
}

void drop_items_t::run(Interface::interface_t& facade, stage_t& stage, const timing_t& timing) {
  // Released first, even when there is nothing to release.
  const handle_t n = at_point(facade, stage, timing, 4, facade.callback(std::move(keep)));
  for (const dropped_item_t& item : items) {
    // The landing is held weakly. While its node still exists the item's lift follows it;
    // otherwise the lift follows the release at n.
    const handle_t landing = item.landing.lock();
    const handle_t lifted = facade.push_after(landing ? landing : n, facade.make_place_callback(item.serial, 1.5));
    // The item sinks once both the release and its lift have happened.
    auto both = make_stopper(n);
    // Needed because a lift that follows a landing is not itself behind n. The lift must be added
    // before the push, which gives the stopper away.
    both->watched.push_back(lifted);
    facade.push_after(facade.container()->push(std::move(both)), facade.subside(item.serial, 1.0));
  }
}

}  // namespace ostrel::battle::act
