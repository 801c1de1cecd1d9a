/*
 * Gives the scenario its message settings and movie-skip value through bindable pointers; while a
 * pointer is null, reads and writes go to the values kept here.
 */
#include "scenario/state/MessageSettings.h"

#include "base/installed.h"

namespace Script {

namespace {
struct Binding {
  MessageSettings own;
  MessageSettings* values = nullptr;
  std::int32_t ownMovieSkip = 0;
  std::int32_t* movieSkip = nullptr;
};
Binding& CurrentBinding() {
  static Binding b;
  static const bool registered = (ostrel::on_restore([] { b = Binding{}; }), true);
  (void)registered;
  return b;
}
}  // namespace

MessageSettings& MessageValues() {
  Binding& b = CurrentBinding();
  return b.values ? *b.values : b.own;
}

// Only the pointer is kept, so the record must outlive its binding.
void UseMessageValues(MessageSettings* values) { CurrentBinding().values = values; }

std::int32_t& MovieSkipValue() {
  Binding& b = CurrentBinding();
  return b.movieSkip ? *b.movieSkip : b.ownMovieSkip;
}

void UseMovieSkip(std::int32_t* value) { CurrentBinding().movieSkip = value; }

}  // namespace Script
