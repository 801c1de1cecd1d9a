/*
 * Turns the elements of a motion's event list into event objects and carries out their effects
 * when they fire. read_event() picks the class from the kind number and fills its fields, with
 * defaults for missing items. Later fire() acts on the puppet's implement_t, which supplies the
 * callback, the part names and the scales.
 */
#include "puppet/events.h"

#include <cmath>
#include <limits>

#include "core/sound/sound.h"
#include "effect/effect.h"
#include "effect/skills/white_smoke.h"
#include "olib/odlNode.h"
#include "olib/odlValue.h"
#include "olib/odl_read.h"
#include "puppet/definitions.h"
#include "puppet/holder.h"

namespace ostrel::puppet {

void sound_t::fire(puppet_t*, implement_t&) {
  // The player refuses an empty name and a volume of 0 or less; the handle
  // is dropped, so the sound plays to its end on its own.
  ostrel::sound::play_se(sound_name.c_str(), volume, 0.0f);
}

void callback_t::fire(puppet_t* puppet, implement_t& implement) {
  if (implement.event_callback && puppet) implement.event_callback(puppet, id, value);
}

void smoke_t::fire(puppet_t*, implement_t& implement) {
  // A puppet without a definition, an index outside its part names or a part without an anchor
  // makes no smoke.
  if (!implement.definition || part_index < 0) return;
  const auto& names = implement.definition->part_names;
  if (static_cast<std::size_t>(part_index) >= names.size()) return;
  std::unique_ptr<locater_t> anchor = implement.locater(names[static_cast<std::size_t>(part_index)]);
  if (!anchor) return;
  // Puppet scale 2, scale_x 0.5 and size 3 give a smoke scale of 3.
  const float s = implement.puppet_scale * (implement.scale_x * size);
  const D3DXVECTOR3 at = anchor->position();
  const std::uint8_t layer = EffectSpawnGroup2;
  // The spawn group is shared by the whole program, so the old value is restored after the smoke
  // is made.
  EffectSpawnGroup2 = 1;
  if (large) {
    SpawnWhiteSmokeCloud(at, s);
  } else {
    SpawnWhiteSmoke(at, s);
  }
  EffectSpawnGroup2 = layer;
}

std::unique_ptr<event_t> read_event(const odlNode& element, double& time) {
  const odlNode::Array* items = element.GetArray();
  if (!items || items->size() < 2) return nullptr;
  const auto kind = odlValue((*items)[0]).ToInt();
  if (!kind || *kind < 0 || *kind > 2) return nullptr;
  const auto at = odlValue((*items)[1]).ToDouble();
  // A NaN has no order, so it could not be a key in the multimap that holds a motion's events.
  if (!at || std::isnan(*at)) return nullptr;
  // Written only after kind and time have passed, so a null result leaves the caller's time
  // untouched.
  time = *at;
  const odlNode* third = items->size() > 2 ? &(*items)[2] : nullptr;
  const odlNode* fourth = items->size() > 3 ? &(*items)[3] : nullptr;
  switch (*kind) {
    case 0: {
      auto event = std::make_unique<sound_t>();
      if (third) {
        if (auto text = odlValue::AsString(*third)) event->sound_name = *text;
      }
      event->volume = fourth ? odl_read_float_or(*fourth, 1.0f) : 1.0f;
      return event;
    }
    case 1: {
      auto event = std::make_unique<callback_t>();
      event->id = third ? odl_read_int_or(*third, 0) : 0;
      event->value = fourth ? odl_read_double_or(*fourth, 0.0) : 0.0;
      return event;
    }
    // Only kind 2 gets here. The items 2, 0.5, 3, 1.5, true mean large smoke of size 1.5 at
    // part_names[3] at time 0.5; without a third item the index is -1 and fire() does nothing.
    default: {
      auto event = std::make_unique<smoke_t>();
      event->part_index = third ? odl_read_int_or(*third, -1) : -1;
      event->size = fourth ? odl_read_float_or(*fourth, 0.0f) : 0.0f;
      event->large = items->size() > 4 && odlValue((*items)[4]).ToBool().value_or(false);
      return event;
    }
  }
}

}  // namespace ostrel::puppet
