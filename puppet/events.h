// What a motion does at given times while it plays: a sound effect, a call
// to the owner's event callback, or a puff of white smoke at a named part.
#pragma once

#include <cstdint>
#include <memory>

#include "base/basic_string.h"

class odlNode;

namespace ostrel::puppet {

class implement_t;
class puppet_t;

class event_t {
 public:
  virtual ~event_t() = default;
  virtual void fire(puppet_t* puppet, implement_t& implement) = 0;
};

class sound_t : public event_t {
 public:
  void fire(puppet_t* puppet, implement_t& implement) override;
  basic_string_t sound_name;
  float volume = 1.0f;
};

class callback_t : public event_t {
 public:
  void fire(puppet_t* puppet, implement_t& implement) override;
  std::int32_t id = 0;
  double value = 0.0;
};

class smoke_t : public event_t {
 public:
  void fire(puppet_t* puppet, implement_t& implement) override;
  std::int32_t part_index = -1;
  float size = 0.0f;
  bool large = false;
};

// One element of an "E" record: the event and its time, or null (kinds
// other than 0 to 2, fewer than two items, a missing or NaN time).
std::unique_ptr<event_t> read_event(const odlNode& element, double& time);

}  // namespace ostrel::puppet
