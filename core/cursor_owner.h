// Which scene core sees the mouse, and the cursor-type requests of game
// objects. The cursor hides after keyboard use until the mouse moves 4 pixels.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "core/nodes.h"

namespace ostrel::core {

class core_t;

class cursor_owner_stack_t {
 public:
  struct position_t {
    float x;
    float y;
    bool inside;
  };

  // Moves core to the top of the owners; false when it is not there.
  bool bring_to_top(const core_t* core);
  void append(const std::shared_ptr<core_t>& core);
  // bring_to_top, else append; then refresh.
  void make_owner(const std::shared_ptr<core_t>& core);
  // The owner's view of the mouse, or the client position with no owner.
  position_t position();
  // The request stays in force while the caller keeps the returned pointer.
  std::shared_ptr<std::int32_t> request(std::int32_t cursor_type);
  void refresh() { refresh_requests(false); }
  // Once per core step, after the advancer pass.
  void update(const inputter::state_t& state);

  core_t* owner();
  int mode() const { return mode_; }
  bool has_request() const { return has_request_; }
  bool has_saved_position() const;
  // Drops owners and requests (tests start from a known state).
  void reset();

 private:
  struct requests_t {
    std::map<std::int32_t, std::vector<std::weak_ptr<std::int32_t>>> by_key;
    float saved_x;
    float saved_y;
  };
  // keep_saved: a position already remembered stays (the cursor is waiting
  // for the mouse to move away from it).
  void refresh_requests(bool keep_saved);
  void give_mode(int mode);
  void save_position(const position_t& p);

  std::vector<std::weak_ptr<core_t>> owners_;
  std::unique_ptr<requests_t> requests_;
  int mode_ = -1;
  bool has_request_ = false;
};

cursor_owner_stack_t& cursor_owner_stack();

}  // namespace ostrel::core
