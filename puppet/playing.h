// The records of a puppet's requests and of the motion it plays, which the
// puppet's owners may read (a locked motion at its tail is a pose that has
// started all its steps).
#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "puppet/definitions.h"
#include "puppet/events.h"

namespace ostrel::puppet {

struct implement_t::passive_t {
  basic_string_t name;
  std::unique_ptr<request_callback_t> callback;
  std::int32_t priority = 0;
  bool repeat = false;
  bool repeat_copy = false;
};

// The motion being played. Steps and events still due are walked with
// iterators into the motion, which the definition set keeps alive.
struct implement_t::playing_t {
  using parts_t = std::map<double, anime_part_t>::const_iterator;
  using events_t = std::multimap<double, std::unique_ptr<event_t>>::const_iterator;

  const implement_t::anime_inf_t* motion = nullptr;
  parts_t part, part_end;
  events_t event, event_end;
  double clock = 0.0;
  double end_time = 0.0;
  std::int8_t mode = 0;
  bool tail = false;
  bool locked = false;
  std::weak_ptr<passive_t> source_request;
  bool restart_at_end = false;
};

}  // namespace ostrel::puppet
