/*
 * Decides which scene core's view of the mouse counts and which cursor mode the shell is given.
 * Owners and requests are held as weak pointers with the newest at the back, so both end when
 * their holders let go. On each step update obeys the newest live request; without one it compares
 * the mouse with a saved position to hide or show the cursor. That position lives in requests_,
 * and a NaN in saved_x means none is saved.
 */
#include "core/cursor_owner.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/core.h"
#include "core/devices.h"
#include "core/input_info.h"
#include "core/surroundings_service.h"

namespace ostrel::core {

namespace {
constexpr float kUnset = std::numeric_limits<float>::quiet_NaN();
}

cursor_owner_stack_t& cursor_owner_stack() {
  static cursor_owner_stack_t stack;
  return stack;
}

// Dead owners go first, then the search runs from the top down. The rotation keeps the order of
// the others: with A, B, C and A asked for, the list becomes B, C, A.
bool cursor_owner_stack_t::bring_to_top(const core_t* core) {
  std::erase_if(owners_, [](const std::weak_ptr<core_t>& w) { return w.expired(); });
  for (auto it = owners_.end(); it != owners_.begin();) {
    --it;
    if (it->lock().get() == core) {
      std::rotate(it, it + 1, owners_.end());
      return true;
    }
  }
  return false;
}

void cursor_owner_stack_t::append(const std::shared_ptr<core_t>& core) { owners_.push_back(core); }

void cursor_owner_stack_t::make_owner(const std::shared_ptr<core_t>& core) {
  if (!bring_to_top(core.get())) append(core);
  refresh();
}

// Pops dead owners off the top until a live one is found. The raw pointer does not keep the core
// alive, so it is for immediate use.
core_t* cursor_owner_stack_t::owner() {
  while (!owners_.empty()) {
    if (auto core = owners_.back().lock()) return core.get();
    owners_.pop_back();
  }
  return nullptr;
}

cursor_owner_stack_t::position_t cursor_owner_stack_t::position() {
  if (core_t* core = owner()) {
    auto& view = core->cursor().cursor;
    view.read_if_needed();
    return {view.x, view.y, view.inside};
  }
  int x = 0;
  int y = 0;
  cursor_client_position(x, y);
  const viewport_t vp = viewport();
  const bool inside = x >= vp.left && x < vp.right && y >= vp.top && y < vp.bottom;
  // Half a pixel moves the point to the pixel's centre: client x 10 becomes 10.5.
  return {static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f, inside};
}

bool cursor_owner_stack_t::has_saved_position() const {
  return requests_ && !std::isnan(requests_->saved_x);
}

void cursor_owner_stack_t::save_position(const position_t& p) {
  // requests_ must exist here; callers create it or test has_saved_position() first.
  requests_->saved_x = p.x;
  requests_->saved_y = p.y;
}

std::shared_ptr<std::int32_t> cursor_owner_stack_t::request(std::int32_t cursor_type) {
  if (!requests_) {
    requests_.reset(new requests_t{{}, kUnset, kUnset});
  } else {
    auto it = requests_->by_key.find(0);
    if (it != requests_->by_key.end())
      std::erase_if(it->second, [](const std::weak_ptr<std::int32_t>& w) { return w.expired(); });
  }
  auto value = std::make_shared<std::int32_t>(cursor_type);
  requests_->by_key[0].push_back(value);
  has_request_ = cursor_type != 0;
  return value;
}

void cursor_owner_stack_t::refresh_requests(bool keep_saved) {
  if (!requests_) {
    requests_.reset(new requests_t{{}, kUnset, kUnset});
    save_position(position());
  } else {
    auto& by_key = requests_->by_key;
    for (auto it = by_key.begin(); it != by_key.end();) {
      auto& list = it->second;
      while (!list.empty() && list.back().expired()) list.pop_back();
      it = list.empty() ? by_key.erase(it) : std::next(it);
    }
    if (by_key.empty() && !(keep_saved && has_saved_position())) save_position(position());
  }
  has_request_ = false;
}

void cursor_owner_stack_t::give_mode(int mode) {
  mode_ = mode;
  surroundings_service().set_cursor_mode(mode);
}

void cursor_owner_stack_t::update(const inputter::state_t& state) {
  if (!state.on_top) return;
  if (!state.input_enabled) {
    // While input is off a saved position follows the mouse, so movement made meanwhile does not
    // count towards the 4 pixels.
    if (has_saved_position()) save_position(position());
    if (mode_ != 1) give_mode(1);
    has_request_ = false;
    return;
  }
  if (!requests_) {
    give_mode(1);
    has_request_ = true;
    return;
  }
  const position_t now = position();
  for (auto& [key, list] : requests_->by_key) {
    // Walking from the back lets the newest live request win, and erasing at the current index
    // leaves the lower indices valid.
    for (std::size_t i = list.size(); i-- > 0;) {
      std::shared_ptr<std::int32_t> live = list[i].lock();
      if (!live) {
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
        continue;
      }
      if (has_saved_position()) save_position(now);
      const int type = *live;
      // Entering mode 0 from another mode sends 4 first; staying in 0 does not send it again.
      if (type == 0 && mode_ != 0) surroundings_service().set_cursor_mode(4);
      give_mode(type);
      has_request_ = type != 0;
      return;
    }
    list.clear();
  }
  requests_->by_key.clear();
  // Taking the position again on every step would keep the cursor hidden for
  // good: the mouse could never get 4 pixels away from where it was last seen.
  if (!has_request_) refresh_requests(true);
  if (has_saved_position()) {
    const float dx = now.x - requests_->saved_x;
    const float dy = now.y - requests_->saved_y;
    // Squared distance against 4 squared: a move of (3, 2) gives 13 and stays hidden, (4, 0) gives
    // 16 and shows the cursor.
    if (!now.inside || dx * dx + dy * dy < 16.0f) {
      if (mode_ != 0) surroundings_service().set_cursor_mode(4);
      give_mode(0);
      has_request_ = false;
    } else {
      // has_request_ is set as well, so the next step without requests skips the refresh and drops
      // the record.
      requests_->saved_x = requests_->saved_y = kUnset;
      give_mode(1);
      has_request_ = true;
    }
    return;
  }
  requests_.reset();
  give_mode(1);
  has_request_ = true;
}

void cursor_owner_stack_t::reset() {
  owners_.clear();
  requests_.reset();
  mode_ = -1;
  has_request_ = false;
}

}  // namespace ostrel::core
