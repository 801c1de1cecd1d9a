#include "scenario/state/MessageSettings.h"

#include "base/installed.h"

namespace Script {

namespace {
struct binding_t {
  message_settings_t own;
  message_settings_t* values = nullptr;
  std::int32_t own_movie_skip = 0;
  std::int32_t* movie_skip = nullptr;
};
binding_t& binding() {
  static binding_t b;
  static const bool registered = (ostrel::on_restore([] { b = binding_t{}; }), true);
  (void)registered;
  return b;
}
}  // namespace

message_settings_t& MessageValues() {
  binding_t& b = binding();
  return b.values ? *b.values : b.own;
}

void UseMessageValues(message_settings_t* values) { binding().values = values; }

std::int32_t& MovieSkipValue() {
  binding_t& b = binding();
  return b.movie_skip ? *b.movie_skip : b.own_movie_skip;
}

void UseMovieSkip(std::int32_t* value) { binding().movie_skip = value; }

}  // namespace Script
