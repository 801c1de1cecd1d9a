// The depth, alpha-test and filter states an overlay is drawn with. The list
// menus, the balloons and the grid menus' tooltip each draw on top of the
// frame with values of their own for the same seven states; each keeps them
// in one record and sets them through one scope.
#pragma once

#include "core/noncopyable.h"
#include "host/gpu/d3d9.h"
#include "ui/graphic/state_restorers.h"

namespace ostrel::graphic {

struct overlay_state_set_t {
  DWORD z_enable;
  DWORD z_write;
  DWORD z_func;
  DWORD alpha_test;
  DWORD alpha_func;
  DWORD alpha_ref;
  DWORD filter;  // sampler 0's minification and magnification filter
};

// Sets the record's states while it lives; they come back in reverse order.
class overlay_state_scope_t : ostrel::noncopyable {
 public:
  explicit overlay_state_scope_t(const overlay_state_set_t& set)
      : z_enable_(D3DRS_ZENABLE, set.z_enable),
        z_write_(D3DRS_ZWRITEENABLE, set.z_write),
        z_func_(D3DRS_ZFUNC, set.z_func),
        alpha_test_(D3DRS_ALPHATESTENABLE, set.alpha_test),
        alpha_func_(D3DRS_ALPHAFUNC, set.alpha_func),
        alpha_ref_(D3DRS_ALPHAREF, set.alpha_ref),
        filter_(set.filter) {}

 private:
  render_state_restorer_t z_enable_;
  render_state_restorer_t z_write_;
  render_state_restorer_t z_func_;
  render_state_restorer_t alpha_test_;
  render_state_restorer_t alpha_func_;
  render_state_restorer_t alpha_ref_;
  filter_restorer_t filter_;
};

}  // namespace ostrel::graphic
